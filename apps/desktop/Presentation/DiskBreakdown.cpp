/*
 * Splits the used bytes of a disk among kinds of content such as applications, media and developer
 * data. placesOf looks up the size of the kinds' folders in the map, developerData and rebuildable
 * pick the paths whose bytes count whole, and make takes those and the nested folders out of the
 * folder around them. The order matters: rebuildable needs the developer paths, and the remainder
 * needs the other eight totals. rebuildableFinds runs the same selection, so its list matches the
 * folders behind the rebuildable total.
 */
#include "Presentation/DiskBreakdown.hpp"

#include <algorithm>

namespace korvane::desktop {

using devdata::DevDataMeasurement;
using devdata::DevDataProbe;
using devdata::DiskMap;
using devdata::GeneratedFolderFind;
using Kind = DiskBreakdown::Kind;

namespace {

// A folder that gives its own bytes to a kind, less what lies inside it.
struct Place {
    Kind kind;
    std::string path;
    // Size from the map with nested folders still in it; make subtracts what other places and
    // leaves claim.
    std::uint64_t bytes;
};

// Bytes counted at a path, whole: developer data and generated folders.
struct Leaf {
    std::string path;
    std::uint64_t bytes;
};

// The sizes come from separate measurements and can disagree, so the unsigned difference stops at
// 0 instead of wrapping: 5 less 8 gives 0.
std::uint64_t floored(std::uint64_t total, std::uint64_t less) { return total > less ? total - less : 0; }

// The first kind to claim a path keeps it, so the order of the add calls is a priority. Two places
// with one path would both count the same bytes, as neither lies below the other.
std::vector<Place> placesOf(const DiskMap& map, const ComputerPaths& paths)
{
    std::vector<Place> places;
    auto add = [&](Kind kind, const std::string& path) {
        if (path.empty()) return;
        if (std::any_of(places.begin(), places.end(), [&](const Place& place) { return place.path == path; })) return;
        // A folder the map holds no node for stays in whatever holds it.
        if (const auto* node = map.node(path)) places.push_back({kind, path, node->bytes});
    };
    add(Kind::trash, paths.trash);
    for (const auto& folder : paths.applicationFolders) add(Kind::apps, folder);
    for (const auto& folder : paths.libraryFolders) add(Kind::appData, folder);
    for (const auto& folder : paths.storeDataFolders) add(Kind::appData, folder);
    for (const auto& folder : paths.mediaFolders) add(Kind::media, folder);
    for (const auto& folder : paths.systemToolFolders) add(Kind::systemTools, folder);
    // Home comes last, so a folder listed above that equals home keeps its own kind.
    add(Kind::documents, paths.home);
    return places;
}

bool insideAnyPlace(std::string_view path, const std::vector<Place>& places)
{
    return std::any_of(places.begin(), places.end(), [&](const Place& place) { return isInside(path, place.path); });
}

struct DeveloperData {
    // Measured where the map can place it.
    std::vector<Leaf> placed;
    // Counted in developer data but taken from no other kind: probes the map holds no folder of.
    std::uint64_t unplaced = 0;
};

DeveloperData developerData(const DiskMap& map, const std::vector<DevDataMeasurement>& measurements,
                            const ComputerPaths& paths, const std::vector<Place>& places)
{
    DeveloperData out;
    for (const auto& measurement : measurements) {
        std::optional<std::string> at;
        if (measurement.target.probe) {
            // A probe has no location of its own here. Docker's is the first data folder the map
            // has a node for; any other probe goes to unplaced.
            if (*measurement.target.probe == DevDataProbe::docker)
                for (const auto& folder : paths.dockerDataFolders)
                    if (map.node(folder) != nullptr) {
                        at = folder;
                        break;
                    }
            if (!at) {
                out.unplaced += measurement.onDiskBytes;
                continue;
            }
        } else {
            // Only the first location decides; data outside every known folder counts nowhere.
            if (measurement.locations.empty()) continue;
            at = measurement.locations.front().standardized().path();
            // Data outside home and outside the kinds' folders is left to the remainder.
            if (!isInside(*at, paths.home) && !insideAnyPlace(*at, places)) continue;
        }
        // A target inside another one is part of the other's bytes already.
        if (std::any_of(out.placed.begin(), out.placed.end(), [&](const Leaf& leaf) { return isInside(*at, leaf.path); }))
            continue;
        // The reverse case: a wider target that arrives later replaces the narrower ones found
        // before it. The paths in placed therefore never contain one another, whatever the order
        // of the measurements.
        std::erase_if(out.placed, [&](const Leaf& leaf) { return isBelow(leaf.path, *at); });
        out.placed.push_back({*at, measurement.onDiskBytes});
    }
    return out;
}

std::vector<const GeneratedFolderFind*> rebuildable(const DiskMap& map, const ComputerPaths& paths,
                                                    const std::vector<Leaf>& developer)
{
    std::vector<std::string> notRebuildable = paths.libraryFolders;
    notRebuildable.insert(notRebuildable.end(), paths.storeDataFolders.begin(), paths.storeDataFolders.end());
    notRebuildable.insert(notRebuildable.end(), paths.applicationFolders.begin(), paths.applicationFolders.end());
    notRebuildable.push_back(paths.trash);
    // Developer data already counts these bytes, so a generated folder in it must not count them
    // again as rebuildable.
    for (const auto& leaf : developer) notRebuildable.push_back(leaf.path);

    std::vector<const GeneratedFolderFind*> out;
    for (const auto& find : map.generated) {
        if (!isInside(find.path, paths.home)) continue;
        if (std::any_of(notRebuildable.begin(), notRebuildable.end(),
                        [&](const std::string& folder) { return isInside(find.path, folder); }))
            continue;
        if (std::any_of(out.begin(), out.end(), [&](const auto* kept) { return isInside(find.path, kept->path); })) continue;
        // With a/node_modules/b/node_modules found first and a/node_modules second, the inner find
        // is dropped here and the outer one stays.
        std::erase_if(out, [&](const auto* kept) { return isBelow(kept->path, find.path); });
        out.push_back(&find);
    }
    return out;
}

} // namespace

// The pointers refer to elements of map.generated, so the map must outlive the result and stay
// unchanged while it is used.
std::vector<const GeneratedFolderFind*> rebuildableFinds(const DiskMap& map, const std::vector<DevDataMeasurement>& measurements,
                                                         const ComputerPaths& paths)
{
    auto places = placesOf(map, paths);
    return rebuildable(map, paths, developerData(map, measurements, paths, places).placed);
}

DiskBreakdown DiskBreakdown::make(const DiskMap& map, const std::vector<DevDataMeasurement>& measurements,
                                  std::uint64_t usedBytes, const records::FileURL& home)
{
    return make(map, measurements, usedBytes, ComputerPaths::forHome(home.standardized().path()));
}

DiskBreakdown DiskBreakdown::make(const DiskMap& map, const std::vector<DevDataMeasurement>& measurements,
                                  std::uint64_t usedBytes, const ComputerPaths& paths)
{
    auto places = placesOf(map, paths);
    const auto developer = developerData(map, measurements, paths, places);
    // A kind's folder inside developer data is part of that data.
    std::erase_if(places, [&](const Place& place) {
        // Strictly below: a folder at exactly the leaf's path stays and loses the leaf's bytes
        // further down. With 12 in the folder and 10 in the leaf, 2 remain for the folder's kind.
        return std::any_of(developer.placed.begin(), developer.placed.end(),
                           [&](const Leaf& leaf) { return isBelow(place.path, leaf.path); });
    });
    std::vector<Leaf> leaves = developer.placed;
    std::uint64_t rebuildableBytes = 0;
    for (const auto* find : rebuildable(map, paths, developer.placed)) {
        leaves.push_back({find->path, find->bytes});
        rebuildableBytes += find->bytes;
    }

    std::array<std::uint64_t, 9> totals{};
    // The enum value is the index, so the array size must match the number of kinds.
    auto at = [&](Kind kind) -> std::uint64_t& { return totals[static_cast<std::size_t>(kind)]; };
    at(Kind::rebuildable) = rebuildableBytes;
    for (const auto& leaf : developer.placed) at(Kind::developer) += leaf.bytes;
    // These bytes are subtracted from no place, as none is known to hold them, but they do make
    // the remainder smaller.
    at(Kind::developer) += developer.unplaced;

    for (const auto& place : places) {
        // What lies inside this folder and not inside a nested kind's folder, taken out once.
        auto nestedPlaceHolds = [&](std::string_view path, bool inclusive) {
            // A leaf at exactly a nested folder's path belongs to that folder, hence the inclusive
            // test. A place is tested strictly, or it would match itself and never be subtracted.
            return std::any_of(places.begin(), places.end(), [&](const Place& other) {
                return &other != &place && isBelow(other.path, place.path) &&
                       (inclusive ? isInside(path, other.path) : isBelow(path, other.path));
            });
        };
        std::uint64_t inside = 0;
        // Home 100 holds a library of 40, which holds a trash of 10 and a leaf of 5. Home loses
        // only the library's 40 and keeps 60, the library keeps 25 and the trash 10; with the
        // leaf's 5 that is 100 again.
        for (const auto& other : places)
            if (&other != &place && isBelow(other.path, place.path) && !nestedPlaceHolds(other.path, false)) inside += other.bytes;
        for (const auto& leaf : leaves)
            if (isInside(leaf.path, place.path) && !nestedPlaceHolds(leaf.path, true)) inside += leaf.bytes;
        // Several folders can share a kind, so their remainders add up.
        at(place.kind) += floored(place.bytes, inside);
    }

    std::uint64_t counted = 0;
    // Stops before the last element, which is Kind::other; that kind must stay last in the enum.
    // If the parts exceed usedBytes, the remainder is 0.
    for (std::size_t index = 0; index + 1 < totals.size(); ++index) counted += totals[index];
    at(Kind::other) = floored(usedBytes, counted);

    DiskBreakdown breakdown;
    breakdown.usedBytes = usedBytes;
    for (auto kind : records::allCases<Kind>()) breakdown.parts.push_back({kind, at(kind)});
    return breakdown;
}

std::uint64_t DiskBreakdown::bytes(Kind kind) const
{
    for (const auto& part : parts)
        if (part.kind == kind) return part.bytes;
    // Reached when parts has no entry for the kind, as in a default-constructed breakdown.
    return 0;
}

} // namespace korvane::desktop
