/*
 * Builds an AppModel whose outside inputs are fakes or fixture fields, so a test can set them and
 * then read what the model did. A test fills the fields it needs, calls make(), and may then feed
 * developer-data figures through measure(). The model's callbacks read those fields when they are
 * called, so most values can still be changed on a living model. Lists used by the measuring,
 * scanning and cleaning callbacks are read and written under one mutex. Teardown ends the model
 * first and then waits for the thread pool.
 */
#pragma once

// The application model over a home of the test's own (its Trash, its history database) with
// time, wake-ups, developer-data figures, the launcher, idle time and notifications under the
// test's control.
#include "App/AppModel.hpp"
#include "Support/FakeNotifier.hpp"
#include "Support/FakeWakeSource.hpp"
#include "Support/ManualTime.hpp"
#include "Support/NoLoginItem.hpp"
#include "Support/Settle.hpp"

#include "korvane/devdata/DevDataCatalog.hpp"
#include "korvane/devdata/ProcRunningProcesses.hpp"
#include "korvane/platform/PrivateFolder.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>

namespace korvane::desktop::testing {

// Keeps every count in the order shown, including the empty ones, so a test can check the sequence
// and not just the last state.
class RecordingBadge final : public LauncherBadge {
public:
    std::vector<std::optional<std::int64_t>> shown;
    void show(std::optional<std::int64_t> count) override { shown.push_back(count); }
};

class FixedIdleMonitor final : public IdleMonitor {
public:
    // Empty until a test sets it, which reports the idle time as unknown.
    std::optional<double> seconds;
    int asked = 0;
    void idleSeconds(QObject*, std::function<void(std::optional<double>)> done) override
    {
        ++asked;
        // Answers before the call returns, so a caller's continuation runs inside its own request
        // and no event loop is needed.
        done(seconds);
    }
};

// Drops every message, for tests that don't look at what is spoken.
class SilentAnnouncer final : public Announcer {
public:
    void announce(const std::string&) override {}
};

using desktop::testing::NoLoginItem;

class NoRunningProcesses final : public devdata::RunningProcessSource {
public:
    std::optional<std::vector<devdata::RunningProcess>> processes() const override
    {
        // An empty list, not an empty optional: the answer is that nothing runs, rather than that
        // the processes couldn't be read.
        return std::vector<devdata::RunningProcess>{};
    }
};

class CareModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Tries a private folder first and skips the test with the reason if none can be made
        // here, so an unsuitable build folder doesn't show up as failures of the model.
        if (auto probe = platform::makePrivateFolder((folder.path() / "probe").string()); !probe.path)
            GTEST_SKIP() << "the build folder is not private here: " << probe.error;
        std::filesystem::create_directories(home + "/.local/share");
    }

    void TearDown() override
    {
        // The model goes first so that it can't queue more work; the wait then lets running tasks
        // finish while the fields they use still exist.
        model.reset();
        pool.waitForDone();
    }

    // The returned reference holds until the next make() or the teardown. A second call builds a
    // new model over the same home, settings store and clock, much like restarting the
    // application.
    AppModel& make()
    {
        // The old model is destroyed before the new one is built, so two never work on the same
        // home at once.
        model.reset();
        AppModel::Environment environment;
        DeveloperDataController::Measuring measuring;
        // Offers one job for each figure in measured and counts the pass, so a test can tell how
        // often detection ran.
        measuring.detect = [this] {
            std::lock_guard lock(mutex);
            ++passes;
            std::vector<DeveloperDataController::Job> jobs;
            for (const auto& measurement : measured) jobs.push_back({measurement.target, measurement.locations, {}, {}});
            return jobs;
        };
        measuring.measure = [this](const DeveloperDataController::Job& job, const auto&) {
            std::lock_guard lock(mutex);
            // Looked up by target when the job runs, so it gives the figures present then; a
            // target taken out since detection ends in the exception below.
            for (const auto& measurement : measured)
                if (measurement.target.id == job.target.id) return measurement;
            throw std::runtime_error("not measured");
        };
        measuring.remeasure = [](const devdata::DevDataTarget&) { return std::optional<devdata::DevDataMeasurement>(); };
        environment.developerDataMeasuring = measuring;
        environment.defaults = defaults;
        environment.home = records::FileURL::directory(home);
        environment.dockerReader = [] { return std::optional<devdata::DockerInventory>(); };
        environment.computerOverview.mapScanner = [](const FileURLs&, const auto&, const auto&) { return devdata::DiskMap{}; };
        environment.computerOverview.appScanner = [this](const FileURLs&, const auto&) {
            std::lock_guard lock(mutex);
            // Returns a copy made under the lock, so the caller can use it while a test changes
            // the original.
            return apps;
        };
        environment.computerOverview.paths = ComputerPaths::forHome(home);
        environment.computerOverview.pool = &pool;
        environment.clock = clock;
        environment.timers = timers;
        environment.pool = &pool;
        environment.announcer = std::make_shared<SilentAnnouncer>();
        environment.wakeSource = wake;
        environment.loginItem = std::make_shared<NoLoginItem>();
        environment.applyAppearance = [](AppSettings::Appearance) {};
        environment.terminalLookup = [](const std::string&) { return std::optional<std::string>(); };
        // Reads the field at each call, so a test can change the disk space under a living model.
        environment.diskReader = [this] { return space; };
        environment.runningProcesses = std::make_shared<NoRunningProcesses>();
        // Cleaning runs no real command: each is noted as display text for recorded() and answered
        // with a default result.
        environment.devDataCleaner = [this](DevDataCleaningSession::StopTest) {
            devdata::InUseGuard guard(std::make_shared<NoRunningProcesses>());
            return devdata::DevDataCleaner(
                guard,
                [this](const devdata::ToolCommand& command, const devdata::OutputSink&) {
                    std::lock_guard lock(mutex);
                    commands.push_back(command.display());
                    return devdata::ToolCommandResult{};
                },
                [](const devdata::DevDataTarget&, const std::vector<records::FileURL>&) {
                    return std::optional<std::uint64_t>(0);
                });
        };
        // Left unset otherwise, which gives a test a model without a notifier.
        if (withNotifications) environment.notifier = notifier;
        environment.launcherBadge = badge;
        environment.idleMonitor = idle;
        environment.isApplicationActive = [this] { return active; };
        environment.calendar = CareCalendar{};
        environment.openLocation = [](const std::string&) {};
        // Runs last, so a test can replace whatever was set above.
        if (configure) configure(environment);
        model = std::make_unique<AppModel>(std::move(environment));
        return *model;
    }

    // A catalog target measured with `freeable` bytes to give back at every level that runs
    // something; a Trash target holds them in one real entry, "old", that nothing keeps.
    devdata::DevDataMeasurement measurement(const std::string& id, std::uint64_t freeable) const
    {
        const auto* target = devdata::DevDataCatalog::target(id);
        // A failed expectation doesn't end the function, so the lines below still have to cope
        // with a null target.
        EXPECT_TRUE(target) << id;
        const std::string location = home + "/." + id;
        std::vector<devdata::DevDataItem> items;
        // Only a target cleaned through the Trash gets an entry, and making it creates a real
        // folder on disk. Other targets have an empty list and just the total.
        if (target && target->cleaning.trashRule()) items = {entry(location, "old", freeable)};
        return measuredWith(id, freeable, std::move(items), freeable);
    }

    // A catalog target with these entries, of which those without a keep reason go at the level
    // that keeps what's in use.
    devdata::DevDataMeasurement measuredWith(const std::string& id, std::uint64_t freeable,
                                         std::vector<devdata::DevDataItem> items, std::uint64_t keepInUse) const
    {
        const auto* target = devdata::DevDataCatalog::target(id);
        EXPECT_TRUE(target) << id;
        // An unknown id falls back to an empty target: the test fails at the expectation above
        // instead of crashing here.
        return devdata::DevDataMeasurement(target ? *target : devdata::DevDataTarget{},
                                           {records::FileURL::directory(home + "/." + id)}, freeable, freeable, false,
                                           clock->now(), std::nullopt, std::move(items), keepInUse);
    }

    // A real folder below `location`, for the Trash to take.
    devdata::DevDataItem entry(const std::string& location, const std::string& name, std::uint64_t bytes,
                               std::optional<std::string> keepReason = std::nullopt) const
    {
        const std::string path = location + "/" + name;
        // The file holds one byte whatever size is claimed; bytes is just the figure reported to
        // the model.
        korvane::testing::writeFile(path + "/data", "x");
        // Dated 400 days before the manual clock, so the age stays the same whatever day the test
        // really runs.
        return {.id = path, .name = name, .url = records::FileURL::directory(path), .freeableBytes = bytes,
                .lastModified = clock->now().addingTimeInterval(-400 * 86'400.0), .keepReason = std::move(keepReason)};
    }

    // Measures developer data with these figures and waits for the pass to end.
    void measure(AppModel& m, std::vector<devdata::DevDataMeasurement> figures)
    {
        {
            // Released before refresh(), because detection takes the same mutex and would block if
            // it were still held during the wait.
            std::lock_guard lock(mutex);
            measured = std::move(figures);
        }
        m.developerData().refresh();
        // An ASSERT returns from this helper alone, so after a timeout the calling test goes on
        // with a recorded failure.
        ASSERT_TRUE(waitUntil([&] { return !m.developerData().isScanning(); }));
    }

    // A model whose computer plan offers npm's cache and an old tool's leftover settings folder,
    // both measured and listed.
    // `cache` is a developer-data target whose clean frees a known amount, so it is ready to clean.
    AppModel& makeWithCacheAndLeftovers(const std::string& cache)
    {
        korvane::testing::writeFile(home + "/.config/OldTool/settings", "x");
        // Set before the model exists, so its first look at the applications already finds the
        // leftover. Its size is a claimed figure; the folder itself holds one tiny file.
        apps.leftovers = {{records::FileURL::directory(home + "/.config/OldTool"), "Settings", 2'000'000'000, {}}};
        auto& m = make();
        measure(m, {measurement(cache, 1'500'000'000)});
        m.computerOverview().apps().refresh();
        // The inventory may arrive from another thread, so the model is handed back only once it
        // is there.
        EXPECT_TRUE(waitUntil([&] { return m.computerOverview().apps().inventory().has_value(); }));
        return m;
    }

    std::vector<std::string> recorded()
    {
        // Copies under the lock, since a clean may still be adding commands.
        std::lock_guard lock(mutex);
        return commands;
    }

    korvane::testing::TemporaryFolder folder{korvane::testing::testProgramFolder()};
    // Built from folder, and used in turn by the variables below, so these declarations have to
    // keep their order.
    std::string home = folder / "home";
    // From here on, home and the XDG folders lead into the temporary folder. They are members, so
    // they are in place before SetUp() and outlast the model and the pool.
    korvane::testing::ScopedEnvironment homeVariable{"HOME", home};
    korvane::testing::ScopedEnvironment dataVariable{"XDG_DATA_HOME", home + "/.local/share"};
    korvane::testing::ScopedEnvironment configVariable{"XDG_CONFIG_HOME", home + "/.config"};
    korvane::testing::ScopedEnvironment cacheVariable{"XDG_CACHE_HOME", home + "/.cache"};
    korvane::testing::ScopedEnvironment runtimeVariable{"XDG_RUNTIME_DIR", folder.path().string()};

    // 2026-03-11 12:00 UTC, a Wednesday.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(records::Date::fromUnix(1'773'230'400));
    // Shares the clock above, so timers and the model's idea of the present can't drift apart.
    std::shared_ptr<ManualTimerFactory> timers = std::make_shared<ManualTimerFactory>(clock);
    std::shared_ptr<FakeWakeSource> wake = std::make_shared<FakeWakeSource>();
    std::shared_ptr<InMemorySettingsStore> defaults = std::make_shared<InMemorySettingsStore>();
    std::shared_ptr<FakeNotifier> notifier = [] {
        auto fake = std::make_shared<FakeNotifier>();
        // Permission is already granted, so tests of notifications needn't go through asking for
        // it.
        fake->status = NotificationAuthorization::authorized;
        return fake;
    }();
    bool withNotifications = true;
    std::shared_ptr<RecordingBadge> badge = std::make_shared<RecordingBadge>();
    std::shared_ptr<FixedIdleMonitor> idle = std::make_shared<FixedIdleMonitor>();
    bool active = false;
    std::optional<VolumeSpace> space = VolumeSpace{1'000'000'000'000, 500'000'000'000};
    // Optional hook, empty by default; it has to be set before make(), which calls it once for
    // each model.
    std::function<void(AppModel::Environment&)> configure;

    // Held by the callbacks and helpers around measured, apps, passes and commands.
    std::mutex mutex;
    std::vector<devdata::DevDataMeasurement> measured;
    devdata::AppInventory apps;
    int passes = 0;
    std::vector<std::string> commands;

    // Last, so its threads end before anything they use.
    QThreadPool pool;
    // Declared after the pool and so destroyed before it, because the model's environment holds a
    // pointer to the pool.
    std::unique_ptr<AppModel> model;
};

} // namespace korvane::desktop::testing
