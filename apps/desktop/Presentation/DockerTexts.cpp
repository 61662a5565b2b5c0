/*
 * Turns a Docker inventory and the rows someone ticked into the words, byte figures and enabled
 * states of the Docker screen. Rows arrive as two lists, the safe lane's and the volumes, and a
 * row's kind decides whether it stands for an image to remove, a cache to prune or a volume to
 * delete. The bar and the removal dialog both take their figure from cleanBytes, so the same safe
 * rows without volumes show the same size in both places. The functions keep no state between
 * calls and don't run Docker themselves.
 */
#include "Presentation/DockerTexts.hpp"
#include "Presentation/DevDataCleaningPlan.hpp"

#include "korvane/devdata/ToolCommandResult.hpp"

#include "Models/DisplayFunctions.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane::desktop {

using devdata::DockerInventory;
using Row = DockerLanes::Row;

namespace {

// Adds without wrapping. The room left, `max - a`, can't underflow, so it is tested before the sum
// is made. With a = max - 5 and b = 10 the result stays at max, where a plain addition would give
// 4.
std::uint64_t add(std::uint64_t a, std::uint64_t b)
{
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t sum(const std::vector<Row>& rows)
{
    // Starts at 0, which is also the answer for no rows, and stays at the maximum once it gets
    // there.
    std::uint64_t total = 0;
    for (const auto& row : rows) total = add(total, row.bytes);
    return total;
}

std::string ending(std::size_t n)
{
    // Zero takes the plural as well: "0 volumes", "1 volume", "2 volumes".
    return n == 1 ? "" : "s";
}

bool hasBuildCache(const std::vector<Row>& safe)
{
    return std::any_of(safe.begin(), safe.end(), [](const Row& row) { return row.kind == DockerLanes::Kind::buildCache; });
}

bool hasCacheOfRemovedImages(const std::vector<Row>& safe)
{
    return std::any_of(safe.begin(), safe.end(),
                       [](const Row& row) { return row.kind == DockerLanes::Kind::removedImageCache; });
}

bool isCacheRow(const Row& row)
{
    return row.kind == DockerLanes::Kind::buildCache || row.kind == DockerLanes::Kind::removedImageCache;
}

bool hasImages(const std::vector<Row>& safe)
{
    return std::any_of(safe.begin(), safe.end(), [](const Row& row) { return row.kind == DockerLanes::Kind::image; });
}

} // namespace

// The build cache has no list to test here, so it counts through its bytes: three empty lists and
// a cache of 0 bytes mean an empty Docker.
bool DockerPageTexts::hasContent(const DockerInventory& inventory)
{
    return !inventory.images.empty() || !inventory.containers.empty() || !inventory.volumes.empty() ||
           inventory.buildCache.totalBytes > 0;
}

DockerPageTexts::State DockerPageTexts::state(const std::optional<DockerInventory>& inventory,
                                              std::optional<bool> isAvailable)
{
    // An inventory in hand wins over `isAvailable`, so its content stays on screen even when the
    // engine is reported as unavailable.
    if (inventory) return hasContent(*inventory) ? State::content : State::empty;
    // Comparing the optional with false keeps "unknown" apart from "no": an absent value isn't
    // equal to false and falls through to asking, as does true while there is no inventory yet.
    if (isAvailable == false) return State::notRunning;
    return State::asking;
}

std::string DockerPageTexts::unavailableTitle(const std::optional<std::string>& engineNote)
{
    if (engineNote && devdata::ToolCommandResult::isRefusal(*engineNote)) return refusedTitle;
    return notRunningTitle;
}

std::string DockerPageTexts::notRunningDetail(const std::optional<std::string>& engineNote)
{
    // An empty note is treated like a missing one, so the detail is never blank.
    if (engineNote && !engineNote->empty()) return *engineNote;
    return "Start the Docker Engine or Docker Desktop, then try again. Korvane asks Docker what it holds — it never "
           "reads its disk directly.";
}

std::string DockerPageTexts::everyItemTitle(bool showsEveryItem)
{
    return showsEveryItem ? "Overview" : "Every item";
}

std::string DockerPageTexts::everyItemHelp(bool showsEveryItem)
{
    return showsEveryItem ? "Back to the lanes" : "Every image, container, volume and build cache, as a list";
}

// Sorts the ticked rows into what the clean needs to know, going by each row's kind. A volume can
// enter the request only through the second list: a volume row among the safe ones is passed over,
// and so is any other kind among the volumes. The sets fold repeated ids into one.
DockerPageTexts::CleanRequest DockerPageTexts::cleanRequest(const std::vector<Row>& safe,
                                                            const std::vector<Row>& volumes)
{
    CleanRequest request;
    for (const auto& row : safe) {
        // The build-cache row is a prune of its own, never an image to remove.
        if (row.kind == DockerLanes::Kind::buildCache) request.buildCache = true;
        else if (row.kind == DockerLanes::Kind::removedImageCache) request.cacheOfRemovedImages = true;
        else if (row.kind == DockerLanes::Kind::image) request.imageIDs.insert(row.id);
    }
    for (const auto& row : volumes)
        if (row.kind == DockerLanes::Kind::volume) request.volumeNames.insert(row.id);
    return request;
}

// Images are added up apart from the rest because only they may leave layers behind in the build
// cache. The image total goes through dockerImagesPromise and just its promised part counts, while
// cache rows and volumes count in full.
std::uint64_t DockerPageTexts::cleanBytes(const std::vector<Row>& safe, const std::vector<Row>& volumes,
                                          std::uint64_t layersInCache)
{
    std::uint64_t images = 0, rest = sum(volumes);
    for (const auto& row : safe)
        if (row.kind == DockerLanes::Kind::image) images = add(images, row.bytes);
        else rest = add(rest, row.bytes);
    return add(rest, DevDataCleaningPlan::dockerImagesPromise(images, layersInCache).promised());
}

DockerPageTexts::Bar DockerPageTexts::bar(const std::vector<Row>& safe, const std::vector<Row>& volumes,
                                          bool reliefRunning, std::uint64_t layersInCache)
{
    Bar bar;
    // Counts rows, so a build cache row is one selected thing whatever it holds.
    const auto count = safe.size() + volumes.size();
    bar.count = count == 0 ? std::string("Nothing selected") : std::to_string(count) + " selected";
    // The branches run from the most serious note to the plainest. One ticked volume is enough for
    // the deletion warning to replace the description of commands, even when images and cache are
    // ticked too.
    if (!volumes.empty()) {
        bar.note = std::to_string(volumes.size()) + " volume" + ending(volumes.size()) +
                   " included — volumes are deleted, not moved to the Trash.";
    } else if (hasCacheOfRemovedImages(safe)) {
        // Builds the sentence from the kinds present. An image, the cache of removed images and
        // the build cache together read "Runs docker image rm for exactly these images, and docker
        // builder prune for the cache removed images left and build cache no build used in 7
        // days."
        std::string prunes = "the cache removed images left";
        if (hasBuildCache(safe)) prunes += " and build cache no build used in 7 days";
        bar.note = std::string("Runs ") + (hasImages(safe) ? "docker image rm for exactly these images, and " : "") +
                   "docker builder prune for " + prunes + ".";
    } else if (hasBuildCache(safe) && !hasImages(safe)) {
        // Build cache alone: no image command would run, so none is mentioned.
        bar.note = "Runs docker builder prune for build cache no build used in 7 days.";
    } else if (hasBuildCache(safe) || safe.empty()) {
        // Reached with build cache and images together, or with nothing ticked at all, when the
        // note explains both commands in advance.
        bar.note = "Runs docker image rm for exactly these images, and docker builder prune for build cache no build "
                   "used in 7 days.";
    } else {
        // Safe rows are ticked but none of them is a cache, so no prune is announced.
        bar.note = "Runs docker image rm for exactly these.";
    }
    const auto bytes = cleanBytes(safe, volumes, layersInCache);
    // The figure is left out at 0 bytes, but the button's state depends on the row count: rows
    // that promise nothing for certain can still be cleaned, under the plain title "Clean".
    bar.title = bytes > 0 ? "Clean " + byteText(bytes) : std::string("Clean");
    // A relief run that is under way blocks the button whatever is ticked.
    bar.isEnabled = count >= 1 && !reliefRunning;
    return bar;
}

DockerPageTexts::VolumeDialog DockerPageTexts::volumeDialog(const std::vector<Row>& volumes)
{
    std::vector<std::string> names;
    // The names shown are the row ids, the same values cleanRequest hands on as volume names, so
    // the dialog names exactly what is requested.
    for (const auto& row : volumes) names.push_back(row.id);
    return {"Remove " + std::to_string(volumes.size()) + " Docker volume" + ending(volumes.size()) + " for good?",
            "Remove " + byteText(sum(volumes)) + " of Volumes",
            list(names) + ". Volumes can hold databases and uploads. They don't go to the Trash, so Put Back can't "
                          "bring them back. Docker refuses any volume a container is using."};
}

// The counterpart of volumeDialog for the safe lane. It builds three things from the same rows:
// the names for the message, the phrase for the title, and the bytes that may stay behind as
// cache.
DockerPageTexts::VolumeDialog DockerPageTexts::removalDialog(const std::vector<Row>& safe, std::uint64_t layersInCache)
{
    std::vector<std::string> names;
    std::size_t images = 0;
    for (const auto& row : safe) {
        // Images are counted separately because `names` also holds the cache rows, and the title
        // must not call those images.
        if (row.kind == DockerLanes::Kind::image) ++images;
        if (row.kind == DockerLanes::Kind::buildCache) names.push_back("build cache");
        else if (row.kind == DockerLanes::Kind::removedImageCache) names.push_back("build cache of removed images");
        else names.push_back(row.name);
    }
    std::string what;
    if (images > 0) what = std::to_string(images) + " Docker image" + ending(images);
    // Either cache kind, or both, adds the phrase once. Two images with a cache row give "2 Docker
    // images and the build cache"; a cache row alone gives "the Docker build cache".
    if (hasBuildCache(safe) || hasCacheOfRemovedImages(safe)) what += images > 0 ? " and the build cache" : "the Docker build cache";
    // This is the full size of the images, before any split, because dockerImagesPromise itself
    // works out which part may stay.
    std::uint64_t imageBytes = 0;
    for (const auto& row : safe)
        if (row.kind == DockerLanes::Kind::image) imageBytes = add(imageBytes, row.bytes);
    std::string message = list(names) + ". They don't go to the Trash, so Put Back can't bring them back; Docker "
                                        "downloads or builds them again when they are needed.";
    // The extra sentence appears only when some image bytes may remain, so a button figure smaller
    // than the images' listed size is explained.
    if (const auto mayStay = DevDataCleaningPlan::dockerImagesPromise(imageBytes, layersInCache).mayStay; mayStay > 0)
        message += " " + DevDataCleaningPlan::cacheMayKeepText(mayStay);
    // The figure of the bar's Clean: what surely goes, none when nothing surely does.
    const auto bytes = cleanBytes(safe, {}, layersInCache);
    return {"Remove " + what + " for good?", bytes > 0 ? "Remove " + byteText(bytes) : std::string("Remove"), message};
}

// Five names a to e give "a, b, c and 2 more", three give "a, b, c", and none give an empty text.
std::string DockerPageTexts::list(const std::vector<std::string>& names)
{
    std::string text;
    const std::size_t shown = std::min<std::size_t>(names.size(), 3);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) text += ", ";
        text += names[i];
    }
    // The test also protects the subtraction, which would wrap around for fewer than three names.
    if (names.size() > 3) text += " and " + std::to_string(names.size() - 3) + " more";
    return text;
}

