#pragma once

#include "korvane/models/CleanupReceipt.hpp"
#include "korvane/models/Date.hpp"
#include "korvane/models/ProjectRecord.hpp"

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

    models::Date startOfDay(models::Date date) const;
    bool isSameDay(models::Date a, models::Date b) const;
    // The same time one calendar day earlier, when the calendar can step back.
    std::optional<models::Date> dayBefore(models::Date date) const;
    // The full weekday, the full month and the day of the month ("Tuesday, March 4" in English).
    std::string dayTitle(models::Date day) const;
    // The time of day in the locale's short style ("2:05 PM" in English).
    std::string timeText(models::Date date) const;
    // The complete date and the short time ("Wednesday, March 4, 2026 at 2:05 PM" in English).
    std::string dateTimeText(models::Date date) const;
};

struct ActivityDaySection {
    models::Date id;
    std::string title;
    std::vector<models::CleanupReceipt> receipts;
    bool operator==(const ActivityDaySection&) const = default;
};

// The rules behind the Activity list and the receipt facts other screens use.
class ReceiptPresentation {
public:
    ReceiptPresentation() = delete;

    static std::vector<ActivityDaySection> sections(const std::vector<models::CleanupReceipt>& receipts,
                                                    ActivityFilter filter, std::string_view query,
                                                    const std::map<std::string, models::ProjectRecord>& projects,
                                                    const ActivityCalendar& calendar, models::Date now);

    // What cleanups gave back: every finished receipt but the reverted ones and the umbrella
    // receipts of free-space-now runs.
    static std::uint64_t recoveredBytes(const std::vector<models::CleanupReceipt>& receipts);
    static int attentionCount(const std::vector<models::CleanupReceipt>& receipts);

    static bool passes(const models::CleanupReceipt& receipt, ActivityFilter filter);

    // The row's line under the title ("Moved 1.2 GB · 2 folders").
    static std::string detail(const models::CleanupReceipt& receipt);
    // The heading of what the receipt changed, in its detail.
    static std::string changesTitle(const models::CleanupReceipt& receipt);
};

// "repository · branch", the repository alone, or "Project " and the start of the project id.
std::string receiptTitle(const models::CleanupReceipt& receipt, const std::optional<models::ProjectRecord>& project);

// Whether some item of the receipt can still be put back from the Trash.
bool canPutBack(const models::CleanupReceipt& receipt);

// A receipt closed as never run (its run was interrupted before anything moved): it changed
// nothing and needs nothing of the user.
bool wasNotRun(const models::CleanupReceipt& receipt);

// Whether some result of the receipt went to the Trash (rather than being removed for good).
bool movedToTrash(const models::CleanupReceipt& receipt);

} // namespace korvane::desktop
