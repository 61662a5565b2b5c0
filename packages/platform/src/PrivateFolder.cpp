/*
 * Makes a folder with mode 0700 for the current user, and judges whether users other than that one
 * and root can change a tool's folder or file. Both jobs walk the path from / step by step and
 * stop with a message at the first bad step. makePrivateFolder goes down by descriptor and refuses
 * links it meets, while the tool checks go by path and follow links themselves. toolWorkingFolder
 * uses makePrivateFolder to pick a place.
 */
#include "korvane/platform/PrivateFolder.hpp"

#include "korvane/platform/FileInfo.hpp"
#include "korvane/platform/Paths.hpp"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::platform {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd = -1) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    Descriptor& operator=(Descriptor&& other) noexcept
    {
        // The old descriptor ends up in other, whose destructor closes it. In makePrivateFolder
        // the previous folder is thus closed when next goes out of scope.
        std::swap(fd_, other.fd_);
        return *this;
    }

    int get() const { return fd_; }

private:
    int fd_;
};

PrivateFolder refused(std::string error) { return PrivateFolder{std::nullopt, std::move(error)}; }

std::string systemError(int error) { return std::strerror(error); }

std::vector<char> lookupBuffer(int name)
{
    long size = sysconf(name);
    return std::vector<char>(size > 0 ? static_cast<std::size_t>(size) : 16384);
}

// The user private group of user-private-group systems (where the umask lets the group write):
// the user's primary group, named like the user, with nobody else listed in it.
bool isOwnPrivateGroup(gid_t gid)
{
    if (gid != ::getegid()) return false;
    auto userBuffer = lookupBuffer(_SC_GETPW_R_SIZE_MAX);
    passwd user{};
    passwd* userFound = nullptr;
    // A failed lookup counts as not private, so a group-writable folder is then refused rather
    // than accepted.
    if (getpwuid_r(::geteuid(), &user, userBuffer.data(), userBuffer.size(), &userFound) != 0 || !userFound) return false;
    if (user.pw_gid != gid) return false;
    auto groupBuffer = lookupBuffer(_SC_GETGR_R_SIZE_MAX);
    group entry{};
    group* groupFound = nullptr;
    if (getgrgid_r(gid, &entry, groupBuffer.data(), groupBuffer.size(), &groupFound) != 0 || !groupFound) return false;
    if (!entry.gr_name || std::strcmp(entry.gr_name, user.pw_name) != 0) return false;
    for (char** member = entry.gr_mem; member && *member; ++member)
        if (std::strcmp(*member, user.pw_name) != 0) return false;
    return true;
}

// Whoever can write to a folder on the way can leave settings there that tools read, or swap
// what lies below it.
std::string unsafeAncestor(const std::string& path, const struct stat& status, const std::string& target)
{
    if (status.st_uid != 0 && status.st_uid != ::geteuid())
        return path + " belongs to another user, and it holds " + target + ".";
    // A folder with mode 0775 passes if its group is the user's private group, and is refused if
    // the group is shared. The sticky bit earns no exception: 01777 still has S_IWOTH set.
    if ((status.st_mode & S_IWOTH) || ((status.st_mode & S_IWGRP) && !isOwnPrivateGroup(status.st_gid)))
        return "Other users can write to " + path + ", and it holds " + target + ".";
    return {};
}

std::string joined(const std::string& folder, std::string_view name)
{
    return folder == "/" ? "/" + std::string(name) : folder + "/" + std::string(name);
}

} // namespace

