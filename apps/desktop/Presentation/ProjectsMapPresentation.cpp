#include "Presentation/ProjectsMapPresentation.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Presentation/AgentWorktrees.hpp"

#include <algorithm>

namespace korvane::desktop {

using models::ProjectState;

namespace {

std::int64_t countOf(const WorkspaceTotals& totals, ProjectState state)
{
    auto found = totals.stateCounts.find(state);
    return found == totals.stateCounts.end() ? 0 : found->second;
}

std::uint64_t bytesOf(const WorkspaceTotals& totals, ProjectState state)
{
    auto found = totals.reclaimableByState.find(state);
    return found == totals.reclaimableByState.end() ? 0 : found->second;
}

} // namespace

ProjectsMapPresentation::Summary ProjectsMapPresentation::summary(const WorkspaceTotals& totals)
{
    return {countOf(totals, ProjectState::dormant), bytesOf(totals, ProjectState::dormant),
            countOf(totals, ProjectState::active) + countOf(totals, ProjectState::recent),
            bytesOf(totals, ProjectState::active) + bytesOf(totals, ProjectState::recent)};
}

std::set<std::string> ProjectsMapPresentation::defaultSelection(const std::vector<WorktreeRow>& rows)
{
    std::set<std::string> ids;
    for (const auto& row : rows)
        if (row.state == ProjectState::dormant && row.reclaimableBytes > 0) ids.insert(row.id);
    return ids;
}

std::set<std::string> ProjectsMapPresentation::effectiveSelection(const std::optional<std::set<std::string>>& picked,
                                                                  const std::vector<WorktreeRow>& shown)
{
    const auto chosen = picked ? *picked : defaultSelection(shown);
    std::set<std::string> ids;
    for (const auto& row : shown)
        if (chosen.contains(row.id)) ids.insert(row.id);
    return ids;
}

std::string ProjectsMapPresentation::whatGoes(const models::ProjectRecord* project, int limit)
{
    std::vector<models::GeneratedItem> items;
    if (project)
        for (const auto& item : project->generatedItems)
            if (item.isEligible()) items.push_back(item);
    if (items.empty()) return "Build output and dependencies";
    std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.bytes > b.bytes; });
    const auto named = std::min(items.size(), static_cast<std::size_t>(std::max(limit, 0)));
    std::string text;
    for (std::size_t i = 0; i < named; ++i) text += (i ? ", " : "") + items[i].relativePath;
    if (items.size() > named) text += " +" + std::to_string(items.size() - named);
    return text;
}

std::string ProjectsMapPresentation::note(const std::vector<WorktreeRow>& selected)
{
    const auto working = std::count_if(selected.begin(), selected.end(), [](const auto& row) {
        return row.state == ProjectState::active || row.state == ProjectState::recent;
    });
    if (working == 0) return "Build output and dependencies only. Source code and Git history stay.";
    return (working == 1 ? std::string("1 changed") : std::to_string(working) + " changed") + " in the last " +
           std::to_string(idleDays) + " days \u2014 their folders come back with the next install or build";
}

std::set<std::string> ProjectsMapPresentation::toggled(const std::string& id, std::set<std::string> ids)
{
    if (!ids.erase(id)) ids.insert(id);
    return ids;
}

std::string ProjectsMapPresentation::projectCount(std::int64_t count)
{
    return count == 1 ? "1 project" : std::to_string(count) + " projects";
}

double ProjectsMapPresentation::days(models::Date lastActivity, models::Date now)
{
    if (lastActivity == models::Date::distantPast()) return 365;
    const double days = (now.secondsSinceReferenceDate - lastActivity.secondsSinceReferenceDate) / 86'400;
    return std::clamp(days, 0.0, 365.0);
}

std::string ProjectsMapPresentation::branchLabel(const WorkspaceSnapshot& snapshot, const WorktreeRow& row,
                                                 const models::FileURL& home)
{
    if (auto found = snapshot.projectsByID.find(row.id); found != snapshot.projectsByID.end())
        return AgentWorktrees::branchLabel(found->second, home);
    return row.branchName;
}

std::vector<ProjectsMapPresentation::Bubble> ProjectsMapPresentation::bubbles(const WorkspaceSnapshot& snapshot,
                                                                              const std::set<std::string>& selected,
                                                                              models::Date now, const models::FileURL& home)
{
    std::vector<Bubble> bubbles;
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
        bubble.label = row.repositoryName + ", " + branch + ", " + size + ", last change " + activity +
                       (bubble.isSelected ? ", selected" : "");
        auto project = snapshot.projectsByID.find(row.id);
        bubble.detail = {row.repositoryName + " \u00B7 " + branch, size + " \u00B7 " + activity,
                         whatGoes(project == snapshot.projectsByID.end() ? nullptr : &project->second, 3)};
        bubbles.push_back(std::move(bubble));
    }
    return bubbles;
}

