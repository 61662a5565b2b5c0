/*
 * Works out the wording, colours, figures and buttons of the tray icon and its popup from values
 * passed in, keeping no state between calls. The free and ready bytes and the disk level drive
 * most choices, so the icon, tooltip, figures and buttons agree when the caller passes the same
 * values to each. Some methods lean on others: the tooltip asks icon whether text shows, figures
 * ends with fullIn, and the ready part of the ring is capped by the used part. The sparkline
 * methods expect points oldest first, the order lastWeek returns.
 */
#include "Presentation/TrayPresentation.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/PlatformWords.hpp"
#include "Presentation/CareRecovery.hpp"
#include "Presentation/DiskAlertTexts.hpp"
#include "Presentation/Forecast.hpp"
#include "Presentation/ReliefSheetPresentation.hpp"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace korvane::desktop {

namespace {

using P = TrayPresentation;
using advisor::DiskLevel;

QDateTime localTime(records::Date date)
{
    // Flooring rounds times before 1970 the same way as later ones: -0.0005 s becomes -1 ms, where
    // a bare cast would cut it to 0.
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::floor(date.unixTime() * 1000)));
}

} // namespace

P::Icon TrayPresentation::icon(const std::optional<VolumeStorage>& storage, DiskLevel level, bool pinsFreeSpace)
{
    // With no storage reading there is no number to show, whatever the level or the pin. At ok the
    // text needs the pin; from low upwards it shows without it.
    if (!storage || (level == DiskLevel::ok && !pinsFreeSpace)) return {"externaldrive.badge.timemachine", false, {}};
    switch (level) {
    case DiskLevel::ok: return {"externaldrive", true, {}};
    case DiskLevel::low: return {"externaldrive.badge.exclamationmark", true, KVKindColor::warning};
    case DiskLevel::critical:
    case DiskLevel::emergency: return {"externaldrive.badge.xmark", true, KVKindColor::danger};
    }
    return {"externaldrive", true, {}};
}

std::string TrayPresentation::label(std::uint64_t freeBytes, std::uint64_t readyBytes)
{
    const auto free = byteText(freeBytes);
    // The limit itself counts as ready: 999,999,999 bytes show the free space alone, 1,000,000,000
    // add the ready part. accessibleLabel uses the same limit, so the seen and spoken texts
    // mention ready space together.
    if (readyBytes < readyShownFrom) return free;
    return free + " · " + byteText(readyBytes) + " ready";
}

std::string TrayPresentation::accessibleLabel(std::uint64_t freeBytes, std::uint64_t readyBytes)
{
    auto text = byteText(freeBytes) + " free on your disk";
    if (readyBytes >= readyShownFrom) text += ", " + byteText(readyBytes) + " ready to clean";
    return text;
}

std::string TrayPresentation::tooltip(const std::optional<VolumeStorage>& storage, DiskLevel level,
                                         bool pinsFreeSpace, std::uint64_t readyBytes)
{
    // icon never shows text without storage, so this return also protects the dereference of
    // storage below.
    if (!icon(storage, level, pinsFreeSpace).showsText) return appName;
    return std::string(appName) + " — " + accessibleLabel(storage->availableBytes, readyBytes);
}

