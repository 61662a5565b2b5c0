/*
 * Builds the texts and stepper rules of the settings window from plain values, holding no state
 * beyond two fixed lists. The stepper functions work as a pair: canStep decides whether a press
 * has an effect, and stepped computes the value after it. Location labels lean on AgentWorktrees
 * to recognise an agent's folder, and the safety texts read the built-in rule table, so a rule
 * added there shows up here without an edit.
 */
#include "Presentation/SettingsPresentation.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/PlatformWords.hpp"
#include "Presentation/AgentWorktrees.hpp"

#include <algorithm>
#include <cmath>

namespace korvane::desktop {

const std::vector<SettingsPresentation::Tab>& SettingsPresentation::tabs()
{
    // Built on the first call and kept for the life of the program, so the returned reference
    // stays valid.
    static const std::vector<Tab> value{
        {"General", "gearshape"},
        {"Disk", "externaldrive.badge.exclamationmark"},
        {"Safety", "checkmark.shield"},
        {"About", "info.circle"},
    };
    return value;
}

double SettingsPresentation::stepped(double value, int direction, StepperRange range)
{
    // The step is added as it is, with no snapping to multiples: in lowRange 7 goes up to 12,
    // while down gives 2, which the clamp lifts to 5. Any direction that isn't positive counts as
    // down.
    const double next = value + (direction > 0 ? range.step : -range.step);
    return std::clamp(next, range.minimum, range.maximum);
}

bool SettingsPresentation::canStep(double value, int direction, StepperRange range)
{
    // Only the bound in the direction of travel matters, so a value outside the range can still
    // step back towards it: 250 in lowRange can't go up, but one step down lands on 200.
    return direction > 0 ? value < range.maximum : value > range.minimum;
}

std::string SettingsPresentation::thresholdText(double gigabytes)
{
    // NaN and infinity become 0 before the cast below, because converting them to an integer is
    // undefined.
    const double whole = std::isfinite(gigabytes) ? std::trunc(gigabytes) : 0;
    return std::to_string(static_cast<long long>(whole)) + " GB";
}

bool SettingsPresentation::canResetThresholds(double lowGB, double criticalGB)
{
    // Exact comparison holds up here because both defaults are whole numbers, which a double
    // stores exactly. One limit away from its default is enough to allow a reset.
    return !(lowGB == defaultLowGB && criticalGB == defaultCriticalGB);
}

std::string SettingsPresentation::locationLabel(const records::FileURL& location, const records::FileURL& home)
{
    const auto path = korvaneCompactPath(location);
    if (!AgentWorktrees::agent(location, home)) return path;
    return AgentWorktrees::displayName(location, home) + " \u2014 " + path;
}

std::string SettingsPresentation::revealAccessibleName(const records::FileURL& location)
{
    return "Reveal " + location.lastPathComponent() + " in " + std::string(platform_words::fileManagerTitle);
}

std::string SettingsPresentation::removeAccessibleName(const records::FileURL& location)
{
    return "Stop scanning " + location.lastPathComponent();
}

std::string SettingsPresentation::removeHelp(bool canRemove)
{
    return canRemove ? "Stop scanning this folder" : "Korvane needs at least one folder";
}

std::string SettingsPresentation::ruleNames(safety::GeneratedDataTier tier)
{
    // Stays empty when no rule has this tier.
    std::string out;
    for (const auto& rule : safety::GeneratedDataRules::builtIn()) {
        if (rule.tier != tier) continue;
        if (!out.empty()) out += ", ";
        out += rule.name;
    }
    return out;
}

const std::vector<std::string>& SettingsPresentation::neverTouched()
{
    static const std::vector<std::string> lines{
        "\u2022 Source code and project configuration",
        "\u2022 Git history, branches and worktree metadata",
        "\u2022 Lockfiles",
        "\u2022 Environment files (.env*)",
        "\u2022 Anything outside the chosen folder",
        "\u2022 Symbolic links",
    };
    return lines;
}

std::string SettingsPresentation::lastAutoPruneLine(std::uint64_t freedBytes, records::Date at, records::Date now)
{
    return "Last run " + korvaneActivity(at, now) + ": freed " + byteText(freedBytes) + ".";
}

std::string SettingsPresentation::traySectionTitle() { return std::string(platform_words::trayTitle); }

std::string SettingsPresentation::showsTrayIconTitle()
{
    return "Show Korvane in the " + std::string(platform_words::tray);
}

std::string SettingsPresentation::pinsFreeSpaceTitle()
{
    return "Show free space in the " + std::string(platform_words::tray) + " all the time";
}

std::string SettingsPresentation::versionString(const std::string& version, const std::string& build)
{
    const auto shown = [](const std::string& text) { return text.empty() ? std::string("\u2014") : text; };
    return "Version " + shown(version) + " (" + shown(build) + ")";
}

} // namespace korvane::desktop
