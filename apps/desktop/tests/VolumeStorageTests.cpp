/*
 * Holds VolumeStorage::read against df for the same path, first on the home folder's volume, then
 * on a 16 MiB tmpfs mounted for the test. dfOf turns df's output into numbers, and expectMatchesDf
 * takes them between two readings of ours, trying again when other writers disturb the comparison.
 * A path that does not exist must give no value.
 */
#include "Models/VolumeStorage.hpp"

#include "korvane/platform/Paths.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

#include <sys/mount.h>

#include <optional>
#include <sstream>

namespace korvane::desktop {
namespace {

using records::FileURL;
using korvane::testing::TemporaryFolder;

// The three need not add up: of 100 blocks with 5 reserved and 40 used, 55 are available, so size
// less available would overstate the use.
struct DfFigures {
    std::uint64_t size = 0;
    std::uint64_t available = 0;
    std::uint64_t used = 0;
};

// df's own reading in bytes, run directly.
std::optional<DfFigures> dfOf(const std::string& path)
{
    QProcess df;
    // The order of the output columns is the order they are read in below. The "--" keeps a path
    // that begins with a dash from being taken as an option.
    df.start("df", {"-B1", "--output=size,avail,used", "--", QString::fromStdString(path)});
    if (!df.waitForFinished(30'000) || df.exitStatus() != QProcess::NormalExit || df.exitCode() != 0) return std::nullopt;
    std::istringstream lines(df.readAllStandardOutput().toStdString());
    std::string header;
    std::getline(lines, header);
    DfFigures figures;
    if (!(lines >> figures.size >> figures.available >> figures.used)) return std::nullopt;
    return figures;
}

// Other work writes to the same disk meanwhile, so df's free space is taken between two readings of ours.
void expectMatchesDf(const std::string& path)
{
    SCOPED_TRACE(path);
    for (int attempt = 0; attempt < 20; ++attempt) {
        auto before = VolumeStorage::read(FileURL::directory(path));
        auto df = dfOf(path);
        auto after = VolumeStorage::read(FileURL::directory(path));
        ASSERT_TRUE(before && after);
        ASSERT_TRUE(df) << "df did not answer";
        ASSERT_EQ(before->totalBytes, df->size);
        // With 500 before and 480 after, a df figure of 490 passes. Space taken and freed between
        // the readings can put df outside the range, hence the repeated attempts.
        const auto low = std::min(before->availableBytes, after->availableBytes);
        const auto high = std::max(before->availableBytes, after->availableBytes);
        // "Used" is what df calls used: the blocks reserved for root are neither used nor free.
        const auto usedLow = std::min(before->used(), after->used());
        const auto usedHigh = std::max(before->used(), after->used());
        if (df->available >= low && df->available <= high && df->used >= usedLow && df->used <= usedHigh) return;
    }
    ADD_FAILURE() << "df's free and used space never matched";
}

TEST(VolumeStorage, MatchesDfForTheHomeFolder)
{
    expectMatchesDf(platform::homeDirectory());
}

TEST(VolumeStorage, MatchesDfOnAVolumeOfKnownSize)
{
    TemporaryFolder folder;
    const std::string at = folder / "volume";
    std::filesystem::create_directory(at);
    if (::mount("korvane-test", at.c_str(), "tmpfs", 0, "size=16m,mode=0755") != 0)
        GTEST_SKIP() << "mounting a tmpfs is not allowed here";
    korvane::testing::writeFile(at + "/data", std::string(3 << 20, 'x'));

    auto storage = VolumeStorage::read(FileURL::directory(at));
    ASSERT_TRUE(storage);
    EXPECT_EQ(storage->totalBytes, 16u << 20);
    // The 3 MiB file leaves at most 13 MiB; it is an upper bound because the filesystem may use
    // some space itself.
    EXPECT_LE(storage->availableBytes, (16u - 3u) << 20);
    expectMatchesDf(at);
    ::umount2(at.c_str(), MNT_DETACH);
}

TEST(VolumeStorage, AnUnreadablePlaceGivesNothing)
{
    TemporaryFolder folder;
    EXPECT_FALSE(VolumeStorage::read(FileURL::directory(folder / "missing")));
}

} // namespace
} // namespace korvane::desktop
