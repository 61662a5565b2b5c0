#pragma once

#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/records/ProjectRecord.hpp"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::desktop {

enum class ActivityFilter { all, completed, attention };

std::string_view rawValue(ActivityFilter filter);
// Nothing for any other text.
std::optional<ActivityFilter> activityFilter(std::string_view raw);

// The calendar days are counted in and the language their titles are written in.
struct ActivityCalendar {
    // An IANA zone ("Europe/Berlin"); empty for the system's own.
    std::string timeZone;
    // An ICU locale ("en_US"); empty for the user's.
    std::string locale;

    records::Date startOfDay(records::Date date) const;
    bool isSameDay(records::Date a, records::Date b) const;
    // The same time one calendar day earlier, when the calendar can step back.
    std::optional<records::Date> dayBefore(records::Date date) const;
    // The full weekday, the full month and the day of the month ("Tuesday, March 4" in English).
    std::string dayTitle(records::Date day) const;
    // The time of day in the locale's short style ("2:05 PM" in English).
    std::string timeText(records::Date date) const;
    // The complete date and the short time ("Wednesday, March 4, 2026 at 2:05 PM" in English).
    std::string dateTimeText(records::Date date) const;
};

struct ActivityDaySection {
    records::Date id;
    std::string title;
    std::vector<records::CleanupReceipt> receipts;
    bool operator==(const ActivityDaySection&) const = default;
};

// The rules behind the Activity list and the receipt facts other screens use.
class ReceiptPresentation {
public:
    ReceiptPresentation() = delete;

    static std::vector<ActivityDaySection> sections(const std::vector<records::CleanupReceipt>& receipts,
                                                    ActivityFilter filter, std::string_view query,
                                                    const std::map<std::string, records::ProjectRecord>& projects,
                                                    const ActivityCalendar& calendar, records::Date now);

    // What cleanups gave back: every finished receipt but the reverted ones and the umbrella
    // receipts of free-space-now runs.
    static std::uint64_t recoveredBytes(const std::vector<records::CleanupReceipt>& receipts);
    static int attentionCount(const std::vector<records::CleanupReceipt>& receipts);

    static bool passes(const records::CleanupReceipt& receipt, ActivityFilter filter);

    // A step of a multi-step run keeps a receipt of its own, filed under the run's: its id is the
    // run's id, "/" and its own.
    static std::string stepReceiptID(const std::string& runID, const std::string& ownID);
    // The receipts that are steps of a run in `receipts`: each step's id with its run's id. Steps
    // written before they were filed under their run are told by name: each result of a run names
    // a step, whose receipt is the first of that name written since the run began.
    static std::map<std::string, std::string> runsOfSteps(const std::vector<records::CleanupReceipt>& receipts);
    // One cleanup per thing the user did: a run and its steps count once.
    static std::size_t cleanupCount(const std::vector<records::CleanupReceipt>& receipts);

    // The row's line under the title ("Moved 1.2 GB · 2 folders").
    static std::string detail(const records::CleanupReceipt& receipt);
    // The heading of what the receipt changed, in its detail.
    static std::string changesTitle(const records::CleanupReceipt& receipt);
};

// "repository · branch", the repository alone, or "Project " and the start of the project id.
std::string receiptTitle(const records::CleanupReceipt& receipt, const std::optional<records::ProjectRecord>& project);

// Whether some item of the receipt can still be put back from the Trash.
bool canPutBack(const records::CleanupReceipt& receipt);

// A receipt closed as never run (its run was interrupted before anything moved): it changed
// nothing and needs nothing of the user.
bool wasNotRun(const records::CleanupReceipt& receipt);

// Whether some result of the receipt went to the Trash (rather than being removed for good).
bool movedToTrash(const records::CleanupReceipt& receipt);

} // namespace korvane::desktop
