#pragma once

#include <optional>
#include <string>

namespace korvane::platform {

// A folder that only this user can change, below folders that nobody else can change either.
// Tools such as yarn and npm read settings from their working folder and from every folder
// above it, so a file that another user left anywhere on that way would run as this user.
struct PrivateFolder {
    // Absolute and free of links; absent when no such folder could be had.
    std::optional<std::string> path;
    // Why not, as a sentence for the user; empty when `path` is present.
    std::string error;
};

// Creates `path`, and each missing folder above it, with mode 0700; or checks the folder that is
// there: a real folder (not a link) of this user, whose looser mode is tightened to 0700. Links
// above it are resolved first; every folder on the way must belong to this user or to root and
// be writable by nobody else (a group of the user's own alone excepted), sticky or not.
PrivateFolder makePrivateFolder(const std::string& path);

// Whether the programs in a folder can be only this user's or the system's.
struct ToolFolderCheck {
    bool usable = false;
    // Why not, as a sentence; empty when usable, and when the folder does not exist.
    std::string problem;
};

// Usable when the folder exists and it, every folder above it and every folder a link on the way
// leads through belong to this user or to root and are writable by nobody else (a group of the
// user's own alone excepted), sticky or not: otherwise someone else could put a program there.
ToolFolderCheck checkToolFolder(const std::string& folder);

// The same for a program file: usable when it is a regular file and it, every folder above it,
// and every folder and file a link on the way leads through pass that rule (ToolLookup.hpp also
// judges what the file starts).
ToolFolderCheck checkToolFile(const std::string& file);

// Where outside tools run: $XDG_RUNTIME_DIR/korvane-tools, else the cache home's Korvane/tools.
PrivateFolder toolWorkingFolder();

} // namespace korvane::platform
