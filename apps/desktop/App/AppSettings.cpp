/*
 * Loads the preferences from the settings store into fields once, at construction, and from then
 * on answers reads from those fields. A setter that finds a real change updates the field, writes
 * the store and then emits the signal, so a slot reading the getter sees the new value. Changes to
 * disk watching, to the thresholds and to the care settings also reach the single callback set
 * through `setOnProactiveChange`. The login item works the other way round: the system is changed
 * first and the field follows what it reports.
 */
#include "App/AppSettings.hpp"

#include "Models/Logging.hpp"


#include <stdexcept>

namespace korvane::desktop {

namespace {

constexpr const char* scanOnLaunchKey = "Korvane.scanOnLaunch";
constexpr const char* showsMenuBarExtraKey = "Korvane.showsMenuBarExtra";
constexpr const char* watchesDiskKey = "Korvane.watchesDisk";
constexpr const char* lowThresholdKey = "Korvane.lowThresholdGB";
constexpr const char* criticalThresholdKey = "Korvane.criticalThresholdGB";
constexpr const char* pinsKey = "Korvane.pinsFreeSpaceInMenuBar";
constexpr const char* appearanceKey = "Korvane.appearance";

} // namespace

AppSettings::AppSettings(std::shared_ptr<SettingsStore> defaults, Workspace workspace,
                         std::shared_ptr<LoginItemControlling> loginItem, std::shared_ptr<Clock> clock,
                         AppearanceApplier applyAppearance, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults)), loginItem_(std::move(loginItem)), clock_(std::move(clock)),
      applyAppearance_(std::move(applyAppearance))
{
    // The fallbacks come before everything else, because the objects built below take these
    // pointers and later code calls them without a null check. The in-memory store keeps nothing
    // beyond this run.
    if (!defaults_) defaults_ = std::make_shared<InMemorySettingsStore>();
    if (!loginItem_) loginItem_ = std::make_shared<SystemLoginItem>();
    if (!clock_) clock_ = SystemClock::shared();
    if (!applyAppearance_) applyAppearance_ = [](Appearance) {};
    terminal_ = std::make_unique<TerminalChoice>(defaults_, std::move(workspace));
    // The care settings report through this object, so their changes end in the same callback as
    // the ones made here.
    care_ = std::make_unique<CareSettings>(defaults_, clock_, [this] { proactiveChanged(); });

    const auto& store = *defaults_;
    // Strict: only a stored Boolean counts; anything else is the default, on.
    scanOnLaunch_ = store.boolValue(scanOnLaunchKey).value_or(true);
    watchesDisk_ = store.boolValue(watchesDiskKey).value_or(true);
    // Plain: what is not a stored true is off.
    showsMenuBarExtra_ = store.boolValue(showsMenuBarExtraKey).value_or(false);
    pinsFreeSpaceInMenuBar_ = store.boolValue(pinsKey).value_or(false);
    const double low = store.doubleValue(lowThresholdKey).value_or(20);
    const double critical = store.doubleValue(criticalThresholdKey).value_or(8);
    // Ordered for this run only; the stored values stay as they are.
    lowThresholdGB_ = std::max(low, critical);
    // A stored low of 5 and critical of 10 load as low 10 and critical 5, so low is never the
    // smaller of the two.
    criticalThresholdGB_ = std::min(low, critical);
    appearance_ = appearanceFrom(store.stringValue(appearanceKey).value_or(""));
    opensAtLogin_ = loginItem_->isEnabled();
}

std::string AppSettings::rawValue(Appearance appearance)
{
    // `system` leaves the switch and shares the final return, which also gives a value outside the
    // enum a valid name.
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

// Shared body of the Boolean setters. The result tells the caller whether anything changed, so
// follow-up work can be skipped when the same value is set again.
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
    // Only a real change wakes the background work.
    if (changeBool(watchesDisk_, value, watchesDiskKey, &AppSettings::watchesDiskChanged)) proactiveChanged();
}

void AppSettings::setLowThresholdGB(double value)
{
    if (lowThresholdGB_ == value) return;
    lowThresholdGB_ = value;
    defaults_->setDouble(lowThresholdKey, value);
    emit lowThresholdGBChanged();
    // Keeps critical at or below low. With 20 and 8, setting low to 5 stores 5 and then lowers
    // critical to 5 as well. The nested setter calls back too, so one such change runs the
    // proactive callback twice.
    if (criticalThresholdGB_ > value) setCriticalThresholdGB(value);
    proactiveChanged();
}

void AppSettings::setCriticalThresholdGB(double value)
{
    if (criticalThresholdGB_ == value) return;
    criticalThresholdGB_ = value;
    defaults_->setDouble(criticalThresholdKey, value);
    emit criticalThresholdGBChanged();
    // The mirror of the rule in `setLowThresholdGB`. The mutual calls end because each setter has
    // stored its value before calling the other: the two are then equal and neither comparison
    // holds.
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
    // Needs no check, as the constructor puts in a function that does nothing when none is given.
    applyAppearance_(value);
}

void AppSettings::applyStoredAppearance() const { applyAppearance_(appearance_); }

void AppSettings::setOpensAtLogin(bool value)
{
    // Compared with the last state read from the system, so asking for that state again does not
    // touch the login item.
    if (value == opensAtLogin_) return;
    try {
        loginItem_->setEnabled(value);
        setLoginItemProblem(std::nullopt);
        qCInfo(settingsLog, "open at login %s", value ? "on" : "off");
    } catch (const std::exception& error) {
        qCWarning(settingsLog, "open at login not changed: %s", error.what());
        setLoginItemProblem(std::string(error.what()));
    }
    // Read back after success and failure alike: the field takes the state the login item reports,
    // not the one asked for.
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

} // namespace korvane::desktop
