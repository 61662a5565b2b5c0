#pragma once

#include "korvane/platform/Errors.hpp"
#include "korvane/platform/FileIdentity.hpp"
#include "korvane/platform/LinkFreeOpen.hpp"

#include <cstdint>
#include <optional>
#include <string>

// The freedesktop.org Trash: what Korvane moves there, file managers and
// `gio trash` see and can restore, and the other way round.
namespace korvane::platform {

struct TrashedEntry {
    // <trash>/files/<name>: where the item lies now.
    std::string trashPath;
    // <trash>/info/<name>.trashinfo
    std::string infoPath;
    // Device and inode of the moved item; absent only when reading them failed after the move.
    std::optional<FileIdentity> identity;
    // Its birth time (nanoseconds since 1970), where the file system keeps one.
    std::optional<std::int64_t> birthTime;
    // The folder it was moved from, as its descriptor said at the move.
    ItemIdentity folder = {};
};

// What the caller saw when it checked the entry; the move goes ahead only while it still holds.
// A birth time given is compared too, so an inode number handed out again doesn't pass.
struct CheckedPlace {
    // The folder holding the entry. Given, the path's parent is taken as written (its links
    // already resolved by the caller) and must still be this very folder; absent, the
    // parent's links are resolved once, here.
    std::optional<ItemIdentity> parent;
    // The entry itself.
    std::optional<ItemIdentity> item;
};

// $XDG_DATA_HOME/Trash
std::string homeTrashDirectory();

// Moves the entry at the absolute `path` (a final symbolic link is moved, not
// followed) into the Trash of its own disk: the home trash when it shares the
// disk, else the disk's $topdir/.Trash/$uid or $topdir/.Trash-$uid (a real folder
// of ours that nobody else may write to). Works from descriptors: the parent is
// opened once with no link on the way, the .trashinfo is written first and
// exclusively through the Trash's `info` folder, and the move is one rename from
// the parent into its `files` folder that never replaces anything. Never copies:
// an item that would need a copy stays where it is. Refuses "/", the home folder
// and its ancestors, the Trash, a mount point, and an entry or parent that is no
// longer what `checked` says (ESTALE). A failure moved nothing; it carries the errno and a sentence for
// the user ("Couldn't move build to the Trash: …").
// The rename takes whatever holds the name at that instant, so what arrives in `files`, where
// nobody else can change it, is judged again: another entry swapped in during the move goes
// back to its place, or beside it when its name was taken again, or, where it can't go back,
// stays in the Trash with its record. That failure is EAGAIN, and its sentence says where that
// entry is now.
Result<TrashedEntry> moveToTrash(const std::string& path, const CheckedPlace& checked = {});

// Deletes the folder at the absolute `path` for good, the same way: moved off its place into the
// Trash of its disk as moveToTrash moves it (a file or link there instead is refused, ESTALE), and
// only once it is proved there to be the checked folder, deleted from descriptors without
// following a link or entering another mount. When deleting stops partway, what is left goes
// back to its place; the sentence says so where it can't ("Couldn't remove build: …"). Answers
// the allocated bytes deleted.
Result<std::uint64_t> removeFolderForGood(const std::string& path, const CheckedPlace& checked = {});

struct PutBackResult {
    enum class Status {
        restored,
        // Nothing at the trash path, or another device or inode there.
        notInTrash,
        // Its record is missing or names another place, or its birth time differs.
        notTheMovedItem,
        // A folder on the way to the original place is gone, not a folder, or a link.
        noOriginalFolder,
        // The original folder, or one above it inside the home, now belongs to another user
        // (`folder` names it).
        originalFolderOfAnotherUser,
        // The original folder, or one above it inside the home, is writable by every user.
        originalFolderOpenToEveryone,
        // Another folder stands at the original folder's place (`folder` names the place; `movedTo`
        // where the item's own folder is now, when it lies beside it).
        originalFolderReplaced,
        // The rename was refused; `code` says why (EEXIST when the place is taken).
        failed,
    };
    Status status = Status::failed;
    int code = 0;
    // The folder that made the put back refuse, for the statuses about its owner, mode and identity.
    std::string folder;
    std::string movedTo = std::string();
    // For originalFolderReplaced: the folder that now stands there, unless it is a mount.
    std::optional<ItemIdentity> standing = std::nullopt;
};

// Moves a trashed item back, only when it is provably the one moved from
// `originalPath`: it lies at `trashPath` in a Trash's `files` folder, matches
// `expected` when given, and its `info/<name>.trashinfo` names `originalPath`. The
// original parent is opened with no link on the way, the rename from the `files`
// folder uses RENAME_NOREPLACE (nothing is overwritten; EINVAL or ENOSYS where the
// file system lacks it), and the .trashinfo is removed after, so no ghost entry stays.
// Nothing goes back into a folder that is no longer the user's: the original parent, and
// every folder above it up to the home folder when it lies inside the home, must belong to
// the user and be writable by no one but its owner and group; and, given `expectedFolder`, the
// original parent, as opened for the rename, must be that very folder (another one moved into
// its place, a mount over it or a fresh folder of the same name is not).
PutBackResult putBackFromTrash(const std::string& trashPath, const std::string& originalPath,
                               const std::optional<ItemIdentity>& expected,
                               const std::optional<ItemIdentity>& expectedFolder = std::nullopt);

// The same without an identity to match: 0 on success, else an errno (ENOENT when
// the item is gone, ESTALE when its record doesn't name `originalPath`).
int putBackFromTrash(const std::string& trashPath, const std::string& originalPath);

struct TrashDeletion {
    enum class Status {
        deleted,
        // Nothing at the trash path, or no Trash around it.
        notInTrash,
        // Something else lies there now: another device, inode or birth time.
        notTheMovedItem,
        // Deleting stopped partway; `code` says why. What went before stays deleted.
        failed,
    };
    Status status = Status::failed;
    int code = 0;
    // Allocated bytes of what was deleted (a file still linked elsewhere frees nothing).
    std::uint64_t freedBytes = 0;
};

// Deletes a trashed item for good, only when it is provably the one Korvane moved: it lies at
// `trashPath` in a Trash's `files` folder and matches `expected` (device and inode, and the
// birth time where both sides know one). Works from descriptors: a link is deleted, never
// followed, a folder's contents are deleted entry by entry without entering another mount, and
// the item's .trashinfo is removed once the item is gone.
TrashDeletion deleteFromTrash(const std::string& trashPath, const ItemIdentity& expected);

} // namespace korvane::platform
