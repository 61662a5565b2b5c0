#include "korvane/platform/Trash.hpp"

#include "korvane/platform/Paths.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <memory>
#include <string_view>

namespace korvane::platform {

namespace {

constexpr std::string_view infoSuffix = ".trashinfo";
constexpr int maximumNameAttempts = 10000;

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }

private:
    int fd_;
};

std::string systemReason(int code)
{
    char buffer[256];
    // The GNU strerror_r answers a pointer, not always into the buffer.
    return ::strerror_r(code, buffer, sizeof buffer);
}

[[noreturn]] void fail(const std::string& name, const std::string& reason, int code)
{
    throw TrashError("Couldn't move " + name + " to the Trash: " + reason + ".", code);
}

[[noreturn]] void failWithSystemError(const std::string& name)
{
    int code = errno;
    fail(name, systemReason(code), code);
}

std::string parentOf(const std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == 0 || slash == std::string::npos) return "/";
    return path.substr(0, slash);
}

std::string joined(const std::string& folder, std::string_view name)
{
    return folder == "/" ? "/" + std::string(name) : folder + "/" + std::string(name);
}

std::optional<std::string> canonical(const std::string& path)
{
    std::unique_ptr<char, decltype(&free)> resolved(::realpath(path.c_str(), nullptr), &free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

// a == b or a lies above b, by whole components.
bool isSameOrAncestor(const std::string& a, const std::string& b)
{
    if (a == b || a == "/") return true;
    return b.size() > a.size() && b.compare(0, a.size(), a) == 0 && b[a.size()] == '/';
}

// The file URL path encoding: unreserved bytes and "/" stay, the rest is %XX.
std::string percentEncoded(std::string_view path)
{
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : path) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                    c == '.' || c == '_' || c == '~' || c == '/';
        if (keep) {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(digits[c >> 4]);
            out.push_back(digits[c & 0xF]);
        }
    }
    return out;
}

std::string localDeletionDate()
{
    std::time_t now = std::time(nullptr);
    std::tm parts{};
    ::localtime_r(&now, &parts);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &parts);
    return text;
}

bool makeFolder(const std::string& path)
{
    return ::mkdir(path.c_str(), 0700) == 0 || errno == EEXIST;
}

bool makeFolders(const std::string& path)
{
    if (path == "/" || path.empty()) return true;
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    if (!makeFolders(parentOf(path))) return false;
    return makeFolder(path);
}

// A trash folder of a disk must be a real folder of ours, not a link someone planted.
bool isOwnPrivateFolder(const std::string& path)
{
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid();
}

std::optional<dev_t> deviceOfNearestExisting(std::string path)
{
    for (;;) {
        struct stat info {};
        if (::stat(path.c_str(), &info) == 0) return info.st_dev;
        if (path == "/") return std::nullopt;
        path = parentOf(path);
    }
}

// The highest folder above `folder` that is still on `device`: the mount point.
std::string topDirectory(std::string folder, dev_t device)
{
    while (folder != "/") {
        auto parent = parentOf(folder);
        struct stat info {};
        if (::stat(parent.c_str(), &info) != 0 || info.st_dev != device) break;
        folder = parent;
    }
    return folder;
}

struct TrashLocation {
    std::string directory;
    // Path= is written relative to this folder, or absolute when empty.
    std::string relativeTo;
};

std::optional<TrashLocation> topDirectoryTrash(const std::string& topdir)
{
    auto uid = std::to_string(::getuid());
    auto shared = joined(topdir, ".Trash");
    struct stat info {};
    if (::lstat(shared.c_str(), &info) == 0 && S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX)) {
        auto own = joined(shared, uid);
        if (makeFolder(own) && isOwnPrivateFolder(own)) return TrashLocation{own, topdir};
    }
    auto own = joined(topdir, ".Trash-" + uid);
    if (makeFolder(own) && isOwnPrivateFolder(own)) return TrashLocation{own, topdir};
    return std::nullopt;
}

std::string trashInfoText(const std::string& itemPath, const TrashLocation& trash)
{
    std::string recorded = itemPath;
    if (!trash.relativeTo.empty()) {
        recorded = trash.relativeTo == "/" ? itemPath.substr(1) : itemPath.substr(trash.relativeTo.size() + 1);
    }
    return "[Trash Info]\nPath=" + percentEncoded(recorded) + "\nDeletionDate=" + localDeletionDate() + "\n";
}

// Keeps "<name>.trashinfo" within NAME_MAX without cutting a UTF-8 sequence.
std::string fittingName(const std::string& name, const std::string& suffix)
{
    std::size_t room = NAME_MAX - infoSuffix.size() - suffix.size();
    if (name.size() <= room) return name + suffix;
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(name[cut]) & 0xC0) == 0x80) --cut;
    return name.substr(0, cut) + suffix;
}

bool writeAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

int exclusiveRename(int fromFolder, const char* fromName, int toFolder, const char* toName)
{
    if (::renameat2(fromFolder, fromName, toFolder, toName, RENAME_NOREPLACE) == 0) return 0;
    return errno;
}

} // namespace

std::string homeTrashDirectory() { return joined(dataHome(), "Trash"); }

