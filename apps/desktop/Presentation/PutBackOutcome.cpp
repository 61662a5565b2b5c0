#include "Presentation/PutBackOutcome.hpp"

#include "Models/Logging.hpp"
#include "Presentation/PathNames.hpp"

#include <algorithm>
#include <variant>

namespace korvane::desktop {

using records::CandidateResult;

PutBackOutcome::PutBackOutcome(const std::vector<records::CleanupReceipt>& receipts,
                               const std::map<std::string, std::vector<safety::TrashRestorer::Result>>& results,
                               const ProjectRoots& projectRoots, const std::string& home)
{
    for (const auto& receipt : receipts) {
        auto found = results.find(receipt.id);
        if (found == results.end() || found->second.empty()) continue;
        const auto& list = found->second;

        std::optional<records::FileURL> folder;
        if (auto root = projectRoots.find(receipt.projectID); root != projectRoots.end()) folder = root->second;
        bool everyItemBack = true;
        bool anyMoved = false;
        for (const auto& result : list) {
            using Kind = safety::TrashRestorer::Outcome::Kind;
            // An item found at its place already was not put back by this run: it counts neither
            // as tried nor as restored, though the receipt is still wholly back.
            if (result.outcome.kind() == Kind::alreadyInPlace) continue;
            ++attempted;
            if (result.outcome.kind() == Kind::restored) {
                ++restored;
                anyMoved = true;
                continue;
            }
            everyItemBack = false;
            problems.push_back(Problem{result.path, shortItemName(result.path, folder, home),
                                       result.outcome.message().value_or("")});
        }
        if (everyItemBack) {
            revertedReceiptIDs.push_back(receipt.id);
            if (anyMoved) restoredBytes += receipt.estimatedBytes;
        }
    }
}

PutBackOutcome PutBackOutcome::perform(const std::vector<records::CleanupReceipt>& receipts,
                                       const ProjectRoots& projectRoots, const safety::TrashRestorer& restorer,
                                       const std::string& home)
{
    using Kind = safety::TrashRestorer::Outcome::Kind;
    std::map<std::string, std::vector<safety::TrashRestorer::Result>> results;
    for (const auto& receipt : receipts) {
        results[receipt.id] = restorer.restore(receipt.results);
        for (const auto& result : results[receipt.id]) {
            const auto kind = result.outcome.kind();
            const auto why = logText(result.outcome.message().value_or(""));
            const auto path = logText(result.path);
            if (kind == Kind::restored) qCDebug(trashLog, "put back %s", path.constData());
            else if (kind == Kind::alreadyInPlace)
                qCDebug(trashLog, "put back passed over %s: already in place", path.constData());
            else if (kind == Kind::failed)
                qCWarning(trashLog, "put back failed for %s (receipt %s): %s", path.constData(),
                          logText(receipt.id).constData(), why.constData());
            else
                qCInfo(trashLog, "put back refused for %s (receipt %s, %s): %s", path.constData(),
                       logText(receipt.id).constData(), kind == Kind::conflict ? "conflict" : "unavailable",
                       why.constData());
        }
    }
    PutBackOutcome outcome(receipts, results, projectRoots, home);
    qCInfo(trashLog, "put back %d of %d items; %zu of %zu receipts wholly back", outcome.restored, outcome.attempted,
           outcome.revertedReceiptIDs.size(), receipts.size());
    return outcome;
}

PutBackOutcome PutBackOutcome::recordingFailed(const std::string& receiptID, const std::string& reason) const
{
    PutBackOutcome copy = *this;
    std::erase(copy.revertedReceiptIDs, receiptID);
    copy.historyProblem = "History couldn't be updated: " + reason;
    return copy;
}

std::vector<records::FileURL> PutBackOutcome::trashURLs(const std::vector<records::CleanupReceipt>& receipts)
{
    std::vector<records::FileURL> urls;
    for (const auto& receipt : receipts)
        for (const auto& result : receipt.results)
            if (const auto* trashed = std::get_if<CandidateResult::Trashed>(&result.outcome))
                urls.push_back(records::FileURL::path(trashed->trashPath));
    return urls;
}

} // namespace korvane::desktop
