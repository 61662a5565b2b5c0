// The model's state, its construction and the rules by which changes reach observers.
#include "App/AppModel.hpp"
#include "App/MenuCommands.hpp"

#include "Presentation/AgentWorktrees.hpp"
#include "Presentation/ReliefSteps.hpp"

#include <QGuiApplication>
#include <QLocale>

#include "korvane/devdata/DevDataCatalog.hpp"
#include "korvane/devdata/DevDataScanner.hpp"
#include "korvane/devdata/ProcRunningProcesses.hpp"

#include "korvane/platform/Paths.hpp"

namespace korvane::desktop {

// Fills gaps in the environment with production services, builds the controllers, then the
// features over them, and finally wires the callbacks that cross between them. Features receive
// controllers and earlier features by dereferenced pointer, so each must exist before the line
// that passes it on. Where a feature needs one built later, it gets a hook that looks the member
// up at call time. Work that should wait for the event loop is queued at the end. Afterwards a
// repeating timer keeps retrying unsaved settings, and the destructor takes the objects down in a
// fixed order.
AppModel::AppModel(Environment environment, QObject* parent) : QObject(parent), environment_(std::move(environment))
{
    // A reference, so the services filled in below are stored in environment_ itself. features(),
    // now(), watchSettingsSaves() and the destructor later read the clock, the timers and the
    // settings store from there without testing for null.
    auto& env = environment_;
    if (!env.defaults) env.defaults = std::make_shared<JsonFileSettingsStore>(JsonFileSettingsStore::defaultPath());
    if (!env.clock) env.clock = SystemClock::shared();
    if (!env.timers) env.timers = QtTimerFactory::shared();
    if (!env.steadyClock) env.steadyClock = SteadyClock::shared();
    // A raw pointer that the model never deletes, so a pool handed in must outlive it.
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
    // The argument of value_or is evaluated either way, so the platform's home directory is looked
    // up even when the environment brings its own.
    home_ = env.home.value_or(records::FileURL::directory(platform::homeDirectory()));
    navigation_ = std::make_unique<NavigationFeature>();
    feedback_ = std::make_unique<FeedbackFeature>(FeedbackFeature::Dependencies{env.announcer});

    // In this order: each step may rely on the ones before it. Plain state first (the initial
    // values are the members' own).

    // Developer data: the catalog's scanner over the home folder, three targets at once, with the
    // production Docker and simulator probes.
    DeveloperDataController::Environment developerData;
    // Here too the fallback scanner is constructed even when a measuring was given; it is then
    // simply dropped.
    developerData.measuring = env.developerDataMeasuring.value_or(DeveloperDataController::measuring(
        devdata::DevDataScanner(home_, devdata::processEnvironment(), devdata::DevDataCatalog::targets(),
                                DeveloperDataController::concurrency)));
    developerData.clock = env.clock;
    developerData_ = std::make_unique<DeveloperDataController>(std::move(developerData));
    DockerController::Environment docker;
    // Assigned only when one was given; otherwise the reader that DockerController::Environment
    // starts with stays in place. The scan's work, usage reader and volume reader below follow the
    // same rule.
    if (env.dockerReader) docker.reader = env.dockerReader;
    docker.clock = env.clock;
    docker.pool = env.pool;
    docker_ = std::make_unique<DockerController>(std::move(docker));
    // Works on a copy and fills each service on its own, so a caller can replace just one of them,
    // such as the clock, and still share the model's timers and wake source.
    auto computerServices = env.computerOverview;
    if (!computerServices.clock) computerServices.clock = env.clock;
    if (!computerServices.timers) computerServices.timers = env.timers;
    if (!computerServices.wake) computerServices.wake = env.wakeSource;
    computerOverview_ = std::make_unique<ComputerOverviewController>(std::move(computerServices));

    diskWatcher_ = std::make_unique<DiskWatcher>(env.diskReader, env.clock, env.timers, env.wakeSource);
    // The one tool gate that Free Space Now, Autopilot and developer-data cleans share.
    ReliefController::Environment relief;
    relief.clock = env.clock;
    relief.pool = env.pool;
    // The relief feature that keeps the real gate does not exist yet, so the controller gets a
    // forwarding one that finds it at each call.
    relief.gate = forwardingToolGate();
    relief_ = std::make_unique<ReliefController>(std::move(relief));

    // Receives the settings store by dereferenced pointer. environment_ is declared before
    // autoPruner_ and is therefore destroyed after it, which keeps the store alive for as long as
    // the pruner.
    autoPruner_ = std::make_unique<AutoPruner>(*env.defaults, env.clock, forwardingToolGate());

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
    scanController_ = std::make_unique<ScanController>(std::move(scan));

    history_ = std::make_unique<HistoryStore>(nullptr, env.historyOpener);

    // The trend series are kept in the history database.
    QPointer<HistoryStore> history(history_.get());
    // Both callbacks reach the history through a QPointer and not through the model, so a late
    // call finds null instead of a destroyed store.
    trends_ = std::make_unique<TrendsStore>(
        [history](TrendsStore::Records records) {
            if (history) history->saveDailySamples(records);
        },
        [history](const std::string& series, records::Date since, std::function<void(TrendsStore::Records)> done) {
            // With the history gone, done is not called at all, so a caller must not depend on an
            // answer during shutdown.
            if (history) history->dailySamples(series, since, std::move(done));
        });

    // All four sources are declared before diskState_ in the class, so they are built earlier and
    // destroyed later than the object that reads them.
    diskState_ = std::make_unique<DiskState>(DiskState::Sources{*scanController_, *diskWatcher_, *trends_, *history_}, env.clock,
                                             env.pool);

    // A copy again, filled only where the caller left the clock or the pool empty.
    auto cleanupDependencies = env.cleanup;
    if (!cleanupDependencies.clock) cleanupDependencies.clock = env.clock;
    if (!cleanupDependencies.pool) cleanupDependencies.pool = env.pool;
    cleanup_ = std::make_unique<CleanupController>(*history_, std::move(cleanupDependencies));
    putBack_ = std::make_unique<PutBackController>(*history_, PutBackEnvironment{env.pool, {}});

    settings_ = std::make_unique<AppSettings>(env.defaults, env.terminalLookup, env.loginItem, env.clock,
                                              env.applyAppearance);

    presenter_ = std::make_unique<WorkspacePresenter>(scanController_.get(), UIRefreshThrottle{0.5, std::nullopt},
                                                      env.steadyClock, env.timers);
    workspace_ = std::make_unique<WorkspaceActions>(env.revealer, env.terminalLauncher, env.pool);

    // The features, each over the controllers it uses; what changes the disk asks the disk state to
    // read it again.
    wakeFeature_ = std::make_unique<WakeFeature>(
        WakeFeature::Dependencies{*scanController_, *diskState_, *feedback_, env.wakeOptions});
    // The hook looks up wakeFeature_ at each call. The destructor resets the workspace feature
    // before the wake feature, so the hook's target outlives its holder.
    workspaceFeature_ = std::make_unique<WorkspaceFeature>(WorkspaceFeature::Dependencies{
        *presenter_, *scanController_, *cleanup_, *workspace_, *settings_, *env.defaults, *feedback_,
        WorkspaceFeature::Hooks{[this](const records::ProjectRecord& project) { wakeFeature_->wake(project); }}});
    // Needs the workspace feature, which must therefore be built before this line and reset after
    // scanFeature_ in the destructor.
    scanFeature_ = std::make_unique<ScanFeature>(ScanFeature::Dependencies{
        *scanController_, *history_, *presenter_, *cleanup_, *diskState_, *settings_, *env.defaults, home_, *navigation_,
        *feedback_, *workspaceFeature_});
    cleanupFeature_ = std::make_unique<CleanupFeature>(CleanupFeature::Dependencies{
        *cleanup_, *putBack_, *history_, *scanController_, *developerData_, *workspace_, *feedback_, *diskState_, env.pool,
        home_, env.openLocation});
    // The features of the computer side; what lives in another area is reached through a hook.
    ReliefFeature::Hooks reliefHooks;
    // These hooks capture plain this, not a QPointer: the feature that takes them is a member of
    // the model and is destroyed along with it.
    reliefHooks.raiseAlert = [this](std::string message) { setErrorMessage(std::move(message)); };
    reliefHooks.beginTrashDeletion = [this] { return beginTrashDeletion(); };
    reliefHooks.endTrashDeletion = [this] { endTrashDeletion(); };
    reliefHooks.requestMainWindow = [this] { navigation_->requestMainWindow(); };
    reliefFeature_ = std::make_unique<ReliefFeature>(ReliefFeature::Dependencies{
        ReliefFeature::Controllers{*relief_, *developerData_, *docker_, *diskWatcher_, *scanController_, *history_, *presenter_,
                                   *cleanup_, *diskState_},
        ReliefFeature::Environment{env.clock, env.pool, env.runningProcesses, env.devDataCleaner, home_},
        std::move(reliefHooks)});
    DevDataCleaningFeature::Hooks cleaningHooks;
    cleaningHooks.announce = [this](std::string text) { announce(text); };
    cleaningHooks.showToast = [this](std::optional<CleanupToast> toast) { setToast(std::move(toast)); };
    devDataCleaningFeature_ = std::make_unique<DevDataCleaningFeature>(
        DevDataCleaningFeature::Dependencies{*reliefFeature_, *history_, std::move(cleaningHooks)});
    DeveloperDataFeature::Hooks developerDataHooks;
    developerDataHooks.showDeveloperDataPage = [this] { setSidebarSelection(NavigationItem::developerData); };
    developerDataHooks.raiseAlert = [this](std::string message) { setErrorMessage(std::move(message)); };
    // careFeature_ is the last feature built and is used here without a null test, so nothing may
    // call this hook until the constructor has got that far. The Docker and computer hooks of the
    // same name carry the same condition.
    developerDataHooks.updateLauncherBadge = [this] { careFeature_->updateLauncherBadge(); };
    developerDataFeature_ = std::make_unique<DeveloperDataFeature>(DeveloperDataFeature::Dependencies{
        DeveloperDataFeature::Controllers{*developerData_, *scanController_}, *reliefFeature_, *devDataCleaningFeature_,
        DeveloperDataFeature::Environment{env.clock, env.revealer}, std::move(developerDataHooks)});
    DockerFeature::Hooks dockerHooks;
    dockerHooks.raiseAlert = [this](std::string message) { setErrorMessage(std::move(message)); };
    dockerHooks.updateLauncherBadge = [this] { careFeature_->updateLauncherBadge(); };
    dockerFeature_ = std::make_unique<DockerFeature>(DockerFeature::Dependencies{
        DockerFeature::Controllers{*docker_, *developerData_, *scanController_}, *reliefFeature_, env.clock,
        std::move(dockerHooks)});
    AppsFeature::Hooks appsHooks;
    appsHooks.showToast = [this](CleanupToast toast) { setToast(std::move(toast)); };
    // Goes through the developer-data feature, built just above, which takes a list of paths; the
    // single URL becomes a list of one.
    appsHooks.reveal = [this](const records::FileURL& url) { developerDataFeature_->showInFileManager({url.path()}); };
    appsFeature_ = std::make_unique<AppsFeature>(AppsFeature::Dependencies{
        AppsFeature::Controllers{computerOverview_->apps(), *computerOverview_, *scanController_, *diskWatcher_, *trends_},
        std::move(appsHooks)});
    ComputerFeature::Hooks computerHooks;
    computerHooks.select = [this](NavigationItem item) { select(item); };
    computerHooks.addLocations = [this](const std::vector<records::FileURL>& urls) { addLocations(urls); };
    computerHooks.showAllWorktrees = [this] { setWorktreeFilter(WorktreeFilter::all); };
    computerHooks.openTrash = [this] { openTrash(); };
    computerHooks.raiseAlert = [this](std::string message) { setErrorMessage(std::move(message)); };
    computerHooks.requestMainWindow = [this] { navigation_->requestMainWindow(); };
    computerHooks.updateLauncherBadge = [this] { careFeature_->updateLauncherBadge(); };
    // Takes the relief, developer-data and apps features directly and not through hooks, so all
    // three have to be built by now.
    computerFeature_ = std::make_unique<ComputerFeature>(ComputerFeature::Dependencies{
        ComputerFeature::Controllers{*computerOverview_, *developerData_, *docker_, *scanController_, *history_, *cleanup_, *relief_,
                                     *diskWatcher_, *trends_, *diskState_},
        *reliefFeature_, *developerDataFeature_, *appsFeature_, env.clock, env.defaults, home_, std::move(computerHooks)});

    // Callbacks hold the model weakly.
    QPointer<AppModel> self(this);
    // The feature is the receiver, so Qt drops the connection when the destructor resets
    // scanFeature_, although the controller that emits the signal lives on a little longer. The
    // cleanup connection below ends the same way.
    connect(scanController_.get(), &ScanController::scanEvent, scanFeature_.get(), &ScanFeature::handle);
    // No scan starts while a cleanup moves folders.
    scanController_->setCanStartScan([self] { return !self || !self->cleanup_->isExecuting(); });
    connect(cleanup_.get(), &CleanupController::cleanupEvent, cleanupFeature_.get(), &CleanupFeature::handle);

    // Qt counts Monday 1 … Sunday 7; the care calendar Sunday 1 … Saturday 7.
    const auto calendar =
        env.calendar.value_or(CareCalendar{static_cast<int>(QLocale().firstDayOfWeek()) % 7 + 1, {}});
    // The Autopilot clock; its notifications go out through care's, which exist once care does.
    AutopilotFeature::Environment autopilot;
    autopilot.defaults = env.defaults;
    autopilot.clock = env.clock;
    autopilot.timers = env.timers;
    autopilot.wakeSource = env.wakeSource;
    autopilot.idleMonitor = env.idleMonitor;
    autopilot.isApplicationActive = env.isApplicationActive;
    // Care gets this same value further down, so both agree on where a week starts. A Monday
    // locale gives 1 % 7 + 1 = 2, a Saturday one 6 % 7 + 1 = 7 and a Sunday one 7 % 7 + 1 = 1.
    autopilot.calendar = calendar;
    AutopilotFeature::Hooks autopilotHooks;
    // Autopilot is built before care, and care is also destroyed first, so at both ends of the
    // model's life this answers null and the caller has to cope with that.
    autopilotHooks.diskAlerts = [this]() -> DiskAlerts* { return careFeature_ ? careFeature_->diskAlerts() : nullptr; };
    // Without care the alert is dropped but done still runs, so whatever waits for it can go on.
    // With care, done is handed over along with the alert.
    autopilotHooks.postUnasked = [this](DiskAlert alert, std::function<void()> done) {
        if (careFeature_) return careFeature_->postUnasked(std::move(alert), std::move(done));
        if (done) done();
    };
    // Has to come before care, which takes this feature directly; the way back from Autopilot to
    // care is what the two hooks above are for.
    autopilotFeature_ = std::make_unique<AutopilotFeature>(AutopilotFeature::Dependencies{
        AutopilotFeature::Controllers{*settings_, *developerData_, *diskWatcher_, *autoPruner_, *trends_, *history_, *diskState_},
        AutopilotFeature::Features{*reliefFeature_, *developerDataFeature_}, std::move(autopilot),
        std::move(autopilotHooks)});
    // Proactive mode (disk watching, notifications, the settings callback, developer-data sizes,
    // the smart scan), then the trends' callbacks with their first load.
    CareFeature::Environment care;
    care.defaults = env.defaults;
    care.clock = env.clock;
    care.timers = env.timers;
    // Passed on even when null: unlike the launcher badge, the notifier gets no default at the top
    // of the constructor.
    care.notifier = env.notifier;
    care.launcherBadge = env.launcherBadge;
    care.isApplicationActive = env.isApplicationActive;
    care.calendar = calendar;
    // Once this assignment is done, the updateLauncherBadge hooks given out above have a target.
    careFeature_ = std::make_unique<CareFeature>(CareFeature::Dependencies{
        CareFeature::Controllers{*settings_, *computerOverview_, *developerData_, *docker_, *diskWatcher_, *trends_,
                                 *history_, *scanController_},
        CareFeature::Features{*reliefFeature_, *developerDataFeature_, *computerFeature_, *autopilotFeature_},
        std::move(care)});

    // A settings file that could not be read, or a save that failed, is told once; the failed save
    // is tried again until it holds, so a change is never lost at the next start.
    settingsSaves_ = env.timers->repeating(settingsRetrySeconds, this, [this] { watchSettingsSaves(); });
    // Makes a first check as soon as the event loop runs, without waiting for the timer's five
    // seconds. Being queued, it runs after the constructor has returned, so a window connected by
    // then can show the message.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (self) self->watchSettingsSaves();
        },
        Qt::QueuedConnection);

    // With a remembered folder, its cached scan is shown first, on the event loop.
    if (const auto root = scanController_->folders().root()) {
        // A copy for the queued call to carry, since root ends with this block, before the call
        // runs.
        const auto remembered = *root;
        // Queued on the same object as the settings check above, and Qt delivers such calls in the
        // order they were posted, so a settings message is raised before the cached results are
        // shown.
        QMetaObject::invokeMethod(
            this,
            [self, remembered] {
                if (self) self->scanFeature_->showCachedResultsThenRefresh(remembered);
            },
            Qt::QueuedConnection);
    }
}

