/*
 * Keeps a list of folders in which none contains another. Each folder passes through normalized
 * before it is compared or stored, so add, remove and path all work on the same form. The order of
 * the list is kept, and a covering folder takes the place of the first one it covers.
 */
#include "Models/LocationSet.hpp"

#include "korvane/platform/FileInfo.hpp"

#include <algorithm>

namespace korvane::desktop {

using records::FileURL;

namespace {

// A prefix test on whole components, where equal lists count as contained. The size check must
// come first, because std::equal reads as many elements of `inner` as `outer` has.
bool componentsContain(const std::vector<std::string>& outer, const std::vector<std::string>& inner)
{
    return outer.size() <= inner.size() && std::equal(outer.begin(), outer.end(), inner.begin());
}

} // namespace

LocationSet::LocationSet(const std::vector<FileURL>& urls)
{
    for (const auto& url : urls) add(url);
}

FileURL LocationSet::normalized(const FileURL& url)
{
    return FileURL::directory(platform::resolvingSymbolicLinks(url.standardized().path()));
}

bool LocationSet::path(const FileURL& location, const FileURL& other)
{
    return componentsContain(normalized(location).pathComponents(), normalized(other).pathComponents());
}

LocationSet::Outcome LocationSet::add(const FileURL& url)
{
    const FileURL location = normalized(url);
    const auto components = location.pathComponents();
    for (const auto& existing : locations_) {
        // Returning here leaves the set unchanged and also catches duplicates, so folders found
        // below lie strictly inside the new one.
        if (componentsContain(existing.pathComponents(), components)) return AlreadyIncluded{location, existing};
    }

    std::vector<FileURL> covered;
    std::size_t firstPosition = locations_.size();
    for (std::size_t i = 0; i < locations_.size(); ++i) {
        if (componentsContain(components, locations_[i].pathComponents())) {
            if (covered.empty()) firstPosition = i;
            covered.push_back(locations_[i]);
        }
    }
    if (covered.empty()) {
        locations_.push_back(location);
        return Added{location};
    }
    std::erase_if(locations_, [&](const FileURL& existing) {
        return std::find(covered.begin(), covered.end(), existing) != covered.end();
    });
    // Nothing before firstPosition was erased, so the index still fits. Adding /a to [/b, /a/x,
    // /c, /a/y] covers two entries, has firstPosition 1 and gives [/b, /a, /c].
    const auto at = std::min(firstPosition, locations_.size());
    locations_.insert(locations_.begin() + static_cast<std::ptrdiff_t>(at), location);
    return Replaced{std::move(covered), location};
}

bool LocationSet::remove(const FileURL& url)
{
    if (locations_.size() < 2) return false;
    const auto location = normalized(url);
    const auto found = std::find(locations_.begin(), locations_.end(), location);
    if (found == locations_.end()) return false;
    locations_.erase(found);
    return true;
}

} // namespace korvane::desktop