std::vector<DockerCardTexts::Part> DockerCardTexts::usageParts(const DockerLanes& lanes)
{
    // A lane of 0 bytes still gets its part, so callers receive the same three ids in the same
    // order.
    return {{"in-use", "In use", lanes.inUseBytes},
            {"safe", "Safe to remove", lanes.safeBytes},
            {"check", "Check first", lanes.checkBytes}};
}

std::string DockerCardTexts::readOut(const std::vector<charts::TrendPoint>& twoWeeks,
                                     std::optional<std::uint64_t> current)
{
    // The engine's reading is newer than any daily sample.
    if (current) return byteText(*current) + " now";
    // With neither a reading nor a sample there is nothing to state, and the text is empty rather
    // than "0".
    if (twoWeeks.empty()) return {};
    // The last element is taken as the newest, so the series has to come oldest first. A negative
    // value is raised to 0 before the cast, because converting it to an unsigned number would give
    // a huge size.
    const double value = std::max(twoWeeks.back().value, 0.0);
    return byteText(static_cast<std::uint64_t>(std::llround(value))) + " now";
}

std::string DockerCardTexts::reclaimableNote(bool reclaimable)
{
    // The text starts with a space so it can follow another sentence directly; the empty one
    // leaves that sentence as it is.
    return reclaimable ? " Cache no build used in 7 days is in Safe to remove." : "";
}

