/*
 * Picks the first acceptable Git from a fixed list of absolute paths; PATH is not searched.
 */
#include "korvane/git/GitExecutable.hpp"

#include "korvane/platform/ToolLookup.hpp"

namespace korvane::git::GitExecutable {

const std::vector<std::string>& candidatePaths()
{
    static const std::vector<std::string> paths{"/usr/local/bin/git", "/usr/bin/git", "/opt/homebrew/bin/git",
                                                "/home/linuxbrew/.linuxbrew/bin/git"};
    return paths;
}

std::optional<std::string> resolve(const std::vector<std::string>& candidates)
{
    // Homebrew's folders in particular may belong to another user.
    for (const auto& candidate : candidates)
        if (platform::findTool(candidate, {}).path) return candidate;
    return std::nullopt;
}

const std::optional<std::string>& resolved()
{
    // Initialized once even when several threads arrive together. A Git installed later is not
    // noticed until the process restarts.
    static const std::optional<std::string> location = resolve();
    return location;
}

} // namespace korvane::git::GitExecutable
