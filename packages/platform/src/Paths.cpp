/*
 * Finds the user's base folders from environment variables. A variable counts only when it holds
 * an absolute path; otherwise the home folder comes from the password database, or is / if that
 * fails too, and the data, cache and config folders fall back to fixed names below home. The
 * runtime folder has no fallback and comes back empty.
 */
#include "korvane/platform/Paths.hpp"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace korvane::platform {

namespace {

std::string withoutTrailingSlash(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

std::string absoluteEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (value && value[0] == '/') return withoutTrailingSlash(value);
    return {};
}

std::string xdgFolder(const char* variable, const char* defaultBelowHome)
{
    auto value = absoluteEnvironment(variable);
    if (!value.empty()) return value;
    auto home = homeDirectory();
    // With / as home this gives /.cache, not //.cache.
    return home == "/" ? std::string("/") + defaultBelowHome : home + "/" + defaultBelowHome;
}

} // namespace

std::string homeDirectory()
{
    auto home = absoluteEnvironment("HOME");
    if (!home.empty()) return home;
    long size = sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* result = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &result) == 0 && result && result->pw_dir &&
        result->pw_dir[0] == '/')
        return withoutTrailingSlash(result->pw_dir);
    return "/";
}

std::string dataHome() { return xdgFolder("XDG_DATA_HOME", ".local/share"); }
std::string cacheHome() { return xdgFolder("XDG_CACHE_HOME", ".cache"); }
std::string configHome() { return xdgFolder("XDG_CONFIG_HOME", ".config"); }
std::string runtimeDirectory() { return absoluteEnvironment("XDG_RUNTIME_DIR"); }

} // namespace korvane::platform
