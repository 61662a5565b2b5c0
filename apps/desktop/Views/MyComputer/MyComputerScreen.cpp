#include "Views/Shell/Screens.hpp"

#include "App/AppModel.hpp"
#include "Views/MyComputer/MyComputerView.hpp"

namespace korvane::desktop {

QWidget* makeMyComputerScreen(AppModel& model, QWidget* parent)
{
    auto* computer = new MyComputerView(KVViewMode::map, parent);
    auto& mac = model.mac();
    auto feed = [&model, computer, &mac] {
        MyComputerInputs inputs;
        inputs.measurements = model.developerData().measurements();
        inputs.volume = model.scanner().volumeStorage();
        inputs.map = mac.map();
        inputs.inventory = mac.inventory();
        inputs.progress = mac.progress();
        inputs.isScanning = mac.isScanning();
        inputs.isMeasuringDeveloperData = model.developerData().isScanning();
        inputs.smartScan = model.settings().smartScan();
        inputs.lastScannedAt = mac.lastScannedAt();
        inputs.paths = mac.paths();
        computer->setInputs(std::move(inputs));
    };
    QObject::connect(&mac, &MacOverviewController::mapChanged, computer, feed);
    QObject::connect(&mac, &MacOverviewController::inventoryChanged, computer, feed);
    QObject::connect(&mac, &MacOverviewController::progressChanged, computer, feed);
    QObject::connect(&mac, &MacOverviewController::isScanningChanged, computer, feed);
    QObject::connect(&model.scanner(), &ScanController::volumeStorageChanged, computer, feed);
    QObject::connect(&model.developerData(), &DeveloperDataController::measurementsChanged, computer, feed);
    QObject::connect(computer, &MyComputerView::appeared, computer,
                     [&model] { model.mac().refreshIfStale(SystemClock::shared()->now()); });
    QObject::connect(computer, &MyComputerView::measureAgainRequested, computer, [&model] { model.mac().refresh(); });
    feed();
    return computer;
}

} // namespace korvane::desktop
