#pragma once

#include "Models/VolumeStorage.hpp"
#include "Presentation/CareCalendar.hpp"
#include "Presentation/CareInsights.hpp"
#include "Presentation/CareRecovery.hpp"
#include "Models/KVColor.hpp"

#include "korvane/charts/TrendLayout.hpp"
#include "korvane/records/Date.hpp"

#include <QLocale>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// The calendar of the care pages with the week starting where the user's locale starts it
// (`QLocale::firstDayOfWeek()`).
CareCalendar careCalendar(Qt::DayOfWeek firstDayOfWeek, std::string locale = {});

// The texts and rules of the Smart Care page. Pure: the current date, the calendar and the
// locale come in as values.
class SmartCarePresentation {
public:
    SmartCarePresentation() = delete;

    // Watch card.
    static constexpr double smartScanPeriod = 21'600;
    static double remainingToScan(std::optional<records::Date> nextSmartScanAt, records::Date now);
    static double ringFraction(std::optional<records::Date> nextSmartScanAt, records::Date now);
    static std::string watchStatus(bool isScanning, std::optional<records::Date> nextSmartScanAt, records::Date now);
    static constexpr const char* watchingTitle = "Watching your computer";
    static constexpr const char* offTitle = "Smart Care is off";
    static constexpr const char* offDetail = "Nothing is measured in the background.";
    static constexpr const char* turnOnTitle = "Turn On";

    // Month tile.
    struct Tile {
        std::string label;
        std::string value;
        std::string footnote;
        bool isHighlighted = false;
        bool operator==(const Tile&) const = default;
    };
    // Highlighted: something came back (the free colour).
    static Tile monthTile(const CareRecovery::Month& month);
    // Highlighted: more than 90 % used (the danger colour).
    static Tile diskTile(const std::optional<VolumeStorage>& storage, const std::vector<charts::TrendPoint>& free);
    static int usedPercent(double usedFraction);
    static double usedFraction(const VolumeStorage& storage);
    static std::string forecast(const std::vector<charts::TrendPoint>& free);

    // Weeks card.
    static bool hasRecovery(const std::vector<CareRecovery::Week>& weeks);
    // The week `selected` falls in, else the current (last) one.
    static std::optional<std::size_t> shownWeek(const std::vector<CareRecovery::Week>& weeks,
                                                std::optional<records::Date> selected);
    // "Mar 3" in the locale.
    static std::string weekDay(records::Date start, const QLocale& locale);
    static std::string weekReadout(const CareRecovery::Week& week, const QLocale& locale);
    // "0.5 GB", "2 GB".
    static std::string gigabytes(double value, const QLocale& locale);
    // The y axis of the weeks chart: its top in bytes and the labels of its five grid lines,
    // bottom first. Gigabytes as long as the largest week holds a tenth of one; smaller weeks
    // are counted in megabytes or kilobytes, so the labels stay distinct and every one says
    // the value of its line exactly (0 to 1 fraction digits).
    struct WeekAxis {
        double topBytes = 0;
        std::vector<std::string> labels;
    };
    static WeekAxis weekAxis(double largestBytes, const QLocale& locale);
    static constexpr const char* weeksTitle = "Recovered per week";
    static constexpr const char* noRecovery =
        "Nothing recovered in the last 8 weeks. Each cleanup — yours or Autopilot's — shows up here.";
    static constexpr const char* manualSeries = "You cleaned";
    static constexpr const char* autopilotSeries = "Autopilot";

    // Autopilot card.
    enum class RuleID { smartScan, weeklySafeClean, autoPrunes, cleanupReminders, monthlyReport, cleanupBadge };
    struct RuleInputs {
        bool smartScan = false;
        bool weeklySafeClean = false;
        bool autoPrunes = false;
        bool cleanupReminders = false;
        bool monthlyReport = false;
        bool showsCleanupBadge = false;
        bool watchesDisk = false;
        double criticalThresholdGB = 0;
        // The last weekly safe clean, none when it never ran.
        std::optional<records::Date> weeklyLastRun;
        // Whether the desktop tells the idle time the weekly clean waits for.
        bool idleTimeKnown = true;
    };
    struct Rule {
        RuleID id;
        std::string name;
        std::string symbol;
        KVDynamicColor color;
        std::string title;
        std::string detail;
        bool isOn = false;
        bool isEnabled = true;
        bool operator==(const Rule&) const = default;
    };
    static std::vector<Rule> rules(const RuleInputs& inputs, records::Date now, const CareCalendar& calendar,
                                   const QLocale& locale);
    // Without a known idle time the clean waits only while Korvane is in use, and the line says so.
    static std::string weeklyDetail(bool weeklySafeClean, std::optional<records::Date> lastRun, records::Date now,
                                    const CareCalendar& calendar, const QLocale& locale, bool idleTimeKnown = true);
    // The whole gigabytes of the threshold; a value that is no finite number in range gives none.
    static std::optional<long long> pruneThreshold(double criticalThresholdGB);
    static bool isPaused(std::optional<records::Date> pausedUntil, records::Date now);
    // "Paused until 4:30 PM"; none unless paused.
    static std::optional<std::string> pauseLine(std::optional<records::Date> pausedUntil, records::Date now,
                                                const QLocale& locale);
    static constexpr const char* autopilotTitle = "Autopilot";
    static constexpr const char* resumeTitle = "Resume";
    static constexpr const char* weeklyFallback = "Sundays at 03:00 · only when the computer is idle";
    static constexpr const char* weeklyWithoutIdle =
        "Sundays at 03:00 · this desktop doesn't tell idle time, so only while Korvane isn't in use";
    // The weekly clean and the low-space prune run the same prunes of the same tools.
    static constexpr const char* autopilotFooter =
        "Autopilot runs only the tools' own cache prunes, and keeps what's in use. Never project folders, apps or "
        "Docker volumes.";

    // Noticed card.
    static std::optional<std::string> noticedCount(std::size_t count);
    static std::string placeholderTitle(bool isLooking);
    static const KVDynamicColor& kindColor(CareInsight::Kind kind);
    static bool isProminent(CareInsight::Kind kind);
    static std::string dismissLabel(const std::string& title);
    static constexpr const char* noticedTitle = "Noticed";
    static constexpr const char* placeholderDetail = "What grows, idles or piles up shows up here.";
    static constexpr const char* hideHelp = "Hide for a week";
};

} // namespace korvane::desktop
