// The model's background care: the launcher badge, the ready-to-clean reminder, the Autopilot
// clock, the weekly safe clean, automatic prunes, moving applications and the care insights, over
// a home of the test's own with an injected clock.
#include "App/CareModelFixture.hpp"
#include "Care/CareFixtures.hpp"

#include "App/MenuCommands.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Presentation/PageHeaderPresentation.hpp"
#include "Presentation/ReceiptPresentation.hpp"
#include "Presentation/ReliefSheetPresentation.hpp"

#include "korvane/devdata/ToolCommandResult.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/Settings/SettingsWindow.hpp"
#include "Views/Shell/MainWindow.hpp"

#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>

#include <atomic>
#include <condition_variable>
#include <thread>
#include <QSignalSpy>

namespace korvane::desktop {
namespace {

using namespace desktop::testing;
using korvane::testing::writeFile;
using records::FileURL;
namespace fs = std::filesystem;

// A step that ends only when the test says, to keep Free Space Now busy.
ReliefStep heldStep(std::function<void(ReliefStepResult)>& pending)
{
    ReliefStep step;
    step.id = "held";
    step.title = "held";
    step.run = [&pending](auto done) { pending = done; };
    return step;
}

// The badge shows whole gigabytes of the plan's default selection, halves rounding up, nothing
// under 1 GB or with the badge setting off; the first update clears what an earlier run left.
TEST_F(CareModelTest, TheLauncherBadgeShowsTheReadyGigabytes)
{
    auto& m = make();
    ASSERT_FALSE(badge->shown.empty());
    EXPECT_EQ(badge->shown.front(), std::nullopt) << "a badge of an earlier run is cleared at start";

    struct Case {
        std::uint64_t bytes;
        bool shows;
        std::optional<std::int64_t> count;
    };
    const std::vector<Case> cases{
        {999'999'999, true, std::nullopt}, {1'000'000'000, true, 1},        {1'499'999'999, true, 1},
        {1'500'000'000, true, 2},          {1'500'000'000, false, std::nullopt}, {12'400'000'000, true, 12},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.bytes);
        measure(m, {measurement("cargo", c.bytes)});
        EXPECT_EQ(m.computerFeature().readyToCleanBytes(), c.bytes);
        m.settings().care().setShowsCleanupBadge(c.shows);
        m.careFeature().updateLauncherBadge();
        EXPECT_EQ(badge->shown.back(), c.count);
        EXPECT_EQ(m.careFeature().launcherBadgeCount(), c.count);
        EXPECT_EQ(m.careFeature().launcherBadgeLabel(), c.count ? std::optional(std::to_string(*c.count) + " GB") : std::nullopt);
    }
    EXPECT_EQ(CareFeature::badgeGigabytes(std::numeric_limits<std::uint64_t>::max()), 18'446'744'074);

    // `npm cache verify` frees only what nothing needs: the cache's size is no figure to promise,
    // so it adds nothing to what is ready, the badge or "Afterwards".
    measure(m, {measurement("npm", 5'000'000'000), measurement("cargo", 1'000'000'000)});
    EXPECT_EQ(m.computerFeature().readyToCleanBytes(), 1'000'000'000u);
    m.settings().care().setShowsCleanupBadge(true);
    m.careFeature().updateLauncherBadge();
    EXPECT_EQ(m.careFeature().launcherBadgeCount(), 1);
}

// Every gate of the ready-to-clean reminder, each closing it alone; the spacing is written before
// the post and counts even when nothing could be shown.
TEST_F(CareModelTest, TheReminderPassesOnlyWhenEveryGateIsOpen)
{
    struct Case {
        const char* name;
        std::uint64_t bytes = 5'000'000'000;
        bool smartScan = true;
        bool reminders = true;
        bool active = false;
        bool paused = false;
        bool notifications = true;
        double lastAgo = 1e9;
        bool posts = true;
    };
    const std::vector<Case> cases{
        {.name = "every gate open"},
        {.name = "one byte short", .bytes = 4'999'999'999, .posts = false},
        {.name = "smart scan off", .smartScan = false, .posts = false},
        {.name = "reminders off", .reminders = false, .posts = false},
        {.name = "frontmost", .active = true, .posts = false},
        {.name = "paused", .paused = true, .posts = false},
        {.name = "no notifications", .notifications = false, .posts = false},
        {.name = "exactly three days", .lastAgo = 259'200, .posts = false},
        {.name = "three days and a second", .lastAgo = 259'201},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        defaults = std::make_shared<InMemorySettingsStore>();
        defaults->setBool("Korvane.smartScan", c.smartScan);
        defaults->setBool("Korvane.cleanupReminders", c.reminders);
        const auto now = clock->now();
        const double last = now.unixTime() - c.lastAgo;
        defaults->setDouble(CareFeature::lastCleanupReminderKey, last);
        notifier->posted.clear();
        withNotifications = c.notifications;
        active = c.active;
        auto& m = make();
        measure(m, {measurement("cargo", c.bytes)});
        if (c.paused) m.autopilotFeature().setAutopilotPausedUntil(now.addingTimeInterval(3'600));
        bool done = false;
        m.careFeature().remindToCleanIfWorthIt(now, [&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        EXPECT_EQ(notifier->posted.size(), c.posts ? 1u : 0u);
        EXPECT_EQ(defaults->doubleValue(CareFeature::lastCleanupReminderKey), c.posts ? now.unixTime() : last);
        if (!c.posts || notifier->posted.empty()) continue;
        const auto& alert = notifier->posted.front();
        EXPECT_EQ(alert.title, byteText(c.bytes) + " is ready to clean");
        EXPECT_EQ(alert.body, CareFeature::reminderBody);
        EXPECT_TRUE(alert.isWarning);
        EXPECT_TRUE(alert.isCleanupReady);
    }
}

// The clock ticks every 600 s on the wall clock: the first tick runs the weekly check (which only
// starts the schedule) and last month's report once; the next finds both done. After a sleep
// the wake runs the due tick at once, and the clock ends with the model.
TEST_F(CareModelTest, TheAutopilotClockRunsEachCheckOnceAndEndsWithTheModel)
{
    defaults->setBool("Korvane.smartScan", false);
    defaults->setBool("Korvane.weeklySafeClean", true);
    defaults->setBool("Korvane.monthlyReport", true);
    defaults->setString(AutopilotFeature::monthlyReportLastMonthKey, "2026-02");
    auto& m = make();
    const auto start = clock->now();
    EXPECT_TRUE(m.autopilotFeature().isAutopilotClockRunning());
    EXPECT_EQ(m.autopilotFeature().nextAutopilotTickAt(), start.addingTimeInterval(600));
    // Last month's free space, so the report has something to say.
    bool loaded = false;
    m.trends().reload(start, [&] { loaded = true; });
    ASSERT_TRUE(waitUntil([&] { return loaded; }));
    const CareCalendar calendar;
    ASSERT_TRUE(m.trends().recordFree(300'000'000'000, *calendar.date(2026, 2, 10, 12)));
    ASSERT_TRUE(m.trends().recordFree(200'000'000'000, *calendar.date(2026, 2, 20, 12)));

    timers->advance(599);
    EXPECT_FALSE(m.autopilotFeature().weeklySafeCleanLastRun());
    EXPECT_EQ(m.autopilotFeature().monthlyReportLastMonth(), std::optional<std::string>("2026-02"));
    timers->advance(1);
    EXPECT_EQ(m.autopilotFeature().weeklySafeCleanLastRun(), start.addingTimeInterval(600));
    EXPECT_EQ(m.autopilotFeature().monthlyReportLastMonth(), std::optional<std::string>("2026-03"));
    ASSERT_TRUE(waitUntil([&] { return notifier->posted.size() == 1; }));
    EXPECT_EQ(notifier->posted[0].title, "February on your computer");

    timers->advance(600);
    drainEvents();
    EXPECT_EQ(notifier->posted.size(), 1u);
    EXPECT_EQ(m.autopilotFeature().weeklySafeCleanLastRun(), start.addingTimeInterval(600));
    EXPECT_EQ(idle->asked, 0) << "no idle question before the weekly slot";

    // Asleep for 1,000 s: no timer counted it; the wake runs the tick that fell due.
    clock->advance(1'000);
    wake->wake();
    EXPECT_EQ(m.autopilotFeature().nextAutopilotTickAt(), clock->now().addingTimeInterval(600));

    model.reset();
    EXPECT_EQ(timers->pendingCount(), 0u) << "nothing of the model keeps waiting";
}

// The weekly safe clean waits for the first Sunday 03:00 after the last run in the local time,
// whatever the zone (New York's clocks jump on the Sunday of the last run), for 600 s of idleness
// (an idle time nobody can tell is not idle), for a quiet moment and for the end of a pause.
TEST_F(CareModelTest, TheWeeklySafeCleanWaitsForItsSlotAnIdleUserAndAQuietMoment)
{
    for (const char* zone : {"UTC", "America/New_York", "Asia/Kolkata", "Australia/Lord_Howe"}) {
        SCOPED_TRACE(zone);
        ScopedTimeZone timeZone(zone);
        const CareCalendar calendar;
        defaults = std::make_shared<InMemorySettingsStore>();
        defaults->setBool("Korvane.smartScan", false);
        defaults->setBool("Korvane.weeklySafeClean", true);
        const auto lastRun = *calendar.date(2026, 3, 8, 3, 5);
        defaults->setDouble(AutopilotFeature::weeklySafeCleanLastRunKey, lastRun.unixTime());
        idle->asked = 0;
        auto& m = make();
        const auto slot = *calendar.date(2026, 3, 15, 3, 0);
        clock->set(slot);
        const int passesBefore = passes;

        idle->seconds = 1e6;
        m.autopilotFeature().weeklySafeCleanIfDue(slot.addingTimeInterval(-1));
        EXPECT_EQ(idle->asked, 0);
        // Busy: 599 s idle; or an idle time nobody can tell while Korvane is the active application.
        active = true;
        for (const auto seconds : {std::optional<double>(599), std::optional<double>()}) {
            idle->seconds = seconds;
            m.autopilotFeature().weeklySafeCleanIfDue(slot);
        }
        active = false;
        EXPECT_EQ(idle->asked, 2);
        EXPECT_EQ(m.autopilotFeature().weeklySafeCleanLastRun(), lastRun);
        EXPECT_FALSE(m.autopilotFeature().isIdleTimeKnown());

        idle->seconds = 600;
        std::function<void(ReliefStepResult)> pending;
        ASSERT_TRUE(m.relief().run({heldStep(pending)}, std::nullopt, std::nullopt, nullptr));
        m.autopilotFeature().weeklySafeCleanIfDue(slot);
        EXPECT_EQ(m.autopilotFeature().weeklySafeCleanLastRun(), lastRun) << "not while Free Space Now runs";
        pending(ReliefStepResult::freed(0));
        ASSERT_TRUE(waitUntil([&] { return !m.relief().isBusy(); }));

        m.autopilotFeature().setAutopilotPausedUntil(slot.addingTimeInterval(60));
        m.autopilotFeature().weeklySafeCleanIfDue(slot);
        EXPECT_EQ(m.autopilotFeature().weeklySafeCleanLastRun(), lastRun);
        m.autopilotFeature().setAutopilotPausedUntil(std::nullopt);

        QSignalSpy lastRunChanged(&m.autopilotFeature(), &AutopilotFeature::weeklySafeCleanLastRunChanged);
        m.autopilotFeature().weeklySafeCleanIfDue(slot);
        EXPECT_EQ(m.autopilotFeature().weeklySafeCleanLastRun(), slot);
        EXPECT_EQ(lastRunChanged.count(), 1);
        EXPECT_TRUE(m.autopilotFeature().isIdleTimeKnown());
        EXPECT_TRUE(waitUntil([&] { return passes > passesBefore; })) << "a fresh measurement starts the prune";
        ASSERT_TRUE(waitUntil([&] { return !m.developerData().isScanning() && !m.autoPruner().isRunning(); }));
        EXPECT_FALSE(m.autopilotFeature().lastAutoPrune()) << "nothing was eligible";
        model.reset();
    }
}

// Where the desktop tells no idle time the weekly clean still runs each week: once Korvane is not the
// active application.
TEST_F(CareModelTest, WithoutAnIdleTimeTheWeeklyCleanRunsOnceKorvaneIsNotInUse)
{
    const CareCalendar calendar;
    defaults->setBool("Korvane.smartScan", false);
    defaults->setBool("Korvane.weeklySafeClean", true);
    defaults->setDouble(AutopilotFeature::weeklySafeCleanLastRunKey, calendar.date(2026, 3, 8, 3, 5)->unixTime());
    idle->seconds = std::nullopt;
    auto& m = make();
    const auto slot = *calendar.date(2026, 3, 15, 3, 0);
    clock->set(slot);
    m.autopilotFeature().weeklySafeCleanIfDue(slot);
    EXPECT_EQ(m.autopilotFeature().weeklySafeCleanLastRun(), slot) << "Korvane is not in use: the clean runs";
    EXPECT_FALSE(m.autopilotFeature().isIdleTimeKnown());
    ASSERT_TRUE(waitUntil([&] { return !m.developerData().isScanning() && !m.autoPruner().isRunning(); }));
}

// A critical reading prunes the automatable locations worth it at the keep-what's-in-use level,
// each under its own receipt filed as Autopilot's, tells the user, and is not repeated by the next
// critical reading ten minutes later.
TEST_F(CareModelTest, ACriticalReadingPrunesWhatIsWorthItOnceAndSaysSo)
{
    defaults->setBool("Korvane.smartScan", false);
    auto& m = make();
    measure(m, {measurement("npm", 900'000'000), measurement("yarn", 900'000'000), measurement("pnpm", 150'000'000)});
    space = VolumeSpace{1'000'000'000'000, 5'000'000'000};
    m.diskWatcher().sample();
    // The disk warning of the reading, then what Autopilot did.
    ASSERT_TRUE(waitUntil([&] { return m.autopilotFeature().lastAutoPrune().has_value() && notifier->posted.size() == 2; }, 30'000));
    EXPECT_EQ(recorded(), std::vector<std::string>{"npm cache verify"}) << "yarn is not automatable, pnpm too small";
    EXPECT_EQ(m.autopilotFeature().lastAutoPrune()->outcome.pruned, std::vector<std::string>{"npm cache"});
    EXPECT_EQ(m.autopilotFeature().lastAutoPrune()->at, clock->now());
    EXPECT_TRUE(notifier->posted[0].isWarning);
    EXPECT_EQ(notifier->posted[1], DiskAlerts::autoPruneAlert(m.autopilotFeature().lastAutoPrune()->outcome.freedBytes, {"npm cache"},
                                                              advisor::DiskLevel::critical, 5'000'000'000));
    EXPECT_EQ(notifier->permissionRequests, 0);
    ASSERT_TRUE(waitUntil([&] {
        const auto& receipts = m.history().receipts();
        return std::any_of(receipts.begin(), receipts.end(),
                           [](const auto& receipt) { return receipt.projectID == "devdata:auto:npm"; });
    }));

    const int passesBefore = passes;
    clock->advance(600);
    m.diskWatcher().sample();
    drainEvents();
    EXPECT_EQ(passes, passesBefore) << "the last attempt was 600 s ago";
    EXPECT_EQ(recorded().size(), 1u);
    EXPECT_EQ(notifier->posted.size(), 2u) << "the warning's throttle holds too";
}

// On a critical disk a reading comes every 20 s; a measurement that takes longer is waited for, not
// restarted by each reading, and the prune runs once when it ends.
TEST_F(CareModelTest, CriticalReadingsWaitForTheMeasurementUnderWay)
{
    defaults->setBool("Korvane.smartScan", false);
    std::mutex gate;
    std::condition_variable opened;
    bool holding = false;
    int measuring = 0;
    configure = [&](AppModel::Environment& environment) {
        auto measure = environment.developerDataMeasuring->measure;
        environment.developerDataMeasuring->measure = [&, measure](const DeveloperDataController::Job& job,
                                                                   const auto& isCancelled) {
            {
                std::unique_lock lock(gate);
                ++measuring;
                opened.wait(lock, [&] { return !holding; });
            }
            return measure(job, isCancelled);
        };
    };
    auto& m = make();
    measure(m, {measurement("npm", 900'000'000)});
    const int passesBefore = passes;
    {
        std::lock_guard lock(gate);
        holding = true;
        measuring = 0;
    }
    QSignalSpy lastChanged(&m.autopilotFeature(), &AutopilotFeature::lastAutoPruneChanged);

    space = VolumeSpace{1'000'000'000'000, 5'000'000'000};
    m.diskWatcher().sample();
    ASSERT_TRUE(waitUntil([&] {
        std::lock_guard lock(gate);
        return measuring == 1;
    }));
    for (int reading = 1; reading <= 3; ++reading) {
        clock->advance(20);
        space = VolumeSpace{1'000'000'000'000, 5'000'000'000 - static_cast<std::uint64_t>(reading) * 1'000'000};
        m.diskWatcher().sample();
        EXPECT_TRUE(m.developerData().isScanning());
    }
    {
        std::lock_guard lock(gate);
        holding = false;
    }
    opened.notify_all();
    ASSERT_TRUE(waitUntil([&] { return m.autopilotFeature().lastAutoPrune().has_value() && !m.developerData().isScanning(); }, 30'000));
    drainEvents();
    EXPECT_EQ(passes, passesBefore + 1) << "the readings after the first started no measurement of their own";
    EXPECT_EQ(recorded(), std::vector<std::string>{"npm cache verify"});
    EXPECT_EQ(lastChanged.count(), 1) << "one run, not one per reading";
    // The measuring above holds this test's locals.
    model.reset();
    pool.waitForDone();
}

// The Disk tab reports the last automatic prune under its switches once one ran, and its time moves
// on with the clock.
TEST_F(CareModelTest, TheDiskTabSaysWhenAutopilotLastRanAndWhatItFreed)
{
    defaults->setBool("Korvane.smartScan", false);
    auto& m = make();
    MenuCommands commands({m.navigation(), m.scanFeature(), m.workspaceFeature(), m.reliefFeature()}, [](const QUrl&) { return; });
    std::unique_ptr<SettingsWindow> window(makeSettingsWindow(m.features(), commands));
    auto& settings = *window;
    settings.showTab(SettingsWindow::disk);
    settings.show();
    auto* line = settings.findChild<KVText*>("settings-last-auto-prune");
    ASSERT_TRUE(line);
    EXPECT_FALSE(line->isVisible()) << "no run recorded yet";

    measure(m, {measurement("npm", 900'000'000)});
    space = VolumeSpace{1'000'000'000'000, 5'000'000'000};
    m.diskWatcher().sample();
    ASSERT_TRUE(waitUntil([&] { return m.autopilotFeature().lastAutoPrune().has_value(); }, 30'000));
    ASSERT_TRUE(waitUntil([&] { return line->isVisible(); }));
    const auto freed = byteText(m.autopilotFeature().lastAutoPrune()->outcome.freedBytes);
    EXPECT_EQ(line->text().toStdString(), "Last run now: freed " + freed + ".");

    clock->advance(2 * 3'600);
    settings.hide();
    settings.show();
    EXPECT_EQ(line->text().toStdString(), "Last run 2 hours ago: freed " + freed + ".");
}

// Applications move bundle first; a running one stays with its data while the rest move; the
// inventory forgets what moved, and an apps step before the first read is skipped.
TEST_F(CareModelTest, ApplicationsMoveBundleFirstAndARunningOneStaysWithItsData)
{
    const std::string runnerFolder = home + "/Applications/Runner";
    fs::create_directories(runnerFolder);
    const std::string runner = runnerFolder + "/runner";
    fs::copy_file("/bin/sleep", runner);
    fs::permissions(runner, fs::perms::owner_all);
    const std::string tool = home + "/Applications/Tool-1.2-x86_64.AppImage";
    writeFile(tool, "appimage");
    writeFile(home + "/.config/Runner/settings", "x");
    writeFile(home + "/.config/Tool/settings", "x");
    writeFile(home + "/.config/OldTool/settings", "x");
    writeFile(home + "/Downloads/tool.deb", "deb");

    devdata::InstalledApp running;
    running.url = FileURL::directory(runnerFolder);
    running.name = "Runner";
    running.bundleBytes = 4'000;
    running.dataLocations = {{FileURL::directory(home + "/.config/Runner"), "Settings", 300}};
    devdata::InstalledApp moving;
    moving.url = FileURL::path(tool);
    moving.name = "Tool";
    moving.bundleBytes = 1'000;
    moving.dataLocations = {{FileURL::directory(home + "/.config/Tool"), "Settings", 100}};
    const std::vector<devdata::AppLeftover> leftovers{{FileURL::directory(home + "/.config/OldTool"), "Settings", 50, {}}};
    const std::vector<devdata::DownloadedInstaller> installers{{FileURL::path(home + "/Downloads/tool.deb"), 25, {}}};
    apps.apps = {running, moving};
    apps.leftovers = leftovers;
    apps.installers = installers;

    auto& m = make();
    std::optional<ReliefStepResult> early;
    m.appsFeature().appsStep(AppsFilter::installers(), "Installers", "apps-installers").run([&](auto result) { early = result; });
    EXPECT_EQ(early, ReliefStepResult::skipped(appsNotReadText));
    m.computerOverview().apps().refresh();
    ASSERT_TRUE(waitUntil([&] { return m.computerOverview().apps().inventory().has_value(); }));

    QProcess process;
    process.start(QString::fromStdString(runner), {"60"});
    ASSERT_TRUE(process.waitForStarted());
    std::optional<AppsTrashOutcome> outcome;
    m.appsFeature().trash({running, moving}, leftovers, installers, [&](auto result) { outcome = result; });
    ASSERT_TRUE(waitUntil([&] { return outcome.has_value(); }, 30'000));
    process.kill();
    process.waitForFinished();

    EXPECT_EQ(outcome->movedBytes, 1'000u + 100 + 50 + 25);
    ASSERT_EQ(outcome->failures.size(), 1u);
    EXPECT_EQ(outcome->failures[0].second, AppsInventoryController::openText);
    EXPECT_TRUE(fs::exists(runner));
    EXPECT_TRUE(fs::exists(home + "/.config/Runner/settings")) << "a running application's data stays";
    for (const auto* gone : {"/.config/Tool", "/.config/OldTool", "/Downloads/tool.deb"}) EXPECT_FALSE(fs::exists(home + gone)) << gone;
    EXPECT_FALSE(fs::exists(tool));
    ASSERT_EQ(m.computerOverview().apps().inventory()->apps.size(), 1u);
    EXPECT_EQ(m.computerOverview().apps().inventory()->apps[0].name, "Runner");
    EXPECT_TRUE(m.computerOverview().apps().inventory()->leftovers.empty());
    EXPECT_EQ(AppsPage::trashToastTitle(outcome->movedBytes, outcome->failures),
              "Moved " + byteText(1'175) + "; 1 stayed.\nRunner: It's open. Quit it first.");

    // Nothing selected at all still says what moved.
    m.appsFeature().moveToTrash({});
    ASSERT_TRUE(waitUntil([&] { return m.feedback().toast().has_value(); }));
    EXPECT_EQ(m.feedback().toast()->title,
              "Moved 0 KB to the Trash. Restore it from the Trash in your file manager; the space comes back when you "
              "empty it.");
}

// The toast's texts: three failure lines at most, but all of them counted.
TEST(AppModelTrashToast, NamesThreeFailuresAndCountsAll)
{
    const auto failing = [](int n) {
        std::vector<std::pair<FileURL, std::string>> failures;
        for (int i = 0; i < n; ++i)
            failures.emplace_back(FileURL::path("/home/u/Applications/App" + std::to_string(i) + ".AppImage"), "No.");
        return failures;
    };
    struct Case {
        std::uint64_t moved;
        int failures;
        std::string title;
    };
    const std::vector<Case> cases{
        {0, 5, "Nothing moved.\nApp0: No.\nApp1: No.\nApp2: No."},
        {2'000'000, 4, "Moved " + byteText(2'000'000) + "; 4 stayed.\nApp0: No.\nApp1: No.\nApp2: No."},
        {0, 1, "Nothing moved.\nApp0: No."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppsPage::trashToastTitle(c.moved, failing(c.failures)), c.title) << c.moved << " " << c.failures;
}

// An insight hidden six days ago stays hidden, one hidden seven days ago is back; the change is
// signalled once per turn of the event loop.
TEST_F(CareModelTest, ADismissedInsightStaysHiddenForSevenDays)
{
    auto& m = make();
    measure(m, {measurement("cargo", 3'000'000'000)});
    const auto shown = [&] {
        const auto insights = m.careFeature().careInsights();
        return std::count_if(insights.begin(), insights.end(), [](const auto& insight) { return insight.id == "ready"; });
    };
    ASSERT_EQ(shown(), 1) << "3 GB ready to clean";
    QSignalSpy changed(&m.careFeature(), &CareFeature::careInsightsChanged);
    m.careFeature().dismissInsight("ready");
    m.careFeature().dismissInsight("ready");
    EXPECT_TRUE(changed.wait(1'000));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(shown(), 0);
    clock->advance(6 * 86'400);
    EXPECT_EQ(shown(), 0);
    clock->advance(86'400);
    EXPECT_EQ(shown(), 1);
}

// What a notification's choice does: Snooze silences warnings, Clean Up… shows My Computer and the
// window, a click on a warning opens Free Space Now.
TEST_F(CareModelTest, NotificationChoicesLandWhereTheySay)
{
    auto& m = make();
    QSignalSpy window(&m.navigation(), &NavigationFeature::mainWindowRequested);
    m.navigation().setSidebarSelection(NavigationItem::activity);
    m.careFeature().handleNotificationAction(SystemNotifier::Action::cleanUp);
    EXPECT_EQ(m.navigation().sidebarSelection(), OptionalNavigationItem(NavigationItem::myComputer));
    EXPECT_EQ(window.count(), 1);
    m.careFeature().handleNotificationAction(std::nullopt);
    EXPECT_TRUE(m.relief().isPresented());
    m.careFeature().handleNotificationAction(SystemNotifier::Action::snooze);
    ASSERT_TRUE(m.careFeature().diskAlerts());
    EXPECT_TRUE(m.careFeature().diskAlerts()->throttle().snoozedUntil.has_value());
}

// Disk notifications are the application's, known by the desktop file id its entry point sets, not by
// the executable's file name: this test program is not named "korvane", a renamed or wrapped install
// is not either, and both get them once they carry the application's id.
TEST_F(CareModelTest, NotificationsFollowTheDesktopFileIdNotTheProgramsFileName)
{
    withNotifications = false;
    struct DesktopFileName {
        QString saved = QGuiApplication::desktopFileName();
        ~DesktopFileName() { QGuiApplication::setDesktopFileName(saved); }
    } restore;
    ASSERT_NE(QFileInfo(QCoreApplication::applicationFilePath()).fileName(), QStringLiteral("korvane"));

    QGuiApplication::setDesktopFileName(QString());
    EXPECT_EQ(make().careFeature().diskAlerts(), nullptr) << "a program that only links the model posts nothing";
    QGuiApplication::setDesktopFileName(QStringLiteral("korvane"));
    EXPECT_NE(make().careFeature().diskAlerts(), nullptr);
    model.reset();
}

// Cleaning only informational targets, or ones with nothing to free, starts nothing.
TEST_F(CareModelTest, ADeveloperDataCleanWithNothingToFreeShowsNoSheet)
{
    auto& m = make();
    measure(m, {measurement("npm", 0), measurement("nvm", 5'000'000'000)});
    m.developerDataFeature().cleanDeveloperData({"npm", "nvm", "unknown"});
    EXPECT_FALSE(m.relief().isPresented());
    EXPECT_FALSE(m.relief().isBusy());
}

// A ticked plan becomes its steps in plan order: the developer-data row as its cleaning, the
// leftovers row as the apps step that moves them under the run's receipt; afterwards the ticks
// return to the default and the badge is brought up to date.
TEST_F(CareModelTest, ATickedPlanGivesItsStepsAndMovesTheLeftovers)
{
    auto& m = makeWithCacheAndLeftovers("npm");
    EXPECT_EQ(m.computerFeature().computerSelection(), std::set<std::string>{"devdata-npm"}) << "applications are never ticked for the user";
    m.computerFeature().toggleComputerSelection("apps-leftovers");

    QSignalSpy finished(&m.relief(), &ReliefController::runFinished);
    m.computerFeature().cleanUpComputer();
    std::vector<std::string> rows;
    for (const auto& row : m.relief().rows()) rows.push_back(row.id);
    EXPECT_EQ(rows, (std::vector<std::string>{"devdata-npm", "apps-leftovers"}));
    ASSERT_EQ(m.relief().rows().size(), 2u);
    EXPECT_EQ(m.relief().rows()[1].how, std::optional<std::string>("In the Trash \u00b7 Put Back works"));
    ASSERT_TRUE(finished.wait(30'000));
    EXPECT_FALSE(fs::exists(home + "/.config/OldTool")) << "moved to the Trash";
    EXPECT_TRUE(fs::exists(home + "/.local/share/Trash/files/OldTool"));
    EXPECT_EQ(recorded(), std::vector<std::string>{"npm cache verify"});
    ASSERT_TRUE(waitUntil([&] { return !m.computerOverview().planSelection().has_value(); }));
    EXPECT_EQ(m.careFeature().launcherBadgeCount(), CareFeature::badgeGigabytes(m.computerFeature().readyToCleanBytes()));
}

// Turning the smart scan off and on schedules its next run 15 s on; after a refresh the badge and
// the reminder wait for a developer-data pass, but never more than 120 s.
TEST_F(CareModelTest, TheSmartScanRestartsAndItsFollowUpWaitsAtMostTwoMinutes)
{
    auto& m = make();
    measure(m, {measurement("cargo", 6'000'000'000)});
    EXPECT_TRUE(m.computerOverview().isSmartScanRunning());
    m.settings().care().setSmartScan(false);
    EXPECT_FALSE(m.computerOverview().isSmartScanRunning());
    EXPECT_FALSE(m.computerOverview().nextSmartScanAt());
    clock->advance(100);
    m.settings().care().setSmartScan(true);
    EXPECT_EQ(m.computerOverview().nextSmartScanAt(), clock->now().addingTimeInterval(15));

    // A pass that does not end while the test holds it.
    std::atomic<bool> hold = true;
    configure = [&](AppModel::Environment& environment) {
        auto measuring = *environment.developerDataMeasuring;
        environment.developerDataMeasuring->detect = [&hold, detect = measuring.detect] {
            while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            return detect();
        };
    };
    auto& held = make();
    hold = false;
    measure(held, {measurement("cargo", 6'000'000'000)});
    hold = true;
    held.developerData().refresh();
    ASSERT_TRUE(held.developerData().isScanning());
    held.careFeature().smartScanFinished();
    timers->advance(118);
    EXPECT_TRUE(notifier->posted.empty());
    timers->advance(2);
    ASSERT_TRUE(waitUntil([&] { return notifier->posted.size() == 1; }));
    EXPECT_TRUE(notifier->posted[0].isCleanupReady);
    hold = false;
    ASSERT_TRUE(waitUntil([&] { return !held.developerData().isScanning(); }));
}

// The proactive settings take effect at once: thresholds reach the watcher, watching stops and
// starts; a reading going from critical back to low prunes nothing.
TEST_F(CareModelTest, ProactiveSettingsTakeEffectAtOnce)
{
    defaults->setBool("Korvane.smartScan", false);
    auto& m = make();
    EXPECT_TRUE(m.diskWatcher().isRunning());
    m.settings().setWatchesDisk(false);
    EXPECT_FALSE(m.diskWatcher().isRunning());
    m.settings().setWatchesDisk(true);
    EXPECT_TRUE(m.diskWatcher().isRunning());
    m.settings().setLowThresholdGB(30);
    m.settings().setCriticalThresholdGB(12);
    EXPECT_EQ(m.diskWatcher().lowGB(), 30);
    EXPECT_EQ(m.diskWatcher().criticalGB(), 12);

    m.settings().care().setAutoPrunes(false);
    space = VolumeSpace{1'000'000'000'000, 5'000'000'000};
    m.diskWatcher().sample();
    EXPECT_TRUE(waitUntil([&] { return !m.trends().free().empty(); })) << "every reading joins the free-space trend";
    ASSERT_TRUE(waitUntil([&] { return !m.developerData().isScanning(); }));
    m.settings().care().setAutoPrunes(true);
    const int passesBefore = passes;
    space = VolumeSpace{1'000'000'000'000, 25'000'000'000};
    m.diskWatcher().sample();
    EXPECT_EQ(m.diskWatcher().level(), advisor::DiskLevel::low);
    EXPECT_EQ(passes, passesBefore);
    EXPECT_FALSE(m.developerData().isScanning()) << "getting better refreshes nothing and prunes nothing";
}

// Each finished pass is compared with the sizes stored in the last eight days before it joins them.
TEST_F(CareModelTest, DeveloperDataGrowthIsMeasuredAgainstTheStoredWeek)
{
    auto& m = make();
    measure(m, {measurement("npm", 1'000'000'000)});
    // Stored once the growth against the (empty) history is known.
    ASSERT_TRUE(waitUntil([&] {
        bool answered = false;
        std::size_t stored = 0;
        m.history().devDataSizes(clock->now().addingTimeInterval(-60), [&](auto records) {
            stored = records.size();
            answered = true;
        });
        waitUntil([&] { return answered; });
        return stored == 1;
    }));
    EXPECT_FALSE(m.developerData().growth().count("npm")) << "nothing to compare with yet";
    clock->advance(2 * 86'400);
    measure(m, {measurement("npm", 3'500'000'000)});
    ASSERT_TRUE(waitUntil([&] {
        const auto& growth = m.developerData().growth();
        return growth.count("npm") && growth.at("npm") == 2'500'000'000;
    }));
}


// Each Developer Data clean is one cleanup in Activity, one row and one in the page's count, though
// it keeps two receipts (its run's and its step's); a run of two steps is one cleanup too, its row
// beside its steps' rows, and a step tried again stays a step of its run.
TEST_F(CareModelTest, EachDeveloperDataCleanIsOneCleanupInActivity)
{
    // pnpm's first prune fails and frees nothing; the second runs.
    std::atomic<int> pnpmRuns = 0;
    configure = [&](AppModel::Environment& environment) {
        environment.devDataCleaner = [this, &pnpmRuns](DevDataCleaningSession::StopTest) {
            return devdata::DevDataCleaner(
                devdata::InUseGuard(std::make_shared<NoRunningProcesses>()),
                [this, &pnpmRuns](const devdata::ToolCommand& command, const devdata::OutputSink&) {
                    std::lock_guard lock(mutex);
                    commands.push_back(command.display());
                    devdata::ToolCommandResult result;
                    if (command.display() == "pnpm store prune" && ++pnpmRuns == 1) result.exitStatus = 1;
                    return result;
                },
                [&pnpmRuns](const devdata::DevDataTarget& target, const std::vector<records::FileURL>&) {
                    return std::optional<std::uint64_t>(target.id == "pnpm" && pnpmRuns == 1 ? 1'000'000'000 : 0);
                });
        };
    };
    auto& m = make();
    auto reload = [&] {
        bool loaded = false;
        m.history().reloadReceipts([&] { loaded = true; });
        ASSERT_TRUE(waitUntil([&] { return loaded; })) << "the history's receipts read back";
    };
    auto clean = [&](const std::set<std::string>& ids) {
        measure(m, {measurement("uv", 1'500'000'000), measurement("npm", 1'000'000'000),
                    measurement("pnpm", 1'000'000'000), measurement("homebrew", 1'000'000'000)});
        clock->advance(60);
        QSignalSpy finished(&m.relief(), &ReliefController::runFinished);
        m.developerDataFeature().cleanDeveloperData(ids);
        ASSERT_TRUE(finished.wait(30'000)) << "the clean of " << *ids.begin() << " ends";
        reload();
    };
    auto rowTitles = [&] {
        std::vector<std::string> titles;
        for (const auto& section : ReceiptPresentation::sections(m.cleanupFeature().receipts(), ActivityFilter::all, "",
                                                                 {}, ActivityCalendar{"UTC", "en_US"}, clock->now()))
            for (const auto& receipt : section.receipts) titles.push_back(receiptTitle(receipt, std::nullopt));
        return titles;
    };

    for (const char* id : {"npm", "uv", "homebrew", "npm"}) clean({id});
    EXPECT_EQ(m.cleanupFeature().receipts().size(), 8u) << "each run keeps its receipt beside its step's";
    EXPECT_EQ(rowTitles(), (std::vector<std::string>{"npm cache", "Homebrew downloads", "uv cache", "npm cache"}));
    EXPECT_TRUE(PageHeaderPresentation::activity(m.cleanupFeature().receipts()).starts_with("4 cleanups \u00b7 "))
        << PageHeaderPresentation::activity(m.cleanupFeature().receipts());

    // Two ticked rows: one run, its row and its two steps' rows; pnpm's failed step is tried again.
    clean({"npm", "pnpm"});
    ASSERT_EQ(m.relief().rows().size(), 2u);
    QSignalSpy again(&m.relief(), &ReliefController::runFinished);
    ASSERT_TRUE(m.reliefFeature().rerun(m.relief().rows()[1].id));
    ASSERT_TRUE(again.wait(30'000)) << "pnpm tried again";
    reload();
    const auto titles = rowTitles();
    ASSERT_GE(titles.size(), 4u);
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "Clean Up \u00b7 2 steps"), 1) << "the run's own row";
    EXPECT_EQ(std::count(titles.begin(), titles.end(), "pnpm store"), 2) << "the failed try and the one that ran";
    EXPECT_TRUE(PageHeaderPresentation::activity(m.cleanupFeature().receipts()).starts_with("5 cleanups \u00b7 "))
        << PageHeaderPresentation::activity(m.cleanupFeature().receipts());
}
// The runs My Computer, the tray and the Developer Data page start go through the real runner:
// with pnpm only in a PATH folder other users can write, pnpm never runs and the run's row says
// Korvane refused it and why, never that pnpm isn't installed or a bare failure.
TEST_F(CareModelTest, ARunsRefusedToolReadsRefusedOnItsRow)
{
    korvane::testing::TemporaryFolder temp{korvane::testing::testProgramFolder()};
    const auto open = temp.path() / "open-bin";
    fs::create_directories(open);
    const auto ran = (temp.path() / "pnpm-ran").string();
    korvane::testing::writeScript(open / "pnpm", "touch " + ran + "\n");
    fs::permissions(open, fs::perms::all);
    const auto shell = (temp.path() / "login-shell").string();
    korvane::testing::writeScript(shell, "printf '__KV_PATH__%s__KV_PATH__' '" + open.string() + "'\n");
    korvane::testing::ScopedEnvironment loginShell{"SHELL", std::optional<std::string>(shell)};
    configure = [](AppModel::Environment& environment) { environment.devDataCleaner = {}; };
    auto& m = make();
    measure(m, {measurement("pnpm", 1'000'000'000)});
    QSignalSpy finished(&m.relief(), &ReliefController::runFinished);
    m.developerDataFeature().cleanDeveloperData({"pnpm"});
    ASSERT_TRUE(finished.wait(60'000)) << "the run ends";
    ASSERT_EQ(m.relief().rows().size(), 1u);
    const auto line = ReliefSheetPresentation::problemLine(m.relief().rows()[0].status);
    ASSERT_TRUE(line) << "the row reads as done";
    EXPECT_NE(line->find(std::string(devdata::ToolCommandResult::toolRefusalLead) + "pnpm: it is only in " + open.string()),
              std::string::npos)
        << *line;
    EXPECT_EQ(line->find("isn't installed"), std::string::npos) << *line;
    EXPECT_FALSE(fs::exists(ran)) << "pnpm ran";
}

} // namespace
} // namespace korvane::desktop
