#pragma once

#include "korvane/platform/FileIdentity.hpp"

#include <optional>
#include <stdexcept>
#include <string>

// The freedesktop.org Trash: what Korvane moves there, file managers and
// `gio trash` see and can restore, and the other way round.
namespace korvane::platform {

// A failed move; nothing was moved. `what()` is a sentence for the user.
class TrashError : public std::runtime_error {
public:
    // `code` is the errno behind the failure, or 0 when Korvane refused itself.
    TrashError(const std::string& message, int code) : std::runtime_error(message), code_(code) {}
    int code() const { return code_; }

private:
    int code_;
};

struct TrashedEntry {
    // <trash>/files/<name>: where the item lies now.
    std::string trashPath;
    // <trash>/info/<name>.trashinfo
    std::string infoPath;
    // lstat of the moved item; absent only when that failed after the move.
    std::optional<FileIdentity> identity;
};

// $XDG_DATA_HOME/Trash
std::string homeTrashDirectory();

// Moves the entry at the absolute `path` (a final symbolic link is moved, not
// followed) into the Trash of its own disk: the home trash when it shares the
// disk, else the disk's $topdir/.Trash/$uid or $topdir/.Trash-$uid. The
// .trashinfo is written first and exclusively; the move is one rename that
// never replaces anything. Never copies: an item that would need a copy stays
// where it is. Refuses "/", the home folder and its ancestors, and the Trash.
// Throws TrashError.
TrashedEntry moveToTrash(const std::string& path);

// Moves a trashed item back with renameat2(RENAME_NOREPLACE), then removes its
// .trashinfo so no ghost entry stays. 0 on success, else the errno of the
// rename (EEXIST when something occupies `originalPath`; EINVAL or ENOSYS
// where the file system lacks the exclusive rename: nothing is overwritten).
int putBackFromTrash(const std::string& trashPath, const std::string& originalPath);

} // namespace korvane::platform
