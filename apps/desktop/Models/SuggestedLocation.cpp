/*
 * Turns a fixed table of folder names into the project folders worth offering below a given home
 * folder. compute() builds a suggestion from each table row, asks the file system whether a
 * directory is there, and drops a row whose id() an earlier row already claimed. The order of the
 * table is therefore both the display order and the priority between rows. No result is kept
 * between calls, so each call looks at the disk again.
 */
#include "Models/SuggestedLocation.hpp"

#include "Models/DisplayFunctions.hpp"

#include "korvane/platform/Paths.hpp"

#include <sys/stat.h>

#include <set>

namespace korvane::desktop {

// compute() uses this as its key for duplicates, so two suggestions with the same standardized
// path count as one folder.
std::string SuggestedLocation::id() const { return url.standardized().path(); }

std::string SuggestedLocation::displayPath() const { return compactHomePath(url.path(), platform::homeDirectory()); }

std::vector<SuggestedLocation> SuggestedLocation::compute(const records::FileURL& home)
{
    struct Candidate {
        const char* folder;
        const char* title;
        const char* detail;
        const char* systemImage;
        bool requiresPermission;
    };
    static const Candidate candidates[] = {
        {"Developer", "Developer", "Common place for local development.", "hammer.fill", false},
        {"Projects", "Projects", "A focused home for repositories.", "folder.fill", false},
        {"Code", "Code", "Scan your coding workspace.", "chevron.left.forwardslash.chevron.right", false},
        {"Workspace", "Workspace", "A shared space for projects.", "rectangle.3.group.fill", false},
        {"src", "src", "Common short name for source code.", "chevron.left.forwardslash.chevron.right", false},
        {"repos", "repos", "Common short name for repositories.", "arrow.triangle.branch", false},
        {"GitHub", "GitHub", "Your Git repositories live here.", "arrow.triangle.branch", false},
        // Last: the documents folder holds more than code.
        {"Documents/GitHub", "GitHub (Documents)", "Your Git repositories live here.", "arrow.triangle.branch", true},
        {"Documents", "Documents", "Useful if projects live here.", "doc.text.fill", true},
    };
    auto make = [&](const Candidate& candidate) {
        return SuggestedLocation{home.appending(candidate.folder, true), candidate.title, candidate.detail,
                                 candidate.systemImage, candidate.requiresPermission};
    };

    std::vector<SuggestedLocation> suggestions;
    std::set<std::string> kept;
    // Only folders there are: a row for a missing one would lead the chooser nowhere.
    for (const auto& candidate : candidates) {
        auto suggestion = make(candidate);
        struct stat info {};
        // stat follows symbolic links, so a link to a directory is offered, while a broken link or
        // a plain file is dropped. Any other failure, such as a parent folder that may not be
        // searched, drops the row too.
        if (::stat(suggestion.url.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) continue;
        // insert reports false for an id already in the set, so the earlier row stays.
        if (!kept.insert(suggestion.id()).second) continue;
        suggestions.push_back(std::move(suggestion));
    }
    return suggestions;
}

} // namespace korvane::desktop
