/*
 * Supplies the details behind two views of the disk: what makes up each kind of the breakdown, and
 * which cleanups to mark on the free-space line. For a kind, entries are gathered from the disk
 * map, the measurements or the inventory, and a shared ending drops empty ones, sorts by size and
 * cuts to the limit. The folder lists in ComputerPaths settle which kind a folder belongs to, so a
 * listing by folder has to leave out those of other kinds. The markers are computed separately,
 * from cleanup receipts and free-space points matched by calendar day.
 */
#include "Presentation/ComputerMap.hpp"

#include "Models/DisplayFunctions.hpp"

#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>

#include <algorithm>
#include <map>
#include <memory>

namespace korvane::desktop::ComputerMap {

using devdata::DiskMap;
using devdata::DiskMapNode;
using Kind = DiskBreakdown::Kind;
using records::CleanupStatus;
using records::Date;
using records::FileURL;

namespace {

Contributor fromNode(const DiskMapNode& node) { return {node.name, node.bytes, node.url()}; }

// Paths without a node in the map are passed over, so a folder that doesn't exist on this computer
// gives no entry.
void addNodes(std::vector<Contributor>& out, const DiskMap& map, const std::vector<std::string>& paths)
{
    for (const auto& path : paths)
        if (const auto* node = map.node(path)) out.push_back(fromNode(*node));
}

// Goes one level deep only; the size of a child already stands for what lies below it. The skip
// function returns true for a child to leave out.
template <class Skip>
void addChildren(std::vector<Contributor>& out, const DiskMap& map, const std::string& path, Skip skip)
{
    const auto* node = map.node(path);
    if (node == nullptr) return;
    for (const auto& child : node->children)
        if (!skip(child)) out.push_back(fromNode(child));
}

// The folders of every other kind, which the documents and the data folders leave to them.
std::vector<std::string> otherKindFolders(const ComputerPaths& paths)
{
    // The downloads and document folders are not added here, which is why they appear among the
    // documents when home is listed.
    std::vector<std::string> out = paths.libraryFolders;
    out.insert(out.end(), paths.storeDataFolders.begin(), paths.storeDataFolders.end());
    out.insert(out.end(), paths.applicationFolders.begin(), paths.applicationFolders.end());
    out.insert(out.end(), paths.mediaFolders.begin(), paths.mediaFolders.end());
    out.push_back(paths.trash);
    return out;
}

std::string compactPath(const std::string& path, const ComputerPaths& paths)
{
    // With home "/home/u", the path "/home/u/apps" becomes "~/apps". The test for an empty home
    // matters because substr(0) would put the tilde before the whole path.
    if (!paths.home.empty() && isBelow(path, paths.home)) return "~" + path.substr(paths.home.size());
    return path;
}

// What the breakdown counts as applications beside the applications themselves: an entry of
// /opt or ~/Applications that no application is, and the rest of any other application folder
// (runtimes, shared libraries, /usr/local) once its applications are taken off.
void addUnclaimedApplicationFolders(std::vector<Contributor>& out, const DiskMap& map, const devdata::AppInventory& inventory,
                                    const ComputerPaths& paths)
{
    const std::string unclaimed = " (no app claims it)";
    // Sums the bundles located in a folder; their data is left out because it belongs to the
    // application data kind.
    auto claimedBytesIn = [&](const std::string& folder) {
        std::uint64_t bytes = 0;
        for (const auto& app : inventory.apps)
            if (isInside(app.url.standardized().path(), folder)) bytes += app.bundleBytes;
        return bytes;
    };
    for (const auto& folder : paths.applicationFolders) {
        const auto* node = map.node(folder);
        if (node == nullptr) continue;
        const bool perEntry = std::find(paths.ownApplicationFolders.begin(), paths.ownApplicationFolders.end(), folder) !=
                              paths.ownApplicationFolders.end();
        if (perEntry) {
            // The second test is not redundant: an application whose bundle measures zero adds no
            // claimed bytes, yet its entry is still claimed and must not be listed as unclaimed.
            for (const auto& child : node->children)
                if (claimedBytesIn(child.path) == 0 &&
                    std::none_of(inventory.apps.begin(), inventory.apps.end(),
                                 [&](const devdata::InstalledApp& app) { return isInside(app.url.standardized().path(), child.path); }))
                    out.push_back({child.name + unclaimed, child.bytes, child.url()});
            continue;
        }
        const auto claimed = claimedBytesIn(folder);
        // Also keeps the unsigned subtraction below from wrapping when the applications measure
        // more than the folder. A 5 GB folder with 3 GB claimed gives a "Rest of" entry of 2 GB;
        // with nothing claimed it is listed whole under its plain path.
        if (node->bytes <= claimed) continue;
        out.push_back({(claimed > 0 ? "Rest of " : "") + compactPath(folder, paths) + unclaimed, node->bytes - claimed,
                       node->url()});
    }
}

} // namespace

std::vector<Contributor> contributors(Kind kind, const DiskMap& map, const std::vector<devdata::DevDataMeasurement>& measurements,
                                      const std::optional<devdata::AppInventory>& inventory, const FileURL& home, int limit)
{
    return contributors(kind, map, measurements, inventory, ComputerPaths::forHome(home.standardized().path()), limit);
}

std::vector<Contributor> contributors(Kind kind, const DiskMap& map, const std::vector<devdata::DevDataMeasurement>& measurements,
                                      const std::optional<devdata::AppInventory>& inventory, const ComputerPaths& paths, int limit)
{
    std::vector<Contributor> out;
    switch (kind) {
    case Kind::rebuildable: {
        std::vector<std::string> order;
        std::map<std::string, std::uint64_t> byRule;
        // Summed by rule name, so many folders made by the same rule become one entry. Such an
        // entry stands for several places and therefore carries no URL.
        for (const auto* find : rebuildableFinds(map, measurements, paths)) {
            auto [entry, inserted] = byRule.emplace(find->ruleName, 0);
            if (inserted) order.push_back(find->ruleName);
            entry->second += find->bytes;
        }
        for (const auto& rule : order) out.push_back({rule, byRule[rule], std::nullopt});
        break;
    }
    case Kind::developer:
        // A measurement can have several locations but an entry has one URL, so the first stands
        // for all; without locations there is none.
        for (const auto& measurement : measurements)
            out.push_back({measurement.target.name, measurement.onDiskBytes,
                           measurement.locations.empty() ? std::nullopt : std::optional(measurement.locations.front())});
        break;
    case Kind::apps:
        if (inventory) {
            for (const auto& app : inventory->apps) out.push_back({app.name, app.bundleBytes, app.url});
            addUnclaimedApplicationFolders(out, map, *inventory, paths);
        } else {
            // Each entry of /opt and ~/Applications is one application; the other folders count whole.
            for (const auto& folder : paths.applicationFolders) {
                const bool perEntry = std::find(paths.ownApplicationFolders.begin(), paths.ownApplicationFolders.end(), folder) !=
                                      paths.ownApplicationFolders.end();
                if (perEntry)
                    addChildren(out, map, folder, [](const DiskMapNode&) { return false; });
                else
                    addNodes(out, map, {folder});
            }
        }
        break;
    case Kind::appData:
        if (inventory) {
            // The size is that of the application's data, while the URL leads to the application
            // itself.
            for (const auto& app : inventory->apps) out.push_back({app.name, app.dataBytes(), app.url});
        } else {
            const auto others = otherKindFolders(paths);
            std::vector<std::string> folders = paths.libraryFolders;
            folders.insert(folders.end(), paths.storeDataFolders.begin(), paths.storeDataFolders.end());
            // A child holding a folder of another kind, or one from this same list, is skipped. A
            // store's data folder nested in a library folder gets its own turn in this loop, so
            // listing it under its parent too would count it twice.
            for (const auto& folder : folders)
                addChildren(out, map, folder, [&](const DiskMapNode& child) {
                    return std::any_of(others.begin(), others.end(),
                                       [&](const std::string& other) { return isInside(other, child.path); });
                });
        }
        break;
    case Kind::documents: {
        const auto others = otherKindFolders(paths);
        addChildren(out, map, paths.home, [&](const DiskMapNode& child) {
            return std::any_of(others.begin(), others.end(), [&](const std::string& other) { return isInside(other, child.path); });
        });
        break;
    }
    case Kind::media: addNodes(out, map, paths.mediaFolders); break;
    // The freedesktop Trash keeps the deleted items in "files" and their records in "info" beside
    // it, so the listing starts one level down.
    case Kind::trash: addChildren(out, map, paths.trash + "/files", [](const DiskMapNode&) { return false; }); break;
    case Kind::systemTools: addNodes(out, map, paths.systemToolFolders); break;
    case Kind::other: break;
    }
    std::erase_if(out, [](const Contributor& contributor) { return contributor.bytes == 0; });
    std::stable_sort(out.begin(), out.end(), [](const Contributor& a, const Contributor& b) { return a.bytes > b.bytes; });
    // Must come before the cast below, which would turn a negative limit into a huge size and
    // return everything.
    if (limit <= 0) return {};
    if (out.size() > static_cast<std::size_t>(limit)) out.resize(static_cast<std::size_t>(limit));
    return out;
}

MarkerCalendar MarkerCalendar::local()
{
    // Bundles the two functions that depend on time zone and locale, so cleanupMarkers can run
    // with any other calendar passed in.
    return MarkerCalendar{
        [](Date date) { return charts::CalendarDay::of(date).start; },
        [](Date date) {
            UErrorCode status = U_ZERO_ERROR;
            const icu::Locale& locale = icu::Locale::getDefault();
            std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
            if (U_FAILURE(status)) return std::string();
            // "MMMd" is a skeleton, not a finished pattern: ICU picks the order and punctuation
            // for the locale, such as "Mar 5" or "5 Mar". ICU calls do nothing once status holds a
            // failure, so one check after the formatter covers both steps.
            const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString("MMMd"), status);
            icu::SimpleDateFormat format(pattern, locale, status);
            if (U_FAILURE(status)) return std::string();
            icu::UnicodeString text;
            // ICU counts time in milliseconds since 1970, hence the factor.
            format.format(date.unixTime() * 1000.0, text);
            std::string out;
            text.toUTF8String(out);
            return out;
        }};
}

