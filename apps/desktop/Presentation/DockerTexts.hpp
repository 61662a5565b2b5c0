#pragma once

#include "Presentation/DockerLanes.hpp"

#include "korvane/devdata/DockerInventory.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What the Docker screen says and decides; the widgets only draw it.
namespace korvane::desktop {

struct DockerPageTexts {
    DockerPageTexts() = delete;

    enum class State { content, empty, notRunning, asking };
    static State state(const std::optional<devdata::DockerInventory>& inventory, std::optional<bool> isAvailable);
    static bool hasContent(const devdata::DockerInventory& inventory);

    static constexpr const char* emptyTitle = "Docker is empty";
    static constexpr const char* emptyDetail = "No images, containers, volumes or build cache yet.";
    static constexpr const char* notRunningTitle = "Docker isn't running";
    static constexpr const char* refusedTitle = "Korvane didn't run Docker";
    // A docker Korvane refused to run says so; nothing is known of the engine then.
    static std::string unavailableTitle(const std::optional<std::string>& engineNote);
    // The engine's own note when it has one (a socket that refuses this user says how to
    // get in), else how to start Docker.
    static std::string notRunningDetail(const std::optional<std::string>& engineNote);
    static constexpr const char* asking = "Asking Docker…";

    static std::string everyItemTitle(bool showsEveryItem);
    static std::string everyItemHelp(bool showsEveryItem);

    // What one Clean hands on: the image ids (never "build-cache"), whether the build cache
    // is pruned, and the volume names.
    struct CleanRequest {
        std::set<std::string> imageIDs;
        bool buildCache = false;
        std::set<std::string> volumeNames;
        // The build cache removed images left, pruned record by record.
        bool cacheOfRemovedImages = false;
        bool operator==(const CleanRequest&) const = default;
    };
    static CleanRequest cleanRequest(const std::vector<DockerLanes::Row>& safe,
                                     const std::vector<DockerLanes::Row>& volumes);

    struct Bar {
        std::string count;
        std::string note;
        std::string title;
        bool isEnabled = false;
        bool operator==(const Bar&) const = default;
    };
    // What cleaning these rows promises, as the plans it makes do: of the images only what surely
    // goes, up to `layersInCache` (the image layers the build cache holds) may stay as cache.
    static std::uint64_t cleanBytes(const std::vector<DockerLanes::Row>& safe,
                                    const std::vector<DockerLanes::Row>& volumes, std::uint64_t layersInCache);
    // The build-cache prune is filtered by age, so only the images are "exactly these".
    static Bar bar(const std::vector<DockerLanes::Row>& safe, const std::vector<DockerLanes::Row>& volumes,
                   bool reliefRunning, std::uint64_t layersInCache = 0);

    struct VolumeDialog {
        std::string title;
        std::string confirm;
        std::string message;
        bool operator==(const VolumeDialog&) const = default;
    };
    static VolumeDialog volumeDialog(const std::vector<DockerLanes::Row>& volumes);
    // Images and build cache are removed for good too: asked once, before anything runs.
    // `layersInCache`: the image layers the build cache holds, of which the images may leave
    // that much behind.
    static VolumeDialog removalDialog(const std::vector<DockerLanes::Row>& safe, std::uint64_t layersInCache = 0);
    static constexpr const char* volumeCancel = "Cancel";
    // Up to three names, then " and <k> more".
    static std::string list(const std::vector<std::string>& names);
};

// The usage and build-cache cards.
struct DockerCardTexts {
    DockerCardTexts() = delete;

    struct Part {
        std::string id;
        std::string label;
        std::uint64_t bytes = 0;
        bool operator==(const Part&) const = default;
    };
    static std::vector<Part> usageParts(const DockerLanes& lanes);
    // The current reading when there is one, else the last sample of the series.
    static std::string readOut(const std::vector<charts::TrendPoint>& twoWeeks,
                               std::optional<std::uint64_t> current = std::nullopt);
    static constexpr const char* collecting = "Collecting history…";
    static constexpr double warningChange = 1'000'000;
    static std::string reclaimableNote(bool reclaimable);
};

// The three lane cards.
struct DockerLaneTexts {
    DockerLaneTexts() = delete;

    enum class Lane { safe, check, kept };
    struct Config {
        std::string title;
        std::optional<std::string> symbol;
        bool tinted = false;
        std::string detail;
        std::optional<std::string> footer;
        bool accented = false;
        std::string empty;
        bool operator==(const Config&) const = default;
    };
    static Config config(Lane lane);
    static constexpr std::size_t limit = 8;
    static std::optional<std::string> showAllTitle(std::size_t rows, bool showsAll);
    static bool isMonospaced(Lane lane, const DockerLanes::Row& row);
    static constexpr const char* volumeHint = "Removing a volume can't be undone";
};

// The every-item list.
struct DockerEveryItemTexts {
    DockerEveryItemTexts() = delete;

    static std::string tabTitle(DockerEveryItem::Tab tab);
    static std::string statusTitle(DockerEveryItem::Status status);
    static bool isTicked(const DockerEveryItem::Item& item, const std::set<std::string>& deselected,
                         const std::set<std::string>& tickedVolumes);
    static constexpr const char* lockedHelp = "Korvane never touches this.";
    static constexpr const char* nothingHere = "Nothing here.";
    static constexpr const char* note =
        "Images a container uses, every container, and every volume a container is attached to stay. Unattached "
        "volumes can hold old databases, so none is ticked for you.";
};

// What a listener hears for one row of a lane or of the every-item list: the name, the status
// where the row has one, the size, and whether it is ticked (absent for a row with no box).
std::string dockerRowAccessibleName(const std::string& name, std::uint64_t bytes, const std::string& status,
                                    std::optional<bool> ticked);

// A tick set after one row's checkbox changed: safe rows live in the unticked set, volumes in
// the ticked set.
std::set<std::string> withTick(std::set<std::string> set, const std::string& id, bool inSet);

} // namespace korvane::desktop
