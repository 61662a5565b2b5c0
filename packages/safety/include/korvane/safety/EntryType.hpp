#pragma once

#include "korvane/models/FileURL.hpp"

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

EntryType entryType(const models::FileURL& url);

} // namespace korvane::safety
