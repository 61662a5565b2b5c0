/*
 * Groups cleanup receipts into day sections and derives their titles, detail lines and totals. Day
 * boundaries and date texts come from ICU, using the locale and time zone of an
 * `ActivityCalendar`. Some receipts stand for a whole run and others for its steps; `runsOfSteps`
 * pairs them. `sections` uses the pairs to drop a run that its single step already describes, and
 * `cleanupCount` uses them to count a run and its steps once.
 */
#include "Presentation/ReceiptPresentation.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Presentation/PutBackOutcome.hpp"

#include "korvane/records/Text.hpp"

#include <unicode/calendar.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <memory>
#include <set>
#include <variant>

namespace korvane::desktop {

using records::CandidateResult;
using records::CleanupStatus;

namespace {

// Marks a receipt that stands for a whole run. It is looked for at the start of `projectID`, not
// of the receipt's own id.
constexpr std::string_view freeSpaceRunPrefix = "cleanup:";

icu::Locale localeOf(const ActivityCalendar& calendar)
{
    return calendar.locale.empty() ? icu::Locale::getDefault() : icu::Locale(calendar.locale.c_str());
}

// The caller owns the returned zone and must hand it to an ICU object that adopts it, as the uses
// below do. ICU answers an unknown zone name with a zone that behaves like GMT, not with null.
icu::TimeZone* zoneOf(const ActivityCalendar& calendar)
{
    if (calendar.timeZone.empty()) return icu::TimeZone::createDefault();
    return icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(calendar.timeZone));
}

std::unique_ptr<icu::Calendar> icuCalendar(const ActivityCalendar& calendar, records::Date date, UErrorCode& status)
{
    std::unique_ptr<icu::Calendar> result(icu::Calendar::createInstance(zoneOf(calendar), localeOf(calendar), status));
    if (U_FAILURE(status)) return nullptr;
    // ICU counts milliseconds since 1970, hence the factor 1000. A failure here stays in `status`,
    // which callers check after they have read the time back.
    result->setTime(date.unixTime() * 1000.0, status);
    return result;
}

bool hasOutcome(const records::CleanupReceipt& receipt, auto predicate)
{
    return std::any_of(receipt.results.begin(), receipt.results.end(),
                       [&](const CandidateResult& result) { return predicate(result.outcome); });
}

bool removedSomething(const records::CleanupReceipt& receipt)
{
    return hasOutcome(receipt, [](const CandidateResult::Outcome& outcome) {
        return std::holds_alternative<CandidateResult::Removed>(outcome);
    });
}

std::string trimmedFolded(std::string_view text)
{
    constexpr std::string_view blanks = " \t\n\r\v\f";
    const auto first = text.find_first_not_of(blanks);
    // A query of blanks alone becomes empty, which `sections` takes as "no search".
    if (first == std::string_view::npos) return {};
    const auto last = text.find_last_not_of(blanks);
    return records::caseFolded(text.substr(first, last - first + 1));
}

std::string folderCount(std::size_t count)
{
    return std::to_string(count) + (count == 1 ? " folder" : " folders");
}

} // namespace

std::string_view rawValue(ActivityFilter filter)
{
    switch (filter) {
    case ActivityFilter::all: return "all";
    case ActivityFilter::completed: return "completed";
    case ActivityFilter::attention: return "attention";
    }
    return "all";
}

std::optional<ActivityFilter> activityFilter(std::string_view raw)
{
    // Comparing against `rawValue` keeps the names in one place, but a new filter must also be
    // added to this list to be recognised. The match is exact, including case.
    for (auto filter : {ActivityFilter::all, ActivityFilter::completed, ActivityFilter::attention})
        if (rawValue(filter) == raw) return filter;
    return std::nullopt;
}

records::Date ActivityCalendar::startOfDay(records::Date date) const
{
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = icuCalendar(*this, date, status);
    // When ICU fails, here or below, the date comes back unchanged instead of an error.
    if (!calendar) return date;
    // Clearing the time fields leaves the calendar date as it is in the chosen zone; `getTime`
    // then works out the moment at which that day begins.
    calendar->set(UCAL_HOUR_OF_DAY, 0);
    calendar->set(UCAL_MINUTE, 0);
    calendar->set(UCAL_SECOND, 0);
    calendar->set(UCAL_MILLISECOND, 0);
    const UDate start = calendar->getTime(status);
    if (U_FAILURE(status)) return date;
    return records::Date::fromUnix(start / 1000.0);
}

bool ActivityCalendar::isSameDay(records::Date a, records::Date b) const { return startOfDay(a) == startOfDay(b); }

