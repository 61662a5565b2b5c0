/*
 * Turns the care state into what the Smart Care page shows: the countdown ring, the tiles, the
 * weeks chart, the Autopilot rules and the noticed insights. Each function computes its result
 * from its arguments alone, and larger results are put together from smaller ones: diskTile from
 * usedFraction, usedPercent and forecast, and rules from pruneThreshold and weeklyDetail. Missing
 * dates, unread disks and out-of-range numbers are turned into fallback texts or limits here, so a
 * caller can pass on what it has.
 */
#include "Presentation/SmartCarePresentation.hpp"

#include "Models/DisplayFunctions.hpp"

#include <algorithm>
#include "Presentation/Forecast.hpp"
#include "Presentation/ReliefSteps.hpp"

#include <QDateTime>

#include <cmath>
#include <array>
#include <span>
#include <limits>

namespace korvane::desktop {

namespace {

using P = SmartCarePresentation;

QDateTime localTime(records::Date date)
{
    // Rounded down to whole milliseconds before the cast, which alone would round dates before
    // 1970 up towards zero. The result is in the computer's local time zone.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(date.unixTime() * 1000)));
}

// Negative counts are raised to 0 first, since the cast to an unsigned type would turn -1 into a
// huge number.
std::string plural(long long count, const char* one) { return countedText(static_cast<std::size_t>(std::max(count, 0LL)), one); }

} // namespace

CareCalendar careCalendar(Qt::DayOfWeek firstDayOfWeek, std::string locale)
{
    // Qt counts Monday 1 … Sunday 7; the care calendar Sunday 1 … Saturday 7.
    return CareCalendar{static_cast<int>(firstDayOfWeek) % 7 + 1, std::move(locale)};
}

double SmartCarePresentation::remainingToScan(std::optional<records::Date> nextSmartScanAt, records::Date now)
{
    // Without a planned scan a full period counts as remaining, which leaves the ring empty. An
    // overdue scan gives 0 and a full ring.
    if (!nextSmartScanAt) return smartScanPeriod;
    const double remaining = nextSmartScanAt->timeIntervalSince(now);
    return remaining > 0 ? remaining : 0;
}

double SmartCarePresentation::ringFraction(std::optional<records::Date> nextSmartScanAt, records::Date now)
{
    // With 5,400 seconds left the ring stands at 1 - 5,400 / 21,600 = 0.75. The clamp matters for
    // a date more than one period ahead, which would give a negative fraction.
    return std::clamp(1 - remainingToScan(nextSmartScanAt, now) / smartScanPeriod, 0.0, 1.0);
}

std::string SmartCarePresentation::watchStatus(bool isScanning, std::optional<records::Date> nextSmartScanAt,
                                               records::Date now)
{
    // A running scan takes precedence over any planned date. A date that is missing or already
    // reached falls through to the general line at the end.
    if (isScanning) return "Smart Scan is measuring now…";
    if (nextSmartScanAt && *nextSmartScanAt > now) {
        // Whole minutes, rounded up, so the line never says 0 while a scan is still ahead.
        const double minutes = std::ceil(nextSmartScanAt->timeIntervalSince(now) / 60);
        return "Next Smart Scan in " + CleanUpSummary::duration(minutes * 60);
    }
    return "Smart Scan every 6 hours";
}

SmartCarePresentation::Tile SmartCarePresentation::monthTile(const CareRecovery::Month& month)
{
    std::string footnote = month.count == 0 ? "No cleanups yet" : plural(month.count, "cleanup");
    return {"Recovered this month", byteText(month.bytes), footnote, month.bytes > 0};
}

double SmartCarePresentation::usedFraction(const VolumeStorage& storage)
{
    if (storage.totalBytes == 0) return 0;
    // Free space reported above the total counts as nothing used, so the subtraction can't go
    // below zero.
    const auto used = storage.availableBytes < storage.totalBytes ? storage.totalBytes - storage.availableBytes : 0;
    return static_cast<double>(used) / static_cast<double>(storage.totalBytes);
}

int SmartCarePresentation::usedPercent(double fraction)
{
    // Written as a negation so that NaN, which fails every comparison, also ends here and never
    // reaches the integer cast.
    if (!(fraction > 0)) return 0;
    if (fraction > 1) return 100;
    return static_cast<int>(std::round(fraction * 100));
}

std::string SmartCarePresentation::forecast(const std::vector<charts::TrendPoint>& free)
{
    const auto days = Forecast::daysUntilFull(free, 14);
    // No result has two meanings, told apart by the history: with at least three points the disk
    // isn't filling up, with fewer there is too little to judge by.
    if (!days) return free.size() >= 3 ? "Not filling up" : "Collecting history…";
    if (*days == 0) return "Full today at this pace";
    return "Full in " + plural(*days, "day");
}

SmartCarePresentation::Tile SmartCarePresentation::diskTile(const std::optional<VolumeStorage>& storage,
                                                            const std::vector<charts::TrendPoint>& free)
{
    // An unread disk and one with a total of zero look the same, and neither is highlighted.
    if (!storage || storage->totalBytes == 0) return {"Disk", "—", "Reading the disk…", false};
    const double fraction = usedFraction(*storage);
    // The highlight tests the unrounded fraction, so 0.904 reads "90%" and is highlighted, while
    // exactly 0.9 is not.
    return {"Disk", std::to_string(usedPercent(fraction)) + "%", forecast(free), fraction > 0.9};
}

bool SmartCarePresentation::hasRecovery(const std::vector<CareRecovery::Week>& weeks)
{
    return std::any_of(weeks.begin(), weeks.end(),
                       [](const auto& w) { return w.manualBytes + w.autopilotBytes > 0; });
}

std::optional<std::size_t> SmartCarePresentation::shownWeek(const std::vector<CareRecovery::Week>& weeks,
                                                            std::optional<records::Date> selected)
{
    if (weeks.empty()) return std::nullopt;
    if (selected) {
        // The weeks must be sorted by start, oldest first. Counting down with the decrement inside
        // the condition lets the unsigned index stop at 0 without wrapping.
        for (std::size_t i = weeks.size(); i-- > 0;) {
            // A week ends where the next one starts, so no gap or overlap arises when a clock
            // change makes it longer or shorter than 168 hours. Only the last week, which has no
            // successor, is taken as seven days of 86,400 seconds.
            const auto end = i + 1 < weeks.size() ? weeks[i + 1].start : weeks[i].start.addingTimeInterval(7 * 86'400);
            // The start belongs to the week and the end doesn't, so a date on the boundary picks
            // the later week. A date outside all weeks falls back to the last one.
            if (*selected >= weeks[i].start && *selected < end) return i;
        }
    }
    return weeks.size() - 1;
}

std::string SmartCarePresentation::weekDay(records::Date start, const QLocale& locale)
{
    return locale.toString(localTime(start), QStringLiteral("MMM d")).toStdString();
}

std::string SmartCarePresentation::weekReadout(const CareRecovery::Week& week, const QLocale& locale)
{
    // The total covers both manual and Autopilot bytes; the part in parentheses is a share of it,
    // not an addition.
    std::string text = "Week of " + weekDay(week.start, locale) + " · " + byteText(week.manualBytes + week.autopilotBytes);
    if (week.autopilotBytes > 0) text += " (" + byteText(week.autopilotBytes) + " by Autopilot)";
    return text;
}

std::string SmartCarePresentation::gigabytes(double value, const QLocale& locale)
{
    // Rounding comes before the choice of digits, so 1.96 becomes 2 and reads "2 GB" rather than
    // "2.0 GB".
    const double rounded = std::round(value * 10) / 10;
    const int digits = rounded == std::floor(rounded) ? 0 : 1;
    return locale.toString(rounded, 'f', digits).toStdString() + " GB";
}

// Picks a unit, then the smallest round step whose fourfold reaches the largest week, and labels
// the lines from 0 to 4 steps. For 42 GB a step of at least 10.5 is needed, 20 is the first that
// fits, and the axis ends at 80 GB. Without any recovery the needed step is taken as 0.25, which
// gives 0.5 and an axis up to 2 GB.
SmartCarePresentation::WeekAxis SmartCarePresentation::weekAxis(double largestBytes, const QLocale& locale)
{
    struct Unit {
        double bytes;
        const char* name;
    };
    // Must stay ordered from largest to smallest, as the search below takes the first unit that
    // fits.
    static constexpr Unit units[] = {{1e9, "GB"}, {1e6, "MB"}, {1e3, "KB"}};
    const double most = std::isfinite(largestBytes) && largestBytes > 0 ? largestBytes : 0;
    const Unit* unit = &units[0];
    if (most > 0)
        for (const auto& candidate : units) {
            // Assigned before the test, so a value too small for every unit keeps the last one,
            // KB. For 50 MB the first test gives 0.05 and fails, the second gives 50 and settles
            // on MB.
            unit = &candidate;
            if (most / candidate.bytes >= 0.1) break;
        }
    // Four equal steps from zero. A step of 0.25 would need two fraction digits, so tenths
    // only come as 0.1, 0.2 and 0.5.
    const double need = most > 0 ? most / unit->bytes / 4 : 0.25;
    static constexpr std::array<double, 3> tenths{1, 2, 5};
    static constexpr std::array<double, 4> wholes{1, 2, 2.5, 5};
    double step = 0;
    // Each pass tries one power of ten, starting at tenths. If even its largest factor is too
    // small, step is still below need and the next decade follows.
    for (double decade = 0.1; step < need; decade *= 10) {
        const auto factors = decade < 1 ? std::span<const double>(tenths) : std::span<const double>(wholes);
        for (const double factor : factors)
            if ((step = decade * factor) >= need) break;
    }
    WeekAxis axis;
    axis.topBytes = step * 4 * unit->bytes;
    for (int i = 0; i <= 4; ++i) {
        // Rounding to tenths removes binary noise such as 0.1 * 3 = 0.30000000000000004. It loses
        // nothing of the value, because every possible step has at most one fraction digit.
        const double value = std::round(step * i * 10) / 10;
        const int digits = value == std::floor(value) ? 0 : 1;
        axis.labels.push_back(locale.toString(value, 'f', digits).toStdString() + " " + unit->name);
    }
    return axis;
}

std::optional<long long> SmartCarePresentation::pruneThreshold(double criticalThresholdGB)
{
    // The limits are checked before the cast because a double that doesn't fit the integer type
    // makes it undefined. Within them the fraction is dropped, so 7.5 gives 7.
    if (!std::isfinite(criticalThresholdGB) || criticalThresholdGB < 0 || criticalThresholdGB > 1e15)
        return std::nullopt;
    return static_cast<long long>(criticalThresholdGB);
}

std::string SmartCarePresentation::weeklyDetail(bool weeklySafeClean, std::optional<records::Date> lastRun,
                                                records::Date now, const CareCalendar& calendar, const QLocale& locale,
                                                bool idleTimeKnown)
{
    const char* fallback = idleTimeKnown ? weeklyFallback : weeklyWithoutIdle;
    if (!weeklySafeClean) return fallback;
    // Without an earlier run the slot is searched from now. With one it is counted from that run,
    // so it may already have passed, which the check below reports as due.
    const auto next = WeeklySafeClean::nextSlot(lastRun.value_or(now), calendar);
    if (!next) return fallback;
    if (*next <= now)
        return idleTimeKnown ? "Due · waits until the computer is idle" : "Due · waits until Korvane isn't in use";
    // The full weekday name followed by the locale's own short time, so 12 or 24 hours follow the
    // user's settings.
    const QString format = QStringLiteral("dddd ") + locale.timeFormat(QLocale::ShortFormat);
    return "Next " + locale.toString(localTime(*next), format).toStdString() +
           (idleTimeKnown ? " · only when idle" : " · idle time unknown here, so when Korvane isn't in use");
}

std::vector<SmartCarePresentation::Rule> SmartCarePresentation::rules(const RuleInputs& in, records::Date now,
                                                                      const CareCalendar& calendar,
                                                                      const QLocale& locale)
{
    const auto threshold = pruneThreshold(in.criticalThresholdGB);
    const std::string pruneDetail = threshold ? "Below " + std::to_string(*threshold) + " GB free · each tool's own prune"
                                              : "When space is critically low · each tool's own prune";
    // The last two values of each entry are isOn and isEnabled, and they are independent: a rule
    // can be switched on yet disabled. The prunes are enabled only while the disk is watched, and
    // the reminders only while Smart Scan is on, whereas the other rules are always enabled.
    return {
        {RuleID::smartScan, "smart-scan", "magnifyingglass", KVKindColor::builds, "Smart Scan",
         "Every 6 hours · reads sizes only", in.smartScan, true},
        {RuleID::weeklySafeClean, "weekly-safe-clean", "clock", KVColor::accent, "Clean safe items weekly",
         weeklyDetail(in.weeklySafeClean, in.weeklyLastRun, now, calendar, locale, in.idleTimeKnown),
         in.weeklySafeClean, true},
        {RuleID::autoPrunes, "auto-prunes", "externaldrive.badge.exclamationmark", KVKindColor::warning,
         "Prune caches when space is low", pruneDetail, in.autoPrunes, in.watchesDisk},
        // The reminder waits while Korvane is the active application, not until it is closed.
        {RuleID::cleanupReminders, "cleanup-reminders", "bell", KVKindColor::apps, "Tell me when 5 GB is ready",
         "At most every 3 days, never while you use Korvane", in.cleanupReminders,
         in.smartScan},
        {RuleID::monthlyReport, "monthly-report", "chart.bar", KVKindColor::ai, "Monthly report",
         "First Monday · what came back, how free space moved", in.monthlyReport, true},
        {RuleID::cleanupBadge, "cleanup-badge", "app.badge", KVKindColor::ai, "Launcher badge",
         "Shows what's safe to clean on the launcher icon", in.showsCleanupBadge, true},
    };
}

bool SmartCarePresentation::isPaused(std::optional<records::Date> pausedUntil, records::Date now)
{
    // The pause is over at the very instant it names, not after it.
    return pausedUntil && *pausedUntil > now;
}

std::optional<std::string> SmartCarePresentation::pauseLine(std::optional<records::Date> pausedUntil, records::Date now,
                                                            const QLocale& locale)
{
    // This check also guarantees that pausedUntil holds a value when it is dereferenced below.
    if (!isPaused(pausedUntil, now)) return std::nullopt;
    return "Paused until " + locale.toString(localTime(*pausedUntil).time(), QLocale::ShortFormat).toStdString();
}

std::optional<std::string> SmartCarePresentation::noticedCount(std::size_t count)
{
    // Zero gives no text at all, so the heading never reads "· 0".
    if (count == 0) return std::nullopt;
    return "· " + std::to_string(count);
}

std::string SmartCarePresentation::placeholderTitle(bool isLooking)
{
    return isLooking ? "Looking around your computer…" : "All caught up";
}

const KVDynamicColor& SmartCarePresentation::kindColor(CareInsight::Kind kind)
{
    using K = CareInsight::Kind;
    // There is no default label, which lets compilers that check enum switches point out a kind
    // without a colour. The return after the switch covers values outside the listed kinds.
    switch (kind) {
    case K::diskFilling: return KVKindColor::danger;
    case K::readyToClean: return KVKindColor::builds;
    case K::dockerCacheGrew: return KVKindColor::docker;
    case K::developerDataGrew: return KVKindColor::warning;
    case K::idleProjects: return KVKindColor::builds;
    case K::leftovers:
    case K::installers: return KVKindColor::apps;
    case K::autopilot: return KVKindColor::free;
    }
    return KVKindColor::builds;
}

bool SmartCarePresentation::isProminent(CareInsight::Kind kind)
{
    return kind == CareInsight::Kind::diskFilling || kind == CareInsight::Kind::readyToClean;
}

std::string SmartCarePresentation::dismissLabel(const std::string& title) { return "Dismiss: " + title; }

} // namespace korvane::desktop
