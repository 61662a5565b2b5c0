/*
 * Makes the Smart Care page already bound to its features, and sets up the window's care
 * presentation with its settings and quit requests wired up.
 */
#include "Views/Shell/Screens.hpp"

#include "Views/SmartCare/CareBinding.hpp"

#include <QCoreApplication>
#include <QMainWindow>

namespace korvane::desktop {

QWidget* makeSmartCareScreen(CareFeature& care, AutopilotFeature& autopilot, ComputerFeature& computer,
                             ReliefFeature& relief, NavigationFeature& navigation, AppSettings& settings,
                             std::shared_ptr<Clock> clock, QWidget* parent)
{
    // The locale's first day of the week decides how the calendar cuts weeks.
    auto* view = new SmartCareView(careCalendar(QLocale().firstDayOfWeek()), QLocale(), parent);
    bindSmartCare(*view, care, autopilot, computer, relief, navigation, settings, std::move(clock));
    return view;
}

void installCareBinding(const AppFeatures& features, QMainWindow& window, std::function<void()> openSettings)
{
    auto* care = new CareBinding(features, window, features.clock);
    QObject::connect(care, &CareBinding::settingsRequested, care, std::move(openSettings));
    // Queued, so the quit runs from the event loop after the code that emitted the request has
    // returned.
    QObject::connect(care, &CareBinding::quitRequested, care, [] { QCoreApplication::quit(); },
                     Qt::QueuedConnection);
}

} // namespace korvane::desktop
