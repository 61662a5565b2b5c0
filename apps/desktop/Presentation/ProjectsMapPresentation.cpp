/*
 * Summarises what a project's clean-up would remove, and sums the sizes of folders from an
 * existing disk map without measuring anything itself.
 */
#include "Presentation/ProjectsMapPresentation.hpp"

#include "Presentation/ComputerPaths.hpp"

#include <algorithm>

namespace korvane::desktop::ProjectsMapPresentation {

std::string whatGoes(const records::ProjectRecord* project, int limit)
{
    std::vector<const records::GeneratedItem*> items;
    if (project)
        for (const auto& item : project->generatedItems)
            if (!item.exclusion) items.push_back(&item);
    if (items.empty()) return "Build output and dependencies";
    // Largest first; the stable sort keeps items of equal size in record order.
    std::stable_sort(items.begin(), items.end(), [](const auto* a, const auto* b) { return a->bytes > b->bytes; });
    // A negative limit is raised to 0 before the cast, which would otherwise make it huge. Five
    // items with limit 3 give three names and " +2".
    const std::size_t shown = std::min(items.size(), static_cast<std::size_t>(std::max(limit, 0)));
    std::string out;
    for (std::size_t index = 0; index < shown; ++index) {
        if (index > 0) out += ", ";
        out += items[index]->relativePath;
    }
    if (items.size() > shown) out += " +" + std::to_string(items.size() - shown);
    return out;
}

std::optional<UnscannedSize> unscannedSize(const std::vector<records::FileURL>& folders, const std::optional<devdata::DiskMap>& map)
{
    if (!map || folders.empty()) return std::nullopt;
    std::set<std::string> paths;
    for (const auto& folder : folders) paths.insert(folder.standardized().path());
    UnscannedSize out;
    for (const auto& path : paths) {
        // A folder inside another listed one is skipped, since counting both would add its bytes
        // twice.
        if (std::any_of(paths.begin(), paths.end(), [&](const std::string& other) { return isBelow(path, other); })) continue;
        if (const auto* node = map->node(path)) {
            out.bytes += node->bytes;
            ++out.measured;
        } else {
            // Folders the map lacks are counted apart, so they don't pass for 0 bytes.
            ++out.unmeasured;
        }
    }
    return out;
}

} // namespace korvane::desktop::ProjectsMapPresentation
