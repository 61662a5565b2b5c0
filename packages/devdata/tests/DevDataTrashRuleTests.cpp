/*
 * Passes small hand-built lists through DevDataTrashRule::marked() and compares the keep reason of
 * each returned item, in order, with the expected one. Dates are counted from one fixed instant
 * that is also handed to marked(), so the results do not depend on the clock. The keys from
 * group() are checked separately, because keeping the newest item applies within a group rather
 * than over the whole list.
 */
#include "korvane/devdata/DevDataTrashRule.hpp"

#include <gtest/gtest.h>

using namespace korvane::devdata;
using korvane::records::Date;
using korvane::records::FileURL;

namespace {

const Date now = Date::fromUnix(1'750'000'000);
constexpr double day = 86400;

DevDataItem item(const std::string& path, std::optional<Date> modified)
{
    auto url = FileURL::directory(path);
    return DevDataItem{.id = path, .name = url.lastPathComponent(), .url = url, .lastModified = modified};
}

std::vector<std::optional<std::string>> reasons(const std::vector<DevDataItem>& items)
{
    std::vector<std::optional<std::string>> out;
    for (const auto& i : items) out.push_back(i.keepReason);
    return out;
}

// An empty optional stands for an item the rule does not hold back, so a result carrying an empty
// text would not match it.
const std::optional<std::string> offered;
const std::optional<std::string> newest = "The newest one is kept";

} // namespace

TEST(DevDataTrashRule, DepthIsAtLeastOne)
{
    EXPECT_EQ(DevDataTrashRule(0, 0, 0, false, false).depth, 1);
    EXPECT_EQ(DevDataTrashRule(-3, 0, 0, false, false).depth, 1);
    EXPECT_EQ(DevDataTrashRule(3, 0, 0, false, false).depth, 3);
}

TEST(DevDataTrashRule, KeepNewestAndRecentChanges)
{
    // The first item is one day old and the second 365 days, while the third has no date. With 400
    // days and nothing kept as newest, the first two count as recent and the undated one does not.
    // With 0 days the recent test is off, so even the day-old item is offered once keepNewest is 0
    // too.
    const std::vector<DevDataItem> items{
        item("/c/a", now.addingTimeInterval(-day)),
        item("/c/b", now.addingTimeInterval(-365 * day)),
        item("/c/c", std::nullopt),
    };
    const std::optional<std::string> recent30 = "Changed in the last 30 days";
    struct Case {
        int olderThanDays;
        int keepNewest;
        std::vector<std::optional<std::string>> expected;
    } cases[] = {
        {0, 1, {newest, offered, offered}},
        {30, 1, {newest, offered, offered}},
        {30, 0, {recent30, offered, offered}},
        {0, 5, {newest, newest, newest}},
        {0, 0, {offered, offered, offered}},
        {400, 0, {"Changed in the last 400 days", "Changed in the last 400 days", offered}},
    };
    for (const auto& c : cases) {
        DevDataTrashRule rule(1, c.olderThanDays, c.keepNewest, false, true);
        auto marked = rule.marked(items, now);
        EXPECT_EQ(reasons(marked), c.expected) << c.olderThanDays << "/" << c.keepNewest;
        // The sizes must agree before the loop below indexes both lists.
        ASSERT_EQ(marked.size(), items.size());
        for (std::size_t i = 0; i < items.size(); ++i) EXPECT_EQ(marked[i].id, items[i].id);
    }
}

TEST(DevDataTrashRule, KeepNewestOverwritesAnEarlierReasonAndTiesKeepTheFirst)
{
    // Two items share the newest date and only one may be kept, so the earlier one in the list
    // wins.
    auto same = now.addingTimeInterval(-10 * day);
    auto first = item("/c/first", same);
    first.keepReason = "earlier";
    auto marked = DevDataTrashRule(1, 0, 1, false, true).marked({item("/c/old", std::nullopt), first,
                                                                 item("/c/second", same)},
                                                                now);
    EXPECT_EQ(reasons(marked), (std::vector<std::optional<std::string>>{offered, newest, offered}));
}

TEST(DevDataTrashRule, RecentTestLeavesItemsThatAlreadyHaveAReason)
{
    auto kept = item("/c/a", now);
    // keepNewest is 0 in this test, as a newest mark would replace this reason, which the recent
    // test leaves alone.
    kept.keepReason = "set by the probe";
    auto marked = DevDataTrashRule(1, 14, 0, false, true).marked({kept, item("/c/b", now)}, now);
    EXPECT_EQ(reasons(marked),
              (std::vector<std::optional<std::string>>{"set by the probe", "Changed in the last 14 days"}));
}

TEST(DevDataTrashRule, NewestPerNameKeepsOneRevisionOfEachBrowser)
{
    auto marked = DevDataTrashRule(1, 0, 1, true, true)
                      .marked({item("/p/chromium-1140", now.addingTimeInterval(-90 * day)),
                               item("/p/chromium-1148", now.addingTimeInterval(-2 * day)),
                               item("/p/webkit-2070", now.addingTimeInterval(-200 * day))},
                              now);
    EXPECT_EQ(reasons(marked), (std::vector<std::optional<std::string>>{offered, newest, newest}));
}

TEST(DevDataTrashRule, GroupKeys)
{
    // Depth is the number of trailing path components removed to get the folder. With perName a
    // final dash and its digits are cut from the name: a-b-12 gives a-b, v- stays whole for want
    // of digits, and -7 leaves nothing after the slash.
    struct Case {
        int depth;
        bool perName;
        std::optional<std::string> url;
        std::string name;
        std::string key;
    } cases[] = {
        {1, false, "/loc/a", "a", "/loc"},
        {2, false, "/loc/x/a", "x/a", "/loc"},
        {1, true, "/loc/chromium-1148", "chromium-1148", "/loc/chromium"},
        {1, true, "/loc/firefox-1466", "firefox-1466", "/loc/firefox"},
        {1, true, "/loc/ffmpeg", "ffmpeg", "/loc/ffmpeg"},
        {1, true, "/loc/a-b-12", "a-b-12", "/loc/a-b"},
        {1, true, "/loc/v-", "v-", "/loc/v-"},
        {1, true, "/loc/1234", "1234", "/loc/1234"},
        {1, true, "/loc/-7", "-7", "/loc/"},
        {1, false, std::nullopt, "a", "/"},
    };
    for (const auto& c : cases) {
        DevDataItem i{.id = c.name, .name = c.name};
        if (c.url) i.url = FileURL::directory(*c.url);
        EXPECT_EQ(DevDataTrashRule(c.depth, 0, 1, c.perName, true).group(i), c.key) << c.name;
    }
}