// Hands out references to objects the model owns, so the struct and whatever keeps it must not
// outlive the model. The clock and the timers are shared pointers and carry their own lifetime.
AppFeatures AppModel::features()
{
    return AppFeatures{*settings_, *navigation_, *feedback_, *scanFeature_, *workspaceFeature_, *wakeFeature_, *cleanupFeature_,
                       *reliefFeature_, *developerDataFeature_, *dockerFeature_, *devDataCleaningFeature_,
                       *computerFeature_, *appsFeature_, *careFeature_, *autopilotFeature_,
                       [this](QObject* parent) {
                           // Each call makes a new object and passes parent on as its Qt owner.
                           // The lambda captures plain this, so it may only be called while the
                           // model exists.
                           return new MenuCommands({*navigation_, *scanFeature_, *workspaceFeature_, *reliefFeature_}, {}, parent);
                       },
                       environment_.clock, environment_.timers};
}

// Runs once from the queued call and then at each tick of the timer. The save is tried first, so a
// failure in this very pass can be told in the same pass. When both notices are waiting, the save
// failure is set last and is the one that follows the other into the feedback feature.
void AppModel::watchSettingsSaves()
{
    auto& defaults = *environment_.defaults;
    if (defaults.hasUnsavedChanges()) defaults.saveUnsaved();
    if (auto notice = defaults.takeResetNotice()) setErrorMessage(std::move(notice));
    if (auto notice = defaults.takeSaveFailureNotice()) setErrorMessage(std::move(notice));
}

