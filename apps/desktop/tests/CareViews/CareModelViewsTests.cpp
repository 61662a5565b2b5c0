// The tray popup and the Smart Care page over the real model's care state: what the tray's
// Clean Up runs next to the user's own ticks, and the weekly clean's line from the stored last run.
#include "App/CareModelFixture.hpp"
#include "CareViews/CareViewTesting.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Presentation/MyComputerPresentation.hpp"
#include "Presentation/TrayPresentation.hpp"
#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/MyComputer/MyComputerView.hpp"
#include "Views/Shell/Screens.hpp"
#include "Views/SmartCare/CareBinding.hpp"

#include <QMainWindow>
#include <QSignalSpy>

#include <algorithm>
#include <cstdlib>

namespace korvane::desktop {
namespace {

using namespace desktop::testing;
using records::FileURL;
namespace fs = std::filesystem;

const QLocale english(QLocale::English, QLocale::UnitedStates);

// The popup's Clean Up runs the whole-computer plan's default selection it names, never the
// user's ticks on My Computer (here the leftovers, which would move to the Trash); while a run
// is under way it starts nothing and the user's ticks stay as they were.
TEST_F(CareModelTest, TheTrayCleanUpRunsWhatItNamesNotTheUsersTicks)
{
    // npm's prune frees what nothing uses, so it gives the popup no figure: Cargo's old crates,
    // moved to the Trash beside it, do.
    auto& m = makeWithCacheAndLeftovers("npm");
    measure(m, {measurement("npm", 1'500'000'000), measurement("cargo", 1'000'000'000)});
    m.computerFeature().toggleComputerSelection("devdata-npm");
    m.computerFeature().toggleComputerSelection("devdata-cargo");
    m.computerFeature().toggleComputerSelection("apps-leftovers");
    const std::set<std::string> userTicks{"apps-leftovers"};
    ASSERT_EQ(m.computerFeature().computerSelection(), userTicks);

    QMainWindow window;
    // The popup is built while it shows, and it shows while the extra is on.
    m.settings().setShowsMenuBarExtra(true);
    CareBinding care(m.features(), window, clock);
    auto* popup = care.tray()->popup();
    // What the user sees on opening the popup (another window coming up may have closed it).
    auto shownButton = [&]() -> KVButton* {
        if (!popup->isVisible()) care.tray()->showPopup({});
        // The content it showed before it was built again goes once control returns to the event loop.
        for (auto* clean : popup->findChildren<KVButton*>(QStringLiteral("menu-bar-clean-up")))
            if (clean->isVisible()) return clean;
        return nullptr;
    };

    // While another run holds Free Space Now, a Clean Up request changes nothing.
    std::function<void(ReliefStepResult)> pending;
    ReliefStep held;
    held.id = "held";
    held.title = "held";
    held.run = [&pending](auto done) { pending = done; };
    ASSERT_TRUE(m.relief().run({held}, std::nullopt, std::nullopt, &m.history()));
    ASSERT_TRUE(waitUntil([&] { return bool(pending); }));
    ASSERT_TRUE(waitUntil([&] {
        auto* clean = shownButton();
        return clean && !clean->isEnabled();
    }));
    emit popup->cleanUpRequested({"devdata-npm"});
    EXPECT_EQ(m.relief().rows().size(), 1u);
    EXPECT_EQ(m.computerOverview().planSelection(), std::optional(userTicks));
    QSignalSpy finished(&m.relief(), &ReliefController::runFinished);
    pending(ReliefStepResult::freed(0));
    ASSERT_TRUE(finished.count() == 1 || finished.wait(10'000));

    KVButton* clean = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        clean = shownButton();
        return clean && clean->isEnabled();
    }));
    EXPECT_EQ(clean->text().toStdString(), TrayPresentation::cleanUpTitle(1'000'000'000));
    click(clean);
    std::vector<std::string> rows;
    for (const auto& row : m.relief().rows()) rows.push_back(row.id);
    EXPECT_EQ(rows, (std::vector<std::string>{"devdata-npm", "devdata-cargo"}));
    ASSERT_TRUE(finished.wait(30'000));
    EXPECT_EQ(recorded(), std::vector<std::string>{"npm cache verify"});
    EXPECT_TRUE(fs::exists(home + "/.local/share/Trash/files/old")) << "Cargo's old entry went to the Trash";
    EXPECT_TRUE(fs::exists(home + "/.config/OldTool")) << "the user's ticked leftovers were not part of it";
}

// What the tray's Clean Up, the ready total, the badge, Smart Care's insight and My Computer's bar
// count is what the run the tray starts does. A cache whose tool has no clean that keeps what's in
// use (Yarn, Bun, pip: their only clean empties them) makes no step, so it counts nothing and is
// shown for review instead; a Trash cache counts the entries that go, never the ones kept.
TEST_F(CareModelTest, WhatIsReadyIsWhatTheRunItStartsDoes)
{
    auto& m = make();
    const std::string playwright = home + "/.playwright";
    const std::uint64_t going = 1'300'000'000, kept = 3'000'000'000, cargo = 1'100'000'000;
    measure(m, {measurement("yarn", 2'000'000'000), measurement("bun", 1'500'000'000), measurement("pip", 1'200'000'000),
                measurement("cargo", cargo),
                measuredWith("playwright", going + kept,
                         {entry(playwright, "chromium-1140", going), entry(playwright, "chromium-1148", kept, "The newest one is kept")},
                         going)});
    const std::uint64_t ready = going + cargo;
    EXPECT_EQ(m.computerFeature().readyToCleanBytes(), ready);
    const auto plan = m.computerFeature().computerPlan();
    EXPECT_EQ(MyComputer::cleanUpAmounts(plan, plan.defaultSelection(), m.developerData().measurements()).total(), ready);
    for (const char* id : {"devdata-yarn", "devdata-bun", "devdata-pip"}) {
        const auto row = std::find_if(plan.items.begin(), plan.items.end(), [&](const auto& item) { return item.id == id; });
        ASSERT_NE(row, plan.items.end()) << id << " is still shown";
        EXPECT_EQ(row->tier, ComputerPlanTier::review) << id;
        EXPECT_FALSE(row->isSelectable()) << id;
    }
    m.careFeature().updateLauncherBadge();
    EXPECT_EQ(m.careFeature().launcherBadgeCount(), CareFeature::badgeGigabytes(ready));
    const auto insights = m.careFeature().careInsights();
    const auto insight = std::find_if(insights.begin(), insights.end(), [](const auto& each) { return each.id == "ready"; });
    ASSERT_NE(insight, insights.end());
    EXPECT_EQ(insight->size, byteText(ready));

    // My Computer as the user sees it: those caches shown for review, the bar counting what goes.
    defaults->setString(std::string(MyComputer::modeKey), "list");
    {
        std::unique_ptr<QWidget> screen(makeMyComputerScreen(m.computerFeature(), m.reliefFeature(), m.navigation(),
                                                             m.cleanupFeature(), m.settings(), m.features().clock, nullptr));
        auto* page = qobject_cast<MyComputerView*>(screen.get());
        ASSERT_TRUE(page);
        screen->resize(1240, 800);
        screen->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(screen.get()));
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return screen->findChild<QWidget*>("mycomputer-plan-row-devdata-yarn") != nullptr;
        })) << "Yarn's row on the page";
        EXPECT_EQ(page->actionBar()->count().toStdString(), byteText(ready) + " ready to clean");
        if (const char* folder = std::getenv("KORVANE_SCREENSHOT_DIR")) {
            ASSERT_TRUE(waitUntilStill(*screen));
            EXPECT_TRUE(screen->grab().save(QString(folder) + "/mycomputer-only-emptied-caches-for-review.png"));
        }
    }

    QMainWindow window;
    m.settings().setShowsMenuBarExtra(true);
    CareBinding care(m.features(), window, clock);
    auto* popup = care.tray()->popup();
    KVButton* clean = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        if (!popup->isVisible()) care.tray()->showPopup({});
        for (auto* each : popup->findChildren<KVButton*>(QStringLiteral("menu-bar-clean-up")))
            if (each->isVisible() && each->isEnabled()) clean = each;
        return clean != nullptr;
    })) << "the tray's Clean Up";
    EXPECT_EQ(clean->text().toStdString(), TrayPresentation::cleanUpTitle(ready));

    QSignalSpy finished(&m.relief(), &ReliefController::runFinished);
    click(clean);
    std::vector<std::string> rows;
    for (const auto& row : m.relief().rows()) rows.push_back(row.id);
    EXPECT_EQ(rows, (std::vector<std::string>{"devdata-playwright", "devdata-cargo"}));
    ASSERT_TRUE(finished.count() == 1 || finished.wait(30'000)) << "the run to end";
    EXPECT_EQ(m.relief().freedBytes() + m.relief().movedBytes(), ready) << "what the run did is what was counted";
    EXPECT_TRUE(recorded().empty()) << "no tool's clean ran";
    EXPECT_TRUE(fs::exists(playwright + "/chromium-1148")) << "the kept revision stays";
    EXPECT_FALSE(fs::exists(playwright + "/chromium-1140"));
}

// The weekly clean's lines count from the stored last run: nine days ago it is due, on the page
// and in the tray; turning the clean on stores now, so the next Sunday comes first.
TEST_F(CareModelTest, TheWeeklyCleanLinesCountFromTheStoredLastRun)
{
    auto& m = make();
    m.settings().care().setWeeklySafeClean(true);
    const auto calendar = careCalendar(Qt::Sunday);
    SmartCareView page(calendar, english);
    bindSmartCare(page, m.careFeature(), m.autopilotFeature(), m.computerFeature(), m.reliefFeature(), m.navigation(), m.settings(), clock);
    TrayPopup popup(calendar, english);
    auto weeklyLine = [&] {
        page.setState(smartCareState(m.careFeature(), m.autopilotFeature(), m.computerFeature(), m.settings(), clock->now(), calendar));
        popup.setState(trayState(m.features(), clock->now(), calendar));
        settle();
        auto* rule = page.findChild<QWidget*>(QStringLiteral("autopilot-rule-weekly-safe-clean"));
        auto* autopilot = popup.findChild<KVText*>(QStringLiteral("menu-bar-autopilot"));
        if (!rule || !autopilot) return std::pair<QString, QString>();
        return std::pair(rule->findChild<KVText*>(QStringLiteral("autopilot-rule-detail"))->text(), autopilot->text());
    };
    auto [detail, status] = weeklyLine();
    EXPECT_TRUE(detail.startsWith("Next ")) << detail.toStdString();
    EXPECT_TRUE(status.startsWith("Autopilot · next clean ")) << status.toStdString();

    defaults->setDouble(AutopilotFeature::weeklySafeCleanLastRunKey, clock->now().unixTime() - 9 * 86'400);
    std::tie(detail, status) = weeklyLine();
    EXPECT_EQ(detail.toStdString(), "Due · waits until the computer is idle");
    EXPECT_EQ(status.toStdString(), "Autopilot · cleans once the computer is idle");

    // A desktop that tells no idle time: the lines say what the clean waits for instead.
    idle->seconds = std::nullopt;
    active = true;
    m.autopilotFeature().weeklySafeCleanIfDue(clock->now());
    ASSERT_TRUE(waitUntil([&] { return !m.autopilotFeature().isIdleTimeKnown(); }));
    std::tie(detail, status) = weeklyLine();
    EXPECT_EQ(detail.toStdString(), "Due · waits until Korvane isn't in use");
    EXPECT_EQ(status.toStdString(), "Autopilot · cleans once Korvane isn't in use");
}

} // namespace
} // namespace korvane::desktop
