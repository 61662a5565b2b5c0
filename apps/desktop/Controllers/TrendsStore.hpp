#pragma once

#include <QObject>

#include "Presentation/TrendSeries.hpp"
#include <korvane/charts/TrendLayout.hpp>
#include <korvane/records/Date.hpp>
#include <korvane/persistence/SampleRecords.hpp>

#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

// Three daily series kept for the whole run and stored as daily samples: free space on the home volume,
// Docker's build cache, and the days each installed application was last used.
class TrendsStore final : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::TrendSeries free READ free NOTIFY freeChanged)
    Q_PROPERTY(korvane::desktop::TrendSeries dockerCache READ dockerCache NOTIFY dockerCacheChanged)
    Q_PROPERTY(korvane::desktop::AppUseDays appUseDays READ appUseDays NOTIFY appUseDaysChanged)

public:
    using Records = std::vector<persistence::DailySampleRecord>;
    // Stores a batch; its outcome is not looked at.
    using Save = std::function<void(Records)>;
    // Reads one series' samples since a date, oldest day first, and hands them over on the main thread.
    using Load = std::function<void(const std::string& series, records::Date since, std::function<void(Records)> done)>;
    using StartOfDay = std::function<records::Date(records::Date)>;

    static constexpr const char* freeSeries = "free";
    static constexpr const char* dockerCacheSeries = "docker-cache";
    static constexpr const char* appUsedSeries = "app-used";
    // Within one day a series is written at most this often, so readings every 20 s on a nearly
    // full disk do not each write to it; the series in memory takes every reading.
    static constexpr double sampleInterval = 3'600;
    static constexpr double seriesWindow = 7'776'000;   // 90 days
    static constexpr double appUseWindow = 7'257'600;   // 12 weeks

    // `startOfDay` defaults to local midnight.
    TrendsStore(Save save, Load load, StartOfDay startOfDay = {}, QObject* parent = nullptr);

    // Each shows the value at once and answers whether it was also written: not when `now` is earlier
    // than the series' last write, or on the same day less than `sampleInterval` after it.
    bool recordFree(std::uint64_t freeBytes, records::Date now);
    bool recordDockerCache(std::uint64_t cacheBytes, records::Date now);
    bool recordAppsLastUsed(const std::map<std::string, records::Date>& lastUsed, records::Date now);

    // Replaces the three series with what is stored; `done` runs once all three are in.
    void reload(records::Date now, std::function<void()> done = {});

    const TrendSeries& free() const { return free_; }
    const TrendSeries& dockerCache() const { return dockerCache_; }
    const AppUseDays& appUseDays() const { return appUseDays_; }

signals:
    void freeChanged();
    void dockerCacheChanged();
    void appUseDaysChanged();

private:
    bool record(const std::string& series, const std::map<std::string, std::int64_t>& values, records::Date now,
                const std::function<void(const charts::TrendPoint&)>& apply);
    static TrendSeries merging(const charts::TrendPoint& point, const TrendSeries& series);
    void setFree(TrendSeries value);
    void setDockerCache(TrendSeries value);
    void setAppUseDays(AppUseDays value);

    Save save_;
    Load load_;
    StartOfDay startOfDay_;
    TrendSeries free_;
    TrendSeries dockerCache_;
    AppUseDays appUseDays_;
    std::map<std::string, records::Date> lastWrite_;
    std::uint64_t reloadGeneration_ = 0;
};

} // namespace korvane::desktop
