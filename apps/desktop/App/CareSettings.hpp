#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>

#include "Services/Clock.hpp"
#include "Services/SettingsStore.hpp"

#include "korvane/records/Date.hpp"

#include <functional>
#include <memory>
#include <string>

namespace korvane::desktop {

// The preferences of background care and Autopilot, which the Smart Care page, the tray and the
// Safety tab show together. Read once from the store, each written back when its value changes;
// those that drive background work then call `proactiveChanged`. Main thread only.
class CareSettings final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool smartScan READ smartScan WRITE setSmartScan NOTIFY smartScanChanged)
    Q_PROPERTY(bool cleanupReminders READ cleanupReminders WRITE setCleanupReminders NOTIFY cleanupRemindersChanged)
    Q_PROPERTY(bool showsCleanupBadge READ showsCleanupBadge WRITE setShowsCleanupBadge NOTIFY showsCleanupBadgeChanged)
    Q_PROPERTY(bool autoPrunes READ autoPrunes WRITE setAutoPrunes NOTIFY autoPrunesChanged)
    Q_PROPERTY(bool weeklySafeClean READ weeklySafeClean WRITE setWeeklySafeClean NOTIFY weeklySafeCleanChanged)
    Q_PROPERTY(bool monthlyReport READ monthlyReport WRITE setMonthlyReport NOTIFY monthlyReportChanged)

public:
    CareSettings(std::shared_ptr<SettingsStore> defaults, std::shared_ptr<Clock> clock,
                 std::function<void()> proactiveChanged, QObject* parent = nullptr);

    // "YYYY-MM" of `date` in the local calendar.
    static std::string monthKey(records::Date date);

    bool smartScan() const { return smartScan_; }
    bool cleanupReminders() const { return cleanupReminders_; }
    bool showsCleanupBadge() const { return showsCleanupBadge_; }
    bool autoPrunes() const { return autoPrunes_; }
    bool weeklySafeClean() const { return weeklySafeClean_; }
    bool monthlyReport() const { return monthlyReport_; }

    void setSmartScan(bool value);
    void setCleanupReminders(bool value);
    void setShowsCleanupBadge(bool value);
    void setAutoPrunes(bool value);
    void setWeeklySafeClean(bool value);
    void setMonthlyReport(bool value);

signals:
    void smartScanChanged();
    void cleanupRemindersChanged();
    void showsCleanupBadgeChanged();
    void autoPrunesChanged();
    void weeklySafeCleanChanged();
    void monthlyReportChanged();

private:
    bool changeBool(bool& field, bool value, const char* key, void (CareSettings::*signal)());

    std::shared_ptr<SettingsStore> defaults_;
    std::shared_ptr<Clock> clock_;
    std::function<void()> proactiveChanged_;

    bool smartScan_ = true;
    bool cleanupReminders_ = true;
    bool showsCleanupBadge_ = true;
    bool autoPrunes_ = true;
    bool weeklySafeClean_ = false;
    bool monthlyReport_ = false;
};

} // namespace korvane::desktop
