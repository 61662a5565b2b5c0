/*
 * Cleanup receipts are built in memory, and the grouping, filtering, sums and wording shown for
 * them are checked against exact values. A fixture helper makes each receipt from an id and a
 * status, with optional results, bytes and date. A test then overwrites fields such as projectID,
 * mode, paths or note and passes the receipt to the presentation functions. The grouping takes its
 * calendar and current time as arguments, so the expected day titles don't depend on the machine's
 * clock, zone or locale.
 */
#include "Cleanup/CleanupFixtures.hpp"

#include "Presentation/ReceiptPresentation.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using records::CleanupStatus;
using namespace testing;

// The zone decides where one day ends and the next begins, and the locale decides titles such as
// "Sunday, March 1".
const ActivityCalendar utc{"UTC", "en_US"};

// 2026-03-04 (a Wednesday) at the given time, UTC.
records::Date march4(int hour, int minute) { return records::Date::fromUnix(1772582400.0 + hour * 3600 + minute * 60); }

TEST(ReceiptPresentation, SectionsByDayNewestFirst)
{
    // This is 23:59 on March 3, two minutes before "early" at 00:01. The pair shows that sections
    // follow calendar days, not spans of 24 hours.
    auto late = receipt("late", CleanupStatus::completed, {}, 0, march4(0, 0).addingTimeInterval(-60));
    auto early = receipt("early", CleanupStatus::completed, {}, 0, march4(0, 1));
    auto noon1 = receipt("noon1", CleanupStatus::completed, {}, 0, march4(12, 0));
    auto noon2 = receipt("noon2", CleanupStatus::completed, {}, 0, march4(12, 0));
    auto old = receipt("old", CleanupStatus::completed, {}, 0, march4(9, 0).addingTimeInterval(-3 * 86400.0));
    // The input is out of order on purpose, so the newest-first order has to come from the
    // function. With 18:00 on March 4 as the current time, the three days are March 4, March 3 and
    // March 1.
    const auto sections = ReceiptPresentation::sections({late, old, early, noon1, noon2}, ActivityFilter::all, "", {},
                                                        utc, march4(18, 0));
    ASSERT_EQ(sections.size(), 3u);
    EXPECT_EQ(sections[0].title, "Today");
    // A section is identified by the start of its day, not by the time of a receipt in it.
    EXPECT_EQ(sections[0].id, march4(0, 0));
    std::vector<std::string> today;
    for (const auto& r : sections[0].receipts) today.push_back(r.id);
    // noon1 and noon2 have the same time and stay in the order they were passed in.
    EXPECT_EQ(today, (std::vector<std::string>{"noon1", "noon2", "early"}));
    EXPECT_EQ(sections[1].title, "Yesterday");
    EXPECT_EQ(sections[1].receipts[0].id, "late");
    EXPECT_EQ(sections[2].title, "Sunday, March 1");
    // No receipts give no sections at all, rather than an empty "Today".
    EXPECT_TRUE(ReceiptPresentation::sections({}, ActivityFilter::all, "", {}, utc, march4(1, 0)).empty());
}

