/*
 * Turns the suggestions, rows and state of the free-space-now sheet into the texts, symbols, flags
 * and bar parts it shows. Its functions follow the course of a run: choosing steps, following
 * their progress, then reporting the outcome. Most row functions rest on a few shared readings of
 * a status, namely isFinished, succeeded and bytes, so a change to one of these shifts the counts,
 * lists and lines built on it. Results depend on the arguments alone, and lists of rows are
 * returned as indices into the vector passed in.
 */
#include "Presentation/ReliefSheetPresentation.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Presentation/DiskAlertTexts.hpp"
#include "Presentation/ReliefSteps.hpp"

#include <algorithm>

namespace korvane::desktop {

namespace {

using Status = ReliefRowStatus;

// CleanUpSummary::note is given bare statuses, so this strips the rows down to them and keeps
// their order.
std::vector<ReliefRowStatus> statuses(const std::vector<ReliefSheetRow>& rows)
{
    std::vector<ReliefRowStatus> result;
    result.reserve(rows.size());
    for (const auto& row : rows) result.push_back(row.status);
    return result;
}

// Skipped and failed steps count as finished, so progress reaches the end even when some steps
// free nothing.
bool isFinished(const Status& status) { return !status.is<Status::Waiting>() && !status.is<Status::Running>(); }

} // namespace

// Names the same two kinds as ReliefSuggestion::Kind::canRunAsStep. If the two drift apart, the
// sheet could offer a choice that can't run as a step.
bool ReliefSheetPresentation::isSelectable(const ReliefSuggestion::Kind& kind)
{
    using K = ReliefSuggestion::Kind;
    return !kind.is<K::Folders>() && !kind.is<K::OpenTarget>();
}

// Keeps only the chosen ids that still belong to a selectable suggestion. If a, b and c were
// chosen and c is no longer suggested, the result is a and b.
std::set<std::string> ReliefSheetPresentation::selection(const std::vector<ReliefSuggestion>& suggestions,
                                                         const std::set<std::string>& chosen)
{
    std::set<std::string> result;
    for (const auto& suggestion : suggestions)
        if (isSelectable(suggestion.kind) && chosen.contains(suggestion.id)) result.insert(suggestion.id);
    return result;
}

// A selection can hold steps and still total 0, such as a Trash move without emptying the Trash.
// The title then names no amount.
std::string ReliefSheetPresentation::freeTitle(std::uint64_t selectedBytes)
{
    return selectedBytes > 0 ? "Free " + byteText(selectedBytes) : "Free Space";
}

std::string ReliefSheetPresentation::driveSymbol(advisor::DiskLevel level)
{
    return driveIsDanger(level) ? "externaldrive.badge.exclamationmark" : "externaldrive";
}

// These are the same two levels at which ReliefPlanner starts to offer folders of active projects.
bool ReliefSheetPresentation::driveIsDanger(advisor::DiskLevel level)
{
    return level == advisor::DiskLevel::critical || level == advisor::DiskLevel::emergency;
}

std::string ReliefSheetPresentation::storageLine(const VolumeStorage& storage)
{
    return byteText(storage.availableBytes) + " free of " + byteText(storage.totalBytes);
}

// Gives a time only when the disk is filling fast and would be full within six hours. With 12 GB
// free at 3 GB an hour the result is 14,400 seconds; with 30 GB free it would be 36,000, so
// nothing is returned.
std::optional<double> ReliefSheetPresentation::fullInSeconds(const std::optional<advisor::BurnRate>& burnRate)
{
    // The floor of 1e9 bytes an hour also keeps zero and negative rates away from the division
    // below. Writing the test as a negated >= turns away a rate that is not a number as well.
    if (!burnRate || !(burnRate->bytesPerHour >= 1e9)) return std::nullopt;
    const double seconds = static_cast<double>(burnRate->availableBytes) / burnRate->bytesPerHour * 3600;
    if (!(seconds <= 21'600)) return std::nullopt;
    return seconds;
}

std::optional<std::string> ReliefSheetPresentation::fullInLine(const std::optional<advisor::BurnRate>& burnRate)
{
    const auto seconds = fullInSeconds(burnRate);
    if (!seconds) return std::nullopt;
    return "At this rate the disk is full in " + DiskAlertTexts::duration(*seconds) + ".";
}

int ReliefSheetPresentation::finishedSteps(const std::vector<ReliefSheetRow>& rows)
{
    return static_cast<int>(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return isFinished(r.status); }));
}

// Without a running row this falls back to the last one. The empty case is handled apart because
// size() - 1 would wrap around to a huge index.
std::size_t ReliefSheetPresentation::currentIndex(const std::vector<ReliefSheetRow>& rows)
{
    const auto running =
        std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.status.template is<Status::Running>(); });
    if (running != rows.end()) return static_cast<std::size_t>(running - rows.begin());
    return rows.empty() ? 0 : rows.size() - 1;
}

