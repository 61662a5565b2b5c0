/*
 * Turns free-space readings into a warning level, a fill forecast and a decision to alert.
 * Settings become three byte thresholds, and the level function compares free space with them,
 * using the previous level to delay improvement. The burn rate is fitted separately from dated
 * samples. The throttle keeps state between calls, so the result of each call depends on the
 * levels and times passed before it.
 */
#include "korvane/advisor/AlertThrottle.hpp"
#include "korvane/advisor/BurnRate.hpp"
#include "korvane/advisor/DiskPressure.hpp"

#include <algorithm>
#include <cmath>

namespace korvane::advisor {

namespace {

// Whole bytes, fraction dropped; not positive gives 0, beyond the range saturates.
std::uint64_t wholeBytes(double value)
{
    // Written as a negation so that NaN also gives 0.
    if (!(value > 0)) return 0;
    // The limit is 2^64, the first double too large for the type; converting it or more would be
    // undefined.
    if (value >= 18446744073709551616.0) return UINT64_MAX;
    return static_cast<std::uint64_t>(value);
}

std::uint64_t thresholdOf(const DiskThresholds& thresholds, DiskLevel level)
{
    switch (level) {
    case DiskLevel::emergency: return thresholds.emergency;
    case DiskLevel::critical: return thresholds.critical;
    case DiskLevel::low: return thresholds.low;
    case DiskLevel::ok: break;
    }
    return 0;
}

} // namespace

records::json::Json toJSON(DiskLevel level) { return static_cast<int>(level); }

DiskLevel diskLevelFromJSON(const records::json::Json& value)
{
    using records::json::DecodingError;
    auto raw = records::json::decodeInt64(value);
    // Checked before the cast, so only the four declared levels can result.
    if (raw < 0 || raw > 3)
        throw DecodingError(DecodingError::Kind::dataCorrupted, "Cannot initialize DiskLevel from invalid raw value " + std::to_string(raw));
    return static_cast<DiskLevel>(raw);
}

DiskThresholds::DiskThresholds(double lowGB, double criticalGB, std::uint64_t totalBytes)
{
    double lowBytes = lowGB * 1e9;
    double criticalBytes = criticalGB * 1e9;
    if (totalBytes != 0) {
        auto total = static_cast<double>(totalBytes);
        lowBytes = std::min(lowBytes, 0.1 * total);
        criticalBytes = std::min(criticalBytes, 0.04 * total);
    }
    // Critical never exceeds low, and emergency is 37.5 % of critical. With settings of 20 and 10
    // GB on a 100 GB disk, the caps give low = 10 GB and critical = 4 GB, so emergency = 1.5 GB.
    double bounded = std::min(lowBytes, criticalBytes);
    low = wholeBytes(lowBytes);
    critical = wholeBytes(bounded);
    emergency = wholeBytes(0.375 * bounded);
}

DiskThresholds DiskThresholds::ofBytes(std::uint64_t low, std::uint64_t critical, std::uint64_t emergency)
{
    DiskThresholds thresholds;
    thresholds.low = low;
    thresholds.critical = critical;
    thresholds.emergency = emergency;
    return thresholds;
}

DiskLevel DiskPressure::level(std::uint64_t available, const DiskThresholds& thresholds, DiskLevel previous)
{
    DiskLevel raw = DiskLevel::ok;
    // The worst level is tested first, and free space exactly at a threshold does not fall into
    // that level.
    if (available < thresholds.emergency) raw = DiskLevel::emergency;
    else if (available < thresholds.critical) raw = DiskLevel::critical;
    else if (available < thresholds.low) raw = DiskLevel::low;
    if (raw >= previous) return raw;

    DiskLevel current = previous;
    // Improvement goes one level at a time, each step needing 1.25 times the threshold being left.
    // With low = 10 GB and critical = 4 GB, a rise from critical to 11 GB passes the 5 GB needed
    // to leave critical, but not the 12.5 GB needed to leave low, so the result is low.
    while (current > raw) {
        double needed = hysteresis * static_cast<double>(thresholdOf(thresholds, current));
        if (static_cast<double>(available) < needed) break;
        current = static_cast<DiskLevel>(static_cast<int>(current) - 1);
    }
    return current;
}

std::optional<BurnRate> BurnRate::make(const std::vector<DiskSample>& samples, records::Date now, double window)
{
    std::vector<DiskSample> kept;
    for (const auto& sample : samples)
        if (now.timeIntervalSince(sample.date) <= window) kept.push_back(sample);
    // The span check needs the oldest sample in front and the newest at the back. Samples with
    // equal dates keep their input order, so the last one given supplies the free bytes.
    std::stable_sort(kept.begin(), kept.end(), [](const DiskSample& a, const DiskSample& b) { return a.date < b.date; });
    if (kept.size() < 3) return std::nullopt;
    const records::Date oldest = kept.front().date;
    if (kept.back().date.timeIntervalSince(oldest) < 300) return std::nullopt;

    double meanX = 0, meanY = 0;
    for (const auto& sample : kept) {
        // Times are counted from the oldest sample, which keeps the numbers small and the sums
        // precise.
        meanX += sample.date.timeIntervalSince(oldest);
        meanY += static_cast<double>(sample.availableBytes);
    }
    meanX /= static_cast<double>(kept.size());
    meanY /= static_cast<double>(kept.size());
    double sxx = 0, sxy = 0;
    for (const auto& sample : kept) {
        double dx = sample.date.timeIntervalSince(oldest) - meanX;
        sxx += dx * dx;
        sxy += dx * (static_cast<double>(sample.availableBytes) - meanY);
    }
    if (!(sxx > 0)) return std::nullopt;
    BurnRate rate;
    // The slope is in bytes per second and negative while space shrinks: a slope of -1,000,000
    // becomes 3.6e9 bytes per hour.
    rate.bytesPerHour = -(sxy / sxx) * 3600;
    rate.availableBytes = kept.back().availableBytes;
    return rate;
}

std::optional<double> BurnRate::timeUntilFull() const
{
    // Also keeps zero, negative and NaN rates out of the division below. For example, 10e9 free
    // bytes at 5e9 per hour give 7,200 seconds, which is within the horizon.
    if (!(bytesPerHour >= minimumBytesPerHour)) return std::nullopt;
    double seconds = static_cast<double>(availableBytes) / bytesPerHour * 3600;
    if (seconds > horizon) return std::nullopt;
    return seconds;
}

bool AlertThrottle::shouldAlert(DiskLevel level, records::Date now)
{
    // Forgetting the last alert lets the next bad level warn at once, unless a snooze is still
    // running.
    if (level == DiskLevel::ok) {
        lastAlert.reset();
        lastLevel = DiskLevel::ok;
        return false;
    }
    // The last alert time stays unchanged here. A level that worsened during the snooze is already
    // recorded, so it does not count as worse afterwards.
    if (snoozedUntil && now < *snoozedUntil) {
        lastLevel = level;
        return false;
    }
    // Must be computed before lastLevel is overwritten below.
    bool worse = lastLevel < level;
    if (!lastAlert || worse || now.timeIntervalSince(*lastAlert) >= repeatInterval) {
        lastAlert = now;
        lastLevel = level;
        return true;
    }
    // An improvement is recorded too, so going from critical to low and back to critical warns
    // again without waiting for the interval.
    lastLevel = level;
    return false;
}

} // namespace korvane::advisor
