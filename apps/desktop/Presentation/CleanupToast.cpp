/*
 * Turns the receipts of a cleanup, or the outcome of a put-back, into a card's title, subtitle and
 * buttons. Both builders draw a fresh id from the same helper, and because equality compares ids
 * alone, two toasts built from the same input still count as different.
 */
#include "Presentation/CleanupToast.hpp"

#include "Models/DisplayFunctions.hpp"

#include <QUuid>

#include <algorithm>

namespace korvane::desktop {

std::string CleanupToast::newID()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
}

std::optional<CleanupToast> CleanupToast::moved(const std::vector<records::CleanupReceipt>& receipts)
{
    if (receipts.empty()) return std::nullopt;
    std::uint64_t bytes = 0;
    for (const auto& receipt : receipts) bytes += receipt.estimatedBytes;
    return CleanupToast{newID(), "Moved " + byteText(bytes) + " to the Trash",
                        "The space comes back when you empty the Trash.", receipts,
                        {Action::putBack, Action::showInTrash}};
}

CleanupToast CleanupToast::putBack(const PutBackOutcome& outcome, const std::vector<records::CleanupReceipt>& receipts)
{
    if (outcome.problems.empty()) {
        std::string title = outcome.attempted <= 0 ? std::string("Nothing to put back.")
                                                   : "Put back " + byteText(outcome.restoredBytes) + ".";
        // Receipts and actions stay empty after a put-back without problems, so the card has no
        // buttons. Its subtitle is the history problem, or absent when there is none.
        return CleanupToast{newID(), std::move(title), outcome.historyProblem, {}, {}};
    }

    std::string title = outcome.restored > 0 ? "Put back " + std::to_string(outcome.restored) + " of " +
                                                   std::to_string(outcome.attempted) + " folders."
                                             : std::string("Couldn't put the folders back.");
    std::vector<std::string> lines;
    // At most three problems are spelled out: five give three lines and "and 2 more". A history
    // problem comes last and isn't part of that count.
    const std::size_t shown = std::min<std::size_t>(outcome.problems.size(), 3);
    for (std::size_t i = 0; i < shown; ++i)
        lines.push_back(outcome.problems[i].name + ": " + outcome.problems[i].message);
    if (outcome.problems.size() > 3) lines.push_back("and " + std::to_string(outcome.problems.size() - 3) + " more");
    if (outcome.historyProblem) lines.push_back(*outcome.historyProblem);
    std::string subtitle;
    for (const auto& line : lines) subtitle += (subtitle.empty() ? "" : "\n") + line;
    // Unlike the case without problems, the receipts go along, but another put-back isn't offered.
    return CleanupToast{newID(), std::move(title), std::move(subtitle), receipts, {Action::showInTrash}};
}

} // namespace korvane::desktop
