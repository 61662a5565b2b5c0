#pragma once

#include "korvane/records/FileURL.hpp"

namespace korvane::safety {

// The kind of a path without following a final symbolic link.
enum class EntryType {
    directory,
    symbolicLink,
    // Anything else: regular file, socket, device...
    file,
    // lstat failed for any reason.
    missing,
};

EntryType entryType(const records::FileURL& url);

// Whether the folder is itself a Git repository: it holds a ".git" entry of any kind, or is
// laid out as a bare repository (HEAD beside objects/ and refs/).
bool isRepositoryFolder(const records::FileURL& folder);

// Whether the folder is the root of a mount of its own (another file system, or a bind mount).
bool isMountedFolder(const records::FileURL& folder);

} // namespace korvane::safety
