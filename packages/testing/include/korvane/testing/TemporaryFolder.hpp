#pragma once

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

namespace korvane::testing {

namespace fs = std::filesystem;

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
        fs::create_directories(path_ / relative);
        return path(relative);
    }
    // A file at `relative` holding `contents`, its folders made; answers its path.
    std::string writeFile(const std::string& relative, const std::string& contents = "x") const
    {
        const auto file = path_ / relative;
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << contents;
        return file.string();
    }

private:
    fs::path path_;
};

inline void writeFile(const fs::path& path, const std::string& contents)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << contents;
}

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// An executable shell script; answers its path.
inline std::string writeScript(const fs::path& path, const std::string& body)
{
    writeFile(path, "#!/bin/sh\n" + body + "\n");
    fs::permissions(path, fs::perms::owner_all);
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

// A folder that no other user can write to or above: the test program's own folder in the build
// tree, else (a checkout under the shared temporary folder) one in the user's cache folder.
inline fs::path testProgramFolder()
{
    const auto own = fs::canonical("/proc/self/exe").parent_path();
    if (!othersCanWriteAtOrAbove(own)) return own;
    const char* home = ::getenv("HOME");
    if (!home || *home != '/') return own;
    const auto cache = fs::path(home) / ".cache" / "korvane-tests";
    std::error_code ignored;
    fs::create_directories(cache, ignored);
    fs::permissions(cache, fs::perms::owner_all, ignored);
    return othersCanWriteAtOrAbove(cache) ? own : fs::canonical(cache, ignored);
}

} // namespace korvane::testing
