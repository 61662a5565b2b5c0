#include "korvane/platform/Trash.hpp"

#include "korvane/platform/Paths.hpp"

#include <dirent.h>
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
#include <vector>

namespace korvane::platform {

namespace {

constexpr std::string_view infoSuffix = ".trashinfo";
constexpr int maximumNameAttempts = 10000;
// A record is a few lines; anything longer is not one of ours.
constexpr std::size_t maximumInfoBytes = 64 * 1024;

std::string systemReason(int code)
{
    char buffer[256];
    // The GNU strerror_r answers a pointer, not always into the buffer.
    return ::strerror_r(code, buffer, sizeof buffer);
}

Failure fail(const std::string& name, const std::string& reason, int code)
{
    return {code, "Couldn't move " + name + " to the Trash: " + reason + "."};
}

std::string parentOf(const std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == 0 || slash == std::string::npos) return "/";
    return path.substr(0, slash);
}

std::string lastComponent(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string joined(const std::string& folder, std::string_view name)
{
    return folder == "/" ? "/" + std::string(name) : folder + "/" + std::string(name);
}

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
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

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Absent for a broken %XX sequence: such a record names no place we can trust.
std::optional<std::string> percentDecoded(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        int high = hexValue(text[i + 1]), low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.push_back(static_cast<char>(high * 16 + low));
        i += 2;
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

// A folder of a disk's Trash must be a real folder (never a link) of ours that
// nobody else may write into: else someone could plant or take items in it.
bool isPrivateFolder(int fd)
{
    struct stat info {};
    return ::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode) && info.st_uid == ::getuid() &&
           (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

UniqueDescriptor openPrivateFolder(int parent, const std::string& name, bool create)
{
    if (create && ::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST) return UniqueDescriptor();
    UniqueDescriptor fd(::openat(parent, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd || !isPrivateFolder(fd.get())) return UniqueDescriptor();
    return fd;
}

UniqueDescriptor openSharedTrash(int top)
{
    UniqueDescriptor shared(::openat(top, ".Trash", O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat info {};
    if (!shared || ::fstat(shared.get(), &info) != 0 || !S_ISDIR(info.st_mode) || !(info.st_mode & S_ISVTX))
        return UniqueDescriptor();
    return shared;
}

struct TrashLocation {
    std::string directory;
    // Path= is written relative to this folder, or absolute when empty.
    std::string relativeTo;
    UniqueDescriptor folder;
    // A disk's own Trash, whose folders must all be private.
    bool isTopDirectoryTrash = false;
};

std::optional<TrashLocation> topDirectoryTrash(const std::string& topdir, int top, bool create)
{
    auto uid = std::to_string(::getuid());
    if (auto shared = openSharedTrash(top)) {
        if (auto own = openPrivateFolder(shared.get(), uid, create))
            return TrashLocation{joined(joined(topdir, ".Trash"), uid), topdir, std::move(own), true};
    }
    if (auto own = openPrivateFolder(top, ".Trash-" + uid, create))
        return TrashLocation{joined(topdir, ".Trash-" + uid), topdir, std::move(own), true};
    return std::nullopt;
}

UniqueDescriptor openTrashPart(const TrashLocation& trash, const char* name, bool create)
{
    if (trash.isTopDirectoryTrash) return openPrivateFolder(trash.folder.get(), name, create);
    if (create && ::mkdirat(trash.folder.get(), name, 0700) != 0 && errno != EEXIST) return UniqueDescriptor();
    return UniqueDescriptor(::openat(trash.folder.get(), name, O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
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

// The decoded Path= of a record in the open `info` folder; absent when there is no
// such regular file or it holds no readable Path= in its [Trash Info] group.
std::optional<std::string> recordedPath(int infoFolder, const std::string& infoName)
{
    UniqueDescriptor file(::openat(infoFolder, infoName.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat info {};
    if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        ssize_t n = ::read(file.get(), buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        text.append(buffer, static_cast<std::size_t>(n));
        if (text.size() > maximumInfoBytes) return std::nullopt;
    }
    bool inGroup = false;
    std::size_t start = 0;
    while (start < text.size()) {
        auto end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string_view line(text.data() + start, end - start);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (!line.empty() && line.front() == '[') inGroup = line == "[Trash Info]";
        else if (inGroup && line.starts_with("Path=")) return percentDecoded(line.substr(5));
        start = end + 1;
    }
    return std::nullopt;
}

// The Trash folder holding `directory`, opened the way a move opens it: a disk's own
// Trash only as a private folder below its top directory, reached with no link on the way.
std::optional<TrashLocation> openExistingTrash(const std::string& directory)
{
    auto uid = std::to_string(::getuid());
    auto name = lastComponent(directory);
    auto above = parentOf(directory);
    std::optional<std::string> topdir;
    if (name == ".Trash-" + uid) topdir = above;
    else if (name == uid && lastComponent(above) == ".Trash") topdir = parentOf(above);

    if (directory != homeTrashDirectory() && topdir) {
        auto top = openFolderWithoutLinks(*topdir, O_PATH);
        struct stat topInfo {};
        // Only at the top of its disk is it the Trash a move would have used.
        if (!top || ::fstat(top.get(), &topInfo) != 0 || topDirectory(*topdir, topInfo.st_dev) != *topdir)
            return std::nullopt;
        auto trash = topDirectoryTrash(*topdir, top.get(), false);
        if (!trash || trash->directory != directory) return std::nullopt;
        return trash;
    }
    // A path from a stored receipt names the home Trash (perhaps spelled another way, as through
    // a linked home folder), or no Trash at all.
    UniqueDescriptor folder(::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!folder) return std::nullopt;
    if (directory != homeTrashDirectory()) {
        struct stat here {};
        struct stat home {};
        if (::fstat(folder.get(), &here) != 0 || ::stat(homeTrashDirectory().c_str(), &home) != 0 ||
            here.st_dev != home.st_dev || here.st_ino != home.st_ino)
            return std::nullopt;
    }
    return TrashLocation{directory, {}, std::move(folder), false};
}

} // namespace

std::string homeTrashDirectory() { return joined(dataHome(), "Trash"); }

namespace {

// Why an entry is taken off its place: for the Trash, or to be deleted for good from there.
enum class Purpose { trash, removal };

// The sentences of one move or removal of one entry.
struct Wording {
    Purpose purpose;
    std::string name;

    Failure operator()(const std::string& reason, int code) const
    {
        if (purpose == Purpose::trash) return fail(name, reason, code);
        return {code, "Couldn't remove " + name + ": " + reason + "."};
    }
    Failure system(int code) const { return (*this)(systemReason(code), code); }
    const char* doing() const { return purpose == Purpose::trash ? "moved" : "removed"; }
};

// An entry moved into the Trash's `files` folder, with its record written, and proved there to
// be the entry that was checked.
struct Taken {
    TrashedEntry entry;
    // The folder it came from and its name there.
    UniqueDescriptor source;
    std::string parent;
    std::string name;
    UniqueDescriptor files;
    UniqueDescriptor info;
    std::string trashName;
    std::string infoName;
    EntryStatus status;
};

// Nobody else can write the Trash's `files` folder, so what lies there under the name it was
// moved to is what the rename took, whatever happened to the name it came from. What is not the
// checked entry goes back where it was taken from; where that name is taken again, beside it;
// where neither can be, it stays in the Trash with its record, which names the place it came
// from. Every way it ends is a failure that says where that entry is now.
// `unread` is the errno when what arrived couldn't be examined at all.
Failure sendBack(const Taken& taken, const std::string& filesPath, const Wording& wording, int unread)
{
    const auto swapped = unread != 0 ? "Korvane couldn't check what it " + std::string(wording.doing()) + " (" +
                                           systemReason(unread) + ")"
                                     : "another folder was swapped in for it while Korvane " +
                                           std::string(wording.doing()) + " it";
    const auto dropInfo = [&] { ::unlinkat(taken.info.get(), taken.infoName.c_str(), 0); };
    int code = exclusiveRename(taken.files.get(), taken.trashName.c_str(), taken.source.get(), taken.name.c_str());
    if (code == 0) {
        dropInfo();
        return wording(swapped + "; that folder is back in its place, and nothing went to the Trash", EAGAIN);
    }
    for (int attempt = 1; (code == EEXIST || code == ENOTEMPTY) && attempt <= maximumNameAttempts; ++attempt) {
        auto aside = fittingName(taken.name, attempt == 1 ? ".swapped-in" : ".swapped-in." + std::to_string(attempt));
        code = exclusiveRename(taken.files.get(), taken.trashName.c_str(), taken.source.get(), aside.c_str());
        if (code == 0) {
            dropInfo();
            return wording(swapped + ", and its place was taken again; that folder is now at " +
                               joined(taken.parent, aside) + ", and nothing went to the Trash",
                           EAGAIN);
        }
    }
    return wording(swapped + ", and Korvane couldn't move that folder back (" + systemReason(code) +
                       "); it is in the Trash at " + joined(filesPath, taken.trashName) +
                       " and can be put back from there",
                   EAGAIN);
}

// Takes the entry at the absolute `path` into the Trash of its disk, the way moveToTrash says.
Result<Taken> takeIntoTrash(const std::string& path, const CheckedPlace& checked, Purpose purpose)
{
    if (path.empty() || path.front() != '/') {
        if (purpose == Purpose::removal) return Failure{EINVAL, "Korvane only removes absolute paths."};
        return Failure{EINVAL, "Korvane only moves absolute paths to the Trash."};
    }
    auto trimmed = withoutTrailingSlashes(path);
    const Wording wording{purpose, lastComponent(trimmed)};
    const auto& name = wording.name;
    if (trimmed == "/" || name == "." || name == "..") return wording("that isn't a single file or folder", EINVAL);

    // A caller that checked the parent hands it over resolved; anyone else gets it resolved
    // here once, and from then on only the descriptor counts.
    std::string parent = parentOf(trimmed);
    if (!checked.parent) {
        auto resolved = canonical(parent);
        if (!resolved) return wording.system(errno);
        parent = *resolved;
    }
    auto sourceFolder = openFolderWithoutLinks(parent, O_PATH);
    if (!sourceFolder) {
        int code = errno;
        if (code == ELOOP || code == ENOTDIR) return wording("a folder on its way changed since Korvane checked it", code);
        return wording.system(code);
    }
    EntryStatus parentStatus;
    if (int code = readEntryStatus(sourceFolder.get(), {}, parentStatus); code != 0) return wording.system(code);
    if (checked.parent && !parentStatus.identity.isSameItemAs(*checked.parent))
        return wording("the folder holding it changed since Korvane checked it", ESTALE);

    EntryStatus itemStatus;
    if (int code = readEntryStatus(sourceFolder.get(), name, itemStatus); code != 0) return wording.system(code);
    if (checked.item && !itemStatus.identity.isSameItemAs(*checked.item))
        return wording("it changed since Korvane checked it", ESTALE);
    // Only folders are removed: a file or link swapped in for one stays.
    if (purpose == Purpose::removal && !itemStatus.isDirectory())
        return wording("it changed since Korvane checked it", ESTALE);
    if (itemStatus.isDirectory() &&
        (itemStatus.identity.file.device != parentStatus.identity.file.device || itemStatus.isMountRoot))
        return wording("it is a mount point, not a folder that can be moved", EXDEV);
    auto item = joined(parent, name);

    auto home = canonical(homeDirectory()).value_or(homeDirectory());
    auto homeTrash = homeTrashDirectory();
    auto homeTrashResolved = canonical(homeTrash).value_or(homeTrash);
    if (isSameOrAncestor(item, home) || isSameOrAncestor(item, homeTrashResolved))
        return wording("it holds the home folder or the Trash itself", EPERM);
    if (isSameOrAncestor(homeTrashResolved, item)) return wording("it is already in the Trash", EINVAL);

    struct stat parentInfo {};
    if (::fstat(sourceFolder.get(), &parentInfo) != 0) return wording.system(errno);
    std::optional<TrashLocation> trash;
    if (deviceOfNearestExisting(homeTrash) == parentInfo.st_dev) {
        if (!makeFolders(homeTrash)) {
            int code = errno;
            return wording("the Trash folder couldn't be created (" + systemReason(code) + ")", code);
        }
        UniqueDescriptor folder(::open(homeTrash.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
        if (!folder) {
            int code = errno;
            return wording("the Trash folder couldn't be opened (" + systemReason(code) + ")", code);
        }
        trash = TrashLocation{homeTrash, {}, std::move(folder), false};
    } else {
        auto topdir = topDirectory(parent, parentInfo.st_dev);
        auto top = openFolderWithoutLinks(topdir, O_PATH);
        struct stat topInfo {};
        if (top && ::fstat(top.get(), &topInfo) == 0 && topInfo.st_dev == parentInfo.st_dev)
            trash = topDirectoryTrash(topdir, top.get(), true);
        if (!trash) return wording("its disk has no Trash folder Korvane may use", EACCES);
        if (isSameOrAncestor(item, trash->directory) || isSameOrAncestor(trash->directory, item))
            return wording("it is already in the Trash", EINVAL);
    }

    auto filesPath = joined(trash->directory, "files");
    auto infoPath = joined(trash->directory, "info");
    auto filesFolder = openTrashPart(*trash, "files", true);
    auto infoFolder = openTrashPart(*trash, "info", true);
    if (!filesFolder || !infoFolder) {
        int code = errno;
        return wording("the Trash folder couldn't be opened (" + systemReason(code) + ")", code);
    }

    struct stat filesInfo {};
    if (::fstat(filesFolder.get(), &filesInfo) != 0) return wording.system(errno);
    constexpr const char* otherDisk =
        "it is on a different disk from its Trash, and Korvane never copies folders to trash them";
    if (filesInfo.st_dev != parentInfo.st_dev) return wording(otherDisk, EXDEV);

    auto infoText = trashInfoText(item, *trash);
    for (int attempt = 1; attempt <= maximumNameAttempts; ++attempt) {
        auto trashName = fittingName(name, attempt == 1 ? std::string() : "." + std::to_string(attempt));
        auto infoName = trashName + std::string(infoSuffix);

        UniqueDescriptor info(
            ::openat(infoFolder.get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!info) {
            int code = errno;
            if (code == EEXIST) continue;
            return wording("its Trash record couldn't be written (" + systemReason(code) + ")", code);
        }
        auto dropInfo = [&] { ::unlinkat(infoFolder.get(), infoName.c_str(), 0); };
        if (!writeAll(info.get(), infoText) || ::fsync(info.get()) != 0) {
            int code = errno;
            dropInfo();
            return wording("its Trash record couldn't be written (" + systemReason(code) + ")", code);
        }

        // The name in the source folder may hold another entry by now: the rename takes whatever
        // it holds, and only what arrives is judged.
        int code = exclusiveRename(sourceFolder.get(), name.c_str(), filesFolder.get(), trashName.c_str());
        if (code == EEXIST || code == ENOTEMPTY) {
            // An entry without a record holds this name; try the next one.
            dropInfo();
            continue;
        }
        if (code != 0) {
            dropInfo();
            if (code == EXDEV) return wording(otherDisk, code);
            return wording.system(code);
        }

        Taken taken{{joined(filesPath, trashName), joined(infoPath, infoName), std::nullopt, std::nullopt, {}},
                    std::move(sourceFolder),
                    parent,
                    name,
                    std::move(filesFolder),
                    std::move(infoFolder),
                    trashName,
                    infoName,
                    {}};
        int unread = readEntryStatus(taken.files.get(), trashName, taken.status);
        bool isChecked = unread == 0 && taken.status.identity.isSameItemAs(itemStatus.identity) &&
                         (!checked.item || taken.status.identity.isSameItemAs(*checked.item));
        if (!isChecked) return sendBack(taken, filesPath, wording, unread);
        taken.entry.identity = taken.status.identity.file;
        taken.entry.birthTime = taken.status.identity.birthTime;
        taken.entry.folder = parentStatus.identity;
        return taken;
    }
    return wording("every name in the Trash for it is taken", EEXIST);
}

// What deleting an entry gives back: a file still linked elsewhere gives nothing.
std::uint64_t allocatedBytes(const struct stat& info)
{
    if (!S_ISDIR(info.st_mode) && info.st_nlink > 1) return 0;
    return static_cast<std::uint64_t>(info.st_blocks) * 512;
}

// Deletes `name` of the open `files` folder for good when it is `expected`, from descriptors: a
// link is deleted, never followed, and a folder's contents entry by entry without entering
// another mount.
TrashDeletion deleteEntry(int files, const std::string& name, const ItemIdentity& expected)
{
    using Status = TrashDeletion::Status;
    EntryStatus status;
    if (int code = readEntryStatus(files, name, status); code != 0)
        return {code == ENOENT ? Status::notInTrash : Status::failed, code, 0};
    if (!status.identity.isSameItemAs(expected)) return {Status::notTheMovedItem, ESTALE, 0};

    TrashDeletion result{Status::deleted, 0, 0};
    struct stat info {};
    if (::fstatat(files, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) return {Status::failed, errno, 0};
    if (status.isDirectory()) {
        auto folder = openChildFolderOnSameMount(files, name, O_RDONLY);
        if (!folder) return {Status::failed, errno, 0};
        EntryStatus opened;
        if (int code = readEntryStatus(folder.get(), {}, opened); code != 0) return {Status::failed, code, 0};
        if (!opened.identity.isSameItemAs(expected)) return {Status::notTheMovedItem, ESTALE, 0};
        if (int code = removeFolderContents(folder.get(), result.freedBytes); code != 0)
            return {Status::failed, code, result.freedBytes};
        if (::unlinkat(files, name.c_str(), AT_REMOVEDIR) != 0) return {Status::failed, errno, result.freedBytes};
    } else if (::unlinkat(files, name.c_str(), 0) != 0) {
        return {Status::failed, errno, 0};
    }
    result.freedBytes += allocatedBytes(info);
    return result;
}

} // namespace

Result<TrashedEntry> moveToTrash(const std::string& path, const CheckedPlace& checked)
{
    auto taken = takeIntoTrash(path, checked, Purpose::trash);
    if (!taken) return Failure{taken.error(), taken.message()};
    return std::move(taken->entry);
}

Result<std::uint64_t> removeFolderForGood(const std::string& path, const CheckedPlace& checked)
{
    auto taken = takeIntoTrash(path, checked, Purpose::removal);
    if (!taken) return Failure{taken.error(), taken.message()};
    const Wording wording{Purpose::removal, taken->name};
    auto deletion = deleteEntry(taken->files.get(), taken->trashName, taken->status.identity);
    if (deletion.status == TrashDeletion::Status::deleted) {
        ::unlinkat(taken->info.get(), taken->infoName.c_str(), 0);
        return deletion.freedBytes;
    }
    std::string reason;
    switch (deletion.code) {
    case ELOOP:
    case ENOTDIR: reason = "a folder inside it changed while Korvane removed it"; break;
    case ESTALE: reason = "it changed while Korvane removed it"; break;
    case EXDEV: reason = "another disk is mounted inside it, and Korvane never deletes across a mount"; break;
    default: reason = systemReason(deletion.code); break;
    }
    // What is left goes back to its place, as a removal that stopped there would have left it.
    int code = exclusiveRename(taken->files.get(), taken->trashName.c_str(), taken->source.get(), taken->name.c_str());
    if (code == 0) {
        ::unlinkat(taken->info.get(), taken->infoName.c_str(), 0);
        return wording(reason, deletion.code);
    }
    return wording(reason + "; what is left of it is in the Trash at " + taken->entry.trashPath + " (" +
                       systemReason(code) + " when Korvane moved it back)",
                   deletion.code);
}

namespace {

// A folder a put back would write into, or one above it inside the home, that is no longer
// the user's: another user's folder, or one every user may change (a sticky bit included:
// the folder is still not the user's own). The parent is judged by the descriptor the rename
// goes through; the folders above it by their place, reached with no link on the way.
std::optional<PutBackResult> foreignFolderOnTheWay(int parent, const std::string& parentPath)
{
    using Status = PutBackResult::Status;
    auto judge = [](const EntryStatus& status, const std::string& folder) -> std::optional<PutBackResult> {
        if (status.owner != ::getuid()) return PutBackResult{Status::originalFolderOfAnotherUser, EPERM, folder};
        if (status.mode & S_IWOTH) return PutBackResult{Status::originalFolderOpenToEveryone, EPERM, folder};
        return std::nullopt;
    };
    EntryStatus status;
    if (int code = readEntryStatus(parent, {}, status); code != 0) return PutBackResult{Status::failed, code, {}};
    if (auto refusal = judge(status, parentPath)) return refusal;

    auto home = canonical(homeDirectory());
    if (!home || *home == parentPath || !isSameOrAncestor(*home, parentPath)) return std::nullopt;
    for (auto folder = parentOf(parentPath); folder != *home && isSameOrAncestor(*home, folder); folder = parentOf(folder)) {
        auto above = entryStatusWithoutLinks(folder);
        if (!above || !above->isDirectory()) return PutBackResult{Status::noOriginalFolder, ENOENT, {}};
        if (auto refusal = judge(*above, folder)) return refusal;
    }
    return std::nullopt;
}

// Where the folder `wanted` lies beside `folder`, in the folder holding it, when it does.
std::optional<std::string> entryBeside(const std::string& folder, const ItemIdentity& wanted)
{
    const auto above = parentOf(folder);
    auto listing = openFolderWithoutLinks(above, O_RDONLY);
    if (!listing) return std::nullopt;
    DIR* directory = ::fdopendir(listing.get());
    if (!directory) return std::nullopt;
    listing.release();
    std::optional<std::string> found;
    while (dirent* entry = ::readdir(directory)) {
        std::string name = entry->d_name;
        if (name == "." || name == "..") continue;
        EntryStatus status;
        if (readEntryStatus(::dirfd(directory), name, status) == 0 && status.isDirectory() &&
            status.identity.isSameItemAs(wanted)) {
            found = joined(above, name);
            break;
        }
    }
    ::closedir(directory);
    return found;
}

} // namespace

PutBackResult putBackFromTrash(const std::string& trashPath, const std::string& originalPath,
                               const std::optional<ItemIdentity>& expected, const std::optional<ItemIdentity>& expectedFolder)
{
    using Status = PutBackResult::Status;
    auto item = withoutTrailingSlashes(trashPath);
    auto original = withoutTrailingSlashes(originalPath);
    auto name = lastComponent(item);
    auto filesPath = parentOf(item);
    if (item.empty() || item.front() != '/' || name.empty() || name == "." || name == ".." ||
        lastComponent(filesPath) != "files")
        return {Status::notInTrash, EINVAL, {}};
    auto leaf = lastComponent(original);
    if (original.empty() || original.front() != '/' || original == "/" || leaf == "." || leaf == "..")
        return {Status::noOriginalFolder, EINVAL, {}};

    auto trash = openExistingTrash(parentOf(filesPath));
    if (!trash) return {Status::notInTrash, ENOENT, {}};
    auto filesFolder = openTrashPart(*trash, "files", false);
    auto infoFolder = openTrashPart(*trash, "info", false);
    if (!filesFolder) return {Status::notInTrash, ENOENT, {}};

    EntryStatus status;
    if (int code = readEntryStatus(filesFolder.get(), name, status); code != 0) return {Status::notInTrash, code, {}};
    if (expected) {
        if (status.identity.file != expected->file) return {Status::notInTrash, ENOENT, {}};
        if (!status.identity.isSameItemAs(*expected)) return {Status::notTheMovedItem, ESTALE, {}};
    }

    auto infoName = name + std::string(infoSuffix);
    auto recorded = infoFolder ? recordedPath(infoFolder.get(), infoName) : std::nullopt;
    if (!recorded) return {Status::notTheMovedItem, ESTALE, {}};
    std::string place;
    if (recorded->starts_with('/')) place = *recorded;
    else if (!trash->relativeTo.empty()) place = joined(trash->relativeTo, *recorded);
    if (place.empty() || withoutTrailingSlashes(place) != original) return {Status::notTheMovedItem, ESTALE, {}};

    auto originalFolder = openFolderWithoutLinks(parentOf(original), O_PATH);
    if (!originalFolder) return {Status::noOriginalFolder, errno, {}};
    if (auto refusal = foreignFolderOnTheWay(originalFolder.get(), parentOf(original))) return *refusal;
    if (expectedFolder) {
        EntryStatus folderStatus;
        if (int code = readEntryStatus(originalFolder.get(), {}, folderStatus); code != 0)
            return {Status::failed, code, {}};
        if (!folderStatus.identity.isSameItemAs(*expectedFolder)) {
            // A mount in its place can never take the item: nothing to ask the user about.
            std::optional<ItemIdentity> standing;
            if (!folderStatus.isMountRoot && folderStatus.identity.file.device == expectedFolder->file.device)
                standing = folderStatus.identity;
            return {Status::originalFolderReplaced, ESTALE, parentOf(original),
                    entryBeside(parentOf(original), *expectedFolder).value_or(std::string()), standing};
        }
    }
    if (int code = exclusiveRename(filesFolder.get(), name.c_str(), originalFolder.get(), leaf.c_str()); code != 0)
        return {Status::failed, code, {}};
    ::unlinkat(infoFolder.get(), infoName.c_str(), 0);
    return {Status::restored, 0, {}};
}

int putBackFromTrash(const std::string& trashPath, const std::string& originalPath)
{
    auto result = putBackFromTrash(trashPath, originalPath, std::nullopt);
    return result.status == PutBackResult::Status::restored ? 0 : result.code;
}

TrashDeletion deleteFromTrash(const std::string& trashPath, const ItemIdentity& expected)
{
    using Status = TrashDeletion::Status;
    auto item = withoutTrailingSlashes(trashPath);
    auto name = lastComponent(item);
    auto filesPath = parentOf(item);
    if (item.empty() || item.front() != '/' || name.empty() || name == "." || name == ".." ||
        lastComponent(filesPath) != "files")
        return {Status::notInTrash, EINVAL, 0};

    // Only the home Trash or a disk's own Trash: any other folder with a `files` folder in it
    // is somebody's data.
    const auto trashDirectory = parentOf(filesPath);
    const auto uid = std::to_string(::getuid());
    const auto trashName = lastComponent(trashDirectory);
    const bool isDiskTrash = trashName == ".Trash-" + uid ||
                             (trashName == uid && lastComponent(parentOf(trashDirectory)) == ".Trash");
    if (trashDirectory != homeTrashDirectory() && !isDiskTrash) return {Status::notInTrash, EINVAL, 0};
    auto trash = openExistingTrash(trashDirectory);
    if (!trash) return {Status::notInTrash, ENOENT, 0};
    auto filesFolder = openTrashPart(*trash, "files", false);
    if (!filesFolder) return {Status::notInTrash, ENOENT, 0};
    auto infoFolder = openTrashPart(*trash, "info", false);

    auto result = deleteEntry(filesFolder.get(), name, expected);
    if (result.status == Status::deleted && infoFolder)
        ::unlinkat(infoFolder.get(), (name + std::string(infoSuffix)).c_str(), 0);
    return result;
}

} // namespace korvane::platform
