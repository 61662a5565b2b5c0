/*
 * Checks the wording, icons, flags and ordering that the review sheet, results sheet, activity
 * page, receipt detail and toast card show, without creating a widget. The tests build receipts,
 * plans and outcomes from the cleanup fixtures or from summaryOf(), pass them to the presentation
 * functions and compare the returned values with literals. The current time, calendar and home
 * folder go in as arguments, so the expected texts don't depend on the machine. The last two tests
 * cover rules behind the toast: how long it lingers and which receipts an undo may still put back.
 */
#include "Cleanup/CleanupFixtures.hpp"

#include "Presentation/ActivityPresentation.hpp"
#include "Presentation/CleanupSheetPresentation.hpp"
#include "Presentation/SpokenText.hpp"
#include "Presentation/ToastCardPresentation.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using records::CleanupStatus;
using namespace testing;
using Summary = CleanupTrustSummary;

// Zone and locale are fixed here because the expected dates and times below are literal en_US
// strings; the machine's own settings would change them.
const ActivityCalendar utc{"UTC", "en_US"};
// The folder that paths are shortened against: with it "/home/me/work/shop/dist" reads
// "~/work/shop/dist" in the receipt detail.
const std::string home = "/home/me";

// 2026-03-04 (a Wednesday) at the given time, UTC.
records::Date march4(int hour, int minute) { return records::Date::fromUnix(1772582400.0 + hour * 3600 + minute * 60); }

// Builds a summary from group names and item sizes by filling its fields directly, starting from
// an empty review. {{"a", {1000, 2000}}, {"b", {0}}} gives two groups, items "a:0", "a:1" and
// "b:0", 3000 bytes and 3 candidates. The id doubles as the group's title, and expiresAt is left
// for the caller to set.
Summary summaryOf(std::vector<std::pair<std::string, std::vector<std::uint64_t>>> groups, std::size_t projects = 0)
{
    Summary summary(CleanupReview{}, {}, home);
    for (const auto& [id, sizes] : groups) {
        Summary::ChangeGroup group{id, id, {}};
        for (std::size_t i = 0; i < sizes.size(); ++i) {
            group.items.push_back({id + ":" + std::to_string(i), "node_modules",
                                   records::FileURL::directory("/w/" + id + "/node_modules"), "Rebuildable", sizes[i]});
            // The totals are kept in step with the items by hand, since nothing recomputes them
            // once the groups are filled in. An item of size 0 adds no bytes but still counts as a
            // candidate.
            summary.bytes += sizes[i];
            ++summary.candidateCount;
        }
        summary.whatChanges.push_back(group);
    }
    // Zero stands for "as many projects as groups". A caller passes a number to make the two
    // differ, as summaryOf({}, 2) does for a review that covered two projects and found nothing to
    // move.
    summary.projectCount = projects ? projects : groups.size();
    return summary;
}

