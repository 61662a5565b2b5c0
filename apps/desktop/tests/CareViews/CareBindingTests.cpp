// The care views bound to a real model in a home of the test's own: the Free Space Now sheet
// following the real relief controller, Delete from Trash over the real Trash, the tray popup's
// pause and the Smart Care page's Resume through the stored setting, the Window-menu fallback.
#include "CareViews/CareViewTesting.hpp"
#include "Cleanup/CleanupWorkspace.hpp"
#include "Support/FakeWakeSource.hpp"
#include "Support/QuietModel.hpp"
#include "Support/ScanWaiter.hpp"
#include "Support/ManualTime.hpp"
#include "Support/NoLoginItem.hpp"
#include "Support/RoomyDisk.hpp"
#include "Support/Settle.hpp"

#include "App/AppModel.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Views/DesignSystem/StatTile.hpp"
#include "Views/SmartCare/CareBinding.hpp"
#include "Views/Tray/KeepsRunningDialog.hpp"

#include "korvane/safety/SafetyPolicy.hpp"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSignalSpy>

namespace korvane::desktop {
namespace {

using namespace desktop::testing;
using records::FileURL;

using desktop::testing::NoLoginItem;

class CareBindingTest : public CleanupWorkspace {
protected:
    void SetUp() override
    {
        CleanupWorkspace::SetUp();
        // A second idle worktree, cleaned inside the Free Space Now run.
        ASSERT_EQ(tree.git("home/code/shop", {"worktree", "add", "-q", "-b", "old", "../shop-old"}), 0);
        tree.file("home/code/shop-old/node_modules/left-pad/index.js", std::string(30'000, 'o'));
        age(tree.path("home/code/shop-old"), 90 * 86'400.0);
    }

    void TearDown() override
    {
        care.reset();
        window.reset();
        if (model) {
            waitUntil([&] { return !model->scanController().isScanning() && !model->relief().isBusy(); }, 30'000);
            model.reset();
        }
        pool.waitForDone();
    }

    AppModel& make()
    {
        auto environment = korvane::desktop::testing::quietModelEnvironment(home().string(), &pool);
        environment.defaults = defaults;
        environment.clock = clock;
        environment.volumeReader = [](const FileURL&) { return std::optional<VolumeStorage>(VolumeStorage{500 * GB, 40 * GB}); };
        model = std::make_unique<AppModel>(std::move(environment));
        scans = std::make_unique<ScanWaiter>(model->scanController());
        window = std::make_unique<QMainWindow>();
        window->resize(1100, 760);
        care = std::make_unique<CareBinding>(model->features(), *window, clock);
        return *model;
    }

    void scanned() { ASSERT_TRUE(scans->next()) << "a scan begun since the last one ended"; }

    records::ProjectRecord project(const fs::path& path)
    {
        for (const auto& p : model->scanController().projects())
            if (p.path.path() == path.string()) return p;
        ADD_FAILURE() << "not scanned: " << path;
        return {};
    }

    // Moves a worktree's rebuildable folders to the Trash through the model's own review.
    void cleanUpProject(const fs::path& path, std::function<void()> done)
    {
        const auto record = project(path);
        const auto plan = safety::SafetyPolicy(record.path, {}).makePlan(record, record.generatedPaths,
                                                                        records::CleanupMode::trash);
        model->cleanup().setCurrentReview(CleanupReview{{{record, plan}}});
        CleanupController::Event event;
        event.kind = CleanupController::Event::Kind::prepared;
        event.result = CleanupPlanBuildResult{CleanupReview{{{record, plan}}}.items, {}, {}};
        model->cleanupFeature().handle(event);
        model->cleanupFeature().executeCurrentReview(std::move(done));
    }

    FileURL code() const { return FileURL::directory((home() / "code").string()); }
    ReliefSheet& sheet() { return *care->sheet(); }
    ReliefSheetState shown() { return sheet().state(); }

    static constexpr std::uint64_t GB = 1'000'000'000;
    QThreadPool pool;
    korvane::testing::ScopedEnvironment configVariable{"XDG_CONFIG_HOME", tree.path("home/.config")};
    korvane::testing::ScopedEnvironment cacheVariable{"XDG_CACHE_HOME", tree.path("home/.cache")};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(SystemClock::shared()->now());
    std::shared_ptr<SettingsStore> defaults = std::make_shared<InMemorySettingsStore>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ScanWaiter> scans;
    std::unique_ptr<QMainWindow> window;
    std::unique_ptr<CareBinding> care;
};

// The sheet comes and goes with the controller: opened it is window-modal and choosing; Escape
// closes it while nothing runs and does nothing while a step runs; the run's rows and outcome
// follow the controller; Delete from Trash asks first, then deletes only what this run moved —
// an earlier cleanup's folders stay in the Trash — and the headline counts only this run.
TEST_F(CareBindingTest, TheSheetFollowsTheRealRunAndDeletesOnlyWhatThisRunMoved)
{
    ThemeScope theme;
    auto& m = make();
    window->show();
    m.scanFeature().addLocations({code()});
    scanned();

    // An earlier cleanup, before the run.
    bool earlierDone = false;
    cleanUpProject(worktree(), [&] { earlierDone = true; });
    ASSERT_TRUE(waitUntil([&] { return earlierDone; }, 60'000));
    scanned();
    const auto earlier = namesIn(trash() / "files");
    ASSERT_FALSE(earlier.empty());
    clock->advance(60);

    m.reliefFeature().openRelief();
    ASSERT_TRUE(waitUntil([&] { return sheet().isVisible(); }));
    EXPECT_EQ(sheet().windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet().parentWidget(), window.get());
    EXPECT_EQ(shown().phase, ReliefSheetPhase::choosing);
    QTest::keyClick(&sheet(), Qt::Key_Escape);
    EXPECT_FALSE(m.relief().isPresented()) << "an idle sheet closes with Escape";
    ASSERT_TRUE(waitUntil([&] { return !sheet().isVisible(); }));

    // A run: a step held open, then the other worktree moved to the Trash by the model.
    std::function<void(ReliefStepResult)> held;
    ReliefStep hold;
    hold.id = "held";
    hold.title = "Held step";
    hold.run = [&](std::function<void(ReliefStepResult)> done) { held = std::move(done); };
    ReliefStep move;
    move.id = "old";
    move.title = "Old worktree";
    move.run = [&](std::function<void(ReliefStepResult)> done) {
        cleanUpProject(tree.path("home/code/shop-old"), [&, done] {
            std::uint64_t bytes = 0;
            for (const auto& receipt : m.history().receipts())
                if (receipt.createdAt >= *m.relief().startedAt()) bytes += receipt.estimatedBytes;
            done(ReliefStepResult::moved(bytes));
        });
    };
    m.relief().present();
    ASSERT_TRUE(m.relief().run({hold, move}, 40 * GB, std::nullopt, &m.history()));
    // The sheet follows the controller a turn later: its phase and its first row's state each arrive then.
    ASSERT_TRUE(waitUntil([&] {
        return held && shown().phase == ReliefSheetPhase::running && shown().rows.size() == 2u &&
               shown().rows[0].status.is<ReliefRowStatus::Running>();
    }));
    ASSERT_TRUE(sheet().isVisible());
    QTest::keyClick(&sheet(), Qt::Key_Escape);
    sheet().close();
    settle();
    EXPECT_TRUE(sheet().isVisible()) << "no way out while a step runs";
    EXPECT_TRUE(m.relief().isPresented());

    held(ReliefStepResult::skipped("It's in use."));
    ASSERT_TRUE(waitUntil([&] { return shown().phase == ReliefSheetPhase::finished && !shown().isBusy; }, 60'000));
    ASSERT_TRUE(waitUntil([&] { return !m.scanController().isScanning() && shown().receiptID.has_value(); }, 60'000));
    const auto moved = shown().movedBytes;
    ASSERT_GT(moved, 0u);
    EXPECT_EQ(shown().freedBytes, 0u);
    EXPECT_TRUE(shown().rows[0].status.is<ReliefRowStatus::Skipped>());
    EXPECT_EQ(named<KVText>(sheet(), "relief-headline")->text(), QString::fromStdString(byteText(moved) + " moved to the Trash"));
    EXPECT_NE(sheet().findChild<QWidget*>(QStringLiteral("relief-problem-held")), nullptr);
    const auto all = namesIn(trash() / "files");
    ASSERT_GT(all.size(), earlier.size());

    // Asked first; saying no deletes nothing.
    auto* remove = button(sheet(), "relief-delete-from-trash");
    ASSERT_NE(remove, nullptr);
    click(remove);
    ASSERT_NE(sheet().deleteConfirmation(), nullptr);
    click(sheet().deleteConfirmation()->findChild<QAbstractButton*>(QStringLiteral("relief-delete-confirm-cancel")));
    settle();
    EXPECT_EQ(namesIn(trash() / "files"), all);
    EXPECT_EQ(m.relief().movedBytes(), moved);

    click(button(sheet(), "relief-delete-from-trash"));
    ASSERT_NE(sheet().deleteConfirmation(), nullptr);
    click(sheet().deleteConfirmation()->findChild<QAbstractButton*>(QStringLiteral("relief-delete-confirm-delete")));
    ASSERT_TRUE(waitUntil([&] { return m.relief().movedBytes() == 0 && !m.cleanupFeature().isEmptyingTrash(); }, 30'000));
    EXPECT_EQ(namesIn(trash() / "files"), earlier) << "the earlier cleanup's folders stay in the Trash";
    EXPECT_GT(m.relief().freedBytes(), 0u);
    EXPECT_LE(m.relief().freedBytes(), moved + 100'000) << "only this run's items are counted";
    ASSERT_TRUE(waitUntil([&] { return shown().movedBytes == 0; }));
    EXPECT_EQ(named<KVText>(sheet(), "relief-headline")->text(), QString::fromStdString(byteText(m.relief().freedBytes()) + " freed"));

    // Done closes the finished sheet.
    click(button(sheet(), "relief-done"));
    EXPECT_FALSE(m.relief().isPresented());
    ASSERT_TRUE(waitUntil([&] { return !sheet().isVisible(); }));
}

// The tray popup's Pause holds Autopilot for an hour through the stored setting and turns into
// Resume; the Smart Care page shows the pause and its Resume clears it, stored as 0. The page
// counts the month's cleanup once it is in the history, and its switches write the settings.
TEST_F(CareBindingTest, PauseFromTheTrayAndResumeFromSmartCare)
{
    ThemeScope theme;
    auto& m = make();
    SmartCareView page(careCalendar(QLocale().firstDayOfWeek()), QLocale());
    bindSmartCare(page, m.careFeature(), m.autopilotFeature(), m.computerFeature(), m.reliefFeature(), m.navigation(), m.settings(), clock);
    // The popup is built while it shows, and it shows while the extra is on.
    m.settings().setShowsMenuBarExtra(true);
    care->tray()->showPopup({});
    auto* popup = care->tray()->popup();

    // A cleanup of this month shows in the month tile.
    EXPECT_EQ(named<StatTile>(page, "smart-care-month")->footnote(), QString("No cleanups yet"));
    m.scanFeature().addLocations({code()});
    scanned();
    bool done = false;
    cleanUpProject(worktree(), [&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }, 60'000));
    ASSERT_TRUE(waitUntil([&] { return named<StatTile>(page, "smart-care-month")->footnote() == "1 cleanup"; }));
    EXPECT_NE(named<StatTile>(page, "smart-care-month")->value(), QString("0 KB"));

    auto* pause = named<QAbstractButton>(*popup, "menu-bar-quick-pause");
    ASSERT_NE(pause, nullptr);
    EXPECT_EQ(pause->text(), QString("Pause 1 h"));
    click(pause);
    ASSERT_EQ(m.autopilotFeature().autopilotPausedUntil(), std::optional(clock->now().addingTimeInterval(3600)));
    EXPECT_DOUBLE_EQ(*defaults->doubleValue(AutopilotFeature::pausedUntilKey), clock->now().addingTimeInterval(3600).unixTime());
    ASSERT_TRUE(waitUntil([&] { return named<QAbstractButton>(*popup, "menu-bar-quick-pause")->text() == "Resume"; }));
    ASSERT_TRUE(waitUntil([&] { return named<KVButton>(page, "autopilot-resume") != nullptr; }));

    click(named<KVButton>(page, "autopilot-resume"));
    EXPECT_FALSE(m.autopilotFeature().autopilotPausedUntil());
    EXPECT_EQ(defaults->value(AutopilotFeature::pausedUntilKey), SettingsStore::Json(0));
    ASSERT_TRUE(waitUntil([&] { return named<KVButton>(page, "autopilot-resume") == nullptr; }));
    ASSERT_TRUE(waitUntil([&] { return named<QAbstractButton>(*popup, "menu-bar-quick-pause")->text() == "Pause 1 h"; }));

    // The tray's Resume too, and a pause that has run out counts for nothing.
    click(named<QAbstractButton>(*popup, "menu-bar-quick-pause"));
    clock->advance(3601);
    page.setState(smartCareState(m.careFeature(), m.autopilotFeature(), m.computerFeature(), m.settings(), clock->now(), careCalendar(Qt::Monday)));
    EXPECT_EQ(named<KVButton>(page, "autopilot-resume"), nullptr);

    // A rule switch writes its setting; one that waits for another setting cannot be changed.
    m.settings().setWatchesDisk(false);
    settle();
    ASSERT_TRUE(waitUntil([&] { return !page.state().rules.watchesDisk; }));
    const bool prunes = m.settings().care().autoPrunes();
    emit page.ruleChangeRequested(static_cast<int>(SmartCarePresentation::RuleID::autoPrunes), !prunes);
    EXPECT_EQ(m.settings().care().autoPrunes(), prunes);
    const bool badge = m.settings().care().showsCleanupBadge();
    emit page.ruleChangeRequested(static_cast<int>(SmartCarePresentation::RuleID::cleanupBadge), !badge);
    EXPECT_EQ(m.settings().care().showsCleanupBadge(), !badge);

}

// Without a tray host the popup opens from the window's Window menu, found once the shell has
// built it; the item shows only while the model asks for the menu-bar item. Open brings the
// window forward, Settings… goes to the shell, Quit asks to quit.
// Closing the window on a healthy disk with watching on (the default) leaves Korvane running: with a
// tray host its icon shows until the window is back; without one the close says what goes on
// running and offers to quit. With watching and the menu-bar item off Korvane quits with the window,
// and nothing is said.
TEST_F(CareBindingTest, ClosingTheWindowLeavesAWayBackToIt)
{
    ThemeScope theme;
    auto& m = make();
    ASSERT_EQ(m.diskWatcher().level(), advisor::DiskLevel::ok);
    ASSERT_FALSE(m.careFeature().showsTrayItem());
    bool trayHost = true;
    care->setTrayHostCheck([&] { return trayHost; });
    auto* icon = care->tray()->trayIcon();
    window->show();
    ASSERT_TRUE(waitUntil([&] { return window->isVisible(); }));
    EXPECT_FALSE(icon->isVisible()) << "a healthy disk with the window open needs no icon";

    window->close();
    ASSERT_TRUE(waitUntil([&] { return icon->isVisible(); })) << "the icon is the way back to the window";
    EXPECT_EQ(care->keepsRunningNotice(), nullptr) << "a tray host needs no notice";
    window->show();
    ASSERT_TRUE(waitUntil([&] { return !icon->isVisible(); }));

    trayHost = false;
    window->close();
    ASSERT_TRUE(waitUntil([&] { return care->keepsRunningNotice() && care->keepsRunningNotice()->isVisible(); }));
    auto* notice = care->keepsRunningNotice();
    EXPECT_EQ(notice->text(), "Korvane keeps watching free space after its window closes.");
    EXPECT_TRUE(notice->informativeText().contains("start Korvane again")) << notice->informativeText().toStdString();
    QSignalSpy quit(care.get(), &CareBinding::quitRequested);
    click(named<QAbstractButton>(*notice, "care-keeps-running-quit"));
    EXPECT_EQ(quit.size(), 1);
    ASSERT_TRUE(waitUntil([&] { return care->keepsRunningNotice() == nullptr; }));

    // Nothing keeps running: the window's close ends Korvane, and says nothing.
    window->show();
    m.settings().setWatchesDisk(false);
    m.settings().setShowsMenuBarExtra(false);
    window->close();
    drainEvents();
    EXPECT_EQ(care->keepsRunningNotice(), nullptr);
    EXPECT_FALSE(icon->isVisible());
}

TEST_F(CareBindingTest, WithoutATrayHostThePopupOpensFromTheWindowMenu)
{
    if (TrayExtra::isAvailable()) GTEST_SKIP() << "a tray host runs here";
    ThemeScope theme;
    auto& m = make();
    EXPECT_FALSE(care->tray()->trayIcon()->isVisible());
    EXPECT_EQ(care->windowMenuAction(), nullptr);

    // The shell's menus arrive later.
    auto* menu = window->menuBar()->addMenu(QStringLiteral("Window"));
    menu->setObjectName(QStringLiteral("menu-window"));
    window->show();
    ASSERT_TRUE(waitUntil([&] { return care->windowMenuAction() != nullptr; }));
    auto* item = care->windowMenuAction();
    EXPECT_TRUE(menu->actions().contains(item));

    struct Case {
        bool showsExtra;
        bool watches;
        bool pins;
        bool visible;
    };
    for (const auto& c : {Case{true, false, false, true}, Case{false, true, true, true}, Case{false, false, true, false},
                          Case{false, true, false, false}}) {
        m.settings().setShowsMenuBarExtra(c.showsExtra);
        m.settings().setWatchesDisk(c.watches);
        m.settings().setPinsFreeSpaceInMenuBar(c.pins);
        ASSERT_TRUE(waitUntil([&] { return item->isVisible() == c.visible; }))
            << c.showsExtra << c.watches << c.pins;
        EXPECT_EQ(m.careFeature().showsTrayItem(), c.visible);
    }

    m.settings().setShowsMenuBarExtra(true);
    ASSERT_TRUE(waitUntil([&] { return item->isVisible(); }));
    item->trigger();
    auto* popup = care->tray()->popup();
    ASSERT_TRUE(waitUntil([&] { return popup->isVisible(); }));
    EXPECT_EQ(popup->width(), 360);

    QSignalSpy settings(care.get(), &CareBinding::settingsRequested);
    QSignalSpy quit(care.get(), &CareBinding::quitRequested);
    window->hide();
    click(named<QAbstractButton>(*popup, "menu-bar-quick-open"));
    EXPECT_TRUE(window->isVisible());
    EXPECT_FALSE(popup->isVisible());
    item->trigger();
    click(button(*popup, "menu-bar-settings"));
    EXPECT_EQ(settings.size(), 1);
    item->trigger();
    click(button(*popup, "menu-bar-quit"));
    EXPECT_EQ(quit.size(), 1);

    // Turned off, the item goes and an open popup closes.
    item->trigger();
    m.settings().setShowsMenuBarExtra(false);
    m.settings().setWatchesDisk(false);
    ASSERT_TRUE(waitUntil([&] { return !item->isVisible() && !popup->isVisible(); }));
}

} // namespace
} // namespace korvane::desktop
