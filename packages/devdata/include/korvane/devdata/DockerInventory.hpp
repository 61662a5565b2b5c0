#pragma once

#include "korvane/devdata/Errors.hpp"
#include "korvane/devdata/ToolCommand.hpp"
#include "korvane/devdata/ToolCommandResult.hpp"
#include "korvane/devdata/ToolCommandRunner.hpp"
#include "korvane/records/Date.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::devdata {

// What Docker holds, as Docker itself reports it.
struct DockerInventory {
    // One record per image and repository:tag, so an image with two tags is listed twice.
    struct Image {
        // As reported, with its "sha256:" prefix.
        std::string imageID{};
        // "<none>" when the image has none.
        std::string repository{};
        std::string tag{};
        std::int64_t containers = 0;
        std::uint64_t sizeBytes = 0;
        // Bytes no other image shares.
        std::uint64_t uniqueBytes = 0;
        std::optional<records::Date> createdAt{};
        // Docker's relative age text, shown as is.
        std::string createdSince{};
        // The repository:tag names that point at this image.
        std::vector<std::string> names{};

        Image() = default;
        // `names` is repository:tag unless either is "<none>".
        Image(std::string imageID, std::string repository, std::string tag, std::int64_t containers,
              std::uint64_t sizeBytes, std::uint64_t uniqueBytes, std::optional<records::Date> createdAt,
              std::string createdSince);

        // Identity in lists: the id with its repository:tag.
        std::string id() const;
        std::string displayName() const;
        // Without "sha256:", the first 12 characters.
        std::string shortID() const;
        std::optional<std::string> reference() const;
        std::vector<std::string> otherNames() const;
        bool isDangling() const { return repository == "<none>"; }
        bool isInUse() const { return containers > 0; }

        bool operator==(const Image&) const = default;
    };

    struct Container {
        std::string id{};
        std::string name{};
        std::string image{};
        std::string state{};
        std::string status{};
        std::uint64_t sizeBytes = 0;

        bool isRunning() const { return state == "running"; }
        bool operator==(const Container&) const = default;
    };

    struct Volume {
        std::string name{};
        // How many containers use it.
        std::int64_t links = 0;
        std::uint64_t sizeBytes = 0;

        bool isInUse() const { return links > 0; }
        // Docker names anonymous volumes with 64 hexadecimal digits.
        bool isAnonymous() const;
        bool operator==(const Volume&) const = default;
    };

    struct BuildCache {
        struct Entry {
            std::optional<records::Date> lastUsed{};
            std::uint64_t bytes = 0;
            // Docker's id of the record.
            std::string id{};
            bool operator==(const Entry&) const = default;
        };

        // Every record Docker listed.
        std::int64_t entries = 0;
        // The records not shared with images, as Docker sums them; shared ones are image layers.
        std::uint64_t totalBytes = 0;
        // The records that are neither in use nor shared.
        std::uint64_t reclaimableBytes = 0;
        std::vector<Entry> reclaimable{};
        // The ids of the records that are image layers (Docker's "Shared"): once their image
        // goes they stay behind as cache nothing uses.
        std::vector<std::string> imageLayers{};
        // Their sizes together: what removed images may leave behind as cache, at most.
        std::uint64_t imageLayerBytes = 0;
        // Reclaimable records that were layers of images Korvane removed. The engine can't tell
        // them from other cache, so the application marks them from what it saw before.
        std::set<std::string> ofRemovedImages{};

        // Entries last used at least `seconds` before `now`; entries without a date never qualify.
        std::vector<Entry> reclaimableUnusedFor(double seconds, records::Date now) const;
        // The reclaimable entries marked in `ofRemovedImages` that were used within `seconds`
        // before `now`: older ones are among reclaimableUnusedFor's.
        std::vector<Entry> leftByRemovedImages(double seconds, records::Date now) const;

        bool operator==(const BuildCache&) const = default;
    };

    // Docker's own sums per kind, as its summary prints them: the images' layers each counted
    // once however many images share them, and the build cache that isn't image layers.
    struct Totals {
        std::uint64_t images = 0;
        std::uint64_t containers = 0;
        std::uint64_t volumes = 0;
        std::uint64_t buildCache = 0;

        std::uint64_t sum() const;
        bool operator==(const Totals&) const = default;
    };

    // An image's layers, oldest first, with the bytes each adds.
    struct LayerStack {
        std::vector<std::string> layers{};
        std::vector<std::uint64_t> bytes{};
        bool operator==(const LayerStack&) const = default;
    };