double ReliefSheetPresentation::fraction(const std::vector<ReliefSheetRow>& rows)
{
    // Without this an empty list would divide zero by zero.
    if (rows.empty()) return 0;
    return static_cast<double>(finishedSteps(rows)) / static_cast<double>(rows.size());
}

// The number comes from the running row's position, not from the count of finished steps. With
// rows done, skipped, running and waiting it says "Step 3 of 4", while fraction gives 0.5.
std::string ReliefSheetPresentation::stepLine(const std::vector<ReliefSheetRow>& rows)
{
    return "Step " + std::to_string(currentIndex(rows) + 1) + " of " + std::to_string(rows.size()) +
           ". You can keep working — Korvane skips anything that's in use and tells you why.";
}

std::string ReliefSheetPresentation::progressAccessibleLabel(const std::vector<ReliefSheetRow>& rows,
                                                             std::uint64_t freedBytes)
{
    return "Clean Up progress: " + std::to_string(finishedSteps(rows)) + " of " + std::to_string(rows.size()) +
           " steps done, " + byteText(freedBytes) + " freed so far";
}

// A partial step counts as a success, so problemRows leaves it out, yet problemLine still has a
// text for what stayed undone.
bool ReliefSheetPresentation::succeeded(const ReliefRowStatus& status)
{
    return status.is<Status::Done>() || status.is<Status::Moved>() || status.is<Status::Partial>();
}

// Freed and moved bytes come back alike. A caller that must tell them apart has to look at the
// status, as trailingFigure does.
std::uint64_t ReliefSheetPresentation::bytes(const ReliefRowStatus& status)
{
    if (const auto* done = std::get_if<Status::Done>(&status.value)) return done->bytes;
    if (const auto* moved = std::get_if<Status::Moved>(&status.value)) return moved->bytes;
    if (const auto* partial = std::get_if<Status::Partial>(&status.value)) return partial->bytes;
    return 0;
}

// Successful rows with 0 bytes are left out here and counted by otherStepsLine instead.
std::vector<std::size_t> ReliefSheetPresentation::coveredRows(const std::vector<ReliefSheetRow>& rows)
{
    std::vector<std::size_t> result;
    for (std::size_t i = 0; i < rows.size(); ++i)
        if (succeeded(rows[i].status) && bytes(rows[i].status) > 0) result.push_back(i);
    return result;
}

std::vector<std::size_t> ReliefSheetPresentation::problemRows(const std::vector<ReliefSheetRow>& rows)
{
    std::vector<std::size_t> result;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& s = rows[i].status;
        // A running row is included, so a problem row keeps its place while it is run again and
        // runAgainTitle reads "Running…".
        if (s.is<Status::Skipped>() || s.is<Status::Failed>() || s.is<Status::Running>()) result.push_back(i);
    }
    return result;
}

// Freed space takes precedence: when bytes were both freed and moved, only the freed amount is
// named. The moved amount has its own sentence in trashLine.
std::string ReliefSheetPresentation::headline(std::uint64_t freedBytes, std::uint64_t movedBytes)
{
    if (freedBytes > 0) return byteText(freedBytes) + " freed";
    if (movedBytes == 0) return "Nothing was freed";
    return byteText(movedBytes) + " moved to the Trash";
}

bool ReliefSheetPresentation::outcomeIsPositive(std::uint64_t freedBytes, std::uint64_t movedBytes)
{
    return freedBytes > 0 || movedBytes > 0;
}

