/*
 * Builds real files, links, modes and Git repositories under a temporary folder that lives as long
 * as the object. Callers pass names relative to the root, and path(relative) turns them into
 * absolute ones for the other methods. The link methods make missing parent folders first and hand
 * a failed system call to fixtureFailed with the path and errno. git() only answers a status,
 * which repository() and commitAll() turn into an exception; commitAll() needs repository() to
 * have run in that folder.
 */
#pragma once

#include "korvane/records/FileURL.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

// Real folder trees and Git repositories for tests, removed at the end of each test.
namespace korvane::testing {

class TemporaryTree {
public:
    TemporaryTree() : root_(folder_.path().string()) {}

    const std::string& path() const { return root_; }
    // An empty name gives the root without a trailing slash, so url() and folderURL() called
    // without an argument mean the root itself.
    std::string path(const std::string& relative) const { return relative.empty() ? root_ : root_ + "/" + relative; }
    records::FileURL url(const std::string& relative = "") const { return records::FileURL::path(path(relative)); }
    records::FileURL folderURL(const std::string& relative = "") const { return records::FileURL::directory(path(relative)); }

    void folder(const std::string& relative) const { makeFolders(path(relative)); }

    void file(const std::string& relative, const std::string& content = "") const { writeFile(path(relative), content); }

    void file(const std::string& relative, std::size_t size, char fill) const { file(relative, std::string(size, fill)); }

    // `target` is stored exactly as given, so it may be relative to the link's own folder or point
    // at nothing; `relative` alone is placed under the root.
    void symlink(const std::string& target, const std::string& relative) const
    {
        makeFolders(fs::path(path(relative)).parent_path());
        if (::symlink(target.c_str(), path(relative).c_str()) != 0) fixtureFailed("make the link", path(relative), errno);
    }

    // Unlike symlink(), both names are relative to the root, and `existing` must already be there.
    void hardLink(const std::string& existing, const std::string& relative) const
    {
        makeFolders(fs::path(path(relative)).parent_path());
        if (::link(path(existing).c_str(), path(relative).c_str()) != 0)
            fixtureFailed("make the hard link", path(relative), errno);
    }

    void mode(const std::string& relative, mode_t mode) const
    {
        if (::chmod(path(relative).c_str(), mode) != 0) fixtureFailed("change the mode of", path(relative), errno);
    }

    // Runs git in `relative` with a fixed identity and no user or system configuration; answers its
    // exit status, -1 when it could not be started or did not exit.
    int git(const std::string& relative, std::initializer_list<std::string> arguments) const
    {
        std::vector<std::string> argv{"git", "-c", "user.name=Korvane Tests", "-c", "user.email=tests@korvane.invalid",
                                      "-c", "init.defaultBranch=main", "-c", "core.quotePath=true"};
        // Git takes its -c options before the subcommand, so the caller's arguments go last.
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        pid_t child = fork();
        if (child < 0) return -1;
        if (child == 0) {
            // The child leaves through _exit, so it runs no destructors: a normal exit path could
            // remove the temporary folder the parent still uses.
            if (chdir(path(relative).c_str()) != 0) _exit(127);
            setenv("GIT_CONFIG_NOSYSTEM", "1", 1);
            setenv("GIT_CONFIG_GLOBAL", "/dev/null", 1);
            setenv("HOME", root_.c_str(), 1);
            int devnull = ::open("/dev/null", O_WRONLY);
            if (devnull >= 0) {
                dup2(devnull, 1);
                dup2(devnull, 2);
            }
            std::vector<char*> raw;
            for (auto& a : argv) raw.push_back(a.data());
            raw.push_back(nullptr);
            execvp("git", raw.data());
            _exit(127);
        }
        int status = 0;
        while (waitpid(child, &status, 0) < 0)
            if (errno != EINTR) return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // A repository at `relative` with everything in it committed.
    void repository(const std::string& relative) const
    {
        folder(relative);
        if (git(relative, {"init", "-q"}) != 0) throw std::runtime_error("git init failed in " + path(relative));
    }

    void commitAll(const std::string& relative) const
    {
        // With nothing to commit, git commit exits non-zero and this throws.
        if (git(relative, {"add", "-A"}) != 0 || git(relative, {"commit", "-q", "-m", "fixture"}) != 0)
            throw std::runtime_error("git commit failed in " + path(relative));
    }

private:
    // Declared before root_, which is initialised from it.
    TemporaryFolder folder_;
    std::string root_;
};

} // namespace korvane::testing