// Follows the confirm button through its states: open, blocked by either flag, expired, and
// expired while a run is going. The calls pass the summary, the current time, two flags and the
// calendar; the first flag marks a run already going.
TEST(ReviewSheetPresentation, SubtitleConfirmAndExpiry)
{
    // The rows separate the count from the size. {1000, 2000} and {0} add up to 3 folders and 3 KB
    // in decimal units, while a single folder of 0 bytes still leaves the button enabled. No
    // folder at all disables it and drops the size from the title.
    struct Case {
        Summary summary;
        std::string subtitle;
        std::string confirm;
        bool enabled;
    } cases[]{
        {summaryOf({{"a", {1000}}}), "will move to the Trash: 1 folder from 1 worktree", "Move 1 KB to Trash", true},
        {summaryOf({{"a", {1000, 2000}}, {"b", {0}}}), "will move to the Trash: 3 folders from 2 worktrees",
         "Move 3 KB to Trash", true},
        {summaryOf({{"a", {0}}}), "will move to the Trash: 1 folder from 1 worktree", "Move 0 KB to Trash", true},
        {summaryOf({}, 2), "Nothing will move", "Move to Trash", false},
    };
    // Taken by non-const reference because the loop sets the expiry on the row's own summary.
    for (auto& c : cases) {
        c.summary.expiresAt = march4(14, 5);
        EXPECT_EQ(ReviewSheetPresentation::subtitle(c.summary), c.subtitle);
        // Five minutes before the expiry, so the title and the enabled state come from the
        // contents alone.
        const auto confirm = ReviewSheetPresentation::confirm(c.summary, march4(14, 0), false, false, utc);
        EXPECT_EQ(confirm.title, c.confirm);
        EXPECT_EQ(confirm.enabled, c.enabled) << c.confirm;
        EXPECT_FALSE(confirm.renewsReview);
    }

    auto summary = summaryOf({{"a", {1000}}});
    // Without an expiry there is no line at all, rather than a line with a blank time.
    EXPECT_FALSE(ReviewSheetPresentation::validityLine(summary, utc));
    summary.expiresAt = march4(14, 5);
    // The space before PM is U+202F, a narrow no-break space; an ordinary space in the literal
    // would make the comparison fail.
    EXPECT_EQ(ReviewSheetPresentation::validityLine(summary, utc),
              "This review stays valid until 2:05\u202fPM, then review it again");
    // Either flag alone disables the button while the review is still valid.
    EXPECT_FALSE(ReviewSheetPresentation::confirm(summary, march4(14, 0), true, false, utc).enabled);
    EXPECT_FALSE(ReviewSheetPresentation::confirm(summary, march4(14, 0), false, true, utc).enabled);

    // At the expiry moment the plans are refused, so the button asks for a fresh review instead.
    EXPECT_FALSE(ReviewSheetPresentation::isExpired(summary, march4(14, 5).addingTimeInterval(-0.001)));
    // The bound is inclusive: one millisecond before 14:05 the review is still valid, at 14:05
    // exactly it is expired.
    EXPECT_TRUE(ReviewSheetPresentation::isExpired(summary, march4(14, 5)));
    // The second flag is set here too, yet the button is enabled: it blocks a move, as shown
    // above, but not the request for a fresh review.
    const auto expired = ReviewSheetPresentation::confirm(summary, march4(14, 5), false, true, utc);
    EXPECT_EQ(expired, (ReviewSheetPresentation::Confirm{
                           "Review Expired \u2014 Review Again", true, true,
                           "This review expired at 2:05\u202fPM. Prepare a fresh one before anything moves."}));
    // A run already going keeps its title; an empty review never renews.
    EXPECT_FALSE(ReviewSheetPresentation::confirm(summary, march4(15, 0), true, false, utc).renewsReview);
    // Nothing to move and 55 minutes past its expiry: the missing candidates win over the expiry.
    auto empty = summaryOf({});
    empty.expiresAt = march4(14, 5);
    EXPECT_FALSE(ReviewSheetPresentation::confirm(empty, march4(15, 0), false, false, utc).renewsReview);
}

// The pair is {done, total} as reported by the run, and the second argument is the total to use
// until the run has reported anything.
TEST(ReviewSheetPresentation, ProgressClampsToTheShownTotal)
{
    using Progress = ReviewSheetPresentation::Progress;
    // Nothing reported yet, so the fallback total of 3 is shown with 0 done.
    EXPECT_EQ(ReviewSheetPresentation::progress(std::nullopt, 3), (Progress{0, 3, "Moving 0 of 3"}));
    // Once a pair exists its own total wins: 5 is shown, not the fallback 3.
    EXPECT_EQ(ReviewSheetPresentation::progress(std::pair{2, 5}, 3), (Progress{2, 5, "Moving 2 of 5"}));
    // A done count past the total is cut back to it, so 9 of 5 reads 5 of 5.
    EXPECT_EQ(ReviewSheetPresentation::progress(std::pair{9, 5}, 3), (Progress{5, 5, "Moving 5 of 5"}));
    // A total of zero is raised to 1, which keeps a progress bar from having an empty range.
    EXPECT_EQ(ReviewSheetPresentation::progress(std::pair{0, 0}, 0), (Progress{0, 1, "Moving 0 of 1"}));
}

