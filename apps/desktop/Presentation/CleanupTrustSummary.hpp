#pragma once

#include "Models/SafetySignalDisplay.hpp"
#include "Presentation/CleanupReview.hpp"

#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/safety/ProjectUsage.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// What the review sheet puts before the user: what changes, why it is safe, what stays
// untouched and how to restore, with the headline numbers and the moment the review expires.
struct CleanupTrustSummary {
    struct ChangeItem {
        std::string id;
        std::string name;
        records::FileURL path;
        std::string reason;
        std::uint64_t bytes = 0;
        bool operator==(const ChangeItem&) const = default;
    };
    struct ChangeGroup {
        std::string id;
        std::string title;
        std::vector<ChangeItem> items;
        bool operator==(const ChangeGroup&) const = default;
    };
    struct ProtectedPath {
        std::string id;
        std::string projectTitle;
        std::string name;
        std::string reason;
        bool operator==(const ProtectedPath&) const = default;
    };
    struct RestoreStep {
        std::string id;
        std::string title;
        std::string detail;
        std::optional<std::string> command;
        bool operator==(const RestoreStep&) const = default;
    };

    // `usage` is the latest known process usage by project id; `home` the current user's home folder.
    CleanupTrustSummary(const CleanupReview& review, const std::map<std::string, safety::ProjectUsage>& usage,
                        const std::string& home);

    std::uint64_t bytes = 0;
    std::size_t candidateCount = 0;
    std::size_t projectCount = 0;
    std::vector<ChangeGroup> whatChanges;
    std::vector<SafetyEvidence> whySafe;
    std::vector<std::string> untouched;
    std::vector<ProtectedPath> protectedPaths;
    std::vector<RestoreStep> restore;
    std::optional<records::Date> expiresAt;

    static const std::array<std::string, 4> alwaysUntouched;

    // The repository name, " · " and the branch, or for a detached HEAD in an agent's
    // worktree folder the agent and its task folder.
    static std::string projectTitle(const records::ProjectRecord& project, const std::string& home);

    bool operator==(const CleanupTrustSummary&) const = default;
};

} // namespace korvane::desktop
