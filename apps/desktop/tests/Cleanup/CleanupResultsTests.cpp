/*
 * Checks how the results of a cleanup, and of putting its folders back, turn into the rows,
 * questions and toasts the user reads. Receipts and restore results are mostly made by hand and
 * passed to CleanupResults, PutBackOutcome and CleanupToast, whose texts and totals are compared
 * exactly. One test instead runs PutBackController on a real temporary folder. A PutBackOutcome is
 * also the input of the put-back toast, so its counts decide which title appears there.
 */
#include "Cleanup/CleanupFixtures.hpp"

#include "Controllers/PutBackController.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Presentation/CleanupResults.hpp"
#include "Presentation/CleanupToast.hpp"
#include "Presentation/PutBackOutcome.hpp"

#include "korvane/platform/FileIdentity.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

namespace korvane::desktop {
namespace {

using records::CleanupStatus;
using namespace testing;
using Badge = CleanupResults::Badge;
using Outcome = safety::TrashRestorer::Outcome;

// The home folder handed to the code under test; expected names that start with "~" are shortened
// against it.
const std::string home = "/home/me";

// Pairs a project's plan with what came of it. A missing receipt stands for a cleanup that was
// refused, and the interruption then gives the reason; both can also be present, when the cleanup
// ran but something went wrong afterwards.
CleanupReviewOutcomeItem outcomeItem(const records::ProjectRecord& record, std::vector<std::string> candidates,
                                     std::optional<records::CleanupReceipt> stored,
                                     std::optional<std::string> interruption = std::nullopt, bool expired = false)
{
    return {CleanupReviewItem{record, plan(record, candidates)}, std::move(stored), std::move(interruption), expired};
}

TEST(CleanupResults, RowsBadgeLinesAndNotes)
{
    const auto app = project("p1", "shop", "main", "/home/me/work/app");
    const std::string root = "/home/me/work/app/";
    // One result of each kind: moved to the Trash, skipped inside the project, and failed outside
    // it. The row should list just the last two, since a moved folder needs no explanation.
    auto mixed = receipt("r1", CleanupStatus::partial,
                         {trashed(root + "node_modules"), skipped(root + "apps/web/.next", "Changed since review"),
                          failed("/home/me/elsewhere/dist", "Permission denied")});
    auto removedOnly = receipt("r2", CleanupStatus::completed, {removed(root + "dist")});
    auto allSkipped = receipt("r3", CleanupStatus::failed, {skipped(root + "a", "x"), skipped(root + "b", "y")});

    CleanupReviewOutcome outcome{{
        outcomeItem(app, {root + "node_modules", root + "apps/web/.next", "/home/me/elsewhere/dist"}, mixed),
        outcomeItem(app, {root + "dist"}, removedOnly),
        outcomeItem(app, {root + "a", root + "b"}, allSkipped),
        outcomeItem(app, {root + "x"}, std::nullopt, "Files changed since review. Review it again."),
        outcomeItem(app, {root + "y"}, std::nullopt, "This review is more than 10 minutes old. Review it again.", true),
    }};
    const CleanupResults results(outcome, home);
    ASSERT_EQ(results.rows.size(), 5u);

    const auto& partial = results.rows[0];
    EXPECT_EQ(partial.title, "shop / main");
    EXPECT_EQ(partial.badge, Badge::partial);
    ASSERT_EQ(partial.lines.size(), 2u);
    // The number in a line's id is the result's position in the receipt, not in the list of lines.
    // The moved folder holds position 0 and gets no line, so the first line shown starts with
    // "1:".
    EXPECT_EQ(partial.lines[0].id, "1:" + root + "apps/web/.next");
    EXPECT_EQ(partial.lines[0].name, "apps/web/.next");
    EXPECT_EQ(partial.lines[0].reason, "Changed since review");
    EXPECT_EQ(partial.lines[1].id, "2:/home/me/elsewhere/dist");
    // This path lies outside the project folder, so it can't be shown relative to it and is
    // shortened against home instead.
    EXPECT_EQ(partial.lines[1].name, "~/elsewhere/dist");

    EXPECT_EQ(results.rows[1].badge, Badge::completed);
    EXPECT_TRUE(results.rows[1].lines.empty());
    EXPECT_EQ(results.rows[2].badge, Badge::failed);
    EXPECT_EQ(results.rows[2].lines.size(), 2u);

    const auto& refused = results.rows[3];
    EXPECT_EQ(refused.badge, Badge::failed);
    ASSERT_EQ(refused.lines.size(), 1u);
    // A note has no folder of its own, so its path and name stay empty. Its number counts within
    // the row: this is the fourth row, yet its note is still "note-0".
    EXPECT_EQ(refused.lines[0].id, "note-0");
    EXPECT_FALSE(refused.lines[0].path.has_value());
    EXPECT_FALSE(refused.lines[0].name.has_value());
    EXPECT_EQ(refused.lines[0].reason, "Files changed since review. Review it again.");
    // The expired flag replaces the interruption text with a fixed sentence; the "more than 10
    // minutes old" wording passed in above is not shown.
    EXPECT_EQ(results.rows[4].lines[0].reason, "The review expired before Korvane reached it \u2014 review it again.");

    // Only a receipt that put something in the Trash is offered for Put Back.
    ASSERT_EQ(results.movedReceipts.size(), 1u);
    // Receipt r2 completed too, but its folder was removed outright, so there is nothing in the
    // Trash to bring back.
    EXPECT_EQ(results.movedReceipts[0].id, "r1");
    EXPECT_TRUE(results.needsAttention());
    std::vector<std::string> retried;
    for (const auto& record : results.retryProjects()) retried.push_back(record.id);
    // All five rows belong to project p1, so a count of 4 shows that the retry list has one entry
    // per row that did not complete and does not merge equal projects.
    EXPECT_EQ(retried.size(), 4u);
}

// Attention and retry are separate questions. The folder did reach the Trash, so running the
// cleanup again would gain nothing, but the user still has to learn that the manifest was not
// saved.
TEST(CleanupResults, ACompletedRowWithANoteNeedsAttentionButIsNotRetried)
{
    const auto app = project("p1", "shop", "main", "/w/app");
    CleanupReviewOutcome outcome{{outcomeItem(app, {"/w/app/dist"}, receipt("r", CleanupStatus::completed, {trashed("/w/app/dist")}),
                                              "The cleanup ran, but Korvane couldn't save its manifest: disk full")}};
    const CleanupResults results(outcome, home);
    EXPECT_EQ(results.rows[0].badge, Badge::completed);
    EXPECT_EQ(results.rows[0].lines[0].id, "note-0");
    EXPECT_TRUE(results.needsAttention());
    EXPECT_TRUE(results.retryProjects().empty());
    // With no rows at all there is nothing to report.
    EXPECT_FALSE(CleanupResults(CleanupReviewOutcome{}, home).needsAttention());
}

// A home or project folder is a prefix of a path only up to a "/": /home/me is not in
// /home/meg, and a project at .../ap does not contain .../app.
TEST(CleanupResults, ShortNamesRespectFolderBoundaries)
{
    struct Case {
        std::string projectFolder;
        std::string path;
        std::string name;
    };
    // The second case shows that a trailing "/" on the project folder makes no difference. The
    // last two cover a path equal to the folder itself: home becomes "~", while the project folder
    // keeps its full path, because its relative name would be empty.
    const Case cases[]{
        {"/home/me/work/app", "/home/me/work/app/node_modules", "node_modules"},
        {"/home/me/work/app/", "/home/me/work/app/packages/web/dist", "packages/web/dist"},
        {"/home/me/work/ap", "/home/me/work/app/x", "~/work/app/x"},
        {"/srv/p", "/home/meg/x", "/home/meg/x"},
        {"/srv/p", "/home/me", "~"},
        {"/srv/p", "/srv/p", "/srv/p"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto app = project("p", "r", "b", c.projectFolder);
        CleanupReviewOutcome outcome{{outcomeItem(app, {c.path}, receipt("r", CleanupStatus::failed, {failed(c.path, "no")}))}};
        EXPECT_EQ(CleanupResults(outcome, home).rows[0].lines[0].name, c.name);

        // The same path goes through PutBackOutcome as well, so that both screens give a folder
        // the same name. The folder map is keyed by stored.projectID, which is how the outcome
        // finds the project a receipt belongs to.
        const auto stored = receipt("r", CleanupStatus::completed, {trashed(c.path)});
        const PutBackOutcome tally({stored}, {{"r", {{c.path, Outcome::unavailable("No longer in the Trash.")}}}},
                                   {{stored.projectID, app.path}}, home);
        ASSERT_EQ(tally.problems.size(), 1u);
        EXPECT_EQ(tally.problems[0].name, c.name);
    }
}

// Items whose folder another one replaced are asked about together, one line per folder; the
// answer accepts exactly the folders the user was shown.
TEST(PutBackOutcome, AsksAboutFoldersThatReplacedTheItemsOwn)
{
    // The two identities differ in their second value, so they count as different folders. The
    // third value is optional, and api leaves it out.
    const records::FolderIdentity web{5, 10, 77}, api{5, 11, std::nullopt};
    const std::string webText = "Another folder now stands where web was.";
    const std::string apiText = "Another folder now stands where api was (api itself is now at /p/api-old).";
    auto stored = receipt("r", CleanupStatus::completed,
                          {trashed("/p/web/node_modules"), trashed("/p/web/dist"), trashed("/p/api/node_modules"),
                           trashed("/p/lib/node_modules")});
    // The lambda captures stored by reference, so the projectID assigned after it is the one each
    // call sees. That id must match the key "p", or names such as "web/node_modules" would not be
    // relative to /p.
    const auto tally = [&](std::vector<safety::TrashRestorer::Result> results) {
        return PutBackOutcome({stored}, {{"r", std::move(results)}}, {{"p", records::FileURL::directory("/p")}}, home);
    };
    stored.projectID = "p";

    const auto none = tally({{"/p/lib/node_modules", Outcome::conflict("Something already exists at the original location.")}});
    EXPECT_FALSE(none.question()) << "nothing to accept: no question";

    // Both items run into the same replaced folder, so the headline names both and the explanation
    // appears once, without an item name in front.
    const auto one = tally({{"/p/web/node_modules", Outcome::folderReplaced(webText, web)},
                            {"/p/web/dist", Outcome::folderReplaced(webText, web)}});
    ASSERT_TRUE(one.question());
    EXPECT_EQ(one.question()->headline, "Put web/node_modules and web/dist into the folder now at web?");
    EXPECT_EQ(one.question()->message, webText + "\n\nPut them back only if you made that folder again yourself, as "
                                                 "with a fresh clone of the same repository.");
    EXPECT_EQ(one.question()->folders,
              (safety::TrashRestorer::AcceptedFolders{{"/p/web/node_modules", web}, {"/p/web/dist", web}}));
    // The problem keeps the identity of the folder now in place, the same value that the
    // question's accepted folders carry for that item.
    EXPECT_EQ(one.problems.at(0).standingFolder, web);

    // With two different replaced folders the headline gives a count instead of names, and each
    // explanation starts with its item's name so the user can tell which folder it is about.
    const auto two = tally({{"/p/web/node_modules", Outcome::folderReplaced(webText, web)},
                            {"/p/api/node_modules", Outcome::folderReplaced(apiText, api)},
                            {"/p/lib/node_modules", Outcome::unavailable("No longer in the Trash.")}});
    ASSERT_TRUE(two.question());
    EXPECT_EQ(two.question()->headline, "Put 2 folders into the folders now at their places?");
    EXPECT_EQ(two.question()->message, "web/node_modules: " + webText + "\napi/node_modules: " + apiText +
                                           "\n\nPut them back only if you made that folder again yourself, as with "
                                           "a fresh clone of the same repository.");
    EXPECT_EQ(two.question()->folders.size(), 2u) << "the item no longer in the Trash is not asked about";
}

// Covers a receipt put back in full, one put back in part, and one with nothing to put back.
// Attempts are 2 + 2 + 0 = 4 and restored items 2 + 1 + 0 = 3.
TEST(PutBackOutcome, TalliesRestoredItemsAndWholeReceipts)
{
    auto both = receipt("a", CleanupStatus::completed, {trashed("/p/a/x"), trashed("/p/a/y")}, 5'000);
    auto half = receipt("b", CleanupStatus::completed, {trashed("/p/b/x"), trashed("/p/b/y")}, 7'000);
    auto none = receipt("c", CleanupStatus::failed, {skipped("/p/c/x", "changed")}, 9'000);
    // No folder is known for this project id, so the name of its problem falls back to the home
    // form, "~/.npm/_cacache".
    half.projectID = "devdata:npm";
    const std::map<std::string, std::vector<safety::TrashRestorer::Result>> results{
        {"a", {{"/p/a/x", Outcome::restored()}, {"/p/a/y", Outcome::restored()}}},
        {"b", {{"/p/b/x", Outcome::restored()},
               {"/home/me/.npm/_cacache", Outcome::conflict("Something already exists at the original location.")}}},
        {"c", {}},
    };
    const PutBackOutcome outcome({both, half, none}, results, {}, home);
    EXPECT_EQ(outcome.attempted, 4);
    EXPECT_EQ(outcome.restored, 3);
    // Bytes are known per receipt, not per item, so only a fully restored receipt adds its size.
    // Receipt b brought back one of two items and adds none of its 7'000.
    EXPECT_EQ(outcome.restoredBytes, 5'000u);
    // Receipt c has no failed restore either, but an empty result list does not count as reverted.
    EXPECT_EQ(outcome.revertedReceiptIDs, std::vector<std::string>{"a"});
    ASSERT_EQ(outcome.problems.size(), 1u);
    EXPECT_EQ(outcome.problems[0], (PutBackOutcome::Problem{"/home/me/.npm/_cacache", "~/.npm/_cacache",
                                                            "Something already exists at the original location."}));
    EXPECT_FALSE(outcome.historyProblem);

    // Returns a changed copy. The receipt is no longer listed as reverted, since history doesn't
    // say so, but the restored bytes stay because the folders really are back.
    const auto recorded = outcome.recordingFailed("a", "disk full");
    EXPECT_TRUE(recorded.revertedReceiptIDs.empty());
    EXPECT_EQ(recorded.restoredBytes, 5'000u);
    EXPECT_EQ(recorded.historyProblem, "History couldn't be updated: disk full");
    // An id that isn't in the list removes nothing, yet the problem is still reported.
    const auto unknown = outcome.recordingFailed("zzz", "locked");
    EXPECT_EQ(unknown.revertedReceiptIDs, outcome.revertedReceiptIDs);
    EXPECT_EQ(unknown.historyProblem, "History couldn't be updated: locked");

    EXPECT_EQ(PutBackOutcome({}, {}, {}, home), PutBackOutcome());
    EXPECT_TRUE(PutBackOutcome::trashURLs({none}).empty());
    // Receipt c contributes no location because its only item was skipped; the others keep the
    // order of the receipt's results.
    EXPECT_EQ(PutBackOutcome::trashURLs({none, both}),
              (std::vector<records::FileURL>{records::FileURL::path("/trash/files/x"), records::FileURL::path("/trash/files/y")}));
}

// A stored row naming a folder that already lies at its former place moves nothing: the
// Put Back says there was nothing to put back rather than counting it as put back.
TEST(PutBackOutcome, AFolderAlreadyInPlaceIsNeitherTriedNorPutBack)
{
    korvane::testing::TemporaryFolder work;
    const std::string place = work / "shop/node_modules";
    std::filesystem::create_directories(place);
    const auto identity = platform::fileIdentity(place);
    ASSERT_TRUE(identity);
    auto row = trashed(place);
    // The row needs the real device and inode of the folder on disk, so that it describes the very
    // folder standing at the original place. The fixture's made-up 1 and 2 would not match it. The
    // Trash location named here is never created.
    std::get<records::CandidateResult::Trashed>(row.outcome) =
        records::CandidateResult::Trashed{work / "Trash/files/node_modules", identity->device, identity->inode};
    const auto stored = receipt("r", CleanupStatus::completed, {row}, 4'000);

    const auto outcome = PutBackController::restore({stored}, {}, safety::TrashRestorer(), home);

    EXPECT_EQ(outcome.restored, 0);
    EXPECT_EQ(outcome.attempted, 0);
    EXPECT_EQ(outcome.restoredBytes, 0u);
    EXPECT_TRUE(outcome.problems.empty());
    // The title follows from attempted being 0; the receipt's 4'000 bytes must not show up as put
    // back.
    EXPECT_EQ(CleanupToast::putBack(outcome, {stored}).title, "Nothing to put back.");
    EXPECT_TRUE(std::filesystem::is_directory(place));
}

TEST(CleanupToast, MovedAndPutBackTexts)
{
    // Without receipts there is no toast at all, unlike a receipt of zero bytes, which further
    // down still gives "Moved 0 KB to the Trash".
    EXPECT_FALSE(CleanupToast::moved({}));
    const auto moved = CleanupToast::moved({receipt("a", CleanupStatus::completed, {}, 1'000'000'000),
                                            receipt("b", CleanupStatus::completed, {}, 500'000'000)});
    ASSERT_TRUE(moved);
    // Sizes are summed over the receipts: 1'000'000'000 + 500'000'000 bytes. The second check
    // spells the text out, so a change in byteText's decimal units would be noticed too.
    EXPECT_EQ(moved->title, "Moved " + byteText(1'500'000'000) + " to the Trash");
    EXPECT_EQ(moved->title, "Moved 1.5 GB to the Trash");
    EXPECT_EQ(moved->subtitle, "The space comes back when you empty the Trash.");
    EXPECT_EQ(moved->receipts.size(), 2u);
    EXPECT_EQ(moved->actions, (std::vector<CleanupToast::Action>{CleanupToast::Action::putBack, CleanupToast::Action::showInTrash}));
    EXPECT_EQ(CleanupToast::moved({receipt("z", CleanupStatus::completed)})->title, "Moved 0 KB to the Trash");
    // Two toasts made from equal receipts still differ, so comparing toasts can't tell whether
    // they report the same cleanup.
    EXPECT_NE(*CleanupToast::moved({receipt("a", CleanupStatus::completed)}),
              *CleanupToast::moved({receipt("a", CleanupStatus::completed)}));

    const auto receipts = std::vector{receipt("a", CleanupStatus::completed)};
    PutBackOutcome clean;
    clean.attempted = 2;
    clean.restored = 2;
    clean.restoredBytes = 2'000'000;
    // A failed history update leaves the success title alone and only fills the subtitle.
    // Everything was put back, so the toast carries no receipts and offers no actions.
    clean = clean.recordingFailed("a", "locked");
    auto toast = CleanupToast::putBack(clean, receipts);
    EXPECT_EQ(toast.title, "Put back 2 MB.");
    EXPECT_EQ(toast.subtitle, "History couldn't be updated: locked");
    EXPECT_TRUE(toast.receipts.empty());
    EXPECT_TRUE(toast.actions.empty());
    EXPECT_EQ(CleanupToast::putBack(PutBackOutcome(), receipts).title, "Nothing to put back.");

    PutBackOutcome troubled;
    troubled.attempted = 7;
    troubled.restored = 2;
    // Five problems match the 7 attempted minus the 2 restored. The subtitle spells out the first
    // three, one per line, and sums up the rest as "and 2 more".
    for (int i = 0; i < 5; ++i) troubled.problems.push_back({"/p/" + std::to_string(i), "f" + std::to_string(i), "No longer in the Trash."});
    toast = CleanupToast::putBack(troubled, receipts);
    EXPECT_EQ(toast.title, "Put back 2 of 7 folders.");
    EXPECT_EQ(toast.subtitle, "f0: No longer in the Trash.\nf1: No longer in the Trash.\nf2: No longer in the Trash.\nand 2 more");
    // The receipts stay on the toast so that the remaining folders can be shown in the Trash, but
    // Put Back is not offered again from here.
    EXPECT_EQ(toast.actions, std::vector<CleanupToast::Action>{CleanupToast::Action::showInTrash});
    EXPECT_EQ(toast.receipts, receipts);

    // Something was attempted and nothing restored, which gives a title of its own instead of "Put
    // back 0 of 1 folders."
    PutBackOutcome lost;
    lost.attempted = 1;
    lost.problems.push_back({"/p/x", "x", "The original folder no longer exists."});
    toast = CleanupToast::putBack(lost, receipts);
    EXPECT_EQ(toast.title, "Couldn't put the folders back.");
    EXPECT_EQ(toast.subtitle, "x: The original folder no longer exists.");
}

} // namespace
} // namespace korvane::desktop
