#include "Views/Shell/Screens.hpp"

#include "App/AppModel.hpp"
#include "Views/Apps/AppsView.hpp"

namespace korvane::desktop {

QWidget* makeAppsScreen(AppModel& model, QWidget* parent)
{
    auto* apps = new AppsView(parent);
    auto& mac = model.mac();
    auto feed = [apps, &mac] {
        AppsInputs inputs;
        inputs.inventory = mac.inventory();
        inputs.isReadingApps = mac.isReadingApps();
        inputs.runningApps = mac.runningApps();
        inputs.appSelection = mac.appSelection();
        apps->setInputs(std::move(inputs));
    };
    QObject::connect(&mac, &MacOverviewController::inventoryChanged, apps, feed);
    QObject::connect(&mac, &MacOverviewController::isReadingAppsChanged, apps, feed);
    feed();
    return apps;
}

} // namespace korvane::desktop
