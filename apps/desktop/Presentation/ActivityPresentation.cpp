/*
 * Turns cleanup receipts and the state of the page into the texts, symbols and flags that the
 * Activity page and its inspector draw. The functions work from their arguments alone and keep no
 * state, so a change such as a starting cleanup shows up once they are called again with the new
 * values. The page's menu and the inspector both take the Put Back decision from canPutBack() and
 * apply the same conditions to Wake, so the two must be changed together. A receipt's projectID
 * decides whether the inspector lists steps or folders.
 */
#include "Presentation/ActivityPresentation.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/PlatformWords.hpp"

#include "korvane/records/Text.hpp"

#include <variant>

namespace korvane::desktop {

using records::CandidateResult;
using records::CleanupStatus;

namespace {

// A projectID with this prefix marks a run made of steps. For such a run, the path of a result is
// shown whole instead of being shortened to its last component.
constexpr std::string_view freeSpaceRunPrefix = "cleanup:";

std::string trimmed(std::string_view text)
{
    constexpr std::string_view blanks = " \t";
    const auto first = text.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return std::string(text.substr(first, text.find_last_not_of(blanks) - first + 1));
}

// Trailing slashes are skipped first: "/a/b/" gives "b". A path of slashes alone, or an empty one,
// has no component and comes back unchanged.
std::string lastComponent(const std::string& path)
{
    auto end = path.find_last_not_of('/');
    if (end == std::string::npos) return path;
    const auto start = path.rfind('/', end);
    return path.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1) + 1);
}

} // namespace

StatusLook statusLook(CleanupStatus status)
{
    const std::string label(records::displayName(status));
    switch (status) {
    case CleanupStatus::planned:
    case CleanupStatus::canceled: return {label, "circle.dashed", KVColor::protected_};
    case CleanupStatus::completed: return {label, "checkmark.circle.fill", KVColor::active};
    case CleanupStatus::partial:
    case CleanupStatus::failed: return {label, "exclamationmark.triangle.fill", KVColor::warning};
    case CleanupStatus::reverted: return {label, "arrow.uturn.backward.circle.fill", KVColor::recent};
    // Leaves the switch for the return below. With no default label, a compiler that checks enum
    // switches can point out a status added later.
    case CleanupStatus::emptied: break;
    }
    return {label, "checkmark.seal.fill", KVColor::active};
}

std::string_view ActivityPagePresentation::title(ActivityFilter filter)
{
    switch (filter) {
    case ActivityFilter::all: return "All Activity";
    case ActivityFilter::completed: return "Completed";
    case ActivityFilter::attention: return "Needs Attention";
    }
    return "All Activity";
}

ActivityPagePresentation::FilterMenu ActivityPagePresentation::filterMenu(ActivityFilter filter)
{
    if (filter == ActivityFilter::all) return {"line.3.horizontal.decrease", "Filter activity"};
    return {"line.3.horizontal.decrease.circle.fill", "Showing " + records::lowercased(title(filter))};
}

std::string ActivityPagePresentation::inspectorHelp(bool isShown)
{
    const std::string keys = std::string(platform_words::primaryModifier) + "+" +
                             std::string(platform_words::alternateModifier) + "+I";
    return std::string(isShown ? "Hide" : "Show") + " the inspector (" + keys + ")";
}

ActivityPagePresentation::EmptyState ActivityPagePresentation::emptyState(bool hasReceipts, std::string_view query,
                                                                          ActivityFilter filter)
{
    using Kind = EmptyState::Kind;
    // The order of the tests matters. With no receipts at all, neither the search nor the filter
    // is to blame, and a search text is named as the cause before the filter is.
    if (!hasReceipts)
        return {Kind::noReceipts, "No cleanups yet", "clock.arrow.circlepath",
                "Every reviewed cleanup is recorded here, with a way to put it back.", "Show Worktrees"};
    // Trimming serves the test only, so a query of blanks counts as no search; the message quotes
    // the query as it was typed.
    if (!trimmed(query).empty())
        return {Kind::noSearchResults, "No Results for \u201c" + std::string(query) + "\u201d", "magnifyingglass",
                "Check the spelling or try a new search.", std::nullopt};
    return {Kind::emptyFilter, "Nothing in " + std::string(title(filter)), "line.3.horizontal.decrease.circle",
            std::nullopt, "Show All Activity"};
}

