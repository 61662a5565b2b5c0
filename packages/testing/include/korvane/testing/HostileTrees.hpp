#pragma once

#include "korvane/testing/Mounts.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>

namespace korvane::testing {

// Folders named `name` nested `depth` deep inside `root`, made from descriptors so that the
// paths may pass PATH_MAX. `eachLevel` is called with every new folder's descriptor.
inline void makeChain(const std::string& root, int depth, const std::string& name = "d",
                      const std::function<void(int folder, int level)>& eachLevel = {})
{
    int at = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) fixtureFailed("open", root, errno);
    for (int level = 1; level <= depth; ++level) {
        const auto where = root + "/" + name + " (level " + std::to_string(level) + ")";
        if (::mkdirat(at, name.c_str(), 0755) != 0 && errno != EEXIST) {
            const int error = errno;
            ::close(at);
            fixtureFailed("make the folder", where, error);
        }
        int next = ::openat(at, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        const int error = errno;
        ::close(at);
        if (next < 0) fixtureFailed("open the folder", where, error);
        at = next;
        if (eachLevel) eachLevel(at, level);
    }
    ::close(at);
}

// Removes what makeChain made, with whatever each level holds that is not itself deep: the
// top level's child is moved up beside it, so no path ever gets long.
inline void removeChain(const std::string& root, const std::string& name = "d")
{
    int base = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (base < 0) return;
    const std::string moved = name + ".up";
    for (;;) {
        int top = ::openat(base, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
        if (top < 0) break;
        bool deeper = ::renameat(top, name.c_str(), base, moved.c_str()) == 0;
        ::close(top);
        std::error_code failed;
        std::filesystem::remove_all(root + "/" + name, failed);
        if (failed) break;
        if (!deeper || ::renameat(base, moved.c_str(), base, name.c_str()) != 0) break;
    }
    ::close(base);
}

} // namespace korvane::testing
