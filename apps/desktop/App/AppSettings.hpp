#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>
#include <QString>

#include "App/CareSettings.hpp"
#include "App/TerminalChoice.hpp"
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
// item and the appearance; background care's preferences and the terminal to open projects in are
// their own objects, kept here. Main thread only.
class AppSettings final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool scanOnLaunch READ scanOnLaunch WRITE setScanOnLaunch NOTIFY scanOnLaunchChanged)
    Q_PROPERTY(bool showsMenuBarExtra READ showsMenuBarExtra WRITE setShowsMenuBarExtra NOTIFY showsMenuBarExtraChanged)
    Q_PROPERTY(bool watchesDisk READ watchesDisk WRITE setWatchesDisk NOTIFY watchesDiskChanged)
    Q_PROPERTY(double lowThresholdGB READ lowThresholdGB WRITE setLowThresholdGB NOTIFY lowThresholdGBChanged)
    Q_PROPERTY(double criticalThresholdGB READ criticalThresholdGB WRITE setCriticalThresholdGB NOTIFY criticalThresholdGBChanged)
    Q_PROPERTY(bool pinsFreeSpaceInMenuBar READ pinsFreeSpaceInMenuBar WRITE setPinsFreeSpaceInMenuBar NOTIFY pinsFreeSpaceInMenuBarChanged)
    Q_PROPERTY(bool opensAtLogin READ opensAtLogin NOTIFY opensAtLoginChanged)
    Q_PROPERTY(QString loginItemProblem READ loginItemProblemText NOTIFY loginItemProblemChanged)

public:
    enum class Appearance { system, light, dark };

    // Finds an installed program by name: its absolute path, or nothing.
    using Workspace = TerminalChoice::Workspace;
    using AppearanceApplier = std::function<void(Appearance)>;

    // Reads every preference; writes nothing. Absent collaborators are the production ones: the
    // search path, the autostart entry, the system clock; the appearance goes where the views' layer
    // says (kvApplyAppearanceToTheme), and nowhere when none is given.
    AppSettings(std::shared_ptr<SettingsStore> defaults, Workspace workspace = {},
                std::shared_ptr<LoginItemControlling> loginItem = {}, std::shared_ptr<Clock> clock = {},
                AppearanceApplier applyAppearance = {}, QObject* parent = nullptr);

    static std::string rawValue(Appearance appearance);
    // Exactly a raw value; anything else is `system`.
    static Appearance appearanceFrom(const std::string& raw);

    // Smart scan, reminders, the badge and Autopilot's rules.
    CareSettings& care() const { return *care_; }
    TerminalChoice& terminal() const { return *terminal_; }

    bool scanOnLaunch() const { return scanOnLaunch_; }
    bool showsMenuBarExtra() const { return showsMenuBarExtra_; }
    bool watchesDisk() const { return watchesDisk_; }
    double lowThresholdGB() const { return lowThresholdGB_; }
    double criticalThresholdGB() const { return criticalThresholdGB_; }
    bool pinsFreeSpaceInMenuBar() const { return pinsFreeSpaceInMenuBar_; }
    Appearance appearance() const { return appearance_; }
    bool opensAtLogin() const { return opensAtLogin_; }
    const std::optional<std::string>& loginItemProblem() const { return loginItemProblem_; }
    QString loginItemProblemText() const { return QString::fromStdString(loginItemProblem_.value_or("")); }

    void setScanOnLaunch(bool value);
    void setShowsMenuBarExtra(bool value);
    void setWatchesDisk(bool value);
    void setLowThresholdGB(double value);
    void setCriticalThresholdGB(double value);
    void setPinsFreeSpaceInMenuBar(bool value);
    void setAppearance(Appearance value);
    // Registers or unregisters at login; the switch then shows what the system did.
    void setOpensAtLogin(bool value);

    void setOnProactiveChange(std::function<void()> callback) { onProactiveChange_ = std::move(callback); }

    // Applies the stored appearance (at start-up, before the first window shows).
    void applyStoredAppearance() const;

signals:
    void scanOnLaunchChanged();
    void showsMenuBarExtraChanged();
    void watchesDiskChanged();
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
    std::shared_ptr<LoginItemControlling> loginItem_;
    std::shared_ptr<Clock> clock_;
    AppearanceApplier applyAppearance_;
    std::function<void()> onProactiveChange_;
    std::unique_ptr<TerminalChoice> terminal_;
    std::unique_ptr<CareSettings> care_;

    bool scanOnLaunch_ = true;
    bool showsMenuBarExtra_ = false;
    bool watchesDisk_ = true;
    double lowThresholdGB_ = 20;
    double criticalThresholdGB_ = 8;
    bool pinsFreeSpaceInMenuBar_ = false;
    bool opensAtLogin_ = false;
    std::optional<std::string> loginItemProblem_;
    Appearance appearance_ = Appearance::system;
};

} // namespace korvane::desktop
