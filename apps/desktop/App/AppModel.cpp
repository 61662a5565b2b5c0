// The model's state, its construction and the rules by which changes reach observers.
#include "App/AppModel.hpp"

#include <QGuiApplication>
#include <QLocale>

#include "korvane/devdata/DevDataCatalog.hpp"
#include "korvane/devdata/DevDataScanner.hpp"
#include "korvane/devdata/ProcRunningProcesses.hpp"

#include "korvane/platform/Paths.hpp"

namespace korvane::desktop {

namespace {

OptionalDate pausedUntilFrom(const SettingsStore& store)
{
    const auto seconds = store.doubleValue(AppModel::pausedUntilKey);
    if (seconds && *seconds > 0) return models::Date::fromUnix(*seconds);
    return std::nullopt;
}

// One value that is not a number drops the whole dictionary, as a half-read one would mislead.
DismissedInsights dismissedInsightsFrom(const SettingsStore& store)
{
    const auto stored = store.value(AppModel::dismissedInsightsKey);
    if (!stored || !stored->is_object()) return {};
    DismissedInsights out;
    for (const auto& [key, value] : stored->items()) {
        if (!value.is_number()) return {};
        out[key] = models::Date::fromUnix(value.get<double>());
    }
    return out;
}

} // namespace

AppModel::AppModel(Environment environment, QObject* parent) : QObject(parent), environment_(std::move(environment))
{
    auto& env = environment_;
    if (!env.defaults) env.defaults = std::make_shared<JsonFileSettingsStore>(JsonFileSettingsStore::defaultPath());
    if (!env.clock) env.clock = SystemClock::shared();
    if (!env.timers) env.timers = QtTimerFactory::shared();
    if (!env.steadyClock) env.steadyClock = SteadyClock::shared();
    if (!env.pool) env.pool = QThreadPool::globalInstance();
    if (!env.announcer) env.announcer = std::make_shared<AccessibleAnnouncer>();
    if (!env.wakeSource) env.wakeSource = LogindWakeSource::shared();
    if (!env.folderChooser) env.folderChooser = std::make_shared<DesktopFolderChooser>();
    if (!env.revealer) env.revealer = std::make_shared<FileManagerRevealer>();
    if (!env.terminalLauncher) env.terminalLauncher = std::make_shared<ProcessTerminalLauncher>();
    if (!env.runningProcesses) env.runningProcesses = std::make_shared<devdata::ProcRunningProcesses>();
    if (!env.launcherBadge) env.launcherBadge = UnityLauncherBadge::shared();
    if (!env.idleMonitor) env.idleMonitor = SessionIdleMonitor::shared();
    if (!env.isApplicationActive)
        env.isApplicationActive = [] { return QGuiApplication::applicationState() == Qt::ApplicationActive; };
    // Qt counts Monday 1 … Sunday 7; the care calendar Sunday 1 … Saturday 7.
    calendar_ = env.calendar.value_or(CareCalendar{static_cast<int>(QLocale().firstDayOfWeek()) % 7 + 1, {}});
    launcherBadge_ = env.launcherBadge;
    idleMonitor_ = env.idleMonitor;
    home_ = env.home.value_or(models::FileURL::directory(platform::homeDirectory()));
    navigation_ = std::make_unique<NavigationFeature>();
    feedback_ = std::make_unique<FeedbackFeature>(env.announcer);
    const auto& store = *env.defaults;

    // In this order: each step may rely on the ones before it. Plain state first (the initial
    // values are the members' own).

    // Developer data: the catalog's scanner over the home folder, three targets at once, with the
    // production Docker and simulator probes.
    DeveloperDataController::Environment developerData;
    developerData.measuring = env.developerDataMeasuring.value_or(DeveloperDataController::measuring(
        devdata::DevDataScanner(home_, devdata::processEnvironment(), devdata::DevDataCatalog::targets(),
                                DeveloperDataController::concurrency)));
    developerData.clock = env.clock;
    developerData_ = std::make_unique<DeveloperDataController>(std::move(developerData));
    DockerController::Environment docker;
    if (env.dockerReader) docker.reader = env.dockerReader;
    docker.clock = env.clock;
    docker.pool = env.pool;
    docker_ = std::make_unique<DockerController>(std::move(docker));
    auto macServices = env.mac;
    if (!macServices.clock) macServices.clock = env.clock;
    if (!macServices.timers) macServices.timers = env.timers;
    if (!macServices.wake) macServices.wake = env.wakeSource;
    mac_ = std::make_unique<MacOverviewController>(std::move(macServices));

    diskWatcher_ = std::make_unique<DiskWatcher>(env.diskReader, env.clock, env.timers, env.wakeSource);
    // The one tool gate that Free Space Now, Autopilot and developer-data cleans share.
    ReliefController::Environment relief;
    relief.clock = env.clock;
    relief.pool = env.pool;
    relief.gate = toolGate();
    relief_ = std::make_unique<ReliefController>(std::move(relief));

    autopilotPausedUntil_ = pausedUntilFrom(store);
    dismissedInsights_ = dismissedInsightsFrom(store);
    // Construction point: the last automatic prune and the Autopilot clock handle start empty here,
    // with the features that write them.
    autoPruner_ = std::make_unique<AutoPruner>(*env.defaults, env.clock, toolGate());

    ScanController::Environment scan;
    scan.rootStore = std::make_shared<ProjectRootStore>(env.defaults);
    scan.folderChooser = env.folderChooser;
    if (env.scanWork) scan.work = env.scanWork;
    scan.homeDirectory = home_;
    if (env.usageReader) scan.usageReader = env.usageReader;
    if (env.volumeReader) scan.volumeReader = env.volumeReader;
    scan.clock = env.clock;
    scan.timers = env.timers;
    scan.pool = env.pool;
    scanner_ = std::make_unique<ScanController>(std::move(scan));

    history_ = std::make_unique<HistoryStore>(nullptr, env.historyOpener);

    // The trend series are kept in the history database.
    QPointer<HistoryStore> history(history_.get());
    trends_ = std::make_unique<TrendsStore>(
        [history](TrendsStore::Records records) {
            if (history) history->saveDailySamples(records);
        },
        [history](const std::string& series, models::Date since, std::function<void(TrendsStore::Records)> done) {
            if (history) history->dailySamples(series, since, std::move(done));
        });

    auto cleanupDependencies = env.cleanup;
    if (!cleanupDependencies.clock) cleanupDependencies.clock = env.clock;
    if (!cleanupDependencies.pool) cleanupDependencies.pool = env.pool;
    cleanup_ = std::make_unique<CleanupController>(*history_, std::move(cleanupDependencies));

    settings_ = std::make_unique<AppSettings>(env.defaults, env.terminalLookup, env.loginItem, env.clock,
                                              env.applyAppearance);

    presenter_ = std::make_unique<WorkspacePresenter>(scanner_.get(), UIRefreshThrottle{0.5, std::nullopt},
                                                      env.steadyClock, env.timers);
    workspace_ = std::make_unique<WorkspaceActions>(env.revealer, env.terminalLauncher, env.pool);

    // The features, each over the controllers it uses. The Trash count is the cleanup feature's, the
    // disk state the scan feature's, and each asks the other through the model.
    workspaceFeature_ = std::make_unique<WorkspaceFeature>(
        *presenter_, *scanner_, *cleanup_, *workspace_, *settings_, *env.defaults, *feedback_, env.wakeOptions,
        WorkspaceFeature::Hooks{[this] { refreshDiskState(); }});
    scanFeature_ = std::make_unique<ScanFeature>(ScanFeature::Dependencies{
        *scanner_, *history_, *presenter_, *cleanup_, *diskWatcher_, *trends_, *settings_, *env.defaults, env.clock,
        env.pool, home_, *navigation_, *feedback_, *workspaceFeature_,
        [this](std::function<void()> done) { cleanupFeature_->recountTrash(std::move(done)); }});
    cleanupFeature_ = std::make_unique<CleanupFeature>(CleanupFeature::Dependencies{
        *cleanup_, *history_, *scanner_, *developerData_, *workspace_, *feedback_, env.pool, home_,
        [this](std::function<void()> done) { refreshDiskState(std::move(done)); }, env.openLocation});

    // Callbacks hold the model weakly.
    QPointer<AppModel> self(this);
    scanner_->setOnEvent([self](const ScanEvent& event) {
        if (self) self->scanFeature_->handle(event);
    });
    // No scan starts while a cleanup moves folders.
    scanner_->setCanStartScan([self] { return !self || !self->cleanup_->isExecuting(); });
    cleanup_->setOnEvent([self](const CleanupController::Event& event) {
        if (self) self->cleanupFeature_->handle(event);
    });

    // Proactive mode (disk watching, notifications, the settings callback, developer-data sizes,
    // the smart scan), then the trends' callbacks with their first load, then the Autopilot clock.
    configureProactiveMode();
    configureTrends();
    startAutopilotClock();
    connectCareInsights();

    // With a remembered folder, its cached scan is shown first, on the event loop.
    if (const auto root = scanner_->root()) {
        const auto remembered = *root;
        QMetaObject::invokeMethod(
            this,
            [self, remembered] {
                if (self) self->scanFeature_->showCachedResultsThenRefresh(remembered);
            },
            Qt::QueuedConnection);
    }
}

AppModel::~AppModel()
{
    // The sessions on screen, and those of running steps, go before the controllers and the history
    // they work with: their tools get a moment to end, then are stopped, and every receipt is
    // finished before the history closes.
    auto sessions = findChildren<DevDataCleaningSession*>(Qt::FindDirectChildrenOnly);
    if (devDataCleaning_) sessions.prepend(devDataCleaning_.get());
    DevDataCleaningSession::endRuns({sessions.begin(), sessions.end()});
    devDataCleaning_.reset();
    qDeleteAll(findChildren<DevDataCleaningSession*>(Qt::FindDirectChildrenOnly));
    // The features (and the wake session) go before the controllers they hold.
    cleanupFeature_.reset();
    scanFeature_.reset();
    workspaceFeature_.reset();
}

// Notify-on-change setters.

void AppModel::closeDevDataCleaning()
{
    // A running cleaning is never dropped: it would end without its receipt or its result.
    if (devDataCleaning_ && devDataCleaning_->state().isRunning()) return;
    devDataCleaning_.reset();
    emit devDataCleaningChanged();
}

void AppModel::setAutopilotPausedUntil(OptionalDate value)
{
    const bool changed = autopilotPausedUntil_ != value;
    autopilotPausedUntil_ = value;
    if (value)
        environment_.defaults->setDouble(pausedUntilKey, value->unixTime());
    else
        environment_.defaults->setInteger(pausedUntilKey, 0);
    if (changed) emit autopilotPausedUntilChanged();
}

void AppModel::setDismissedInsights(DismissedInsights value)
{
    const bool changed = dismissedInsights_ != value;
    dismissedInsights_ = std::move(value);
    SettingsStore::Json stored = SettingsStore::Json::object();
    for (const auto& [key, date] : dismissedInsights_) stored[key] = date.unixTime();
    environment_.defaults->setValue(dismissedInsightsKey, stored);
    if (changed) emit dismissedInsightsChanged();
}

} // namespace korvane::desktop
