/*
 * Builds the developer-data page and connects it to the features behind it, and separately keeps a
 * cleaning dialog in step with the current cleaning session. Readings flow down to the page
 * through small feed functions, run once at the start and again on the features' change signals.
 * What the user asks flows back up as page signals, which are connected to feature methods. The
 * dialog half works by session id: a new id replaces the dialog, and no id closes it.
 */
#include "Views/Shell/Screens.hpp"

#include "App/CleanupFeature.hpp"
#include "App/DevDataCleaningFeature.hpp"
#include "App/DeveloperDataFeature.hpp"
#include "App/NavigationFeature.hpp"
#include "Views/DeveloperData/DevDataCleanDialog.hpp"
#include "Views/DeveloperData/DevDataCleanSheet.hpp"
#include "Views/DeveloperData/DeveloperDataPage.hpp"
#include "Views/DeveloperData/DevDataWidgets.hpp"


#include <QMainWindow>
#include <QPointer>

#include <memory>

namespace korvane::desktop {

// The features are captured by reference. Each connection names its receiver as context, so Qt
// drops it when either the page or that feature is destroyed.
QWidget* makeDeveloperDataScreen(DeveloperDataFeature& devdata, CleanupFeature& cleanup, NavigationFeature& navigation,
                                 std::shared_ptr<Clock> clock, QWidget* parent)
{
    auto* page = new DeveloperDataPage(parent);

    // Each reading the page was given last; a change passes on only what changed, so a tick
    // never re-applies the measurements.
    auto shown = std::make_shared<std::optional<DeveloperDataReadings>>();
    // On the first run `shown` is empty, so every reading is passed. `was` refers to the stored
    // readings themselves, so they may be overwritten only after the last comparison.
    auto feedReadings = [page, &devdata, shown] {
        auto now = devdata.readings();
        const auto& was = *shown;
        if (!was || was->viewMode != now.viewMode) page->setViewMode(now.viewMode);
        if (!was || was->growth != now.growth) page->setGrowth(now.growth);
        if (!was || was->cleanChoice != now.cleanChoice) page->setCleanChoice(now.cleanChoice);
        if (!was || was->selection != now.selection) page->setSelection(now.selection);
        if (!was || was->memory != now.memory) page->setMemory(now.memory);
        if (!was || was->isScanning != now.isScanning || was->lastScannedAt != now.lastScannedAt)
            page->setScanning(now.isScanning, now.lastScannedAt);
        // Measurements go last, so the page already has the mode, ticks, selection and scan state
        // that belong with them.
        if (!was || was->measurements != now.measurements) page->setMeasurements(now.measurements);
        *shown = std::move(now);
    };
    auto feedTrash = [page, &cleanup] { page->setTrash(cleanup.trashedBytes(), cleanup.isEmptyingTrash()); };
    auto feedRelief = [page, &devdata] { page->setReliefRunning(devdata.isReliefBusy()); };
    auto feedInspector = [page, &navigation] { page->setInspectorPresented(navigation.isInspectorPresented()); };

    using F = DeveloperDataFeature;
    QObject::connect(&devdata, &F::readingsChanged, page, feedReadings);
    QObject::connect(&cleanup, &CleanupFeature::trashedBytesChanged, page, feedTrash);
    QObject::connect(&cleanup, &CleanupFeature::isEmptyingTrashChanged, page, feedTrash);
    QObject::connect(&devdata, &F::reliefBusyChanged, page, feedRelief);
    QObject::connect(&navigation, &NavigationFeature::isInspectorPresentedChanged, page, feedInspector);

    QObject::connect(page, &DeveloperDataPage::cleanChoiceRequested, &devdata,
                     [&devdata](const std::set<std::string>& choice) { devdata.setCleanChoice(choice); });
    QObject::connect(page, &DeveloperDataPage::selectionRequested, &devdata,
                     [&devdata](const std::string& id) { devdata.setSelection(id); });
    QObject::connect(page, &DeveloperDataPage::inspectorRequested, &navigation,
                     [&navigation] { navigation.setInspectorPresented(true); });
    QObject::connect(page, &DeveloperDataPage::viewModeRequested, &devdata, &F::setViewMode);
    QObject::connect(page, &DeveloperDataPage::refreshRequested, &devdata, &F::refresh);
    QObject::connect(page, &DeveloperDataPage::cleanRequested, &devdata, &F::cleanDeveloperData);
    QObject::connect(page, &DeveloperDataPage::reviewRequested, &devdata,
                     [&devdata](const std::string& id, devdata::DevDataCleanLevel level) {
                         devdata.reviewDeveloperDataCleanup(id, level);
                     });
    // The page speaks in QStringList and the feature in std::string, so the paths are converted to
    // UTF-8 here.
    QObject::connect(page, &DeveloperDataPage::showInFileManagerRequested, &devdata, [&devdata](const QStringList& paths) {
        std::vector<std::string> items;
        for (const auto& path : paths) items.push_back(path.toStdString());
        devdata.showInFileManager(items);
    });
    QObject::connect(page, &DeveloperDataPage::emptyTrashRequested, &cleanup, &CleanupFeature::emptyKorvaneTrash);

    // Measuring starts by itself when the page comes on screen and the last measurement is stale.
    // The rows judge their plans by the time the page last came on screen.
    onAppearance(page, [page, &devdata, clock] {
        // The clock is read once, so the rows and the staleness check judge by the same moment.
        const auto now = clock->now();
        page->setNow(now);
        devdata.refreshIfStale(now);
    });

    // The signals report only later changes, so the present values are fed once by hand. The time
    // is set before the readings, so measurements never arrive ahead of it.
    feedTrash();
    feedRelief();
    feedInspector();
    page->setNow(clock->now());
    feedReadings();
    return page;
}

void installDeveloperDataBinding(DevDataCleaningFeature& cleaning, QMainWindow& window)
{
    // The sheet shown for the feature's current cleaning, if any.
    auto shown = std::make_shared<QPointer<DevDataCleanDialog>>();
    auto present = [&cleaning, &window, shown] {
        const auto id = cleaning.sessionID();
        // A repeated signal for the session already on screen leaves its dialog alone, with
        // whatever the user has open in it.
        if (*shown && id && (*shown)->cleaningID() == *id) return;
        // deleteLater keeps the old dialog alive until control is back in the event loop, so a
        // signal of its own that led here can finish first. Hiding it takes it off screen at once.
        if (*shown) {
            (*shown)->hide();
            (*shown)->deleteLater();
            *shown = nullptr;
        }
        if (!id) return;
        // The plan is dereferenced unchecked: a session id must come with a plan.
        auto* dialog = new DevDataCleanDialog(*id, *cleaning.plan(), cleaning.state(), cleaning.log(), &window);
        auto* sheet = dialog->sheet();
        // A sheet on its way out follows nothing of the next cleaning.
        auto current = [&cleaning, id = *id] { return cleaning.sessionID() == id; };
        // The sheet is the context, so the connection ends with it. The log is set before the
        // state, so the sheet has the latest lines when it takes on the new state.
        QObject::connect(&cleaning, &DevDataCleaningFeature::stateChanged, sheet, [&cleaning, sheet, current] {
            if (!current()) return;
            sheet->setLog(cleaning.log());
            sheet->setState(cleaning.state());
        });
        QObject::connect(&cleaning, &DevDataCleaningFeature::logChanged, sheet, [&cleaning, sheet, current] {
            if (current()) sheet->setLog(cleaning.log());
        });
        QObject::connect(dialog, &DevDataCleanDialog::runRequested, &cleaning, [&cleaning, current] {
            if (current()) cleaning.run();
        });
        QObject::connect(dialog, &DevDataCleanDialog::dismissRequested, &cleaning, &DevDataCleaningFeature::close);
        QObject::connect(dialog, &DevDataCleanDialog::freeSpaceRequested, &cleaning, &DevDataCleaningFeature::freeSpaceNow);
        QObject::connect(dialog, &DevDataCleanDialog::checkAgainRequested, &cleaning,
                         &DevDataCleaningFeature::checkAgain);
        *shown = dialog;
        dialog->open();
    };
    QObject::connect(&cleaning, &DevDataCleaningFeature::sessionChanged, &window, present);
    // Shows a session that was already open before the signal was connected.
    present();
}

} // namespace korvane::desktop