std::vector<charts::TrendMarker> cleanupMarkers(const std::vector<records::CleanupReceipt>& receipts,
                                                const std::vector<charts::TrendPoint>& free, const MarkerCalendar& calendar)
{
    // Both maps use the start of the day as key, so points and receipts meet only if the calendar
    // gives the identical value for each moment of a day. Among several points of one day, the
    // last in the list sets the value.
    std::map<double, double> freeByDay;
    for (const auto& point : free) freeByDay[calendar.startOfDay(point.date).secondsSinceReferenceDate] = point.value;

    std::map<double, std::vector<const records::CleanupReceipt*>> byDay;
    for (const auto& receipt : receipts)
        if (receipt.status == CleanupStatus::completed || receipt.status == CleanupStatus::partial ||
            receipt.status == CleanupStatus::emptied)
            byDay[calendar.startOfDay(receipt.createdAt).secondsSinceReferenceDate].push_back(&receipt);

    std::vector<charts::TrendMarker> out;
    // The map iterates by key, so the markers come out from the oldest day to the newest, whatever
    // the order of the receipts.
    for (const auto& [day, dayReceipts] : byDay) {
        // A marker needs a height on the line, so a day with cleanups but no free-space point gets
        // none.
        auto value = freeByDay.find(day);
        if (value == freeByDay.end()) continue;
        // A free-space-now run sums up that day on its own; the project cleanups beside it are part of it.
        std::vector<const records::CleanupReceipt*> counted;
        for (const auto* receipt : dayReceipts)
            if (receipt->projectID.starts_with("cleanup:")) counted.push_back(receipt);
        // On a day with a 4 GB "cleanup:" run and a 3 GB project cleanup, the marker says 4 GB,
        // not 7. Without such a run all receipts of the day are summed.
        if (counted.empty()) counted = dayReceipts;
        std::uint64_t bytes = 0;
        for (const auto* receipt : counted) bytes += receipt->estimatedBytes;
        out.push_back({Date{day}, value->second, "Cleaned " + byteText(bytes) + " on " + calendar.dayText(Date{day})});
    }
    return out;
}

} // namespace korvane::desktop::ComputerMap
