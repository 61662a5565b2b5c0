#pragma once

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <vector>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

// Mounts made for one test, seen by no other process of the machine where that matters.
namespace korvane::testing {

// A tmpfs of its own: a real second disk. Absent where mounting is not allowed.
class ScratchMount {
public:
    explicit ScratchMount(const std::string& at) : at_(at)
    {
        std::filesystem::create_directories(at);
        mounted_ = ::mount("korvane-test", at.c_str(), "tmpfs", 0, "size=16m,mode=0755") == 0;
    }
    ScratchMount(const ScratchMount&) = delete;
    ScratchMount& operator=(const ScratchMount&) = delete;
    ~ScratchMount()
    {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

private:
    std::string at_;
    bool mounted_ = false;
};

// A small tmpfs of its own that a test fills to the last byte: a real full disk. Absent
// where mounting is not allowed.
class SmallDisk {
public:
    SmallDisk(const std::string& at, std::uint64_t bytes) : at_(at)
    {
        std::filesystem::create_directories(at);
        const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
        mounted_ = ::mount("korvane-test", at.c_str(), "tmpfs", 0, options.c_str()) == 0;
    }
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;
    ~SmallDisk()
    {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }

    std::uint64_t freeBytes() const
    {
        struct statvfs disk {};
        if (::statvfs(at_.c_str(), &disk) != 0) return UINT64_MAX;
        return static_cast<std::uint64_t>(disk.f_bavail) * disk.f_frsize;
    }

    // Writes filler files until the disk refuses one more byte; answers freeBytes() after,
    // which a test expects to be 0.
    std::uint64_t fill()
    {
        const std::string name = at_ + "/filler-" + std::to_string(fillers_++);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (fd < 0) return freeBytes();
        std::vector<char> chunk(64 * 1024, 'f');
        for (std::size_t size = chunk.size(); size > 0; size /= 2)
            while (::write(fd, chunk.data(), size) == static_cast<ssize_t>(size)) {
            }
        ::close(fd);
        return freeBytes();
    }
    // Gives back what fill() took.
    void empty()
    {
        for (int i = 0; i < fillers_; ++i) ::unlink((at_ + "/filler-" + std::to_string(i)).c_str());
    }

private:
    std::string at_;
    bool mounted_ = false;
    int fillers_ = 0;
};

// A bind mount of `source` at `at`, made in a mount namespace of the calling thread's own
// so nothing leaks onto the machine; absent (with the reason in `why()`) where unsharing
// or mounting is not allowed.
class BindMount {
public:
    BindMount(const std::string& source, const std::string& at) : at_(at)
    {
        std::filesystem::create_directories(at);
        if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) {
            why_ = std::string("a private mount namespace is not allowed here: ") + std::strerror(errno);
            return;
        }
        if (::mount(source.c_str(), at.c_str(), nullptr, MS_BIND, nullptr) != 0) {
            why_ = std::string("a bind mount is not allowed here: ") + std::strerror(errno);
            return;
        }
        mounted_ = true;
    }
    BindMount(const BindMount&) = delete;
    BindMount& operator=(const BindMount&) = delete;
    ~BindMount()
    {
        if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
    }
    bool mounted() const { return mounted_; }
    const std::string& why() const { return why_; }

private:
    std::string at_;
    std::string why_;
    bool mounted_ = false;
};

// Runs `body` in a child process with a private mount namespace, where it may mount freely;
// answers the child's exit status, or nothing when this machine does not allow it (not root,
// no unshare), so the test can skip with a clear message.
inline std::optional<int> inPrivateMountNamespace(const std::function<int()>& body)
{
    pid_t child = ::fork();
    if (child < 0) return std::nullopt;
    if (child == 0) {
        if (::unshare(CLONE_NEWNS) != 0) ::_exit(77);
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) ::_exit(77);
        int status = 1;
        try {
            status = body();
        } catch (...) {
            status = 2;
        }
        ::_exit(status);
    }
    int status = 0;
    if (::waitpid(child, &status, 0) != child || !WIFEXITED(status)) return 3;
    if (WEXITSTATUS(status) == 77) return std::nullopt;
    return WEXITSTATUS(status);
}

} // namespace korvane::testing
