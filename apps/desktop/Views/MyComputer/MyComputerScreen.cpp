/*
 * Builds the My Computer page and joins it to the application's features in both directions. Model
 * values are gathered into one MyComputerInputs, which the page takes whole, and the page's
 * signals become calls on the computer and navigation features. A change in the model does not
 * touch the page at once: it starts a zero-delay timer, whose timeout reads all the values again.
 * The connections hold references to the features and the settings, so these must outlive the
 * page.
 */
#include "Views/Shell/Screens.hpp"

#include "App/AppSettings.hpp"
#include "App/CleanupFeature.hpp"
#include "App/ComputerFeature.hpp"
#include "App/NavigationFeature.hpp"
#include "App/ReliefFeature.hpp"
#include "Presentation/ComputerMap.hpp"
#include "Views/MyComputer/MyComputerView.hpp"


#include <QClipboard>
#include <QGuiApplication>
#include <QTimer>

namespace korvane::desktop {

namespace {

// Reads each feature at the moment of the call and returns values, so the page draws from one
// consistent set. `now` decides which days the free space history covers, and with that which
// cleanup receipts can get a marker.
MyComputerInputs inputsOf(const ComputerFeature& computer, const ReliefFeature& relief, const AppSettings& settings,
                          const std::vector<records::CleanupReceipt>& receipts, records::Date now)
{
    MyComputerInputs inputs;
    inputs.plan = computer.computerPlan();
    inputs.selection = computer.computerSelection();
    auto developerData = computer.developerData();
    const auto scan = computer.scanState();
    // Only the measurements are moved out of the local copy; isMeasuring is read from the same
    // copy further down and is unaffected.
    inputs.measurements = std::move(developerData.measurements);
    inputs.volume = computer.diskState().scannedVolume;
    inputs.breakdown = computer.diskBreakdown();
    inputs.map = computer.map();
    inputs.inventory = computer.inventory();
    inputs.progress = computer.progress();
    inputs.isScanning = scan.isScanning;
    inputs.isMeasuringDeveloperData = developerData.isMeasuring;
    inputs.isCleanUpRunning = relief.phase() == ReliefPhase::running;
    inputs.smartScan = settings.care().smartScan();
    inputs.lastScannedAt = scan.lastScannedAt;
    inputs.freeSeries = computer.freeSpaceHistory();
    // Marks go on the days the chart draws.
    const auto history = MyComputer::freeSpaceCard(inputs.freeSeries, now).history;
    inputs.markers = ComputerMap::cleanupMarkers(receipts, history, ComputerMap::MarkerCalendar::local());
    // The thresholds are judged against the disk's total size, so without a scanned volume no
    // level is computed.
    if (inputs.volume)
        inputs.warningLevel =
            MyComputer::warningLevel(settings.lowThresholdGB(), settings.criticalThresholdGB(), inputs.volume->totalBytes);
    inputs.paths = computer.paths();
    inputs.hasHomebrew = computer.hasHomebrew();
    inputs.hasFullDiskAccess = computer.hasFullDiskAccess();
    return inputs;
}

} // namespace

// The page belongs to `parent` and the timer to the page, so both go with their owner and the
// connections end with them.
QWidget* makeMyComputerScreen(ComputerFeature& computer, ReliefFeature& relief, NavigationFeature& navigation,
                              CleanupFeature& cleanup, AppSettings& settings, std::shared_ptr<Clock> clock,
                              QWidget* parent)
{
    auto* page = new MyComputerView(computer.myComputerMode(), parent);
    // Captures references and the shared clock, not values: each call reads the model as it is
    // then. The copied shared_ptr keeps the clock alive for as long as the page can ask.
    const auto inputs = [&computer, &relief, &settings, &cleanup, clock] {
        return inputsOf(computer, relief, settings, cleanup.receipts(), clock->now());
    };

    // Several of the model's values change together (a finished walk, a run's end); the page is drawn once for them.
    auto* pending = new QTimer(page);
    // Starting a running single-shot timer only restarts it. Four signals sent in one turn of the
    // event loop therefore give four starts, one timeout and one redraw.
    pending->setSingleShot(true);
    pending->setInterval(0);
    QObject::connect(pending, &QTimer::timeout, page, [inputs, page] { page->setInputs(inputs()); });
    const auto changed = [pending] { pending->start(); };
    using C = ComputerFeature;
    for (auto signal : {&C::mapChanged, &C::inventoryChanged, &C::progressChanged, &C::scanStateChanged,
                        &C::planSelectionChanged, &C::planInputsChanged, &C::hasFullDiskAccessChanged,
                        &C::diskStateChanged, &C::developerDataChanged, &C::freeSpaceHistoryChanged})
        QObject::connect(&computer, signal, pending, changed);
    QObject::connect(&relief, &ReliefFeature::phaseChanged, pending, changed);
    QObject::connect(&cleanup, &CleanupFeature::receiptsChanged, pending, changed);
    QObject::connect(&settings.care(), &CareSettings::smartScanChanged, pending, changed);
    for (auto signal : {&AppSettings::lowThresholdGBChanged, &AppSettings::criticalThresholdGBChanged})
        QObject::connect(&settings, signal, pending, changed);

    // The pending review is read when the sheet's state changes, not when the page is made,
    // because the page needs the value that holds as the sheet closes.
    QObject::connect(&relief, &ReliefFeature::isPresentedChanged, page, [&relief, &computer, page] {
        page->setReliefPresented(relief.isPresented(), computer.pendingProjectReview());
    });
    // Tells the page the state it starts in, so that a sheet already open is later seen to close.
    page->setReliefPresented(relief.isPresented(), computer.pendingProjectReview());

    QObject::connect(page, &MyComputerView::modeChanged, page, [&computer](KVViewMode mode) { computer.setMyComputerMode(mode); });
    QObject::connect(page, &MyComputerView::appeared, page, [&computer] { computer.refreshComputer(false); });
    QObject::connect(page, &MyComputerView::measureAgainRequested, page, [&computer] { computer.refreshComputer(true); });
    QObject::connect(page, &MyComputerView::smartCareRequested, page, [&navigation] { navigation.select(NavigationItem::smartCare); });
    QObject::connect(page, &MyComputerView::developerDataRequested, page,
                     [&navigation] { navigation.select(NavigationItem::developerData); });
    QObject::connect(page, &MyComputerView::cleanUpRequested, page, [&computer] { computer.cleanUpComputer(); });
    QObject::connect(page, &MyComputerView::itemToggled, page,
                     [&computer](const QString& id) { computer.toggleComputerSelection(id.toStdString()); });
    QObject::connect(page, &MyComputerView::tierToggled, page, [&computer](ComputerPlanTier tier) { computer.toggleComputerTier(tier); });
    QObject::connect(page, &MyComputerView::actionRequested, page,
                     [&computer](const ComputerPlanAction& action) { computer.perform(action); });
    QObject::connect(page, &MyComputerView::revealRequested, page, [&computer](const QString& path) {
        computer.perform({ComputerPlanAction::Reveal{records::FileURL::directory(path.toStdString())}});
    });
    QObject::connect(page, &MyComputerView::copyRequested, page, [](const QString& text) {
        auto* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
    });
    QObject::connect(page, &MyComputerView::idleProjectsReviewRequested, page, [&computer] { computer.reviewIdleProjects(); });
    // The first fill is direct, not through the timer, so the page already has its data when it is
    // returned.
    page->setInputs(inputs());
    return page;
}

} // namespace korvane::desktop
