#pragma once

#include "Presentation/CareCalendar.hpp"

#include <korvane/charts/TrendLayout.hpp>
#include <korvane/records/CleanupReceipt.hpp>
#include <korvane/records/Date.hpp>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane::desktop {

// What a whole-computer plan button does, as far as an insight needs it: the Docker page, a
// developer-data target, or whatever the plan item with that id does.
struct CarePlanAction {
    struct Docker {
        bool operator==(const Docker&) const = default;
    };
    struct ShowDeveloperData {
        std::string targetID;
        bool operator==(const ShowDeveloperData&) const = default;
    };
    struct PlanItem {
        std::string itemID;
        bool operator==(const PlanItem&) const = default;
    };
    std::variant<Docker, ShowDeveloperData, PlanItem> value = Docker{};
    bool operator==(const CarePlanAction&) const = default;
};

// One row of the current whole-computer plan.
struct CarePlanRow {
    std::string id;
    std::string title;
    std::string detail;
    std::uint64_t bytes = 0;
    bool operator==(const CarePlanRow&) const = default;
};

// The snapshot the insights are computed from.
struct CareInputs {
    // Daily free space, oldest first.
    std::vector<charts::TrendPoint> free;
    std::vector<charts::TrendPoint> dockerCache;
    // Target id → bytes gained this week.
    std::map<std::string, std::int64_t> growth;
    std::map<std::string, std::string> names;
    std::vector<CarePlanRow> plan;
    std::uint64_t readyBytes = 0;
    std::vector<records::CleanupReceipt> receipts;
    records::Date now;
    CareCalendar calendar;
};

struct CareInsight {
    enum class Kind { diskFilling, readyToClean, dockerCacheGrew, developerDataGrew, idleProjects, leftovers, installers, autopilot };

    struct Action {
        struct Plan {
            CarePlanAction action;
            bool operator==(const Plan&) const = default;
        };
        struct FreeSpace {
            bool operator==(const FreeSpace&) const = default;
        };
        struct MyComputer {
            bool operator==(const MyComputer&) const = default;
        };
        struct Activity {
            bool operator==(const Activity&) const = default;
        };
        std::variant<Plan, FreeSpace, MyComputer, Activity> value = FreeSpace{};
        bool operator==(const Action&) const = default;
    };

    std::string id;
    Kind kind = Kind::diskFilling;
    std::string title;
    std::string detail;
    std::string size;
    std::string actionTitle;
    Action action;

    bool operator==(const CareInsight&) const = default;
};

// The short observations of Smart Care. Pure: everything comes from the inputs.
class CareInsights {
public:
    CareInsights() = delete;

    static constexpr std::uint64_t readyThreshold = 1'000'000'000;
    static constexpr double dockerGrowthThreshold = 500'000'000;
    static constexpr std::int64_t growthThreshold = 1'000'000'000;
    static constexpr double autopilotLookBack = 604'800;

    static std::vector<CareInsight> make(const CareInputs& inputs);
    static std::optional<CareInsight> autopilotRun(const CareInputs& inputs);
};

// Hiding an insight for a week after the user dismissed it.
class CareDismissals {
public:
    CareDismissals() = delete;

    static constexpr double period = 604'800;

    static std::vector<CareInsight> visible(const std::vector<CareInsight>& insights,
                                            const std::map<std::string, records::Date>& dismissed, records::Date now);
    static std::map<std::string, records::Date> dismissing(const std::string& id,
                                                          const std::map<std::string, records::Date>& dismissed,
                                                          records::Date now);
};

} // namespace korvane::desktop
