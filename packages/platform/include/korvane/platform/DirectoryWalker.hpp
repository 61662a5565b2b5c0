#pragma once

#include "korvane/platform/FileInfo.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::platform {

// A depth-first, pre-order walk over openat and getdents64 that never follows a symbolic
// link below the root. Memory grows with the depth of the tree, not with its size.
class DirectoryWalker {
public:
    enum class Action {
        // Go on; a directory is walked into.
        proceed,
        // Do not walk into this directory.
        skipDescendants,
        // End the walk now.
        stop,
    };

    // One entry met by the walk, valid only during the visitor's call.
    class Entry {
    public:
        // The root as given, then "/" and the names below it.
        std::string_view path() const { return path_; }
        std::string_view name() const { return std::string_view(path_).substr(nameOffset_); }
        // The component directly below the root that this entry lies at or below.
        std::string_view topLevelName() const;
        // 1 for the root's own entries.
        int depth() const { return depth_; }
        // The open folder that holds the entry, for reads relative to it.
        int directoryDescriptor() const { return directoryDescriptor_; }

        // From the listing when it tells the type, otherwise from info(); false when unknown.
        bool isDirectory();
        bool isSymbolicLink();

        // statx of the entry, read once on first use; nullptr when that failed (see infoError()).
        const FileInfo* info();
        int infoError() const { return infoError_; }

    private:
        friend class DirectoryWalker;
        enum class Known { unknown, directory, symbolicLink, other };

        const std::string& path_;
        std::size_t rootLength_ = 0;
        std::size_t nameOffset_ = 0;
        int depth_ = 0;
        int directoryDescriptor_ = -1;
        Known known_ = Known::unknown;
        bool infoRead_ = false;
        int infoError_ = 0;
        FileInfo info_;

        explicit Entry(const std::string& path) : path_(path) {}
    };

    using Visitor = std::function<Action(Entry&)>;
    // A folder below the root that could not be opened or read to its end, with the errno.
    using ErrorHandler = std::function<void(std::string_view path, int error)>;

    // Walks the folder at `root` (a link at the root itself is followed). Answers 0, or the
    // errno when the root cannot be opened or listed; folders below it go to `onError`.
    static int walk(const std::string& root, const Visitor& visitor, const ErrorHandler& onError = {});
};

// The names in a folder, "." and ".." left out, hidden entries included, in listing order.
// Absent when the folder cannot be listed, with the errno in `error` when given.
std::optional<std::vector<std::string>> directoryEntryNames(const std::string& path, int* error = nullptr);

} // namespace korvane::platform
