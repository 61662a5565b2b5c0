/*
 * Adds up what cleanup receipts gave back and decides when the weekly clean and the monthly report
 * fall due. The sums all go through countsAsRecovered, so weeks, months and the report agree on
 * which receipts matter. Days, weeks and months come from the CareCalendar passed in, and where it
 * cannot represent a date the code skips that week or gives no result. MonthlyReport builds its
 * text from CareRecovery::month, run once over all receipts and once over the Autopilot prunes.
 */
#include "Presentation/CareRecovery.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/PlatformWords.hpp"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace korvane::desktop {

using records::CleanupReceipt;
using records::CleanupStatus;

bool CareRecovery::countsAsRecovered(const CleanupReceipt& receipt)
{
    // Tested before the status, because an umbrella receipt can be completed too and would add the
    // bytes of its steps a second time.
    if (receipt.projectID.starts_with(freeSpaceRunPrefix)) return false;
    return receipt.status == CleanupStatus::completed || receipt.status == CleanupStatus::partial ||
           receipt.status == CleanupStatus::emptied;
}

// Filters by itself, so callers may pass receipts of any status.
std::uint64_t CareRecovery::recoveredBytes(const std::vector<CleanupReceipt>& receipts)
{
    std::uint64_t bytes = 0;
    for (const auto& receipt : receipts)
        if (countsAsRecovered(receipt)) bytes += receipt.estimatedBytes;
    return bytes;
}

bool CareRecovery::isAutopilotPrune(const CleanupReceipt& receipt)
{
    return receipt.projectID.starts_with(autopilotPrefix);
}

// Gives one entry per week even when nothing was cleaned in it, so quiet weeks appear as zeros.
// Receipts may come in any order, as each week scans them all.
std::vector<CareRecovery::Week> CareRecovery::weeks(const std::vector<CleanupReceipt>& receipts, int count,
                                                    records::Date now, const CareCalendar& calendar)
{
    std::vector<Week> result;
    auto current = calendar.startOfWeek(now);
    if (!current || count <= 0) return result;
    // A count of 4 runs from -3 to 0, so the first start lies 21 days before the current week.
    for (int offset = -(count - 1); offset <= 0; ++offset) {
        auto start = calendar.addingDays(*current, 7 * offset);
        if (!start) continue;
        // Stepping by calendar days keeps both ends at local midnight in a week with a clock
        // change, where adding 168 hours would miss it by the size of the change.
        auto end = calendar.addingDays(*start, 7);
        if (!end) continue;
        Week week{*start, 0, 0};
        for (const auto& receipt : receipts) {
            // The start is included and the end is not, so a receipt at midnight between two weeks
            // is counted once, in the later one.
            if (receipt.createdAt < *start || receipt.createdAt >= *end || !countsAsRecovered(receipt)) continue;
            (isAutopilotPrune(receipt) ? week.autopilotBytes : week.manualBytes) += receipt.estimatedBytes;
        }
        result.push_back(week);
    }
    return result;
}

// Here now is just any moment in the wanted month; MonthlyReport::make passes the start of the
// previous one.
CareRecovery::Month CareRecovery::month(const std::vector<CleanupReceipt>& receipts, records::Date now,
                                        const CareCalendar& calendar)
{
    Month result;
    for (const auto& receipt : receipts) {
        if (!calendar.isSameMonth(receipt.createdAt, now) || !countsAsRecovered(receipt)) continue;
        result.bytes += receipt.estimatedBytes;
        // Receipts of 2,000,000,000, 0 and 1,000,000,000 bytes give 3,000,000,000 bytes and a
        // count of 2.
        if (receipt.estimatedBytes != 0) ++result.count;
    }
    return result;
}

std::optional<records::Date> WeeklySafeClean::nextSlot(records::Date after, const CareCalendar& calendar)
{
    return calendar.nextDate(after, slot.weekday, slot.hour, slot.minute);
}

std::string MonthlyReport::monthKey(records::Date date, const CareCalendar& calendar)
{
    auto fields = calendar.fields(date);
    // Two ints of at most 11 characters, the dash and the terminator need 24, so the text always
    // fits.
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d", fields.year, fields.month);
    return text;
}

// lastMonth is compared with the key of now, so it holds the month in which a report was made, not
// the month it covered. Once the slot has passed, the report stays due until that key matches or
// the month ends.
bool MonthlyReport::isDue(const std::optional<std::string>& lastMonth, records::Date now, const CareCalendar& calendar)
{
    if (lastMonth && *lastMonth == monthKey(now, calendar)) return false;
    auto start = calendar.startOfMonth(now);
    if (!start) return false;
    // Weekday 2 is Monday. June 2026 starts on a Monday, so its slot is 1 June at 09:00; September
    // 2026 starts on a Tuesday, so its slot is 7 September.
    auto firstMonday = calendar.nextDate(start->addingTimeInterval(-1), 2, 9, 0);
    return firstMonday && now >= *firstMonday;
}

std::optional<DiskAlert> MonthlyReport::make(const std::vector<CleanupReceipt>& receipts,
                                             const std::vector<charts::TrendPoint>& free, records::Date now,
                                             const CareCalendar& calendar)
{
    auto thisMonth = calendar.startOfMonth(now);
    if (!thisMonth) return std::nullopt;
    // Counting back from the first of the month also crosses the year: January reports on December
    // of the year before.
    auto reported = calendar.addingMonths(*thisMonth, -1);
    if (!reported) return std::nullopt;

    auto [bytes, count] = CareRecovery::month(receipts, *reported, calendar);
    std::vector<CleanupReceipt> prunes;
    std::copy_if(receipts.begin(), receipts.end(), std::back_inserter(prunes), CareRecovery::isAutopilotPrune);
    auto autopilotBytes = CareRecovery::month(prunes, *reported, calendar).bytes;

    std::vector<charts::TrendPoint> points;
    std::copy_if(free.begin(), free.end(), std::back_inserter(points),
                 [&](const auto& point) { return calendar.isSameMonth(point.date, *reported); });
    // front() and back() below are read as the first and last reading of the month, which holds
    // only once the points are in date order.
    std::stable_sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.date < b.date; });

    auto bytesOf = [](double value) {
        if (!(value > 0)) return byteText(0);
        if (value >= 18'446'744'073'709'551'615.0) return byteText(std::numeric_limits<std::uint64_t>::max());
        return byteText(static_cast<std::uint64_t>(value));
    };
    std::vector<std::string> sentences;
    if (bytes > 0) {
        std::string sentence = byteText(bytes) + " came back over " + std::to_string(count) + " cleanup" +
                               (count == 1 ? "" : "s");
        sentence += autopilotBytes > 0 ? ", " + byteText(autopilotBytes) + " of it by Autopilot." : std::string(".");
        sentences.push_back(sentence);
    }
    if (points.size() >= 2)
        sentences.push_back("Free space went from " + bytesOf(points.front().value) + " to " +
                            bytesOf(points.back().value) + ".");
    // Checked before the next line adds its sentence, or a month with neither recovered bytes nor
    // two readings would still produce a report.
    if (sentences.empty()) return std::nullopt;
    if (bytes == 0) sentences.insert(sentences.begin(), "Nothing was cleaned.");

    DiskAlert alert;
    alert.title = calendar.monthName(*reported) + " on " + std::string(platform_words::yourComputer);
    for (const auto& sentence : sentences) alert.body += (alert.body.empty() ? "" : " ") + sentence;
    return alert;
}

} // namespace korvane::desktop