TEST(ReceiptPresentation, FilterAndSearch)
{
    auto web = receipt("web", CleanupStatus::completed);
    web.repositoryName = "web";
    web.branchName = "main";
    auto byPath = receipt("path", CleanupStatus::partial);
    // This receipt is given no repository name, so a search for "web" has to find it through a
    // folder path.
    byPath.paths = {"/Users/a/web/node_modules"};
    auto other = receipt("other", CleanupStatus::failed);
    other.repositoryName = "api";
    std::vector<records::CleanupReceipt> all{web, byPath, other};
    // The remaining statuses use their raw value as id, so the expected lists below can name them
    // directly.
    for (auto status : {CleanupStatus::planned, CleanupStatus::canceled, CleanupStatus::reverted, CleanupStatus::emptied})
        all.push_back(receipt(std::string(records::rawValue(status)), status));

    // The list is captured by reference, so a receipt added later is seen by the next call. Ids
    // are sorted because the order within sections isn't what this test compares.
    auto ids = [&](ActivityFilter filter, std::string_view query) {
        std::vector<std::string> found;
        for (const auto& section : ReceiptPresentation::sections(all, filter, query, {}, utc, march4(12, 0)))
            for (const auto& r : section.receipts) found.push_back(r.id);
        std::sort(found.begin(), found.end());
        return found;
    };
    // The query is trimmed, newline included, and matched without regard to case. "web" matches by
    // name and "path" by its folder, while "api" stays out.
    EXPECT_EQ(ids(ActivityFilter::all, "  WEB \n"), (std::vector<std::string>{"path", "web"}));
    all.push_back(receipt("school", CleanupStatus::completed));
    all.back().repositoryName = "Straße-école";
    EXPECT_EQ(ids(ActivityFilter::all, "ÉCOLE"), std::vector<std::string>{"school"});
    // Folding turns "ß" into "ss", so both sides become "strasse". Lowercasing alone would leave
    // "ß" in the name and find nothing.
    EXPECT_EQ(ids(ActivityFilter::all, "STRASSE"), std::vector<std::string>{"school"}) << "case folded, not only lowered";
    // This receipt is completed too, so leaving it in would add "school" to the completed list
    // expected below.
    all.pop_back();
    // A query of spaces is empty once trimmed and filters nothing out.
    EXPECT_EQ(ids(ActivityFilter::all, "   ").size(), all.size());
    EXPECT_EQ(ids(ActivityFilter::completed, ""), std::vector<std::string>{"web"});
    // "other" is the failed receipt and "path" the partial one. Reverted and emptied receipts fall
    // under neither this filter nor the completed one.
    EXPECT_EQ(ids(ActivityFilter::attention, ""), (std::vector<std::string>{"canceled", "other", "path", "planned"}));
    EXPECT_EQ(activityFilter("attention"), ActivityFilter::attention);
    // The lookup is case-sensitive, and an unknown name gives an empty result rather than a
    // default filter.
    EXPECT_FALSE(activityFilter("Attention"));
}

