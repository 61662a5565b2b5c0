/*
 * Walks the folders below a project root breadth-first and returns those that ProjectMarkers
 * recognises as projects, sorted by path. A queue holds folders still to be listed, each with its
 * depth; every accepted child joins it, project or not, so projects inside projects are found too.
 * The root itself is listed but not reported.
 */
#include "korvane/safety/SubprojectFinder.hpp"

#include "korvane/records/Text.hpp"
#include "korvane/platform/DirectoryWalker.hpp"
#include "korvane/safety/EntryType.hpp"
#include "korvane/safety/ProjectBoundary.hpp"
#include "korvane/safety/ProjectMarkers.hpp"

#include <sys/stat.h>

#include <algorithm>

namespace korvane::safety {

namespace {

bool byPath(const records::FileURL& a, const records::FileURL& b) { return a.path() < b.path(); }

} // namespace

std::vector<records::FileURL> SubprojectFinder::find(const records::FileURL& root, const std::function<bool()>& isCancelled) const
{
    struct Pending {
        records::FileURL folder;
        int depth;
    };
    // The root has depth 0. With a maximumDepth of 2, its grandchildren can still be reported, but
    // they are not listed.
    std::vector<Pending> queue{{root.standardized(), 0}};
    std::vector<records::FileURL> found;

    // Limits how many queued folders are handled, not how many projects are returned.
    for (std::size_t position = 0; position < queue.size() && position < static_cast<std::size_t>(maximumFolders); ++position) {
        // Cancelling is no error: what was found so far is still sorted and returned.
        if (isCancelled && isCancelled()) break;
        // Copied: appending to the queue below may move its elements.
        const Pending current = queue[position];
        if (current.depth >= maximumDepth) continue;

        std::vector<records::FileURL> children;
        if (auto names = platform::directoryEntryNames(current.folder.path()))
            for (const auto& name : *names) children.push_back(current.folder.appending(name));
        std::sort(children.begin(), children.end(), byPath);

        for (const auto& child : children) {
            if (ProjectBoundary::neverDescendNames().count(records::lowercased(child.lastPathComponent()))) continue;
            if (entryType(child) != EntryType::directory) continue;
            // A nested repository, bare ones included, is neither a subproject nor walked into; nor is another mount.
            if (isRepositoryFolder(child) || isMountedFolder(child)) continue;
            auto folder = records::FileURL::directory(child.path());
            if (ProjectMarkers::isProjectFolder(folder)) found.push_back(folder.standardized());
            queue.push_back({folder, current.depth + 1});
        }
    }
    std::stable_sort(found.begin(), found.end(), byPath);
    return found;
}

} // namespace korvane::safety
