/*
 * Drives DeveloperDataController with a fake measuring engine, a hand-moved clock and a counted
 * memory reader, then once with the real scanner over a temporary home folder. A test fills the
 * engine's targets and figures, builds a controller over them and starts a pass. The controller
 * then calls back into the engine, which works from that shared state under its lock and keeps
 * atomic counters that the tests poll. Gates and a minimum overlap make concurrent timing
 * repeatable. Since work goes on after a call returns, tests wait for a condition before they
 * assert on its result.
 */
#include "DevData/DevDataFixtures.hpp"
#include "Support/ManualTime.hpp"

#include "Controllers/DeveloperDataController.hpp"

#include "korvane/devdata/DevDataCatalog.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <QThreadPool>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace korvane::desktop {
namespace {

using devdata::DevDataMeasurement;
using devdata::DevDataTarget;
using Job = DeveloperDataController::Job;
using testing::ManualClock;
using testing::waitUntil;
using namespace testing;

// Holds measurements back until a test lets them go.
class Gate {
public:
    // Waits on the flag rather than on the notification, so a gate opened before anyone waits lets
    // callers straight through, and a spurious wake-up doesn't. Nothing closes a gate again.
    void wait()
    {
        std::unique_lock guard(lock_);
        changed_.wait(guard, [&] { return open_; });
    }
    void open()
    {
        std::lock_guard guard(lock_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex lock_;
    std::condition_variable changed_;
    bool open_ = false;
};

// A measuring engine whose targets, figures and timing a test chooses.
struct FakeMeasuring {
    // Guards targets, figures and gates, which a test may change while measurements run. The
    // counters are atomic instead, so tests can poll them without it.
    std::mutex lock;
    std::vector<DevDataTarget> targets;
    std::map<std::string, std::uint64_t> figures;
    std::map<std::string, std::shared_ptr<Gate>> gates;
    std::atomic<int> detections{0};
    // Measurements entered and not yet left, counting those held at a gate. Tests wait for exact
    // values, so each way out of measure has to lower it.
    std::atomic<int> running{0};
    std::atomic<int> mostAtOnce{0};
    std::atomic<int> sawCancellation{0};
    // Each measurement holds on until this many have run at once (or a long while has gone by),
    // so the overlap a limit allows really happens.
    std::atomic<int> holdUntilAtOnce = 0;
    // Read without the lock, so a test fills it only while no pass is running.
    std::set<std::string> failing;

    // The three functions capture this, so the engine must outlive the controller that holds them.
    DeveloperDataController::Measuring measuring()
    {
        DeveloperDataController::Measuring m;
        m.detect = [this] {
            ++detections;
            // The jobs are copied out under the lock, so a pass keeps the targets it started with
            // even if a test swaps them afterwards.
            std::lock_guard guard(lock);
            std::vector<Job> jobs;
            for (const auto& target : targets) jobs.push_back({target, {}, {}, std::nullopt});
            return jobs;
        };
        m.measure = [this](const Job& job, const DeveloperDataController::CancellationTest& isCancelled) {
            const int now = ++running;
            int seen = mostAtOnce.load();
            // Raises the peak without losing a higher one from another thread. With now at 2 and
            // seen at 1, if another thread stores 3 first, the exchange fails and reloads seen as
            // 3, and the loop ends because 2 is not above 3.
            while (now > seen && !mostAtOnce.compare_exchange_weak(seen, now)) {}
            std::shared_ptr<Gate> gate;
            std::uint64_t bytes = 0;
            {
                // The gate and figure are copied and the lock released before any waiting. Waiting
                // with it held would block detection, re-measures and the test that is to open the
                // gate. An id without a figure measures as 0.
                std::lock_guard guard(lock);
                if (gates.contains(job.target.id)) gate = gates[job.target.id];
                bytes = figures[job.target.id];
            }
            if (gate) gate->wait();
            // Compares the peak, not the current count, so once the overlap has been reached later
            // measurements don't wait for company. With the default of 0 the loop ends at once,
            // and the deadline keeps a lower limit from holding it forever.
            for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
                 mostAtOnce < holdUntilAtOnce && std::chrono::steady_clock::now() < deadline;)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            if (failing.contains(job.target.id)) {
                --running;
                throw std::runtime_error("unreadable");
            }
            // Asked after the gate, so a measurement held while its pass is replaced sees the
            // cancellation. It still returns a result, which leaves it to the controller to
            // discard it.
            if (isCancelled()) ++sawCancellation;
            --running;
            return measurement(job.target, bytes);
        };
        m.remeasure = [this](const DevDataTarget& target) -> std::optional<DevDataMeasurement> {
            std::lock_guard guard(lock);
            // Depends on figures alone, not targets: a test can re-measure an id no pass detects,
            // or make a target vanish by erasing its figure.
            if (!figures.contains(target.id)) return std::nullopt;
            return measurement(target, figures[target.id]);
        };
        return m;
    }

    // Replaces targets and figures together, in the given order. Gates, failures and counters stay
    // as they were.
    void set(const std::vector<std::pair<std::string, std::uint64_t>>& list)
    {
        std::lock_guard guard(lock);
        targets.clear();
        figures.clear();
        for (const auto& [id, bytes] : list) {
            targets.push_back(commandTarget(id, {{id, {"prune"}}}, {}));
            figures[id] = bytes;
        }
    }
};

// Keeps the order of the list, so comparing its result checks sorting as well as content.
std::vector<std::string> ids(const std::vector<DevDataMeasurement>& list)
{
    std::vector<std::string> out;
    for (const auto& m : list) out.push_back(m.id());
    return out;
}

class DeveloperDataControllerTest : public ::testing::Test {
protected:
    FakeMeasuring engine;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // Raised on a thread of the pool, hence atomic. Memory reads are separate from the scan, so
    // tests wait for this count on its own.
    std::atomic<int> memoryReads{0};
    devdata::SystemMemorySnapshot snapshot;
    // Declared after what the reader touches, so a read still running ends before they go.
    QThreadPool memoryPool;

