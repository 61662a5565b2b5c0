#pragma once

#include "Models/VolumeStorage.hpp"
#include "Presentation/CareCalendar.hpp"
#include "Presentation/CareInsights.hpp"
#include "Presentation/ReliefPlanner.hpp"
#include "Models/KVColor.hpp"

#include "korvane/advisor/BurnRate.hpp"
#include "korvane/advisor/DiskLevel.hpp"
#include "korvane/charts/TrendLayout.hpp"
#include "korvane/records/Date.hpp"

#include <QLocale>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// The texts and rules of the tray icon and its popup. Pure: the date, calendar and locale come in.
class TrayPresentation {
public:
    TrayPresentation() = delete;

    static constexpr std::uint64_t readyShownFrom = 1'000'000'000;

    // Tray icon.
    struct Icon {
        std::string symbol;
        // The free and ready text shows beside the symbol (in the tooltip where a tray shows no text).
        bool showsText = false;
        // The badge of the level: none at ok, the warning colour when low, danger when critical or worse.
        std::optional<KVDynamicColor> badge;
        bool operator==(const Icon&) const = default;
    };
    static Icon icon(const std::optional<VolumeStorage>& storage, advisor::DiskLevel level, bool pinsFreeSpace);
    static std::string label(std::uint64_t freeBytes, std::uint64_t readyBytes);
    static std::string accessibleLabel(std::uint64_t freeBytes, std::uint64_t readyBytes);
    // The tray's tooltip: the label's texts, or the name alone while the icon shows no text.
    static std::string tooltip(const std::optional<VolumeStorage>& storage, advisor::DiskLevel level, bool pinsFreeSpace,
                               std::uint64_t readyBytes);
    // Today and the six days before it, oldest first.
    static std::vector<charts::TrendPoint> lastWeek(const std::vector<charts::TrendPoint>& points, records::Date now,
                                                    const CareCalendar& calendar);

    // Hero.
    static const KVDynamicColor& ringColor(advisor::DiskLevel level);
    enum class Tone { accent, free, secondary, danger, warning };
    struct Figure {
        std::string label;
        std::string value;
        Tone tone;
        bool operator==(const Figure&) const = default;
    };
    static std::vector<Figure> figures(std::uint64_t readyBytes, const VolumeStorage& storage, bool isMeasured,
                                       bool isMeasuring, const std::optional<advisor::BurnRate>& burnRate,
                                       const std::vector<charts::TrendPoint>& free);
    static std::optional<Figure> fullIn(const std::optional<advisor::BurnRate>& burnRate,
                                        const std::vector<charts::TrendPoint>& free);

    // Primary buttons.
    enum class Primary { cleanUp, measure, freeSpace };
    struct Buttons {
        // In order; the first is the prominent one.
        std::vector<Primary> shown;
        bool isDanger = false;
        bool operator==(const Buttons&) const = default;
    };
    static Buttons buttons(std::uint64_t readyBytes, bool isMeasured, advisor::DiskLevel level);
    static std::string cleanUpTitle(std::uint64_t readyBytes);
    static std::string measureTitle(bool isMeasuring);
    static std::string freeSpaceTitle(const std::vector<ReliefSuggestion>& suggestions);

    // Quick actions.
    static bool isPaused(std::optional<records::Date> pausedUntil, records::Date now);
    struct Tile {
        std::string title;
        std::string symbol;
        std::string help;
        bool operator==(const Tile&) const = default;
    };
    static Tile openTile();
    static Tile measureTile(bool isMeasuring);
    static Tile pauseTile(bool isPaused);

    // The first insight that is not about what is ready to clean (the hero says that already).
    static std::optional<std::size_t> shownInsight(const std::vector<CareInsight>& insights);

    // Autopilot line.
    struct AutopilotInputs {
        bool autoPrunes = false;
        bool watchesDisk = false;
        bool weeklySafeClean = false;
        std::optional<records::Date> pausedUntil;
        std::optional<records::Date> weeklyLastRun;
        // Whether the desktop tells the idle time the weekly clean waits for.
        bool idleTimeKnown = true;
    };
    static std::optional<std::string> autopilotStatus(const AutopilotInputs& inputs, records::Date now,
                                                      const CareCalendar& calendar, const QLocale& locale);
    // The status, or "Autopilot off".
    static std::string autopilotLine(const std::optional<std::string>& status);
    static std::string autopilotButton(bool hasStatus);
    static std::string autopilotButtonLabel(bool hasStatus);
    static std::optional<std::string> lastPruneLine(std::uint64_t freedBytes, records::Date at, records::Date now);

    // Worktrees line.
    static std::string lastScanLine(bool isScanning, std::optional<records::Date> lastScannedAt, records::Date now);
    static std::string worktreesLine(std::uint64_t reclaimableBytes, bool isScanning,
                                     std::optional<records::Date> lastScannedAt, records::Date now);
    static std::string scanTitle(bool isScanning);

    // Ring.
    static double usedFraction(const VolumeStorage& storage);
    static double readyFraction(const VolumeStorage& storage, std::uint64_t readyBytes);
    static std::string ringAccessibleValue(const VolumeStorage& storage);

    // Sparkline.
    static std::optional<std::size_t> shownPoint(const std::vector<charts::TrendPoint>& points,
                                                 std::optional<records::Date> hovered);
    static std::string pointDay(const charts::TrendPoint& point, records::Date now, const CareCalendar& calendar,
                                const QLocale& locale);
    static std::string pointValue(double value);
    static std::string sparklineSummary(const std::vector<charts::TrendPoint>& points);

    static constexpr const char* appName = "Korvane";
    // Said when the window closes where no tray host runs, so there is no icon to come back through.
    static constexpr const char* keepsRunningTitle = "Korvane Is Still Running";
    static constexpr const char* keepsWatchingText = "Korvane keeps watching free space after its window closes.";
    static constexpr const char* keepsRunningText = "Korvane keeps running after its window closes.";
    // What goes on, and how to quit with the window: the switches of the watch and of the tray icon.
    static std::string keepsRunningDetail(bool watching);
    static constexpr const char* keepsRunningQuit = "Quit Korvane";
    static constexpr const char* checkingDisk = "Checking your disk…";
    static constexpr const char* cleanUpHelp = "Clean everything that rebuilds by itself — caches, old builds, Docker leftovers";
    static constexpr const char* sparklineTitle = "Free · 7 days";
    static constexpr const char* collectingHistory = "Collecting history…";
    static constexpr const char* sparklineLabel = "Free space over the last 7 days";
    static constexpr const char* chooseProjects = "Choose your projects folder to get started.";
    static constexpr const char* seeTitle = "See";
    static constexpr const char* settingsTitle = "Settings…";
    static constexpr const char* quitTitle = "Quit";
    static constexpr const char* openHelp = "Open Korvane";
};

} // namespace korvane::desktop
