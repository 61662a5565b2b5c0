/*
 * Words the signals shown beside a project: its Git state, as an optional row badge or as a line
 * of evidence, and the processes using it. Both Git functions test isGitWorktree first, so the
 * state is ignored for other folders. The process summary sorts its entries by pid, words each one
 * and joins them into a sentence.
 */
#include "Models/SafetySignalDisplay.hpp"

#include <algorithm>

namespace korvane::desktop {

using records::GitWorkingState;

std::optional<SafetyBadge> rowBadge(const GitWorkingState& state, bool isGitWorktree)
{
    // No badge appears for a folder outside Git, even when its state is dirty or unknown; the
    // evidence line does mention that case.
    if (!isGitWorktree) return std::nullopt;
    switch (state.kind()) {
    case GitWorkingState::Case::clean: return std::nullopt;
    case GitWorkingState::Case::dirty:
        return SafetyBadge{"Uncommitted changes", KVColor::warning, "pencil.circle",
                           "Uncommitted changes \u2014 cleaning generated folders won't touch them."};
    case GitWorkingState::Case::unknown:
        return SafetyBadge{"Git status unknown", KVColor::protected_, "questionmark.circle",
                           "Couldn't read Git status: " + state.reason()};
    }
    return std::nullopt;
}

SafetyEvidence SafetyEvidence::git(bool isGitWorktree, const GitWorkingState& state)
{
    if (!isGitWorktree) return {Kind::neutral, "Not a Git worktree"};
    switch (state.kind()) {
    case GitWorkingState::Case::clean: return {Kind::good, "No uncommitted changes"};
    case GitWorkingState::Case::dirty:
        return {Kind::warning, "Uncommitted changes \u2014 cleaning generated folders won't touch them"};
    case GitWorkingState::Case::unknown: return {Kind::unknown, "Couldn't read Git status: " + state.reason()};
    }
    return {Kind::unknown, "Couldn't read Git status: "};
}

std::string ProcessUsageDisplay::joinedWithAnd(const std::vector<std::string>& items)
{
    if (items.empty()) return {};
    std::string text = items.front();
    for (std::size_t i = 1; i < items.size(); ++i) {
        // The last item is preceded by "and" without a comma: two items give "a and b", three give
        // "a, b and c", and a single item stands alone.
        text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

std::string ProcessUsageDisplay::summaryOf(std::vector<std::pair<std::int32_t, std::string>> entries)
{
    // The list is taken by value, so sorting leaves the caller's data alone. Entries with equal
    // pids keep the order they came in.
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> items;
    items.reserve(entries.size());
    for (const auto& [pid, name] : entries) items.push_back(name + " (pid " + std::to_string(pid) + ")");
    return "In use by " + joinedWithAnd(items);
}

} // namespace korvane::desktop
