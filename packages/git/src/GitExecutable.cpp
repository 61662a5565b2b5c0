#include "korvane/git/GitExecutable.hpp"

#include <sys/stat.h>
#include <unistd.h>

namespace korvane::git::GitExecutable {

namespace {

bool isExecutable(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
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