PrivateFolder makePrivateFolder(const std::string& requested)
{
    if (requested.empty() || requested.front() != '/') return refused(requested + " is not an absolute path.");
    const auto parts = splitComponents(requested);
    if (parts.empty() || parts.back() == "." || parts.back() == "..") return refused(requested + " does not name a folder.");
    const std::string name(parts.back());
    std::string parent = "/";
    // The last part stays out of the link resolving, so a link in its place is still seen and
    // refused in the walk.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) parent = joined(parent, parts[i]);
    // Links above the folder are resolved here, so the way walked below holds none.
    parent = resolvingSymbolicLinks(parent);
    const std::string target = joined(parent, name);

    // O_PATH is enough for fstat and the *at calls and needs no read permission on the folder.
    // Later steps are looked up relative to the descriptor held, so renaming a folder already
    // passed does not redirect the walk.
    Descriptor current(::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat status {};
    if (current.get() < 0 || ::fstat(current.get(), &status) != 0) return refused("The root folder cannot be read.");
    if (auto problem = unsafeAncestor("/", status, target); !problem.empty()) return refused(problem);

    std::string walked = "/";
    auto steps = splitComponents(parent);
    std::vector<std::string> names(steps.begin(), steps.end());
    names.push_back(name);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const bool last = i + 1 == names.size();
        const auto& step = names[i];
        walked = joined(walked, step);
        if (::fstatat(current.get(), step.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) return refused(walked + " cannot be read: " + systemError(errno) + ".");
            // EEXIST means the entry appeared since the look above; the second fstatat takes in
            // whatever is there, and it goes through the same checks. Missing folders on the way
            // are created too, also with 0700.
            if (::mkdirat(current.get(), step.c_str(), 0700) != 0 && errno != EEXIST)
                return refused(walked + " could not be created: " + systemError(errno) + ".");
            if (::fstatat(current.get(), step.c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0)
                return refused(walked + " cannot be read: " + systemError(errno) + ".");
        }
        if (S_ISLNK(status.st_mode)) return refused(walked + " is a link, not a private folder.");
        if (!S_ISDIR(status.st_mode)) return refused(walked + " is not a folder.");
        // fchmod fails with EBADF on an O_PATH descriptor, so the last folder is opened for
        // reading.
        const int flags = (last ? O_RDONLY : O_PATH) | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
        Descriptor next(::openat(current.get(), step.c_str(), flags));
        struct stat opened {};
        if (next.get() < 0 || ::fstat(next.get(), &opened) != 0)
            return refused(walked + " cannot be opened: " + systemError(errno) + ".");
        // Swapped between the look and the opening.
        if (opened.st_dev != status.st_dev || opened.st_ino != status.st_ino)
            return refused(walked + " changed while it was checked.");
        if (!last) {
            if (auto problem = unsafeAncestor(walked, opened, target); !problem.empty()) return refused(problem);
        } else {
            // Stricter than for the folders above: root as owner is not accepted here.
            if (opened.st_uid != ::geteuid()) return refused(walked + " belongs to another user.");
            // Comparing all of 07777 takes in the special bits too: an existing folder with 0755
            // or 02700 is set to 0700, and one already at 0700 is left alone.
            if ((opened.st_mode & 07777) != 0700 && ::fchmod(next.get(), 0700) != 0)
                return refused(walked + " could not be made private: " + systemError(errno) + ".");
        }
        current = std::move(next);
    }
    return PrivateFolder{target, {}};
}

namespace {

// Whoever can change a folder on the way, or the file at its end, can put a program there.
std::string toolProblem(const std::string& path, const struct stat& status)
{
    if (status.st_uid != 0 && status.st_uid != ::geteuid()) return path + " belongs to another user.";
    if ((status.st_mode & S_IWOTH) || ((status.st_mode & S_IWGRP) && !isOwnPrivateGroup(status.st_gid)))
        return "Other users can write to " + path + ".";
    return {};
}

// Walks `path` as the lookup would, judging every folder passed through; a link puts its
// target's steps in its place, so the folders of every link's target are judged too. With
// `fileAtEnd`, the last step may be a regular file, judged like the folders.
ToolFolderCheck walkTrusted(const std::string& path, bool fileAtEnd)
{
    if (path.empty() || path.front() != '/') return {false, path + " is not an absolute path."};
    struct stat status {};
    if (::stat("/", &status) != 0) return {false, "The root folder cannot be read."};
    if (auto problem = toolProblem("/", status); !problem.empty()) return {false, problem};

    // The steps still to walk, the next one last.
    std::vector<std::string> pending;
    auto schedule = [&pending](std::string_view steps) {
        const auto parts = splitComponents(steps);
        // Pushed in reverse because the walk pops from the back: for a/b, b goes in first and a
        // comes out first. A link's target lands on top of the steps that followed the link.
        for (auto part = parts.rbegin(); part != parts.rend(); ++part) pending.emplace_back(*part);
    };
    schedule(path);
    std::string walked = "/";
    int links = 0;
    bool endedOnFile = false;
    while (!pending.empty()) {
        const auto step = std::move(pending.back());
        pending.pop_back();
        if (step == ".") continue;
        if (step == "..") {
            // The folder above was looked at on the way here.
            const auto slash = walked.rfind('/');
            // /usr/bin becomes /usr, /usr becomes /, and / stays /. Links are replaced before they
            // reach walked, so cutting off the text gives the true parent.
            walked = slash == 0 ? "/" : walked.substr(0, slash);
            continue;
        }
        const auto next = joined(walked, step);
        if (::lstat(next.c_str(), &status) != 0) {
            // Absence comes back with an empty message, which sets it apart from the other
            // refusals.
            if (errno == ENOENT || errno == ENOTDIR) return {false, {}};
            return {false, next + " cannot be read: " + systemError(errno) + "."};
        }
        if (S_ISLNK(status.st_mode)) {
            // The cap also ends the walk when links point at each other.
            if (++links > 40) return {false, next + " leads through too many links."};
            std::string target(PATH_MAX, '\0');
            const auto length = ::readlink(next.c_str(), target.data(), target.size());
            // readlink cuts a long target without an error, so a completely filled buffer counts
            // as a failure.
            if (length <= 0 || static_cast<std::size_t>(length) >= target.size())
                return {false, next + " cannot be read: " + systemError(errno) + "."};
            target.resize(static_cast<std::size_t>(length));
            // A relative target starts from the folder holding the link, since walked has not
            // moved on. With a link /usr/bin/cc to ../lib/cc, the steps .., lib and cc lead from
            // /usr/bin to /usr/lib/cc.
            if (target.front() == '/') walked = "/";
            schedule(target);
            continue;
        }
        const bool last = pending.empty();
        if (last && fileAtEnd) {
            if (!S_ISREG(status.st_mode)) return {false, next + " is not a file."};
            endedOnFile = true;
        } else if (!S_ISDIR(status.st_mode)) {
            return {false, next + " is not a folder."};
        }
        if (auto problem = toolProblem(next, status); !problem.empty()) return {false, problem};
        walked = next;
    }
    // Reached when no file was the last step, as with / or /usr/bin/.., where bin is judged as a
    // folder because .. is still pending.
    if (fileAtEnd && !endedOnFile) return {false, path + " is not a file."};
    return {true, {}};
}

} // namespace

ToolFolderCheck checkToolFolder(const std::string& folder) { return walkTrusted(folder, false); }

ToolFolderCheck checkToolFile(const std::string& file) { return walkTrusted(file, true); }

PrivateFolder toolWorkingFolder()
{
    // A refusal in the runtime folder is dropped and the cache folder tried instead, so the
    // message callers get is the one from that second try.
    if (auto runtime = runtimeDirectory(); !runtime.empty())
        if (auto folder = makePrivateFolder(joined(runtime, "korvane-tools")); folder.path) return folder;
    return makePrivateFolder(joined(cacheHome(), "Korvane") + "/tools");
}

} // namespace korvane::platform