// Either part may be missing. The separator is added only between two parts, and with neither the
// text is empty.
std::string ReliefSheetPresentation::detail(const std::optional<VolumeStorage>& scannedVolume,
                                            std::optional<double> duration)
{
    std::string text;
    if (scannedVolume) text = byteText(scannedVolume->availableBytes) + " free now";
    if (duration) {
        if (!text.empty()) text += " · ";
        text += "took " + CleanUpSummary::duration(*duration);
    }
    return text;
}

// The total must be above zero because the bars show shares of it.
bool ReliefSheetPresentation::showsBeforeAfter(const ReliefSheetState& state)
{
    return state.availableBefore && state.scannedVolume && state.scannedVolume->totalBytes > 0;
}

std::optional<std::string> ReliefSheetPresentation::otherStepsLine(const std::vector<ReliefSheetRow>& rows)
{
    const auto succeededCount = std::count_if(rows.begin(), rows.end(), [](const auto& r) { return succeeded(r.status); });
    // The subtraction can't wrap, since coveredRows picks from the same succeeded rows. With five
    // succeeded and three of them holding bytes, the line speaks of 2 other steps.
    const auto n = static_cast<std::size_t>(succeededCount) - coveredRows(rows).size();
    if (n == 0) return std::nullopt;
    return std::to_string(n) + (n == 1 ? " other step had nothing to free." : " other steps had nothing to free.");
}

bool ReliefSheetPresentation::showsDockerNote(const std::vector<ReliefSheetRow>& rows,
                                              const std::optional<std::string>& engine)
{
    // dockerd on this machine frees at once: there is nothing to wait for.
    if (!engine) return false;
    // One successful container step is enough. A row without a category compares unequal here, so
    // it never triggers the note.
    return std::any_of(rows.begin(), rows.end(), [](const auto& r) {
        return succeeded(r.status) && r.category == devdata::DevDataCategory::containers;
    });
}

std::optional<std::string> ReliefSheetPresentation::runNote(const std::vector<ReliefSheetRow>& rows)
{
    return CleanUpSummary::note(statuses(rows));
}

std::string ReliefSheetPresentation::trashLine(std::uint64_t movedBytes)
{
    return byteText(movedBytes) + " is in the Trash and comes back once it's deleted from there.";
}

// Deleting is held back while the Trash is being emptied or other work is going on, so that a
// second deletion isn't started on top.
bool ReliefSheetPresentation::canDeleteFromTrash(const ReliefSheetState& state)
{
    return state.movedBytes > 0 && !state.isEmptyingTrash && !state.isBusy;
}

std::string ReliefSheetPresentation::deleteConfirmMessage(std::uint64_t movedBytes)
{
    return byteText(movedBytes) + " in the Trash will be deleted for good. This can't be undone.";
}

ReliefSheetPresentation::CoveredLook ReliefSheetPresentation::coveredLook(const ReliefSheetRow& row)
{
    using C = devdata::DevDataCategory;
    if (!row.category) {
        // A partial status may stand for either freed or moved bytes, so its own flag decides the
        // symbol. The test before std::get matters, because reading the wrong alternative throws.
        const bool moved = row.status.is<Status::Moved>() ||
                           (row.status.is<Status::Partial>() && std::get<Status::Partial>(row.status.value).movedToTrash);
        return {moved ? "trash" : "checkmark", KVKindColor::apps};
    }
    // The switch has no default, which lets a compiler warn when a category is added without a
    // look. The return after it catches values that match no case.
    switch (*row.category) {
    case C::packageCaches: return {"shippingbox", KVKindColor::homebrew};
    case C::xcode: return {"hammer", KVKindColor::apps};
    case C::containers: return {"cube", KVKindColor::docker};
    case C::toolchains: return {"wrench.and.screwdriver", KVKindColor::toolchains};
    case C::testBrowsers: return {"safari", KVKindColor::browsers};
    case C::mlModels: return {"brain", KVKindColor::ai};
    case C::agentData: return {"cpu", KVKindColor::ai};
    case C::editors: return {"chevron.left.forwardslash.chevron.right", KVKindColor::toolchains};
    case C::appCaches: return {"globe", KVKindColor::browsers};
    }
    return {"checkmark", KVKindColor::apps};
}

