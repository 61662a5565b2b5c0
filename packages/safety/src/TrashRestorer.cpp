/*
 * Puts folders back from the Trash to where a cleanup took them and turns each attempt into an
 * outcome with a text for the user. The list form of restore picks the trashed results and calls
 * the single form for each; that one checks identities, leaves the move to
 * platform::putBackFromTrash and maps its status. When another folder stands at the old parent's
 * place, the outcome can carry that folder's identity, which a caller can hand back through the
 * accepted map to allow the move.
 */
#include "korvane/safety/TrashRestorer.hpp"

#include "korvane/records/PlatformWords.hpp"
#include "korvane/platform/FileIdentity.hpp"
#include "korvane/platform/LinkFreeOpen.hpp"
#include "korvane/platform/Trash.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace korvane::safety {

namespace {

namespace words = records::platform_words;

std::string sendToFileManager(std::string_view opening)
{
    return std::string(opening) + " — use Show in Trash and " + std::string(words::fileManagersPutBack) + ".";
}

// The return value is used, not the buffer: this form of strerror_r may return a fixed string and
// leave the buffer unwritten.
std::string systemText(int code)
{
    char buffer[256];
    return ::strerror_r(code, buffer, sizeof buffer);
}

// Without a slash, rfind gives npos, and npos + 1 wraps to 0, so the whole string is returned.
std::string lastComponent(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Names the folder the item came from and the one now at its place. Putting it into a folder the
// user made again there is the user's own choice: asked about where the folder can be accepted,
// else made in the file manager.
std::string replacedFolderText(const platform::PutBackResult& result, const std::string& formerPath)
{
    const auto folder = lastComponent(result.folder);
    const auto item = lastComponent(formerPath);
    // The same words for every item of one folder, so a question can speak of them together.
    if (result.standing) {
        return "Another folder now stands where " + folder + " was" +
               (result.movedTo.empty() ? std::string() : " (" + folder + " itself is now at " + result.movedTo + ")") +
               ".";
    }
    const auto forward = " — if " + item + " belongs in it, use Show in Trash and " +
                         std::string(words::fileManagersPutBack) + ".";
    // The former path is shown only when the new place of the original folder is unknown.
    const auto where = result.movedTo.empty() ? " (" + result.folder + ")"
                                              : " (" + folder + " itself is now at " + result.movedTo + ")";
    return "Another folder now stands where " + folder + " was" + where + ", so Korvane won't put " + item +
           " into it" + forward;
}

} // namespace

std::vector<TrashRestorer::Result> TrashRestorer::restore(const std::vector<records::CandidateResult>& results,
                                                          const AcceptedFolders& accepted) const
{
    std::vector<Result> out;
    for (const auto& result : results) {
        const auto* trashed = std::get_if<records::CandidateResult::Trashed>(&result.outcome);
        // Skipped, failed and permanently removed results have nothing in the Trash, so the
        // returned list can be shorter than the input.
        if (!trashed) continue;
        auto folder = trashed->folder;
        // The key is the item's own former path, not its parent's, so an acceptance covers one
        // item. It replaces the recorded folder as the one expected at the destination.
        if (auto chosen = accepted.find(result.path); chosen != accepted.end()) folder = chosen->second;
        out.push_back(Result{result.path, restore(trashed->trashPath, result.path, trashed->device, trashed->inode,
                                                  trashed->birthTime, folder)});
    }
    return out;
}

TrashRestorer::Outcome TrashRestorer::restore(const std::string& trashPath, const std::string& formerPath,
                                              std::optional<std::int64_t> device, std::optional<std::uint64_t> inode,
                                              std::optional<std::int64_t> birthTime,
                                              const std::optional<records::FolderIdentity>& folder) const
{
    using Status = platform::PutBackResult::Status;
    // Both numbers are needed to recognise the moved folder; a missing birth time is tolerated and
    // passed on as absent.
    if (!device || !inode) return Outcome::unavailable(sendToFileManager("Korvane can't confirm this is the same folder"));
    const platform::ItemIdentity moved{platform::FileIdentity{*device, *inode}, birthTime};
    // Checked before the Trash is touched, so a second Put Back reports that the item is already
    // there instead of a missing Trash entry or a conflict.
    if (auto here = platform::entryStatusWithoutLinks(formerPath); here && here->identity.isSameItemAs(moved))
        return Outcome::alreadyInPlace();

    // Stays empty when the receipt kept no parent folder; putBackFromTrash then gets no identity
    // to compare the destination with.
    std::optional<platform::ItemIdentity> holder;
    if (folder) holder = platform::ItemIdentity{platform::FileIdentity{folder->device, folder->inode}, folder->birthTime};
    auto result = platform::putBackFromTrash(trashPath, formerPath, moved, holder);
    switch (result.status) {
    case Status::restored: return Outcome::restored();
    case Status::notInTrash: return Outcome::unavailable("No longer in the Trash.");
    case Status::notTheMovedItem: return Outcome::unavailable("This folder in the Trash isn't the one Korvane moved.");
    case Status::noOriginalFolder: return Outcome::unavailable("The original folder no longer exists.");
    case Status::originalFolderOfAnotherUser:
        return Outcome::unavailable(result.folder + " now belongs to another user, so Korvane won't put anything back into it.");
    case Status::originalFolderOpenToEveryone:
        return Outcome::unavailable(result.folder +
                                    " can now be changed by every user, so Korvane won't put anything back into it.");
    case Status::originalFolderReplaced:
        // Only a folder whose identity came back in standing can be offered to the user for
        // acceptance; otherwise the text sends them to the file manager.
        if (!result.standing) return Outcome::unavailable(replacedFolderText(result, formerPath));
        return Outcome::folderReplaced(replacedFolderText(result, formerPath),
                                       {result.standing->file.device, result.standing->file.inode,
                                        result.standing->birthTime});
    case Status::failed: break;
    }
    // Only Status::failed gets here, as the other cases return. The code is an errno value: EACCES
    // yields the file manager hint, EEXIST a conflict, and a code such as ENOSPC the system's own
    // text.
    int code = result.code;
    if (code == EPERM || code == EACCES)
        return Outcome::failed(sendToFileManager(std::string(words::operatingSystemSubject) +
                                                 " didn't allow Korvane to move it back"));
    if (code == EEXIST || code == ENOTEMPTY) return Outcome::conflict("Something already exists at the original location.");
    return Outcome::failed(systemText(code));
}

} // namespace korvane::safety
