// The application model over the real controllers in a home of the test's own: real Git
// repositories, the real scanner, the real Trash and the real history database.
#include "App/AppModel.hpp"
#include "Controllers/ScanWork.hpp"
#include "Presentation/ReliefSteps.hpp"
#include "Cleanup/CleanupFixtures.hpp"
#include "Cleanup/CleanupWorkspace.hpp"
#include "DevData/DockerFakeTool.hpp"
#include "Support/FakeWakeSource.hpp"
#include "Support/NoLoginItem.hpp"
#include "Support/RecordingRevealer.hpp"
#include "Support/RoomyDisk.hpp"
#include "Support/Settle.hpp"
#include "Support/SoonLocked.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/LocationSet.hpp"
#include "Presentation/ScanStatus.hpp"

#include "korvane/devdata/ToolCommandRunner.hpp"
#include "korvane/persistence/HistoryLocation.hpp"
#include "korvane/platform/PrivateFolder.hpp"
#include "korvane/safety/SafetyPolicy.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <QSemaphore>
#include <QSignalSpy>

#include <SQLiteCpp/Database.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace korvane::desktop {
namespace {

using namespace desktop::testing;
using records::FileURL;
using Json = SettingsStore::Json;
namespace ev = scan_events;

// Keeps each announced text in the order it came, so a test can check an exact sequence, the last
// text or a number of texts. The fixture hands the same object to each model it builds, so texts
// add up over several launches unless the test clears them.
class RecordingAnnouncer final : public Announcer {
public:
    std::vector<std::string> texts;
    void announce(const std::string& text) override { texts.push_back(text); }
    // Counts the texts that begin with `prefix`: rfind with position 0 can match only at the very
    // start, so it yields 0 on a match and npos otherwise. "Scanning " counts "Scanning code." but
    // not "Scan finished. 2 projects, ...". An empty prefix would count them all.
    int count(const std::string& prefix) const
    {
        return static_cast<int>(std::count_if(texts.begin(), texts.end(),
                                              [&](const auto& text) { return text.rfind(prefix, 0) == 0; }));
    }
};

using desktop::testing::RecordingRevealer;

using desktop::testing::NoLoginItem;

// Builds an application model over the workspace's home and gives the tests blocking forms of its
// asynchronous work. The usual course is make(), addLocations(), scanned(), then prepare() and
// execute() for a cleanup. The helpers handle events while they wait, so slots and callbacks of
// the model run inside them, on the test's thread.
class AppModelTest : public CleanupWorkspace {
protected:
    // Takes things down in the order they depend on each other: a running scan or Put Back ends
    // first, then the model goes, then the pool is emptied. A test that dropped the model itself
    // skips the first part, but the pool may still hold tasks that model started, so that wait is
    // made in either case.
    void TearDown() override
    {
        if (model) {
            waitUntil([&] { return !model->scanController().isScanning() && !model->cleanupFeature().isPuttingBack(); }, 30'000);
            model.reset();
        }
        pool.waitForDone();
        // The number is asked of the class and not of a session, since the model and its sessions
        // are gone by now. A command left running would go on writing in this test's folders and
        // would be counted against the next test.
        EXPECT_TRUE(waitUntil([] { return WakeSession::liveRuns() == 0; }, 15'000));
    }

    // Builds the model anew; the reference stays valid until the next make() or `model.reset()`.
    // Without a store in `defaults` the settings live in the home's own configuration folder, so
    // what one model saves is there for the next one, which the launch tests depend on. An
    // in-memory store starts from what the test put in it.
    AppModel& make(std::shared_ptr<SettingsStore> defaults = {})
    {
        // The old model has to go before the next is built. Left to the assignment below, the new
        // model would be constructed while the old one still lived, and two models would share one
        // home, one history database and one pool.
        model.reset();
        AppModel::Environment environment;
        environment.diskReader = korvane::desktop::testing::roomyDisk();
        DeveloperDataController::Measuring measuring;
        // A pass finds no jobs, so it ends at once and touches no real cache of the machine. The
        // counter tells how many passes were started, which is how a test sees that developer data
        // was measured again.
        measuring.detect = [this] {
            ++developerDataPasses;
            return std::vector<DeveloperDataController::Job>{};
        };
        // The body does nothing but throw, so the compiler would deduce a return type of void.
        // Spelling the type out lets the lambda serve where a measurement is expected.
        measuring.measure = [](const DeveloperDataController::Job&, const auto&) -> devdata::DevDataMeasurement {
            throw std::runtime_error("nothing to measure");
        };
        measuring.remeasure = [](const devdata::DevDataTarget&) { return std::optional<devdata::DevDataMeasurement>(); };
        environment.developerDataMeasuring = measuring;
        environment.defaults = std::move(defaults);
        environment.home = FileURL::directory(home().string());
        // The fixture owns the pool and the model just borrows it. That is what lets quiet() and
        // TearDown() wait for background work, even for work whose model has already been
        // destroyed.
        environment.pool = &pool;
        // The announcer and the revealer outlive a single model, unlike the wake source, folder
        // chooser and login item below, which are made afresh for each one.
        environment.announcer = announcer;
        environment.revealer = revealer;
        environment.wakeSource = std::make_shared<FakeWakeSource>();
        environment.folderChooser = std::make_shared<FakeFolderChooser>();
        environment.loginItem = std::make_shared<NoLoginItem>();
        environment.applyAppearance = [](AppSettings::Appearance) {};
        environment.terminalLookup = [](const std::string&) { return std::optional<std::string>(); };
        // The tests' own tool folder stands first, so a script written there as `npm` is found
        // before one installed on the machine. The system folders follow because those scripts
        // need ordinary commands such as sleep, mkdir and head.
        environment.wakeOptions.searchPath = [this] { return toolBin().string() + ":/usr/bin:/bin"; };
        // Short, so that a test which cancels a command that would sleep for minutes does not
        // spend long waiting for it to end.
        environment.wakeOptions.terminationGrace = std::chrono::milliseconds(300);
        // Runs after the defaults above and before the model is built, so a test can replace
        // whichever of them it likes. Setting `configure` after make() has no effect on the model
        // that already exists.
        if (configure) configure(environment);
        model = std::make_unique<AppModel>(std::move(environment));
        return *model;
    }

    // The folder the tests scan. The workspace's checkout and its worktree both lie under it,
    // which is why a scan of it yields two projects.
    FileURL code() const { return FileURL::directory((home() / "code").string()); }

    // Lets every background task the model started end and hands what they queued over, a few
    // rounds deep: for asserting that something did not start.
    void quiet()
    {
        // The pool comes first and the events second, because a finished task hands its result to
        // this thread as an event, and handling that event may start a further task. Three rounds
        // cover a chain of three such tasks; a longer chain would need more rounds.
        for (int round = 0; round < 3; ++round) {
            pool.waitForDone();
            drainEvents();
        }
    }

    // Waits for a scan to begin and then to end. A short scan may be over before the first look,
    // so a recorded time of a last scan counts as well; when no new scan starts, that costs the
    // full five seconds first. A failed assertion here ends this helper and not the test that
    // called it.
    void scanned(AppModel& m)
    {
        ASSERT_TRUE(waitUntil([&] { return m.scanController().isScanning(); }, 5'000) || m.scanController().lastScannedAt());
        ASSERT_TRUE(waitUntil([&] { return !m.scanController().isScanning(); }, 60'000));
    }

    // Turns the history's callback into a plain return value. An empty result means that there is
    // no record, or that no answer came in time; the two look the same. Since the cache is written
    // some time after a scan ends, callers that expect it usually ask again in a waitUntil.
    std::optional<persistence::ScanCacheRecord> cacheOf(AppModel& m, const FileURL& root)
    {
        bool answered = false;
        std::optional<persistence::ScanCacheRecord> record;
        m.history().scanCacheRecord(root, [&](auto value) {
            record = std::move(value);
            answered = true;
        });
        waitUntil([&] { return answered; });
        return record;
    }

    // Finds the project by its exact path in the latest scan and returns a copy, which stays as it
    // was when a rescan replaces the list. gtest's fatal assertions cannot be used in a function
    // that returns a value, so a miss is recorded as a failure and an empty record goes back.
    records::ProjectRecord scannedProject(AppModel& m, const fs::path& path)
    {
        for (const auto& project : m.scanController().projects())
            if (project.path.path() == path.string()) return project;
        ADD_FAILURE() << "not scanned: " << path;
        return {};
    }

    // Makes a plan straight from the safety policy, offering it all the generated paths of the
    // project in Trash mode. This passes over the controller's buildPlans(), so a test can change
    // the plan, for instance its creation time, before it is reviewed.
    static safety::CleanupPlan planOf(const records::ProjectRecord& project)
    {
        return safety::SafetyPolicy(project.path, {}).makePlan(project, project.generatedPaths, records::CleanupMode::trash);
    }

    // Opens the review sheet as the prepared event does.
    static void prepare(AppModel& m, CleanupReview review)
    {
        // The controller's review is set as well as the sheet opened, because
        // executeCurrentReview() runs the review the controller holds. Setting it first means the
        // event is handled with the matching review already in place.
        m.cleanup().setCurrentReview(review);
        CleanupController::Event event;
        event.kind = CleanupController::Event::Kind::prepared;
        event.result = CleanupPlanBuildResult{review.items, {}, {}};
        m.cleanupFeature().handle(event);
    }

    // Waits for the completion callback and not for isExecuting() to turn false. The latter
    // changes earlier, before the results are built, whereas the tests read the receipts, the
    // sheet and the toast as soon as this returns.
    static void execute(AppModel& m)
    {
        bool done = false;
        m.cleanupFeature().executeCurrentReview([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }, 60'000));
    }

    // The first cleanup of a fresh model: its one receipt, once the Trash's count has caught up.
    auto firstCleanupReceipt(AppModel& m)
    {
        m.scanFeature().addLocations({code()});
        scanned(m);
        cleanWorktree(m);
        // A copy of the list, so the receipt taken from it does not change under the test. Should
        // the list be empty, at() throws and the test ends there instead of reading past the end.
        const auto receipts = m.history().receipts();
        EXPECT_EQ(receipts.size(), 1u);
        const auto receipt = receipts.at(0);
        // The count of bytes in the Trash is worked out apart from the cleanup's own completion,
        // so it has to be waited for. A test that goes on to watch that figure needs it settled
        // first.
        EXPECT_TRUE(waitUntil([&] { return m.cleanupFeature().trashedBytes() == receipt.estimatedBytes; }));
        return receipt;
    }

    // Moves the worktree's generated folders to the Trash as a confirmed review does, then waits
    // for the rescan that follows.
    void cleanWorktree(AppModel& m)
    {
        // The record is looked up again on each call, so the plan is made from the latest scan.
        // Waiting for the rescan at the end matters just as much: a test can then start its next
        // action without a scan still running, and finds the new state of the folders.
        const auto project = scannedProject(m, worktree());
        prepare(m, CleanupReview{{{project, planOf(project)}}});
        execute(m);
        scanned(m);
    }

    // Declared ahead of `model`, so that it is destroyed after it: members go in reverse order,
    // and the model holds a pointer to this pool.
    QThreadPool pool;
    // Point the configuration and cache folders into the test's home before a model exists.
    // Settings and caches written by the tests therefore land in the temporary tree and not in
    // those of the user who runs them.
    korvane::testing::ScopedEnvironment configVariable{"XDG_CONFIG_HOME", tree.path("home/.config")};
    korvane::testing::ScopedEnvironment cacheVariable{"XDG_CACHE_HOME", tree.path("home/.cache")};
    std::shared_ptr<RecordingAnnouncer> announcer = std::make_shared<RecordingAnnouncer>();
    std::shared_ptr<RecordingRevealer> revealer = std::make_shared<RecordingRevealer>();
    // Atomic, since the detecting callback that raises it may run on a pool thread while the test
    // reads it.
    std::atomic<int> developerDataPasses = 0;
    // Set by a test before make() for collaborators of its own.
    std::function<void(AppModel::Environment&)> configure;
    // Last of the members, so first to be destroyed, while the pool, the announcer and the other
    // collaborators it was given still exist.
    std::unique_ptr<AppModel> model;
};

// Built with nothing remembered: the plain state, no launch task, no scan. A folder added is
// scanned, announced, and saved as a snapshot and the scan cache; the next launch shows that cache
// and rescans only when scan-on-launch is on.
TEST_F(AppModelTest, LaunchShowsTheCachedScanAndRescansOnlyWhenAsked)
{
    {
        auto& m = make();
        // Attaching the spy after make() is early enough: the restore is reported from the event
        // loop, and no event has been handled since the model was built.
        QSignalSpy restored(&m.scanFeature(), &ScanFeature::launchRestored);
        EXPECT_EQ(m.navigation().sidebarSelection(), NavigationItem::myComputer);
        EXPECT_EQ(m.navigation().projectsViewMode(), KVViewMode::map);
        EXPECT_TRUE(m.navigation().isInspectorPresented());
        EXPECT_EQ(m.workspaceFeature().worktreeGrouping(), WorktreeGrouping::none);
        EXPECT_EQ(m.workspaceFeature().worktreeFilter(), WorktreeFilter::all);
        EXPECT_FALSE(m.feedback().toast());
        EXPECT_FALSE(m.cleanupFeature().cleanupSheet());
        EXPECT_FALSE(m.wakeFeature().session());
        EXPECT_EQ(m.presenter().throttle().interval, 0.5);
        EXPECT_FALSE(m.devDataCleaningFeature().session());
        EXPECT_FALSE(m.developerData().isScanning()) << "building starts no measuring";
        EXPECT_FALSE(m.docker().isLoading());
        EXPECT_FALSE(m.relief().isPresented());
        EXPECT_FALSE(m.autoPruner().isRunning());
        EXPECT_FALSE(m.scanController().folders().root());
        // Something that has not started yet looks the same as something that will not start.
        // Letting the background work and its events run out first gives the checks below their
        // meaning.
        quiet();
        EXPECT_EQ(restored.count(), 0);
        EXPECT_FALSE(m.scanController().isScanning());
        EXPECT_TRUE(announcer->texts.empty());

        m.scanFeature().addLocations({code()});
        scanned(m);
        ASSERT_EQ(m.scanController().projects().size(), 2u);
        EXPECT_EQ(m.scanController().folders().root()->path(), code().path());
        std::uint64_t reclaimable = 0;
        // The expected sentence is worked out from the projects found, as the sizes depend on the
        // file system. Comparing the whole list of texts also proves that nothing else was
        // announced, not even by the empty launch before.
        for (const auto& project : m.scanController().projects()) reclaimable += project.reclaimableBytes;
        EXPECT_EQ(announcer->texts, (std::vector<std::string>{"Scanning code.", "Scan finished. 2 projects, " +
                                                                                    byteText(reclaimable) + " reclaimable."}));
        // The scan counts as finished before its cache is stored, so the record is asked for
        // repeatedly until it is there.
        EXPECT_TRUE(waitUntil([&] { return cacheOf(m, *m.scanController().folders().root()).has_value(); }));
        EXPECT_EQ(m.presenter().snapshot().rows.size(), 2u);
        // Saved in the home's settings, so the model built in the next block starts with it off.
        m.settings().setScanOnLaunch(false);
    }
    // The braces above end just the reference; the model itself lives on until the next make().
    // This is the last chance to copy its projects for comparison with what the cache gives back.
    const auto firstProjects = model->scanController().projects();
    // The announcer is shared between the launches, so the first launch's two texts have to go
    // before the silence of the second can be checked.
    announcer->texts.clear();
    {
        auto& m = make();
        QSignalSpy restored(&m.scanFeature(), &ScanFeature::launchRestored);
        ASSERT_TRUE(m.scanController().folders().root());
        // The root is known as soon as the model is built, but its cached projects are read in the
        // background. They appear with the launchRestored signal awaited next.
        EXPECT_TRUE(m.scanController().projects().empty());
        ASSERT_TRUE(waitUntil([&] { return restored.count() == 1; }));
        // Whole records are compared, so each field that takes part in the comparison has to
        // survive being written to the database and read back.
        EXPECT_EQ(m.scanController().projects(), firstProjects);
        EXPECT_EQ(m.presenter().snapshot().rows.size(), 2u);
        EXPECT_FALSE(m.scanController().isScanning());
        // A rescan could also be started a little after the restore, so the wait is repeated
        // before checking that none is running and nothing was said.
        quiet();
        EXPECT_FALSE(m.scanController().isScanning());
        EXPECT_TRUE(announcer->texts.empty());
        m.settings().setScanOnLaunch(true);
    }
    {
        auto& m = make();
        QSignalSpy restored(&m.scanFeature(), &ScanFeature::launchRestored);
        ASSERT_TRUE(waitUntil([&] { return restored.count() == 1; }));
        // By the time the restore is reported, the cached projects are shown and the rescan is
        // already running. Both are checked here without waiting, so a change to that order would
        // fail the test.
        EXPECT_TRUE(m.scanController().isScanning());
        EXPECT_EQ(m.scanController().projects(), firstProjects) << "the cache is shown while the rescan runs";
        scanned(m);
        EXPECT_EQ(announcer->count("Scanning code."), 1);
    }
}

// The application quit the moment a scan finished, before its event loop turned again: the
// snapshot and the scan cache are still written, so the next launch shows that scan and not
// an older one (or none).
TEST_F(AppModelTest, AQuitRightAfterAScanFinishesStillLeavesItsCacheForTheNextLaunch)
{
    {
        auto& m = make();
        // With scanning at launch off, the second model cannot scan by itself. Whatever cache and
        // projects it shows must therefore come from the scan that ended just before the first
        // model went.
        m.settings().setScanOnLaunch(false);
        m.scanFeature().addLocations({code()});
        scanned(m);
        ASSERT_EQ(m.scanController().projects().size(), 2u);
        // Nothing is waited for between the end of the scan and this line, so it falls to the
        // model's destruction to see that the snapshot and the cache are written.
        model.reset();
    }
    auto& m = make();
    QSignalSpy restored(&m.scanFeature(), &ScanFeature::launchRestored);
    ASSERT_TRUE(m.scanController().folders().root());
    // Asked just once, with no repeated tries: the record has to be in the database already when
    // the second model is up, as no later scan could add it.
    EXPECT_TRUE(cacheOf(m, *m.scanController().folders().root()).has_value()) << "the last scan's cache was dropped at quit";
    ASSERT_TRUE(waitUntil([&] { return restored.count() == 1; }));
    EXPECT_EQ(m.scanController().projects().size(), 2u);
    EXPECT_FALSE(m.scanController().isScanning());
}

// Every production collaborator, over a home with nothing remembered: built, idle, and gone again.
TEST_F(AppModelTest, TheProductionCollaboratorsBuildIdleOverAnEmptyHome)
{
    // Built with the default constructor and so without the environment make() prepares. It is a
    // local and not the fixture's `model`, which means TearDown() knows nothing of it and the test
    // has to end its work and destroy it itself.
    auto production = std::make_unique<AppModel>();
    EXPECT_EQ(production->home().path(), home().string());
    EXPECT_FALSE(production->scanController().folders().root());
    EXPECT_FALSE(production->scanController().isScanning());
    EXPECT_FALSE(production->developerData().isScanning());
    EXPECT_TRUE(production->settings().scanOnLaunch());
    production->workspaceFeature().setWorktreeGrouping(WorktreeGrouping::repository);
    // This model was not given the fixture's pool, so the process-wide one is the pool to wait
    // for.
    QThreadPool::globalInstance()->waitForDone();
    drainEvents();
    production.reset();
    // Read through a new store after the model has gone, so the value must come from the file and
    // cannot be one still held in memory.
    EXPECT_EQ(JsonFileSettingsStore(JsonFileSettingsStore::defaultPath()).stringValue(WorkspaceFeature::groupingKey),
              "repository")
        << "the settings file of the configuration folder";
}

// The user chose another folder before the cache was read: the old root's cache is not shown.
TEST_F(AppModelTest, ACacheOfAnotherRootIsNotShown)
{
    {
        auto& m = make();
        m.scanFeature().addLocations({code()});
        scanned(m);
        // The old root's cache must really exist, or the second half would pass merely because
        // there was nothing to show by mistake.
        ASSERT_TRUE(waitUntil([&] { return cacheOf(m, *m.scanController().folders().root()).has_value(); }));
    }
    fs::create_directories(home() / "elsewhere");
    auto& m = make();
    QSignalSpy restored(&m.scanFeature(), &ScanFeature::launchRestored);
    bool cachedShown = false;
    // Remembers whether projects were shown at any moment, since a cache that flashed up and was
    // replaced would escape a check made at the end. The new folder is empty, so a list with
    // anything in it could come only from the old root.
    QObject::connect(&m.scanController(), &ScanController::projectsChanged,
                     [&] { cachedShown = cachedShown || !m.scanController().projects().empty(); });
    // No event has been handled since make(), so an answer about the old root's cache cannot have
    // been delivered yet. The choice of the new root therefore comes before it, however fast the
    // database is.
    m.scanController().folders().selectRoot(FileURL::directory((home() / "elsewhere").string()));
    ASSERT_TRUE(waitUntil([&] { return restored.count() == 1; }));
    scanned(m);
    EXPECT_FALSE(cachedShown);
    EXPECT_EQ(m.scanController().folders().root()->path(), (home() / "elsewhere").string());
}

// Uncovered agent folders are added at launch with one toast, and that scan is the only one;
// removing one dismisses it for good.
TEST_F(AppModelTest, AgentFoldersAreAddedAtLaunchAndDismissedWhenRemoved)
{
    fs::create_directories(home() / ".codex/worktrees");
    fs::create_directories(home() / ".cursor/worktrees");
    fs::create_directories(home() / "Documents/Codex");
    {
        // A root is remembered before the model exists, because a launch without one restores
        // nothing and starts no scan. The block ends the store's life before the model opens the
        // same settings file.
        auto settings = std::make_shared<JsonFileSettingsStore>(JsonFileSettingsStore::defaultPath());
        ProjectRootStore(settings).rememberRoot(code());
    }
    auto& m = make();
    const std::vector<FileURL> agents{FileURL::directory((home() / ".codex/worktrees").string()),
                                      FileURL::directory((home() / ".cursor/worktrees").string())};
    EXPECT_EQ(m.scanFeature().detectedAgentLocations().size(), 2u) << "no Documents folder before one is scanned";
    QSignalSpy restored(&m.scanFeature(), &ScanFeature::launchRestored);
    ASSERT_TRUE(waitUntil([&] { return restored.count() == 1; }));
    ASSERT_TRUE(m.feedback().toast());
    EXPECT_EQ(m.feedback().toast()->title, "Now scanning Codex and Cursor worktrees too.");
    // The remembered root and the two agent folders. They are joined before the launch scan
    // begins, which is why a single "Scanning " text is expected below and not one for each
    // folder.
    EXPECT_EQ(m.scanController().folders().locations().size(), 3u);
    scanned(m);
    EXPECT_EQ(announcer->count("Scanning "), 1);
    EXPECT_FALSE(m.scanFeature().addAgentLocationsIfNeeded()) << "covered now";

    // Index 0 is the remembered root, index 1 the first agent folder, the one in .codex. Removing
    // it does two things: the location goes, and its normalized path is recorded as dismissed, so
    // a later look for agent folders passes over it.
    m.scanFeature().removeLocation(m.scanController().folders().locations()[1]);
    EXPECT_EQ(m.scanFeature().dismissedAgentLocations(), NormalizedPathSet{LocationSet::normalized(agents[0]).path()});
    // A second store reads the file while the model still runs, which shows that the dismissal is
    // written at once and not first at quit.
    JsonFileSettingsStore stored(JsonFileSettingsStore::defaultPath());
    EXPECT_EQ(stored.stringListValue(ScanFeature::dismissedAgentLocationsKey),
              std::vector<std::string>{LocationSet::normalized(agents[0]).path()});
    scanned(m);
    EXPECT_EQ(m.scanController().folders().locations().size(), 2u);
    EXPECT_FALSE(m.scanFeature().addAgentLocationsIfNeeded()) << "a dismissed folder is never added again";

    // Dropping files only says so; a folder among files is added.
    const auto note = home() / "note.txt";
    korvane::testing::writeFile(note, "x");
    // A list with nothing but files adds no location and starts no scan; the toast is its whole
    // effect. In the mixed list below the file is passed over and the folder taken, which brings
    // the locations from 2 to 3.
    m.scanFeature().addLocations({FileURL::path(note.string())});
    ASSERT_TRUE(m.feedback().toast());
    EXPECT_EQ(m.feedback().toast()->title, ScanStatusText::dropFolders);
    m.scanFeature().addLocations({FileURL::path(note.string()), FileURL::directory((home() / "Documents").string())});
    scanned(m);
    EXPECT_EQ(m.scanController().folders().locations().size(), 3u);
    m.scanFeature().refreshAgentLocations();
    // Detection is separate from scanning and dismissing: the three are the .codex folder
    // dismissed above, the .cursor folder already scanned, and Documents/Codex, found now that
    // Documents is a location.
    EXPECT_EQ(m.scanFeature().detectedAgentLocations().size(), 3u) << "a location in Documents lets its agent folder be found";
}

// Hands the events straight to the two features, so no scan or cleanup runs and the paths under
// /work need not exist. The steps build on each other: several of them check that an event clears
// or replaces what an earlier one left behind.
TEST_F(AppModelTest, EveryScanAndCleanupEventShowsItsText)
{
    auto& m = make(std::make_shared<InMemorySettingsStore>());
    const auto root = FileURL::directory("/work/code");

    // An error left from before, so that the next start of a scan has something to clear. The
    // broad-root event in between sets a flag and a status line, and the start has to reset both.
    m.feedback().setErrorMessage("old");
    m.scanFeature().handle(ev::BroadRoot{});
    EXPECT_TRUE(m.scanFeature().isScanningBroadRoot());
    EXPECT_EQ(m.scanFeature().statusMessage(), ScanStatusText::broadRoot);
    m.scanFeature().handle(ev::Started{root});
    EXPECT_FALSE(m.feedback().errorMessage());
    EXPECT_FALSE(m.scanFeature().isScanningBroadRoot());
    EXPECT_EQ(m.scanFeature().statusMessage(), "Scanning code\u2026");
    EXPECT_EQ(announcer->texts.back(), "Scanning code.");
    ASSERT_TRUE(m.presenter().scanStatus());
    EXPECT_EQ(m.presenter().scanStatus()->detail, "Scanning code\u2026") << "the presenter gets the model's line";

    scanner::ScanProgress discovering;
    discovering.discoveredRepositories = 3;
    m.scanFeature().handle(ev::Progressed{discovering});
    // The expected line comes from the same function the model uses, with the same arguments.
    // Alone, that would not show that the status moved on, so the next check also compares it with
    // the line the start had set.
    EXPECT_EQ(m.scanFeature().statusMessage(), *ScanStatusText::message(discovering, "selected folder", false));
    EXPECT_NE(m.scanFeature().statusMessage(), "Scanning code\u2026");
    const auto before = m.scanFeature().statusMessage();
    scanner::ScanProgress completed;
    // Progress of the completed phase leaves the status line as it was; the end of a scan has an
    // event of its own.
    completed.phase = scanner::ScanProgress::Phase::completed;
    m.scanFeature().handle(ev::Progressed{completed});
    EXPECT_EQ(m.scanFeature().statusMessage(), before);

    scanner::ScanResult empty{root, records::Date{800'000'000}, {}, {}, {}};
    m.scanFeature().handle(ev::Completed{empty, root});
    EXPECT_EQ(announcer->texts.back(), "Scan finished. 0 projects, 0 KB reclaimable.");
    auto one = project("a", "shop", "main", "/work/code/shop");
    one.reclaimableBytes = 1'500'000;
    // One identifier that the next result contains and one that it does not. On completion the
    // selection is cut down to the projects of the result: {"a", "gone"} becomes {"a"} with one
    // signal. The same result again changes nothing, so the count stays 1.
    m.workspaceFeature().setWorktreeSelection({"a", "gone"});
    QSignalSpy selection(&m.workspaceFeature(), &WorkspaceFeature::worktreeSelectionChanged);
    m.scanFeature().handle(ev::Completed{{root, records::Date{800'000'000}, {}, {one}, {}}, root});
    EXPECT_EQ(announcer->texts.back(), "Scan finished. 1 project, " + byteText(1'500'000) + " reclaimable.");
    EXPECT_EQ(m.workspaceFeature().worktreeSelection(), ProjectIDSet{"a"});
    m.scanFeature().handle(ev::Completed{{root, records::Date{800'000'000}, {}, {one}, {}}, root});
    EXPECT_EQ(selection.count(), 1) << "nothing dropped, nobody told";

    // The exception may be null; what the user sees is the text that comes with the event. A
    // failed scan brings no projects, so the selection is cut down to those the controller shows.
    // No real scan ran in this test, so there are none and even "a" goes.
    m.scanFeature().handle(ev::Failed{nullptr, "The folder is gone."});
    EXPECT_EQ(m.feedback().errorMessage(), "The folder is gone.");
    EXPECT_TRUE(m.workspaceFeature().worktreeSelection().empty()) << "pruned to what is on screen";

    // With the same folder as both location and container the toast says that it is already
    // scanned. With a folder inside the container, as below, it names both. Each is a new toast
    // with its own id, so the second one is shown afresh.
    m.scanFeature().handle(ev::LocationAlreadyIncluded{root, root});
    EXPECT_EQ(m.feedback().toast()->title, "code is already scanned.");
    const auto firstToast = m.feedback().toast()->id;
    m.scanFeature().handle(ev::LocationAlreadyIncluded{root.appending("shop", true), root});
    EXPECT_EQ(m.feedback().toast()->title, "shop is already scanned as part of code.");
    EXPECT_NE(m.feedback().toast()->id, firstToast);

    m.scanFeature().handle(ev::RootAccessNotSaved{});
    EXPECT_EQ(m.feedback().errorMessage(), "Korvane could not save access to this folder. Choose it again from the folder "
                                "picker and try once more.");

    // Puts the page and both selections into a state other than the one a new root leads to, so
    // that each reset can be seen.
    m.navigation().setSidebarSelection(NavigationItem::activity);
    m.workspaceFeature().setWorktreeSelection({"a"});
    m.navigation().setActivitySelection("receipt");
    m.scanFeature().handle(ev::RootSelected{});
    EXPECT_EQ(m.navigation().sidebarSelection(), NavigationItem::overview);
    EXPECT_TRUE(m.workspaceFeature().worktreeSelection().empty());
    EXPECT_FALSE(m.navigation().activitySelection());

    // These two events are meant to be silent. The error and the number of announcements are noted
    // first, because both still carry values from the events before.
    const auto texts = announcer->texts.size();
    const auto error = m.feedback().errorMessage();
    m.scanFeature().handle(ev::BlockedByCleanup{});
    m.scanFeature().handle(ev::UsageRefreshed{});
    EXPECT_EQ(m.feedback().errorMessage(), error);
    EXPECT_EQ(announcer->texts.size(), texts);

    using Kind = CleanupController::Event::Kind;
    CleanupController::Event event;
    event.kind = Kind::preparing;
    m.cleanupFeature().handle(event);
    EXPECT_FALSE(m.feedback().errorMessage());
    event.kind = Kind::prepared;
    const BlockedProject blocked{project("b", "api", "main", "/work/code/api"), safety::ProjectUsage::unknown("The process list could not be read.")};
    // Nothing can be reviewed, so no sheet opens and the messages are joined with a space into one
    // error. As soon as blocked projects are among the results, as in the next step, their
    // messages are shown in place of the plain failures.
    event.result = CleanupPlanBuildResult{{}, {}, {"One failed.", "Two failed."}};
    m.cleanupFeature().handle(event);
    EXPECT_EQ(m.feedback().errorMessage(), "One failed. Two failed.");
    event.result = CleanupPlanBuildResult{{}, {blocked, blocked}, {"One failed."}};
    m.cleanupFeature().handle(event);
    EXPECT_EQ(m.feedback().errorMessage(), blocked.message() + " " + blocked.message());
    QSignalSpy sheets(&m.cleanupFeature(), &CleanupFeature::cleanupSheetChanged);
    const auto item = CleanupReviewItem{one, plan(one, {"/work/code/shop/node_modules"})};
    m.cleanup().setCurrentReview(CleanupReview{{item}});
    // One project can be cleaned and one is blocked: the sheet opens for the first, and the error
    // names the second and says that the rest is ready. The plain failure in the same result is
    // not mentioned.
    event.result = CleanupPlanBuildResult{{item}, {blocked}, {"One failed."}};
    m.cleanupFeature().handle(event);
    ASSERT_TRUE(m.cleanupFeature().cleanupSheet());
    EXPECT_EQ(m.cleanupFeature().cleanupSheet()->id, CleanupReview{{item}}.id());
    EXPECT_FALSE(m.cleanupFeature().cleanupSheet()->results);
    EXPECT_EQ(m.feedback().errorMessage(), "Skipped some projects. " + blocked.message() +
                                    " The remaining projects are ready for review.");
    // The signal goes out for each prepared event, even when the sheet has the same id as before,
    // so a view that had put the sheet away opens it again.
    m.cleanupFeature().handle(event);
    EXPECT_EQ(sheets.count(), 2) << "the same sheet again still opens it";
    event.kind = Kind::historyUnavailable;
    event.reason = "disk I/O error";
    m.cleanupFeature().handle(event);
    EXPECT_EQ(m.feedback().errorMessage(), "Korvane can't open its history database (disk I/O error), so it won't change "
                                "files without keeping a receipt.");
}

// Each property has its own rule for when it signals and whether it is stored. The spies count
// signals and the store counts saves, so the two can be told apart even when a value is assigned
// again unchanged.
TEST_F(AppModelTest, PropertiesNotifyAsTheirRulesSayAndFourAreStored)
{
    // Values as they might lie in a settings file, some of them not usable: a grouping that is
    // understood, a pause time below zero, which reads as no pause, a map with one entry that is
    // not a number, and a list of dismissed paths that is taken as it is.
    auto store = std::make_shared<InMemorySettingsStore>(Json{{"Korvane.worktrees.grouping", "repository"},
                                                              {"Korvane.autopilot.pausedUntil", -5},
                                                              {"Korvane.care.dismissed", {{"a", 10.0}, {"b", "x"}}},
                                                              {"Korvane.dismissedAgentLocations", {"/x/y"}}});
    auto& m = make(store);
    EXPECT_EQ(m.workspaceFeature().worktreeGrouping(), WorktreeGrouping::repository);
    EXPECT_FALSE(m.autopilotFeature().autopilotPausedUntil());
    EXPECT_TRUE(m.careFeature().dismissedInsights().empty()) << "one value that is not a number drops them all";
    EXPECT_EQ(m.scanFeature().dismissedAgentLocations(), NormalizedPathSet{"/x/y"});

    QSignalSpy grouping(&m.workspaceFeature(), &WorkspaceFeature::worktreeGroupingChanged);
    // Assigning the value already held sends no signal but saves once more. Assigning another
    // value does both, which is the one signal counted two lines later.
    const auto saves = store->saveCount();
    m.workspaceFeature().setWorktreeGrouping(WorktreeGrouping::repository);
    EXPECT_EQ(grouping.count(), 0);
    EXPECT_EQ(store->saveCount(), saves + 1) << "stored on every assignment";
    m.workspaceFeature().setWorktreeGrouping(WorktreeGrouping::none);
    EXPECT_EQ(grouping.count(), 1);
    EXPECT_EQ(store->stringValue("Korvane.worktrees.grouping"), "none");

    QSignalSpy paused(&m.autopilotFeature(), &AutopilotFeature::autopilotPausedUntilChanged);
    // The time is stored as seconds since the Unix epoch. Lifting the pause writes 0 and does not
    // remove the key, so a reader has to take 0 as not paused. Setting and lifting are two
    // changes, hence two signals.
    m.autopilotFeature().setAutopilotPausedUntil(records::Date::fromUnix(1'800'000'000));
    EXPECT_EQ(store->doubleValue("Korvane.autopilot.pausedUntil"), 1'800'000'000.0);
    m.autopilotFeature().setAutopilotPausedUntil(std::nullopt);
    EXPECT_EQ(store->value("Korvane.autopilot.pausedUntil"), Json(0));
    EXPECT_EQ(paused.count(), 2);
    m.careFeature().setDismissedInsights({{"swap", records::Date::fromUnix(100)}});
    EXPECT_EQ(store->value("Korvane.care.dismissed"), (Json{{"swap", 100.0}}));

    // The id decides whether a toast is new. Setting the first one signals; the same id with
    // another title does not; the newer one does. Dismissing the first id then finds another toast
    // in place and does nothing, and dismissing the newer one signals a third time.
    QSignalSpy toasts(&m.feedback(), &FeedbackFeature::toastChanged);
    CleanupToast toast{CleanupToast::newID(), "First", std::nullopt, {}, {}};
    m.feedback().setToast(toast);
    auto retitled = toast;
    retitled.title = "Second";
    m.feedback().setToast(retitled);
    EXPECT_EQ(toasts.count(), 1) << "a same-id toast is stored silently";
    EXPECT_EQ(m.feedback().toast()->title, "Second");
    const CleanupToast newer{CleanupToast::newID(), "Newer", std::nullopt, {}, {}};
    m.feedback().setToast(newer);
    m.feedback().dismissToast(toast.id);
    EXPECT_EQ(m.feedback().toast()->id, newer.id) << "a replaced toast's dismissal leaves the newer one";
    m.feedback().dismissToast(newer.id);
    EXPECT_FALSE(m.feedback().toast());
    EXPECT_EQ(toasts.count(), 3);

    // These three signal on a real change only: the second assignment of the same selection and of
    // the same error is silent, and the filter is already at `all` in a fresh model, so its count
    // stays 0.
    QSignalSpy selection(&m.workspaceFeature(), &WorkspaceFeature::worktreeSelectionChanged);
    QSignalSpy error(&m.feedback(), &FeedbackFeature::errorMessageChanged);
    QSignalSpy filter(&m.workspaceFeature(), &WorkspaceFeature::worktreeFilterChanged);
    m.workspaceFeature().setWorktreeSelection({"a"});
    m.workspaceFeature().setWorktreeSelection({"a"});
    m.feedback().setErrorMessage("x");
    m.feedback().setErrorMessage("x");
    m.workspaceFeature().setWorktreeFilter(WorktreeFilter::all);
    EXPECT_EQ(selection.count(), 1);
    EXPECT_EQ(error.count(), 1);
    EXPECT_EQ(filter.count(), 0);

    m.relief().present();
    ASSERT_TRUE(m.relief().isPresented());
    m.developerDataFeature().openDeveloperData("npm-cache");
    EXPECT_FALSE(m.relief().isPresented()) << "an idle Free Space Now sheet closes";
    EXPECT_EQ(m.navigation().sidebarSelection(), NavigationItem::developerData);
    EXPECT_EQ(m.developerData().selection(), "npm-cache");

    // The Worktrees entry leads to the overview page in list mode, and the page before it was
    // developer data, so this is one change. Selecting the overview afterwards changes no page and
    // sends nothing, which leaves the count at 1.
    QSignalSpy page(&m.navigation(), &NavigationFeature::sidebarSelectionChanged);
    m.navigation().select(NavigationItem::worktrees);
    EXPECT_EQ(m.navigation().sidebarSelection(), NavigationItem::overview);
    EXPECT_EQ(m.navigation().projectsViewMode(), KVViewMode::list);
    m.navigation().select(NavigationItem::overview);
    EXPECT_EQ(page.count(), 1);
}

// The whole road through the model: a prepared review opens the sheet; confirming runs it into the
// real Trash (no scan may start meanwhile), closes the sheet with the moved toast and rescans; Put
// Back brings every folder back and the receipt is marked reverted.
// A preference changed while the settings can't be saved (a full disk) is told once, not once per
// change, and saved by itself once saving works again, so it is not lost at the next start.
TEST_F(AppModelTest, AFailedSettingsSaveIsToldOnceAndTriedAgainUntilItHolds)
{
    auto store = std::make_shared<InMemorySettingsStore>();
    // Time stands still unless the test moves it, so the retries happen exactly where advance() is
    // called and the test need not wait for them.
    auto timers = std::make_shared<ManualTimerFactory>(std::make_shared<ManualClock>());
    configure = [&](AppModel::Environment& environment) { environment.timers = timers; };
    auto& m = make(store);
    drainEvents();
    EXPECT_EQ(m.feedback().errorMessage(), std::nullopt);

    store->failSaves(true);
    m.settings().setScanOnLaunch(!m.settings().scanOnLaunch());
    m.settings().setWatchesDisk(!m.settings().watchesDisk());
    // Two changes have failed to save by now. One retry interval is enough for the error to be
    // there.
    timers->advance(AppModel::settingsRetrySeconds);
    ASSERT_TRUE(m.feedback().errorMessage());
    EXPECT_TRUE(m.feedback().errorMessage()->starts_with("Korvane couldn't save your settings: "))
        << *m.feedback().errorMessage();
    // The message is cleared by hand, as a user would dismiss it. Three more intervals pass with
    // saving still refused, and a repeated report would bring the message back.
    m.feedback().setErrorMessage(std::nullopt);
    timers->advance(AppModel::settingsRetrySeconds * 3);
    EXPECT_EQ(m.feedback().errorMessage(), std::nullopt) << "told once";
    EXPECT_TRUE(store->hasUnsavedChanges());

    // Noted while saving still fails. One more save after it works again is enough for both
    // changed preferences, since what is saved is the store as a whole, and nothing is left marked
    // as unsaved.
    const auto saves = store->saveCount();
    store->failSaves(false);
    timers->advance(AppModel::settingsRetrySeconds);
    EXPECT_FALSE(store->hasUnsavedChanges());
    EXPECT_EQ(store->saveCount(), saves + 1);
    EXPECT_EQ(m.feedback().errorMessage(), std::nullopt);
}

// Follows one cleanup from its plans to its reverted receipt, and tries at each stage the calls
// that must be turned down just then: a second confirmation, a scan, closing the sheet, deleting
// from the Trash, a second Put Back. Each stage needs the one before it, so the blocks cannot be
// reordered.
TEST_F(AppModelTest, ReviewExecuteToastPutBackRevertsTheReceipt)
{
    auto& m = make();
    m.scanFeature().addLocations({code()});
    scanned(m);
    const auto feature = scannedProject(m, worktree());
    QSignalSpy sheets(&m.cleanupFeature(), &CleanupFeature::cleanupSheetChanged);
    // Uses the controller's own planning in place of the prepare() shortcut, so the sheet is
    // opened by the event that planning sends when it is done.
    m.cleanup().buildPlans({feature}, records::CleanupMode::trash);
    ASSERT_TRUE(waitUntil([&] { return m.cleanupFeature().cleanupSheet().has_value(); }, 30'000));
    EXPECT_EQ(sheets.count(), 1);
    EXPECT_EQ(m.cleanupFeature().cleanupSheet()->id, m.cleanup().currentReview()->id());
    // What the worktree holds before anything moves. After Put Back the same function must give
    // the same result, which checks contents and not just names.
    const auto before = contentsOf(worktree());

    bool done = false;
    m.cleanupFeature().executeCurrentReview([&] { done = true; });
    ASSERT_TRUE(m.cleanup().isExecuting());
    bool secondDone = false;
    // The second confirmation calls its callback at once, although the first run is still going,
    // so a caller waiting for an answer is not left hanging. The sheet and the running cleanup are
    // unaffected.
    m.cleanupFeature().executeCurrentReview([&] { secondDone = true; });
    EXPECT_TRUE(secondDone);
    EXPECT_TRUE(m.cleanupFeature().cleanupSheet()) << "confirming again while it runs changes nothing";
    EXPECT_EQ(sheets.count(), 1);
    m.scanController().scan();
    EXPECT_FALSE(m.scanController().isScanning()) << "no scan starts while a cleanup executes";
    EXPECT_FALSE(m.cleanupFeature().canPutBack());
    EXPECT_FALSE(m.cleanupFeature().beginTrashDeletion());
    m.cleanupFeature().closeCleanupSheet(m.cleanupFeature().cleanupSheet()->id);
    EXPECT_TRUE(m.cleanupFeature().cleanupSheet()) << "the sheet stays while the cleanup runs";
    ASSERT_TRUE(waitUntil([&] { return done; }, 60'000));

    EXPECT_FALSE(m.cleanupFeature().cleanupSheet());
    // The rescan has already begun when the completion callback comes, so it can be checked here
    // without waiting.
    EXPECT_TRUE(m.scanController().isScanning()) << "what moved is rescanned";
    ASSERT_EQ(m.history().receipts().size(), 1u);
    const auto receipt = m.history().receipts()[0];
    EXPECT_EQ(receipt.status, records::CleanupStatus::completed);
    ASSERT_TRUE(m.feedback().toast());
    EXPECT_EQ(m.feedback().toast()->title, "Moved " + byteText(receipt.estimatedBytes) + " to the Trash");
    EXPECT_EQ(m.feedback().toast()->subtitle, "The space comes back when you empty the Trash.");
    EXPECT_EQ(m.feedback().toast()->actions,
              (std::vector<CleanupToast::Action>{CleanupToast::Action::putBack, CleanupToast::Action::showInTrash}));
    EXPECT_EQ(announcer->texts.back(), "Moved " + byteText(receipt.estimatedBytes) + " to the Trash.");
    // The `files` folder of the Trash holds the moved items themselves; the Trash keeps its notes
    // on where they came from apart from it.
    EXPECT_EQ(namesIn(trash() / "files"), (std::vector<std::string>{".turbo", "dist", "node_modules"}));
    scanned(m);

    // Copied out of the toast now, because starting Put Back clears the toast and its receipts
    // with it.
    const auto moved = m.feedback().toast()->receipts;
    m.cleanupFeature().showInTrash(moved);
    ASSERT_TRUE(waitUntil([&] { return revealer->asked.size() == 1u; }));
    // One request for the three folders together, not three requests with one folder each.
    EXPECT_EQ(revealer->asked[0].size(), 3u);

    QSignalSpy putting(&m.cleanupFeature(), &CleanupFeature::isPuttingBackChanged);
    m.cleanupFeature().putBack(moved);
    EXPECT_TRUE(m.cleanupFeature().isPuttingBack());
    EXPECT_FALSE(m.feedback().toast()) << "the toast is cleared while Put Back runs";
    // Called again while the first is running. An accepted run signals twice, once when it starts
    // and once when it ends, so a count of 2 after both calls shows that just one of them ran.
    m.cleanupFeature().putBack(moved);
    ASSERT_TRUE(waitUntil([&] { return !m.cleanupFeature().isPuttingBack(); }, 30'000));
    EXPECT_EQ(putting.count(), 2) << "the second Put Back was ignored";
    ASSERT_TRUE(m.feedback().toast());
    EXPECT_EQ(m.feedback().toast()->title, "Put back " + byteText(receipt.estimatedBytes) + ".");
    EXPECT_FALSE(m.feedback().toast()->subtitle);
    EXPECT_EQ(contentsOf(worktree()), before);
    EXPECT_TRUE(namesIn(trash() / "files").empty());
    ASSERT_EQ(m.history().receipts().size(), 1u);
    EXPECT_EQ(m.history().receipts()[0].status, records::CleanupStatus::reverted);
    scanned(m);

    // Nothing is left to put back, and nothing is left to show.
    const auto shown = m.feedback().toast()->id;
    // The receipts now read reverted, so there is nothing to start with: no run begins, and the
    // toast on screen is left in place.
    m.cleanupFeature().putBack(m.history().receipts());
    EXPECT_FALSE(m.cleanupFeature().isPuttingBack());
    EXPECT_EQ(m.feedback().toast()->id, shown);
    // These older copies of the receipts still name places in the Trash, but nothing lies there
    // any more. The look into the Trash happens in the background, so the change of the toast's id
    // is what to wait for.
    m.cleanupFeature().showInTrash(moved);
    ASSERT_TRUE(waitUntil([&] { return m.feedback().toast()->id != shown; }));
    EXPECT_EQ(m.feedback().toast()->title, CleanupToast::noLongerInTrashText);
}

// The worktree made again after a cleanup (a fresh clone at the same place) is not the folder the
// moved folders came from: Put Back asks first, keeps them in the Trash on No, and on Yes puts
// them into that very folder.
TEST_F(AppModelTest, PutBackAsksBeforeGoingIntoAFolderMadeAgain)
{
    auto& m = make();
    const auto receipt = firstCleanupReceipt(m);
    const auto trashed = namesIn(trash() / "files");
    ASSERT_EQ(trashed.size(), 3u);
    // The original is moved aside and not deleted, and an empty folder takes its path. The path
    // matches the receipt, but the folder is another one, which is the very difference that makes
    // Put Back ask.
    fs::rename(worktree(), worktree().string() + "-before");
    fs::create_directory(worktree());
    QSignalSpy asked(&m.cleanupFeature(), &CleanupFeature::putBackQuestionChanged);

    m.cleanupFeature().putBack({receipt});
    ASSERT_TRUE(waitUntil([&] { return m.cleanupFeature().putBackQuestion().has_value(); }, 30'000));
    const auto question = *m.cleanupFeature().putBackQuestion();
    EXPECT_EQ(question.headline, "Put .turbo, dist and node_modules into the folder now at " +
                                     worktree().filename().string() + "?");
    EXPECT_EQ(question.folders.size(), 3u);
    EXPECT_NE(question.message.find("Another folder now stands where " + worktree().filename().string() + " was"),
              std::string::npos)
        << question.message;
    EXPECT_EQ(namesIn(trash() / "files"), trashed) << "nothing moved before the answer";
    ASSERT_TRUE(m.feedback().toast());
    EXPECT_EQ(m.feedback().toast()->title, "Couldn't put the folders back.");

    m.cleanupFeature().answerPutBackQuestion(false);
    EXPECT_FALSE(m.cleanupFeature().putBackQuestion());
    // A No must not start anything, not even later, so the background work is allowed to run out
    // before the Trash and the new folder are looked at.
    quiet();
    EXPECT_EQ(namesIn(trash() / "files"), trashed);
    EXPECT_TRUE(fs::is_empty(worktree()));

    // After a No the receipt can still be put back, so the same request asks the same question
    // again.
    m.cleanupFeature().putBack({receipt});
    ASSERT_TRUE(waitUntil([&] { return m.cleanupFeature().putBackQuestion().has_value(); }, 30'000));
    m.cleanupFeature().answerPutBackQuestion(true);
    // Three conditions, because neither of the first two is enough: the flag may still be false
    // before the run begins, and the toast from the refused attempt may still be on screen. A
    // title other than that one shows that the answered run has reported.
    ASSERT_TRUE(waitUntil([&] { return !m.cleanupFeature().isPuttingBack() && m.feedback().toast() &&
                                       m.feedback().toast()->title != "Couldn't put the folders back."; },
                          30'000));
    EXPECT_EQ(m.feedback().toast()->title, "Put back " + byteText(receipt.estimatedBytes) + ".");
    EXPECT_TRUE(namesIn(trash() / "files").empty());
    // The new folder was empty, so exactly the moved names must be in it now, with nothing added
    // or missing.
    EXPECT_EQ(namesIn(worktree()), trashed);
    EXPECT_FALSE(m.cleanupFeature().putBackQuestion());
    ASSERT_EQ(m.history().receipts().size(), 1u);
    EXPECT_EQ(m.history().receipts()[0].status, records::CleanupStatus::reverted);
    scanned(m);
}

// A run that moved folders while another project's plan had expired needs attention: the open
// sheet turns into its results; a sheet closed while the receipts were reloaded still gets the
// moved toast, with Put Back and an attention line.
TEST_F(AppModelTest, AMovedToastIsPostedWheneverFoldersMovedEvenWhenTheSheetWasClosed)
{
    auto& m = make();
    m.scanFeature().addLocations({code()});
    scanned(m);
    const auto feature = scannedProject(m, worktree());
    const auto main = scannedProject(m, checkout());
    auto expired = planOf(main);
    // The checkout's plan must have something to move; otherwise its part would stay behind for
    // want of candidates and not because the plan is too old.
    ASSERT_FALSE(expired.candidates.empty());
    // Moves the plan's creation 601 seconds into the past, enough for the run to take it as
    // expired. The worktree's plan keeps its fresh time, so one run has both a success and a
    // refusal.
    expired.createdAt = expired.createdAt.addingTimeInterval(-601);
    const CleanupReview review{{{main, expired}, {feature, planOf(feature)}}};

    // The sheet stays open: it shows the results, and no toast comes yet.
    prepare(m, review);
    execute(m);
    ASSERT_TRUE(m.cleanupFeature().cleanupSheet());
    ASSERT_TRUE(m.cleanupFeature().cleanupSheet()->results);
    EXPECT_TRUE(m.cleanupFeature().cleanupSheet()->results->needsAttention());
    EXPECT_FALSE(m.feedback().toast());
    EXPECT_EQ(announcer->count("Moved "), 0);
    scanned(m);
    // Closing it shows the moved toast.
    m.cleanupFeature().closeCleanupSheet(m.cleanupFeature().cleanupSheet()->id);
    EXPECT_FALSE(m.cleanupFeature().cleanupSheet());
    ASSERT_TRUE(m.feedback().toast());
    EXPECT_EQ(m.feedback().toast()->actions.front(), CleanupToast::Action::putBack);
    // Restores the starting state, and the scan after it refreshes the records, so that the next
    // part can plan the same folders again.
    m.cleanupFeature().putBack(m.feedback().toast()->receipts);
    ASSERT_TRUE(waitUntil([&] { return !m.cleanupFeature().isPuttingBack(); }, 30'000));
    scanned(m);

    // Closed as soon as the run ended, before the results were built.
    auto again = planOf(scannedProject(m, worktree()));
    auto stale = planOf(scannedProject(m, checkout()));
    stale.createdAt = stale.createdAt.addingTimeInterval(-601);
    prepare(m, CleanupReview{{{main, stale}, {feature, again}}});
    const auto id = m.cleanupFeature().cleanupSheet()->id;
    // isExecuting() turns false before the results are built, and the sheet is closed in exactly
    // that gap. With no sheet left to show the results in, the moved toast has to carry the news
    // that something needs attention.
    auto connection = QObject::connect(&m.cleanup(), &CleanupController::isExecutingChanged, [&] {
        if (!m.cleanup().isExecuting()) m.cleanupFeature().closeCleanupSheet(id);
    });
    execute(m);
    // The slot must not stay connected for the third part, where it would run along with the new
    // one and act on the id of a review that is over.
    QObject::disconnect(connection);
    EXPECT_FALSE(m.cleanupFeature().cleanupSheet());
    ASSERT_TRUE(m.feedback().toast());
    EXPECT_EQ(m.feedback().toast()->title.rfind("Moved ", 0), 0u) << m.feedback().toast()->title;
    EXPECT_EQ(m.feedback().toast()->subtitle, std::string("The space comes back when you empty the Trash.\n") +
                                       CleanupToast::needsAttentionLine);
    EXPECT_EQ(m.feedback().toast()->actions,
              (std::vector<CleanupToast::Action>{CleanupToast::Action::putBack, CleanupToast::Action::showInTrash}));
    // The review covered two projects, but just the worktree's folders moved, so the toast offers
    // one receipt to put back.
    EXPECT_EQ(m.feedback().toast()->receipts.size(), 1u);
    scanned(m);
    m.cleanupFeature().putBack(m.feedback().toast()->receipts);
    ASSERT_TRUE(waitUntil([&] { return !m.cleanupFeature().isPuttingBack(); }, 30'000));
    scanned(m);

    // Closed, and another review opened meanwhile: that sheet is not given these results.
    auto third = planOf(scannedProject(m, worktree()));
    auto old = planOf(scannedProject(m, checkout()));
    old.createdAt = old.createdAt.addingTimeInterval(-601);
    prepare(m, CleanupReview{{{main, old}, {feature, third}}});
    const auto ranID = m.cleanupFeature().cleanupSheet()->id;
    // Made before the run starts, since the slot below has to open it in the short time between
    // the end of the run and its results.
    const CleanupReview other{{{main, planOf(scannedProject(m, checkout()))}}};
    // The signal comes at the start of the run as well as at its end, hence the early return. At
    // the end the sheet of this run is closed and another review opened straight away. Results are
    // matched by the sheet's id, so the newer sheet must stay without any.
    connection = QObject::connect(&m.cleanup(), &CleanupController::isExecutingChanged, [&] {
        if (m.cleanup().isExecuting()) return;
        m.cleanupFeature().closeCleanupSheet(ranID);
        prepare(m, other);
    });
    execute(m);
    QObject::disconnect(connection);
    ASSERT_TRUE(m.cleanupFeature().cleanupSheet());
    EXPECT_EQ(m.cleanupFeature().cleanupSheet()->id, other.id());
    EXPECT_FALSE(m.cleanupFeature().cleanupSheet()->results) << "the newer review's sheet still shows that review";
    ASSERT_TRUE(m.feedback().toast());
    EXPECT_EQ(m.feedback().toast()->title.rfind("Moved ", 0), 0u) << m.feedback().toast()->title;
    scanned(m);
}

// Put Back and deleting Korvane's items from the Trash exclude each other.
TEST_F(AppModelTest, PutBackAndTrashDeletionExcludeEachOther)
{
    auto& m = make();
    m.scanFeature().addLocations({code()});
    scanned(m);
    cleanWorktree(m);
    ASSERT_TRUE(m.feedback().toast());
    const auto moved = m.feedback().toast()->receipts;

    QSignalSpy emptying(&m.cleanupFeature(), &CleanupFeature::isEmptyingTrashChanged);
    // A true answer takes hold of the Trash until endTrashDeletion() is called; a false one takes
    // nothing and needs no end. One accepted pair signals twice, so the refused second call leaves
    // the count at 2.
    ASSERT_TRUE(m.cleanupFeature().beginTrashDeletion());
    EXPECT_TRUE(m.cleanupFeature().isEmptyingTrash());
    EXPECT_FALSE(m.cleanupFeature().beginTrashDeletion()) << "one deletion at a time";
    m.cleanupFeature().putBack(moved);
    EXPECT_FALSE(m.cleanupFeature().isPuttingBack()) << "no Put Back while the Trash items are deleted";
    // A Put Back that is accepted clears the toast, so a toast still on screen, like the items
    // still in the Trash, shows that this one was turned down.
    EXPECT_TRUE(m.feedback().toast());
    EXPECT_FALSE(namesIn(trash() / "files").empty());
    m.cleanupFeature().endTrashDeletion();
    EXPECT_EQ(emptying.count(), 2);

    m.cleanupFeature().putBack(moved);
    ASSERT_TRUE(m.cleanupFeature().isPuttingBack());
    EXPECT_FALSE(m.cleanupFeature().beginTrashDeletion()) << "no deletion while Put Back runs";
    EXPECT_FALSE(m.cleanupFeature().isEmptyingTrash());
    ASSERT_TRUE(waitUntil([&] { return !m.cleanupFeature().isPuttingBack(); }, 30'000));
    EXPECT_TRUE(namesIn(trash() / "files").empty());
    // With Put Back over, the Trash can be claimed again. It is given back at once, so that the
    // model does not go into TearDown() with a deletion still open.
    EXPECT_TRUE(m.cleanupFeature().beginTrashDeletion());
    m.cleanupFeature().endTrashDeletion();
}

// A second wake is refused while one runs, so the first command keeps its Stop.
TEST_F(AppModelTest, ASecondWakeIsRefusedWhileOneRuns)
{
    // exec puts sleep in the place of the shell, so the process the session started is the one
    // that sleeps, and cancelling reaches it directly.
    korvane::testing::writeScript(toolBin() / "npm", "echo started\nexec sleep 600\n");
    auto& m = make(std::make_shared<InMemorySettingsStore>());
    auto shop = project("shop", "shop", "main", checkout().string());
    auto other = project("other", "other", "topic", worktree().string());

    // A project without a known package manager gets an error and no session, so it does not stand
    // in the way of the wakes that follow.
    auto none = project("plain", "plain", "main", checkout().string(), records::PackageManager::unknown);
    m.workspaceFeature().wake(none);
    EXPECT_EQ(m.feedback().errorMessage(), "plain has no lockfile, so its dependencies can't be reinstalled automatically.");
    EXPECT_FALSE(m.wakeFeature().session());

    QSignalSpy sessions(&m.wakeFeature(), &WakeFeature::sessionChanged);
    m.workspaceFeature().wake(shop);
    ASSERT_TRUE(m.wakeFeature().session());
    // wake() only prepares a session; start() runs its command. The pointer is kept to check that
    // the very same session survives the refused second wake, and is not used once the next
    // session has taken its place.
    auto* first = m.wakeFeature().session();
    ASSERT_TRUE(first->start());
    ASSERT_TRUE(waitUntil([&] { return first->state().kind == WakeSession::State::Kind::running; }));
    m.workspaceFeature().wake(other);
    EXPECT_EQ(m.wakeFeature().session(), first);
    EXPECT_EQ(sessions.count(), 1);
    EXPECT_EQ(first->state().kind, WakeSession::State::Kind::running);

    // Cancelling is not immediate: the command has to end first. Until the state has left
    // `running`, another wake would still be refused.
    first->cancel();
    ASSERT_TRUE(waitUntil([&] { return first->state().kind != WakeSession::State::Kind::running; }, 15'000));
    m.workspaceFeature().wake(other);
    ASSERT_TRUE(m.wakeFeature().session());
    EXPECT_EQ(m.wakeFeature().session()->projectName(), "topic");
    EXPECT_EQ(sessions.count(), 2);
    m.wakeFeature().close();
    EXPECT_FALSE(m.wakeFeature().session());
}

// What a wake installed shows on the project at once: the project is measured again when its
// command has ended, with no rescan asked for.
TEST_F(AppModelTest, AWakeMeasuresTheProjectAgainWhenItEnds)
{
    // A script in the place of the installer, which adds one file of 200000 bytes to node_modules.
    // The growth of the project is therefore known in advance, and no network is needed.
    korvane::testing::writeScript(toolBin() / "npm",
                                  "mkdir -p node_modules/woken\nhead -c 200000 /dev/zero > node_modules/woken/blob\n");
    auto& m = make(std::make_shared<InMemorySettingsStore>());
    m.scanFeature().addLocations({code()});
    scanned(m);
    const auto before = scannedProject(m, worktree()).reclaimableBytes;
    ASSERT_GT(before, 0u);

    m.workspaceFeature().wake(scannedProject(m, worktree()));
    ASSERT_TRUE(m.wakeFeature().session());
    ASSERT_TRUE(m.wakeFeature().session()->start());
    ASSERT_TRUE(waitUntil([&] { return m.wakeFeature().session()->state().kind == WakeSession::State::Kind::succeeded; }, 30'000))
        << m.wakeFeature().session()->state().message;
    ASSERT_TRUE(fs::exists(worktree() / "node_modules/woken/blob"));
    EXPECT_TRUE(waitUntil([&] {
        // At least the added bytes are expected and not an exact sum, because the space a file
        // takes on disk can be more than its length. The project has to stay in the list
        // throughout, as scannedProject() records a failure whenever it finds none.
        return !m.scanController().isScanning() && scannedProject(m, worktree()).reclaimableBytes >= before + 200'000;
    }, 30'000)) << "still " << scannedProject(m, worktree()).reclaimableBytes << " bytes";
}

// One folder was emptied from the Trash meanwhile: the others come back, the receipt keeps its
// status, and the toast says what could not come back.
TEST_F(AppModelTest, APartialPutBackNamesWhatStayedAndKeepsTheReceipt)
{
    auto& m = make();
    m.scanFeature().addLocations({code()});
    scanned(m);
    const auto feature = scannedProject(m, worktree());
    prepare(m, CleanupReview{{{feature, planOf(feature)}}});
    execute(m);
    scanned(m);
    ASSERT_TRUE(m.feedback().toast());
    const auto moved = m.feedback().toast()->receipts;
    // Removed from the Trash behind the model's back, so the receipt still lists three folders
    // although two are left. That gives "2 of 3", with the missing one named in the subtitle.
    fs::remove_all(trash() / "files/dist");

    m.cleanupFeature().putBack(moved);
    ASSERT_TRUE(waitUntil([&] { return !m.cleanupFeature().isPuttingBack(); }, 30'000));
    ASSERT_TRUE(m.feedback().toast());
    EXPECT_EQ(m.feedback().toast()->title, "Put back 2 of 3 folders.");
    ASSERT_TRUE(m.feedback().toast()->subtitle);
    EXPECT_EQ(m.feedback().toast()->subtitle->rfind("dist: ", 0), 0u) << *m.feedback().toast()->subtitle;
    // Put Back is no longer offered in the toast, while showing the Trash still is. The receipt
    // keeps its completed status, since not everything it lists came back.
    EXPECT_EQ(m.feedback().toast()->actions, std::vector<CleanupToast::Action>{CleanupToast::Action::showInTrash});
    EXPECT_TRUE(fs::exists(worktree() / "node_modules"));
    EXPECT_FALSE(fs::exists(worktree() / "dist"));
    ASSERT_EQ(m.history().receipts().size(), 1u);
    EXPECT_EQ(m.history().receipts()[0].status, records::CleanupStatus::completed);
    EXPECT_TRUE(m.scanController().isScanning()) << "what came back is rescanned";
    scanned(m);
}

// The folders come back while the history is locked by another writer: the toast says the history
// could not be updated, and the receipt keeps its status, so it can still be put back.
TEST_F(AppModelTest, AStatusThatCannotBeWrittenIsNamedAndTheReceiptStaysEligible)
{
    configure = [](AppModel::Environment& environment) { environment.historyOpener = historySoonLocked(); };
    auto& m = make();
    m.scanFeature().addLocations({code()});
    scanned(m);
    const auto feature = scannedProject(m, worktree());
    prepare(m, CleanupReview{{{feature, planOf(feature)}}});
    execute(m);
    scanned(m);
    const auto moved = m.feedback().toast()->receipts;

    // A second connection to the database the model uses, so it can hold a lock against the model
    // as another program would.
    SQLite::Database raw(database().string(), SQLite::OPEN_READWRITE);
    // The rescan's snapshot may still be being written.
    raw.setBusyTimeout(20'000);
    // BEGIN IMMEDIATE takes SQLite's write lock at once and not first at a write. From here the
    // model can still move folders, but its change of the receipt's status cannot be stored.
    raw.exec("BEGIN IMMEDIATE");
    m.cleanupFeature().putBack(moved);
    const bool finished = waitUntil([&] { return !m.cleanupFeature().isPuttingBack(); }, 30'000);
    // Released before the result is asserted, so that a run which did not finish in time does not
    // leave the database locked while the test is being taken down.
    raw.exec("ROLLBACK");
    ASSERT_TRUE(finished);
    ASSERT_TRUE(m.feedback().toast());
    EXPECT_EQ(m.feedback().toast()->title, "Put back " + byteText(moved[0].estimatedBytes) + ".");
    ASSERT_TRUE(m.feedback().toast()->subtitle);
    EXPECT_EQ(m.feedback().toast()->subtitle->rfind("History couldn't be updated: ", 0), 0u) << *m.feedback().toast()->subtitle;
    EXPECT_TRUE(fs::exists(worktree() / "node_modules"));
    bool reloaded = false;
    // Reads the receipts from the database again. The list in memory alone would not show which
    // status was really stored.
    m.history().reloadReceipts([&] { reloaded = true; });
    ASSERT_TRUE(waitUntil([&] { return reloaded; }));
    ASSERT_EQ(m.history().receipts().size(), 1u);
    EXPECT_EQ(m.history().receipts()[0].status, records::CleanupStatus::completed);
    scanned(m);
}

// Putting back what a developer-data cleaning moved also measures developer data again, once.
TEST_F(AppModelTest, PuttingBackDeveloperDataRefreshesItOnce)
{
    auto& m = make();
    m.scanFeature().addLocations({code()});
    scanned(m);
    const auto feature = scannedProject(m, worktree());
    prepare(m, CleanupReview{{{feature, planOf(feature)}}});
    execute(m);
    scanned(m);
    auto receipts = m.feedback().toast()->receipts;
    ASSERT_EQ(receipts.size(), 1u);
    // Changes just this copy: the prefix "devdata:" marks the receipt as one of developer data,
    // while the folders it lists are still the worktree's. Put Back works from the receipts it is
    // given, so one real cleanup serves for this case too.
    receipts[0].projectID = "devdata:npm-cache";
    ASSERT_EQ(developerDataPasses, 0);
    m.cleanupFeature().putBack(receipts);
    ASSERT_TRUE(waitUntil([&] { return !m.cleanupFeature().isPuttingBack(); }, 30'000));
    EXPECT_EQ(m.feedback().toast()->title, "Put back " + byteText(receipts[0].estimatedBytes) + ".");
    // First one pass must have begun, then measuring must have ended, and after that the number is
    // checked again. A second pass caused by the same Put Back would show in that last check.
    EXPECT_TRUE(waitUntil([&] { return developerDataPasses == 1; }));
    EXPECT_TRUE(waitUntil([&] { return !m.developerData().isScanning(); }));
    EXPECT_EQ(developerDataPasses, 1);
    scanned(m);
}

// Work still running when the model goes finds nothing to report to.
TEST_F(AppModelTest, WorkOutlivingTheModelDoesNothingOnceItIsGone)
{
    {
        auto& m = make();
        m.scanFeature().addLocations({code()});
        scanned(m);
        const auto feature = scannedProject(m, worktree());
        prepare(m, CleanupReview{{{feature, planOf(feature)}}});
        execute(m);
        scanned(m);
        const auto moved = m.feedback().toast()->receipts;
        // Three pieces of work are started one after the other, and the model is dropped with none
        // of them waited for. Their results then arrive with no model left to take them.
        m.cleanupFeature().putBack(moved);
        m.scanController().scan();
        m.cleanupFeature().showInTrash(moved);
        model.reset();
    }
    // Lets that work end and its events be handled. An answer that still reached for the model
    // would do so here, inside the test.
    quiet();
    EXPECT_TRUE(fs::exists(worktree() / "node_modules")) << "the restoring itself still finished";
}


// Korvane's items in the Trash: counted while provably there, deleted for good through the model
// with the receipt marked emptied and a toast of what was freed.
TEST_F(AppModelTest, EmptyingKorvaneTrashDeletesItsItemsAndMarksTheReceipt)
{
    auto& m = make();
    const auto receipt = firstCleanupReceipt(m);
    ASSERT_FALSE(namesIn(trash() / "files").empty());

    // The deletion is claimed before the call returns, so the flag and the refusal of Put Back can
    // be checked at once; the deleting itself goes on in the background.
    m.cleanupFeature().emptyKorvaneTrash();
    EXPECT_TRUE(m.cleanupFeature().isEmptyingTrash());
    EXPECT_FALSE(m.cleanupFeature().canPutBack());
    ASSERT_TRUE(waitUntil([&] { return !m.cleanupFeature().isEmptyingTrash(); }, 30'000));
    EXPECT_TRUE(namesIn(trash() / "files").empty());
    EXPECT_EQ(m.cleanupFeature().trashedBytes(), 0u);
    EXPECT_EQ(m.history().receipts()[0].status, records::CleanupStatus::emptied);
    ASSERT_TRUE(m.feedback().toast());
    // The amount is left open, since it is what was really freed on disk. The last check rules out
    // zero, which the two others would let through.
    EXPECT_TRUE(m.feedback().toast()->title.starts_with("Freed ")) << m.feedback().toast()->title;
    EXPECT_TRUE(m.feedback().toast()->title.ends_with(" \u2014 Korvane's folders are gone from the Trash.")) << m.feedback().toast()->title;
    EXPECT_NE(m.feedback().toast()->title, "Freed 0 KB \u2014 Korvane's folders are gone from the Trash.");
}

// What lies at a receipt's Trash path now is not trusted: an item replaced by another folder or by a
// link to the user's data is neither counted nor deleted, and no link is followed. Put Back running
// refuses the deletion outright.
TEST_F(AppModelTest, DeletingFromTheTrashNeverTouchesAReplacedItemOrFollowsALink)
{
    auto& m = make();
    m.scanFeature().addLocations({code()});
    scanned(m);
    cleanWorktree(m);
    const auto moved = m.feedback().toast()->receipts;
    const auto names = namesIn(trash() / "files");
    ASSERT_FALSE(names.empty());

    // Put Back running: refused, nothing deleted.
    m.cleanupFeature().putBack(moved);
    ASSERT_TRUE(m.cleanupFeature().isPuttingBack());
    // Two layers with two meanings: the outer one is filled once the callback has been called, the
    // inner one is empty when the deletion was refused. The refusal comes within the call, so
    // there is nothing to wait for.
    std::optional<std::optional<TrashEmptyingOutcome>> refused;
    m.cleanupFeature().deleteKorvaneTrash([&](auto outcome) { refused = outcome; });
    ASSERT_TRUE(refused);
    EXPECT_FALSE(*refused);
    ASSERT_TRUE(waitUntil([&] { return !m.cleanupFeature().isPuttingBack(); }, 30'000));
    scanned(m);

    // Moved again, then every item swapped: the first for a link to precious data, the rest for
    // new folders of the same names.
    cleanWorktree(m);
    const auto again = namesIn(trash() / "files");
    ASSERT_FALSE(again.empty());
    const auto precious = home() / "precious";
    fs::create_directories(precious);
    korvane::testing::writeFile(precious / "thesis.txt", "years of work");
    for (std::size_t i = 0; i < again.size(); ++i) {
        const auto item = trash() / "files" / again[i];
        // Swaps the items in `files` and keeps their names, so the receipt's paths still lead to
        // something. Only a check of what lies there can tell that these are not the folders that
        // were moved.
        fs::remove_all(item);
        if (i == 0) {
            fs::create_directory_symlink(precious, item);
        } else {
            fs::create_directories(item);
            korvane::testing::writeFile(item / "someone-else.txt", "not Korvane's");
        }
    }

    std::optional<std::optional<TrashEmptyingOutcome>> result;
    m.cleanupFeature().deleteKorvaneTrash([&](auto outcome) { result = outcome; });
    ASSERT_TRUE(waitUntil([&] { return result.has_value(); }, 30'000));
    // Filled this time: the deletion was allowed and ran, and the zeros below say that it found
    // nothing it may delete. A refusal would have left it empty.
    ASSERT_TRUE(*result);
    EXPECT_EQ((*result)->deleted, 0);
    EXPECT_EQ((*result)->freedBytes, 0u);
    EXPECT_TRUE(fs::exists(precious / "thesis.txt"));
    // The link itself has to stay as well, not just the folder it leads to.
    EXPECT_TRUE(fs::is_symlink(trash() / "files" / again[0]));
    for (std::size_t i = 1; i < again.size(); ++i) EXPECT_TRUE(fs::exists(trash() / "files" / again[i] / "someone-else.txt"));
    EXPECT_EQ(m.cleanupFeature().trashedBytes(), 0u) << "replaced items are not counted as Korvane's";
}

// Two recounts of the Trash overlap: the one started first, over receipts since changed, must not
// publish its figure, not even for a moment, whichever finishes first.
TEST_F(AppModelTest, OverlappingTrashRecountsPublishOnlyTheNewest)
{
    auto& m = make();
    const auto receipt = firstCleanupReceipt(m);
    ASSERT_GT(receipt.estimatedBytes, 0u);

    // Stores the status and then reloads the receipts from within the answer, so when this returns
    // the list in memory agrees with the database. The reload has to wait for the write to answer,
    // or it could still read the old status.
    auto setStatus = [&](records::CleanupStatus status) {
        bool done = false;
        m.history().updateReceiptStatus(receipt.id, status, [&](std::exception_ptr) {
            m.history().reloadReceipts([&] { done = true; });
        });
        ASSERT_TRUE(waitUntil([&] { return done; }));
    };
    setStatus(records::CleanupStatus::emptied);
    // Recounts already on their way end here, before the pool is held, so the two started below
    // are the ones that matter.
    pool.waitForDone();

    // One worker, held, so both recounts queue behind it and the older one ends first.
    pool.setMaxThreadCount(1);
    QSemaphore release;
    pool.start([&] { release.acquire(); });
    // The figure shown is still the receipt's full size, as changing a status does not recount by
    // itself. The newest recount gives that same size and has nothing to signal, so any signal at
    // all would be the older one's 0.
    QSignalSpy changed(&m.cleanupFeature(), &CleanupFeature::trashedBytesChanged);
    bool olderDone = false;
    bool newerDone = false;
    m.scanFeature().refreshDiskState([&] { olderDone = true; }); // counts nothing: the receipt reads emptied
    // Works while the pool's one thread is held, so storing and reloading receipts must not depend
    // on this pool; otherwise the wait inside would run out.
    setStatus(receipt.status);
    m.scanFeature().refreshDiskState([&] { newerDone = true; }); // counts the receipt again
    release.release();
    ASSERT_TRUE(waitUntil([&] { return olderDone && newerDone; }));
    EXPECT_EQ(m.cleanupFeature().trashedBytes(), receipt.estimatedBytes);
    EXPECT_EQ(changed.count(), 0) << "the older recount's 0 was published";
}

// The worktree commands review only idle rows with something to reclaim, in the table's order; the
// Worktrees entry is the Projects page as a list.
TEST_F(AppModelTest, DormantWorktreeCommandsAndTheWorktreeTable)
{
    auto& m = make();
    m.navigation().select(NavigationItem::worktrees);
    EXPECT_TRUE(m.navigation().isShowingWorktreeTable());
    m.navigation().setProjectsViewMode(KVViewMode::map);
    EXPECT_FALSE(m.navigation().isShowingWorktreeTable());

    m.scanFeature().addLocations({code()});
    scanned(m);
    // The table's rows follow the scan with a delay of their own, so they are waited for before
    // the commands are compared with them.
    ASSERT_TRUE(waitUntil([&] { return !m.presenter().snapshot().rows.empty(); }));
    const auto& snapshot = m.presenter().snapshot();
    // Applies the rule to the table's rows by hand and compares the order as well as the contents.
    // Without `recent` just dormant rows count; with it recent ones join them. A row with 0 bytes
    // to reclaim is left out in both cases.
    for (bool recent : {false, true}) {
        std::vector<std::string> expected;
        for (const auto& row : snapshot.rows)
            if (row.reclaimableBytes > 0 && (row.state == records::ProjectState::dormant ||
                                             (recent && row.state == records::ProjectState::recent)))
                expected.push_back(row.id);
        std::vector<std::string> got;
        for (const auto& project : m.workspaceFeature().cleanUpCandidates(recent)) got.push_back(project.id);
        EXPECT_EQ(got, expected) << recent;
    }
    const auto dormant = m.workspaceFeature().cleanUpCandidates(false);
    ASSERT_EQ(dormant.size(), 1u) << "the worktree untouched for 60 days";
    EXPECT_EQ(dormant[0].path.path(), worktree().string());

    m.scanController().scan();
    // Asked while a scan runs, when the projects may be about to change. The call does nothing,
    // and it is not put off either: the clean-up has to be asked for again after the scan.
    m.workspaceFeature().cleanUp(false);
    EXPECT_FALSE(m.cleanup().isBuildingCleanupReview()) << "nothing while a scan runs";
    scanned(m);
    m.workspaceFeature().cleanUp(false);
    ASSERT_TRUE(waitUntil([&] { return m.cleanupFeature().cleanupSheet().has_value(); }, 30'000));
    ASSERT_EQ(m.cleanupFeature().cleanupSheet()->review.items.size(), 1u);
    EXPECT_EQ(m.cleanupFeature().cleanupSheet()->review.items[0].project.path.path(), worktree().string());
}

// The menu-bar item: asked for, or while the disk is watched, when it is low or free space is pinned.
TEST_F(AppModelTest, TheTrayItemShowsWhenAskedOrWhileAWatchedDiskIsLow)
{
    std::optional<VolumeSpace> reading = VolumeSpace{1'000'000'000'000, 500'000'000'000};
    // The reader looks at `reading` each time it is called, so a case can change the disk and take
    // a new sample without building another model.
    configure = [&](AppModel::Environment& environment) { environment.diskReader = [&] { return reading; }; };
    auto& m = make();
    struct Case {
        bool extra, watches, pinned, low, shows;
    };
    // The second case is low and pinned, but the disk is not watched, so nothing shows. The fourth
    // and fifth are watched and need just one more reason: pinned in the one, low in the other.
    // The first shows because it was asked for, with everything else off.
    const std::vector<Case> cases{
        {true, false, false, false, true},  {false, false, true, true, false}, {false, true, false, false, false},
        {false, true, true, false, true},   {false, true, false, true, true},
    };
    for (const auto& c : cases) {
        // Low is 1 GB out of 1 TB; otherwise half the disk is free. The sample has to follow,
        // since the settings below are judged by the watcher's last reading and not by this
        // variable.
        reading = VolumeSpace{1'000'000'000'000, c.low ? 1'000'000'000ull : 500'000'000'000ull};
        m.diskWatcher().sample();
        m.settings().setShowsMenuBarExtra(c.extra);
        m.settings().setWatchesDisk(c.watches);
        m.settings().setPinsFreeSpaceInMenuBar(c.pinned);
        EXPECT_EQ(m.careFeature().showsTrayItem(), c.shows) << c.extra << c.watches << c.pinned << c.low;
    }
}

// The plan rows' actions land where they say; with nothing to tick, a clean-up does nothing at all.
TEST_F(AppModelTest, ThePlanRowsActionsAndAnEmptyCleanUp)
{
    std::vector<std::string> opened;
    configure = [&](AppModel::Environment& environment) {
        environment.openLocation = [&](const std::string& url) { opened.push_back(url); };
    };
    auto& m = make();
    // Set to something other than `all`, so that the action can be seen to put it back. A row
    // filtered out would otherwise be missing from the list the action leads to.
    m.workspaceFeature().setWorktreeFilter(WorktreeFilter::dormant);
    m.computerFeature().perform(ComputerPlanAction{ComputerPlanAction::Worktrees{}});
    EXPECT_EQ(m.workspaceFeature().worktreeFilter(), WorktreeFilter::all);
    EXPECT_TRUE(m.navigation().isShowingWorktreeTable());
    m.computerFeature().perform(ComputerPlanAction{ComputerPlanAction::Docker{}});
    EXPECT_EQ(m.navigation().sidebarSelection(), OptionalNavigationItem(NavigationItem::docker));
    m.computerFeature().perform(ComputerPlanAction{ComputerPlanAction::OpenTrash{}});
    EXPECT_EQ(opened, std::vector<std::string>{"trash:///"});
    m.computerFeature().perform(ComputerPlanAction{ComputerPlanAction::Reveal{code()}});
    EXPECT_EQ(revealer->asked.back(), std::vector<std::string>{code().path()});

    // No root yet: the first folder becomes it and nothing more is added.
    m.computerFeature().perform(ComputerPlanAction{ComputerPlanAction::AddLocations{{code()}}});
    EXPECT_EQ(m.scanController().folders().locations(), std::vector<FileURL>{code()});
    scanned(m);
    // The overview takes over the locations when it is refreshed, so the folder just added is
    // compared after this call.
    m.computerFeature().refreshComputer();
    EXPECT_EQ(m.computerOverview().allowedLocations(), std::vector<FileURL>{code()});

    // Nothing is ticked, and the three checks after the call cover the places a clean-up could
    // leave a trace: a waiting project review, the Free Space Now sheet and a stored plan.
    EXPECT_TRUE(m.computerFeature().computerSelection().empty());
    m.computerFeature().cleanUpComputer();
    EXPECT_FALSE(m.computerOverview().pendingProjectReview());
    EXPECT_FALSE(m.relief().isPresented());
    EXPECT_FALSE(m.computerOverview().planSelection());
}

// At launch the map of the whole computer waits for the first scan of the projects: both walk
// the same disk on one pool. Asked for again by the user, it starts at once.
TEST_F(AppModelTest, TheFirstMapOfTheComputerStartsWhenTheFirstScanEnds)
{
    std::mutex mutex;
    std::condition_variable changed;
    bool release = false;
    std::atomic<int> maps = 0;
    configure = [&](AppModel::Environment& environment) {
        // Wraps the real scan in a gate: it waits for `release` and then does its normal work, so
        // the test decides how long a scan lasts. The limit of 60 seconds keeps a pool thread from
        // waiting for ever if the test ends early.
        environment.scanWork = [&, real = ScanWork::defaultWork()](const FileURL& location, const ScanWork::CancellationQuery& isCancelled,
                                                                    const ScanWork::ProgressSink& progress) {
            {
                std::unique_lock lock(mutex);
                changed.wait_for(lock, std::chrono::seconds(60), [&] { return release; });
            }
            return real(location, isCancelled, progress);
        };
        // Returns an empty map at once and counts the call, so the test learns when a map was made
        // without walking a disk.
        environment.computerOverview.mapScanner = [&](const FileURLs&, const auto&, const auto&) {
            ++maps;
            return devdata::DiskMap{};
        };
    };
    auto& m = make();
    std::filesystem::create_directories(code().path());
    m.computerFeature().perform(ComputerPlanAction{ComputerPlanAction::AddLocations{{code()}}});
    ASSERT_TRUE(waitUntil([&] { return m.scanController().isScanning(); }, 5'000));
    // False stands for a refresh the user did not ask for. During the first scan it is kept for
    // later and not dropped: after the scan the count has to reach 1 without another call.
    m.computerFeature().refreshComputer(false);
    EXPECT_FALSE(m.computerOverview().isScanning()) << "the map of the computer started during the first scan";
    EXPECT_EQ(maps.load(), 0);
    {
        // The flag is changed under the mutex the waiting scan uses. Without it the change could
        // fall between that scan's look at the flag and its sleep, and the notification would be
        // missed.
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    scanned(m);
    EXPECT_TRUE(waitUntil([&] { return maps.load() == 1 && !m.computerOverview().isScanning(); }, 30'000))
        << "the map of the computer never started after the scan";

    // Asked for by the user, during a scan too.
    {
        // The gate has to be closed again before the next scan starts, or that scan would run
        // straight through and leave no time to ask for the map.
        std::lock_guard lock(mutex);
        release = false;
    }
    m.scanController().scan();
    ASSERT_TRUE(waitUntil([&] { return m.scanController().isScanning(); }, 5'000));
    // True stands for the user's own request, which does not wait for the scan: the map is running
    // as soon as the call returns, and the count goes from 1 to 2.
    m.computerFeature().refreshComputer(true);
    EXPECT_TRUE(m.computerOverview().isScanning());
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    scanned(m);
    EXPECT_TRUE(waitUntil([&] { return maps.load() == 2 && !m.computerOverview().isScanning(); }, 30'000));
}

// The developer-data cleanings, Free Space Now and Docker clean-up over fake tools.
class AppModelCleaningTest : public AppModelTest {
protected:
    // Reports a list that is there but empty, so the in-use check gets a definite answer and does
    // not depend on the programs running on the machine.
    class NoProcesses final : public devdata::RunningProcessSource {
    public:
        std::optional<std::vector<devdata::RunningProcess>> processes() const override
        {
            return std::vector<devdata::RunningProcess>{};
        }
    };

    void SetUp() override
    {
        AppModelTest::SetUp();
        // Tries out whether a private folder can be made where the tools are to live. If not, the
        // whole test is skipped here, before `configure` is set, since the cleanings could not run
        // their tools.
        if (auto probe = platform::makePrivateFolder((toolFolder.path() / "probe").string()); !probe.path)
            GTEST_SKIP() << "the build folder is not private here: " << probe.error;
        // Sets the collaborators the cleaning tests share. A test that needs another one can take
        // a copy of this function, call it first and then replace what it wants to.
        configure = [this](AppModel::Environment& environment) {
            environment.clock = clock;
            environment.runningProcesses = std::make_shared<NoProcesses>();
            environment.dockerReader = [run = docker.run()] { return devdata::DockerInventory::read(run); };
            // The commands are recorded, not run; each one waits while `holdCommands` is set.
            environment.devDataCleaner = [this](DevDataCleaningSession::StopTest) {
                devdata::InUseGuard guard(std::make_shared<NoProcesses>());
                return devdata::DevDataCleaner(
                    guard,
                    [this](const devdata::ToolCommand& command, const devdata::OutputSink&) {
                        {
                            std::lock_guard lock(commandsMutex);
                            // Recorded before the hold below, so recorded() already shows a
                            // command that is still being held. The lock is needed because
                            // cleanings run away from the test's thread.
                            commands.push_back(command.display());
                        }
                        while (holdCommands) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        return devdata::ToolCommandResult{};
                    },
                    [](const devdata::DevDataTarget&, const std::vector<FileURL>&) {
                        return std::optional<std::uint64_t>(0);
                    });
            };
        };
    }

    // A cleaning with one command and a fixed gain of 1000 bytes for it, so the announced amount
    // is known. Its receipt id "npm" appears in the stored receipt as the project "devdata:npm".
    static DevDataCleaningPlan npmPlan()
    {
        DevDataCleaningPlan plan;
        plan.receiptID = "npm";
        plan.name = "npm cache";
        plan.title = "npm cache";
        plan.commands = {devdata::ToolCommand{"npm", {"cache", "clean", "--force"}}};
        plan.guardNames = {"npm"};
        plan.freed = devdata::DevDataCleaner::FreedMeasure::perCommand({1'000});
        return plan;
    }

    // A step of `tool` that ends only when the test says.
    static ReliefStep pendingStep(const std::string& tool, std::function<void(ReliefStepResult)>& pending)
    {
        // Running the step does nothing but hand its `done` callback to the test; calling
        // `pending` later ends the step. Until then the step keeps its tool. The lambda holds a
        // reference, so the caller's variable has to live as long as the run.
        ReliefStep step;
        step.id = "held-" + tool;
        step.title = tool;
        step.tool = tool;
        step.run = [&pending](auto done) { pending = done; };
        return step;
    }

    // The recorded inventory; `undatedCache` makes its first build-cache entry carry no date at all.
    void loadDocker(AppModel& m, bool undatedCache = false)
    {
        // Absolute, since the fake tool runs in a folder of its own.
        const auto fixture = [](const char* name) { return fs::absolute(testing::fixturePath(name)).string(); };
        auto df = fixture("docker/system-df-v.json");
        if (undatedCache) {
            auto text = testing::fixture("docker/system-df-v.json");
            const std::string created = "\"CreatedAt\":\"2023-12-28 16:45:00.000001 +0000 UTC\"";
            const auto at = text.find(created);
            // The text must be found, or the test would go on with a cache entry that still has
            // its date and would check the wrong thing. Just the first occurrence is replaced.
            ASSERT_NE(at, std::string::npos);
            text.replace(at, created.size(), "\"CreatedAt\":\"\"");
            df = dockerFolder.path("system-df-undated.json");
            korvane::testing::writeFile(df, text);
        }
        docker.answer("system df", df)
            .answer("image ls", fixture("docker/image-ls.txt"))
            .answer("info", fixture("docker/info-engine.txt"));
        // A load that is already under way may have begun before the answers above were set. It
        // has to end first, so that the refresh is a new read which sees them.
        ASSERT_TRUE(waitUntil([&] { return !m.docker().isLoading(); }));
        m.docker().refresh();
        // The text after the assertion is built only when it fails: the calls made so far, and a
        // fresh run of the first command with its exit status and output.
        ASSERT_TRUE(waitUntil([&] { return m.docker().inventory().has_value(); })) << [&] {
            std::string calls;
            for (const auto& call : docker.calls()) calls += call + "\n";
            auto result = docker.run()(devdata::ToolCommand{"docker", {"system", "df", "-v", "--format", "json"}});
            return calls + std::to_string(result.exitStatus) + " " + result.output;
        }();
    }

    std::vector<std::string> rowIDs(AppModel& m) const
    {
        std::vector<std::string> ids;
        for (const auto& row : m.relief().rows()) ids.push_back(row.id);
        return ids;
    }

    // Returns a copy made under the lock, so a test can look through it while another command is
    // being added.
    std::vector<std::string> recorded()
    {
        std::lock_guard lock(commandsMutex);
        return commands;
    }

    // Tools run only from folders nobody else can change, which /tmp cannot give them.
    korvane::testing::TemporaryFolder toolFolder{korvane::testing::testProgramFolder()};
    // Set after the cache folder of the base fixture, so this value is the one in force. Both
    // variables point into `toolFolder`, which is declared before them and therefore exists when
    // they are built.
    korvane::testing::ScopedEnvironment toolCache{"XDG_CACHE_HOME", (toolFolder.path() / "cache").string()};
    korvane::testing::ScopedEnvironment toolRuntime{"XDG_RUNTIME_DIR", toolFolder.path().string()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    korvane::testing::TemporaryFolder dockerFolder{korvane::testing::testProgramFolder()};
    testing::FakeTool docker{dockerFolder, "docker"};
    // The cleaner's callbacks use this and the next two members from other threads. They may do so
    // because TearDown() drops the model and empties the pool before any member is destroyed.
    std::mutex commandsMutex;
    std::vector<std::string> commands;
    std::atomic<bool> holdCommands = false;
};

// Whether the clean sheet's in-use check has answered.
bool inUseChecked(AppModel& m)
{
    // False as well when there is no session or when it has left the review state, so a test can
    // call it from the moment it asked for the review. The tests wait for it before they call
    // run().
    const auto* session = m.devDataCleaningFeature().session();
    const auto* review = session ? std::get_if<DevDataCleaningState::Review>(&session->state().value) : nullptr;
    return review && !review->checking;
}

// One tool never runs twice at once, whichever feature started it: a Free Space Now step holding
// npm keeps the sheet's npm cleaning in review with the reason and makes an automatic prune skip
// it; a sheet's cleaning holding npm makes a Free Space Now step skip. Other tools still run.
TEST_F(AppModelCleaningTest, TheGateRefusesASecondRunOfTheSameToolAcrossSources)
{
    auto& m = make();
    std::function<void(ReliefStepResult)> pending;
    // From here the step holds npm, since its callback is not called until the test does so. The
    // reliefFeature's isToolRunning() is the shared answer on which the sheet and the automatic
    // prune depend as well.
    ASSERT_TRUE(m.relief().run({pendingStep("npm", pending)}, std::nullopt, std::nullopt, nullptr));
    ASSERT_TRUE(pending);
    EXPECT_TRUE(m.reliefFeature().isToolRunning("npm"));

    m.developerDataFeature().reviewDeveloperDataCleanup(npmPlan());

    ASSERT_TRUE(waitUntil([&] { return inUseChecked(m); })) << "the in-use check's answer";
    ASSERT_TRUE(m.devDataCleaningFeature().session());
    // The check for running processes has already answered, so a refusal now can only come from
    // the tool being held. The session stays in review with the reason, and so can be run later.
    EXPECT_FALSE(m.devDataCleaningFeature().session()->run());
    EXPECT_EQ(m.devDataCleaningFeature().session()->state(),
              (DevDataCleaningState{DevDataCleaningState::Review{"npm is being cleaned already."}}));

    std::optional<AutoPruner::Outcome> pruned;
    int prunerRuns = 0;
    // Two candidates that differ in their tool alone. The npm step is skipped before it runs and
    // listed with the reason, while pip runs once. The steps call `done` at once, so the outcome
    // is there when run() returns.
    m.autoPruner().run({{"npm", "npm", 900'000'000, true}, {"pip", "pip", 900'000'000, true}},
                       [&](const ReliefCandidate& candidate) -> std::optional<ReliefStep> {
                           ReliefStep step;
                           step.id = candidate.id;
                           step.tool = candidate.id;
                           step.run = [&](auto done) {
                               ++prunerRuns;
                               done(ReliefStepResult::freed(1));
                           };
                           return step;
                       },
                       [&](auto outcome) { pruned = outcome; });
    ASSERT_TRUE(pruned);
    EXPECT_EQ(pruned->skipped, (std::map<std::string, std::string>{{"npm", "npm is being cleaned already."}}));
    EXPECT_EQ(prunerRuns, 1) << "pip is another tool";

    // Ends the held step, which also has to give npm free again; the second half of the test could
    // not start its cleaning otherwise.
    pending(ReliefStepResult::freed(0));
    ASSERT_TRUE(waitUntil([&] { return m.relief().phase() == ReliefPhase::finished; }));
    EXPECT_FALSE(m.reliefFeature().isToolRunning("npm"));

    // The other way round: the sheet's cleaning holds npm while its command runs.
    holdCommands = true;
    m.developerDataFeature().reviewDeveloperDataCleanup(npmPlan());
    ASSERT_TRUE(waitUntil([&] { return inUseChecked(m); })) << "the in-use check's answer";
    ASSERT_TRUE(m.devDataCleaningFeature().session()->run());
    EXPECT_TRUE(m.reliefFeature().isToolRunning("npm"));
    ReliefStep again;
    again.id = "npm-again";
    again.tool = "npm";
    int againRuns = 0;
    again.run = [&](auto done) {
        ++againRuns;
        done(ReliefStepResult::freed(1));
    };
    // The run is accepted, as no other relief run is busy; it is the single step that is turned
    // down. Its row is marked as skipped, its function is not called, and the run still comes to
    // its end.
    ASSERT_TRUE(m.relief().run({again}, std::nullopt, std::nullopt, nullptr));
    ASSERT_TRUE(waitUntil([&] { return m.relief().phase() == ReliefPhase::finished; }));
    EXPECT_EQ(againRuns, 0);
    EXPECT_EQ(m.relief().rows().at(0).status, ReliefRowStatus{ReliefRowStatus::Skipped{"npm is being cleaned already."}});
    holdCommands = false;
    ASSERT_TRUE(waitUntil([&] { return m.devDataCleaningFeature().session()->state().isFinal(); }, 30'000));
    EXPECT_FALSE(m.reliefFeature().isToolRunning("npm"));
    // One command in the whole test: the refused cleaning left no trace here, and the relief and
    // prune steps do not go through this cleaner.
    EXPECT_EQ(recorded(), std::vector<std::string>{"npm cache clean --force"});
    EXPECT_TRUE(waitUntil([&] { return announcer->count("Freed ") == 1; }));
    EXPECT_EQ(announcer->texts.back(), "Freed " + byteText(1'000) + " from npm cache.");
}

bool processRuns(pid_t pid)
{
    // Signal 0 sends nothing and just asks whether the process can be signalled. It also succeeds
    // for a process that has ended but was not yet waited for, so the state has to be read as
    // well.
    if (::kill(pid, 0) != 0) return false;
    // A zombie waiting for a reaper no longer runs.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    // The command name stands in brackets and may contain a bracket itself, so the last one is
    // searched for. The state letter follows after a space: in "1234 (sh) Z 1" the bracket is at 8
    // and the Z at 10.
    const auto close = text.rfind(')');
    // If the file could not be read, the process counts as running. Should it have ended between
    // the two looks, the next call finds out through kill().
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

// Quitting while a developer-data clean runs its tool (one that never ends by itself: it waits on
// a FIFO nobody writes): the model, and the history with it, goes only once the tool's whole
// group has ended and the receipt is finished; nothing of the run outlives what it used.
TEST_F(AppModelCleaningTest, QuittingDuringACleanEndsTheToolsGroupAndFinishesItsReceipt)
{
    // Opening a FIFO for reading blocks until someone opens it for writing, so the tool below
    // stays alive without using the processor and cannot end by itself.
    const auto fifo = toolFolder.path() / "never";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const auto pids = (toolFolder.path() / "pids").string();
    // Keeps a copy of the function from SetUp() and calls it first, so that just the cleaner is
    // replaced. Here the command is really run, and `isStopped` is passed on to the runner, which
    // is how the model's end can reach a running tool.
    configure = [base = configure](AppModel::Environment& environment) {
        base(environment);
        environment.devDataCleaner = [](DevDataCleaningSession::StopTest isStopped) {
            devdata::InUseGuard guard(std::make_shared<NoProcesses>());
            auto run = [isStopped](const devdata::ToolCommand& command, const devdata::OutputSink& sink) {
                return devdata::ToolCommandRunner::runBlocking(command, "/usr/bin:/bin", 900, 1 << 20, sink,
                                                               std::chrono::milliseconds(500), isStopped);
            };
            return devdata::DevDataCleaner(guard, run, [](const devdata::DevDataTarget&, const std::vector<FileURL>&) {
                return std::optional<std::uint64_t>(0);
            });
        };
    };
    auto& m = make();
    auto plan = npmPlan();
    // The shell starts cat in the background and writes both process ids, its own and cat's. They
    // go to a temporary name that is then renamed, so the test cannot see a half-written file. The
    // final wait keeps the shell alive, which gives a group of two processes to end.
    plan.commands = {devdata::ToolCommand{
        "sh", {"-c", "cat '" + fifo.string() + "' > /dev/null & echo $$ $! > " + pids + ".tmp; mv " + pids +
                         ".tmp " + pids + "; wait"}}};
    m.developerDataFeature().reviewDeveloperDataCleanup(plan);
    ASSERT_TRUE(waitUntil([&] { return inUseChecked(m); })) << "the in-use check's answer";
    ASSERT_TRUE(m.devDataCleaningFeature().session()->run());
    ASSERT_TRUE(waitUntil([&] { return fs::exists(pids); }, 30'000));
    pid_t shell = 0;
    pid_t reader = 0;
    std::ifstream(pids) >> shell >> reader;
    ASSERT_GT(shell, 0);
    ASSERT_GT(reader, 0);

    // Destroying the model has to stop the tool, let its receipt be finished and only then give up
    // the history. The test does not cancel the session itself.
    model.reset();

    const bool gone = waitUntil([&] { return !processRuns(shell) && !processRuns(reader); }, 30'000);
    if (!gone) {
        // Let the tool go, so the test can end.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
    }
    EXPECT_TRUE(gone) << "the tool outlived the model";
    // The model and its history are gone, so the store is opened anew and shows what was really
    // written. The receipt must have reached a final status, failed, with the reason that it was
    // stopped.
    const auto stored = persistence::openHistoryStore()->receipts().receipts;
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].projectID, "devdata:npm");
    EXPECT_EQ(stored[0].status, records::CleanupStatus::failed);
    ASSERT_EQ(stored[0].results.size(), 1u);
    EXPECT_EQ(stored[0].results[0].outcome,
              records::CandidateResult::Outcome{records::CandidateResult::Failed{"Stopped."}});
}

// The Docker screen's ticks become 0 to 3 steps in the order build cache, images, volumes. The
// build cache counts only entries last used a week ago or more: undated ones never. Ticks that
// give no plan (images all in use, attached volumes) start nothing and show nothing.
TEST_F(AppModelCleaningTest, DockerTicksBecomeUpToThreeStepsInOrder)
{
    auto& m = make();
    loadDocker(m, true);
    const std::string used = "sha256:3b4f2d8e1c5a6f7089b1c2d3e4f5061728394a5b6c7d8e9f0a1b2c3d4e5f6071";
    const std::string unused = "sha256:9c1e7a2b3d4f5e6a7b8c9d0e1f2a3b4c5d6e7f8091a2b3c4d5e6f7a8b9c0d1e2";
    const std::string anonymous = "4f9a1c2e7b3d5a6f8e0c1b2d3a4f5e6c7b8a9d0e1f2a3b4c5d6e7f8a9b0c1d2e";

    // What is ticked in one case and the steps that should come of it. The cases run one after the
    // other on the same model, so the commands they cause add up for the checks after the loop.
    struct Case {
        const char* name;
        std::set<std::string> images;
        bool buildCache;
        std::set<std::string> volumes;
        std::vector<std::string> steps;
    };
    const std::vector<Case> cases{
        {"nothing ticked", {}, false, {}, {}},
        {"only what is in use", {used}, false, {"pgdata"}, {}},
        {"build cache", {}, true, {}, {"docker-build-cache"}},
        {"all three", {used, unused}, true, {anonymous}, {"docker-build-cache", "docker-images", "docker-volumes"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Brings the sheet and the ticks back to the same start for each case. A run clears the
        // volume ticks, and a sheet left open would hide that the next case did not open one.
        m.relief().setPresented(false);
        m.docker().setTickedVolumes({anonymous});
        m.docker().setDeselected({unused});
        QSignalSpy finished(&m.relief(), &ReliefController::runFinished);
        m.dockerFeature().cleanUp(c.images, c.buildCache, c.volumes);
        // With no step to run, the ticks must stay as well: they are taken away once something
        // ran, and here nothing did.
        if (c.steps.empty()) {
            EXPECT_FALSE(m.relief().isPresented());
            EXPECT_FALSE(m.relief().isBusy());
            EXPECT_EQ(m.docker().tickedVolumes(), StringSet{anonymous});
            continue;
        }
        EXPECT_TRUE(m.relief().isPresented());
        EXPECT_EQ(rowIDs(m), c.steps);
        ASSERT_FALSE(m.relief().rows().empty());
        const auto& cache = m.relief().rows().front();
        if (cache.id == "docker-build-cache") {
            // The size of the build cache is what the dated entries add up to. The entry whose
            // date was removed when the inventory was loaded must not be part of it, since its age
            // is unknown.
            ASSERT_EQ(cache.items.size(), 1u);
            EXPECT_EQ(cache.items.front().bytes, std::optional<std::uint64_t>(412'000'000)) << "undated entries excluded";
        }
        ASSERT_TRUE(finished.wait(30'000));
        // Volume ticks go once something ran; the user's unticked rows stay unticked.
        EXPECT_TRUE(waitUntil([&] { return m.docker().tickedVolumes().empty(); }));
        EXPECT_EQ(m.docker().deselected(), StringSet{unused});
    }
    // The engine's totals, read around the image removal, remove nothing.
    std::vector<std::string> ran;
    for (const auto& command : recorded())
        if (!command.starts_with("docker system df --format")) ran.push_back(command);
    // The case with the build cache alone gives one command and the last case three, one for each
    // step. So index 0 is from the former, and 1 to 3 are prune, images and volumes of the latter.
    ASSERT_EQ(ran.size(), 4u) << ::testing::PrintToString(recorded());
    // 168 hours are 7 times 24, the same week by which the entries were counted, so what is
    // removed matches the size shown.
    EXPECT_EQ(ran[0], "docker builder prune -f --filter until=168h");
    EXPECT_TRUE(ran[2].starts_with("docker image rm")) << ran[2];
    EXPECT_NE(ran[2].find("9c1e7a2b"), std::string::npos) << "the unused image only";
    EXPECT_EQ(ran[2].find("3b4f2d8e"), std::string::npos) << "never the one in use";
    EXPECT_NE(ran[3].find(anonymous), std::string::npos);
}

// A Docker clean-up or Free Space Now refused because a run is busy says so, keeps the user's
// ticks and leaves the running sheet as it was.
TEST_F(AppModelCleaningTest, ARefusedBusyRunSaysSoAndKeepsTheTicks)
{
    auto& m = make();
    loadDocker(m);
    std::function<void(ReliefStepResult)> pending;
    // A step that stays open makes the relief controller busy. Its tool is pip, not docker, so the
    // refusal below comes from the busy run and not from the tool being held.
    ASSERT_TRUE(m.relief().run({pendingStep("pip", pending)}, std::nullopt, std::nullopt, nullptr));
    const std::string anonymous = "4f9a1c2e7b3d5a6f8e0c1b2d3a4f5e6c7b8a9d0e1f2a3b4c5d6e7f8a9b0c1d2e";
    m.docker().setTickedVolumes({anonymous});
    m.docker().setDeselected({"sha256:c0ffee"});

    // Refused before anything is changed: the error says why, the rows are still those of the held
    // step, and both sets of ticks are as the user left them.
    m.dockerFeature().cleanUp({}, true, {anonymous});
    EXPECT_EQ(m.feedback().errorMessage(), OptionalText(ReliefTexts::busy));
    EXPECT_EQ(rowIDs(m), std::vector<std::string>{"held-pip"});
    EXPECT_EQ(m.docker().tickedVolumes(), StringSet{anonymous});
    EXPECT_EQ(m.docker().deselected(), StringSet{"sha256:c0ffee"});

    pending(ReliefStepResult::freed(0));
    ASSERT_TRUE(waitUntil([&] { return !m.relief().isBusy(); }));
    // The message from the refusal has to go first. Otherwise the check after the empty selection
    // could not tell an old error from a new one.
    m.feedback().setErrorMessage(std::nullopt);
    EXPECT_FALSE(m.reliefFeature().freeSpaceNow({})) << "an empty selection starts nothing";
    EXPECT_FALSE(m.feedback().errorMessage());
    // Covers the whole test: neither the refused clean-up nor the empty selection let a command
    // through.
    EXPECT_TRUE(recorded().empty());
}

} // namespace
} // namespace korvane::desktop
