// The rules and texts behind the worktree and projects screens, as tables.
#include "Presentation/ProjectsPagePresentation.hpp"
#include "Presentation/ShellQuoting.hpp"
#include "Presentation/WorktreeScreenTexts.hpp"
#include "Presentation/WorktreesTableLayout.hpp"

#include <gtest/gtest.h>

#include <cmath>

namespace korvane::desktop {
namespace {

using Density = WorktreesTableLayout::Density;

// Density steps at 720 and 520: 720 is still wide, 719.5 is medium, 520 is still medium and 519 is
// narrow. The rows sit on both sides of each step, so moving a limit or swapping >= for > fails
// here.
TEST(WorktreesTableLayout, DensityWidthsAndKeysFollowTheWidth)
{
    struct Case {
        double width;
        WorktreeGrouping grouping;
        Density density;
        double branch;
        double repository;
        std::string key;
        std::size_t columns;
    };
    // At 720, 520 and 300 the branch column is 120 wide, while just below each step it has grown,
    // because a column has gone and its room is free: 120 at 720 becomes 291 at 719.5. Grouping by
    // repository does the same at 1000, where the repository width falls from 166 to 0 and the
    // branch rises from 296 to 479. Widths are compared exactly, so a result that isn't a whole
    // number fails.
    const std::vector<Case> cases{
        {1000, WorktreeGrouping::none, Density::wide, 296, 166, "1000-none", 6},
        {1000, WorktreeGrouping::repository, Density::wide, 479, 0, "1000-repository", 5},
        {720, WorktreeGrouping::none, Density::wide, 120, 90, "720-none", 6},
        {719.5, WorktreeGrouping::none, Density::medium, 291, 0, "719-none", 4},
        {520, WorktreeGrouping::none, Density::medium, 120, 0, "520-none", 4},
        {519, WorktreeGrouping::none, Density::narrow, 300, 0, "519-none", 3},
        {300, WorktreeGrouping::none, Density::narrow, 120, 0, "300-none", 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        const auto density = WorktreesTableLayout::density(c.width);
        EXPECT_EQ(density, c.density);
        // The last argument asks for a repository column, but density has its say too: at 719.5 it
        // is true and the repository width is still 0.
        const WorktreesTableLayout layout(c.width, density, c.grouping == WorktreeGrouping::none);
        EXPECT_EQ(layout.branchWidth, c.branch);
        EXPECT_EQ(layout.repositoryWidth, c.repository);
        // The key cuts the width to a whole number instead of rounding it. 719.5 gives "719-none";
        // rounded, it would share "720-none" with a layout that has six columns instead of four.
        EXPECT_EQ(WorktreesTableLayout::layoutKey(c.width, c.grouping), c.key);
        EXPECT_EQ(WorktreesTableLayout::columns(density, c.grouping).size(), c.columns);
    }
    // Every ordered comparison with NaN is false, so a width that isn't a number must end in the
    // narrow case. Testing for width < 520 first would let it slip past to another density.
    EXPECT_EQ(WorktreesTableLayout::density(std::nan("")), Density::narrow);
    EXPECT_EQ(WorktreesTableLayout::title(WorktreeColumn::status, Density::narrow), "");
    // The branch cell takes over the repository name when the density has no column for it and the
    // grouping doesn't already give it. At 719.5 ungrouped it does, grouped by repository it
    // doesn't, and at 720 the column is back.
    EXPECT_TRUE(WorktreesTableLayout::branchShowsRepository(719.5, WorktreeGrouping::none));
    EXPECT_FALSE(WorktreesTableLayout::branchShowsRepository(719.5, WorktreeGrouping::repository));
    EXPECT_FALSE(WorktreesTableLayout::branchShowsRepository(720, WorktreeGrouping::none));
}

TEST(ShellQuoting, QuotesEveryWordAShellWouldChange)
{
    // Plain words and flags pass unchanged, so ordinary commands stay readable. The empty word
    // must become '' or the shell would drop the argument altogether. A single quote can't be
    // escaped inside single quotes, so it's becomes 'it'\''s': close the quote, add an escaped
    // quote, open again. A line break stays as it is between the quotes.
    const std::vector<std::pair<std::string, std::string>> cases{
        {"pnpm", "pnpm"},
        {"--frozen-lockfile", "--frozen-lockfile"},
        {"/home/me/My Projects", "'/home/me/My Projects'"},
        {"it's", "'it'\\''s'"},
        {"$(rm -rf ~)", "'$(rm -rf ~)'"},
        {"a;b", "'a;b'"},
        {"", "''"},
        {"*", "'*'"},
        {"line\nbreak", "'line\nbreak'"},
    };
    for (const auto& [word, quoted] : cases) EXPECT_EQ(posixQuoted(word), quoted) << word;
    // Each word is quoted by itself before the words are joined with spaces. Quoting the joined
    // line would turn the whole command into one word.
    EXPECT_EQ(posixCommand({"npm", "ci", "--prefix", "/tmp/a b"}), "npm ci --prefix '/tmp/a b'");
}

// Rows are dormant unless a test says otherwise. The map test below relies on that for its default
// selection.
WorktreeRow row(std::string id, std::uint64_t reclaimable, records::ProjectState state = records::ProjectState::dormant)
{
    WorktreeRow row;
    row.id = std::move(id);
    row.reclaimableBytes = reclaimable;
    row.state = state;
    return row;
}

TEST(WorktreeScreenTexts, StatusLineMenusAndHelp)
{
    std::vector<WorktreeRow> twelve;
    for (int i = 0; i < 12; ++i) twelve.push_back(row("r" + std::to_string(i), 0));
    auto line = WorktreeScreenTexts::statusLine(twelve, {}, false);
    EXPECT_EQ(line.count, "12 worktrees");
    EXPECT_EQ(line.bytes, 0u);
    EXPECT_FALSE(line.isPreparing);
    EXPECT_EQ(WorktreeScreenTexts::statusLine({}, {}, false).count, "0 worktrees");
    EXPECT_EQ(WorktreeScreenTexts::statusLine({row("a", 5)}, {}, false).count, "1 worktree");
    // The id "hidden" matches no row, so it adds nothing: the count is 1, not 2, and the bytes are
    // the 7 of row b, not the 12 of both rows.
    line = WorktreeScreenTexts::statusLine({row("a", 5), row("b", 7)}, {"b", "hidden"}, true);
    EXPECT_EQ(line.count, "1 selected");
    EXPECT_EQ(line.bytes, 7u);
    EXPECT_TRUE(line.isPreparing);
    EXPECT_EQ(line.preparing, "Preparing review…");

    using A = WorktreeScreenTexts::MenuItem::Action;
    const auto one = WorktreeScreenTexts::contextMenu(1, false, 1'000);
    // The size is asserted, not just expected, because the indexing that follows would read past
    // the end of a shorter menu.
    ASSERT_EQ(one.size(), 5u);
    EXPECT_EQ(one[0].title, "Review Cleanup…");
    EXPECT_EQ(one[1].action, A::divider);
    EXPECT_EQ(one[2].title, "Reveal in File Manager");
    EXPECT_EQ(one[3].title, "Open in Terminal");
    EXPECT_EQ(one[4].title, "Copy Path");
    EXPECT_TRUE(one[0].isEnabled);
    // There are 1,000 bytes to clean, so it is the flag that turns the review off here. The entry
    // stays in the menu, disabled, with the count in its title.
    const auto three = WorktreeScreenTexts::contextMenu(3, true, 1'000);
    ASSERT_EQ(three.size(), 4u);
    EXPECT_EQ(three[0].title, "Review Cleanup for 3 Worktrees…");
    EXPECT_FALSE(three[0].isEnabled);
    // Nothing to clean in the selection: no review, as the inspector's button.
    const auto nothing = WorktreeScreenTexts::contextMenu(2, false, 0);
    EXPECT_EQ(nothing[0].title, "Review Cleanup for 2 Worktrees…");
    EXPECT_FALSE(nothing[0].isEnabled);
    // With no worktree selected there is no menu at all, instead of one full of disabled entries.
    EXPECT_TRUE(WorktreeScreenTexts::contextMenu(0, false, 0).empty());

    EXPECT_EQ(WorktreeScreenTexts::filterHelp(WorktreeFilter::all), "Filter and group worktrees");
    EXPECT_EQ(WorktreeScreenTexts::filterHelp(WorktreeFilter::dormant), "Showing dormant worktrees");
    EXPECT_EQ(WorktreeScreenTexts::filterMenuSymbol(WorktreeFilter::dormant), "line.3.horizontal.decrease.circle.fill");
    EXPECT_EQ(WorktreeScreenTexts::inspectorHelp(true), "Hide the inspector (Ctrl+Alt+I)");

    using K = WorktreeScreenTexts::EmptyState::Kind;
    // With no projects yet and a scan running, the finding state wins over both the search text
    // and the filter.
    EXPECT_EQ(WorktreeScreenTexts::emptyState(false, false, true, {"x", WorktreeFilter::recent}).kind, K::finding);
    // Once there are projects, a search without hits is reported even while the scan runs. The
    // title shows the query without its outer spaces.
    EXPECT_EQ(WorktreeScreenTexts::emptyState(false, true, true, {" web ", WorktreeFilter::all}).title,
              "No Results for \u201Cweb\u201D");
    // A query of spaces counts as no search, so the filter decides the title, and the action
    // offers a way back to all worktrees.
    const auto recent = WorktreeScreenTexts::emptyState(false, true, false, {"  ", WorktreeFilter::recent});
    EXPECT_EQ(recent.title, "No recent worktrees");
    EXPECT_EQ(recent.symbol, "clock");
    EXPECT_EQ(recent.actionTitle, "Show All");
    EXPECT_EQ(WorktreeScreenTexts::emptyState(false, false, false, {"   ", WorktreeFilter::all}).kind, K::noProjects);
    // The first flag settles it: when it is true there is no empty state, whatever the search
    // text.
    EXPECT_EQ(WorktreeScreenTexts::emptyState(true, true, false, {"x", WorktreeFilter::all}).kind, K::none);

    // Ids that are no longer present drop out of the selection. When nothing has to go the result
    // is nullopt, not an equal set, so a caller can tell that there is nothing to write back.
    EXPECT_EQ(WorktreeScreenTexts::prunedSelection({"a", "b", "c"}, {"b"}), (std::set<std::string>{"b"}));
    EXPECT_EQ(WorktreeScreenTexts::prunedSelection({"b"}, {"a", "b"}), std::nullopt);
}

TEST(InspectorPresentation, StorageReviewBarAndWakeFooter)
{
    records::ProjectRecord project;
    project.totalBytes = 100;
    // More is reclaimable than the project holds, so the kept part must stop at 0. A plain
    // unsigned 100 - 150 would wrap to a huge number.
    project.reclaimableBytes = 150;
    const auto storage = InspectorPresentation::storage(project);
    EXPECT_EQ(storage.kept, 0u);
    EXPECT_EQ(storage.onDisk, 100u);
    EXPECT_EQ(storage.logical, 100u);
    EXPECT_FALSE(storage.recoveryNote);
    EXPECT_EQ(InspectorPresentation::reviewButtonTitle(1), "Review Cleanup…");
    EXPECT_EQ(InspectorPresentation::reviewButtonTitle(2), "Review Cleanup for 2 Worktrees…");
    EXPECT_EQ(InspectorPresentation::reviewHelp(0), "Nothing to clean here.");
    EXPECT_FALSE(InspectorPresentation::reviewEnabled(0, false, false));
    // Bytes alone are not enough: the same 5 bytes allow a review in the next check, once the
    // first flag is false.
    EXPECT_FALSE(InspectorPresentation::reviewEnabled(5, true, false));
    EXPECT_TRUE(InspectorPresentation::reviewEnabled(5, false, false));
    // A missing usage means not checked yet and must not read as free. The good kind needs an
    // actual result, as in the next check.
    EXPECT_EQ(InspectorPresentation::usageEvidence(std::nullopt).text,
              "Korvane hasn't checked this project for running processes yet.");
    EXPECT_EQ(InspectorPresentation::usageEvidence(safety::ProjectUsage::free()).kind, SafetyEvidence::Kind::good);

    project.packageManager = records::PackageManager::npm;
    // The path holds a quote and a space, yet the copied text has no trace of it: it is the
    // install command alone, without a change of directory.
    project.path = records::FileURL::directory("/tmp/it's here");
    EXPECT_EQ(InspectorPresentation::wakeCopyText(project), "npm ci --ignore-scripts");
    project.packageManager = records::PackageManager::unknown;
    EXPECT_EQ(InspectorPresentation::wakeCopyText(project), std::nullopt);

    using B = WakeSheetPresentation::Button;
    using S = WakeSheetPresentation::State;
    // Buttons are compared as vectors, so their order counts as well as their presence.
    EXPECT_EQ(WakeSheetPresentation::footer(S::ready, "").buttons, (std::vector<B>{B::cancel, B::wake}));
    EXPECT_FALSE(WakeSheetPresentation::footer(S::running, "").isDismissable);
    EXPECT_EQ(WakeSheetPresentation::footer(S::cancelled, "").status, "Stopped.");
    EXPECT_EQ(WakeSheetPresentation::footer(S::failed, "boom").buttons, (std::vector<B>{B::close, B::tryAgain}));
    EXPECT_EQ(WakeSheetPresentation::footer(S::succeeded, "").buttons, (std::vector<B>{B::done}));
}

TEST(ProjectsMapPresentation, SelectionNotesCountsAndDays)
{
    const std::vector<WorktreeRow> shown{row("a", 10), row("b", 5, records::ProjectState::active), row("c", 3)};
    // Without a choice by the user, the rows that aren't active are selected: a and c. An explicit
    // set replaces that default, so the active b may be chosen in the next check, while "gone"
    // drops out because no shown row has that id.
    EXPECT_EQ(ProjectsMapPresentation::effectiveSelection(std::nullopt, shown), (std::set<std::string>{"a", "c"}));
    EXPECT_EQ(ProjectsMapPresentation::effectiveSelection(std::set<std::string>{"b", "gone"}, shown), (std::set<std::string>{"b"}));
    EXPECT_EQ(ProjectsPagePresentation::toggled("a", {"a", "c"}), (std::set<std::string>{"c"}));
    // When the selection already equals the idle set there is nothing left to select, so the
    // action is off.
    EXPECT_FALSE(ProjectsPagePresentation::canSelectAllIdle({"a", "c"}, {"a", "c"}));
    EXPECT_EQ(ProjectsMapPresentation::note(std::vector<WorktreeRow>{shown[0]}), "Build output and dependencies only. Source code and Git history stay.");
    EXPECT_EQ(ProjectsMapPresentation::note(std::vector<WorktreeRow>{shown[1]}),
              "1 changed in the last 30 days \u2014 their folders come back with the next install or build");
    EXPECT_EQ(ProjectsPagePresentation::plotSubtitle(20, 25), "The 20 largest of 25 projects");
    EXPECT_EQ(ProjectsPagePresentation::plotSubtitle(1, 1), "All 1 project");
    EXPECT_EQ(ProjectsPagePresentation::cleanTitle(false, 0), "Clean 0 KB");
    EXPECT_EQ(ProjectsPagePresentation::actionNote(false, {}), "Nothing selected. Click a bubble, or Select all idle.");
    const records::Date now{1'000'000'000};
    // Days stay within 0 to 365. The distant past and a date 730 days back both give 365, and a
    // date 50 seconds in the future gives 0, not a negative age.
    EXPECT_EQ(ProjectsPagePresentation::days(records::Date::distantPast(), now), 365);
    EXPECT_EQ(ProjectsPagePresentation::days(records::Date{now.secondsSinceReferenceDate + 50}, now), 0);
    EXPECT_EQ(ProjectsPagePresentation::days(records::Date{now.secondsSinceReferenceDate - 2 * 365 * 86'400.0}, now), 365);
    {
        // A worktree deleted by hand is no unreadable path: the card says it is gone and how Git forgets it.
        using Kind = records::ScanIssue::Kind;
        const records::ScanIssue gone(records::FileURL::directory("/home/me/repo-wt"), Kind::staleWorktree,
                                      "This Git worktree is no longer present on disk.");
        const records::ScanIssue locked(records::FileURL::directory("/home/me/locked"), Kind::permissionDenied,
                                        "Permission denied");
        struct Case {
            std::vector<records::ScanIssue> issues;
            std::string title;
        };
        // Missing worktrees and unreadable paths are counted apart, each with its own singular and
        // plural. When both occur, the worktrees come first and the path part loses its "and was
        // skipped".
        for (const auto& c : std::vector<Case>{
                 {{locked}, "1 path couldn't be read and was skipped"},
                 {{locked, locked}, "2 paths couldn't be read and were skipped"},
                 {{gone}, "1 worktree is no longer on disk"},
                 {{gone, gone}, "2 worktrees are no longer on disk"},
                 {{gone, locked}, "1 worktree is no longer on disk \u00b7 1 path couldn't be read"},
             })
            EXPECT_EQ(ProjectsPagePresentation::issuesTitle(c.issues), c.title);
        // For a stale worktree the issue's own message is replaced by this explanation. Other
        // kinds, like the denied path below, show their message unchanged.
        EXPECT_EQ(ProjectsPagePresentation::issueText(gone),
                  "Its folder is gone, but Git still lists it. Korvane skipped it and changed nothing; `git worktree "
                  "prune` in its repository tidies Git's list.");
        EXPECT_EQ(ProjectsPagePresentation::issueText(locked), "Permission denied");
    }
    // Up to six issues need no extra line; from the seventh on, the text counts those beyond six,
    // so 7 gives 1.
    EXPECT_EQ(ProjectsPagePresentation::moreIssues(6), std::nullopt);
    EXPECT_EQ(ProjectsPagePresentation::moreIssues(7), "and 1 more");
    EXPECT_EQ(ProjectsPagePresentation::dropRefusal(), "Drop folders, not files, to scan them.");

    const auto home = records::FileURL::directory("/home/me");
    const auto lines = ProjectsPagePresentation::folders({records::FileURL::directory("/home/me/work")}, false, home);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].symbol, "folder");
    EXPECT_EQ(lines[0].name, "work");
    EXPECT_EQ(lines[0].compactPath, "~/work");
    // The last remaining folder can't be removed. With two folders both can, unless the flag is
    // true, which blocks removal even then.
    EXPECT_FALSE(lines[0].canRemove);
    const auto two = ProjectsPagePresentation::folders({records::FileURL::directory("/a"), records::FileURL::directory("/b")}, false, home);
    EXPECT_TRUE(two[0].canRemove && two[1].canRemove);
    EXPECT_FALSE(ProjectsPagePresentation::folders({records::FileURL::directory("/a"), records::FileURL::directory("/b")}, true, home)[0].canRemove);
}

} // namespace
} // namespace korvane::desktop

namespace korvane::desktop {
namespace {

TEST(WorktreesTableLayout, TheBranchCellSaysTheRepositoryWhenNoColumnDoes)
{
    using Density = WorktreesTableLayout::Density;
    struct Case {
        Density density;
        WorktreeGrouping grouping;
        std::string repository;
        std::string spoken;
    };
    // Speech differs from what the cell shows: grouped rows still say the repository, though
    // branchShowsRepository is false for them. The name is left out when the wide, ungrouped table
    // has its own column, or when it is empty, which would otherwise leave a trailing comma after
    // "main".
    const std::vector<Case> cases{
        {Density::wide, WorktreeGrouping::none, "shop", "main"},
        {Density::wide, WorktreeGrouping::repository, "shop", "main, shop"},
        {Density::medium, WorktreeGrouping::none, "shop", "main, shop"},
        {Density::narrow, WorktreeGrouping::repository, "shop", "main, shop"},
        {Density::narrow, WorktreeGrouping::none, "", "main"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WorktreesTableLayout::branchSpokenText("main", c.repository, c.density, c.grouping), c.spoken)
            << c.repository << " " << static_cast<int>(c.density);
}

} // namespace
} // namespace korvane::desktop
