#pragma once

#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/safety/GeneratedDataRules.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace korvane::desktop {

// The settings window's rules and texts.
struct SettingsPresentation {
    SettingsPresentation() = delete;

    struct Tab {
        std::string label;
        std::string symbol;
        bool operator==(const Tab&) const = default;
    };
    // General, Disk, Safety, About, in that order.
    static const std::vector<Tab>& tabs();

    // A stepper's bounds and step, in GB.
    struct StepperRange {
        double minimum = 0;
        double maximum = 0;
        double step = 1;
    };
    static constexpr StepperRange lowRange{5, 200, 5};
    static constexpr StepperRange criticalRange{2, 100, 1};
    static constexpr double defaultLowGB = 20;
    static constexpr double defaultCriticalGB = 8;

    // One step up (`direction` 1) or down (-1) from `value`, kept in the range; a value the
    // coupling put elsewhere is stepped from as it is.
    static double stepped(double value, int direction, StepperRange range);
    // Whether a step that way changes anything.
    static bool canStep(double value, int direction, StepperRange range);
    // Whole gigabytes, any fraction dropped: "7 GB" for 7.5.
    static std::string thresholdText(double gigabytes);
    static bool canResetThresholds(double lowGB, double criticalGB);

    // An agent's folder (or one inside it) reads "<name> — <compact path>"; any other its compact path.
    static std::string locationLabel(const records::FileURL& location, const records::FileURL& home);
    static std::string revealAccessibleName(const records::FileURL& location);
    static std::string removeAccessibleName(const records::FileURL& location);
    static std::string removeHelp(bool canRemove);

    // The built-in rule names of a tier, in the table's order, joined by ", ".
    static std::string ruleNames(safety::GeneratedDataTier tier);
    static const std::vector<std::string>& neverTouched();

    // The Disk tab's line under the automatic prunes: "Last run <when>: freed <size>.", the time
    // relative to `now` with named days and units written out, nothing freed reading "0 KB".
    static std::string lastAutoPruneLine(std::uint64_t freedBytes, records::Date at, records::Date now);

    // "Version <version> (<build>)"; an em dash for either when unknown.
    static std::string versionString(const std::string& version, const std::string& build);

    // The General tab's section of the tray icon and its switch, the Disk tab's pin.
    static std::string traySectionTitle();
    static std::string showsTrayIconTitle();
    static std::string pinsFreeSpaceTitle();

    static constexpr const char* trayFooter =
        "Keeps the recoverable total and Scan Now one click away, even with the window closed.";
    static constexpr const char* locationsFooter = "Korvane scans these folders and nothing else.";
    static constexpr const char* watchFooter =
        "Korvane keeps running in the background after you close the window, checks free space every few "
        "minutes (more often when it's low) and tells you before you run out.";
    static constexpr const char* thresholdsFooter = "On small disks the limits are capped at 10% and 4% of the disk.";
    static constexpr const char* automaticFooter =
        "Only these run by themselves, each at most once every six hours, and never while the tool is running: "
        "uv cache prune, npm cache verify, pnpm store prune, brew cleanup, go clean -cache, and Docker's build "
        "cache and untagged images. Everything else \u2014 folders, unused images, the Trash \u2014 waits for you.";
    static constexpr const char* alsoCleanedLine =
        "Also cleaned, but only when your .gitignore marks them as generated:";
    static constexpr const char* beforeAnythingChanges =
        "You review every folder first. Files tracked by Git are never included. Projects in use by a running "
        "process are skipped. Every cleanup keeps a receipt in History. Items go to the Trash \u2014 disk space "
        "returns when the Trash is emptied.";
    static constexpr const char* updatesText =
        "Updates come from your system's package manager. Korvane never checks for them by itself.";
    static constexpr const char* feedbackLabel = "Questions, ideas or a problem?";
    static constexpr const char* feedbackFooter =
        "Opens an email to the developer in your mail app, with your Korvane and system versions. You write it; "
        "nothing is sent automatically.";
    static constexpr const char* privacyText =
        "Everything runs locally. No account, no telemetry. Korvane never goes online, and nothing about your "
        "projects leaves this computer.";
};

} // namespace korvane::desktop
