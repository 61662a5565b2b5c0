#include "Views/Shell/Screens.hpp"

#include "App/AppModel.hpp"
#include "Views/SmartCare/CareBinding.hpp"

#include <QCoreApplication>
#include <QMainWindow>

namespace korvane::desktop {

QWidget* makeSmartCareScreen(AppModel& model, QWidget* parent)
{
    auto* view = new SmartCareView(careCalendar(QLocale().firstDayOfWeek()), QLocale(), parent);
    bindSmartCare(*view, model, SystemClock::shared());
    return view;
}

void installCarePresentation(AppModel& model, QMainWindow& window, std::function<void()> openSettings)
{
    auto* care = new CarePresentation(model, window);
    QObject::connect(care, &CarePresentation::settingsRequested, care, std::move(openSettings));
    QObject::connect(care, &CarePresentation::quitRequested, care, [] { QCoreApplication::quit(); },
                     Qt::QueuedConnection);
}

} // namespace korvane::desktop
