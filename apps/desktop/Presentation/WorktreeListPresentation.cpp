/*
 * Turns a workspace snapshot into the rows or sections a worktree table shows. Rows are first
 * filtered by state and search text, then sorted; sections starts from that result and deals the
 * rows into buckets. Order inside a section is therefore the sort order, while the order of the
 * sections comes from the snapshot. The snapshot is only read: kept rows are copies, which
 * sections then moves onward.
 */
#include "Presentation/WorktreeListPresentation.hpp"
#include "Presentation/WorkspaceSnapshot.hpp"

#include "korvane/records/RawValue.hpp"
#include "korvane/records/Text.hpp"

#include <algorithm>
#include <cctype>
#include <unordered_map>

namespace korvane::desktop {

namespace {

using records::ProjectState;

bool passes(WorktreeFilter filter, ProjectState state)
{
    switch (filter) {
    case WorktreeFilter::all: return true;
    case WorktreeFilter::active: return state == ProjectState::active;
    case WorktreeFilter::recent: return state == ProjectState::recent;
    case WorktreeFilter::dormant: return state == ProjectState::dormant;
    }
    return false;
}

bool isSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string needleOf(const std::string& text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    while (begin < end && isSpace(static_cast<unsigned char>(text[begin]))) ++begin;
    while (end > begin && isSpace(static_cast<unsigned char>(text[end - 1]))) --end;
    // Folds case as the row's search key does, so the plain substring search in rows ignores case:
    // "  Main " becomes "main".
    return records::caseFolded(std::string_view(text).substr(begin, end - begin));
}

template <class T>
int compare(const T& a, const T& b)
{
    // Needs only operator<; 0 means neither side is smaller, which hands the decision to the next
    // comparator.
    return a < b ? -1 : (b < a ? 1 : 0);
}

int compare(const WorktreeRow& a, const WorktreeRow& b, WorktreeSortComparator::Key key)
{
    using Key = WorktreeSortComparator::Key;
    switch (key) {
    case Key::branchName: return compare(a.branchName, b.branchName);
    case Key::repositoryName: return compare(a.repositoryName, b.repositoryName);
    case Key::compactPath: return compare(a.compactPath, b.compactPath);
    case Key::packageManager:
        // Orders by the manager's raw text, not by the position of its enumerator.
        return compare(records::rawValue(a.packageManager), records::rawValue(b.packageManager));
    case Key::lastActivity: return compare(a.lastActivity, b.lastActivity);
    case Key::stateRank: return compare(a.stateRank, b.stateRank);
    case Key::totalBytes: return compare(a.totalBytes, b.totalBytes);
    case Key::reclaimableBytes: return compare(a.reclaimableBytes, b.reclaimableBytes);
    }
    return 0;
}

} // namespace

std::vector<WorktreeRow> WorktreeListPresentation::rows(const WorkspaceSnapshot& snapshot, const WorktreeQuery& query,
                                                        const WorktreeSortOrder& sortOrder)
{
    const auto needle = needleOf(query.text);
    std::vector<WorktreeRow> kept;
    for (const auto& row : snapshot.rows) {
        if (!passes(query.filter, row.state)) continue;
        // An empty needle keeps the row. The key puts line feeds between repository, branch and
        // path, so text typed on one line can't match across two of them.
        if (!needle.empty() && row.searchKey.find(needle) == std::string::npos) continue;
        kept.push_back(row);
    }
    if (!sortOrder.empty()) {
        std::stable_sort(kept.begin(), kept.end(), [&](const WorktreeRow& a, const WorktreeRow& b) {
            for (const auto& comparator : sortOrder) {
                const int order = compare(a, b, comparator.key);
                // Descending tests order > 0 instead of negating the ascending result, so equal
                // rows compare false both ways, as std::stable_sort requires.
                if (order != 0) return comparator.ascending ? order < 0 : order > 0;
            }
            return false;
        });
    }
    return kept;
}

std::vector<WorktreeSection> WorktreeListPresentation::sections(const WorkspaceSnapshot& snapshot,
                                                                const WorktreeQuery& query,
                                                                const WorktreeSortOrder& sortOrder,
                                                                WorktreeGrouping grouping)
{
    auto shown = rows(snapshot, query, sortOrder);
    if (grouping == WorktreeGrouping::none) {
        if (shown.empty()) return {};
        return {WorktreeSection{"all", "All worktrees", false, std::move(shown)}};
    }
    std::unordered_map<std::string, std::vector<WorktreeRow>> buckets;
    // operator[] copies the group id into the map before push_back moves the row away. Rows arrive
    // sorted, so each bucket stays sorted.
    for (auto& row : shown) buckets[row.groupID].push_back(std::move(row));
    std::vector<WorktreeSection> sections;
    for (const auto& group : snapshot.groups) {
        auto bucket = buckets.find(group.id);
        // Walking the snapshot's groups means a row appears only if its groupID equals one of
        // their ids. A group left without rows by the filter or search gets no section.
        if (bucket == buckets.end() || bucket->second.empty()) continue;
        sections.push_back(WorktreeSection{group.id, group.name, group.isLocal, std::move(bucket->second)});
    }
    return sections;
}

} // namespace korvane::desktop
