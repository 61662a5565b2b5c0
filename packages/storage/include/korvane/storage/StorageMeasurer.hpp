#pragma once

#include "korvane/records/FileURL.hpp"
#include "korvane/storage/StorageMeasurement.hpp"

#include <cstdint>
#include <functional>
#include <optional>

namespace korvane::storage {

// Polled once per entry, possibly from a background thread; an empty function never cancels.
using CancellationTest = std::function<bool()>;

// Measures folders in one walk each. Holds only its thread count: one measurer may be shared across threads.
class StorageMeasurer {
public:
    // Walks with DirectoryWalker::defaultThreadCount() threads, and more while the walk waits on the disk.
    StorageMeasurer() = default;
    // Walks with `threads` threads (1: on the calling thread only); the figures never depend on it.
    explicit StorageMeasurer(int threads) : threads_(threads) {}

    // Walks `root` without following symbolic links below it and without entering the
    // folders of the scan skip list (built from the root and the user's home folder).
    // An entry that vanished during the walk is passed over; any other failure to read an
    // entry or list a folder puts its top-level entry into `unreadableEntryNames` and the
    // walk goes on. A mount point below the root is not entered and counts as such a failure,
    // and a Git repository below the top level, a bare one included, names its top-level entry
    // in `nestedRepositoryNames`. Throws records::CancellationError when `isCancelled` answers true, and
    // std::system_error when the root itself cannot be listed.
    StorageMeasurement measure(const records::FileURL& root, const CancellationTest& isCancelled = {}) const;

    // The bytes moving or removing `root` would free: private allocated bytes of every file
    // identity once. Unreadable parts count as nothing. Throws only records::CancellationError.
    std::uint64_t freeableBytes(const records::FileURL& root, const CancellationTest& isCancelled = {}) const;

    // The bytes of a regular file that no copy-on-write clone shares; absent where the file
    // system cannot share extents or does not report them.
    static std::optional<std::uint64_t> privateSize(const records::FileURL& file);

    int threadCount() const;

private:
    int threads_ = 0;
};

} // namespace korvane::storage
