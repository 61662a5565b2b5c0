/*
 * Tallies what a Put Back did for the chosen receipts and words the question that may follow it.
 * The constructor matches receipts to restorer results by receipt id and fills the counts, the
 * reverted ids and the problems. `question` reads only those problems, and `recordingFailed`
 * returns an adjusted copy for a receipt whose history entry could not be written. `trashURLs`
 * stands apart from the tally and reads receipts alone.
 */
#include "Presentation/PutBackOutcome.hpp"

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
        // A receipt without results must be skipped here: `everyItemBack` starts as true, so an
        // empty list would otherwise count as wholly reverted.
        if (found == results.end() || found->second.empty()) continue;
        const auto& list = found->second;

        std::optional<records::FileURL> folder;
        if (auto root = projectRoots.find(receipt.projectID); root != projectRoots.end()) folder = root->second;
        // With one item already in place and one restored, the receipt is reverted, `attempted`
        // and `restored` each grow by 1, and its bytes are added. With all items already in place
        // it is reverted too, but adds no bytes.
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
            // One failed item keeps the whole receipt out of the reverted ids and its bytes out of
            // the total, while its restored items stay counted in `restored`.
            everyItemBack = false;
            problems.push_back(Problem{result.path, shortItemName(result.path, folder, home),
                                       result.outcome.message().value_or(""), result.outcome.standingFolder()});
        }
        if (everyItemBack) {
            revertedReceiptIDs.push_back(receipt.id);
            if (anyMoved) restoredBytes += receipt.estimatedBytes;
        }
    }
}

namespace {

// "a", "a and b", "a, b and c".
std::string listed(const std::vector<std::string>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

std::string folderNameOf(const std::string& path)
{
    const auto parent = path.substr(0, path.rfind('/'));
    // For "/a/repo/node_modules" the parent is "/a/repo" and the result "repo". If the parent
    // holds no slash, `npos + 1` wraps to 0 and the whole parent is returned.
    return parent.substr(parent.rfind('/') + 1);
}

} // namespace

std::optional<PutBackOutcome::Question> PutBackOutcome::question() const
{
    Question question;
    // The items of one folder share its sentence: one line for each folder, in the order met.
    std::vector<std::pair<std::string, std::vector<std::string>>> byFolder;
    for (const auto& problem : problems) {
        if (!problem.standingFolder) continue;
        question.folders.emplace(problem.path, *problem.standingFolder);
        // A linear search keeps the groups in the order their first item was met; a map keyed by
        // the sentence would sort them by text.
        auto group = std::find_if(byFolder.begin(), byFolder.end(),
                                  [&](const auto& entry) { return entry.first == problem.message; });
        if (group == byFolder.end()) byFolder.push_back({problem.message, {problem.name}});
        else group->second.push_back(problem.name);
    }
    // Problems of other kinds never lead to a question, so the result can be empty even though
    // `problems` is not.
    if (byFolder.empty()) return std::nullopt;
    const auto count = question.folders.size();
    question.title = "Put Back Into Another Folder?";
    question.accept = "Put Back Anyway";
    question.decline = "Keep in Trash";
    if (byFolder.size() == 1) {
        const auto& [sentence, names] = byFolder.front();
        // A match is certain: `byFolder` is filled only from problems with a standing folder and
        // is not empty here, so the iterator needs no check against the end.
        const auto& first = *std::find_if(problems.begin(), problems.end(),
                                          [](const Problem& problem) { return problem.standingFolder.has_value(); });
        question.headline = "Put " + listed(names) + " into the folder now at " + folderNameOf(first.path) + "?";
        question.message = sentence;
    } else {
        question.headline = "Put " + std::to_string(count) + " folders into the folders now at their places?";
        // Each group takes one line, its item names before the sentence they share; the newline
        // goes in front of every line but the first.
        for (const auto& [sentence, names] : byFolder)
            question.message += (question.message.empty() ? "" : "\n") + listed(names) + ": " + sentence;
    }
    question.message += std::string("\n\nPut ") + (count == 1 ? "it" : "them") +
                        " back only if you made that folder again yourself, as with a fresh clone of the same "
                        "repository.";
    return question;
}

PutBackOutcome PutBackOutcome::recordingFailed(const std::string& receiptID, const std::string& reason) const
{
    PutBackOutcome copy = *this;
    // Only the id goes. The counts and `restoredBytes` stay, since the items did come back even
    // though the history does not say so. An unknown id leaves the list unchanged.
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
