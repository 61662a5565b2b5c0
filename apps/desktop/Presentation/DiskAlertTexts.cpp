/*
 * Builds the title, body and flags of two disk notifications: the low-space warning and the notice
 * after automatic prunes. Both functions fill a fresh DiskAlert from their arguments alone, so no
 * state is shared and call order doesn't matter. The disk level picks the wording and is also
 * copied into the result. Neither sets isCleanupReady, which stays false.
 */
#include "Presentation/DiskAlertTexts.hpp"

#include "Models/DisplayFunctions.hpp"

#include <algorithm>
#include <cmath>

namespace korvane::desktop::DiskAlertTexts {

using advisor::DiskLevel;

namespace {

bool isCriticalOrWorse(DiskLevel level)
{
    return level == DiskLevel::critical || level == DiskLevel::emergency;
}

// The ok and low levels leave the switch and share the mildest wording, so a title never lacks a
// prefix.
std::string titlePrefix(DiskLevel level)
{
    switch (level) {
    case DiskLevel::critical: return "Your disk is almost full: ";
    case DiskLevel::emergency: return "Your disk is nearly out of space: ";
    case DiskLevel::ok:
    case DiskLevel::low: break;
    }
    return "Your disk is getting full: ";
}

} // namespace

DiskAlert alert(const DiskReading& reading, const std::optional<std::string>& growth)
{
    DiskAlert result;
    result.title = titlePrefix(reading.level) + byteText(reading.storage.availableBytes) + " left";

    std::string body;
    // The space goes in only between sentences, so an optional one can be left out without a stray
    // gap.
    const auto append = [&body](const std::string& sentence) {
        if (!body.empty()) body += ' ';
        body += sentence;
    };
    // The forecast needs both a burn rate and a time from it; if either is absent, the body starts
    // with the growth sentence or the closing one.
    if (reading.burnRate) {
        if (const auto seconds = reading.burnRate->timeUntilFull()) {
            append("At this rate it's full in " + duration(*seconds) + ".");
        }
    }
    if (growth && !growth->empty()) append(*growth);
    append("Korvane can find space to free.");

    result.body = std::move(body);
    result.isWarning = true;
    result.level = reading.level;
    return result;
}

DiskAlert autoPruneAlert(std::uint64_t freedBytes, const std::vector<std::string>& names, DiskLevel remainingLevel,
                         std::uint64_t availableBytes)
{
    DiskAlert result;
    result.title = (freedBytes > 0 ? "Korvane freed " + byteText(freedBytes) : std::string("Korvane checked your caches")) +
                   " automatically";

    std::string nameList;
    if (!names.empty()) {
        nameList = " (";
        for (std::size_t index = 0; index < names.size(); ++index) {
            if (index > 0) nameList += ", ";
            nameList += names[index];
        }
        nameList += ")";
    }
    const std::string freeText = byteText(availableBytes);
    const std::string closing = isCriticalOrWorse(remainingLevel)
                                    ? "Still only " + freeText + " left \u2014 open Korvane to free more."
                                    : freeText + " free now.";
    result.body = "Only safe cache prunes ran" + nameList + ". " + closing;
    // Unlike alert(), this is a warning only if space is still critical or worse after the prunes,
    // matching the closing sentence.
    result.isWarning = isCriticalOrWorse(remainingLevel);
    result.level = remainingLevel;
    return result;
}

std::string duration(double seconds)
{
    // Nothing sensible to say of a negative or unknown time: it reads as the shortest text.
    const double safeSeconds = std::isfinite(seconds) && seconds > 0 ? std::min(seconds, 1e15) : 0.0;
    // The 1e15 cap keeps this cast within long long's range.
    const auto minutes = static_cast<long long>(std::round(safeSeconds / 60.0));
    const long long shown = std::max(minutes, 1LL);
    // Tested on rounded minutes: 5,369 s gives 89 and "~89 min", while 5,370 s gives 90, and 1.5
    // rounds up to "~2 hours". The hours text therefore never shows 1.
    if (minutes > 89) {
        const auto hours = static_cast<long long>(std::round(static_cast<double>(shown) / 60.0));
        return "~" + std::to_string(hours) + " hours";
    }
    return "~" + std::to_string(shown) + " min";
}

} // namespace korvane::desktop::DiskAlertTexts