// Statuses with nothing to explain, such as done, moved or waiting, give no line.
std::optional<std::string> ReliefSheetPresentation::problemLine(const ReliefRowStatus& status)
{
    if (const auto* failed = std::get_if<Status::Failed>(&status.value)) return "Didn't finish — " + failed->message;
    if (const auto* skipped = std::get_if<Status::Skipped>(&status.value)) return "Skipped — " + skipped->reason;
    // A step that ended only in part says what stayed undone.
    if (const auto* partial = std::get_if<Status::Partial>(&status.value)) return partialText(*partial);
    return std::nullopt;
}

// Joins what went wrong with the step's note, the problem first and the note on a line of its own.
// Either can stand alone, and with neither there is no line. Only done and partial steps
// contribute a note.
std::optional<std::string> ReliefSheetPresentation::outcomeLine(const ReliefRowStatus& status)
{
    std::optional<std::string> note;
    if (const auto* done = std::get_if<Status::Done>(&status.value)) note = done->note;
    if (const auto* partial = std::get_if<Status::Partial>(&status.value)) note = partial->note;
    auto line = problemLine(status);
    if (!note) return line;
    return line ? *line + "\n" + *note : *note;
}

// A waiting row shows nothing, and a running one shows its current activity or a general text.
// Skipped and failed rows fall through to the dash, which marks them as over without an amount.
std::optional<std::string> ReliefSheetPresentation::trailingFigure(const ReliefSheetRow& row)
{
    const auto& s = row.status;
    if (const auto* done = std::get_if<Status::Done>(&s.value)) return "Freed " + byteText(done->bytes);
    if (const auto* moved = std::get_if<Status::Moved>(&s.value)) return "Moved " + byteText(moved->bytes) + " to the Trash";
    if (const auto* partial = std::get_if<Status::Partial>(&s.value))
        return partial->movedToTrash ? "Moved " + byteText(partial->bytes) + " to the Trash"
                                     : "Freed " + byteText(partial->bytes);
    if (s.is<Status::Running>()) return row.doing.value_or(workingText);
    if (s.is<Status::Waiting>()) return std::nullopt;
    return "—";
}

// The prefix matters for offers such as prunes, whose bytes are the most they may free.
std::string ReliefSheetPresentation::amountText(const ReliefSuggestion& suggestion)
{
    return (suggestion.isUpperBound ? "up to " : "") + byteText(suggestion.bytes);
}

std::string ReliefSheetPresentation::runAgainTitle(const ReliefRowStatus& status)
{
    return status.is<Status::Running>() ? "Running…" : "Run again";
}

std::string ReliefSheetPresentation::runAgainAccessibleLabel(const std::string& title)
{
    return "Run " + title + " again";
}

// The sizes are unsigned, so the smaller of the two is subtracted. If more were reported free than
// the total, used becomes 0 instead of wrapping to a huge number.
std::vector<ReliefSheetPresentation::BarPart> ReliefSheetPresentation::beforeParts(std::uint64_t total,
                                                                                   std::uint64_t before)
{
    return {{"used", "Used", total - std::min(total, before)}, {"free", "Free", before}};
}

// The freed part is carved out of the space that is free now, so the three parts add up to the
// total. With a total of 500, 120 free and 50 freed, they are 380, 50 and 70. If other writes have
// used up some of the gain, freed is capped at what is free and the last part is 0.
std::vector<ReliefSheetPresentation::BarPart> ReliefSheetPresentation::afterParts(std::uint64_t total,
                                                                                  std::uint64_t after,
                                                                                  std::uint64_t freed)
{
    const auto freedPart = std::min(after, freed);
    return {{"used", "Used", total - std::min(total, after)},
            {"freed", freedByCleanUp, freedPart},
            {"free", "Free", after - freedPart}};
}

// Used space is found by the part id "used", so that id has to stay the same in beforeParts and
// afterParts; without it the label says zero used. Free space is passed in because afterParts
// splits it: in a bar of 380, 50 and 70 the whole free amount is 120, not the 70 of the "free"
// part.
std::string ReliefSheetPresentation::barAccessibleLabel(const std::string& title, const std::vector<BarPart>& parts,
                                                        std::uint64_t free)
{
    std::uint64_t used = 0;
    for (const auto& part : parts)
        if (part.id == "used") used = part.bytes;
    return title + ": " + byteText(used) + " used, " + byteText(free) + " free";
}

} // namespace korvane::desktop
