#include "RoomReserve.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

namespace korvane::persistence {

namespace {

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Whatever stands at the name but a reserve with parts given back counts as whole: only that
// is made again.
bool whole(const std::string& path)
{
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) return false;
    return !S_ISREG(info.st_mode) || static_cast<std::uint64_t>(info.st_size) >= RoomReserve::size;
}

} // namespace

std::uint64_t RoomReserve::freeBytes() const
{
    struct statvfs disk {};
    if (::statvfs(folderOf(path_).c_str(), &disk) != 0) return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
}

bool RoomReserve::release()
{
    const int fd = ::open(path_.c_str(), O_WRONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    const auto held = static_cast<std::uint64_t>(info.st_size);
    const bool had = info.st_blocks > 0;
    bool released = false;
    if (held > part) released = ::ftruncate(fd, static_cast<off_t>(held - part)) == 0;
    ::close(fd);
    // The last part, or a file that would not shrink: all of it goes.
    if (!released) released = ::unlink(path_.c_str()) == 0;
    return released && had;
}

void RoomReserve::restoreIfRoom()
{
    // Four times its size free: a disk just rescued by the reserve keeps what it got back.
    if (whole(path_) || freeBytes() < 4 * size) return;
    const std::string making = path_ + ".new";
    ::unlink(making.c_str());
    const int fd = ::open(making.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return;
    const bool made = ::posix_fallocate(fd, 0, static_cast<off_t>(size)) == 0;
    ::close(fd);
    if (!made || ::rename(making.c_str(), path_.c_str()) != 0) ::unlink(making.c_str());
}

} // namespace korvane::persistence