ActivityPagePresentation::Menu ActivityPagePresentation::menu(const records::CleanupReceipt& receipt, bool hasProject,
                                                              bool busy)
{
    Menu menu;
    menu.putBack = canPutBack(receipt);
    menu.putBackEnabled = menu.putBack && !busy;
    // Follows putBack and not putBackEnabled, so the item stays while a running cleanup disables
    // Put Back.
    menu.showInTrash = menu.putBack;
    menu.copyReinstallCommand = receipt.wakeCommand.has_value();
    // Needs a command to run, a project to run it for, and folders that haven't been put back
    // already. Copying the command needs only the first.
    menu.wake = receipt.wakeCommand && hasProject && receipt.status != CleanupStatus::reverted;
    menu.openProjectFolder = hasProject;
    return menu;
}

std::vector<ReceiptDetailPresentation::NotCleaned>
ReceiptDetailPresentation::notCleanedOf(const records::CleanupReceipt& receipt)
{
    const bool isStepRun = receipt.projectID.starts_with(freeSpaceRunPrefix);
    std::vector<NotCleaned> list;
    for (const auto& result : receipt.results) {
        std::optional<std::string> reason;
        // An outcome holds one alternative at a time, so at most one of these two tests sets the
        // reason. A result with any other outcome leaves it empty and is left out of the list.
        if (const auto* skipped = std::get_if<CandidateResult::Skipped>(&result.outcome)) reason = skipped->reason;
        if (const auto* failed = std::get_if<CandidateResult::Failed>(&result.outcome)) reason = failed->message;
        if (reason) list.push_back({isStepRun ? result.path : lastComponent(result.path), *reason});
    }
    return list;
}

// The initializers fill what both kinds of receipt share, the list of what wasn't cleaned
// included; the body then branches on isStepRun, which must be set by then.
ReceiptDetailPresentation::ReceiptDetailPresentation(const records::CleanupReceipt& receipt,
                                                     const std::optional<records::ProjectRecord>& project,
                                                     const std::string& home, const ActivityCalendar& calendar,
                                                     bool busy)
    : title(receiptTitle(receipt, project)), date(calendar.dateTimeText(receipt.createdAt)),
      status(statusLook(receipt.status)), bytes(receipt.estimatedBytes),
      isStepRun(receipt.projectID.starts_with(freeSpaceRunPrefix)), notCleaned(notCleanedOf(receipt))
{
    if (isStepRun) {
        changesTitle = cleanedTitle;
        for (const auto& result : receipt.results)
            if (std::holds_alternative<CandidateResult::Removed>(result.outcome)) changes.push_back(result.path);
        changesNote = stepsNote;
        // Leaving here keeps the defaults of every restore, wake and project field, so a step run
        // offers none of those actions.
        return;
    }

    // "Moved to the Trash" only for what went there: a tool's clean command removes for good.
    changesTitle = ReceiptPresentation::changesTitle(receipt);
    for (const auto& path : receipt.paths) changes.push_back(compactHomePath(path, home));
    if (changes.empty()) changesPlaceholder = noFolders;
    if (receipt.note) changesNote = *receipt.note;

    showsRestore = true;
    offersPutBack = canPutBack(receipt);
    putBackEnabled = offersPutBack && !busy;
    // The label appears for a reverted receipt only, so one that can't be put back for another
    // reason gets neither the button nor a claim that its folders are back.
    if (!offersPutBack && receipt.status == CleanupStatus::reverted) restoredLabel = restoredText;
    wakeCommand = receipt.wakeCommand;
    showsWake = wakeCommand && project && receipt.status != CleanupStatus::reverted;
    showsOpenProjectFolder = project.has_value();
}

} // namespace korvane::desktop