DockerLaneTexts::Config DockerLaneTexts::config(Lane lane)
{
    // The values are matched to Config by position: title, symbol, tint, detail, footer, accent,
    // empty text. A new field in the middle of Config would shift them. Only the safe lane is
    // accented and only the check lane has a tint and a footer.
    switch (lane) {
    case Lane::safe:
        return {"Safe to remove", std::nullopt, false, "Nothing uses these. Docker pulls or rebuilds them when needed.",
                std::nullopt, true, "Nothing to clean: every image is in use and no build cache is spare."};
    case Lane::check:
        return {"Check first",
                "exclamationmark.triangle.fill",
                true,
                "Volumes no container is attached to. They can hold old databases, so none is ticked for you.",
                "Removed volumes don't go to the Trash. Tick only one you're sure about; you'll be asked again.",
                false,
                "Every volume is attached to a container."};
    case Lane::kept: break;
    }
    return {"Keeps running", "lock.fill", false, "Korvane never touches these.", std::nullopt, false,
            "Nothing in use right now."};
}

std::optional<std::string> DockerLaneTexts::showAllTitle(std::size_t rows, bool showsAll)
{
    // Eight rows fit without a button; nine give "Show all 9", which turns into "Show fewer" once
    // they are open.
    if (rows <= limit) return std::nullopt;
    return showsAll ? std::string("Show fewer") : "Show all " + std::to_string(rows);
}

