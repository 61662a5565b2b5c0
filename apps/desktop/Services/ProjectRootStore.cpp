/*
 * Remembers chosen folders in the settings as a path plus a record of the directory's device and
 * inode, and turns them back into folders later. Resolving tries the record first, which holds
 * only while its path leads to the very same directory, and then accepts whatever directory the
 * plain path names. The main root and the additional folders have separate keys; the additional
 * ones are stored as two arrays matched by index.
 */
#include "Services/ProjectRootStore.hpp"

#include "korvane/platform/FileIdentity.hpp"

#include <sys/stat.h>

namespace korvane::desktop {

using records::FileURL;
using Json = nlohmann::json;

namespace {

// Both numbers are needed to identify a directory, as an inode number is unique only within one
// file system.
struct FolderStat {
    std::int64_t device;
    std::uint64_t inode;
};

// Links followed: a folder chosen through a link is remembered as the folder it leads to.
std::optional<FolderStat> folderAt(const std::string& path)
{
    // A relative path would depend on the working directory, so it counts as not found.
    if (path.empty() || path.front() != '/') return std::nullopt;
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return std::nullopt;
    return FolderStat{platform::encodedDevice(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
}

} // namespace

std::optional<FolderRecord> FolderRecord::make(const FileURL& folder)
{
    const auto& path = folder.path();
    auto found = folderAt(path);
    if (!found) return std::nullopt;
    return FolderRecord{path, found->device, found->inode};
}

// Types are checked before the values are read, because get throws on a mismatch. The device may
// be negative, as it is kept signed, but a negative or fractional inode is refused.
std::optional<FolderRecord> FolderRecord::fromJson(const Json& value)
{
    if (!value.is_object()) return std::nullopt;
    auto path = value.find("path");
    auto device = value.find("device");
    auto inode = value.find("inode");
    if (path == value.end() || !path->is_string() || device == value.end() || !device->is_number_integer() ||
        inode == value.end() || !inode->is_number_unsigned())
        return std::nullopt;
    FolderRecord bookmark{path->get<std::string>(), device->get<std::int64_t>(), inode->get<std::uint64_t>()};
    if (bookmark.path.empty() || bookmark.path.front() != '/') return std::nullopt;
    return bookmark;
}

Json FolderRecord::toJson() const { return Json{{"path", path}, {"device", device}, {"inode", inode}}; }

// Gives the folder only if it is still the one recorded: if inode 41 was stored and the directory
// was deleted and made again as inode 57, the result is none although the path exists.
std::optional<FileURL> FolderRecord::resolve() const
{
    auto found = folderAt(path);
    if (!found || found->device != device || found->inode != inode) return std::nullopt;
    return FileURL::directory(path);
}

ProjectRootStore::ProjectRootStore(std::shared_ptr<SettingsStore> settings)
    : ProjectRootStore(std::move(settings), Keys{})
{
}

ProjectRootStore::ProjectRootStore(std::shared_ptr<SettingsStore> settings, Keys keys)
    : settings_(std::move(settings)), keys_(std::move(keys))
{
}

std::optional<FileURL> ProjectRootStore::resolve()
{
    if (auto stored = settings_->value(keys_.bookmarkKey)) {
        if (auto bookmark = FolderRecord::fromJson(*stored)) {
            if (auto folder = bookmark->resolve()) return folder;
        }
    }
    // A stale bookmark is left as it is; the path may still name a folder.
    if (auto path = settings_->stringValue(keys_.pathKey); path && folderAt(*path)) {
        auto folder = FileURL::directory(*path);
        // Records the directory now at this path, so the next call can match it by device and
        // inode again. The folder is returned even if the settings could not be written.
        refresh(folder);
        return folder;
    }
    return std::nullopt;
}

void ProjectRootStore::refresh(const FileURL& folder)
{
    std::vector<SettingsChange> changes{{keys_.pathKey, Json(folder.path())}};
    // If the folder cannot be recorded, only the path is written and the stored record stays.
    if (auto bookmark = FolderRecord::make(folder)) changes.push_back({keys_.bookmarkKey, bookmark->toJson()});
    settings_->apply(changes);
}

// The record is made first, so a folder that cannot be read leaves the settings untouched. Path
// and record then go into a single apply call.
ProjectRootStore::Remembered ProjectRootStore::rememberRoot(const FileURL& root)
{
    auto bookmark = FolderRecord::make(root);
    if (!bookmark) return Remembered::folderRecordFailed;
    const bool written = settings_->apply({{keys_.pathKey, Json(root.path())}, {keys_.bookmarkKey, bookmark->toJson()}});
    return written ? Remembered::saved : Remembered::notWritten;
}

bool ProjectRootStore::saveAdditional(const std::vector<FileURL>& folders)
{
    Json paths = Json::array();
    Json bookmarks = Json::array();
    for (const auto& folder : folders) {
        paths.push_back(folder.path());
        auto bookmark = FolderRecord::make(folder);
        // The null keeps both arrays in step: three folders with the second unreadable give
        // record, null, record, so index 2 still belongs to the third path.
        bookmarks.push_back(bookmark ? bookmark->toJson() : Json(nullptr));
    }
    return settings_->apply({{keys_.additionalPathsKey, std::move(paths)}, {keys_.additionalBookmarksKey, std::move(bookmarks)}});
}

std::vector<FileURL> ProjectRootStore::resolveAdditional() const
{
    const auto paths = settings_->stringListValue(keys_.additionalPathsKey).value_or(std::vector<std::string>{});
    // Taken only when every entry is a bookmark or the null of one that could not be made.
    std::vector<Json> bookmarks;
    if (auto stored = settings_->value(keys_.additionalBookmarksKey); stored && stored->is_array()) {
        bool wellFormed = true;
        for (const auto& entry : *stored) wellFormed = wellFormed && (entry.is_object() || entry.is_null());
        if (wellFormed) bookmarks.assign(stored->begin(), stored->end());
    }

    std::vector<FileURL> folders;
    for (std::size_t i = 0; i < paths.size(); ++i) {
        // The record array may be shorter than the paths or empty; entries without a usable record
        // fall through to the path check below.
        if (i < bookmarks.size()) {
            if (auto bookmark = FolderRecord::fromJson(bookmarks[i])) {
                if (auto folder = bookmark->resolve()) {
                    folders.push_back(*folder);
                    continue;
                }
            }
        }
        // A folder found neither way is left out, so the result can be shorter than the saved list
        // and its indexes need not match. Unlike resolve, this writes nothing back.
        if (folderAt(paths[i])) folders.push_back(FileURL::directory(paths[i]));
    }
    return folders;
}

} // namespace korvane::desktop
