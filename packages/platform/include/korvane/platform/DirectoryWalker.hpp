#pragma once

#include "korvane/platform/Errors.hpp"
#include "korvane/platform/FileInfo.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::platform {

// A walk over openat and getdents64 that never follows a symbolic link below the root and
// never enters another mount. Folders are opened relative to their parent's descriptor and
// listed in batches, so neither the depth of the tree, nor the length of its paths, nor the
// size of one folder limits it: memory and open descriptors stay bounded.
//
// With several threads, folders are taken from one shared queue and the visitor is called
// on all of them at once; with one thread everything happens on the calling thread, and each
// folder's entries are visited before its subfolders are listed. With several, the folders of
// a listing batch are visited and queued first, so they may be listed while the files beside
// them are visited, and the later batches of a long listing may be visited by other threads.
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

    struct Folder;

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
        // Which of the walk's threads calls the visitor, from 0 to threadSlots(options) - 1.
        int worker() const { return worker_; }
        // The entry's place in its folder's listing, from 0.
        std::uint32_t listingIndex() const { return index_; }

        // From the listing when it tells the type, otherwise from info(); false when unknown.
        bool isDirectory();
        bool isSymbolicLink();

        // statx of the entry, read once on first use; nullptr when that failed (see infoError()).
        const FileInfo* info();
        int infoError() const { return infoError_; }

        // Where a one-thread, depth-first walk that descends into each folder as it is
        // listed would meet this entry: its listing position in each folder from the root
        // down. Comparing two positions lexicographically orders entries that way, whatever
        // the number of threads, so that "the first link met" means one thing.
        std::vector<std::uint32_t> position() const;

        // What the caller attached to the folder that lists this entry (the root's is the
        // walk's rootContext).
        void* folderContext() const;
        // Attaches a value to this directory, handed back to its entries and when it is finished.
        void setContext(void* context) { childContext_ = context; }

    private:
        friend class WalkRun;
        enum class Known { unknown, directory, symbolicLink, other };

        std::string path_;
        std::size_t rootLength_ = 0;
        std::size_t nameOffset_ = 0;
        int depth_ = 0;
        int directoryDescriptor_ = -1;
        int worker_ = 0;
        std::uint32_t index_ = 0;
        Known known_ = Known::unknown;
        bool infoRead_ = false;
        int infoError_ = 0;
        FileInfo info_;
        const Folder* folder_ = nullptr;
        void* childContext_ = nullptr;
    };

    using Visitor = std::function<Action(Entry&)>;
    // A folder below the root that could not be walked, with the errno. A folder that vanished
    // or was replaced by a file since it was listed (ENOENT, ENOTDIR) is passed over, not
    // reported; a folder that is another mount is reported with EXDEV and not entered.
    using ErrorHandler = std::function<void(std::string_view path, int error)>;

    // What a walk did, for those who watch its costs.
    struct Statistics {
        // Bytes written into the paths handed to the visitor and the error handler.
        std::uint64_t pathBytes = 0;
        // The most threads that walked.
        int threads = 0;
    };

    struct Options {
        // Walking threads; 0 takes defaultThreadCount().
        int threads = 1;
        // More threads while the walk waits on the disk, up to this many in all: about each
        // folder whose listing or entries had to be read from the disk starts one more while
        // folders are queued, so that enough reads are under way to keep the disk busy. While
        // more folders wait than threads walk and none is free, cached or not, threads grow
        // up to the number of cores too. Descriptors bound it: under a low limit the walk keeps
        // to `threads`. When it is not above `threads`, exactly `threads` walk.
        int maximumThreads = 0;
        // Filled in when the walk ends, when given.
        Statistics* statistics = nullptr;
        // Asked on the calling thread before every `pollEvery`-th entry it visits and at
        // least every few milliseconds while it waits for the others; true ends the walk,
        // which then answers ECANCELED. Never called from another thread.
        std::function<bool()> poll;
        int pollEvery = 1;
        // Called once for each folder the visitor gave a context to, and for the root, when
        // it and everything below it has been walked; from any thread, a folder always after
        // its subfolders. `error` is 0, or what kept the folder from being listed whole: the
        // errno (ENOENT or ENOTDIR when it vanished, EXDEV for a mount), or ECANCELED for a
        // folder left unwalked because the walk stopped.
        std::function<void(void* context, int error)> folderFinished;
        void* rootContext = nullptr;
    };

    // Walks the folder at `root` on the calling thread (a link at the root itself is
    // followed). Answers 0, or the errno when the root cannot be opened or listed; folders
    // below it go to `onError`.
    static int walk(const std::string& root, const Visitor& visitor, const ErrorHandler& onError = {});

    // The same with `options.threads` threads: `visitor` and `onError` may be called from
    // several threads at once. An exception thrown by the visitor ends the walk and is
    // rethrown here once every thread has stopped.
    static int walk(const std::string& root, const Options& options, const Visitor& visitor, const ErrorHandler& onError = {});

    // The number of cores, at most 8: past that, threads no longer make a walk of cached
    // folders faster.
    static int defaultThreadCount();
    // How many threads a walk that waits on the disk may grow to (Options::maximumThreads):
    // past that, more requests at once no longer make the disk answer sooner.
    static int waitingThreadCount();
    // The number of distinct Entry::worker() values a walk with `options` may use.
    static int threadSlots(const Options& options);
};

// The names in a folder, "." and ".." left out, hidden entries included, in listing order; or the
// errno when the folder cannot be listed whole.
Result<std::vector<std::string>> directoryEntryNames(const std::string& path);
// The same for the folder `name` inside the open folder `directoryDescriptor` ("." for itself).
Result<std::vector<std::string>> directoryEntryNames(int directoryDescriptor, const char* name);

// Whether the folder `name` inside the open folder `directoryDescriptor` is laid out as Git finds
// a bare repository: a HEAD that is a file or a link beside objects/ and refs/ folders (or links).
bool isBareRepositoryLayout(int directoryDescriptor, const char* name = ".");

// Whether `name` inside the open folder `directoryDescriptor` is the root of a mount: the
// kernel marks it so, or its mount or device differs from the folder's. False when unknown.
bool isMountPoint(int directoryDescriptor, const char* name);
// The same for a path (its last component not followed).
bool isMountPoint(const std::string& path);

} // namespace korvane::platform
