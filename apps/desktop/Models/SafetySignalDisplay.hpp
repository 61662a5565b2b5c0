#pragma once

#include "Models/KVColor.hpp"
#include "korvane/records/GitWorkingState.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::desktop {

// A badge on a worktree row or in the inspector.
struct SafetyBadge {
    std::string title;
    KVDynamicColor tint;
    std::string systemImage;
    std::string detail;

    bool operator==(const SafetyBadge&) const = default;
};

// Only a Git worktree whose state is not clean gets a badge.
std::optional<SafetyBadge> rowBadge(const records::GitWorkingState& state, bool isGitWorktree);

// One line of the evidence that tells whether cleaning a project is safe.
struct SafetyEvidence {
    enum class Kind { good, warning, unknown, neutral };

    Kind kind = Kind::neutral;
    std::string text;

    static SafetyEvidence git(bool isGitWorktree, const records::GitWorkingState& state);

    bool operator==(const SafetyEvidence&) const = default;
};

class ProcessUsageDisplay {
public:
    ProcessUsageDisplay() = delete;

    // "In use by name (pid N), … and name (pid N)", every process listed, ordered by pid.
    // Takes any list of records with `pid` and `name`, such as the safety engine's ProcessUsage.
    template <class Processes>
    static std::string summary(const Processes& processes)
    {
        std::vector<std::pair<std::int32_t, std::string>> entries;
        for (const auto& process : processes) entries.emplace_back(process.pid, process.name);
        return summaryOf(std::move(entries));
    }

private:
    static std::string joinedWithAnd(const std::vector<std::string>& items);
    static std::string summaryOf(std::vector<std::pair<std::int32_t, std::string>> entries);
};

} // namespace korvane::desktop