// The layout holds indices into the group list it was given, not the groups themselves, so the
// expected lists read as positions: 0 is "a", 1 is "b" and so on. Groups are ordered by the sum of
// their item sizes, largest first.
TEST(ReviewSheetPresentation, ChangeGroupsLargestFirstFiveAtATime)
{
    using Layout = ReviewSheetPresentation::ChangeGroupsLayout;
    // With one group the first flag is false; it is true in the layouts below that have several.
    // The second flag is true here and for three groups, but false for five and six.
    const auto one = summaryOf({{"a", {5}}});
    EXPECT_EQ(ReviewSheetPresentation::changeGroups(one.whatChanges, false), (Layout{{0}, false, true, {}, 0}));
    // Equal sums keep the summary's order.
    const auto three = summaryOf({{"a", {5}}, {"b", {7}}, {"c", {2, 5}}});
    // The sums are a = 5, b = 7 and c = 2 + 5 = 7. b and c tie and stay in list order ahead of a,
    // which gives {1, 2, 0}.
    EXPECT_EQ(ReviewSheetPresentation::changeGroups(three.whatChanges, false), (Layout{{1, 2, 0}, true, true, {}, 0}));
    // Five groups still fit, so there is no "more" title and the hidden count is 0.
    const auto five = summaryOf({{"a", {1}}, {"b", {2}}, {"c", {3}}, {"d", {4}}, {"e", {5}}});
    EXPECT_EQ(ReviewSheetPresentation::changeGroups(five.whatChanges, false),
              (Layout{{4, 3, 2, 1, 0}, true, false, {}, 0}));
    // The sixth group goes over the limit. Because the cut comes after sorting, the hidden one is
    // the smallest, "a" at index 0, and not the last in the list.
    const auto six = summaryOf({{"a", {1}}, {"b", {2}}, {"c", {3}}, {"d", {4}}, {"e", {5}}, {"f", {6}}});
    EXPECT_EQ(ReviewSheetPresentation::changeGroups(six.whatChanges, false),
              (Layout{{5, 4, 3, 2, 1}, true, false, "1 more worktree", 1}));
    // Passing true lifts the limit: index 0 returns at the end and the "more" title goes away.
    EXPECT_EQ(ReviewSheetPresentation::changeGroups(six.whatChanges, true),
              (Layout{{5, 4, 3, 2, 1, 0}, true, false, {}, 0}));
    auto seven = six;
    // Added straight to the list without touching the summary's totals, which is enough because
    // changeGroups() is given just the list. Seven groups less the five shown leaves 2, and the
    // title takes its plural.
    seven.whatChanges.push_back({"g", "g", {{"g:0", "x", records::FileURL::directory("/w/g/x"), "r", 0}}});
    EXPECT_EQ(ReviewSheetPresentation::changeGroups(seven.whatChanges, false).moreTitle, "2 more worktrees");

    const Summary::ProtectedPath kept{"k", "shop \u00b7 main", "build", "Tracked by Git"};
    // With a count of 1 the path stands alone; with 2 the worktree's title goes in front, so that
    // two "build" folders can be told apart.
    EXPECT_EQ(ReviewSheetPresentation::protectedPathName(kept, 1), "build");
    EXPECT_EQ(ReviewSheetPresentation::protectedPathName(kept, 2), "shop \u00b7 main \u00b7 build");
    EXPECT_EQ(ReviewSheetPresentation::protectedPathsTitle(3), "Protected paths the plan left out (3)");
}