bool DockerLaneTexts::isMonospaced(Lane lane, const Row& row)
{
    switch (lane) {
    // Cache rows carry plain wording rather than an identifier, so in this lane they are the ones
    // kept out of the monospaced font.
    case Lane::safe: return !isCacheRow(row);
    case Lane::check: return true;
    case Lane::kept: break;
    }
    return false;
}

std::string DockerEveryItemTexts::tabTitle(DockerEveryItem::Tab tab)
{
    switch (tab) {
    case DockerEveryItem::Tab::images: return "Images";
    case DockerEveryItem::Tab::containers: return "Containers";
    case DockerEveryItem::Tab::volumes: return "Volumes";
    case DockerEveryItem::Tab::buildCache: break;
    }
    return "Build cache";
}

std::string DockerEveryItemTexts::statusTitle(DockerEveryItem::Status status)
{
    using S = DockerEveryItem::Status;
    switch (status) {
    case S::unused: return "Unused";
    case S::inUse: return "In use";
    case S::running: return "Running";
    case S::stopped: return "Stopped";
    case S::unattached: return "Unattached";
    case S::recent: break;
    }
    return "Recent";
}

// The two sets have opposite defaults. A safe item is ticked until its id is put in `deselected`,
// while a volume is unticked until its id is put in `tickedVolumes`, so with both sets empty no
// volume is ticked.
bool DockerEveryItemTexts::isTicked(const DockerEveryItem::Item& item, const std::set<std::string>& deselected,
                                    const std::set<std::string>& tickedVolumes)
{
    switch (item.tick) {
    case DockerEveryItem::Tick::safe: return !deselected.contains(item.id);
    case DockerEveryItem::Tick::volume: return tickedVolumes.contains(item.id);
    // A locked item stays unticked even if its id has found its way into one of the sets.
    case DockerEveryItem::Tick::locked: break;
    }
    return false;
}

std::string dockerRowAccessibleName(const std::string& name, std::uint64_t bytes, const std::string& status,
                                    std::optional<bool> ticked)
{
    std::string text = name;
    if (!status.empty()) text += ", " + status;
    text += ", " + byteText(bytes);
    // An absent value adds nothing, so a row without a checkbox isn't read out as "not ticked".
    if (ticked) text += *ticked ? ", ticked" : ", not ticked";
    return text;
}

// Works on its own copy and returns it, leaving the caller's set as it was. Adding an id that is
// present or erasing one that is absent changes nothing.
std::set<std::string> withTick(std::set<std::string> set, const std::string& id, bool inSet)
{
    if (inSet) set.insert(id);
    else set.erase(id);
    return set;
}

} // namespace korvane::desktop
