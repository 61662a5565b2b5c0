#include "Views/Shell/Screens.hpp"

#include "App/AppModel.hpp"
#include "Presentation/MacMap.hpp"
#include "Views/MyComputer/MyComputerView.hpp"


#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTimer>

namespace korvane::desktop {

namespace {

// Homebrew's own clean-up is offered only where brew is installed; looked for once per run.
bool hasHomebrew()
{
    static const bool found = [] {
        for (const char* path : {"/opt/homebrew/bin/brew", "/usr/local/bin/brew", "/home/linuxbrew/.linuxbrew/bin/brew"}) {
            const QFileInfo brew(QString::fromUtf8(path));
            if (brew.isFile() && brew.isExecutable()) return true;
        }
        return false;
    }();
    return found;
}

MyComputerInputs inputsOf(const AppModel& model)
{
    const auto& mac = model.mac();
    const auto now = SystemClock::shared()->now();
    MyComputerInputs inputs;
    inputs.plan = model.computerFeature().macPlan();
    inputs.selection = model.computerFeature().macSelection();
    inputs.measurements = model.developerData().measurements();
    inputs.volume = model.scanner().volumeStorage();
    inputs.breakdown = model.computerFeature().diskBreakdown();
    inputs.map = mac.map();
    inputs.inventory = mac.inventory();
    inputs.progress = mac.progress();
    inputs.isScanning = mac.isScanning();
    inputs.isMeasuringDeveloperData = model.developerData().isScanning();
    inputs.isCleanUpRunning = model.relief().phase() == ReliefPhase::running;
    inputs.smartScan = model.settings().smartScan();
    inputs.lastScannedAt = mac.lastScannedAt();
    inputs.freeSeries = model.trends().free();
    // Marks go on the days the chart draws.
    const auto history = MyComputer::freeSpaceCard(inputs.freeSeries, now).history;
    inputs.markers = MacMap::cleanupMarkers(model.history().receipts(), history, MacMap::MarkerCalendar::local());
    if (inputs.volume)
        inputs.warningLevel =
            MyComputer::warningLevel(model.settings().lowThresholdGB(), model.settings().criticalThresholdGB(), inputs.volume->totalBytes);
    inputs.paths = mac.paths();
    inputs.hasHomebrew = hasHomebrew();
    inputs.hasFullDiskAccess = mac.hasFullDiskAccess();
    return inputs;
}

} // namespace

QWidget* makeMyComputerScreen(AppModel& model, QWidget* parent)
{
    const auto key = std::string(MyComputer::modeKey);
    auto* computer = new MyComputerView(MyComputer::storedMode(model.defaults().stringValue(key)), parent);
    auto& mac = model.mac();

    // Several of the model's values change together (a finished walk, a run's end); the page is drawn once for them.
    auto* pending = new QTimer(computer);
    pending->setSingleShot(true);
    pending->setInterval(0);
    QObject::connect(pending, &QTimer::timeout, computer, [&model, computer] { computer->setInputs(inputsOf(model)); });
    const auto changed = [pending] { pending->start(); };
    for (auto signal : {&MacOverviewController::mapChanged, &MacOverviewController::inventoryChanged,
                        &MacOverviewController::progressChanged, &MacOverviewController::isScanningChanged,
                        &MacOverviewController::lastScannedAtChanged, &MacOverviewController::planSelectionChanged,
                        &MacOverviewController::runningAppsChanged, &MacOverviewController::hasFullDiskAccessChanged})
        QObject::connect(&mac, signal, pending, changed);
    for (auto signal : {&ScanController::volumeStorageChanged, &ScanController::projectsChanged, &ScanController::rootChanged,
                        &ScanController::additionalRootsChanged})
        QObject::connect(&model.scanner(), signal, pending, changed);
    for (auto signal : {&DeveloperDataController::measurementsChanged, &DeveloperDataController::isScanningChanged})
        QObject::connect(&model.developerData(), signal, pending, changed);
    QObject::connect(&model.docker(), &DockerController::inventoryChanged, pending, changed);
    QObject::connect(&model.relief(), &ReliefController::phaseChanged, pending, changed);
    QObject::connect(&model.trends(), &TrendsStore::freeChanged, pending, changed);
    QObject::connect(&model.history(), &HistoryStore::receiptsChanged, pending, changed);
    for (auto signal : {&AppSettings::smartScanChanged, &AppSettings::lowThresholdGBChanged, &AppSettings::criticalThresholdGBChanged})
        QObject::connect(&model.settings(), signal, pending, changed);

    QObject::connect(&model.relief(), &ReliefController::isPresentedChanged, computer, [&model, computer] {
        computer->setReliefPresented(model.relief().isPresented(), model.mac().pendingProjectReview());
    });
    computer->setReliefPresented(model.relief().isPresented(), mac.pendingProjectReview());

    QObject::connect(computer, &MyComputerView::modeChanged, computer, [&model, key](KVViewMode mode) {
        model.defaults().setString(key, rawValue(mode));
    });
    QObject::connect(computer, &MyComputerView::appeared, computer, [&model] { model.computerFeature().refreshMac(false); });
    QObject::connect(computer, &MyComputerView::measureAgainRequested, computer, [&model] { model.computerFeature().refreshMac(true); });
    QObject::connect(computer, &MyComputerView::smartCareRequested, computer, [&model] { model.navigation().select(NavigationItem::smartCare); });
    QObject::connect(computer, &MyComputerView::developerDataRequested, computer,
                     [&model] { model.navigation().select(NavigationItem::developerData); });
    QObject::connect(computer, &MyComputerView::cleanUpRequested, computer, [&model] { model.computerFeature().cleanUpMac(); });
    QObject::connect(computer, &MyComputerView::itemToggled, computer,
                     [&model](const QString& id) { model.computerFeature().toggleMacSelection(id.toStdString()); });
    QObject::connect(computer, &MyComputerView::tierToggled, computer, [&model](MacPlanTier tier) { model.computerFeature().toggleMacTier(tier); });
    QObject::connect(computer, &MyComputerView::actionRequested, computer,
                     [&model](const MacPlanAction& action) { model.computerFeature().perform(action); });
    QObject::connect(computer, &MyComputerView::revealRequested, computer, [&model](const QString& path) {
        model.computerFeature().perform({MacPlanAction::Reveal{models::FileURL::directory(path.toStdString())}});
    });
    QObject::connect(computer, &MyComputerView::copyRequested, computer, [](const QString& text) {
        auto* clipboard = QGuiApplication::clipboard();
        clipboard->clear();
        clipboard->setText(text);
    });
    QObject::connect(computer, &MyComputerView::idleProjectsReviewRequested, computer, [&model] { model.computerFeature().reviewIdleProjects(); });
    computer->setInputs(inputsOf(model));
    return computer;
}

} // namespace korvane::desktop