// Runs outcomes through CleanupResults into the headline, then checks the badges and the per-line
// icon and help text on hand-made values.
TEST(ResultsSheetPresentation, HeadlineBadgesAndLines)
{
    const auto app = project("p1", "shop", "main", "/home/me/app");
    // An item with no receipt, just a message: nothing reached the Trash, and the headline says so
    // instead of naming a size.
    CleanupReviewOutcome nothing{{{CleanupReviewItem{app, plan(app, {"/home/me/app/x"})}, std::nullopt, "Stopped", false}}};
    EXPECT_EQ(ResultsSheetPresentation::headline(CleanupResults(nothing, home)),
              "Nothing was moved to the Trash. Here's why.");
    // One folder moved and one skipped. No size is given for the receipt, so the headline reads
    // "Moved 0 KB": having moved something decides the wording, not the number of bytes.
    auto moved = receipt("r1", CleanupStatus::partial, {trashed("/home/me/app/x"), skipped("/home/me/app/y", "busy")});
    CleanupReviewOutcome some{{{CleanupReviewItem{app, plan(app, {"/home/me/app/x", "/home/me/app/y"})}, moved,
                                std::nullopt, false}}};
    EXPECT_EQ(ResultsSheetPresentation::headline(CleanupResults(some, home)),
              "Moved 0 KB to the Trash. Here's what wasn't cleaned, and why.");
    moved.estimatedBytes = 2'500'000;
    // The outcome holds its own copy of the receipt, so the edited one has to be stored back
    // before the results are built again. 2,500,000 bytes then read as 2.5 MB.
    some.items[0].receipt = moved;
    EXPECT_EQ(ResultsSheetPresentation::headline(CleanupResults(some, home)),
              "Moved 2.5 MB to the Trash. Here's what wasn't cleaned, and why.");

    using Look = ResultsSheetPresentation::BadgeLook;
    EXPECT_EQ(ResultsSheetPresentation::badge(CleanupResults::Badge::completed),
              (Look{"Completed", "checkmark.circle.fill", KVColor::active}));
    EXPECT_EQ(ResultsSheetPresentation::badge(CleanupResults::Badge::partial),
              (Look{"Partial", "circle.lefthalf.filled", KVColor::warning}));
    EXPECT_EQ(ResultsSheetPresentation::badge(CleanupResults::Badge::failed),
              (Look{"Failed", "xmark.octagon.fill", KVColor::danger}));

    // Three lines with less and less to show: path and name, name alone, then neither. The help
    // text takes the path first, falls back to the name, and is absent when both are missing; the
    // line with neither gets the info icon.
    const CleanupResults::Line folder{"1", "/home/me/app/y", "y", "busy"}, named{"2", std::nullopt, "z", "gone"},
        note{"note-0", std::nullopt, std::nullopt, "Stopped"};
    EXPECT_EQ(ResultsSheetPresentation::systemImage(folder), "folder");
    EXPECT_EQ(ResultsSheetPresentation::systemImage(note), "info.circle");
    EXPECT_EQ(ResultsSheetPresentation::help(folder), "/home/me/app/y");
    EXPECT_EQ(ResultsSheetPresentation::help(named), "z");
    EXPECT_FALSE(ResultsSheetPresentation::help(note));
}

// Parts are trimmed, inner runs of blanks become one space, and parts left with no text are
// dropped before the rest are joined with ", ". That is why {"Completed", "", "Moved 2 MB", ""}
// gives a single comma and three blank parts give an empty string.
TEST(SpokenText, PartsWithoutWordsLeaveNoStrayPunctuation)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases{
        {{"Completed", "shop \u00b7 main", "Moved 2 MB", "9:30"}, "Completed, shop \u00b7 main, Moved 2 MB, 9:30"},
        {{"Completed", "", "Moved 2 MB", ""}, "Completed, Moved 2 MB"},
        {{"", " ", "\t"}, ""},
        {{"Failed", "  two   spaces ", "end "}, "Failed, two spaces, end"},
    };
    for (const auto& [parts, spoken] : cases) EXPECT_EQ(spokenText(parts), spoken);
}

