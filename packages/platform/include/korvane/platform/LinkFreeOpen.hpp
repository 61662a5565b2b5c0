#pragma once

#include "korvane/platform/FileIdentity.hpp"

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

// Opening folders so that nothing swapped in on the way (a symbolic link, a mount) can carry
// a move or a removal somewhere else: every later step works from the descriptor.
namespace korvane::platform {

// An open file descriptor, closed when it goes.
class UniqueDescriptor {
public:
    explicit UniqueDescriptor(int fd = -1) noexcept : fd_(fd) {}
    UniqueDescriptor(UniqueDescriptor&& other) noexcept : fd_(other.release()) {}
    UniqueDescriptor& operator=(UniqueDescriptor&& other) noexcept;
    UniqueDescriptor(const UniqueDescriptor&) = delete;
    UniqueDescriptor& operator=(const UniqueDescriptor&) = delete;
    ~UniqueDescriptor();

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release() noexcept
    {
        int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Device and inode, and the birth time where the file system keeps one: a freed inode
// number is handed out again at once on ext4, a birth time never repeats.
struct ItemIdentity {
    FileIdentity file;
    // statx stx_btime as nanoseconds since 1970; absent where the file system reports none.
    std::optional<std::int64_t> birthTime;

    // Same device and inode, and the same birth time unless one side doesn't know it.
    bool isSameItemAs(const ItemIdentity& other) const;
    bool operator==(const ItemIdentity&) const = default;
};

// What statx says of one entry, a final link not followed.
struct EntryStatus {
    ItemIdentity identity;
    mode_t mode = 0;
    uid_t owner = 0;
    // The root of a mount (bind mounts of the same disk included) where the kernel can tell.
    bool isMountRoot = false;

    bool isDirectory() const;
    bool isSymbolicLink() const;
};

// Opens the folder at the absolute `path` without following a symbolic link anywhere on the
// way, the last component included: openat2 with RESOLVE_NO_SYMLINKS, or, where the kernel
// has no openat2, one O_NOFOLLOW|O_DIRECTORY open per component. `flags` is O_PATH or
// O_RDONLY (O_DIRECTORY and O_CLOEXEC are added). On failure the descriptor is empty and
// errno says why: ELOOP or ENOTDIR when a link or a non-folder lies on the way.
UniqueDescriptor openFolderWithoutLinks(const std::string& path, int flags);

// Opens the folder `name` (one component) inside the open folder `folder`, neither following
// a link nor stepping onto another mount (RESOLVE_NO_XDEV; without openat2, the device and
// the mount-root attribute of what was opened). EXDEV for a mount point, ELOOP for a link,
// ENOTDIR for anything else that isn't a folder.
UniqueDescriptor openChildFolderOnSameMount(int folder, const std::string& name, int flags);

// statx of `name` inside the open folder `folder` (an empty name: the folder itself).
// 0 or the errno.
int readEntryStatus(int folder, const std::string& name, EntryStatus& status);

// The entry at the absolute `path` as found without following any link on the way;
// absent when there is none or a link or non-folder lies above it.
std::optional<EntryStatus> entryStatusWithoutLinks(const std::string& path);

// For tests: behave as on a kernel without openat2 (true) or as the kernel is (false).
void simulateMissingOpenat2(bool missing);

// Empties the open folder `folder` entry by entry through descriptors, so a link swapped in
// meanwhile is unlinked, never followed, a mount below is never entered, and a folder swapped
// between its check and its opening is refused (ESTALE). Entries that vanish meanwhile are passed
// over. Adds the allocated bytes unlinked to `freed` (a file still linked elsewhere counts 0).
// Answers 0, or the first errno met.
int removeFolderContents(int folder, std::uint64_t& freed);

} // namespace korvane::platform
