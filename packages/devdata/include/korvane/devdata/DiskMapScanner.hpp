#pragma once

#include "korvane/devdata/DiskMap.hpp"
#include "korvane/records/FileURL.hpp"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

namespace korvane::devdata {

// One walk of each root that yields the tree of its largest folders and the generated
// folders found on the way, on the parallel DirectoryWalker: one file system only (no mount is
// entered), any depth and path length. Holds only configuration; every scan starts afresh.
class DiskMapScanner {
public:
    using Progress = std::function<void(const DiskMapProgress&)>;
    using Cancelled = std::function<bool()>;

    // `depth` and `maximumChildren` below 1 count as 1; every exclusion gets a trailing "/";
    // skipped paths are standardized.
    DiskMapScanner(std::vector<records::FileURL> roots, int depth, std::uint64_t minimumNodeBytes, int maximumChildren,
                   std::uint64_t minimumGeneratedBytes, std::vector<std::string> generatedExclusions,
                   const std::set<std::string>& skipping);

    // Blocks the calling thread (the walk may use more); `progress` is called on it about every 0.25 s. Throws
    // records::CancellationError when `isCancelled` answers true (asked before each root and
    // every 4,096 entries).
    DiskMap scan(const Progress& progress = {}, const Cancelled& isCancelled = {}) const;

    // The home folder, /opt, /usr/local, /var/lib/flatpak and /var/lib/docker, each kept
    // only when it can be read.
    static std::vector<records::FileURL> defaultRoots(const records::FileURL& home);
    // Tool caches, toolchains, installed software and the Trash, whose contents look like
    // projects but are not the user's; `dataHome` holds the home Trash.
    static std::vector<std::string> defaultGeneratedExclusions(const records::FileURL& home, const records::FileURL& dataHome);

    // The folders below the home folder that need a permission to read; none here.
    static const std::vector<std::string>& privacyProtectedFolders();
    // `protectedBelowHome` joined to the home folder, less every path that an allowed folder
    // equals or lies inside; empty with full disk access.
    static std::set<std::string> privacyProtectedPaths(const records::FileURL& home, const std::vector<records::FileURL>& allowed,
                                                       bool hasFullDiskAccess,
                                                       const std::vector<std::string>& protectedBelowHome = privacyProtectedFolders());
    // No permission guards the user's files here.
    static bool hasFullDiskAccess(const records::FileURL& home);

    // The allocated size of a file or folder, hard links counted once; 0 on any failure.
    static std::uint64_t allocatedBytes(const records::FileURL& url);

    const std::vector<records::FileURL>& roots() const { return roots_; }
    int depth() const { return depth_; }
    std::uint64_t minimumNodeBytes() const { return minimumNodeBytes_; }
    int maximumChildren() const { return maximumChildren_; }
    std::uint64_t minimumGeneratedBytes() const { return minimumGeneratedBytes_; }
    const std::vector<std::string>& generatedExclusions() const { return generatedExclusions_; }
    const std::set<std::string>& skipping() const { return skipping_; }
    // Walking threads (0, the start: DirectoryWalker::defaultThreadCount(), and more while the walk waits
    // on the disk); the map never depends on it.
    void setThreadCount(int threads) { threads_ = threads; }
    int threadCount() const { return threads_; }

private:
    class Walker;

    std::vector<records::FileURL> roots_;
    int depth_;
    std::uint64_t minimumNodeBytes_;
    int maximumChildren_;
    std::uint64_t minimumGeneratedBytes_;
    std::vector<std::string> generatedExclusions_;
    std::set<std::string> skipping_;
    int threads_ = 0;
};

} // namespace korvane::devdata
