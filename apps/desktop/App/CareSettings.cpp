/*
 * Serves six Boolean preferences from memory: the constructor reads them from the store once, and
 * each setter compares with that copy, so setting the same value again does nothing. A real change
 * updates the field, then the store, then emits the signal. Smart scan, badge and auto-prune
 * changes finish by calling proactiveChanged_. The two preferences that start off also store a
 * starting mark when turned on.
 */
#include "App/CareSettings.hpp"

#include <cstdio>
#include <ctime>

namespace korvane::desktop {

namespace {

// These strings are the stored names. Changing one leaves the user's saved choice unread and
// brings the default back.
constexpr const char* smartScanKey = "Korvane.smartScan";
constexpr const char* cleanupRemindersKey = "Korvane.cleanupReminders";
constexpr const char* dockBadgeKey = "Korvane.dockBadge";
constexpr const char* autoPrunesKey = "Korvane.autoPrunes";
constexpr const char* weeklySafeCleanKey = "Korvane.weeklySafeClean";
constexpr const char* weeklySafeCleanLastRunKey = "Korvane.weeklySafeClean.lastRun";
constexpr const char* monthlyReportKey = "Korvane.monthlyReport";
constexpr const char* monthlyReportLastMonthKey = "Korvane.monthlyReport.lastMonth";

} // namespace

CareSettings::CareSettings(std::shared_ptr<SettingsStore> defaults, std::shared_ptr<Clock> clock,
                           std::function<void()> proactiveChanged, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), clock_(std::move(clock)),
      proactiveChanged_(std::move(proactiveChanged))
{
    // Calling an empty std::function throws, so a missing callback becomes one that does nothing
    // and the setters need no check.
    if (!proactiveChanged_) proactiveChanged_ = [] {};
    const auto& store = *defaults_;
    // Strict: only a stored Boolean counts; anything else is the default, on.
    smartScan_ = store.boolValue(smartScanKey).value_or(true);
    cleanupReminders_ = store.boolValue(cleanupRemindersKey).value_or(true);
    showsCleanupBadge_ = store.boolValue(dockBadgeKey).value_or(true);
    autoPrunes_ = store.boolValue(autoPrunesKey).value_or(true);
    // Plain: what is not a stored true is off.
    weeklySafeClean_ = store.boolValue(weeklySafeCleanKey).value_or(false);
    monthlyReport_ = store.boolValue(monthlyReportKey).value_or(false);
}

std::string CareSettings::monthKey(records::Date date)
{
    const auto seconds = static_cast<std::time_t>(date.unixTime());
    std::tm local {};
    ::localtime_r(&seconds, &local);
    char text[32];
    // tm_year counts from 1900 and tm_mon from 0, so 125 and 2 give "2025-03". The zero padding
    // keeps the text order the same as the date order.
    std::snprintf(text, sizeof text, "%04d-%02d", local.tm_year + 1900, local.tm_mon + 1);
    return text;
}

// Returns whether the value changed, so callers run proactiveChanged_ only for a real change. The
// signal comes last: a slot that reads the getter or the store finds the new value.
bool CareSettings::changeBool(bool& field, bool value, const char* key, void (CareSettings::*signal)())
{
    if (field == value) return false;
    field = value;
    defaults_->setBool(key, value);
    emit(this->*signal)();
    return true;
}

void CareSettings::setSmartScan(bool value)
{
    if (changeBool(smartScan_, value, smartScanKey, &CareSettings::smartScanChanged)) proactiveChanged_();
}

void CareSettings::setCleanupReminders(bool value)
{
    changeBool(cleanupReminders_, value, cleanupRemindersKey, &CareSettings::cleanupRemindersChanged);
}

void CareSettings::setShowsCleanupBadge(bool value)
{
    if (changeBool(showsCleanupBadge_, value, dockBadgeKey, &CareSettings::showsCleanupBadgeChanged))
        proactiveChanged_();
}

void CareSettings::setAutoPrunes(bool value)
{
    if (changeBool(autoPrunes_, value, autoPrunesKey, &CareSettings::autoPrunesChanged)) proactiveChanged_();
}

void CareSettings::setWeeklySafeClean(bool value)
{
    // Without this return, setting true twice would move the last-run mark forward. Turning the
    // preference off leaves the stored mark as it was.
    if (weeklySafeClean_ == value) return;
    weeklySafeClean_ = value;
    std::vector<SettingsChange> changes{{weeklySafeCleanKey, SettingsStore::Json(value)}};
    // The first weekly clean waits for the slot after the moment it was turned on.
    if (value) changes.push_back({weeklySafeCleanLastRunKey, SettingsStore::Json(clock_->now().unixTime())});
    defaults_->apply(changes);
    emit weeklySafeCleanChanged();
}

void CareSettings::setMonthlyReport(bool value)
{
    if (monthlyReport_ == value) return;
    monthlyReport_ = value;
    std::vector<SettingsChange> changes{{monthlyReportKey, SettingsStore::Json(value)}};
    // No report for the month in which it was turned on.
    if (value) changes.push_back({monthlyReportLastMonthKey, SettingsStore::Json(monthKey(clock_->now()))});
    // The switch and its month mark go to the store in one call, before anyone hears of the
    // change.
    defaults_->apply(changes);
    emit monthlyReportChanged();
}

} // namespace korvane::desktop
