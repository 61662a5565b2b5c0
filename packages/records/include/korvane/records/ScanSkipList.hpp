#pragma once

#include "korvane/records/FileURL.hpp"

#include <string>
#include <unordered_set>
#include <vector>

namespace korvane::records {

// Keeps walks out of the system's own folders and the user's Library and Trash,
// unless the walk's root is one of them or lies inside one.
class ScanSkipList {
public:
    // `dataHome` is the XDG data folder, whose "Trash" is the home Trash.
    ScanSkipList(const FileURL& scanRoot, const FileURL& homeDirectory, const FileURL& dataHome);
    // The data folder at its default place below the home folder.
    ScanSkipList(const FileURL& scanRoot, const FileURL& homeDirectory);

    static std::vector<FileURL> candidateFolders(const FileURL& homeDirectory, const FileURL& dataHome);

    // Exact: a folder inside a skipped folder is not itself reported.
    bool shouldSkip(const FileURL& url) const;

private:
    std::unordered_set<std::string> skippedPaths_;
};

} // namespace korvane::records
