#include "Views/Shell/Screens.hpp"

#include "App/AppModel.hpp"
#include "Views/DeveloperData/DevDataCleanDialog.hpp"
#include "Views/DeveloperData/DeveloperDataPage.hpp"
#include "Views/DeveloperData/DevDataWidgets.hpp"


#include <QMainWindow>
#include <QPointer>

#include <memory>

namespace korvane::desktop {

QWidget* makeDeveloperDataScreen(AppModel& model, QWidget* parent)
{
    auto* page = new DeveloperDataPage(parent);
    auto& devdata = model.developerData();
    auto& relief = model.relief();

    auto feedMeasurements = [page, &devdata] { page->setMeasurements(devdata.measurements()); };
    auto feedScanning = [page, &devdata] { page->setScanning(devdata.isScanning(), devdata.lastScannedAt()); };
    auto feedGrowth = [page, &devdata] { page->setGrowth(devdata.growth()); };
    auto feedChoice = [page, &devdata] { page->setCleanChoice(devdata.cleanChoice()); };
    auto feedSelection = [page, &devdata] { page->setSelection(devdata.selection()); };
    auto feedMode = [page, &devdata] { page->setViewMode(devdata.viewMode()); };
    auto feedMemory = [page, &devdata] { page->setMemory(devdata.memory()); };
    auto feedTrash = [page, &model] { page->setTrash(model.cleanupFeature().trashedBytes(), model.cleanupFeature().isEmptyingTrash()); };
    auto feedRelief = [page, &relief] { page->setReliefRunning(relief.isBusy()); };
    auto feedInspector = [page, &model] { page->setInspectorPresented(model.navigation().isInspectorPresented()); };

    QObject::connect(&devdata, &DeveloperDataController::measurementsChanged, page, feedMeasurements);
    QObject::connect(&devdata, &DeveloperDataController::isScanningChanged, page, feedScanning);
    QObject::connect(&devdata, &DeveloperDataController::lastScannedAtChanged, page, feedScanning);
    QObject::connect(&devdata, &DeveloperDataController::growthChanged, page, feedGrowth);
    QObject::connect(&devdata, &DeveloperDataController::cleanChoiceChanged, page, feedChoice);
    QObject::connect(&devdata, &DeveloperDataController::selectionChanged, page, feedSelection);
    QObject::connect(&devdata, &DeveloperDataController::viewModeChanged, page, feedMode);
    QObject::connect(&devdata, &DeveloperDataController::memoryChanged, page, feedMemory);
    QObject::connect(&model.cleanupFeature(), &CleanupFeature::trashedBytesChanged, page, feedTrash);
    QObject::connect(&model.cleanupFeature(), &CleanupFeature::isEmptyingTrashChanged, page, feedTrash);
    QObject::connect(&relief, &ReliefController::isBusyChanged, page, feedRelief);
    QObject::connect(&model.navigation(), &NavigationFeature::isInspectorPresentedChanged, page, feedInspector);

    QObject::connect(page, &DeveloperDataPage::cleanChoiceRequested, &devdata,
                     [&devdata](const std::set<std::string>& choice) { devdata.setCleanChoice(choice); });
    QObject::connect(page, &DeveloperDataPage::selectionRequested, &devdata,
                     [&devdata](const std::string& id) { devdata.setSelection(id); });
    QObject::connect(page, &DeveloperDataPage::inspectorRequested, &model,
                     [&model] { model.navigation().setInspectorPresented(true); });
    QObject::connect(page, &DeveloperDataPage::viewModeRequested, &devdata, &DeveloperDataController::setViewMode);
    QObject::connect(page, &DeveloperDataPage::refreshRequested, &devdata, &DeveloperDataController::refresh);
    QObject::connect(page, &DeveloperDataPage::cleanRequested, &model.developerDataFeature(), &DeveloperDataFeature::cleanDeveloperData);
    QObject::connect(page, &DeveloperDataPage::reviewRequested, &model,
                     [&model, &devdata](const std::string& id, devdata::DevDataCleanLevel level) {
                         for (const auto& measurement : devdata.measurements()) {
                             if (measurement.id() != id) continue;
                             if (auto plan = DevDataCleaningPlan::target(measurement, level, SystemClock::shared()->now()))
                                 model.developerDataFeature().reviewDeveloperDataCleanup(*plan);
                             return;
                         }
                     });
    QObject::connect(page, &DeveloperDataPage::showInFileManagerRequested, &model, [&model](const QStringList& paths) {
        std::vector<std::string> items;
        for (const auto& path : paths) items.push_back(path.toStdString());
        model.developerDataFeature().showInFileManager(items);
    });
    QObject::connect(page, &DeveloperDataPage::emptyTrashRequested, &model.cleanupFeature(), &CleanupFeature::emptyKorvaneTrash);

    // Measuring starts by itself when the page comes on screen and the last measurement is stale.
    // The rows judge their plans by the time the page last came on screen.
    onAppearance(page, [page, &devdata] {
        const auto now = SystemClock::shared()->now();
        page->setNow(now);
        devdata.refreshIfStale(now);
    });

    feedMode();
    feedGrowth();
    feedChoice();
    feedSelection();
    feedMemory();
    feedTrash();
    feedRelief();
    feedInspector();
    feedScanning();
    page->setNow(SystemClock::shared()->now());
    feedMeasurements();
    return page;
}

void installDeveloperDataPresentation(AppModel& model, QMainWindow& window)
{
    // The sheet shown for the model's current cleaning, if any.
    auto shown = std::make_shared<QPointer<DevDataCleanDialog>>();
    auto present = [&model, &window, shown] {
        auto* session = model.developerDataFeature().devDataCleaning();
        if (*shown && (*shown)->session() == session && session) return;
        if (*shown) {
            (*shown)->hide();
            (*shown)->deleteLater();
            *shown = nullptr;
        }
        if (!session) return;
        auto* dialog = new DevDataCleanDialog(*session, &window);
        QObject::connect(dialog, &DevDataCleanDialog::dismissRequested, &model.developerDataFeature(), &DeveloperDataFeature::closeDevDataCleaning);
        QObject::connect(dialog, &DevDataCleanDialog::checkAgainRequested, &model.developerDataFeature(),
                         &DeveloperDataFeature::checkDevDataCleaningAgain);
        *shown = dialog;
        dialog->open();
    };
    QObject::connect(&model.developerDataFeature(), &DeveloperDataFeature::devDataCleaningChanged, &window, present);
    present();
}

} // namespace korvane::desktop
