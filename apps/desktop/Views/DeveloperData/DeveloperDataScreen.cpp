#include "Views/Shell/Screens.hpp"

#include "App/AppModel.hpp"
#include "Views/DeveloperData/DeveloperDataPage.hpp"

namespace korvane::desktop {

QWidget* makeDeveloperDataScreen(AppModel& model, QWidget* parent)
{
    auto* page = new DeveloperDataPage(parent);
    auto& devdata = model.developerData();
    auto feed = [page, &devdata] {
        page->setMeasurements(devdata.measurements());
        page->setScanning(devdata.isScanning(), devdata.lastScannedAt());
    };
    QObject::connect(&devdata, &DeveloperDataController::measurementsChanged, page, feed);
    QObject::connect(&devdata, &DeveloperDataController::isScanningChanged, page, feed);
    feed();
    return page;
}

void installDeveloperDataPresentation(AppModel&, QMainWindow&) {}

} // namespace korvane::desktop
