/*
 * Checks the volume figures from readVolumeSpace against df for the same folder, and that a
 * missing or empty path gives no result.
 */
#include "Services/HomeVolume.hpp"

#include <korvane/testing/TemporaryFolder.hpp>

#include <QProcess>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cmath>

namespace korvane::desktop {
namespace {

TEST(HomeVolume, ReadsWhatDfReports)
{
    korvane::testing::TemporaryFolder folder;
    const auto space = readVolumeSpace(folder.path().string());
    ASSERT_TRUE(space);
    EXPECT_GT(space->totalBytes, 0U);
    EXPECT_LE(space->availableBytes, space->totalBytes);

    // The checks above have run by now, so without df only the comparison is left out.
    if (QStandardPaths::findExecutable(QStringLiteral("df")).isEmpty()) GTEST_SKIP() << "df is not installed";
    QProcess df;
    // Asks for plain bytes and two columns, which gives a header line and one line with two
    // numbers.
    df.start(QStringLiteral("df"), {QStringLiteral("-B1"), QStringLiteral("--output=size,avail"),
                                    QString::fromStdString(folder.path().string())});
    ASSERT_TRUE(df.waitForFinished(10'000));
    const QStringList lines = QString::fromUtf8(df.readAllStandardOutput()).trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QStringList figures = lines[1].simplified().split(' ');
    ASSERT_EQ(figures.size(), 2);
    EXPECT_EQ(space->totalBytes, figures[0].toULongLong());
    // Other programs write meanwhile; the free figure agrees to within 64 MB.
    const double difference = static_cast<double>(space->availableBytes) - figures[1].toDouble();
    // Taken in double, since subtracting unsigned figures would wrap whenever df reports more free
    // space.
    EXPECT_LT(std::abs(difference), 64e6);
}

TEST(HomeVolume, NothingForAFolderThatIsNotThere)
{
    EXPECT_FALSE(readVolumeSpace("/nonexistent/korvane-volume"));
    // An empty path is refused and not read as the current folder.
    EXPECT_FALSE(readVolumeSpace(""));
    EXPECT_TRUE(readHomeVolumeSpace());
}

} // namespace
} // namespace korvane::desktop