// Covers the filter button, the empty states in their order of precedence, and which menu entries
// a receipt allows.
TEST(ActivityPagePresentation, FilterEmptyStatesAndMenus)
{
    using Page = ActivityPagePresentation;
    // The plain icon belongs to the unfiltered list; a set filter switches to the filled one, and
    // the text names that filter.
    EXPECT_EQ(Page::filterMenu(ActivityFilter::all), (Page::FilterMenu{"line.3.horizontal.decrease", "Filter activity"}));
    EXPECT_EQ(Page::filterMenu(ActivityFilter::attention),
              (Page::FilterMenu{"line.3.horizontal.decrease.circle.fill", "Showing needs attention"}));
    EXPECT_EQ(Page::inspectorHelp(true), "Hide the inspector (Ctrl+Alt+I)");
    EXPECT_EQ(Page::inspectorHelp(false), "Show the inspector (Ctrl+Alt+I)");

    using Kind = Page::EmptyState::Kind;
    // No receipt at all wins over the query and the filter.
    EXPECT_EQ(Page::emptyState(false, "web", ActivityFilter::completed).kind, Kind::noReceipts);
    EXPECT_EQ(Page::emptyState(false, "", ActivityFilter::all).actionTitle, "Show Worktrees");
    // The query is quoted as typed, spaces included, although it has text and so counts as a real
    // search. The filter is set as well, but the search decides the message.
    const auto search = Page::emptyState(true, " web ", ActivityFilter::completed);
    EXPECT_EQ(search.kind, Kind::noSearchResults);
    EXPECT_EQ(search.title, "No Results for \u201c web \u201d");
    // A query of nothing but blanks counts as no query, so the filter explains the empty list and
    // the action offers to clear it.
    const auto filtered = Page::emptyState(true, " \t ", ActivityFilter::completed);
    EXPECT_EQ(filtered, (Page::EmptyState{Kind::emptyFilter, "Nothing in Completed",
                                          "line.3.horizontal.decrease.circle", std::nullopt, "Show All Activity"}));

    auto moved = receipt("m", CleanupStatus::completed, {trashed("/w/a/node_modules")});
    moved.wakeCommand = "npm ci --ignore-scripts";
    // The starting point: a completed move with a wake command whose project is still known has
    // all six entries. The checks below change one thing at a time to show what each entry depends
    // on.
    EXPECT_EQ(Page::menu(moved, true, false), (Page::Menu{true, true, true, true, true, true}));
    // The last argument turns off the second entry and nothing else.
    EXPECT_EQ(Page::menu(moved, true, true), (Page::Menu{true, false, true, true, true, true}));
    // Without the project the last two entries go; the first four need just the receipt.
    EXPECT_EQ(Page::menu(moved, false, false), (Page::Menu{true, true, true, true, false, false}));
    auto reverted = moved;
    reverted.status = CleanupStatus::reverted;
    // Once the folders are back, the first three entries and the fifth go, while the fourth and
    // sixth remain.
    EXPECT_EQ(Page::menu(reverted, true, false), (Page::Menu{false, false, false, true, false, true}));
    // A command's receipt has no trashed folder, no wake command and no project here, which leaves
    // the menu with no entry.
    const auto command = receipt("c", CleanupStatus::completed, {removed("npm cache clean --force")});
    EXPECT_EQ(Page::menu(command, false, false), Page::Menu{});
}