std::optional<records::Date> ActivityCalendar::dayBefore(records::Date date) const
{
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = icuCalendar(*this, date, status);
    if (!calendar) return std::nullopt;
    // This steps back one calendar day, not 24 hours. At 23:30 on a 25-hour day, 24 hours earlier
    // would still be the same day.
    calendar->add(UCAL_DATE, -1, status);
    const UDate earlier = calendar->getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return records::Date::fromUnix(earlier / 1000.0);
}

std::string ActivityCalendar::dayTitle(records::Date day) const
{
    UErrorCode status = U_ZERO_ERROR;
    const auto locale = localeOf(*this);
    std::unique_ptr<icu::DateTimePatternGenerator> generator(icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status)) return {};
    // The letters name the wanted parts (weekday, month, day of month), not their layout; ICU
    // returns a pattern in the locale's own order and punctuation. The year is left out.
    const auto pattern = generator->getBestPattern(icu::UnicodeString("EEEEMMMMd"), status);
    icu::SimpleDateFormat format(pattern, locale, status);
    if (U_FAILURE(status)) return {};
    // Without this the format would use the system's zone, and the start of a day in the
    // calendar's zone could be given the name of the day before.
    format.adoptTimeZone(zoneOf(*this));
    icu::UnicodeString text;
    format.format(day.unixTime() * 1000.0, text);
    std::string title;
    text.toUTF8String(title);
    return title;
}

namespace {

std::string formatted(icu::DateFormat* created, const ActivityCalendar& calendar, records::Date date)
{
    // Takes ownership at once, so the format is freed on each path. ICU's factory functions return
    // null on failure, which becomes an empty text.
    std::unique_ptr<icu::DateFormat> format(created);
    if (!format) return {};
    format->adoptTimeZone(zoneOf(calendar));
    icu::UnicodeString text;
    format->format(date.unixTime() * 1000.0, text);
    std::string result;
    text.toUTF8String(result);
    return result;
}

} // namespace

std::string ActivityCalendar::timeText(records::Date date) const
{
    return formatted(icu::DateFormat::createTimeInstance(icu::DateFormat::kShort, localeOf(*this)), *this, date);
}

std::string ActivityCalendar::dateTimeText(records::Date date) const
{
    return formatted(icu::DateFormat::createDateTimeInstance(icu::DateFormat::kFull, icu::DateFormat::kShort,
                                                             localeOf(*this)),
                     *this, date);
}

bool ReceiptPresentation::passes(const records::CleanupReceipt& receipt, ActivityFilter filter)
{
    switch (filter) {
    case ActivityFilter::all: return true;
    case ActivityFilter::completed: return receipt.status == CleanupStatus::completed;
    case ActivityFilter::attention:
        // A run closed as never run changed nothing and leaves nothing to do.
        if (wasNotRun(receipt)) return false;
        // Completed, emptied and reverted receipts need nothing more, so they stay out. Emptied
        // and reverted ones therefore show only under `all`.
        return receipt.status == CleanupStatus::planned || receipt.status == CleanupStatus::partial ||
               receipt.status == CleanupStatus::failed || receipt.status == CleanupStatus::canceled;
    }
    return true;
}

std::vector<ActivityDaySection> ReceiptPresentation::sections(const std::vector<records::CleanupReceipt>& receipts,
                                                              ActivityFilter filter, std::string_view query,
                                                              const std::map<std::string, records::ProjectRecord>& projects,
                                                              const ActivityCalendar& calendar, records::Date now)
{
    // The query is folded like the text it is searched in further down, so case does not matter on
    // either side.
    const auto needle = trimmedFolded(query);
    // A run of one step is that step: its row says all the run's would.
    std::set<std::string> runsWithSteps;
    for (const auto& [step, run] : runsOfSteps(receipts)) runsWithSteps.insert(run);
    // Days newest first; within a day, receipts newest first in a stable order.
    std::map<records::Date, std::vector<records::CleanupReceipt>, std::greater<>> days;
    for (const auto& receipt : receipts) {
        // A run is dropped only when its step was really found; otherwise its own row would be the
        // only trace of it. Runs with several results keep their row alongside those of their
        // steps. This comes before the filter, so it holds under each one.
        if (receipt.results.size() == 1 && runsWithSteps.contains(receipt.id)) continue;
        if (!passes(receipt, filter)) continue;
        if (!needle.empty()) {
            std::optional<records::ProjectRecord> project;
            if (auto found = projects.find(receipt.projectID); found != projects.end()) project = found->second;
            // The search covers the title and the paths. The line breaks between them keep a
            // one-line query from matching across the end of one and the start of the next.
            std::string text = receiptTitle(receipt, project);
            for (const auto& path : receipt.paths) text += "\n" + path;
            if (records::caseFolded(text).find(needle) == std::string::npos) continue;
        }
        // The start of the local day is the key, so receipts of one day meet in one list whatever
        // their time.
        days[calendar.startOfDay(receipt.createdAt)].push_back(receipt);
    }

    const auto yesterday = calendar.dayBefore(now);
    std::vector<ActivityDaySection> result;
    for (auto& [day, list] : days) {
        // Receipts with equal times keep the order in which they were passed in.
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
        std::string title;
        // Both comparisons use the calendar's own zone. If ICU could not work out yesterday, that
        // day gets its ordinary title.
        if (calendar.isSameDay(day, now)) title = "Today";
        else if (yesterday && calendar.isSameDay(day, *yesterday)) title = "Yesterday";
        else title = calendar.dayTitle(day);
        // The list is moved out of the map, which is why the loop takes its entries by non-const
        // reference; `days` is not read again.
        result.push_back(ActivityDaySection{day, std::move(title), std::move(list)});
    }
    return result;
}