TrashedEntry moveToTrash(const std::string& path)
{
    if (path.empty() || path.front() != '/') throw TrashError("Korvane only moves absolute paths to the Trash.", EINVAL);
    std::string trimmed = path;
    while (trimmed.size() > 1 && trimmed.back() == '/') trimmed.pop_back();
    auto name = trimmed.substr(trimmed.rfind('/') + 1);
    if (trimmed == "/" || name == "." || name == "..") fail(trimmed, "that isn't a single file or folder", EINVAL);

    auto parent = canonical(parentOf(trimmed));
    if (!parent) failWithSystemError(name);
    auto item = joined(*parent, name);

    struct stat itemInfo {};
    if (::lstat(item.c_str(), &itemInfo) != 0) failWithSystemError(name);
    struct stat parentInfo {};
    if (::stat(parent->c_str(), &parentInfo) != 0) failWithSystemError(name);
    if (S_ISDIR(itemInfo.st_mode) && itemInfo.st_dev != parentInfo.st_dev)
        fail(name, "it is a mount point, not a folder that can be moved", EXDEV);

    auto home = canonical(homeDirectory()).value_or(homeDirectory());
    auto homeTrash = homeTrashDirectory();
    auto homeTrashResolved = canonical(homeTrash).value_or(homeTrash);
    if (isSameOrAncestor(item, home) || isSameOrAncestor(item, homeTrashResolved))
        fail(name, "it holds the home folder or the Trash itself", EPERM);
    if (isSameOrAncestor(homeTrashResolved, item)) fail(name, "it is already in the Trash", EINVAL);

    TrashLocation trash;
    if (deviceOfNearestExisting(homeTrash) == parentInfo.st_dev) {
        if (!makeFolders(homeTrash)) {
            int code = errno;
            fail(name, "the Trash folder couldn't be created (" + systemReason(code) + ")", code);
        }
        trash = TrashLocation{homeTrash, {}};
    } else {
        auto topdir = topDirectory(*parent, parentInfo.st_dev);
        auto found = topDirectoryTrash(topdir);
        if (!found) fail(name, "its disk has no Trash folder Korvane may use", EACCES);
        if (isSameOrAncestor(item, found->directory) || isSameOrAncestor(found->directory, item))
            fail(name, "it is already in the Trash", EINVAL);
        trash = *found;
    }

    auto filesPath = joined(trash.directory, "files");
    auto infoPath = joined(trash.directory, "info");
    makeFolder(filesPath);
    makeFolder(infoPath);
    FileDescriptor filesFolder(::open(filesPath.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    FileDescriptor infoFolder(::open(infoPath.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    FileDescriptor sourceFolder(::open(parent->c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!filesFolder || !infoFolder || !sourceFolder) {
        int code = errno;
        fail(name, "the Trash folder couldn't be opened (" + systemReason(code) + ")", code);
    }

    struct stat filesInfo {};
    if (::fstat(filesFolder.get(), &filesInfo) != 0) failWithSystemError(name);
    if (filesInfo.st_dev != parentInfo.st_dev)
        fail(name, "it is on a different disk from its Trash, and Korvane never copies folders to trash them", EXDEV);

    auto infoText = trashInfoText(item, trash);
    for (int attempt = 1; attempt <= maximumNameAttempts; ++attempt) {
        auto trashName = fittingName(name, attempt == 1 ? std::string() : "." + std::to_string(attempt));
        auto infoName = trashName + std::string(infoSuffix);

        FileDescriptor info(::openat(infoFolder.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600));
        if (!info) {
            int code = errno;
            if (code == EEXIST) continue;
            fail(name, "its Trash record couldn't be written (" + systemReason(code) + ")", code);
        }
        auto dropInfo = [&] { ::unlinkat(infoFolder.get(), infoName.c_str(), 0); };
        if (!writeAll(info.get(), infoText) || ::fsync(info.get()) != 0) {
            int code = errno;
            dropInfo();
            fail(name, "its Trash record couldn't be written (" + systemReason(code) + ")", code);
        }

        int code = exclusiveRename(sourceFolder.get(), name.c_str(), filesFolder.get(), trashName.c_str());
        if (code == EEXIST || code == ENOTEMPTY) {
            // An entry without a record holds this name; try the next one.
            dropInfo();
            continue;
        }
        if (code != 0) {
            dropInfo();
            if (code == EXDEV)
                fail(name, "it is on a different disk from its Trash, and Korvane never copies folders to trash them", code);
            fail(name, systemReason(code), code);
        }

        TrashedEntry entry;
        entry.trashPath = joined(filesPath, trashName);
        entry.infoPath = joined(infoPath, infoName);
        struct stat moved {};
        if (::fstatat(filesFolder.get(), trashName.c_str(), &moved, AT_SYMLINK_NOFOLLOW) == 0)
            entry.identity = FileIdentity{encodedDevice(moved.st_dev), static_cast<std::uint64_t>(moved.st_ino)};
        return entry;
    }
    fail(name, "every name in the Trash for it is taken", EEXIST);
}

int putBackFromTrash(const std::string& trashPath, const std::string& originalPath)
{
    if (::renameat2(AT_FDCWD, trashPath.c_str(), AT_FDCWD, originalPath.c_str(), RENAME_NOREPLACE) != 0) return errno;

    // <trash>/files/<name> pairs with <trash>/info/<name>.trashinfo.
    auto filesFolder = parentOf(trashPath);
    if (filesFolder.size() >= 6 && filesFolder.compare(filesFolder.size() - 6, 6, "/files") == 0) {
        auto info = joined(joined(parentOf(filesFolder), "info"), trashPath.substr(trashPath.rfind('/') + 1) +
                                                                       std::string(infoSuffix));
        struct stat infoStat {};
        if (::lstat(info.c_str(), &infoStat) == 0 && S_ISREG(infoStat.st_mode)) ::unlink(info.c_str());
    }
    return 0;
}

} // namespace korvane::platform
