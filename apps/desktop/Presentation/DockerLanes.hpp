#pragma once

#include "Models/OutsideText.hpp"
#include "Presentation/ReceiptPresentation.hpp"

#include "korvane/charts/TrendLayout.hpp"
#include "korvane/devdata/DockerInventory.hpp"
#include "korvane/records/Date.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::desktop {

// What Docker holds, in three lanes: safe to remove (ticked by default), check first (ticked
// only on request) and kept (no checkbox), with the totals behind the usage bar.
struct DockerLanes {
    // What a row stands for, so a selection never takes one kind of row for another.
    // removedImageCache: the layers images Korvane removed left behind as build cache.
    enum class Kind { buildCache, removedImageCache, image, volume, kept };

    struct Row {
        // An image's id, a volume's full name, or one of the fixed ids ("build-cache", "running"…).
        std::string id;
        OutsideText name;
        OutsideText detail;
        std::uint64_t bytes = 0;
        Kind kind = Kind::kept;
        bool operator==(const Row&) const = default;
    };

    static constexpr double weekSeconds = 604'800;

    std::uint64_t totalBytes = 0;
    // The kept rows something uses: neither recent build cache nor layers only unused images share.
    std::uint64_t inUseBytes = 0;
    std::uint64_t safeBytes = 0;
    std::uint64_t checkBytes = 0;
    std::vector<Row> safe;
    std::vector<Row> check;
    std::vector<Row> kept;

    DockerLanes() = default;
    DockerLanes(const devdata::DockerInventory& inventory, records::Date now);

    // The safe rows the user did not untick, in lane order.
    std::vector<Row> selected(const std::set<std::string>& excluding) const;
    // The check rows the user ticked, in lane order.
    std::vector<Row> selectedVolumes(const std::set<std::string>& ticked) const;
    // The image ids among the safe rows the user did not untick; the build-cache row is never one.
    std::vector<std::string> selectedImageIDs(const std::set<std::string>& excluding) const;
    // Whether the build-cache row is present and not unticked.
    bool selectsBuildCache(const std::set<std::string>& excluding) const;
    // Whether the row of the cache removed images left is present and not unticked.
    bool selectsCacheOfRemovedImages(const std::set<std::string>& excluding) const;

    // Chart functions over the daily build-cache series.
    // Today's last value minus yesterday's last value; nothing when either day has no point.
    static std::optional<double> todayChange(const std::vector<charts::TrendPoint>& points, records::Date now,
                                             const ActivityCalendar& calendar);
    // The points of the last 14 calendar days, today included, in their order.
    static std::vector<charts::TrendPoint> lastTwoWeeks(const std::vector<charts::TrendPoint>& points,
                                                        records::Date now, const ActivityCalendar& calendar);
    // "Today", "Yesterday", "N days ago" or "2 weeks ago" for the chart's first date.
    static std::string axisStart(std::optional<records::Date> date, records::Date now, const ActivityCalendar& calendar);
    // "No change today" below 1 MB, else "+1.2 GB today" or "−1.2 GB today".
    static std::string changeText(double change);

    // An anonymous volume's name shortened to its first and last four characters.
    static std::string shortVolumeName(const devdata::DockerInventory::Volume& volume);

    bool operator==(const DockerLanes&) const = default;
};

// The flat per-item list of the Docker screen's every-item view.
struct DockerEveryItem {
    DockerEveryItem() = delete;

    enum class Tab { images, containers, volumes, buildCache };
    enum class Status { unused, inUse, running, stopped, unattached, recent };
    // safe: ticked unless unticked; volume: ticked only when chosen; locked: no checkbox.
    enum class Tick { safe, volume, locked };

    struct Item {
        std::string id;
        OutsideText name;
        OutsideText detail;
        Status status = Status::unused;
        std::uint64_t bytes = 0;
        Tick tick = Tick::locked;
        // The name is a technical identifier, shown in a fixed-width face.
        bool monospaced = false;
        bool operator==(const Item&) const = default;
    };

    static constexpr std::array<Tab, 4> allTabs{Tab::images, Tab::containers, Tab::volumes, Tab::buildCache};

    static std::vector<Item> items(Tab tab, const devdata::DockerInventory& inventory, const DockerLanes& lanes);
};

std::string_view rawValue(DockerEveryItem::Tab tab);
std::string_view rawValue(DockerEveryItem::Status status);

} // namespace korvane::desktop