std::string ProjectsMapPresentation::plotSubtitle(std::size_t shown, std::int64_t total)
{
    if (static_cast<std::int64_t>(shown) < total) return "The " + std::to_string(shown) + " largest of " + projectCount(total);
    return "All " + projectCount(total);
}

std::string ProjectsMapPresentation::zoneLabel() { return "Idle \u00B7 " + std::to_string(idleDays) + "+ days"; }

bool ProjectsMapPresentation::canSelectAllIdle(const std::set<std::string>& defaults, const std::set<std::string>& selected)
{
    return !defaults.empty() && defaults != selected;
}

std::string ProjectsMapPresentation::actionNote(bool isScanning, const std::vector<WorktreeRow>& selected)
{
    if (isScanning) return "Available when the scan finishes";
    if (!selected.empty()) return note(selected);
    return "Nothing selected. Click a bubble, or Select all idle.";
}

std::string ProjectsMapPresentation::cleanTitle(bool isBuilding, std::uint64_t bytes)
{
    return isBuilding ? "Preparing Review…" : "Clean " + byteText(bytes);
}

bool ProjectsMapPresentation::cleanEnabled(std::size_t selected, bool isScanning, bool isBuilding, bool isExecuting)
{
    return selected > 0 && !isScanning && !isBuilding && !isExecuting;
}

std::string ProjectsMapPresentation::checklistTitle(std::size_t shown)
{
    return "All " + projectCount(static_cast<std::int64_t>(shown)) + " on the map";
}

std::vector<std::string> ProjectsMapPresentation::legend()
{
    const auto days = std::to_string(idleDays);
    return {"Active \u00B7 under 7 days", "Recent \u00B7 7\u2013" + days + " days", "Idle \u00B7 " + days + "+ days",
            "Bubble size = what can go \u00B7 white ring = selected"};
}

ProjectsMapPresentation::MainBlock ProjectsMapPresentation::mainBlock(const WorkspaceSnapshot& snapshot, bool isScanning)
{
    if (snapshot.rows.empty()) return isScanning ? MainBlock::waiting : MainBlock::empty;
    return snapshot.largestReclaimable.empty() ? MainBlock::nothingToClean : MainBlock::map;
}

std::string ProjectsMapPresentation::nothingToCleanTitle(bool isScanning)
{
    return isScanning ? "Nothing to clean so far" : "Nothing to clean";
}

ProjectsMapPresentation::BlockTexts ProjectsMapPresentation::blockTexts(MainBlock block, bool isScanning)
{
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

std::string ProjectsMapPresentation::issuesTitle(std::size_t count)
{
    if (count == 1) return "1 path couldn't be read and was skipped";
    return std::to_string(count) + " paths couldn't be read and were skipped";
}

std::optional<std::string> ProjectsMapPresentation::moreIssues(std::size_t count)
{
    if (count <= listedIssues) return std::nullopt;
    return "and " + std::to_string(count - listedIssues) + " more";
}

std::string ProjectsMapPresentation::idleFootnote() { return "No changes in " + std::to_string(idleDays) + "+ days"; }
std::string ProjectsMapPresentation::workingFootnote()
{
    return "Changed in the last " + std::to_string(idleDays) + " days";
}

std::string ProjectsMapPresentation::addFolderHelp()
{
    return "Scan another folder too (Ctrl+O). You can also drop folders on this page.";
}

std::vector<ProjectsMapPresentation::FolderLine> ProjectsMapPresentation::folders(const std::vector<models::FileURL>& locations,
                                                                                  bool isScanning, const models::FileURL& home)
{
    std::vector<FolderLine> lines;
    for (const auto& location : locations) {
        FolderLine line;
        line.isAgent = AgentWorktrees::agent(location, home).has_value();
        line.symbol = line.isAgent ? "cpu" : "folder";
        line.name = AgentWorktrees::displayName(location, home);
        line.compactPath = compactHomePath(location.path(), home.path());
        line.canRemove = locations.size() > 1 && !isScanning;
        lines.push_back(std::move(line));
    }
    return lines;
}

} // namespace korvane::desktop