// Goes through the kinds of receipt in turn: a run of steps, a project cleanup and its later
// states, permanent removals, and a plan with no actions. The optional project and the final flag,
// which blocks putting back, are passed in separately from the receipt.
TEST(ReceiptDetailPresentation, EveryKindOfReceipt)
{
    using Detail = ReceiptDetailPresentation;
    using NotCleaned = Detail::NotCleaned;

    // One action of each outcome: the removed step is listed as a change, while the skipped and
    // the failed one go together under not cleaned, in receipt order and with their reasons.
    auto run = receipt("run", CleanupStatus::completed,
                       {removed("Docker build cache"), skipped("npm cache", "npm is running"), failed("pip", "exit 1")});
    run.projectID = "cleanup:7F1C";
    run.repositoryName = "Clean Up";
    run.branchName = "3 steps";
    run.createdAt = march4(14, 5);
    const Detail steps(run, std::nullopt, home, utc, false);
    // The title joins the repository and branch names stored in the receipt, which is how a run
    // without a project still gets one.
    EXPECT_EQ(steps.title, "Clean Up \u00b7 3 steps");
    EXPECT_EQ(steps.date, "Wednesday, March 4, 2026 at 2:05\u202fPM");
    EXPECT_EQ(steps.changesTitle, "Cleaned");
    EXPECT_EQ(steps.changes, std::vector<std::string>{"Docker build cache"});
    EXPECT_EQ(steps.changesNote, Detail::stepsNote);
    EXPECT_EQ(steps.notCleaned, (std::vector<NotCleaned>{{"npm cache", "npm is running"}, {"pip", "exit 1"}}));
    EXPECT_FALSE(steps.showsRestore);

    const auto app = project("p1", "shop", "main", "/home/me/work/shop");
    auto cleanup = receipt("p", CleanupStatus::partial,
                           {trashed("/home/me/work/shop/dist"), skipped("/home/me/work/shop/node_modules", "In use")});
    cleanup.projectID = "p1";
    cleanup.paths = {"/home/me/work/shop/dist"};
    cleanup.wakeCommand = "npm ci --ignore-scripts";
    // From here on this local hides the fixture function project() in the rest of the test, so app
    // has to be built before it.
    const Detail project(cleanup, app, home, utc, false);
    EXPECT_EQ(project.title, "shop \u00b7 main");
    // The same "Partial" wording has a different symbol here than on the results sheet, where the
    // badge is a half-filled circle.
    EXPECT_EQ(project.status, (StatusLook{"Partial", "exclamationmark.triangle.fill", KVColor::warning}));
    EXPECT_EQ(project.changesTitle, "Moved to the Trash");
    // A moved folder is shown as a path shortened with "~", a skipped one just below by its last
    // component.
    EXPECT_EQ(project.changes, std::vector<std::string>{"~/work/shop/dist"});
    EXPECT_EQ(project.notCleaned, (std::vector<NotCleaned>{{"node_modules", "In use"}}));
    EXPECT_TRUE(project.showsRestore && project.offersPutBack && project.putBackEnabled && project.showsWake &&
                project.showsOpenProjectFolder);
    // The flag disables the button without withdrawing the offer, unlike the reverted and emptied
    // states below.
    EXPECT_FALSE(Detail(cleanup, app, home, utc, true).putBackEnabled);
    // The project left the scan: the command stays, Wake and the folder go.
    const Detail gone(cleanup, std::nullopt, home, utc, false);
    EXPECT_EQ(gone.wakeCommand, "npm ci --ignore-scripts");
    EXPECT_FALSE(gone.showsWake || gone.showsOpenProjectFolder);

    auto reverted = cleanup;
    reverted.status = CleanupStatus::reverted;
    // Once reverted there is nothing left to put back or to rebuild, so both offers go and a label
    // says the folders are restored.
    const Detail back(reverted, app, home, utc, false);
    EXPECT_EQ(back.changesTitle, "Put back");
    EXPECT_EQ(back.restoredLabel, Detail::restoredText);
    EXPECT_FALSE(back.offersPutBack || back.showsWake);
    auto emptied = cleanup;
    emptied.status = CleanupStatus::emptied;
    // Emptying the Trash ends the chance to put back, but the folders are still gone from the
    // project, so Wake and the project folder stay available.
    const Detail emptiedDetail(emptied, app, home, utc, false);
    EXPECT_EQ(emptiedDetail.changesTitle, "Removed from the Trash");
    EXPECT_FALSE(emptiedDetail.offersPutBack || emptiedDetail.restoredLabel);
    EXPECT_TRUE(emptiedDetail.showsWake && emptiedDetail.showsOpenProjectFolder);

    // A tool's clean command and an automatic prune removed for good: never "Moved to the Trash".
    auto command = receipt("c", CleanupStatus::completed, {removed("npm cache clean --force")});
    command.mode = records::CleanupMode::toolCommand;
    command.projectID = "devdata:npm";
    command.paths = {"/home/me/.npm"};
    // Unlike the command above, this receipt keeps the mode it was created with; its projectID,
    // its path and the removed action are what it has in common with it.
    auto prune = receipt("a", CleanupStatus::completed, {removed("/home/me/.cache/pip")});
    prune.projectID = "devdata:auto:pip";
    prune.paths = {"/home/me/.cache/pip"};
    for (const auto& removedForGood : {command, prune}) {
        const Detail detail(removedForGood, std::nullopt, home, utc, false);
        EXPECT_EQ(detail.changesTitle, "Removed permanently") << removedForGood.id;
        // The restore section is still shown, though it has no button, label or command to offer.
        EXPECT_TRUE(detail.showsRestore);
        EXPECT_FALSE(detail.offersPutBack || detail.restoredLabel || detail.wakeCommand || detail.showsOpenProjectFolder);
    }

    // No actions at all: the list is empty and the placeholder text takes its place.
    const Detail planned(receipt("n", CleanupStatus::planned), std::nullopt, home, utc, false);
    EXPECT_EQ(planned.changesTitle, "Moved to the Trash");
    EXPECT_TRUE(planned.changes.empty());
    EXPECT_EQ(planned.changesPlaceholder, "No folders were moved.");
}

