#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>
#include <QString>

#include "Services/Clock.hpp"
#include "Services/LoginItem.hpp"
#include "Services/SettingsStore.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// The user's preferences: read once from the settings store, each written back when, and only when,
// its value changes; the ones that drive background work then call the model back. Also the login
// item, the appearance and the terminal to open projects in. Main thread only.
class AppSettings final : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString terminalBundleID READ terminalBundleIDText NOTIFY terminalBundleIDChanged)
    Q_PROPERTY(bool scanOnLaunch READ scanOnLaunch WRITE setScanOnLaunch NOTIFY scanOnLaunchChanged)
    Q_PROPERTY(bool showsMenuBarExtra READ showsMenuBarExtra WRITE setShowsMenuBarExtra NOTIFY showsMenuBarExtraChanged)
    Q_PROPERTY(bool watchesDisk READ watchesDisk WRITE setWatchesDisk NOTIFY watchesDiskChanged)
    Q_PROPERTY(bool smartScan READ smartScan WRITE setSmartScan NOTIFY smartScanChanged)
    Q_PROPERTY(bool cleanupReminders READ cleanupReminders WRITE setCleanupReminders NOTIFY cleanupRemindersChanged)
    Q_PROPERTY(bool showsCleanupBadge READ showsCleanupBadge WRITE setShowsCleanupBadge NOTIFY showsCleanupBadgeChanged)
    Q_PROPERTY(bool autoPrunes READ autoPrunes WRITE setAutoPrunes NOTIFY autoPrunesChanged)
    Q_PROPERTY(bool weeklySafeClean READ weeklySafeClean WRITE setWeeklySafeClean NOTIFY weeklySafeCleanChanged)
    Q_PROPERTY(bool monthlyReport READ monthlyReport WRITE setMonthlyReport NOTIFY monthlyReportChanged)
    Q_PROPERTY(double lowThresholdGB READ lowThresholdGB WRITE setLowThresholdGB NOTIFY lowThresholdGBChanged)
    Q_PROPERTY(double criticalThresholdGB READ criticalThresholdGB WRITE setCriticalThresholdGB NOTIFY criticalThresholdGBChanged)
    Q_PROPERTY(bool pinsFreeSpaceInMenuBar READ pinsFreeSpaceInMenuBar WRITE setPinsFreeSpaceInMenuBar NOTIFY pinsFreeSpaceInMenuBarChanged)
    Q_PROPERTY(bool opensAtLogin READ opensAtLogin NOTIFY opensAtLoginChanged)
    Q_PROPERTY(QString loginItemProblem READ loginItemProblemText NOTIFY loginItemProblemChanged)