// The body runs while every member still exists, and the explicit resets below use that. Once it
// ends, the remaining members go in reverse order of declaration: the settings timer first, then
// care, Autopilot and the other features, then the controllers, and at the very end feedback,
// navigation and the environment.
AppModel::~AppModel()
{
    // A last try for a save that failed.
    if (environment_.defaults->hasUnsavedChanges()) environment_.defaults->saveUnsaved();
    // The sessions on screen, and those of running steps, go before the controllers and the history
    // they work with: their tools get a moment to end, then are stopped, and every receipt is
    // finished before the history closes.
    const auto sessions = reliefFeature_->findChildren<DevDataCleaningSession*>(Qt::FindDirectChildrenOnly);
    // The sessions are direct children of the relief feature in Qt's object tree. They are ended
    // while that feature, its controllers and the history are all still there.
    devDataCleaningFeature_->endSessions({sessions.begin(), sessions.end()});
    // Searches again instead of reusing the first list, because a session deleted while ending
    // would be a dangling pointer there. findChildren returns its own list, so deleting children
    // while walking it does not disturb the walk.
    qDeleteAll(reliefFeature_->findChildren<DevDataCleaningSession*>(Qt::FindDirectChildrenOnly));
    // The features go before the controllers they hold.
    cleanupFeature_.reset();
    // The scan feature was built over the workspace feature, and the workspace feature's hook
    // calls the wake feature, so these three go in the reverse of the order they were built.
    scanFeature_.reset();
    workspaceFeature_.reset();
    wakeFeature_.reset();
}

// Returns a pair of closures that look up the relief feature's gate at each call and hold no state
// of their own. The controllers given such a pair therefore all enter and leave the same gate,
// although it is created after them.
ToolGate AppModel::forwardingToolGate()
{
    // The controllers are built before the feature that keeps the gate; nothing runs a tool until
    // construction has ended.
    QPointer<AppModel> self(this);
    ToolGate gate;
    // Before the relief feature exists, or once it is gone, the caller gets the closed text back
    // at once and no gate is entered.
    gate.enter = [self](const std::string& tool) -> std::optional<std::string> {
        if (!self || !self->reliefFeature_) return std::string(ReliefTexts::closed);
        return self->reliefFeature_->toolGate().enter(tool);
    };
    // Does nothing when the feature is gone, since the gate that counted the entry went with it.
    gate.leave = [self](const std::string& tool) {
        if (self && self->reliefFeature_) self->reliefFeature_->toolGate().leave(tool);
    };
    return gate;
}

// Notify-on-change setters.

} // namespace korvane::desktop
