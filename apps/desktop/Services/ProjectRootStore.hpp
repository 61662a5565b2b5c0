#pragma once

#include "Services/SettingsStore.hpp"

#include "korvane/records/FileURL.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// A remembered folder: its path and the device and inode of the folder it named. It resolves while
// the path still names that very folder; a folder deleted, replaced by another of the same name, or
// a link turned to another folder makes it stale. A moved folder is not followed.
struct FolderRecord {
    std::string path;
    std::int64_t device = 0;
    std::uint64_t inode = 0;

    // Of an existing folder (links followed, so a link to a folder keeps the path as chosen).
    static std::optional<FolderRecord> make(const records::FileURL& folder);
    // The stored form {"path", "device", "inode"}; nothing for any other shape or a relative path.
    static std::optional<FolderRecord> fromJson(const nlohmann::json& value);
    nlohmann::json toJson() const;

    // The folder as a directory URL, or nothing when the bookmark is stale.
    std::optional<records::FileURL> resolve() const;

    bool operator==(const FolderRecord&) const = default;
};

// The scan folders across launches: the primary folder (the scan root) and the additional ones, each
// kept as a path and a bookmark in the settings store.
class ProjectRootStore {
public:
    struct Keys {
        std::string bookmarkKey = "Korvane.selectedProjectRootBookmark.fallback";
        std::string pathKey = "Korvane.selectedProjectRootPath";
        std::string additionalBookmarksKey = "Korvane.additionalProjectRootBookmarks";
        std::string additionalPathsKey = "Korvane.additionalProjectRootPaths";
    };

    // What remembering a newly chosen root came to.
    enum class Remembered {
        // Path and bookmark are stored together.
        saved,
        // No bookmark could be made (the folder is gone or not a folder): nothing was written, so
        // the folder remembered before stays whole.
        folderRecordFailed,
        // Path and bookmark hold for this run, but the settings file could not be written.
        notWritten,
    };

    // With the application's own keys.
    explicit ProjectRootStore(std::shared_ptr<SettingsStore> settings);
    ProjectRootStore(std::shared_ptr<SettingsStore> settings, Keys keys);

    // The primary folder: the bookmark when it resolves, else a folder still at the stored path (whose
    // path and bookmark are then written again); nothing when neither holds.
    std::optional<records::FileURL> resolve();
    // Makes `root` the remembered primary folder, its path and bookmark in one write, and only once
    // the bookmark is made.
    Remembered rememberRoot(const records::FileURL& root);

    // Overwrites both additional lists together, aligned by position (null where no bookmark could be
    // made). Answers whether the settings file was written.
    bool saveAdditional(const std::vector<records::FileURL>& folders);
    // The additional folders that can still be found, in stored order; writes nothing.
    std::vector<records::FileURL> resolveAdditional() const;

    SettingsStore& settings() const { return *settings_; }
    const Keys& keys() const { return keys_; }

private:
    void refresh(const records::FileURL& folder);

    std::shared_ptr<SettingsStore> settings_;
    Keys keys_;
};

} // namespace korvane::desktop
