/*
 * Works out which existing folders on this machine hold a target's data. The folder named by the
 * target's environment variable is tried first; if it is unset, empty or refused, the target's own
 * paths are used, placed below the home folder or below a base folder set in the environment. Each
 * candidate from either source passes through keepSafeDirectory, which drops links, missing
 * folders, system folders, the home folder and anything above it.
 */
#include "korvane/devdata/DevDataTarget.hpp"
#include "korvane/devdata/LinuxPlatformTable.hpp"

#include <sys/stat.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string_view>

extern char** environ;

namespace korvane::devdata {

namespace {

using records::FileURL;

bool isDirectory(const FileURL& folder)
{
    struct stat info {};
    return lstat(folder.path().c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::optional<std::string> realPath(const std::string& path)
{
    // Given a null buffer, realpath allocates the result with malloc, so free has to release it.
    std::unique_ptr<char, decltype(&free)> resolved(realpath(path.c_str(), nullptr), &free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

// A folder is not its own ancestor. The test for the slash keeps "/a/b" from passing as an
// ancestor of "/a/bc"; the root needs its own case because its path already ends in that slash.
bool isAncestor(const std::string& folder, const std::string& of)
{
    if (folder == "/") return of != "/";
    return of.size() > folder.size() && of.compare(0, folder.size(), folder) == 0 && of[folder.size()] == '/';
}

// Folders that hold the system or other users' data; never a tool's cache as a whole.
constexpr std::array<std::string_view, 34> systemFolders{
    "/bin",       "/boot",     "/dev",       "/etc",         "/home",      "/lib",       "/lib32",
    "/lib64",     "/libx32",   "/lost+found", "/media",      "/mnt",       "/opt",       "/proc",
    "/root",      "/run",      "/sbin",      "/snap",        "/srv",       "/sys",       "/tmp",
    "/usr",       "/usr/bin",  "/usr/lib",   "/usr/lib64",   "/usr/local", "/usr/sbin",  "/usr/share",
    "/var",       "/var/cache", "/var/lib",  "/var/log",     "/var/tmp",   "/usr/local/bin",
};

std::optional<std::string_view> unsafeReasonForPath(const std::string& path, const std::string& home)
{
    if (path == "/") return "the root folder";
    if (path == home) return "your home folder";
    if (isAncestor(path, home)) return "a folder that holds your home folder";
    // Only an exact match is refused, so "/var/cache/x" passes although "/var/cache" does not.
    for (auto system : systemFolders)
        if (path == system) return "a system folder";
    return std::nullopt;
}

// Judged by the written path and by the resolved one, so a link cannot smuggle the home folder in.
std::optional<std::string_view> unsafeReason(const FileURL& folder, const FileURL& home)
{
    const auto homePath = home.standardized().path();
    if (auto reason = unsafeReasonForPath(folder.standardized().path(), homePath)) return reason;
    auto resolved = realPath(folder.path());
    // A path that cannot be resolved, such as a missing folder, is not refused here;
    // keepSafeDirectory tests for existence on its own.
    if (!resolved) return std::nullopt;
    // The home folder is resolved too, or a home reached through a link would never equal the
    // resolved candidate.
    return unsafeReasonForPath(*resolved, realPath(homePath).value_or(homePath));
}

// For a base with the default ".cache" and its variable set to "/data/c", ".cache/pip" becomes
// "/data/c/pip", while ".cachex" does not match and stays below home.
FileURL folderBelowHome(std::string_view relative, const FileURL& home, const Environment& environment)
{
    for (const auto& base : linux_platform::xdgBases) {
        const auto& prefix = base.defaultBelowHome;
        const bool under = relative == prefix ||
                           (relative.size() > prefix.size() && relative.substr(0, prefix.size()) == prefix &&
                            relative[prefix.size()] == '/');
        if (!under) continue;
        auto value = environment.find(std::string(base.variable));
        // An unset, empty or relative value leaves the default in force; the loop ends here
        // because the matching base has been found.
        if (value == environment.end() || value->second.empty() || value->second.front() != '/') break;
        auto rest = relative.substr(prefix.size());
        auto folder = FileURL::directory(value->second);
        // rest is empty or starts with a slash, which substr(1) removes so that the appended part
        // is relative.
        return rest.size() > 1 ? folder.appending(rest.substr(1), true) : folder;
    }
    return home.appending(relative, true);
}

std::optional<FileURL> expandedOverride(const std::string& value, const FileURL& home)
{
    if (value == "~") return home;
    if (value.rfind("~/", 0) == 0) return home.appending(value.substr(2), true);
    // front needs a non-empty value, which locate checks before it calls.
    if (value.front() != '/') return std::nullopt;
    return FileURL::directory(value);
}

void keepSafeDirectory(std::vector<FileURL>& folders, const FileURL& folder, const FileURL& home)
{
    // Judged as it will be used: a trailing "/." would make lstat follow a link.
    if (isDirectory(folder.standardized()) && !unsafeReason(folder, home)) folders.push_back(folder);
}

} // namespace

DevDataLocations DevDataTarget::locate(const FileURL& home, const Environment& environment) const
{
    DevDataLocations out;
    if (environmentOverride && !environment.empty()) {
        auto value = environment.find(*environmentOverride);
        if (value != environment.end() && !value->second.empty()) {
            auto folder = expandedOverride(value->second, home);
            std::optional<std::string_view> refusal =
                folder ? unsafeReason(*folder, home) : std::optional<std::string_view>("a relative path");
            // An accepted override is final: if none of its folders exist, the result is empty,
            // carries no note, and the usual paths are not searched.
            if (!refusal) {
                if (overrideSubfolders.empty()) keepSafeDirectory(out.folders, *folder, home);
                // Each subfolder is judged on its own, since the check of the folder above says
                // nothing about what lies at the subfolder's path.
                for (const auto& sub : overrideSubfolders) keepSafeDirectory(out.folders, folder->appending(sub, true), home);
                return out;
            }
            out.note = *environmentOverride + " names " + std::string(*refusal) +
                       ", so Korvane ignored it and looked in the usual folders instead.";
        }
    }
    for (const auto& path : paths) keepSafeDirectory(out.folders, folderBelowHome(path, home, environment), home);
    return out;
}

std::vector<FileURL> DevDataTarget::existingLocations(const FileURL& home, const Environment& environment) const
{
    return locate(home, environment).folders;
}

Environment processEnvironment()
{
    Environment out;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        auto equals = text.find('=');
        // Only the first equals sign splits an entry, so "A=b=c" gives the value "b=c"; entries
        // without a name are left out.
        if (equals == std::string_view::npos || equals == 0) continue;
        out.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return out;
}

} // namespace korvane::devdata
