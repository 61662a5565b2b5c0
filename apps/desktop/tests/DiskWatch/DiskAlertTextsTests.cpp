/*
 * Checks the wording and flags that DiskAlertTexts gives for durations, disk warnings and notices
 * after an automatic prune. Its functions are called directly with readings made by hand, so no
 * clock, notifier or event loop takes part. Texts are compared as complete strings, so a changed
 * word, unit or sentence order has to be changed here too.
 */
#include "Presentation/DiskAlertTexts.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using advisor::BurnRate;
using advisor::DiskLevel;

// The level is passed in and not worked out from the free bytes, so a test has to pick a pair that
// fits. The capacity stays at 500 GB.
DiskReading readingAt(DiskLevel level, std::uint64_t available, std::optional<BurnRate> burnRate = std::nullopt)
{
    return DiskReading{{500'000'000'000, available}, level, DiskLevel::ok, burnRate};
}

TEST(DiskAlertTexts, DurationTexts)
{
    // Minutes are rounded to the nearest, with halves going up and one as the least, even for a
    // negative time. From 90 rounded minutes on the text counts hours: 5,369 s is 89.48 min and
    // stays "~89 min", 5,370 s is 89.5, becomes 90 and reads "~2 hours".
    const std::vector<std::pair<double, std::string>> cases = {
        {0, "~1 min"},        {20, "~1 min"},      {30, "~1 min"},      {90, "~2 min"},
        {5'340, "~89 min"},   {5'369, "~89 min"},  {5'370, "~2 hours"}, {5'400, "~2 hours"},
        {9'000, "~3 hours"},  {21'600, "~6 hours"}, {-5, "~1 min"},
    };
    for (const auto& [seconds, text] : cases) EXPECT_EQ(DiskAlertTexts::duration(seconds), text) << seconds;
}

TEST(DiskAlertTexts, WarningTitlesFollowTheLevel)
{
    EXPECT_EQ(DiskAlertTexts::alert(readingAt(DiskLevel::low, 15'000'000'000), std::nullopt).title,
              "Your disk is getting full: 15 GB left");
    EXPECT_EQ(DiskAlertTexts::alert(readingAt(DiskLevel::critical, 5'500'000'000), std::nullopt).title,
              "Your disk is almost full: 5.5 GB left");
    EXPECT_EQ(DiskAlertTexts::alert(readingAt(DiskLevel::emergency, 0), std::nullopt).title,
              "Your disk is nearly out of space: 0 KB left");
}

TEST(DiskAlertTexts, WarningBodySaysWhenTheDiskIsFullOnlyForAFastFill)
{
    // 5 GB left, losing 2 GB an hour: full in 9,000 s.
    const auto fast = DiskAlertTexts::alert(
        readingAt(DiskLevel::critical, 5'000'000'000, BurnRate{2e9, 5'000'000'000}), std::nullopt);
    EXPECT_EQ(fast.body, "At this rate it's full in ~3 hours. Korvane can find space to free.");
    EXPECT_TRUE(fast.isWarning);
    EXPECT_FALSE(fast.isCleanupReady);
    EXPECT_EQ(fast.level, DiskLevel::critical);

    // Either reason alone drops the sentence. The second rate would fill the disk in 4,000 s but
    // is too slow; the third is fast enough but leaves seven hours.
    const std::vector<std::optional<BurnRate>> noSentence = {
        std::nullopt,
        BurnRate{0.9e9, 1'000'000'000},   // under 1 GB an hour
        BurnRate{1e9, 7'000'000'000},     // 25,200 s to full
    };
    for (const auto& rate : noSentence) {
        EXPECT_EQ(DiskAlertTexts::alert(readingAt(DiskLevel::low, 7'000'000'000, rate), std::nullopt).body,
                  "Korvane can find space to free.");
    }

    // The time comes from the free bytes stored in the rate, not from the reading: 5 GB at 2 GB an
    // hour is 2.5 hours, rounded to 3, while the reading's 7 GB would give 4.
    const auto grown = DiskAlertTexts::alert(readingAt(DiskLevel::low, 7'000'000'000, BurnRate{2e9, 5'000'000'000}),
                                             std::string("npm grew by 3 GB this week."));
    EXPECT_EQ(grown.body,
              "At this rate it's full in ~3 hours. npm grew by 3 GB this week. Korvane can find space to free.");
}

TEST(DiskAlertTexts, AutoPruneNotice)
{
    // With nothing freed the title says "checked", and the empty list of names leaves no brackets
    // in the body. A low level is still a plain notice.
    const auto checked = DiskAlertTexts::autoPruneAlert(0, {}, DiskLevel::low, 12'000'000'000);
    EXPECT_EQ(checked.title, "Korvane checked your caches automatically");
    EXPECT_EQ(checked.body, "Only safe cache prunes ran. 12 GB free now.");
    EXPECT_FALSE(checked.isWarning);

    const auto freed = DiskAlertTexts::autoPruneAlert(3'200'000'000, {"npm cache", "Cargo registry"}, DiskLevel::ok,
                                                      30'000'000'000);
    EXPECT_EQ(freed.title, "Korvane freed 3.2 GB automatically");
    EXPECT_EQ(freed.body, "Only safe cache prunes ran (npm cache, Cargo registry). 30 GB free now.");
    EXPECT_FALSE(freed.isWarning);

    // At emergency the same notice becomes a warning, and its last sentence changes, although the
    // prune did free something.
    const auto stillLow = DiskAlertTexts::autoPruneAlert(1'000'000'000, {"Go build cache"}, DiskLevel::emergency, 0);
    EXPECT_EQ(stillLow.body, "Only safe cache prunes ran (Go build cache). Still only 0 KB left \u2014 open Korvane to free more.");
    EXPECT_TRUE(stillLow.isWarning);
    EXPECT_FALSE(stillLow.isCleanupReady);
}

} // namespace
} // namespace korvane::desktop