std::vector<charts::TrendPoint> TrayPresentation::lastWeek(const std::vector<charts::TrendPoint>& points,
                                                              records::Date now, const CareCalendar& calendar)
{
    const auto today = calendar.startOfDay(now);
    if (!today) return {};
    // Six days back plus today make seven: on the 10th, points from the start of the 4th up to now
    // are kept. Points dated after now are dropped.
    const auto start = calendar.addingDays(*today, -6);
    if (!start) return {};
    std::vector<charts::TrendPoint> kept;
    for (const auto& point : points)
        if (point.date >= *start && point.date <= now) kept.push_back(point);
    // sparklineSummary takes the first and last points as the ends of the week, and shownPoint
    // falls back to the last as the newest, so the order matters. Points with equal dates keep
    // their given order.
    std::stable_sort(kept.begin(), kept.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    return kept;
}

const KVDynamicColor& TrayPresentation::ringColor(DiskLevel level)
{
    switch (level) {
    case DiskLevel::ok: return KVKindColor::free;
    case DiskLevel::low: return KVKindColor::warning;
    case DiskLevel::critical:
    case DiskLevel::emergency: return KVKindColor::danger;
    }
    return KVKindColor::free;
}

std::optional<P::Figure> TrayPresentation::fullIn(const std::optional<advisor::BurnRate>& burnRate,
                                                     const std::vector<charts::TrendPoint>& free)
{
    // A time from the burn rate wins and is marked as danger. The forecast from the daily points
    // is consulted only when the burn rate gives none, and gets the milder warning tone.
    if (const auto seconds = ReliefSheetPresentation::fullInSeconds(burnRate))
        return Figure{"Full in", DiskAlertTexts::duration(*seconds), Tone::danger};
    const auto days = Forecast::daysUntilFull(free, 14);
    if (!days) return std::nullopt;
    const std::string value = *days == 0 ? "today" : *days == 1 ? "1 day" : std::to_string(*days) + " days";
    return Figure{"Full in", value, Tone::warning};
}

std::vector<P::Figure> TrayPresentation::figures(std::uint64_t readyBytes, const VolumeStorage& storage,
                                                    bool isMeasured, bool isMeasuring,
                                                    const std::optional<advisor::BurnRate>& burnRate,
                                                    const std::vector<charts::TrendPoint>& free)
{
    std::vector<Figure> result;
    // Zero bytes mean two things: after a measurement, a real result shown as a figure; before
    // one, an unknown shown in words. Bytes already found show even while isMeasured is false.
    if (readyBytes > 0 || isMeasured) {
        result.push_back({"Ready", byteText(readyBytes), Tone::accent});
        // Left out at zero, where it would only repeat the present free space. With 20 GB ready
        // and 50 GB free it reads 70 GB.
        if (readyBytes > 0) result.push_back({"After", byteText(readyBytes + storage.availableBytes), Tone::free});
    } else {
        result.push_back({"Ready", isMeasuring ? "Measuring…" : "Not measured", Tone::secondary});
    }
    if (auto full = fullIn(burnRate, free)) result.push_back(std::move(*full));
    return result;
}

P::Buttons TrayPresentation::buttons(std::uint64_t readyBytes, bool isMeasured, DiskLevel level)
{
    // Any level above ok counts, low included. Ready bytes are checked before isMeasured, so
    // cleaning stays the prominent button whenever there is something to clean, and a tight disk
    // adds freeSpace after it. With nothing ready and nothing measured, measuring comes first and
    // isDanger stays false whatever the level.
    const bool danger = level != DiskLevel::ok;
    if (readyBytes > 0) {
        if (danger) return {{Primary::cleanUp, Primary::freeSpace}, true};
        return {{Primary::cleanUp}, false};
    }
    if (isMeasured) return {{Primary::freeSpace}, danger};
    return {{Primary::measure}, false};
}

std::string TrayPresentation::cleanUpTitle(std::uint64_t readyBytes) { return "Clean Up " + byteText(readyBytes); }

std::string TrayPresentation::measureTitle(bool isMeasuring)
{
    return isMeasuring ? "Measuring your computer…" : "Measure My Computer";
}

std::string TrayPresentation::freeSpaceTitle(const std::vector<ReliefSuggestion>& suggestions)
{
    std::vector<ReliefSuggestion> kept;
    // Kinds that cannot be selected are removed before the default selection is made, so the
    // amount in the title covers selectable suggestions only. A sum of zero gives the title
    // without an amount.
    for (const auto& suggestion : suggestions)
        if (ReliefSheetPresentation::isSelectable(suggestion.kind)) kept.push_back(suggestion);
    const auto bytes = ReliefPlanner::selectedBytes(kept, ReliefPlanner::defaultSelection(kept));
    return bytes == 0 ? "Free Space Now…" : "Free up to " + byteText(bytes) + "…";
}

bool TrayPresentation::isPaused(std::optional<records::Date> pausedUntil, records::Date now)
{
    // The end is exclusive: once now equals pausedUntil, the pause is over. No date means not
    // paused, so autopilotStatus may read the date after a true result.
    return pausedUntil && *pausedUntil > now;
}

P::Tile TrayPresentation::openTile() { return {"Open", "macwindow", openHelp}; }

P::Tile TrayPresentation::measureTile(bool isMeasuring)
{
    return {isMeasuring ? "Measuring…" : "Measure Again", "arrow.clockwise",
            "Measure the whole disk again, with apps, Developer Data and Docker"};
}

P::Tile TrayPresentation::pauseTile(bool paused)
{
    if (paused) return {"Resume", "play", "Let Autopilot and reminders run again"};
    return {"Pause 1 h", "pause", "Hold Autopilot and cleanup reminders for an hour. Disk warnings still show."};
}

std::optional<std::size_t> TrayPresentation::shownInsight(const std::vector<CareInsight>& insights)
{
    // Returns a position rather than the insight, so it holds only for this vector while its order
    // is unchanged.
    for (std::size_t i = 0; i < insights.size(); ++i)
        if (insights[i].kind != CareInsight::Kind::readyToClean) return i;
    return std::nullopt;
}

std::optional<std::string> TrayPresentation::autopilotStatus(const AutopilotInputs& in, records::Date now,
                                                                const CareCalendar& calendar, const QLocale& locale)
{
    // Pruning counts only with the disk watch on as well; autoPrunes alone leaves the status empty
    // unless the weekly clean is on.
    const bool prunes = in.autoPrunes && in.watchesDisk;
    if (!prunes && !in.weeklySafeClean) return std::nullopt;
    // The pause is checked before both jobs, so its end time replaces the next clean and the prune
    // text.
    if (isPaused(in.pausedUntil, now))
        return "Autopilot · paused until " +
               locale.toString(localTime(*in.pausedUntil).time(), QLocale::ShortFormat).toStdString();
    if (in.weeklySafeClean) {
        // Without an earlier run the slot is counted from now. If no slot comes back, control
        // falls through to the prune text, or to no status when pruning is off.
        if (const auto next = WeeklySafeClean::nextSlot(in.weeklyLastRun.value_or(now), calendar)) {
            // A slot that has come but not been run is due, so the text names what the clean waits
            // for instead of a time already past.
            if (*next <= now)
                return std::string(in.idleTimeKnown ? "Autopilot · cleans once the computer is idle"
                                                        : "Autopilot · cleans once Korvane isn't in use");
            const QString format = QStringLiteral("ddd ") + locale.timeFormat(QLocale::ShortFormat);
            return "Autopilot · next clean " + locale.toString(localTime(*next), format).toStdString();
        }
    }
    if (prunes) return std::string("Autopilot · prunes caches when space is low");
    return std::nullopt;
}

std::string TrayPresentation::autopilotLine(const std::optional<std::string>& status)
{
    return status.value_or("Autopilot off");
}

std::string TrayPresentation::autopilotButton(bool hasStatus) { return hasStatus ? "Open" : "Set Up"; }

std::string TrayPresentation::autopilotButtonLabel(bool hasStatus)
{
    return hasStatus ? "Open Smart Care" : "Set up Autopilot in Smart Care";
}

std::optional<std::string> TrayPresentation::lastPruneLine(std::uint64_t freedBytes, records::Date at, records::Date now)
{
    if (freedBytes == 0) return std::nullopt;
    return "Last prune freed " + byteText(freedBytes) + " " + korvaneActivity(at, now);
}

std::string TrayPresentation::lastScanLine(bool isScanning, std::optional<records::Date> lastScannedAt,
                                              records::Date now)
{
    // A running scan hides the date of the previous one.
    if (isScanning) return "scanning…";
    if (!lastScannedAt) return "not scanned yet";
    return "scanned " + korvaneActivity(*lastScannedAt, now);
}

std::string TrayPresentation::worktreesLine(std::uint64_t reclaimableBytes, bool isScanning,
                                               std::optional<records::Date> lastScannedAt, records::Date now)
{
    return byteText(reclaimableBytes) + " in worktrees · " + lastScanLine(isScanning, lastScannedAt, now);
}

std::string TrayPresentation::scanTitle(bool isScanning) { return isScanning ? "Scanning…" : "Scan Now"; }

double TrayPresentation::usedFraction(const VolumeStorage& storage)
{
    if (storage.totalBytes == 0) return 0;
    // The sizes are unsigned, so subtracting an available size above the total would wrap to a
    // huge number; that case counts as nothing used.
    const auto used = storage.availableBytes < storage.totalBytes ? storage.totalBytes - storage.availableBytes : 0;
    return std::clamp(static_cast<double>(used) / static_cast<double>(storage.totalBytes), 0.0, 1.0);
}

double TrayPresentation::readyFraction(const VolumeStorage& storage, std::uint64_t readyBytes)
{
    if (storage.totalBytes == 0) return 0;
    // Ready space is drawn as part of used space, so it may not exceed it: with 100 bytes in
    // total, 70 available and 50 ready, the result is 0.3, not 0.5.
    return std::min(usedFraction(storage), static_cast<double>(readyBytes) / static_cast<double>(storage.totalBytes));
}

std::string TrayPresentation::ringAccessibleValue(const VolumeStorage& storage)
{
    const auto percent = static_cast<long long>(std::round(usedFraction(storage) * 100));
    return byteText(storage.availableBytes) + " free of " + byteText(storage.totalBytes) + ", " +
           std::to_string(percent) + " percent used";
}

std::optional<std::size_t> TrayPresentation::shownPoint(const std::vector<charts::TrendPoint>& points,
                                                           std::optional<records::Date> hovered)
{
    if (points.empty()) return std::nullopt;
    // With no pointer over the chart, the last point stands for the current value.
    if (!hovered) return points.size() - 1;
    std::size_t best = 0;
    // The strict comparison lets the earlier point win a tie: hovering at 5 between points at 0
    // and 10 picks the one at 0.
    for (std::size_t i = 1; i < points.size(); ++i)
        if (std::abs(points[i].date.timeIntervalSince(*hovered)) < std::abs(points[best].date.timeIntervalSince(*hovered)))
            best = i;
    return best;
}

std::string TrayPresentation::pointDay(const charts::TrendPoint& point, records::Date now,
                                          const CareCalendar& calendar, const QLocale& locale)
{
    if (calendar.isSameDay(point.date, now)) return "Today";
    return locale.toString(localTime(point.date), QStringLiteral("ddd")).toStdString();
}

std::string TrayPresentation::pointValue(double value)
{
    // Written as a negation so that NaN, which fails every ordering comparison, lands here with
    // zero and negative values.
    if (!(value > 0)) return byteText(0);
    // The cap stays below 2^64, about 1.845e19, because converting a larger double to a 64-bit
    // unsigned integer is undefined.
    return byteText(static_cast<std::uint64_t>(std::min(value, 1.8e19)));
}

std::string TrayPresentation::sparklineSummary(const std::vector<charts::TrendPoint>& points)
{
    if (points.empty()) return {};
    return "From " + pointValue(points.front().value) + " to " + pointValue(points.back().value);
}

std::string TrayPresentation::keepsRunningDetail(bool watching)
{
    const std::string noIcon = "This desktop has no " + std::string(platform_words::tray) +
                               ", so no icon shows: start Korvane again to bring the window back. ";
    const std::string icon = "the " + std::string(platform_words::trayIcon);
    // While watching, the text names two switches to turn off, the watch and the tray icon;
    // otherwise the icon's alone.
    if (watching)
        return "It checks the disk every few minutes and warns you before it fills. " + noIcon +
               "To quit with the window, turn off watching in Settings, Disk, and " + icon + " in General.";
    return noIcon + "To quit with the window, turn off " + icon + " in Settings, General.";
}

} // namespace korvane::desktop
