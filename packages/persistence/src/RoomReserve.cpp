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

bool present(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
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
    struct stat info {};
    if (::lstat(path_.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    return ::unlink(path_.c_str()) == 0 && info.st_blocks > 0;
}

void RoomReserve::restoreIfRoom()
{
    // Four times its size free: a disk just rescued by the reserve keeps what it got back.
    if (present(path_) || freeBytes() < 4 * size) return;
    const std::string making = path_ + ".new";
    ::unlink(making.c_str());
    const int fd = ::open(making.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd < 0) return;
    const bool made = ::posix_fallocate(fd, 0, static_cast<off_t>(size)) == 0;
    ::close(fd);
    if (!made || ::rename(making.c_str(), path_.c_str()) != 0) ::unlink(making.c_str());
}

} // namespace korvane::persistence
