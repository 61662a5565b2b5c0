#pragma once

#include "korvane/platform/PrivateFolder.hpp"

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace korvane::testing {

namespace fs = std::filesystem;

// A fixture that could not be made ends the test there, naming the path and the errno: a short
// file or a missing folder would only make a later assertion fail for another reason.
[[noreturn]] inline void fixtureFailed(const std::string& what, const fs::path& path, int error)
{
    throw std::runtime_error("couldn't " + what + " " + path.string() + ": " + std::strerror(error) + " (errno " +
                             std::to_string(error) + ")");
}

// The folder and any missing above it.
inline void makeFolders(const fs::path& folder)
{
    if (folder.empty()) return;
    std::error_code failed;
    fs::create_directories(folder, failed);
    if (failed) fixtureFailed("make the folder", folder, failed.value());
}

// `contents` as the whole of the file at `path` (followed where it is a link), its folders made;
// every byte is written or the test ends.
inline void writeFile(const fs::path& path, const std::string& contents)
{
    makeFolders(path.parent_path());
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (file < 0) fixtureFailed("open", path, errno);
    for (std::size_t done = 0; done < contents.size();) {
        const auto written = ::write(file, contents.data() + done, contents.size() - done);
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) {
            const int error = errno;
            ::close(file);
            fixtureFailed("write", path, error);
        }
        done += static_cast<std::size_t>(written);
    }
    // Where the file system defers its error (NFS, some FUSE), close is the last word.
    if (::close(file) != 0) fixtureFailed("write", path, errno);
}

// A fresh folder under its link-free path (so paths that tools print compare equal to ours),
// removed with everything in it at the end, folders a test made unreadable included.
class TemporaryFolder {
public:
    TemporaryFolder() : TemporaryFolder(fs::temp_directory_path()) {}
    // Under `parent` rather than the shared temporary folder.
    explicit TemporaryFolder(const fs::path& parent)
    {
        std::string pattern = (parent / "korvane-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = fs::canonical(pattern);
    }
    ~TemporaryFolder()
    {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ignored);
        for (auto it = fs::recursive_directory_iterator(path_, fs::directory_options::skip_permission_denied, ignored);
             it != fs::recursive_directory_iterator(); it.increment(ignored))
            if (it->is_directory(ignored) && !it->is_symlink(ignored))
                fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path_, ignored);
    }
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;

    const fs::path& path() const { return path_; }
    std::string path(const std::string& relative) const { return (path_ / relative).string(); }
    std::string operator/(const std::string& relative) const { return (path_ / relative).string(); }

    // The folder at `relative`, made with any missing above it; answers its path.
    std::string makeFolder(const std::string& relative) const
    {
        makeFolders(path_ / relative);
        return path(relative);
    }
    // A file at `relative` holding `contents`, its folders made; answers its path.
    std::string writeFile(const std::string& relative, const std::string& contents = "x") const
    {
        const auto file = path_ / relative;
        testing::writeFile(file, contents);
        return file.string();
    }

private:
    fs::path path_;
};

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An executable shell script; answers its path.
inline std::string writeScript(const fs::path& path, const std::string& body)
{
    writeFile(path, "#!/bin/sh\n" + body + "\n");
    if (::chmod(path.c_str(), 0700) != 0) fixtureFailed("make executable", path, errno);
    return path.string();
}

inline bool runningAsRoot() { return ::geteuid() == 0; }

// Whether anyone but the owner may write to `folder` or to a folder above it.
inline bool othersCanWriteAtOrAbove(fs::path folder)
{
    for (;; folder = folder.parent_path()) {
        struct stat info {};
        if (::lstat(folder.c_str(), &info) != 0 || (info.st_mode & (S_IWGRP | S_IWOTH)) != 0) return true;
        if (folder == folder.root_path()) return false;
    }
}

// The variable as the program started with it (tests change the environment as they run).
inline std::optional<std::string> startingEnvironment(const std::string& name)
{
    std::ifstream in("/proc/self/environ", std::ios::binary);
    for (std::string entry; std::getline(in, entry, '\0');)
        if (entry.size() > name.size() && entry.compare(0, name.size(), name) == 0 && entry[name.size()] == '=')
            return entry.substr(name.size() + 1);
    return std::nullopt;
}

// A folder in which the engines run tools, whatever the checkout, the build folder and the home
// are under: the test program's own folder when it passes their rule (nobody else can change it or
// a folder above it), else a private folder of the user's own made where one can be: the session's
// runtime folder, the cache of the home the program started with, the home the user database
// names. The program's own folder when none can be had, where tool tests skip and say why.
// As root, the tests hand folders to another user, who must be able to walk down to them: a
// folder below one they can't pass (root's own home, a private clone) is passed over, and the
// system's runtime folder is the last place to try.
inline fs::path testProgramFolder()
{
    static const fs::path chosen = [] {
        const bool handsFoldersToAnother = runningAsRoot();
        const auto reachable = [&](fs::path folder) {
            if (!handsFoldersToAnother) return true;
            for (;; folder = folder.parent_path()) {
                struct stat info {};
                if (::stat(folder.c_str(), &info) != 0 || (info.st_mode & S_IXOTH) == 0) return false;
                if (folder == folder.root_path()) return true;
            }
        };
        const auto own = fs::canonical("/proc/self/exe").parent_path();
        if (platform::checkToolFolder(own.string()).usable && reachable(own)) return own;
        // Folders that must be there already (a runtime folder is the session's to make), and
        // where below each.
        std::vector<std::pair<std::string, std::string>> candidates;
        if (auto runtime = startingEnvironment("XDG_RUNTIME_DIR"); runtime && runtime->starts_with('/'))
            candidates.emplace_back(*runtime, "korvane-tests");
        candidates.emplace_back("/run/user/" + std::to_string(::getuid()), "korvane-tests");
        if (auto home = startingEnvironment("HOME"); home && home->starts_with('/'))
            candidates.emplace_back(*home, ".cache/korvane-tests");
        if (const auto* user = ::getpwuid(::getuid()); user && user->pw_dir && *user->pw_dir == '/')
            candidates.emplace_back(user->pw_dir, ".cache/korvane-tests");
        if (handsFoldersToAnother) candidates.emplace_back("/run", "korvane-tests-" + std::to_string(::getuid()));
        for (const auto& [base, below] : candidates) {
            std::error_code absent;
            if (!fs::is_directory(base, absent) || !reachable(base)) continue;
            auto folder = platform::makePrivateFolder(base + "/" + below);
            if (!folder.path) continue;
            // Nobody else may write in it; the other user may pass through it.
            if (handsFoldersToAnother && ::chmod(folder.path->c_str(), 0755) != 0) continue;
            if (reachable(*folder.path)) return fs::path(*folder.path);
        }
        return own;
    }();
    return chosen;
}

} // namespace korvane::testing
