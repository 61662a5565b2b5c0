#pragma once

#include <korvane/advisor/DiskLevel.hpp>
#include <korvane/devdata/DevDataMeasurement.hpp>
#include <korvane/devdata/DockerInventory.hpp>
#include <korvane/devdata/SystemMemorySnapshot.hpp>
#include <korvane/records/ProjectRecord.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace korvane::desktop {

// What the application already measured, as the free-space-now sheet reads it.
struct ReliefInputs {
    std::vector<devdata::DevDataMeasurement> measurements{};
    std::optional<devdata::DockerInventory> docker{};
    std::vector<records::ProjectRecord> projects{};
    // Bytes of Korvane's own moved items still in the Trash.
    std::uint64_t trashedBytes = 0;
    std::optional<devdata::SystemMemorySnapshot> memory{};
    advisor::DiskLevel level = advisor::DiskLevel::ok;
};

// One offer of the free-space-now sheet.
struct ReliefSuggestion {
    struct Kind {
        struct Prune {
            std::string targetID;
            bool operator==(const Prune&) const = default;
        };
        struct DockerImages {
            int count = 0;
            bool operator==(const DockerImages&) const = default;
        };
        struct Trash {
            std::string targetID;
            bool operator==(const Trash&) const = default;
        };
        // Opens a project cleanup review; not a step.
        struct Folders {
            std::vector<std::string> projectIDs;
            bool operator==(const Folders&) const = default;
        };
        // Shows the target in Developer Data; not a step.
        struct OpenTarget {
            std::string targetID;
            bool operator==(const OpenTarget&) const = default;
        };
        struct DockerBuildCache {
            bool operator==(const DockerBuildCache&) const = default;
        };
        struct SimulatorRuntimes {
            bool operator==(const SimulatorRuntimes&) const = default;
        };
        struct EmptyTrash {
            bool operator==(const EmptyTrash&) const = default;
        };

        std::variant<Prune, DockerImages, Trash, Folders, OpenTarget, DockerBuildCache, SimulatorRuntimes, EmptyTrash>
            value = EmptyTrash{};

        template <class Case>
        bool is() const
        {
            return std::holds_alternative<Case>(value);
        }
        // Whether it runs as a step of a free-space-now run.
        bool canRunAsStep() const;

        bool operator==(const Kind&) const = default;
    };

    std::string id;
    Kind kind;
    std::string title;
    std::string detail;
    std::uint64_t bytes = 0;
    // `bytes` is the most it may free.
    bool isUpperBound = false;
    // It deletes rather than moving to the Trash.
    bool isPermanent = false;
    std::optional<std::string> caution;

    bool operator==(const ReliefSuggestion&) const = default;
};

// What the free-space-now sheet offers, from what was already measured. Pure.
//
// A restart to give back swap is never offered: Linux swap files do not shrink when the
// computer restarts.
class ReliefPlanner {
public:
    ReliefPlanner() = delete;

    static constexpr std::uint64_t actionThreshold = 100'000'000;
    static constexpr std::uint64_t activeProjectThreshold = 1'000'000'000;
    static constexpr std::uint64_t lookThreshold = 1'000'000'000;
    static constexpr std::uint64_t informationalThreshold = 5'000'000'000;

    // Actions first, then things to look at; each largest first, equal sizes in building order.
    static std::vector<ReliefSuggestion> plan(const ReliefInputs& inputs);
    // Prunes and Docker images and build cache.
    static std::set<std::string> defaultSelection(const std::vector<ReliefSuggestion>& suggestions);
    static std::uint64_t selectedBytes(const std::vector<ReliefSuggestion>& suggestions,
                                       const std::set<std::string>& selection);
};

} // namespace korvane::desktop
