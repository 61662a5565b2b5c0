#include "App/AppSettings.hpp"

#include "Models/Logging.hpp"


#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>

namespace korvane::desktop {

namespace {

constexpr const char* terminalKey = "Korvane.terminalBundleID";
constexpr const char* scanOnLaunchKey = "Korvane.scanOnLaunch";
constexpr const char* showsMenuBarExtraKey = "Korvane.showsMenuBarExtra";
constexpr const char* watchesDiskKey = "Korvane.watchesDisk";
constexpr const char* smartScanKey = "Korvane.smartScan";
constexpr const char* cleanupRemindersKey = "Korvane.cleanupReminders";
constexpr const char* dockBadgeKey = "Korvane.dockBadge";
constexpr const char* autoPrunesKey = "Korvane.autoPrunes";
constexpr const char* weeklySafeCleanKey = "Korvane.weeklySafeClean";
constexpr const char* weeklySafeCleanLastRunKey = "Korvane.weeklySafeClean.lastRun";
constexpr const char* monthlyReportKey = "Korvane.monthlyReport";
constexpr const char* monthlyReportLastMonthKey = "Korvane.monthlyReport.lastMonth";
constexpr const char* lowThresholdKey = "Korvane.lowThresholdGB";
constexpr const char* criticalThresholdKey = "Korvane.criticalThresholdGB";
constexpr const char* pinsKey = "Korvane.pinsFreeSpaceInMenuBar";
constexpr const char* appearanceKey = "Korvane.appearance";

} // namespace

AppSettings::AppSettings(std::shared_ptr<SettingsStore> defaults, Workspace workspace,
                         std::shared_ptr<LoginItemControlling> loginItem, std::shared_ptr<Clock> clock,
                         AppearanceApplier applyAppearance, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), workspace_(std::move(workspace)),
      loginItem_(std::move(loginItem)), clock_(std::move(clock)), applyAppearance_(std::move(applyAppearance))
{
    if (!defaults_) defaults_ = std::make_shared<InMemorySettingsStore>();
    if (!workspace_) workspace_ = &AppSettings::findOnSearchPath;
    if (!loginItem_) loginItem_ = std::make_shared<SystemLoginItem>();
    if (!clock_) clock_ = SystemClock::shared();
    if (!applyAppearance_) applyAppearance_ = [](Appearance) {};

    const auto& store = *defaults_;
    terminalBundleID_ = store.stringValue(terminalKey).value_or(defaultTerminal);
    // Strict: only a stored Boolean counts; anything else is the default, on.
    scanOnLaunch_ = store.boolValue(scanOnLaunchKey).value_or(true);
    watchesDisk_ = store.boolValue(watchesDiskKey).value_or(true);
    smartScan_ = store.boolValue(smartScanKey).value_or(true);
    cleanupReminders_ = store.boolValue(cleanupRemindersKey).value_or(true);
    showsCleanupBadge_ = store.boolValue(dockBadgeKey).value_or(true);
    autoPrunes_ = store.boolValue(autoPrunesKey).value_or(true);
    // Plain: what is not a stored true is off.
    showsMenuBarExtra_ = store.boolValue(showsMenuBarExtraKey).value_or(false);
    weeklySafeClean_ = store.boolValue(weeklySafeCleanKey).value_or(false);
    monthlyReport_ = store.boolValue(monthlyReportKey).value_or(false);
    pinsFreeSpaceInMenuBar_ = store.boolValue(pinsKey).value_or(false);
    const double low = store.doubleValue(lowThresholdKey).value_or(20);
    const double critical = store.doubleValue(criticalThresholdKey).value_or(8);
    // Ordered for this run only; the stored values stay as they are.
    lowThresholdGB_ = std::max(low, critical);
    criticalThresholdGB_ = std::min(low, critical);
    appearance_ = appearanceFrom(store.stringValue(appearanceKey).value_or(""));
    opensAtLogin_ = loginItem_->isEnabled();
}

const std::vector<AppSettings::Terminal>& AppSettings::terminals()
{
    static const std::vector<Terminal> table{
        {"x-terminal-emulator", "Terminal"}, {"gnome-terminal", "GNOME Terminal"}, {"konsole", "Konsole"},
        {"kitty", "kitty"},                   {"alacritty", "Alacritty"},           {"wezterm", "WezTerm"},
        {"foot", "foot"},                     {"xterm", "XTerm"},
    };
    return table;
}

std::vector<std::string> AppSettings::appearanceRawValues() { return {"system", "light", "dark"}; }

std::string AppSettings::rawValue(Appearance appearance)
{
    switch (appearance) {
    case Appearance::light: return "light";
    case Appearance::dark: return "dark";
    case Appearance::system: break;
    }
    return "system";
}

AppSettings::Appearance AppSettings::appearanceFrom(const std::string& raw)
{
    if (raw == "light") return Appearance::light;
    if (raw == "dark") return Appearance::dark;
    return Appearance::system;
}

std::optional<std::string> AppSettings::findOnSearchPath(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos) return std::nullopt;
    const char* path = std::getenv("PATH");
    std::string entries = path ? path : "/usr/local/bin:/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= entries.size()) {
        const auto end = std::min(entries.find(':', start), entries.size());
        const auto folder = entries.substr(start, end - start);
        start = end + 1;
        if (folder.empty() || folder.front() != '/') continue;
        const auto candidate = folder + "/" + name;
        struct stat info {};
        if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

std::string AppSettings::monthKey(records::Date date)
{
    const auto seconds = static_cast<std::time_t>(date.unixTime());
    std::tm local {};
    ::localtime_r(&seconds, &local);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d", local.tm_year + 1900, local.tm_mon + 1);
    return text;
}

bool AppSettings::changeBool(bool& field, bool value, const char* key, void (AppSettings::*signal)())
{
    if (field == value) return false;
    field = value;
    defaults_->setBool(key, value);
    emit(this->*signal)();
    return true;
}

void AppSettings::proactiveChanged() const
{
    if (onProactiveChange_) onProactiveChange_();
}

void AppSettings::setTerminalBundleID(const std::string& value)
{
    if (terminalBundleID_ == value) return;
    terminalBundleID_ = value;
    defaults_->setString(terminalKey, value);
    emit terminalBundleIDChanged();
}

void AppSettings::setScanOnLaunch(bool value)
{
    changeBool(scanOnLaunch_, value, scanOnLaunchKey, &AppSettings::scanOnLaunchChanged);
}

void AppSettings::setShowsMenuBarExtra(bool value)
{
    changeBool(showsMenuBarExtra_, value, showsMenuBarExtraKey, &AppSettings::showsMenuBarExtraChanged);
}

void AppSettings::setWatchesDisk(bool value)
{
    if (changeBool(watchesDisk_, value, watchesDiskKey, &AppSettings::watchesDiskChanged)) proactiveChanged();
}

void AppSettings::setSmartScan(bool value)
{
    if (changeBool(smartScan_, value, smartScanKey, &AppSettings::smartScanChanged)) proactiveChanged();
}

void AppSettings::setCleanupReminders(bool value)
{
    changeBool(cleanupReminders_, value, cleanupRemindersKey, &AppSettings::cleanupRemindersChanged);
}

void AppSettings::setShowsCleanupBadge(bool value)
{
    if (changeBool(showsCleanupBadge_, value, dockBadgeKey, &AppSettings::showsCleanupBadgeChanged))
        proactiveChanged();
}

void AppSettings::setAutoPrunes(bool value)
{
    if (changeBool(autoPrunes_, value, autoPrunesKey, &AppSettings::autoPrunesChanged)) proactiveChanged();
}

void AppSettings::setWeeklySafeClean(bool value)
{
    if (weeklySafeClean_ == value) return;
    weeklySafeClean_ = value;
    std::vector<SettingsChange> changes{{weeklySafeCleanKey, SettingsStore::Json(value)}};
    // The first weekly clean waits for the slot after the moment it was turned on.
    if (value) changes.push_back({weeklySafeCleanLastRunKey, SettingsStore::Json(clock_->now().unixTime())});
    defaults_->apply(changes);
    emit weeklySafeCleanChanged();
}

void AppSettings::setMonthlyReport(bool value)
{
    if (monthlyReport_ == value) return;
    monthlyReport_ = value;
    std::vector<SettingsChange> changes{{monthlyReportKey, SettingsStore::Json(value)}};
    // No report for the month in which it was turned on.
    if (value) changes.push_back({monthlyReportLastMonthKey, SettingsStore::Json(monthKey(clock_->now()))});
    defaults_->apply(changes);
    emit monthlyReportChanged();
}

void AppSettings::setLowThresholdGB(double value)
{
    if (lowThresholdGB_ == value) return;
    lowThresholdGB_ = value;
    defaults_->setDouble(lowThresholdKey, value);
    emit lowThresholdGBChanged();
    if (criticalThresholdGB_ > value) setCriticalThresholdGB(value);
    proactiveChanged();
}

void AppSettings::setCriticalThresholdGB(double value)
{
    if (criticalThresholdGB_ == value) return;
    criticalThresholdGB_ = value;
    defaults_->setDouble(criticalThresholdKey, value);
    emit criticalThresholdGBChanged();
    if (value > lowThresholdGB_) setLowThresholdGB(value);
    proactiveChanged();
}

void AppSettings::setPinsFreeSpaceInMenuBar(bool value)
{
    changeBool(pinsFreeSpaceInMenuBar_, value, pinsKey, &AppSettings::pinsFreeSpaceInMenuBarChanged);
}

void AppSettings::setAppearance(Appearance value)
{
    if (appearance_ == value) return;
    appearance_ = value;
    defaults_->setString(appearanceKey, rawValue(value));
    emit appearanceChanged();
    applyAppearance_(value);
}

void AppSettings::applyStoredAppearance() const { applyAppearance_(appearance_); }

void AppSettings::setOpensAtLogin(bool value)
{
    if (value == opensAtLogin_) return;
    try {
        loginItem_->setEnabled(value);
        setLoginItemProblem(std::nullopt);
        qCInfo(settingsLog, "open at login %s", value ? "on" : "off");
    } catch (const std::exception& error) {
        qCWarning(settingsLog, "open at login not changed: %s", error.what());
        setLoginItemProblem(std::string(error.what()));
    }
    setOpensAtLoginValue(loginItem_->isEnabled());
}

void AppSettings::setLoginItemProblem(std::optional<std::string> value)
{
    if (loginItemProblem_ == value) return;
    loginItemProblem_ = std::move(value);
    emit loginItemProblemChanged();
}

void AppSettings::setOpensAtLoginValue(bool value)
{
    if (opensAtLogin_ == value) return;
    opensAtLogin_ = value;
    emit opensAtLoginChanged();
}

std::vector<AppSettings::Terminal> AppSettings::installedTerminals() const
{
    std::vector<Terminal> out;
    for (const auto& row : terminals())
        if (workspace_(row.bundleID)) out.push_back(row);
    return out;
}

std::optional<AppSettings::ResolvedTerminal> AppSettings::resolvedTerminal() const
{
    if (auto program = workspace_(terminalBundleID_)) {
        for (const auto& row : terminals())
            if (row.bundleID == terminalBundleID_) return ResolvedTerminal{*program, row.displayName};
        return ResolvedTerminal{*program, terminalBundleID_};
    }
    // Else the desktop's own choice: $TERMINAL, then the table in order.
    if (const char* variable = std::getenv("TERMINAL"); variable && *variable) {
        std::string name = variable;
        if (auto slash = name.rfind('/'); slash != std::string::npos) name = name.substr(slash + 1);
        if (auto program = workspace_(name)) return ResolvedTerminal{*program, name};
    }
    for (const auto& row : terminals())
        if (auto program = workspace_(row.bundleID)) return ResolvedTerminal{*program, row.displayName};
    return std::nullopt;
}

} // namespace korvane::desktop
