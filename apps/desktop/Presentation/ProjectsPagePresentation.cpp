/*
 * Turns a workspace snapshot, the selection and the scan flags into the texts, bubbles and enabled
 * states of the Projects page. The functions are static and share no mutable state, so they can be
 * called in any order. `mainBlock` decides what fills the page, and `blockTexts` words the blocks
 * that stand in for the map. `bubbles` builds the map's points from `largestReclaimable`, looking
 * up each row's record for its branch and contents. The zone, legend and footnote texts take their
 * threshold from `idleDays`, so they change together.
 */
#include "Presentation/ProjectsPagePresentation.hpp"
#include "Presentation/WorkspaceSnapshot.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Presentation/AgentWorktrees.hpp"

#include <algorithm>

namespace korvane::desktop {


std::set<std::string> ProjectsPagePresentation::toggled(const std::string& id, std::set<std::string> ids)
{
    // `erase` returns how many ids it removed, so 0 means the id was absent and has to be added.
    // Toggling "a" in {a, b} gives {b}; toggling it again gives {a, b}. The set is a copy, so the
    // caller's stays as it was.
    if (!ids.erase(id)) ids.insert(id);
    return ids;
}

std::string ProjectsPagePresentation::projectCount(std::int64_t count)
{
    return count == 1 ? "1 project" : std::to_string(count) + " projects";
}

double ProjectsPagePresentation::days(records::Date lastActivity, records::Date now)
{
    if (lastActivity == records::Date::distantPast()) return 365;
    const double days = (now.secondsSinceReferenceDate - lastActivity.secondsSinceReferenceDate) / 86'400;
    // An activity time later than `now` gives a negative difference and is drawn at 0; a project
    // untouched for 400 days is drawn at 365. Points therefore stay within the plot's range.
    return std::clamp(days, 0.0, 365.0);
}

std::string ProjectsPagePresentation::branchLabel(const WorkspaceSnapshot& snapshot, const WorktreeRow& row,
                                                 const records::FileURL& home)
{
    // The record is preferred because its label is worked out with `home`; a row whose id has no
    // record still gets its plain branch name.
    if (auto found = snapshot.projectsByID.find(row.id); found != snapshot.projectsByID.end())
        return AgentWorktrees::branchLabel(found->second, home);
    return row.branchName;
}

std::vector<ProjectsPagePresentation::Bubble> ProjectsPagePresentation::bubbles(const WorkspaceSnapshot& snapshot,
                                                                              const std::set<std::string>& selected,
                                                                              records::Date now, const records::FileURL& home)
{
    std::vector<Bubble> bubbles;
    // The order of `largestReclaimable` is kept. A selected id that is not among these rows gets
    // no bubble here.
    for (const auto& row : snapshot.largestReclaimable) {
        Bubble bubble;
        bubble.id = row.id;
        bubble.x = days(row.lastActivity, now);
        bubble.y = static_cast<double>(row.reclaimableBytes);
        bubble.state = row.state;
        bubble.isSelected = selected.contains(row.id);
        const auto branch = branchLabel(snapshot, row, home);
        const auto size = byteText(row.reclaimableBytes);
        const auto activity = korvaneActivity(row.lastActivity, now);
        // The label puts everything into one line, including the selected state, while `detail`
        // below splits the same facts over separate lines and adds what a cleanup removes.
        bubble.label = row.repositoryName + ", " + branch + ", " + size + ", last change " + activity +
                       (bubble.isSelected ? ", selected" : "");
        // A row without a record passes null for the project. Otherwise the pointer refers into
        // the snapshot and is needed only for this call. The 3 limits how many items are named.
        auto project = snapshot.projectsByID.find(row.id);
        bubble.detail = {row.repositoryName + " \u00B7 " + branch, size + " \u00B7 " + activity,
                         ProjectsMapPresentation::whatGoes(project == snapshot.projectsByID.end() ? nullptr : &project->second, 3)};
        bubbles.push_back(std::move(bubble));
    }
    return bubbles;
}

std::string ProjectsPagePresentation::plotSubtitle(std::size_t shown, std::int64_t total)
{
    // The cast keeps the comparison signed, as `total` is. With 40 shown of 120 the text is "The
    // 40 largest of 120 projects"; with 5 of 5 it is "All 5 projects".
    if (static_cast<std::int64_t>(shown) < total) return "The " + std::to_string(shown) + " largest of " + projectCount(total);
    return "All " + projectCount(total);
}

std::string ProjectsPagePresentation::zoneLabel() { return "Idle \u00B7 " + std::to_string(idleDays) + "+ days"; }

bool ProjectsPagePresentation::canSelectAllIdle(const std::set<std::string>& defaults, const std::set<std::string>& selected)
{
    // The sets must match exactly for the action to be off. Idle projects plus one working project
    // still leave it on, because selecting all idle would then change the selection. Without idle
    // defaults there is nothing to select.
    return !defaults.empty() && defaults != selected;
}

std::string ProjectsPagePresentation::actionNote(bool isScanning, const std::vector<WorktreeRow>& selected)
{
    // The scan is checked first, so this text shows even when bubbles are already selected, in
    // step with `cleanEnabled`, which is false during a scan.
    if (isScanning) return "Available when the scan finishes";
    if (!selected.empty()) return ProjectsMapPresentation::note(selected);
    return "Nothing selected. Click a bubble, or Select all idle.";
}

std::string ProjectsPagePresentation::cleanTitle(bool isBuilding, std::uint64_t bytes)
{
    return isBuilding ? "Preparing Review…" : "Clean " + byteText(bytes);
}

bool ProjectsPagePresentation::cleanEnabled(std::size_t selected, bool isScanning, bool isBuilding, bool isExecuting)
{
    return selected > 0 && !isScanning && !isBuilding && !isExecuting;
}

std::string ProjectsPagePresentation::checklistTitle(std::size_t shown)
{
    return "All " + projectCount(static_cast<std::int64_t>(shown)) + " on the map";
}

std::vector<std::string> ProjectsPagePresentation::legend()
{
    // With `idleDays` at 30 the texts read "7–30 days" and "30+ days". The 7 is written out in
    // both the Active and the Recent text, so those two must be edited together.
    const auto days = std::to_string(idleDays);
    return {"Active \u00B7 under 7 days", "Recent \u00B7 7\u2013" + days + " days", "Idle \u00B7 " + days + "+ days",
            "Bubble size = what can go \u00B7 white ring = selected"};
}

ProjectsPagePresentation::MainBlock ProjectsPagePresentation::mainBlock(const WorkspaceSnapshot& snapshot, bool isScanning)
{
    // No rows means "still looking" during a scan and "none found" after it. Once there are rows,
    // only the reclaimable list matters, so "nothing to clean" can already show while the scan
    // goes on.
    if (snapshot.rows.empty()) return isScanning ? MainBlock::waiting : MainBlock::empty;
    return snapshot.largestReclaimable.empty() ? MainBlock::nothingToClean : MainBlock::map;
}

std::string ProjectsPagePresentation::nothingToCleanTitle(bool isScanning)
{
    return isScanning ? "Nothing to clean so far" : "Nothing to clean";
}

ProjectsPagePresentation::BlockTexts ProjectsPagePresentation::blockTexts(MainBlock block, bool isScanning)
{
    // The values follow the field order of `BlockTexts`: title, detail, symbol, action title. An
    // empty `{}` leaves that field an empty string.
    switch (block) {
    case MainBlock::waiting: return {"Finding projects…", "Bubbles appear as each project is measured.", {}, {}};
    case MainBlock::empty:
        return {"No projects found",
                "Korvane didn't find Git repositories or JavaScript projects here. Add the folders where your projects live.",
                "folder.badge.questionmark", "Add Folder…"};
    case MainBlock::nothingToClean:
        return {nothingToCleanTitle(isScanning), "No project here holds build output or dependencies Korvane can remove.",
                "checkmark.circle", {}};
    case MainBlock::map: break;
    }
    return {};
}

std::string ProjectsPagePresentation::issuesTitle(const std::vector<records::ScanIssue>& issues)
{
    // `count_if` returns a signed number; the cast makes the subtraction below unsigned
    // throughout. `gone` cannot exceed the size, so `unread` does not wrap.
    const auto gone = static_cast<std::size_t>(std::count_if(issues.begin(), issues.end(), [](const auto& issue) {
        return issue.kind() == records::ScanIssue::Kind::staleWorktree;
    }));
    const auto unread = issues.size() - gone;
    std::string goneText = gone == 1 ? "1 worktree is no longer on disk"
                                     : std::to_string(gone) + " worktrees are no longer on disk";
    // From here the two kinds are told apart: three issues with one stale worktree read "1
    // worktree is no longer on disk · 2 paths couldn't be read". Past the next line `gone` is 0,
    // so only unread paths are named.
    if (unread == 0) return goneText;
    if (gone > 0) return goneText + " \u00b7 " + std::to_string(unread) + (unread == 1 ? " path" : " paths") + " couldn't be read";
    if (unread == 1) return "1 path couldn't be read and was skipped";
    return std::to_string(unread) + " paths couldn't be read and were skipped";
}

std::string ProjectsPagePresentation::issueText(const records::ScanIssue& issue)
{
    if (issue.kind() != records::ScanIssue::Kind::staleWorktree) return issue.message();
    return "Its folder is gone, but Git still lists it. Korvane skipped it and changed nothing; `git worktree prune` "
           "in its repository tidies Git's list.";
}

std::optional<std::string> ProjectsPagePresentation::moreIssues(std::size_t count)
{
    // Besides hiding the line for short lists, this guard keeps the unsigned subtraction from
    // wrapping. Six issues give no text, nine give "and 3 more".
    if (count <= listedIssues) return std::nullopt;
    return "and " + std::to_string(count - listedIssues) + " more";
}

std::string ProjectsPagePresentation::idleFootnote() { return "No changes in " + std::to_string(idleDays) + "+ days"; }
std::string ProjectsPagePresentation::workingFootnote()
{
    return "Changed in the last " + std::to_string(idleDays) + " days";
}

std::string ProjectsPagePresentation::addFolderHelp()
{
    return "Scan another folder too (Ctrl+O). You can also drop folders on this page.";
}

std::vector<ProjectsPagePresentation::FolderLine> ProjectsPagePresentation::folders(const std::vector<records::FileURL>& locations,
                                                                                  bool isScanning, const records::FileURL& home)
{
    std::vector<FolderLine> lines;
    for (const auto& location : locations) {
        FolderLine line;
        line.isAgent = AgentWorktrees::agent(location, home).has_value();
        line.symbol = line.isAgent ? "cpu" : "folder";
        line.name = AgentWorktrees::displayName(location, home);
        line.compactPath = compactHomePath(location.path(), home.path());
        // The last remaining location cannot be removed, and none can while a scan runs. The same
        // answer holds for every line of one call.
        line.canRemove = locations.size() > 1 && !isScanning;
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace korvane::desktop