    // Runs one command and answers its result; the readers use it so that tests and the
    // caller choose the PATH and the limits. It may be called from several threads at once.
    using Run = std::function<ToolCommandResult(const ToolCommand&)>;

    std::vector<Image> images{};
    std::vector<Container> containers{};
    std::vector<Volume> volumes{};
    BuildCache buildCache{};
    // The engine's display name ("OrbStack", "Docker Desktop", "Colima", "Rancher Desktop").
    std::optional<std::string> engine{};
    // Bytes of layers shared between images.
    std::uint64_t sharedBytes = 0;
    // Docker's summary; absent when it couldn't be read, and the sums are then the records' own.
    std::optional<Totals> totals{};
    // The bytes of the layers the images in use hold, each layer once; absent when their layer
    // lists couldn't be read.
    std::optional<std::uint64_t> inUseLayerBytes{};

    static constexpr std::string_view unreadableUsage =
        "Docker answered, but not with a listing of what it holds that Korvane can read.";

    // The disk usage (required), Docker's summary, the image names and the engine name, at
    // once; then the layer lists of the images in use. A failure when the disk usage fails or
    // gives no inventory, its message saying why (the tool's failure text, or unreadableUsage);
    // EPERM with the refusal's sentence when Korvane refused to run docker at all.
    static platform::Result<DockerInventory> read(const Run& run);
    static platform::Result<DockerInventory> read(const ToolCommandRunner& runner);

    // The disk-usage output. Merged standard error may stand before or after the JSON object,
    // so the object is the first one that begins a line; nothing when no line begins one, or
    // when that object has no list of images.
    static std::optional<DockerInventory> parse(std::string_view output);

    // A copy whose images also carry every name the image list gives for their id.
    DockerInventory withNames(std::string_view imageList) const;

    static std::optional<std::string> engineName(std::string_view info);

    // Docker's summary: `docker system df` with one JSON object per kind.
    static ToolCommand totalsCommand();
    // Nothing unless every kind is there with a size Docker's way of writing sizes can give.
    static std::optional<Totals> parseTotals(std::string_view output);
    static std::optional<Totals> readTotals(const Run& run);

    // The layer ids per image from `docker image inspect`, and the bytes per history entry
    // from `docker history` (newest first, entries that add no layer included); nothing when
    // the two don't fit together.
    static std::optional<LayerStack> layerStack(std::string_view layers, std::string_view history);
    // Each layer counted once: a layer is the same only on the same layers below it.
    static std::uint64_t layerBytes(const std::vector<LayerStack>& stacks);

    // Largest unique size first; equal sizes by name, then id.
    std::vector<Image> unusedImages() const;
    std::uint64_t unusedImageBytes() const;
    // Docker's own images figure when its summary was read.
    std::uint64_t totalImageBytes() const;
    // The layers of the images a container uses, each once, never more than the images' total.
    std::uint64_t inUseImageBytes() const;
    std::uint64_t totalBytes() const;
    std::uint64_t cleanableBytes() const;
    // Every record of the given images' ids, in inventory order.
    std::vector<Image> allNames(const std::vector<Image>& of) const;

    // Each image id counts once.
    static std::uint64_t uniqueBytes(const std::vector<Image>& images);

    // Removes the given images no container uses: by their names when an image has two or
    // more, else by id. Nothing when every one is in use.
    static std::optional<ToolCommand> removeCommand(const std::vector<Image>& images);

    // One removal per image no container uses, as removeCommand would take it, with the name
    // the user knows it by: its tags, or "Untagged image" and its short id.
    struct Removal {
        ToolCommand command;
        std::string name;
        bool operator==(const Removal&) const = default;
    };
    static std::vector<Removal> removals(const std::vector<Image>& images);

    // Why the engine refused to remove an image, in plain words ("is used by a running
    // container"); nothing for an answer it doesn't know.
    static std::optional<std::string> refusal(std::string_view output);

    // Prunes exactly the build-cache record with this id (Docker matches the filter as a
    // pattern, so it is anchored); nothing for an id that isn't Docker's letters and digits.
    // Docker never prunes a record in use or one an image still holds.
    static std::optional<ToolCommand> pruneCacheEntryCommand(std::string_view id);

    // The unique bytes of the given images whose removal the output reports.
    static std::uint64_t freed(std::string_view output, const std::vector<Image>& images);

    bool operator==(const DockerInventory&) const = default;
};

} // namespace korvane::devdata
