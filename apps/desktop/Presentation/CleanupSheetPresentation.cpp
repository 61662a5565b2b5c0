/*
 * Turns a trust summary or the results of a run into the wording, button state and layout of the
 * two sheets. The class functions are static and keep nothing between calls: time, calendar and
 * running state come in as arguments, so a caller must ask again when those change. The confirm
 * button builds on the expiry check, and the group layout uses the per-group byte total both to
 * order groups and to size what it hides.
 */
#include "Presentation/CleanupSheetPresentation.hpp"

#include "Models/DisplayFunctions.hpp"

#include <algorithm>
#include <numeric>

namespace korvane::desktop {

namespace {

std::string counted(std::size_t count, const char* word) { return countedText(count, word); }

} // namespace

std::string ReviewSheetPresentation::subtitle(const CleanupTrustSummary& summary)
{
    if (summary.candidateCount == 0) return "Nothing will move";
    return "will move to the Trash: " + counted(summary.candidateCount, "folder") + " from " +
           counted(summary.projectCount, "worktree");
}

std::optional<std::string> ReviewSheetPresentation::validityLine(const CleanupTrustSummary& summary,
                                                                 const ActivityCalendar& calendar)
{
    if (!summary.expiresAt) return std::nullopt;
    return "This review stays valid until " + calendar.timeText(*summary.expiresAt) + ", then review it again";
}

// The end instant itself counts as expired: with an expiry of 12:00, a call at 12:00 gives true. A
// true answer also means that expiresAt is set, which confirm relies on when it reads the time.
bool ReviewSheetPresentation::isExpired(const CleanupTrustSummary& summary, records::Date now)
{
    return summary.expiresAt && !(now < *summary.expiresAt);
}

// The cases are ranked: nothing to move wins over expiry, so an empty review shows a disabled
// button and never offers a renewal. The expired button stays enabled even during a put-back,
// since pressing it moves nothing.
ReviewSheetPresentation::Confirm ReviewSheetPresentation::confirm(const CleanupTrustSummary& summary,
                                                                  records::Date now, bool isExecuting,
                                                                  bool isPuttingBack, const ActivityCalendar& calendar)
{
    if (summary.candidateCount == 0) return Confirm{"Move to Trash", false, false, std::nullopt};
    // While moving, the plans were checked when the run started; the title stays what was pressed.
    if (!isExecuting && isExpired(summary, now))
        return Confirm{"Review Expired \u2014 Review Again", true, true,
                       "This review expired at " + calendar.timeText(*summary.expiresAt) +
                           ". Prepare a fresh one before anything moves."};
    return Confirm{"Move " + byteText(summary.bytes) + " to Trash", !isExecuting && !isPuttingBack, false,
                   std::nullopt};
}

ReviewSheetPresentation::Progress ReviewSheetPresentation::progress(std::optional<std::pair<int, int>> completedAndTotal,
                                                                    std::size_t candidateCount)
{
    const int completed = completedAndTotal ? completedAndTotal->first : 0;
    const int total = completedAndTotal ? completedAndTotal->second : static_cast<int>(candidateCount);
    // At least 1, so clamp gets a valid range and a review without candidates reads "Moving 0 of
    // 1". A report of 7 out of 5 shows as 5 of 5.
    const int shownTotal = std::max(total, 1);
    const int done = std::clamp(completed, 0, shownTotal);
    return Progress{done, shownTotal, "Moving " + std::to_string(done) + " of " + std::to_string(shownTotal)};
}

std::uint64_t ReviewSheetPresentation::bytes(const CleanupTrustSummary::ChangeGroup& group)
{
    // The 64-bit start value sets the type of the running sum; a plain 0 would squeeze each
    // partial sum into an int.
    return std::accumulate(group.items.begin(), group.items.end(), std::uint64_t{0},
                           [](std::uint64_t sum, const auto& item) { return sum + item.bytes; });
}

ReviewSheetPresentation::ChangeGroupsLayout
ReviewSheetPresentation::changeGroups(const std::vector<CleanupTrustSummary::ChangeGroup>& groups, bool showsAll)
{
    // Sorts positions rather than groups, so the layout can point back into the caller's list. The
    // stable sort keeps groups of equal size in the summary's order.
    std::vector<std::size_t> order(groups.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return bytes(groups[a]) > bytes(groups[b]); });

    ChangeGroupsLayout layout;
    // Both flags go by the full group count, not by what is visible: a single group has no title,
    // and four groups have titles but start collapsed.
    layout.showsTitles = groups.size() >= 2;
    layout.startsExpanded = groups.size() < 4;
    if (showsAll || order.size() <= shownGroups) {
        layout.visible = std::move(order);
        return layout;
    }
    layout.visible.assign(order.begin(), order.begin() + shownGroups);
    // Seven groups leave two hidden. The size test above guarantees more than shownGroups
    // positions, which keeps the iterator arithmetic in range.
    const std::size_t hidden = order.size() - shownGroups;
    layout.moreTitle = counted(hidden, "more worktree");
    for (auto position = order.begin() + shownGroups; position != order.end(); ++position)
        layout.moreBytes += bytes(groups[*position]);
    return layout;
}

std::string ReviewSheetPresentation::protectedPathsTitle(std::size_t count)
{
    return "Protected paths the plan left out (" + std::to_string(count) + ")";
}

std::string ReviewSheetPresentation::protectedPathName(const CleanupTrustSummary::ProtectedPath& path,
                                                       std::size_t projectCount)
{
    return projectCount >= 2 ? path.projectTitle + " \u00b7 " + path.name : path.name;
}

std::string ResultsSheetPresentation::headline(const CleanupResults& results)
{
    if (results.movedReceipts.empty()) return "Nothing was moved to the Trash. Here's why.";
    std::uint64_t moved = 0;
    for (const auto& receipt : results.movedReceipts) moved += receipt.estimatedBytes;
    return "Moved " + byteText(moved) + " to the Trash. Here's what wasn't cleaned, and why.";
}

ResultsSheetPresentation::BadgeLook ResultsSheetPresentation::badge(CleanupResults::Badge badge)
{
    switch (badge) {
    case CleanupResults::Badge::completed: return {"Completed", "checkmark.circle.fill", KVColor::active};
    case CleanupResults::Badge::partial: return {"Partial", "circle.lefthalf.filled", KVColor::warning};
    // Leaves the switch for the final return, so a value outside the listed cases also gets the
    // failed look.
    case CleanupResults::Badge::failed: break;
    }
    return {"Failed", "xmark.octagon.fill", KVColor::danger};
}

std::string ResultsSheetPresentation::systemImage(const CleanupResults::Line& line)
{
    return line.name ? "folder" : "info.circle";
}

std::optional<std::string> ResultsSheetPresentation::help(const CleanupResults::Line& line)
{
    if (line.path) return line.path;
    return line.name;
}

} // namespace korvane::desktop