std::string ReceiptPresentation::stepReceiptID(const std::string& runID, const std::string& ownID)
{
    // `runsOfSteps` depends on this form: step "s1" of run "r1" is filed as "r1/s1" and found
    // again by the prefix "r1/".
    return runID + "/" + ownID;
}

std::map<std::string, std::string> ReceiptPresentation::runsOfSteps(const std::vector<records::CleanupReceipt>& receipts)
{
    // Maps a step's id to its run's id, in two passes: first by the id prefix, which is exact,
    // then by time and name for runs the first pass found no steps for.
    std::map<std::string, std::string> runs;
    std::set<std::string> filed;
    for (const auto& run : receipts) {
        if (!run.projectID.starts_with(freeSpaceRunPrefix)) continue;
        // The slash matters: without it run "r1" would also claim the steps of a run "r12".
        const auto prefix = run.id + "/";
        for (const auto& step : receipts)
            if (step.id.starts_with(prefix) && !step.projectID.starts_with(freeSpaceRunPrefix)) {
                runs[step.id] = run.id;
                filed.insert(run.id);
            }
    }

    // Runs whose steps were written before they were filed under it.
    std::vector<const records::CleanupReceipt*> byTime;
    // Pointers avoid copying the receipts; they refer into the argument and do not outlive this
    // call.
    for (const auto& receipt : receipts) byTime.push_back(&receipt);
    std::stable_sort(byTime.begin(), byTime.end(), [](const auto* a, const auto* b) { return a->createdAt < b->createdAt; });
    // Oldest runs choose first. Say runs at 10:00 and 12:00 both name "app", with steps at 10:01
    // and 12:01: the earlier run takes the 10:01 step, which is then taken, so the later run gets
    // the one at 12:01.
    for (const auto* run : byTime) {
        if (!run->projectID.starts_with(freeSpaceRunPrefix) || filed.contains(run->id)) continue;
        for (const auto& result : run->results) {
            for (const auto* step : byTime) {
                // A step qualifies if it has no run yet, is not older than the run, is not itself
                // a run and bears the name held in the result's `path`. An id with a slash already
                // names its run and is not guessed at.
                if (runs.contains(step->id) || step->createdAt < run->createdAt ||
                    step->projectID.starts_with(freeSpaceRunPrefix) || step->id.find('/') != std::string::npos ||
                    step->repositoryName != result.path)
                    continue;
                runs[step->id] = run->id;
                // Each result claims one step at most, the earliest that fits.
                break;
            }
        }
    }
    return runs;
}

std::size_t ReceiptPresentation::cleanupCount(const std::vector<records::CleanupReceipt>& receipts)
{
    // A run with three steps and one separate cleanup are five receipts, less three steps: 2. The
    // map's keys are ids taken from `receipts`, so the subtraction cannot go below zero.
    return receipts.size() - runsOfSteps(receipts).size();
}

std::uint64_t ReceiptPresentation::recoveredBytes(const std::vector<records::CleanupReceipt>& receipts)
{
    // Run receipts are left out so that their figure is not added on top of their steps'. Partial,
    // failed and canceled receipts do count, with their full `estimatedBytes`.
    std::uint64_t bytes = 0;
    // A planned receipt carries what its run meant to clean, not what it did.
    for (const auto& receipt : receipts)
        if (receipt.status != CleanupStatus::reverted && receipt.status != CleanupStatus::planned &&
            !receipt.projectID.starts_with(freeSpaceRunPrefix))
            bytes += receipt.estimatedBytes;
    return bytes;
}

