#pragma once

#include "korvane/records/FileURL.hpp"
#include "korvane/records/ProjectRecord.hpp"
#include "korvane/records/RawValue.hpp"
#include "korvane/records/RepositoryRecord.hpp"

#include <cstdint>
#include <optional>
#include <vector>

namespace korvane::scanner {

// One report of a running scan; equal reports may be dropped by the receiver.
struct ScanProgress {
    enum class Phase { discovering, measuring, completed };

    Phase phase = Phase::discovering;
    std::int64_t discoveredRepositories = 0;
    // 0 while discovering.
    std::int64_t totalRepositories = 0;
    std::int64_t measuredProjects = 0;
    // Worktrees to visit, or the fallback's count.
    std::int64_t totalProjects = 0;
    std::optional<records::FileURL> currentLocation;
    // Empty while discovering.
    std::vector<records::RepositoryRecord> repositories;
    // Only the last record, never the whole list.
    std::optional<records::ProjectRecord> latestProject;
    std::int64_t issueCount = 0;

    bool operator==(const ScanProgress&) const = default;
};

} // namespace korvane::scanner

namespace korvane::records {

template <>
struct RawValues<scanner::ScanProgress::Phase> {
    using P = scanner::ScanProgress::Phase;
    static constexpr std::array<std::pair<P, std::string_view>, 3> table{{
        {P::discovering, "discovering"},
        {P::measuring, "measuring"},
        {P::completed, "completed"},
    }};
};

} // namespace korvane::records
