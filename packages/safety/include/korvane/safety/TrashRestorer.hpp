#pragma once

#include "korvane/records/CleanupReceipt.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane::safety {

// Puts folders that a cleanup moved to the Trash back where they were, only when
// the item in the Trash is provably the one that was moved (device, inode, birth
// time, and a Trash record naming its former place), no link lies on the way to
// that place, the folder it goes into (and every folder above it inside the home)
// is still the user's own and not writable by every user, is the very folder the item came
// from, and nothing would be overwritten.
class TrashRestorer {
public:
    class Outcome {
    public:
        // `alreadyInPlace`: the recorded item already lies at its former place, so nothing
        // was moved; it is not counted as put back. `folderReplaced`: another folder stands
        // where the item's folder was; it goes in there only when the user accepts that folder.
        enum class Kind { unavailable, conflict, failed, restored, alreadyInPlace, folderReplaced };

        static Outcome unavailable(std::string text) { return Outcome(Kind::unavailable, std::move(text)); }
        static Outcome conflict(std::string text) { return Outcome(Kind::conflict, std::move(text)); }
        static Outcome failed(std::string text) { return Outcome(Kind::failed, std::move(text)); }
        static Outcome restored() { return Outcome(Kind::restored, {}); }
        static Outcome alreadyInPlace() { return Outcome(Kind::alreadyInPlace, "Already at its original location."); }
        static Outcome folderReplaced(std::string text, records::FolderIdentity standing)
        {
            Outcome outcome(Kind::folderReplaced, std::move(text));
            outcome.standing_ = standing;
            return outcome;
        }

        Kind kind() const { return kind_; }
        // The reason; absent for `restored`.
        std::optional<std::string> message() const
        {
            return kind_ == Kind::restored ? std::nullopt : std::optional<std::string>(text_);
        }
        // For `folderReplaced`: the folder now standing at the place, to be accepted by name.
        const std::optional<records::FolderIdentity>& standingFolder() const { return standing_; }

        bool operator==(const Outcome&) const = default;

    private:
        Outcome(Kind kind, std::string text) : kind_(kind), text_(std::move(text)) {}
        Kind kind_;
        std::string text_;
        std::optional<records::FolderIdentity> standing_;
    };

    struct Result {
        // The item's former path, as recorded.
        std::string path;
        Outcome outcome;
        bool operator==(const Result&) const = default;
    };

    // The folders the user accepted in place of the ones items came from, by the item's former
    // path: the very folder that stood there when they were asked, never one put there since.
    using AcceptedFolders = std::map<std::string, records::FolderIdentity>;

    // One result per trashed result, in order; the others are passed over.
    std::vector<Result> restore(const std::vector<records::CandidateResult>& results,
                                const AcceptedFolders& accepted = {}) const;

    // `birthTime` (nanoseconds since 1970) is checked where both the receipt and the file
    // system know one; receipts from before it was recorded restore on the other checks.
    // `folder` is the folder that held it; given, nothing goes back into another folder that
    // now stands at that folder's place (receipts from before it was kept have none).
    Outcome restore(const std::string& trashPath, const std::string& formerPath, std::optional<std::int64_t> device,
                    std::optional<std::uint64_t> inode, std::optional<std::int64_t> birthTime = std::nullopt,
                    const std::optional<records::FolderIdentity>& folder = std::nullopt) const;
};

} // namespace korvane::safety
