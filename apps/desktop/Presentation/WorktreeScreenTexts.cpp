/*
 * Supplies the wording and display rules of the worktrees page, its inspector and the wake sheet.
 * The functions keep nothing between calls: each works out its result from the snapshot, rows,
 * project or flags passed in. On the page side a selection becomes projects, menu entries or a
 * status line, and an empty table gets an explanation. The inspector side describes the selected
 * project, and the sheet side turns a session state into a footer with its buttons. Shared wording
 * is reached by calling one another, so the context menu and the inspector's button name a review
 * alike.
 */
#include "Presentation/WorktreeScreenTexts.hpp"
#include "Presentation/WorkspaceSnapshot.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/PlatformWords.hpp"
#include "Presentation/AgentWorktrees.hpp"
#include "Presentation/ShellQuoting.hpp"
#include "korvane/records/RawValue.hpp"
#include "korvane/safety/SafetyEngineError.hpp"
#include "korvane/safety/WakePlan.hpp"

#include <algorithm>
#include <cctype>

namespace korvane::desktop {

namespace {

std::string lowered(std::string text)
{
    // The lambda takes unsigned char because std::tolower is undefined for negative values other
    // than EOF. It works byte by byte, which suits the ASCII filter titles passed here.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

std::string trimmed(const std::string& text)
{
    const auto space = [](unsigned char c) { return std::isspace(c) != 0; };
    auto begin = std::find_if_not(text.begin(), text.end(), space);
    // The backward search stops at `begin`, so text of nothing but spaces gives an empty range
    // instead of an end before its start. base() turns the reverse iterator into the position just
    // after the last kept character.
    auto end = std::find_if_not(text.rbegin(), std::string::const_reverse_iterator(begin), space).base();
    return std::string(begin, end);
}

} // namespace

std::string WorktreeScreenTexts::filterTitle(WorktreeFilter filter)
{
    switch (filter) {
    case WorktreeFilter::all: return "All worktrees";
    case WorktreeFilter::active: return "Active";
    case WorktreeFilter::recent: return "Recent";
    case WorktreeFilter::dormant: return "Dormant";
    }
    return {};
}

std::string WorktreeScreenTexts::filterSymbol(WorktreeFilter filter)
{
    switch (filter) {
    case WorktreeFilter::all: return "square.grid.2x2";
    case WorktreeFilter::active: return "bolt.fill";
    case WorktreeFilter::recent: return "clock";
    case WorktreeFilter::dormant: return "moon.zzz.fill";
    }
    return {};
}

std::string WorktreeScreenTexts::filterMenuSymbol(WorktreeFilter filter)
{
    // Any filter but all gets the filled symbol, so the menu button itself tells that rows may be
    // hidden.
    return filter == WorktreeFilter::all ? "line.3.horizontal.decrease" : "line.3.horizontal.decrease.circle.fill";
}

std::string WorktreeScreenTexts::filterHelp(WorktreeFilter filter)
{
    if (filter == WorktreeFilter::all) return "Filter and group worktrees";
    return "Showing " + lowered(filterTitle(filter)) + " worktrees";
}

std::string WorktreeScreenTexts::groupingTitle(WorktreeGrouping grouping)
{
    return grouping == WorktreeGrouping::repository ? "Group by Repository" : "No Grouping";
}

std::string WorktreeScreenTexts::inspectorHelp(bool isPresented)
{
    const std::string keys = std::string(platform_words::primaryModifier) + "+" +
                             std::string(platform_words::alternateModifier) + "+I";
    return std::string(isPresented ? "Hide" : "Show") + " the inspector (" + keys + ")";
}

std::string WorktreeScreenTexts::searchPrompt() { return "Branches, repositories, paths"; }

std::string WorktreeScreenTexts::reviewTitle(std::size_t count)
{
    if (count < 2) return "Review Cleanup…";
    return "Review Cleanup for " + std::to_string(count) + " Worktrees…";
}

std::string WorktreeScreenTexts::revealTitle() { return "Reveal in " + std::string(platform_words::fileManagerTitle); }
std::string WorktreeScreenTexts::openTerminalTitle() { return "Open in Terminal"; }
std::string WorktreeScreenTexts::copyPathTitle() { return "Copy Path"; }

std::string WorktreeScreenTexts::copiedPaths(const std::vector<records::ProjectRecord>& projects)
{
    std::string text;
    for (const auto& project : projects) {
        if (!text.empty()) text += '\n';
        text += project.path.path();
    }
    return text;
}

std::vector<records::ProjectRecord> WorktreeScreenTexts::projects(const WorkspaceSnapshot& snapshot,
                                                                 const std::set<std::string>& ids)
{
    std::vector<records::ProjectRecord> projects;
    for (const auto& row : snapshot.rows) {
        // Walking the rows instead of `ids` gives the snapshot's order, not the set's sorted one.
        // An id needs both a row and a project record to count, so the result can be shorter than
        // `ids`.
        if (!ids.contains(row.id)) continue;
        if (auto found = snapshot.projectsByID.find(row.id); found != snapshot.projectsByID.end())
            projects.push_back(found->second);
    }
    return projects;
}

std::vector<WorktreeScreenTexts::MenuItem> WorktreeScreenTexts::contextMenu(std::size_t projectCount, bool reviewBusy,
                                                                            std::uint64_t reclaimableBytes)
{
    using A = MenuItem::Action;
    if (projectCount == 0) return {};
    // Review stays listed but disabled while one is busy or when there is nothing to reclaim:
    // three projects with 0 bytes still show "Review Cleanup for 3 Worktrees…", greyed out. The
    // terminal entry is added separately because it belongs between reveal and copy path.
    std::vector<MenuItem> items{{A::review, reviewTitle(projectCount), !reviewBusy && reclaimableBytes > 0}, {A::divider, {}, true},
                                {A::reveal, revealTitle(), true}};
    if (projectCount == 1) items.push_back({A::openTerminal, openTerminalTitle(), true});
    items.push_back({A::copyPath, copyPathTitle(), true});
    return items;
}

WorktreeScreenTexts::StatusLine WorktreeScreenTexts::statusLine(const std::vector<WorktreeRow>& rows,
                                                                const std::set<std::string>& selection,
                                                                bool isBuildingReview)
{
    StatusLine line;
    std::size_t selected = 0;
    std::uint64_t selectedBytes = 0;
    std::uint64_t allBytes = 0;
    for (const auto& row : rows) {
        // Both sums are kept in one pass, since only the end of the loop tells whether a selected
        // row is shown. Rows of 10, 20 and 30 bytes with the second selected give "1 selected" and
        // 20; if the selected ids are all absent from `rows`, the line reads "3 worktrees" with
        // 60.
        allBytes += row.reclaimableBytes;
        if (selection.contains(row.id)) {
            ++selected;
            selectedBytes += row.reclaimableBytes;
        }
    }
    if (selected > 0) {
        line.count = std::to_string(selected) + " selected";
        line.bytes = selectedBytes;
    } else {
        line.count = std::to_string(rows.size()) + (rows.size() == 1 ? " worktree" : " worktrees");
        line.bytes = allBytes;
    }
    line.isPreparing = isBuildingReview;
    return line;
}

std::optional<std::set<std::string>> WorktreeScreenTexts::prunedSelection(const std::set<std::string>& selection,
                                                                         const std::vector<std::string>& visibleIDs)
{
    std::set<std::string> kept;
    for (const auto& id : visibleIDs)
        if (selection.contains(id)) kept.insert(id);
    // `kept` is a subset of `selection`, so equal sizes mean equal sets, and a repeated visible id
    // counts once. Selecting a and b with only b visible returns {b}. With neither visible the
    // result is an empty set, which tells the caller to clear the selection, unlike nullopt, which
    // means no change.
    if (kept.size() == selection.size()) return std::nullopt;
    return kept;
}

WorktreeScreenTexts::EmptyState WorktreeScreenTexts::emptyState(bool hasSections, bool snapshotHasRows,
                                                                bool isScanning, const WorktreeQuery& query)
{
    using K = EmptyState::Kind;
    // The order of the checks decides which cause is named, as several can hold at once. A scan
    // without rows yet comes before the search text, and the search text before the filter:
    // searching "foo" under the active filter reports no results for "foo". With sections to show,
    // the default state has kind none.
    if (hasSections) return {};
    if (!snapshotHasRows && isScanning)
        return {K::finding, "Finding worktrees", "arrow.triangle.branch", "Rows appear here as each project is measured.", {}};
    // Trimming makes a query of only whitespace count as no search, so the filter and no-projects
    // cases below can still be reached.
    if (const auto text = trimmed(query.text); !text.empty())
        return {K::noResults, "No Results for \u201C" + text + "\u201D", "magnifyingglass",
                "Check the spelling or try a new search.", {}};
    if (query.filter != WorktreeFilter::all)
        return {K::filtered, "No " + lowered(filterTitle(query.filter)) + " worktrees", filterSymbol(query.filter),
                "Nothing here matches this filter.", "Show All"};
    return {K::noProjects, "No projects found", "folder.badge.questionmark",
            "Add a folder that contains Git repositories or JavaScript projects.", "Add Folder…"};
}

std::string InspectorPresentation::contentKey(const WorkspaceSnapshot& snapshot, const std::set<std::string>& selection)
{
    // The key starts with the kind of content and then adds data for each selected id in the set's
    // sorted order, so the order of selecting doesn't matter. A row, project or usage that isn't
    // found adds nothing, and the key changes once it arrives. A value the inspector shows must be
    // part of this key, or a change to it goes unnoticed.
    std::string key = std::to_string(static_cast<int>(content(snapshot, selection)));
    for (const auto& id : selection) {
        key += "|" + id;
        if (auto row = snapshot.rowsByID.find(id); row != snapshot.rowsByID.end())
            key += "|" + std::to_string(row->second.reclaimableBytes) + row->second.compactPath +
                   std::string(records::rawValue(row->second.state)) + row->second.wakeCommand.value_or("");
        // The serialised record stands in for listing its fields; a field that toJSON leaves out
        // doesn't affect the key.
        if (auto project = snapshot.projectsByID.find(id); project != snapshot.projectsByID.end())
            key += project->second.toJSON().dump();
        // The variant index keeps two kinds of usage apart even where their evidence texts are
        // equal.
        if (auto usage = snapshot.usageByID.find(id); usage != snapshot.usageByID.end())
            key += "|u" + std::to_string(usage->second.value().index()) + usageEvidence(usage->second).text;
    }
    return key;
}

InspectorPresentation::Content InspectorPresentation::content(const WorkspaceSnapshot& snapshot,
                                                              const std::set<std::string>& selection)
{
    // Two or more ids give multiple without being looked up. A single id needs both its record and
    // its row, so one that has left the snapshot shows the placeholder, just like an empty
    // selection.
    if (selection.size() >= 2) return Content::multiple;
    if (selection.size() == 1) {
        const auto& id = *selection.begin();
        if (snapshot.projectsByID.contains(id) && snapshot.rowsByID.contains(id)) return Content::project;
    }
    return Content::placeholder;
}

std::string InspectorPresentation::placeholderTitle() { return "No Selection"; }
std::string InspectorPresentation::placeholderDetail()
{
    return "Select a worktree to see what Korvane found in it and why it's safe to clean.";
}

std::string InspectorPresentation::title(const records::ProjectRecord& project, const records::FileURL& home)
{
    return AgentWorktrees::branchLabel(project, home);
}

std::string InspectorPresentation::subtitle(const records::ProjectRecord& project)
{
    return project.repositoryName + " \u00B7 " + (project.isGitWorktree ? "Git worktree" : "Local project") + " \u00B7 " +
           std::string(records::rawValue(project.packageManager));
}

std::string InspectorPresentation::lastChange(const records::ProjectRecord& project, records::Date now)
{
    return "Last source change " + korvaneActivity(project.lastSourceActivity, now);
}

InspectorPresentation::Storage InspectorPresentation::storage(const records::ProjectRecord& project)
{
    Storage storage;
    storage.recoverable = project.reclaimableBytes;
    // The sizes are unsigned, so subtracting a larger reclaimable size would wrap around to a huge
    // number. A total of 100 with 30 reclaimable keeps 70; with 120 reclaimable it keeps 0.
    storage.kept = project.reclaimableBytes < project.totalBytes ? project.totalBytes - project.reclaimableBytes : 0;
    // A zero here and in the logical size falls back to the total, so a record without these
    // figures still shows a size.
    storage.onDisk = project.allocatedBytes == 0 ? project.totalBytes : project.allocatedBytes;
    storage.logical = project.logicalBytes == 0 ? project.totalBytes : project.logicalBytes;
    // The note stays unset unless the record carries an uncertainty, so a plain figure appears
    // without one.
    if (!project.storageUncertainty.empty()) storage.recoveryNote = project.storageEstimate().recoveryDescription();
    return storage;
}

std::vector<InspectorPresentation::ItemLine> InspectorPresentation::eligibleItems(const records::ProjectRecord& project)
{
    std::vector<ItemLine> lines;
    for (const auto& item : project.generatedItems) {
        if (!item.isEligible()) continue;
        // Starts empty, so a kind without a case below would produce a line with no label.
        std::string kind;
        switch (item.kind) {
        case records::GeneratedItemKind::dependencies: kind = "Dependencies"; break;
        case records::GeneratedItemKind::buildOutput: kind = "Build output"; break;
        case records::GeneratedItemKind::cache: kind = "Cache"; break;
        }
        lines.push_back({item.relativePath, kind, item.bytes});
    }
    return lines;
}

std::vector<std::string> InspectorPresentation::excludedLines(const records::ProjectRecord& project)
{
    std::vector<std::string> lines;
    // Depends on the exclusion being set, not on isEligible, because the line needs the
    // exclusion's message.
    for (const auto& item : project.generatedItems)
        if (item.exclusion) lines.push_back(item.relativePath + " \u2014 not included: " + item.exclusion->message);
    return lines;
}

std::string InspectorPresentation::nothingRebuildable() { return "Nothing rebuildable waits here."; }

SafetyEvidence InspectorPresentation::usageEvidence(const std::optional<safety::ProjectUsage>& usage)
{
    using K = SafetyEvidence::Kind;
    // No usage and an Unknown result are both rated unknown, but the first says no check has run
    // while the second passes on its reason. The good rating is what remains after these tests, so
    // a further alternative in the variant needs its own branch above it, or it would read as no
    // running processes.
    if (!usage) return {K::unknown, "Korvane hasn't checked this project for running processes yet."};
    if (const auto* inUse = std::get_if<safety::ProjectUsage::InUse>(&usage->value()))
        return {K::warning, ProcessUsageDisplay::summary(inUse->users)};
    if (const auto* unknown = std::get_if<safety::ProjectUsage::Unknown>(&usage->value())) return {K::unknown, unknown->reason};
    return {K::good, "No running processes in this folder"};
}

SafetyEvidence InspectorPresentation::wakeEvidence(bool hasWakeCommand, bool hasPlainInstall)
{
    // The lockfile wins when both flags are set. Without one the rating is unknown at best, even
    // if a plain install is possible, because the versions may come out differently.
    if (hasWakeCommand) return {SafetyEvidence::Kind::good, "Dependencies restore from the lockfile"};
    if (hasPlainInstall) return {SafetyEvidence::Kind::unknown, std::string(noLockfileSentence)};
    return {SafetyEvidence::Kind::unknown, "No lockfile \u2014 dependencies can't be restored automatically"};
}

std::optional<std::string> InspectorPresentation::wakeCopyText(const records::ProjectRecord& project)
{
    safety::WakePlan plan;
    try {
        // make reports that it can't build a lockfile install by throwing, and only a
        // SafetyEngineError leads on to the plain install; other exceptions reach the caller.
        plan = safety::WakeCommandBuilder{}.make(project, false);
    } catch (const safety::SafetyEngineError&) {
        auto plain = safety::WakeCommandBuilder{}.plainInstall(project);
        if (!plain) return std::nullopt;
        plan = std::move(*plain);
    }
    // The executable has to come first, as the words are quoted and joined in this order to form
    // the copied command.
    std::vector<std::string> words{plan.executable};
    words.insert(words.end(), plan.arguments.begin(), plan.arguments.end());
    return posixCommand(words);
}

std::string InspectorPresentation::multipleTitle(std::size_t count) { return std::to_string(count) + " worktrees selected"; }
std::string InspectorPresentation::multipleWord() { return "recoverable in total"; }

std::uint64_t WorktreeScreenTexts::reclaimableBytes(const std::vector<records::ProjectRecord>& projects)
{
    // An empty list sums to 0, a value for which contextMenu disables the review.
    std::uint64_t sum = 0;
    for (const auto& project : projects) sum += project.reclaimableBytes;
    return sum;
}

std::uint64_t InspectorPresentation::bytes(const std::vector<WorktreeRow>& rows)
{
    std::uint64_t sum = 0;
    for (const auto& row : rows) sum += row.reclaimableBytes;
    return sum;
}

std::string InspectorPresentation::reviewButtonTitle(std::size_t projectCount)
{
    return WorktreeScreenTexts::reviewTitle(projectCount);
}

std::string InspectorPresentation::reviewHelp(std::uint64_t bytes)
{
    // Zero is also the value at which reviewEnabled refuses, so this help explains the disabled
    // button.
    return bytes == 0 ? "Nothing to clean here." : "You'll see exactly what moves to the Trash before anything changes.";
}

bool InspectorPresentation::reviewEnabled(std::uint64_t bytes, bool isBuilding, bool isExecuting)
{
    return bytes > 0 && !isBuilding && !isExecuting;
}

WakeSheetPresentation::Footer WakeSheetPresentation::footer(State state, const std::string& message)
{
    // The values follow the field order of Footer: progress, status, symbol, buttons, dismissable.
    // waiting and running offer only Stop and can't be dismissed, so the sheet stays up until the
    // install ends or is stopped. The other states can be closed, and the two unsuccessful ends
    // add a retry. `message` is used for failed alone.
    switch (state) {
    case State::ready: return {false, {}, {}, {Button::cancel, Button::wake}, true};
    case State::waiting:
        return {true, "Stopping the earlier install… This one starts as soon as it has.", {}, {Button::stop}, false};
    case State::running: return {true, "Installing…", {}, {Button::stop}, false};
    case State::succeeded: return {false, "Dependencies are back.", "checkmark.circle.fill", {Button::done}, true};
    case State::failed: return {false, message, "exclamationmark.triangle.fill", {Button::close, Button::tryAgain}, true};
    case State::cancelled: return {false, "Stopped.", "stop.circle", {Button::close, Button::tryAgain}, true};
    }
    return {};
}

std::string WakeSheetPresentation::buttonTitle(Button button, bool exact)
{
    switch (button) {
    case Button::cancel: return "Cancel";
    // Only this label depends on `exact`; the other buttons read the same for both kinds of
    // install.
    case Button::wake: return exact ? wakeButtonTitle() : plainInstallButtonTitle();
    case Button::stop: return "Stop";
    case Button::done: return "Done";
    case Button::close: return "Close";
    case Button::tryAgain: return "Try Again";
    }
    return {};
}

std::string WakeSheetPresentation::title(const std::string& projectName, bool exact)
{
    // The project "shop" gives "Wake shop", or "Reinstall shop" without a lockfile, matching the
    // label of the button that starts it.
    return (exact ? wakeButtonTitle() : plainInstallButtonTitle()) + " " + projectName;
}

std::string WakeSheetPresentation::logName(const std::string& displayCommand) { return "Output of " + displayCommand; }
std::string WakeSheetPresentation::explanation(bool exact)
{
    // The shared sentence carries no full stop, which lets this text continue it with a comma
    // while wakeEvidence shows it whole. Giving it one would break the wording here.
    if (!exact)
        return std::string(noLockfileSentence) +
               ", so what comes back may differ from what was cleaned. Not exact: install scripts stay disabled and "
               "no lockfile is written.";
    return "Reinstalls dependencies from the lockfile, with install scripts disabled. Nothing else changes.";
}
std::string WakeSheetPresentation::logPlaceholder() { return "The install log appears here."; }
std::string WakeSheetPresentation::wakeButtonTitle() { return "Wake"; }
std::string WakeSheetPresentation::wakeButtonHelp() { return "Reinstall dependencies from the lockfile, with the log in view"; }
std::string WakeSheetPresentation::plainInstallButtonTitle() { return "Reinstall"; }
std::string WakeSheetPresentation::plainInstallButtonHelp()
{
    return "Install from package.json without a lockfile: versions resolve anew, so it may not match what was there";
}

} // namespace korvane::desktop
