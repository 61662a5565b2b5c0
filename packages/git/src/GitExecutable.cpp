#include "korvane/git/GitExecutable.hpp"

#include "korvane/platform/PrivateFolder.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

namespace korvane::git::GitExecutable {

namespace {

std::string folderOf(const std::string& path)
{
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// A git that only this user or root can change: its folder, the folder its links end in, and
// the file itself. Homebrew's folders in particular may belong to another user.
bool isTrusted(const std::string& path, const struct stat& info)
{
    if (!platform::checkToolFolder(folderOf(path)).usable) return false;
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return false;
    const std::string resolved(real);
    std::free(real);
    if (!platform::checkToolFolder(folderOf(resolved)).usable) return false;
    return (info.st_uid == 0 || info.st_uid == ::geteuid()) && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

bool isExecutable(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && ::access(path.c_str(), X_OK) == 0 &&
           isTrusted(path, info);
}

} // namespace

const std::vector<std::string>& candidatePaths()
{
    static const std::vector<std::string> paths{"/usr/local/bin/git", "/usr/bin/git", "/opt/homebrew/bin/git",
                                                "/home/linuxbrew/.linuxbrew/bin/git"};
    return paths;
}

std::optional<std::string> resolve(const std::vector<std::string>& candidates)
{
    for (const auto& candidate : candidates)
        if (isExecutable(candidate)) return candidate;
    return std::nullopt;
}

const std::optional<std::string>& resolved()
{
    static const std::optional<std::string> location = resolve();
    return location;
}

} // namespace korvane::git::GitExecutable