int ReceiptPresentation::attentionCount(const std::vector<records::CleanupReceipt>& receipts)
{
    // Shares its test with the attention filter, but looks at every receipt, including one-step
    // runs that `sections` leaves out.
    return static_cast<int>(std::count_if(receipts.begin(), receipts.end(),
                                          [](const auto& receipt) { return passes(receipt, ActivityFilter::attention); }));
}

std::string ReceiptPresentation::detail(const records::CleanupReceipt& receipt)
{
    const auto bytes = byteText(receipt.estimatedBytes);
    // Runs are handled first because their results stand for steps, so a folder count would not
    // fit. One with two failed steps and one skipped ends in "3 not cleaned".
    if (receipt.projectID.starts_with(freeSpaceRunPrefix)) {
        std::string line = receipt.status == CleanupStatus::planned ? std::string("Didn't finish") : "Cleaned " + bytes;
        const auto notCleaned = std::count_if(receipt.results.begin(), receipt.results.end(), [](const auto& result) {
            return std::holds_alternative<CandidateResult::Skipped>(result.outcome) ||
                   std::holds_alternative<CandidateResult::Failed>(result.outcome);
        });
        if (notCleaned > 0) line += " \u00b7 " + std::to_string(notCleaned) + " not cleaned";
        return line;
    }
    // Has to precede the switch, where such a receipt would be shown as canceled with a size.
    if (wasNotRun(receipt)) return "Not run \u00b7 nothing moved";
    // A tool's command cleans what it cleans: its receipt counts no folders.
    const auto folders = receipt.mode == records::CleanupMode::toolCommand
                             ? std::string()
                             : " \u00b7 " + folderCount(receipt.paths.size());
    // The statuses that only break share the last line, which leads with the status name because
    // the size alone would suggest that everything went well.
    switch (receipt.status) {
    case CleanupStatus::completed:
        // A tool's own clean command deletes for good: nothing of it is in the Trash.
        return (movedToTrash(receipt) ? "Moved " : "Freed ") + bytes + folders;
    case CleanupStatus::emptied: return "Freed " + bytes + folders;
    case CleanupStatus::reverted: return "Put back" + folders;
    case CleanupStatus::planned:
    case CleanupStatus::partial:
    case CleanupStatus::failed:
    case CleanupStatus::canceled: break;
    }
    return std::string(records::displayName(receipt.status)) + " \u00b7 " + bytes + folders;
}

std::string ReceiptPresentation::changesTitle(const records::CleanupReceipt& receipt)
{
    // The status outranks the outcomes: results can still say "trashed" after the Trash was
    // emptied or the items were put back.
    if (receipt.status == CleanupStatus::emptied) return "Removed from the Trash";
    if (receipt.status == CleanupStatus::reverted) return "Put back";
    // One trashed item is enough for the Trash wording, even beside permanently removed ones; so
    // is a receipt in which nothing was removed at all.
    if (!movedToTrash(receipt) && removedSomething(receipt)) return "Removed permanently";
    return "Moved to the Trash";
}

std::string receiptTitle(const records::CleanupReceipt& receipt, const std::optional<records::ProjectRecord>& project)
{
    // The names stored in the receipt win over the project's record, which only fills gaps. Each
    // name is filled separately, so the repository may come from one and the branch from the
    // other.
    std::optional<std::string> repository = receipt.repositoryName;
    if (!repository && project) repository = project->repositoryName;
    std::optional<std::string> branch = receipt.branchName;
    if (!branch && project) branch = project->branchName;
    // With no name known, the first eight characters of the project id stand in; a shorter id is
    // used whole.
    if (!repository) return "Project " + receipt.projectID.substr(0, std::min<std::size_t>(8, receipt.projectID.size()));
    if (branch) return *repository + " \u00b7 " + *branch;
    return *repository;
}

bool wasNotRun(const records::CleanupReceipt& receipt)
{
    // All four conditions are needed: a canceled run with paths or results had something to work
    // on, and without a note nothing says that it was closed as never run.
    return receipt.status == CleanupStatus::canceled && receipt.results.empty() && receipt.paths.empty() &&
           receipt.note.has_value();
}

bool movedToTrash(const records::CleanupReceipt& receipt)
{
    return hasOutcome(receipt, [](const CandidateResult::Outcome& outcome) {
        return std::holds_alternative<CandidateResult::Trashed>(outcome);
    });
}

bool canPutBack(const records::CleanupReceipt& receipt)
{
    // Checked before the outcomes, since a reverted or emptied receipt may still list Trash paths
    // that no longer hold its items.
    if (receipt.status == CleanupStatus::reverted || receipt.status == CleanupStatus::emptied) return false;
    return !PutBackOutcome::trashURLs({receipt}).empty();
}

} // namespace korvane::desktop
