#include "korvane/platform/FileInfo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

namespace korvane::platform {

int readFileInfo(int directoryDescriptor, const char* name, FileInfo& info)
{
    struct statx sx {};
    constexpr unsigned mask = STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME;
    if (statx(directoryDescriptor, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | AT_STATX_SYNC_AS_STAT, mask, &sx) != 0)
        return errno;
    switch (sx.stx_mode & S_IFMT) {
    case S_IFDIR: info.type = FileInfo::Type::directory; break;
    case S_IFLNK: info.type = FileInfo::Type::symbolicLink; break;
    case S_IFREG: info.type = FileInfo::Type::regular; break;
    default: info.type = FileInfo::Type::other; break;
    }
    info.logicalSize = sx.stx_size;
    if (sx.stx_mask & STATX_BLOCKS) info.allocatedSize = sx.stx_blocks * 512ULL;
    else info.allocatedSize.reset();
    info.identity = {encodedDevice(makedev(sx.stx_dev_major, sx.stx_dev_minor)), sx.stx_ino};
    info.linkCount = sx.stx_nlink;
    info.modificationTime = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::seconds(sx.stx_mtime.tv_sec) + std::chrono::nanoseconds(sx.stx_mtime.tv_nsec)));
    return 0;
}

Result<FileInfo> fileInfo(const std::string& path)
{
    FileInfo info;
    if (int result = readFileInfo(AT_FDCWD, path.c_str(), info); result != 0) return Failure{result, {}};
    return info;
}

std::vector<std::string_view> splitComponents(std::string_view path)
{
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < path.size()) {
        auto end = path.find('/', start);
        if (end == std::string_view::npos) end = path.size();
        if (end > start) out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

namespace {

std::string joinedAbsolute(const std::vector<std::string_view>& components)
{
    std::string out;
    for (auto c : components) {
        out += '/';
        out += c;
    }
    return out.empty() ? std::string("/") : out;
}

} // namespace

std::string resolvingSymbolicLinks(std::string_view absolutePath)
{
    std::vector<std::string_view> kept;
    for (auto c : splitComponents(absolutePath)) {
        if (c == ".") continue;
        if (c == "..") {
            if (!kept.empty()) kept.pop_back();
            continue;
        }
        kept.push_back(c);
    }
    // The longest leading part that realpath can resolve, then the rest as written.
    for (std::size_t n = kept.size();; --n) {
        std::vector<std::string_view> head(kept.begin(), kept.begin() + static_cast<std::ptrdiff_t>(n));
        std::unique_ptr<char, decltype(&free)> resolved(realpath(joinedAbsolute(head).c_str(), nullptr), &free);
        if (resolved) {
            std::string out = resolved.get();
            for (std::size_t i = n; i < kept.size(); ++i) {
                if (out.back() != '/') out += '/';
                out += kept[i];
            }
            return out;
        }
        if (n == 0) return joinedAbsolute(kept);
    }
}

} // namespace korvane::platform
