#pragma once

#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/safety/TrashRestorer.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// The tally of one Put Back over chosen receipts.
struct PutBackOutcome {
    struct Problem {
        std::string path;
        std::string name;
        std::string message;
        // Another folder stands where the item's folder was: the one the user may accept for it.
        std::optional<records::FolderIdentity> standingFolder = std::nullopt;
        bool operator==(const Problem&) const = default;
    };

    // Whether to put items into the folders that now stand where theirs were.
    struct Question {
        std::string title;
        std::string headline;
        std::string message;
        std::string accept;
        std::string decline;
        // What the user accepts, by the item's former path.
        safety::TrashRestorer::AcceptedFolders folders;
        bool operator==(const Question&) const = default;
    };

    using ProjectRoots = std::map<std::string, records::FileURL>;

    int attempted = 0;
    int restored = 0;
    // The bytes of the receipts that came back whole, not a sum over single items.
    std::uint64_t restoredBytes = 0;
    std::vector<std::string> revertedReceiptIDs;
    std::vector<Problem> problems;
    std::optional<std::string> historyProblem;

    PutBackOutcome() = default;
    // The tally of the restorer's `results`, keyed by receipt id. `home` names items outside a project.
    PutBackOutcome(const std::vector<records::CleanupReceipt>& receipts,
                   const std::map<std::string, std::vector<safety::TrashRestorer::Result>>& results,
                   const ProjectRoots& projectRoots, const std::string& home);

    // The question for the items whose folder another one replaced, if there are any.
    std::optional<Question> question() const;

    // A copy in which the receipt is no longer counted as reverted, with the history's failure.
    PutBackOutcome recordingFailed(const std::string& receiptID, const std::string& reason) const;

    // The Trash paths of every trashed result, receipts and results in order.
    static std::vector<records::FileURL> trashURLs(const std::vector<records::CleanupReceipt>& receipts);

    bool operator==(const PutBackOutcome&) const = default;
};

} // namespace korvane::desktop
