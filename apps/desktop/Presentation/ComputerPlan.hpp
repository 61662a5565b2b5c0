#pragma once

#include "Presentation/AppsFilter.hpp"
#include "Presentation/ComputerPaths.hpp"

#include <korvane/devdata/AppInventory.hpp>
#include <korvane/devdata/DevDataMeasurement.hpp>
#include <korvane/devdata/DiskMap.hpp>
#include <korvane/devdata/DockerInventory.hpp>
#include <korvane/records/Date.hpp>
#include <korvane/records/FileURL.hpp>
#include <korvane/records/ProjectRecord.hpp>
#include <korvane/records/RawValue.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <variant>
#include <vector>

// The whole computer's cleanup plan: one flat list of candidates for freeing space, in three tiers.
// Plain values, built afresh by ComputerCleanupPlanner whenever the plan is read, never stored.
namespace korvane::desktop {

enum class ComputerPlanTier { safe, review, apps };

// What a plan row's button does; the app model carries it out.
struct ComputerPlanAction {
    struct AddLocations {
        std::vector<records::FileURL> folders;
        bool operator==(const AddLocations&) const = default;
    };
    struct CleanDeveloperData {
        std::string targetID;
        bool operator==(const CleanDeveloperData&) const = default;
    };
    struct ShowDeveloperData {
        std::string targetID;
        bool operator==(const ShowDeveloperData&) const = default;
    };
    struct Apps {
        AppsFilter filter;
        bool operator==(const Apps&) const = default;
    };
    struct Reveal {
        records::FileURL url;
        bool operator==(const Reveal&) const = default;
    };
    struct Worktrees {
        bool operator==(const Worktrees&) const = default;
    };
    struct Docker {
        bool operator==(const Docker&) const = default;
    };
    struct OpenTrash {
        bool operator==(const OpenTrash&) const = default;
    };

    std::variant<AddLocations, CleanDeveloperData, ShowDeveloperData, Apps, Reveal, Worktrees, Docker, OpenTrash> value =
        Worktrees{};

    template <class Case>
    bool is() const
    {
        return std::holds_alternative<Case>(value);
    }
    template <class Case>
    const Case* as() const
    {
        return std::get_if<Case>(&value);
    }

    bool operator==(const ComputerPlanAction&) const = default;
};

struct ComputerPlanItem {
    // Stable across rebuilds; ticks are kept by it.
    std::string id{};
    ComputerPlanTier tier = ComputerPlanTier::safe;
    std::string title{};
    std::string detail{};
    std::uint64_t bytes = 0;
    // The design's symbol name, drawn through the icon table.
    std::string symbol{};
    // `bytes` is the most a clean can free; it may free less.
    bool isUpperBound = false;
    // What the clean frees is known only once it has run (a prune of what nothing uses): `bytes`
    // is what it works over, shown, and never counted in a total.
    bool freesUnknown = false;
    ComputerPlanAction action{};
    std::string actionTitle{};
    // For an application its package manager installed: the command that removes it, for the user to
    // copy and run. Korvane never moves such an application nor runs the command.
    std::optional<std::string> removeCommand{};

    // Only these can be ticked and cleaned together.
    bool isSelectable() const;

    bool operator==(const ComputerPlanItem&) const = default;
};

struct ComputerPlan {
    // Tiers in order, largest first inside a tier.
    std::vector<ComputerPlanItem> items;

    // The selectable items of tier safe.
    std::set<std::string> defaultSelection() const;
    std::vector<ComputerPlanItem> selectedItems(const std::set<std::string>& ids) const;
    std::uint64_t selectedBytes(const std::set<std::string>& ids) const;
    std::vector<ComputerPlanItem> itemsIn(ComputerPlanTier tier) const;
    // Selectable or not.
    std::uint64_t bytesIn(ComputerPlanTier tier) const;

    bool operator==(const ComputerPlan&) const = default;
};

struct ComputerPlanInputs {
    // None before the first map.
    std::optional<devdata::DiskMap> map{};
    std::optional<devdata::AppInventory> inventory{};
    std::vector<devdata::DevDataMeasurement> measurements{};
    std::optional<devdata::DockerInventory> docker{};
    std::vector<records::ProjectRecord> projects{};
    std::vector<records::FileURL> locations{};
    // Standardized locations of the running applications.
    std::set<std::string> runningApps{};
    records::FileURL home{};
    records::Date now{};
    // Where the kinds of space lie; made from `home` when left empty.
    std::optional<ComputerPaths> paths{};
};

} // namespace korvane::desktop

template <>
struct korvane::records::RawValues<korvane::desktop::ComputerPlanTier> {
    using T = korvane::desktop::ComputerPlanTier;
    static constexpr std::array<std::pair<T, std::string_view>, 3> table{{
        {T::safe, "safe"},
        {T::review, "review"},
        {T::apps, "apps"},
    }};
};
