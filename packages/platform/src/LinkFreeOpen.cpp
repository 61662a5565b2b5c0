#include "korvane/platform/LinkFreeOpen.hpp"

#include "korvane/platform/FileInfo.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <atomic>
#include <vector>
#include <string>
#include <cerrno>

namespace korvane::platform {

namespace {

// Learnt at the first ENOSYS, so an old kernel costs one failed call per process.
std::atomic<bool> openat2Missing{false};

UniqueDescriptor openat2(int folder, const char* path, int flags, std::uint64_t resolve)
{
    open_how how{};
    how.flags = static_cast<std::uint64_t>(flags);
    how.resolve = resolve;
    return UniqueDescriptor(static_cast<int>(::syscall(SYS_openat2, folder, path, &how, sizeof how)));
}

// Only a folder passes, whatever the open flags let through (O_PATH|O_NOFOLLOW opens a link itself).
UniqueDescriptor onlyFolder(UniqueDescriptor fd)
{
    if (!fd) return fd;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0) return UniqueDescriptor();
    if (S_ISDIR(info.st_mode)) return fd;
    errno = S_ISLNK(info.st_mode) ? ELOOP : ENOTDIR;
    return UniqueDescriptor();
}

bool isPlainName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

UniqueDescriptor& UniqueDescriptor::operator=(UniqueDescriptor&& other) noexcept
{
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

UniqueDescriptor::~UniqueDescriptor()
{
    if (fd_ >= 0) ::close(fd_);
}

bool ItemIdentity::isSameItemAs(const ItemIdentity& other) const
{
    if (file != other.file) return false;
    return !birthTime || !other.birthTime || *birthTime == *other.birthTime;
}

bool EntryStatus::isDirectory() const { return S_ISDIR(mode); }
bool EntryStatus::isSymbolicLink() const { return S_ISLNK(mode); }

void simulateMissingOpenat2(bool missing) { openat2Missing = missing; }

UniqueDescriptor openFolderWithoutLinks(const std::string& path, int flags)
{
    if (path.empty() || path.front() != '/') {
        errno = EINVAL;
        return UniqueDescriptor();
    }
    const int finalFlags = flags | O_DIRECTORY | O_CLOEXEC;
    if (!openat2Missing) {
        auto fd = openat2(AT_FDCWD, path.c_str(), finalFlags, RESOLVE_NO_SYMLINKS);
        if (fd || errno != ENOSYS) return onlyFolder(std::move(fd));
        openat2Missing = true;
    }

    auto components = splitComponents(path);
    if (components.empty()) return onlyFolder(UniqueDescriptor(::open("/", finalFlags)));
    UniqueDescriptor current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    for (std::size_t i = 0; current && i < components.size(); ++i) {
        bool last = i + 1 == components.size();
        std::string component(components[i]);
        int stepFlags = (last ? finalFlags : O_PATH | O_DIRECTORY | O_CLOEXEC) | O_NOFOLLOW;
        UniqueDescriptor next(::openat(current.get(), component.c_str(), stepFlags));
        if (!next && errno == ENOTDIR) {
            // O_DIRECTORY answers ENOTDIR for a link too; say which, as openat2 does.
            struct stat info {};
            if (::fstatat(current.get(), component.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode))
                errno = ELOOP;
            else
                errno = ENOTDIR;
        }
        current = onlyFolder(std::move(next));
    }
    return current;
}

UniqueDescriptor openChildFolderOnSameMount(int folder, const std::string& name, int flags)
{
    if (!isPlainName(name)) {
        errno = EINVAL;
        return UniqueDescriptor();
    }
    const int openFlags = flags | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    if (!openat2Missing) {
        auto fd = openat2(folder, name.c_str(), openFlags, RESOLVE_NO_SYMLINKS | RESOLVE_NO_XDEV | RESOLVE_BENEATH);
        if (fd || errno != ENOSYS) return onlyFolder(std::move(fd));
        openat2Missing = true;
    }

    auto child = onlyFolder(UniqueDescriptor(::openat(folder, name.c_str(), openFlags)));
    if (!child) return child;
    EntryStatus outer, inner;
    if (int code = readEntryStatus(folder, {}, outer); code != 0) {
        errno = code;
        return UniqueDescriptor();
    }
    if (int code = readEntryStatus(child.get(), {}, inner); code != 0) {
        errno = code;
        return UniqueDescriptor();
    }
    // A bind mount of the same disk keeps the device; the mount-root attribute still tells.
    if (inner.identity.file.device != outer.identity.file.device || inner.isMountRoot) {
        errno = EXDEV;
        return UniqueDescriptor();
    }
    return child;
}

int readEntryStatus(int folder, const std::string& name, EntryStatus& status)
{
    struct statx info {};
    int flags = AT_SYMLINK_NOFOLLOW | AT_STATX_SYNC_AS_STAT | (name.empty() ? AT_EMPTY_PATH : 0);
    if (::statx(folder, name.c_str(), flags, STATX_BASIC_STATS | STATX_BTIME, &info) != 0) return errno;
    status = EntryStatus{};
    status.identity.file = FileIdentity{encodedDevice(makedev(info.stx_dev_major, info.stx_dev_minor)),
                                        static_cast<std::uint64_t>(info.stx_ino)};
    status.mode = info.stx_mode;
    status.owner = info.stx_uid;
    status.isMountRoot = (info.stx_attributes_mask & STATX_ATTR_MOUNT_ROOT) && (info.stx_attributes & STATX_ATTR_MOUNT_ROOT);
    std::int64_t nanoseconds = 0;
    if ((info.stx_mask & STATX_BTIME) &&
        !__builtin_mul_overflow(static_cast<std::int64_t>(info.stx_btime.tv_sec), std::int64_t{1'000'000'000}, &nanoseconds) &&
        !__builtin_add_overflow(nanoseconds, static_cast<std::int64_t>(info.stx_btime.tv_nsec), &nanoseconds))
        status.identity.birthTime = nanoseconds;
    return 0;
}

std::optional<EntryStatus> entryStatusWithoutLinks(const std::string& path)
{
    auto components = splitComponents(path);
    if (path.empty() || path.front() != '/') return std::nullopt;
    EntryStatus status;
    if (components.empty()) {
        UniqueDescriptor root(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!root || readEntryStatus(root.get(), {}, status) != 0) return std::nullopt;
        return status;
    }
    std::string parent;
    for (std::size_t i = 0; i + 1 < components.size(); ++i) parent += "/" + std::string(components[i]);
    auto folder = openFolderWithoutLinks(parent.empty() ? "/" : parent, O_PATH);
    if (!folder || readEntryStatus(folder.get(), std::string(components.back()), status) != 0) return std::nullopt;
    return status;
}

namespace {

std::uint64_t allocatedBytes(const struct stat& info)
{
    if (!S_ISDIR(info.st_mode) && info.st_nlink > 1) return 0;
    return static_cast<std::uint64_t>(info.st_blocks) * 512;
}

} // namespace

int removeFolderContents(int folder, std::uint64_t& freed)
{
    int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) return errno;
    DIR* directory = ::fdopendir(listing);
    if (!directory) {
        int code = errno;
        ::close(listing);
        return code;
    }
    std::vector<std::string> children;
    errno = 0;
    while (dirent* entry = ::readdir(directory)) {
        std::string child = entry->d_name;
        if (child != "." && child != "..") children.push_back(std::move(child));
        errno = 0;
    }
    int listError = errno;
    ::closedir(directory);
    if (listError != 0) return listError;

    for (const auto& child : children) {
        struct stat info {};
        if (::fstatat(folder, child.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            return errno;
        }
        if (S_ISDIR(info.st_mode)) {
            auto inner = openChildFolderOnSameMount(folder, child, O_RDONLY);
            if (!inner) return errno;
            struct stat opened {};
            if (::fstat(inner.get(), &opened) != 0) return errno;
            if (opened.st_dev != info.st_dev || opened.st_ino != info.st_ino) return ESTALE;
            if (int code = removeFolderContents(inner.get(), freed); code != 0) return code;
            if (::unlinkat(folder, child.c_str(), AT_REMOVEDIR) != 0) {
                if (errno == ENOENT) continue;
                return errno;
            }
        } else if (::unlinkat(folder, child.c_str(), 0) != 0) {
            if (errno == ENOENT) continue;
            return errno;
        }
        freed += allocatedBytes(info);
    }
    return 0;
}

} // namespace korvane::platform
