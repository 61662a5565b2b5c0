/*
 * Keeps the trend series for free space, Docker cache and app use in memory and passes samples to
 * the injected save function. A new reading goes through record, which updates the shown series at
 * once and then decides whether enough time has passed to save. A reload fetches the three series
 * one after another and replaces what is shown. Both paths end in the setters, which signal only a
 * real change. Dates are reduced to the start of their day, so readings from one day share a
 * point.
 */
#include "Controllers/TrendsStore.hpp"

#include <QPointer>

#include <cmath>
#include <limits>

namespace korvane::desktop {

using charts::TrendPoint;
using persistence::DailySampleRecord;

namespace {

// Samples are stored as signed numbers, so a value above the signed maximum is held at that
// maximum; a plain cast would make it negative.
std::int64_t clampedToSigned(std::uint64_t value)
{
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min(value, largest));
}

TrendSeries pointsOf(const TrendsStore::Records& records)
{
    TrendSeries points;
    points.reserve(records.size());
    // The loaded order is kept, and merging needs it to be ascending by date.
    for (const auto& record : records) points.push_back({record.day, static_cast<double>(record.value)});
    return points;
}

} // namespace

TrendsStore::TrendsStore(Save save, Load load, StartOfDay startOfDay, QObject* parent)
    : QObject(parent),
      save_(std::move(save)),
      load_(std::move(load)),
      startOfDay_(startOfDay ? std::move(startOfDay)
                             : StartOfDay([](records::Date date) { return charts::CalendarDay::of(date).start; }))
{
}

bool TrendsStore::recordFree(std::uint64_t freeBytes, records::Date now)
{
    return record(freeSeries, {{"", clampedToSigned(freeBytes)}}, now,
                  [this](const TrendPoint& point) { setFree(merging(point, free_)); });
}

bool TrendsStore::recordDockerCache(std::uint64_t cacheBytes, records::Date now)
{
    return record(dockerCacheSeries, {{"", clampedToSigned(cacheBytes)}}, now,
                  [this](const TrendPoint& point) { setDockerCache(merging(point, dockerCache_)); });
}

bool TrendsStore::recordAppsLastUsed(const std::map<std::string, records::Date>& lastUsed, records::Date now)
{
    std::map<std::string, std::int64_t> values;
    for (const auto& [key, date] : lastUsed) {
        // The value saved is the day the app was last used, in Unix seconds, while the record's
        // own day is that of the reading. The reload turns this value back into a date.
        values[key] = static_cast<std::int64_t>(std::llround(startOfDay_(date).unixTime()));
    }
    return record(appUsedSeries, values, now, [this, &lastUsed](const TrendPoint&) {
        AppUseDays days = appUseDays_;
        // Days already known are kept and a repeated day collapses in the set. The reference to
        // lastUsed holds because record calls this before it returns.
        for (const auto& [key, date] : lastUsed) days[key].insert(startOfDay_(date));
        setAppUseDays(std::move(days));
    });
}

// Returns true when the reading took a write slot and false when it was only shown. The spacing is
// kept per series, so a free space sample doesn't delay a Docker cache one.
bool TrendsStore::record(const std::string& series, const std::map<std::string, std::int64_t>& values,
                         records::Date now, const std::function<void(const TrendPoint&)>& apply)
{
    const records::Date day = startOfDay_(now);
    const auto unkeyed = values.find("");
    // What is shown always follows the latest reading; only the database write is spaced.
    apply(TrendPoint{day, unkeyed != values.end() ? static_cast<double>(unkeyed->second) : 0.0});
    if (const auto last = lastWrite_.find(series); last != lastWrite_.end()) {
        // If the clock has moved back before the last write, nothing is saved until it passes that
        // time again.
        if (now < last->second) return false;
        const bool sameDay = startOfDay_(last->second) == day;
        // The interval applies only within a day: a reading just after midnight is saved even if
        // the last write was minutes earlier, so the new day gets its sample.
        if (sameDay && now.timeIntervalSince(last->second) < sampleInterval) return false;
    }
    lastWrite_[series] = now;

    Records records;
    records.reserve(values.size());
    for (const auto& [key, value] : values) records.push_back(DailySampleRecord{series, key, day, value});
    if (save_ && !records.empty()) save_(std::move(records));
    return true;
}

TrendSeries TrendsStore::merging(const TrendPoint& point, const TrendSeries& series)
{
    // The day's point replaces the one before it, in date order.
    TrendSeries merged;
    merged.reserve(series.size() + 1);
    bool placed = false;
    for (const auto& existing : series) {
        // Given days 1 and 3, a point for day 2 goes in before 3. A point for day 3 goes in at the
        // same spot, and the old day 3 is then left out below.
        if (!placed && point.date <= existing.date) {
            merged.push_back(point);
            placed = true;
        }
        if (existing.date != point.date) merged.push_back(existing);
    }
    if (!placed) merged.push_back(point);
    return merged;
}

void TrendsStore::reload(records::Date now, std::function<void()> done)
{
    // Each answer is checked against this number. If a second reload starts while the first waits,
    // the first stops at its next answer and its done is not called.
    const std::uint64_t generation = ++reloadGeneration_;
    QPointer<TrendsStore> self(this);
    // A newer reload makes this one's answers stale.
    const auto current = [self, generation] { return self && self->reloadGeneration_ == generation; };
    const records::Date seriesSince = now.addingTimeInterval(-seriesWindow);
    const records::Date appsSince = now.addingTimeInterval(-appUseWindow);

    load_(freeSeries, seriesSince, [self, current, seriesSince, appsSince, done](Records freeRecords) {
        if (!current()) return;
        self->setFree(pointsOf(freeRecords));
        // The next load starts only after the previous answer is applied, so done runs once all
        // three series are in place.
        self->load_(dockerCacheSeries, seriesSince, [self, current, appsSince, done](Records cacheRecords) {
            if (!current()) return;
            self->setDockerCache(pointsOf(cacheRecords));
            self->load_(appUsedSeries, appsSince, [self, current, done](Records appRecords) {
                if (!current()) return;
                AppUseDays days;
                for (const auto& record : appRecords) {
                    days[record.key].insert(records::Date::fromUnix(static_cast<double>(record.value)));
                }
                self->setAppUseDays(std::move(days));
                if (done) done();
            });
        });
    });
}

void TrendsStore::setFree(TrendSeries value)
{
    // An equal series sends no signal, so a reading that changes nothing causes no redraw. The new
    // value is stored before the signal, so a slot that reads it back sees the current one.
    if (value == free_) return;
    free_ = std::move(value);
    emit freeChanged();
}

void TrendsStore::setDockerCache(TrendSeries value)
{
    if (value == dockerCache_) return;
    dockerCache_ = std::move(value);
    emit dockerCacheChanged();
}

void TrendsStore::setAppUseDays(AppUseDays value)
{
    if (value == appUseDays_) return;
    appUseDays_ = std::move(value);
    emit appUseDaysChanged();
}

} // namespace korvane::desktop