    // The environment refers to the fixture's own members, so the controller must go before the
    // fixture does. Each test keeps it in a local variable.
    std::unique_ptr<DeveloperDataController> make()
    {
        DeveloperDataController::Environment environment;
        environment.measuring = engine.measuring();
        environment.memoryReader = [this] {
            ++memoryReads;
            return snapshot;
        };
        // Knows every id but "unknown", including ids that no pass has listed.
        environment.targetLookup = [this](const std::string& id) -> std::optional<DevDataTarget> {
            if (id == "unknown") return std::nullopt;
            return commandTarget(id, {{id, {"prune"}}}, {});
        };
        environment.clock = clock;
        environment.memoryPool = &memoryPool;
        return std::make_unique<DeveloperDataController>(environment);
    }

    // A failed ASSERT returns only from this helper, and the calling test goes on.
    static void finish(DeveloperDataController& controller)
    {
        ASSERT_TRUE(waitUntil([&] { return !controller.isScanning(); }));
    }
};

// Pins the limit exactly: an age of 599 seconds starts nothing, 600 starts a pass. The ages come
// from the time passed in, as the clock itself never moves here.
TEST_F(DeveloperDataControllerTest, FreshForSixHundredSecondsWhileSomethingWasMeasured)
{
    engine.set({{"small", 10}, {"large", 90}});
    auto controller = make();
    int scanned = 0;
    QObject::connect(controller.get(), &DeveloperDataController::passFinished, [&](const std::vector<DevDataMeasurement>& list) {
        ++scanned;
        EXPECT_EQ(ids(list), (std::vector<std::string>{"large", "small"}));
    });
    controller->refreshIfStale(clock->now());
    EXPECT_TRUE(controller->isScanning());
    finish(*controller);
    EXPECT_EQ(ids(controller->measurements()), (std::vector<std::string>{"large", "small"}));
    EXPECT_EQ(controller->lastScannedAt(), clock->now());
    EXPECT_EQ(scanned, 1);
    const auto ended = clock->now();

    controller->refreshIfStale(ended.addingTimeInterval(599));
    EXPECT_FALSE(controller->isScanning());
    // A clock set back does not make the figures stale either.
    controller->refreshIfStale(ended.addingTimeInterval(-3600));
    EXPECT_FALSE(controller->isScanning());
    EXPECT_EQ(engine.detections, 1);

    controller->refreshIfStale(ended.addingTimeInterval(600));
    EXPECT_TRUE(controller->isScanning());
    // Asked again while it runs: the pass under way is not replaced.
    controller->refreshIfStale(ended.addingTimeInterval(1200));
    finish(*controller);
    EXPECT_EQ(engine.detections, 2);
    EXPECT_EQ(scanned, 2);
    ASSERT_TRUE(waitUntil([&] { return memoryReads >= 3; }));
}

// Only 10 seconds go by, far below the 600 that keep a non-empty list fresh, yet a second
// detection runs.
TEST_F(DeveloperDataControllerTest, APassThatFoundNothingIsRepeated)
{
    auto controller = make();
    controller->refresh();
    finish(*controller);
    EXPECT_TRUE(controller->measurements().empty());
    clock->advance(10);
    controller->refreshIfStale(clock->now());
    EXPECT_TRUE(controller->isScanning());
    finish(*controller);
    EXPECT_EQ(engine.detections, 2);
}

TEST_F(DeveloperDataControllerTest, ASupersededPassPublishesNothing)
{
    engine.set({{"old", 5}});
    auto held = std::make_shared<Gate>();
    engine.gates["old"] = held;
    auto controller = make();
    std::vector<std::vector<std::string>> scans;
    QObject::connect(controller.get(), &DeveloperDataController::passFinished, [&](const std::vector<DevDataMeasurement>& list) { scans.push_back(ids(list)); });

    controller->refresh();
    // Replacing the pass any earlier could cancel it before its measurement began, and the gate
    // would hold nothing.
    ASSERT_TRUE(waitUntil([&] { return engine.running == 1; }));

    // The newer pass finds other targets, and is itself held until the first one is replaced.
    auto second = std::make_shared<Gate>();
    {
        std::lock_guard guard(engine.lock);
        engine.targets = {commandTarget("new", {{"new", {"prune"}}}, {})};
        // The running count rises before the figure is read, so "old" keeps its entry here in case
        // the first measurement hasn't read it yet.
        engine.figures = {{"new", 7}, {"old", 5}};
        engine.gates["new"] = second;
    }
    controller->refresh();
    // Two at once shows that the new pass doesn't wait for the replaced one to end.
    ASSERT_TRUE(waitUntil([&] { return engine.running == 2; }));
    EXPECT_TRUE(controller->isScanning());

    // The replaced pass ends first: it sees its cancellation and nothing of it lands.
    held->open();
    ASSERT_TRUE(waitUntil([&] { return engine.sawCancellation == 1 && engine.running == 1; }));
    // Something that must not happen can't be waited for, so a few rounds of event handling give a
    // stray result the chance to arrive before the checks.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_TRUE(controller->measurements().empty());
    EXPECT_TRUE(scans.empty());
    EXPECT_TRUE(controller->isScanning());

    second->open();
    finish(*controller);
    EXPECT_EQ(scans, (std::vector<std::vector<std::string>>{{"new"}}));
    EXPECT_EQ(ids(controller->measurements()), std::vector<std::string>{"new"});
}

TEST_F(DeveloperDataControllerTest, AFailedPassKeepsTheListAndWaitsTheUsualTime)
{
    engine.set({{"npm", 10}});
    auto controller = make();
    int scanned = 0;
    QObject::connect(controller.get(), &DeveloperDataController::passFinished, [&](const std::vector<DevDataMeasurement>&) { ++scanned; });
    controller->refresh();
    finish(*controller);
    ASSERT_EQ(scanned, 1);

    engine.set({{"npm", 99}, {"broken", 1}});
    engine.failing = {"broken"};
    // Moves the clock so that the failed pass's time can be told from the first one's.
    clock->advance(700);
    controller->refresh();
    finish(*controller);
    EXPECT_EQ(scanned, 1);
    EXPECT_EQ(controller->lastScannedAt(), clock->now());
    // The list stays, with whatever the failed pass had measured before it failed.
    ASSERT_FALSE(controller->measurements().empty());
    // Only the id is checked: measurements overlap, so the figure may be the old 10 or the new 99.
    EXPECT_EQ(controller->measurements()[0].id(), "npm");
    controller->refreshIfStale(clock->now().addingTimeInterval(599));
    EXPECT_FALSE(controller->isScanning());
}

TEST_F(DeveloperDataControllerTest, AtMostThreeMeasurementsAtOnce)
{
    engine.set({{"a", 1}, {"b", 2}, {"c", 3}, {"d", 4}, {"e", 5}, {"f", 6}, {"g", 7}, {"h", 8}});
    engine.holdUntilAtOnce = 3;
    auto controller = make();
    QSignalSpy changes(controller.get(), &DeveloperDataController::measurementsChanged);
    controller->refresh();
    finish(*controller);
    // Equality checks both sides: the hold makes three really overlap, and a fourth would raise
    // the peak.
    EXPECT_EQ(engine.mostAtOnce, 3);
    EXPECT_EQ(controller->measurements().size(), 8u);
    // Entries arrive one by one, then the sorted list replaces them.
    EXPECT_GE(changes.count(), 8);
    EXPECT_EQ(controller->measurements().front().id(), "h");
}

TEST_F(DeveloperDataControllerTest, RemeasuresAndTheWholesaleListOfAPass)
{
    engine.set({{"npm", 10}});
    auto controller = make();
    controller->refresh();
    finish(*controller);

    // A re-measure adds a target the pass did not find; the next pass drops it again.
    {
        std::lock_guard guard(engine.lock);
        // Only a figure, no target, so a re-measure finds "extra" but detection doesn't.
        engine.figures["extra"] = 3;
    }
    controller->remeasure("extra");
    // A re-measure doesn't count as scanning, so the list itself is what to wait for.
    ASSERT_TRUE(waitUntil([&] { return controller->measurements().size() == 2; }));
    EXPECT_EQ(ids(controller->measurements()), (std::vector<std::string>{"npm", "extra"}));
    EXPECT_FALSE(controller->isScanning());
    controller->refresh();
    finish(*controller);
    EXPECT_EQ(ids(controller->measurements()), std::vector<std::string>{"npm"});

    // A target whose folders are gone loses its entry.
    {
        std::lock_guard guard(engine.lock);
        engine.figures.erase("npm");
    }
    controller->remeasure("npm");
    ASSERT_TRUE(waitUntil([&] { return controller->measurements().empty(); }));

    // An id the catalog does not know changes nothing, not even the memory figures.
    ASSERT_TRUE(waitUntil([&] { return memoryReads == 4; }));
    controller->remeasure("unknown");
    controller->remeasureDocker();
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    // Two passes and two re-measures account for the four reads. They were awaited before the last
    // two calls, so a late one can't pass for a fifth.
    EXPECT_EQ(memoryReads, 4);
}

TEST_F(DeveloperDataControllerTest, RemeasureDockerMeasuresTheDockerTargetOnly)
{
    engine.set({{"npm", 10}, {"docker-desktop", 50}});
    {
        std::lock_guard guard(engine.lock);
        // The second target is docker-desktop, since set keeps the order given. It is marked
        // before the pass copies the targets.
        engine.targets[1].probe = devdata::DevDataProbe::docker;
    }
    auto controller = make();
    controller->refresh();
    finish(*controller);
    ASSERT_EQ(controller->measurements().size(), 2u);

    // The engine now finds less in Docker and nothing of npm: only Docker is asked again.
    {
        std::lock_guard guard(engine.lock);
        // Were npm asked again, it would have no figure and lose its entry, so its unchanged 10
        // bytes prove it was left alone.
        engine.figures = {{"docker-desktop", 20}};
    }
    controller->remeasureDocker();
    ASSERT_TRUE(waitUntil([&] {
        const auto& list = controller->measurements();
        return list.size() == 2 && list[0].id() == "docker-desktop" && list[0].freeableBytes == 20;
    }));
    EXPECT_EQ(controller->measurements()[1].id(), "npm");
    EXPECT_EQ(controller->measurements()[1].freeableBytes, 10u);
}

TEST_F(DeveloperDataControllerTest, SelectionsAndMemory)
{
    auto controller = make();
    QSignalSpy memorySpy(controller.get(), &DeveloperDataController::memoryChanged);
    controller->refresh();
    finish(*controller);
    ASSERT_TRUE(waitUntil([&] { return memorySpy.count() == 1; }));
    // The same snapshot again: nothing to announce.
    controller->refreshIfStale(clock->now());
    finish(*controller);
    ASSERT_TRUE(waitUntil([&] { return memoryReads == 3; }));
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(memorySpy.count(), 1);

    engine.set({{"npm", 10}, {"models", 5}});
    {
        std::lock_guard guard(engine.lock);
        // The id stays the same, so the figure of 5 still applies to the informational target.
        engine.targets[1] = informationalTarget("models");
    }
    controller->refresh();
    finish(*controller);
    // With no choice made, the cleanable target is selected and the informational one is not.
    // Naming it in a choice doesn't add it either.
    EXPECT_EQ(controller->cleanSelection(), std::set<std::string>{"npm"});
    controller->setCleanChoice(std::set<std::string>{"npm", "models"});
    EXPECT_EQ(controller->cleanSelection(), std::set<std::string>{"npm"});
    // An empty set is a choice of nothing, not a return to the default selection.
    controller->setCleanChoice(std::set<std::string>{});
    EXPECT_TRUE(controller->cleanSelection().empty());
    EXPECT_EQ(controller->totalOnDiskBytes(), 30u);

    QSignalSpy selectionSpy(controller.get(), &DeveloperDataController::selectionChanged);
    controller->setSelection(std::string("npm"));
    controller->setSelection(std::string("npm"));
    EXPECT_EQ(selectionSpy.count(), 1);
    ASSERT_TRUE(controller->selectedMeasurement());
    EXPECT_EQ(controller->selectedMeasurement()->id(), "npm");
    {
        std::lock_guard guard(engine.lock);
        engine.figures.erase("npm");
    }
    controller->remeasure("npm");
    ASSERT_TRUE(waitUntil([&] { return controller->measurements().size() == 1; }));
    // The selected id lost its entry in the re-measure, so there is no measurement to give.
    EXPECT_FALSE(controller->selectedMeasurement());

    QSignalSpy modeSpy(controller.get(), &DeveloperDataController::viewModeChanged);
    controller->setViewMode(KVViewMode::map);
    controller->setViewMode(KVViewMode::list);
    // Two calls but one signal: the controller starts in map mode, so only the switch to list is a
    // change.
    EXPECT_EQ(modeSpy.count(), 1);
}

// The scanner itself, over a home folder of its own: a cache found, measured, then gone.
TEST(DeveloperDataControllerScanner, RealFoldersMeasuredAndDropped)
{
    korvane::testing::TemporaryFolder home;
    const auto* npm = devdata::DevDataCatalog::target("npm");
    ASSERT_TRUE(npm);
    std::filesystem::create_directories(home.path() / ".npm/_cacache/content");
    korvane::testing::writeFile(home.path() / ".npm/_cacache/content/blob", std::string(10'000, 'x'));

    devdata::DevDataScanner scanner(records::FileURL::directory(home.path().string()), {}, {*npm}, 3,
                                    [] { return std::nullopt; }, [] { return std::nullopt; });
    // The target lookup, clock and memory pool keep their defaults, so the later re-measure finds
    // npm without the fixture's lookup.
    DeveloperDataController::Environment environment;
    environment.measuring = DeveloperDataController::measuring(scanner);
    environment.memoryReader = [] { return devdata::SystemMemorySnapshot{}; };
    DeveloperDataController controller(environment);
    controller.refresh();
    ASSERT_TRUE(waitUntil([&] { return !controller.isScanning(); }));
    ASSERT_EQ(controller.measurements().size(), 1u);
    EXPECT_EQ(controller.measurements()[0].id(), "npm");
    // A lower bound, because space on disk is taken in whole blocks and can exceed the file's
    // 10,000 bytes.
    EXPECT_GE(controller.measurements()[0].onDiskBytes, 10'000u);

    std::filesystem::remove_all(home.path() / ".npm");
    controller.remeasure("npm");
    ASSERT_TRUE(waitUntil([&] { return controller.measurements().empty(); }));
}

} // namespace
} // namespace korvane::desktop
