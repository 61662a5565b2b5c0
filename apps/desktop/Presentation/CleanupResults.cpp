/*
 * Turns the outcome of a cleanup review into what the results sheet shows. The constructor makes
 * one row per item in the outcome's order and gathers the receipts that moved something to the
 * Trash; needsAttention and retryProjects then read only the finished rows.
 */
#include "Presentation/CleanupResults.hpp"

#include "Presentation/PathNames.hpp"

#include <algorithm>
#include <variant>

namespace korvane::desktop {

using records::CandidateResult;

namespace {

bool hasTrashed(const records::CleanupReceipt& receipt)
{
    return std::any_of(receipt.results.begin(), receipt.results.end(), [](const CandidateResult& result) {
        return std::holds_alternative<CandidateResult::Trashed>(result.outcome);
    });
}

} // namespace

CleanupResults::CleanupResults(const CleanupReviewOutcome& outcome, const std::string& home)
{
    for (const auto& item : outcome.items) {
        rows.push_back(row(item, home));
        // One item without room is enough, and later items cannot clear the flag again.
        needsRoom = needsRoom || item.noRoom;
    }
    for (const auto& receipt : outcome.receipts())
        if (hasTrashed(receipt)) movedReceipts.push_back(receipt);
}

CleanupResults::Row CleanupResults::row(const CleanupReviewOutcomeItem& item, const std::string& home)
{
    Row row;
    row.id = item.item.plan.id;
    row.project = item.item.project;
    row.title = item.item.project.repositoryName + " / " + item.item.project.branchName;

    std::size_t successes = 0;
    if (item.receipt) {
        const auto& results = item.receipt->results;
        // The position counts successful results too and is part of the line's id, so the same
        // path listed twice still gets two different ids.
        for (std::size_t position = 0; position < results.size(); ++position) {
            const auto& result = results[position];
            std::optional<std::string> reason;
            if (const auto* skipped = std::get_if<CandidateResult::Skipped>(&result.outcome)) reason = skipped->reason;
            else if (const auto* failed = std::get_if<CandidateResult::Failed>(&result.outcome)) reason = failed->message;
            else ++successes;
            if (!reason) continue;
            row.lines.push_back(Line{std::to_string(position) + ":" + result.path, result.path,
                                     shortItemName(result.path, item.item.project.path, home), *reason});
        }
        // Measured against the planned candidates, not the results: if a run stops after 3 of 5
        // folders, all 3 successful, the row is partial. A receipt with no results is failed.
        if (successes == 0) row.badge = Badge::failed;
        else if (successes < item.item.plan.candidates.size()) row.badge = Badge::partial;
        else row.badge = Badge::completed;
    } else {
        row.badge = Badge::failed;
    }

    // Added after the folder lines, so the number in its id is their count. The badge stays as it
    // is, which lets a completed row carry a note.
    if (item.interruption) {
        row.lines.push_back(Line{"note-" + std::to_string(row.lines.size()), std::nullopt, std::nullopt,
                                 item.expired ? std::string(expiredText) : *item.interruption});
    }
    return row;
}

// Looks at the lines as well as the badge, because a completed row can still hold an interruption
// note.
bool CleanupResults::needsAttention() const
{
    return std::any_of(rows.begin(), rows.end(),
                       [](const Row& row) { return row.badge != Badge::completed || !row.lines.empty(); });
}

// Goes by the badge alone, so a completed project with a note is not offered again.
std::vector<records::ProjectRecord> CleanupResults::retryProjects() const
{
    std::vector<records::ProjectRecord> projects;
    for (const auto& row : rows)
        if (row.badge != Badge::completed) projects.push_back(row.project);
    return projects;
}

} // namespace korvane::desktop
