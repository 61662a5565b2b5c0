#pragma once

#include "korvane/records/FileURL.hpp"

#include <set>
#include <string>

namespace korvane::safety {

// The files whose presence makes a folder a project folder.
struct ProjectMarkers {
    ProjectMarkers() = delete;

    // Lowercased file names.
    static const std::set<std::string>& files();

    // True when the folder lists an entry whose lowercased name is a marker; false when it cannot be listed.
    static bool isProjectFolder(const records::FileURL& folder);
};

} // namespace korvane::safety