public:
    enum class Appearance { system, light, dark };

    // A terminal the settings offer: `bundleID` is the program's name on the search path.
    struct Terminal {
        std::string bundleID;
        std::string displayName;
        bool operator==(const Terminal&) const = default;
    };

    // A terminal found on this computer.
    struct ResolvedTerminal {
        std::string program;
        std::string displayName;
        bool operator==(const ResolvedTerminal&) const = default;
    };

    // Finds an installed program by name: its absolute path, or nothing.
    using Workspace = std::function<std::optional<std::string>(const std::string& name)>;
    using AppearanceApplier = std::function<void(Appearance)>;

    static constexpr const char* defaultTerminal = "x-terminal-emulator";

    // Reads every preference; writes nothing. Absent collaborators are the production ones: the
    // search path, the autostart entry, the system clock; the appearance goes where the views' layer
    // says (kvApplyAppearanceToTheme), and nowhere when none is given.
    AppSettings(std::shared_ptr<SettingsStore> defaults, Workspace workspace = {},
                std::shared_ptr<LoginItemControlling> loginItem = {}, std::shared_ptr<Clock> clock = {},
                AppearanceApplier applyAppearance = {}, QObject* parent = nullptr);

    // The rows offered, in order; the first stands for the desktop's default terminal.
    static const std::vector<Terminal>& terminals();
    static std::vector<std::string> appearanceRawValues();
    static std::string rawValue(Appearance appearance);
    // Exactly a raw value; anything else is `system`.
    static Appearance appearanceFrom(const std::string& raw);
    // Looks `name` up on $PATH (absolute entries only): an executable regular file.
    static std::optional<std::string> findOnSearchPath(const std::string& name);
    // "YYYY-MM" of `date` in the local calendar.
    static std::string monthKey(records::Date date);

    const std::string& terminalBundleID() const { return terminalBundleID_; }
    QString terminalBundleIDText() const { return QString::fromStdString(terminalBundleID_); }
    bool scanOnLaunch() const { return scanOnLaunch_; }
    bool showsMenuBarExtra() const { return showsMenuBarExtra_; }
    bool watchesDisk() const { return watchesDisk_; }
    bool smartScan() const { return smartScan_; }
    bool cleanupReminders() const { return cleanupReminders_; }
    bool showsCleanupBadge() const { return showsCleanupBadge_; }
    bool autoPrunes() const { return autoPrunes_; }
    bool weeklySafeClean() const { return weeklySafeClean_; }
    bool monthlyReport() const { return monthlyReport_; }
    double lowThresholdGB() const { return lowThresholdGB_; }
    double criticalThresholdGB() const { return criticalThresholdGB_; }
    bool pinsFreeSpaceInMenuBar() const { return pinsFreeSpaceInMenuBar_; }
    Appearance appearance() const { return appearance_; }
    bool opensAtLogin() const { return opensAtLogin_; }
    const std::optional<std::string>& loginItemProblem() const { return loginItemProblem_; }
    QString loginItemProblemText() const { return QString::fromStdString(loginItemProblem_.value_or("")); }

    void setTerminalBundleID(const std::string& value);
    void setScanOnLaunch(bool value);
    void setShowsMenuBarExtra(bool value);
    void setWatchesDisk(bool value);
    void setSmartScan(bool value);
    void setCleanupReminders(bool value);
    void setShowsCleanupBadge(bool value);
    void setAutoPrunes(bool value);
    void setWeeklySafeClean(bool value);
    void setMonthlyReport(bool value);
    void setLowThresholdGB(double value);
    void setCriticalThresholdGB(double value);
    void setPinsFreeSpaceInMenuBar(bool value);
    void setAppearance(Appearance value);
    // Registers or unregisters at login; the switch then shows what the system did.
    void setOpensAtLogin(bool value);

    void setOnProactiveChange(std::function<void()> callback) { onProactiveChange_ = std::move(callback); }

    // The table's terminals that are installed, in table order.
    std::vector<Terminal> installedTerminals() const;
    // The chosen terminal when installed, else $TERMINAL's, else the first installed of the table, else nothing.
    std::optional<ResolvedTerminal> resolvedTerminal() const;
    // Applies the stored appearance (at start-up, before the first window shows).
    void applyStoredAppearance() const;

signals:
    void terminalBundleIDChanged();
    void scanOnLaunchChanged();
    void showsMenuBarExtraChanged();
    void watchesDiskChanged();
    void smartScanChanged();
    void cleanupRemindersChanged();
    void showsCleanupBadgeChanged();
    void autoPrunesChanged();
    void weeklySafeCleanChanged();
    void monthlyReportChanged();
    void lowThresholdGBChanged();
    void criticalThresholdGBChanged();
    void pinsFreeSpaceInMenuBarChanged();
    void appearanceChanged();
    void opensAtLoginChanged();
    void loginItemProblemChanged();

private:
    bool changeBool(bool& field, bool value, const char* key, void (AppSettings::*signal)());
    void proactiveChanged() const;
    void setLoginItemProblem(std::optional<std::string> value);
    void setOpensAtLoginValue(bool value);

    std::shared_ptr<SettingsStore> defaults_;
    Workspace workspace_;
    std::shared_ptr<LoginItemControlling> loginItem_;
    std::shared_ptr<Clock> clock_;
    AppearanceApplier applyAppearance_;
    std::function<void()> onProactiveChange_;

    std::string terminalBundleID_;
    bool scanOnLaunch_ = true;
    bool showsMenuBarExtra_ = false;
    bool watchesDisk_ = true;
    bool smartScan_ = true;
    bool cleanupReminders_ = true;
    bool showsCleanupBadge_ = true;
    bool autoPrunes_ = true;
    bool weeklySafeClean_ = false;
    bool monthlyReport_ = false;
    double lowThresholdGB_ = 20;
    double criticalThresholdGB_ = 8;
    bool pinsFreeSpaceInMenuBar_ = false;
    bool opensAtLogin_ = false;
    std::optional<std::string> loginItemProblem_;
    Appearance appearance_ = Appearance::system;
};

} // namespace korvane::desktop
