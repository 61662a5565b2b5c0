/*
 * Sorts what Docker holds into rows to remove, rows to check and rows to keep, and answers
 * questions about the ticked rows and the build-cache chart. The DockerLanes constructor does the
 * sorting and the totals once from an inventory; the selection methods then filter the stored rows
 * by id and kind. DockerEveryItem::items builds one tab's flat list from the inventory and the
 * finished lanes together, so both must come from the same inventory. Byte sums stop at the
 * largest 64-bit count instead of wrapping.
 */
#include "Presentation/DockerLanes.hpp"
#include "Presentation/DockerTexts.hpp"

#include "Models/DisplayFunctions.hpp"
#include "korvane/records/Text.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvane::desktop {

using devdata::DockerInventory;
using Row = DockerLanes::Row;
using Item = DockerEveryItem::Item;

namespace {

std::uint64_t add(std::uint64_t a, std::uint64_t b)
{
    // Compares before adding, because a + b would already have wrapped: max - a is the room left,
    // and a larger b gives the maximum.
    return b > std::numeric_limits<std::uint64_t>::max() - a ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

// Figures from different Docker listings need not agree, so a larger second value gives 0 and not
// a huge wrapped count.
std::uint64_t minus(std::uint64_t a, std::uint64_t b) { return a > b ? a - b : 0; }

std::string counted(std::size_t n, const std::string& noun) { return countedText(n, noun); }

// Every name any record of the image carries, in order: Docker's usage listing gives one tag per
// image, the image list the rest.
std::vector<std::string> namesOf(const DockerInventory& inventory, const std::string& imageID)
{
    std::vector<std::string> names;
    for (const auto& image : inventory.images) {
        if (image.imageID != imageID) continue;
        // The same name can appear in several records of one image, so a name is added only when
        // it is not in the list yet.
        if (auto own = image.reference(); own && std::find(names.begin(), names.end(), *own) == names.end())
            names.push_back(*own);
        for (const auto& name : image.names)
            if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    return names;
}

// The row's name shows every tag, so a removal by those names takes nothing the user didn't see.
std::string imageTitle(const DockerInventory& inventory, const DockerInventory::Image& image)
{
    const auto names = namesOf(inventory, image.imageID);
    if (names.empty()) return image.displayName();
    return joined(names, ", ");
}

// Largest first; equal sizes keep their order.
template <class T, class Size>
std::vector<T> largestFirst(std::vector<T> values, Size size)
{
    std::stable_sort(values.begin(), values.end(), [&](const T& a, const T& b) { return size(a) > size(b); });
    return values;
}

// Links of 0 or below land here and links of 1 or more in the attached row, so a volume is in
// exactly one of the two lanes.
std::vector<DockerInventory::Volume> unattachedVolumes(const DockerInventory& inventory)
{
    std::vector<DockerInventory::Volume> out;
    for (const auto& volume : inventory.volumes)
        if (volume.links <= 0) out.push_back(volume);
    return largestFirst(std::move(out), [](const auto& volume) { return volume.sizeBytes; });
}

// Whole days from the start of one day to the start of another; rounding absorbs a daylight-saving hour.
long daysBetween(records::Date from, records::Date to, const ActivityCalendar& calendar)
{
    const double seconds = calendar.startOfDay(to).timeIntervalSince(calendar.startOfDay(from));
    // A day of 23 hours has 82,800 seconds, or 0.96 days, which rounds to 1; cutting off the
    // fraction would give 0.
    return std::lround(seconds / 86'400);
}

std::optional<double> lastValueOn(const std::vector<charts::TrendPoint>& points, records::Date day,
                                  const ActivityCalendar& calendar)
{
    std::optional<double> value;
    for (const auto& point : points)
        if (calendar.isSameDay(point.date, day)) value = point.value;
    return value;
}

} // namespace

std::string DockerLanes::shortVolumeName(const DockerInventory::Volume& volume)
{
    if (!volume.isAnonymous()) return volume.name;
    // Relies on an anonymous name having at least four characters, as size() - 4 is unsigned. A
    // name that begins with 3f9a and ends with c01d becomes 3f9a…c01d.
    return volume.name.substr(0, 4) + "…" + volume.name.substr(volume.name.size() - 4);
}

DockerLanes::DockerLanes(const DockerInventory& inventory, records::Date now)
{
    // A safe row of build-cache entries, "<n> entries <why>", when they hold anything; their bytes.
    auto cacheRow = [&](const std::vector<DockerInventory::BuildCache::Entry>& entries, std::string id,
                        std::string name, const std::string& why, Kind kind) {
        std::uint64_t bytes = 0;
        for (const auto& entry : entries) bytes = add(bytes, entry.bytes);
        // Entries that add up to 0 bytes get no row, but the sum is still returned, since the
        // totals below need it.
        if (bytes > 0)
            safe.push_back({std::move(id), std::move(name),
                            std::to_string(entries.size()) + " entr" + (entries.size() == 1 ? "y " : "ies ") + why,
                            bytes, kind});
        return bytes;
    };
    // The order of these calls and the loop after them is the order of the rows in the safe lane.
    const auto oldBytes = cacheRow(inventory.buildCache.reclaimableUnusedFor(weekSeconds, now), "build-cache",
                                   "Build cache · 7+ days", "no build used in a week", Kind::buildCache);
    // Recent cache is kept for the builds under way, except what removed images left behind.
    const auto leftBytes = cacheRow(inventory.buildCache.leftByRemovedImages(weekSeconds, now), "removed-image-cache",
                                    "Removed images' cache", "Docker kept when their images went",
                                    Kind::removedImageCache);
    std::set<std::string> seen;
    for (const auto& image : inventory.unusedImages()) {
        // An image can have several records. The first one makes the row and gives its bytes;
        // imageTitle collects the names from all of them.
        if (!seen.insert(image.imageID).second) continue;
        safe.push_back({image.imageID, imageTitle(inventory, image),
                        image.createdSince.empty() ? std::string("Image") : "Image · created " + image.createdSince,
                        image.uniqueBytes, Kind::image});
    }

    for (const auto& volume : unattachedVolumes(inventory)) {
        // The row's id is the full name, because the shortened title of an anonymous volume need
        // not be unique.
        check.push_back({volume.name, shortVolumeName(volume),
                         volume.isAnonymous() ? "Anonymous volume · no container attached"
                                              : "Named volume · no container attached",
                         volume.sizeBytes, Kind::volume});
    }

    std::vector<std::string> runningNames;
    std::uint64_t runningBytes = 0;
    std::size_t stoppedCount = 0;
    std::uint64_t stoppedBytes = 0;
    // Running and stopped containers become one summary row each, and no container enters the safe
    // or check lane.
    for (const auto& container : inventory.containers) {
        if (container.isRunning()) {
            runningNames.push_back(container.name);
            runningBytes = add(runningBytes, container.sizeBytes);
        } else {
            ++stoppedCount;
            stoppedBytes = add(stoppedBytes, container.sizeBytes);
        }
    }
    if (!runningNames.empty())
        kept.push_back({"running", counted(runningNames.size(), "running container"), DockerPageTexts::list(runningNames),
                        runningBytes});
    if (stoppedCount > 0)
        kept.push_back({"stopped", counted(stoppedCount, "stopped container"), "Kept with the changes made inside them",
                        stoppedBytes});

    std::vector<std::string> inUseNames;
    for (const auto& image : inventory.images) {
        if (image.containers <= 0) continue;
        auto names = namesOf(inventory, image.imageID);
        // An image without any name still has to show up in the list, so its display name stands
        // in.
        if (names.empty()) names.push_back(image.displayName());
        for (auto& name : names)
            if (std::find(inUseNames.begin(), inUseNames.end(), name) == inUseNames.end()) inUseNames.push_back(name);
    }
    // The layers the images in use hold, each once; what is left of the images' total is layers
    // only unused images share, which go once every image holding them has gone.
    const std::uint64_t inUseImages = inventory.inUseImageBytes();
    // With images of 10 GB in total, 3 GB unused and 6 GB in use, 1 GB is left as shared layers.
    // The limit below is then 10 MB, so this rest stays, while one of 4 MB would be dropped.
    std::uint64_t sharedByUnused = minus(minus(inventory.totalImageBytes(), inventory.unusedImageBytes()), inUseImages);
    // Docker writes its sizes to four figures: a rest within that is no layer.
    if (sharedByUnused <= inventory.totalImageBytes() / 1000) sharedByUnused = 0;
    if (!inUseNames.empty()) kept.push_back({"images", "Images in use", DockerPageTexts::list(inUseNames), inUseImages});
    if (sharedByUnused > 0)
        kept.push_back({"shared-layers", "Layers images share", "Unused images hold them together", sharedByUnused});

    const auto& cache = inventory.buildCache;
    // The comparison also guards the unsigned subtraction in the row.
    if (cache.totalBytes > cache.reclaimableBytes)
        kept.push_back({"cache", "Build cache in use", "Builds reference it", cache.totalBytes - cache.reclaimableBytes});
    // Both cache rows of the safe lane come out of the reclaimable bytes, so no entry shows up as
    // recent too. With 8 GB reclaimable, 5 GB old and 1 GB left by removed images, 2 GB are
    // recent.
    if (const auto recent = minus(cache.reclaimableBytes, add(oldBytes, leftBytes)); recent > 0)
        kept.push_back({"recent-cache", "Recent build cache", "Used in the last 7 days", recent});

    std::vector<std::string> attachedNames;
    std::uint64_t attachedBytes = 0;
    for (const auto& volume : inventory.volumes) {
        if (volume.links < 1) continue;
        attachedNames.push_back(shortVolumeName(volume));
        attachedBytes = add(attachedBytes, volume.sizeBytes);
    }
    if (!attachedNames.empty())
        kept.push_back({"volumes", counted(attachedNames.size(), "attached volume"), DockerPageTexts::list(attachedNames),
                        attachedBytes});

    totalBytes = inventory.totalBytes();
    // The image part is the inventory's figure and not the sum of the image rows. It is the same
    // figure subtracted for sharedByUnused, so those shared layers are not promised as safe bytes.
    safeBytes = add(add(inventory.unusedImageBytes(), oldBytes), leftBytes);
    for (const auto& row : check) checkBytes = add(checkBytes, row.bytes);
    // What something uses: recent build cache Docker counts as reclaimable, and layers only
    // unused images share, are not.
    std::uint64_t used = 0;
    // Matches the fixed ids given to the rows above, so an id must change in both places.
    for (const auto& row : kept)
        if (row.id != "recent-cache" && row.id != "shared-layers") used = add(used, row.bytes);
    // Capped at what the safe and check bytes leave of the total, so the in-use share cannot push
    // the sum past it. With 20 in total, 8 safe, 5 to check and 9 used, the result is 7. The inner
    // min keeps the subtraction from wrapping when safe and check alone exceed the total.
    inUseBytes = std::min(used, totalBytes - std::min(add(safeBytes, checkBytes), totalBytes));
}

// The set names what to leave out, so an empty set selects the whole lane, and a row that is new
// after a refresh starts out ticked.
std::vector<Row> DockerLanes::selected(const std::set<std::string>& excluding) const
{
    std::vector<Row> rows;
    for (const auto& row : safe)
        if (!excluding.contains(row.id)) rows.push_back(row);
    return rows;
}

// The opposite default: the set names what to take, so an empty set selects nothing. A ticked id
// without a row in the lane is ignored.
std::vector<Row> DockerLanes::selectedVolumes(const std::set<std::string>& ticked) const
{
    std::vector<Row> rows;
    for (const auto& row : check)
        if (ticked.contains(row.id)) rows.push_back(row);
    return rows;
}

std::vector<std::string> DockerLanes::selectedImageIDs(const std::set<std::string>& excluding) const
{
    std::vector<std::string> ids;
    for (const auto& row : selected(excluding))
        if (row.kind == Kind::image) ids.push_back(row.id);
    return ids;
}

bool DockerLanes::selectsBuildCache(const std::set<std::string>& excluding) const
{
    const auto rows = selected(excluding);
    // The two cache rows are tested by kind, separately, so unticking one leaves the other
    // selected.
    return std::any_of(rows.begin(), rows.end(), [](const Row& row) { return row.kind == Kind::buildCache; });
}

bool DockerLanes::selectsCacheOfRemovedImages(const std::set<std::string>& excluding) const
{
    const auto rows = selected(excluding);
    return std::any_of(rows.begin(), rows.end(), [](const Row& row) { return row.kind == Kind::removedImageCache; });
}

std::optional<double> DockerLanes::todayChange(const std::vector<charts::TrendPoint>& points, records::Date now,
                                               const ActivityCalendar& calendar)
{
    const auto yesterday = calendar.dayBefore(calendar.startOfDay(now));
    // The calendar may have no earlier day to give; the change is then unknown, which callers can
    // tell apart from a change of 0.
    if (!yesterday) return std::nullopt;
    const auto today = lastValueOn(points, now, calendar);
    const auto before = lastValueOn(points, *yesterday, calendar);
    if (!today || !before) return std::nullopt;
    return *today - *before;
}

std::vector<charts::TrendPoint> DockerLanes::lastTwoWeeks(const std::vector<charts::TrendPoint>& points,
                                                          records::Date now, const ActivityCalendar& calendar)
{
    auto start = calendar.startOfDay(now);
    // Thirteen steps back plus today make 14 days: from the 20th the window starts on the 7th.
    // Stepping by calendar day keeps the start at the beginning of a day when the clocks change,
    // which a fixed number of seconds would not.
    for (int day = 0; day < 13; ++day) {
        auto earlier = calendar.dayBefore(start);
        if (!earlier) break;
        start = calendar.startOfDay(*earlier);
    }
    std::vector<charts::TrendPoint> kept;
    for (const auto& point : points)
        if (point.date >= start) kept.push_back(point);
    return kept;
}

std::string DockerLanes::axisStart(std::optional<records::Date> date, records::Date now, const ActivityCalendar& calendar)
{
    // A missing date counts as 0 days and reads "Today", as does a date after now, whose count is
    // negative.
    const long days = date ? daysBetween(*date, now, calendar) : 0;
    if (days < 1) return "Today";
    if (days == 1) return "Yesterday";
    // The oldest day lastTwoWeeks keeps is 13 days back, so a full window reads "2 weeks ago", and
    // 2 to 12 days are written as a number.
    if (days > 12) return "2 weeks ago";
    return std::to_string(days) + " days ago";
}

std::string DockerLanes::changeText(double change)
{
    // The sign is taken off here because the count is unsigned; the text gets it back from change
    // below. The negated comparison also sends NaN to the largest count, as converting NaN or a
    // value too large to an integer is undefined.
    const double magnitude = std::fabs(change);
    // Whole bytes; anything beyond 64 bits reads as the largest count.
    const std::uint64_t bytes = !(magnitude < 18'446'744'073'709'551'615.0)
                                    ? std::numeric_limits<std::uint64_t>::max()
                                    : static_cast<std::uint64_t>(magnitude);
    // The fraction is cut off before this test, so a change of 999,999.7 bytes still reads as no
    // change.
    if (bytes < 1'000'000) return "No change today";
    return std::string(change > 0 ? "+" : "\u2212") + records::formatByteCount(bytes) + " today";
}

std::vector<Item> DockerEveryItem::items(Tab tab, const DockerInventory& inventory, const DockerLanes& lanes)
{
    std::vector<Item> out;
    // Finds a row of the kept lane by its fixed id. The null result is a normal case: the
    // constructor leaves out rows without bytes.
    auto keptRow = [&](std::string_view id) -> const Row* {
        auto it = std::find_if(lanes.kept.begin(), lanes.kept.end(), [&](const Row& row) { return row.id == id; });
        return it == lanes.kept.end() ? nullptr : &*it;
    };

    switch (tab) {
    case Tab::images: {
        // Unused images come from the safe lane and not from the inventory, so their ids are the
        // ones the selection methods compare.
        for (const auto& row : lanes.safe)
            if (row.kind == DockerLanes::Kind::image)
                out.push_back({row.id, row.name, row.detail, Status::unused, row.bytes, Tick::safe, true});
        std::vector<DockerInventory::Image> inUse;
        for (const auto& image : inventory.images)
            if (image.containers > 0) inUse.push_back(image);
        std::set<std::string> seen;
        // Sorting comes before the duplicates are dropped, so the record with the largest unique
        // size stands for its image. Equal sizes go by title.
        std::stable_sort(inUse.begin(), inUse.end(), [&](const auto& a, const auto& b) {
            if (a.uniqueBytes != b.uniqueBytes) return a.uniqueBytes > b.uniqueBytes;
            return imageTitle(inventory, a) < imageTitle(inventory, b);
        });
        for (const auto& image : inUse) {
            if (!seen.insert(image.imageID).second) continue;
            out.push_back({image.imageID, imageTitle(inventory, image),
                           std::to_string(image.containers) + " container" + (image.containers == 1 ? "" : "s"),
                           Status::inUse, image.uniqueBytes, Tick::locked, true});
        }
        break;
    }
    case Tab::containers: {
        // A copy, as the inventory is const and the sort changes the order.
        auto containers = inventory.containers;
        std::stable_sort(containers.begin(), containers.end(), [](const auto& a, const auto& b) {
            if (a.isRunning() != b.isRunning()) return a.isRunning();
            return a.name < b.name;
        });
        for (const auto& container : containers)
            out.push_back({container.id, container.name, container.image + " · " + container.status,
                           container.isRunning() ? Status::running : Status::stopped, container.sizeBytes,
                           Tick::locked, true});
        break;
    }
    case Tab::volumes: {
        // These rows are already largest first from unattachedVolumes, so only the attached
        // volumes are sorted here.
        for (const auto& row : lanes.check)
            out.push_back({row.id, row.name, row.detail, Status::unattached, row.bytes, Tick::volume, true});
        std::vector<DockerInventory::Volume> attached;
        for (const auto& volume : inventory.volumes)
            if (volume.links >= 1) attached.push_back(volume);
        for (const auto& volume : largestFirst(std::move(attached), [](const auto& volume) { return volume.sizeBytes; }))
            out.push_back({volume.name, DockerLanes::shortVolumeName(volume),
                           "Used by " + std::to_string(volume.links) + " container" + (volume.links == 1 ? "" : "s"),
                           Status::inUse, volume.sizeBytes, Tick::locked, true});
        break;
    }
    case Tab::buildCache: {
        // Both removable cache rows can appear here, and their ids match the safe lane so that
        // ticks apply to both views.
        for (const auto& row : lanes.safe)
            if (row.kind == DockerLanes::Kind::buildCache || row.kind == DockerLanes::Kind::removedImageCache)
                out.push_back({row.id, row.name, row.detail, Status::unused, row.bytes, Tick::safe, false});
        // The next two rows are locked: cache that builds reference, then recent cache, which has
        // a status of its own because nothing is said to use it.
        if (const auto* row = keptRow("cache"))
            out.push_back({row->id, row->name, row->detail, Status::inUse, row->bytes, Tick::locked, false});
        if (const auto* row = keptRow("recent-cache"))
            out.push_back({row->id, row->name, row->detail, Status::recent, row->bytes, Tick::locked, false});
        break;
    }
    }
    return out;
}

std::string_view rawValue(DockerEveryItem::Tab tab)
{
    // There is no default label, so a new tab needs its own case here and in items.
    switch (tab) {
    case DockerEveryItem::Tab::images: return "Images";
    case DockerEveryItem::Tab::containers: return "Containers";
    case DockerEveryItem::Tab::volumes: return "Volumes";
    case DockerEveryItem::Tab::buildCache: return "Build cache";
    }
    return "";
}

std::string_view rawValue(DockerEveryItem::Status status)
{
    // These are the texts for the status that items sets on its rows; a new status needs a case
    // here.
    switch (status) {
    case DockerEveryItem::Status::unused: return "Unused";
    case DockerEveryItem::Status::inUse: return "In use";
    case DockerEveryItem::Status::running: return "Running";
    case DockerEveryItem::Status::stopped: return "Stopped";
    case DockerEveryItem::Status::unattached: return "Unattached";
    case DockerEveryItem::Status::recent: return "Recent";
    }
    return "";
}

} // namespace korvane::desktop
