/*
 * Tells what lies at a path: the kind of entry, whether it is a Git repository, and whether
 * something is mounted there.
 */
#include "korvane/safety/EntryType.hpp"

#include "korvane/platform/DirectoryWalker.hpp"

#include <fcntl.h>
#include <sys/stat.h>

namespace korvane::safety {

EntryType entryType(const records::FileURL& url)
{
    struct stat info {};
    // Every lstat failure counts as missing, a denied one as well as an absent entry.
    if (lstat(url.path().c_str(), &info) != 0) return EntryType::missing;
    if (S_ISDIR(info.st_mode)) return EntryType::directory;
    if (S_ISLNK(info.st_mode)) return EntryType::symbolicLink;
    return EntryType::file;
}

bool isRepositoryFolder(const records::FileURL& folder)
{
    struct stat info {};
    const std::string path = folder.standardized().path();
    // Mere existence is enough, because worktrees and submodules have a .git file instead of a
    // folder.
    if (lstat(folder.appending(".git").path().c_str(), &info) == 0) return true;
    return platform::isBareRepositoryLayout(AT_FDCWD, path.c_str());
}

bool isMountedFolder(const records::FileURL& folder) { return platform::isMountPoint(folder.standardized().path()); }

} // namespace korvane::safety