// Only what finished counts as given back: a planned receipt holds its run's estimate, not what
// moved. A run closed at launch as never run changed nothing and asks nothing of the user.
TEST(ReceiptPresentation, RecoveredBytesAndAttention)
{
    auto freeSpace = receipt("c", CleanupStatus::completed, {}, 1000);
    // This id prefix keeps the receipt's 1000 bytes out of the sum although it is completed. The
    // "devdata:" receipt below is counted.
    freeSpace.projectID = "cleanup:1234";
    auto devdata = receipt("d", CleanupStatus::completed, {}, 20);
    devdata.projectID = "devdata:npm";
    auto notRun = receipt("n", CleanupStatus::canceled);
    // Apart from their ids, notRun and refused differ in this note alone. It takes notRun out of
    // the attention count and gives it its own detail text.
    notRun.note = "The cleanup was interrupted before anything moved.";
    auto refused = receipt("x", CleanupStatus::canceled);
    const std::vector<records::CleanupReceipt> receipts{
        receipt("e", CleanupStatus::emptied, {}, 1),      receipt("r", CleanupStatus::reverted, {}, 100'000),
        receipt("p", CleanupStatus::planned, {}, 5'000'000'000), receipt("f", CleanupStatus::failed, {}, 4'000),
        receipt("q", CleanupStatus::partial, {trashed("/w/a")}, 70), freeSpace, devdata, notRun, refused,
    };
    // Emptied 1, failed 4,000, partial 70 and devdata 20 make 4,091. The reverted, planned and
    // "cleanup:" amounts are left out.
    EXPECT_EQ(ReceiptPresentation::recoveredBytes(receipts), 1u + 4'000 + 70 + 20);
    // Planned (a run still going), failed, partial and the plain canceled one.
    EXPECT_EQ(ReceiptPresentation::attentionCount(receipts), 4);
    EXPECT_FALSE(ReceiptPresentation::passes(notRun, ActivityFilter::attention));
    EXPECT_EQ(ReceiptPresentation::detail(notRun), "Not run \u00b7 nothing moved");
}

// A tool's command cleans what it cleans: its receipt names no folder count, whatever it ended as.
TEST(ReceiptPresentation, ACommandReceiptCountsNoFolders)
{
    auto command = receipt("c", CleanupStatus::failed, {failed("/home/me/.npm", "npm refused")}, 0);
    command.mode = records::CleanupMode::toolCommand;
    command.projectID = "devdata:npm";
    // One path would otherwise read as "1 folder". The path is cleared further down to show that
    // "0 folders" doesn't appear either.
    command.paths = {"/home/me/.npm"};
    EXPECT_EQ(ReceiptPresentation::detail(command), "Failed \u00b7 0 KB");
    command.status = CleanupStatus::canceled;
    command.paths.clear();
    EXPECT_EQ(ReceiptPresentation::detail(command), "Canceled \u00b7 0 KB");
}

TEST(ReceiptPresentation, TitlesAndPutBack)
{
    auto plain = receipt("x", CleanupStatus::completed);
    plain.projectID = "devdata:cargo-registry";
    // Without a repository name or a project record, the title falls back to the id. "devdata:" is
    // its first eight characters, and the shorter "abc" below is shown whole.
    EXPECT_EQ(receiptTitle(plain, std::nullopt), "Project devdata:");
    plain.projectID = "abc";
    EXPECT_EQ(receiptTitle(plain, std::nullopt), "Project abc");
    plain.repositoryName = "api";
    EXPECT_EQ(receiptTitle(plain, std::nullopt), "api");
    // The receipt's own name "api" wins over the record's "other", and the record adds the branch.
    EXPECT_EQ(receiptTitle(plain, project("abc", "other", "main", "/w/api")), "api \u00b7 main");

    // Putting back needs at least one trashed result, and one is enough even if others failed. A
    // reverted or emptied receipt is refused although it still lists a trashed result.
    EXPECT_FALSE(canPutBack(receipt("s", CleanupStatus::failed, {skipped("/a", "x"), failed("/b", "y")})));
    EXPECT_TRUE(canPutBack(receipt("t", CleanupStatus::partial, {trashed("/a"), failed("/b", "y")})));
    EXPECT_FALSE(canPutBack(receipt("t", CleanupStatus::reverted, {trashed("/a")})));
    EXPECT_FALSE(canPutBack(receipt("t", CleanupStatus::emptied, {trashed("/a")})));
}

// A tool's clean command deletes for good: its receipt never says it moved anything to the Trash.
TEST(ReceiptPresentation, OnlyTrashedResultsReadAsMoved)
{
    auto trashedOne = receipt("t", CleanupStatus::completed, {trashed("/w/a/dist")}, 2'000'000);
    trashedOne.paths = {"/w/a/dist"};
    auto command = receipt("c", CleanupStatus::completed, {removed("npm cache clean --force")}, 3'000'000);
    command.mode = records::CleanupMode::toolCommand;
    command.projectID = "devdata:npm";
    command.paths = {"/home/me/.npm", "/home/me/.npm/_logs"};
    // Sizes use decimal units, so 2,000,000 bytes read as 2 MB.
    EXPECT_EQ(ReceiptPresentation::detail(trashedOne), "Moved 2 MB \u00b7 1 folder");
    EXPECT_EQ(ReceiptPresentation::changesTitle(trashedOne), "Moved to the Trash");
    EXPECT_EQ(ReceiptPresentation::detail(command), "Freed 3 MB");
    EXPECT_EQ(ReceiptPresentation::changesTitle(command), "Removed permanently");

    struct Case {
        records::CleanupReceipt receipt;
        std::string detail;
    };
    // One of the three results was removed. The skipped and the failed one together make "2 not
    // cleaned".
    auto run = receipt("run", CleanupStatus::completed, {removed("Docker"), skipped("npm", "busy"), failed("pip", "x")});
    run.projectID = "cleanup:1";
    auto unfinished = receipt("u", CleanupStatus::planned);
    // The prefix changes the wording of a planned receipt: this one reads "Didn't finish", while
    // the plain one below reads "Planned" with size and folder count.
    unfinished.projectID = "cleanup:2";
    // The emptied receipt has one trashed result yet reads "0 folders", so the folder count
    // doesn't come from the results.
    const Case cases[]{
        {run, "Cleaned 0 KB \u00b7 2 not cleaned"},
        {unfinished, "Didn't finish"},
        {receipt("p", CleanupStatus::planned), "Planned \u00b7 0 KB \u00b7 0 folders"},
        {receipt("r", CleanupStatus::reverted), "Put back \u00b7 0 folders"},
        {receipt("e", CleanupStatus::emptied, {trashed("/a")}, 1000), "Freed 1 KB \u00b7 0 folders"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReceiptPresentation::detail(c.receipt), c.detail);
    EXPECT_EQ(ReceiptPresentation::changesTitle(receipt("e", CleanupStatus::emptied)), "Removed from the Trash");
    // A planned receipt without results gets the Trash title too, so that title doesn't require a
    // trashed result.
    EXPECT_EQ(ReceiptPresentation::changesTitle(receipt("p", CleanupStatus::planned)), "Moved to the Trash");
}

} // namespace
} // namespace korvane::desktop