TEST(ToastCardPresentation, ActionsIconAndUndoIDs)
{
    // Two receipts in one toast; the undo IDs follow their order, so a single undo covers both.
    auto moved = *CleanupToast::moved({receipt("a", CleanupStatus::completed, {trashed("/w/a")}),
                                       receipt("b", CleanupStatus::completed, {trashed("/w/b")})});
    const ToastCardPresentation card(moved);
    EXPECT_TRUE(card.offersPutBack && card.offersShowInTrash);
    EXPECT_EQ(card.systemImage, "trash.fill");
    EXPECT_EQ(card.undoReceiptIDs, (std::vector<std::string>{"a", "b"}));

    PutBackOutcome problems;
    problems.attempted = 2;
    problems.problems = {{"/w/a", "a", "Something is in the way"}};
    // The toast for a put back that met problems. It gets no put back button and no undo IDs, so
    // the result of an undo can't be undone in turn, but the folders still in the Trash can be
    // shown.
    const ToastCardPresentation partial(CleanupToast::putBack(problems, moved.receipts));
    EXPECT_FALSE(partial.offersPutBack);
    EXPECT_TRUE(partial.offersShowInTrash);
    EXPECT_EQ(partial.systemImage, "arrow.uturn.backward.circle.fill");
    EXPECT_TRUE(partial.undoReceiptIDs.empty());
}

// The countdown is 80 ticks long. 79 unhovered ticks leave 1, the 500 hovered ones leave that
// untouched, and the next unhovered tick returns true and ends it.
TEST(ToastLinger, OnlyUnhoveredTicksCount)
{
    ToastLinger linger;
    for (int i = 0; i < 79; ++i) EXPECT_FALSE(linger.tick(false));
    for (int i = 0; i < 500; ++i) EXPECT_FALSE(linger.tick(true));
    EXPECT_EQ(linger.remainingTicks(), 1);
    EXPECT_TRUE(linger.tick(false));
    EXPECT_TRUE(linger.isOver());
}

// An undo keeps receipt IDs, which may be out of date by the time it runs, so the receipts are
// looked up again in the history.
TEST(ToastUndo, ReadsTheReceiptsAgainAndSkipsWhatCannotComeBack)
{
    const auto live = receipt("live", CleanupStatus::completed, {trashed("/w/a/node_modules")});
    auto reverted = receipt("reverted", CleanupStatus::reverted, {trashed("/w/b/node_modules")});
    auto emptied = receipt("emptied", CleanupStatus::emptied, {trashed("/w/c/node_modules")});
    auto nothingTrashed = receipt("skipped", CleanupStatus::failed, {skipped("/w/d/node_modules", "busy")});
    const std::vector<records::CleanupReceipt> history{reverted, live, emptied, nothingTrashed};

    auto ids = [](const std::vector<records::CleanupReceipt>& receipts) {
        std::vector<std::string> found;
        for (const auto& r : receipts) found.push_back(r.id);
        return found;
    };
    // Five of the six IDs bring nothing: already put back, Trash emptied, nothing trashed, unknown
    // to the history, and "live" named a second time. The result holds "live" once, so no folder
    // is put back twice.
    EXPECT_EQ(ids(restorableReceipts({"reverted", "live", "emptied", "skipped", "forgotten", "live"}, history)),
              std::vector<std::string>{"live"});
    // The history's copy wins over what the toast was built with.
    auto stale = live;
    stale.status = CleanupStatus::reverted;
    EXPECT_TRUE(restorableReceipts({"live"}, {stale}).empty());
    EXPECT_TRUE(restorableReceipts({"reverted", "emptied"}, history).empty());
    EXPECT_TRUE(restorableReceipts({}, history).empty());
}

} // namespace
} // namespace korvane::desktop
