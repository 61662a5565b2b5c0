#include "Views/Apps/AppsView.hpp"

#include "Computer/ComputerFixtures.hpp"
#include "ComputerViews/ViewTesting.hpp"
#include "Controllers/MacOverviewController.hpp"
#include "Support/ManualTime.hpp"
#include "Views/DesignSystem/Charts/ProportionBar.hpp"
#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVChip.hpp"
#include "Views/DesignSystem/KVList.hpp"
#include "Views/MyComputer/CleanUpConfirmationDialog.hpp"

#include <korvane/devdata/ProcRunningProcesses.hpp>
#include <korvane/testing/ScopedEnvironment.hpp>
#include <korvane/testing/TemporaryFolder.hpp>

#include <QCheckBox>
#include <QListWidget>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <filesystem>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using korvane::testing::ScopedEnvironment;
using korvane::testing::TemporaryFolder;
using korvane::testing::writeFile;
using testing::child;
using testing::childrenStartingWith;
using testing::GB;
using testing::MB;
using testing::settle;
using testing::texts;

const models::Date now{900 * 86'400.0};

devdata::InstalledApp used(const std::string& path, const std::string& name, std::uint64_t bytes, std::optional<int> daysAgo,
                           std::uint64_t data = 0)
{
    std::optional<models::Date> lastUsed;
    if (daysAgo) lastUsed = now.addingTimeInterval(-*daysAgo * 86'400.0);
    return testing::app(path, name, bytes, data, lastUsed);
}

AppsInputs fixture()
{
    AppsInputs inputs;
    devdata::AppInventory inventory;
    inventory.apps = {used("/opt/Editor", "Editor", 2 * GB, 2, GB), used("/opt/Old", "Old", 800 * MB, 90),
                      used("/opt/Older", "Older", 1200 * MB, 200, 300 * MB), used("/opt/Small", "Small", 20 * MB, 1),
                      used("/home/me/Applications/Game.AppImage", "Game", 900 * MB, std::nullopt)};
    inventory.leftovers = {{models::FileURL::directory("/home/me/.config/OldTool"), "Configuration", 400 * MB, std::nullopt}};
    inventory.installers = {{models::FileURL::path("/home/me/Downloads/tool.deb"), 90 * MB, std::nullopt},
                            {models::FileURL::path("/home/me/Downloads/game.AppImage"), 300 * MB, std::nullopt}};
    inputs.inventory = inventory;
    for (int day = 0; day < 30; ++day) inputs.free.push_back({now.addingTimeInterval(-day * 86'400.0), 1e11});
    return inputs;
}

models::Date dayStart(models::Date date) { return models::Date{std::floor(date.secondsSinceReferenceDate / 86'400.0) * 86'400.0}; }

struct Page {
    AppsView view;
    explicit Page(AppsInputs inputs = fixture())
    {
        view.setNow([] { return now; });
        view.setStartOfDay(dayStart);
        view.setInputs(std::move(inputs));
        view.resize(1300, 1300);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
        settle();
    }
    QStringList rowNames() const
    {
        QStringList out;
        for (auto* row : childrenStartingWith(view, "apps-app-")) out << row->objectName().mid(9);
        return out;
    }
};

TEST(AppsViewTest, OpensOnIdleAppsAndTheSegmentsChooseTheCards)
{
    Page page;
    EXPECT_EQ(page.view.segment(), AppsSegment::idle);
    EXPECT_EQ(child<KVText>(page.view, "apps-list-title")->text(), "Not used 30+ days");
    EXPECT_EQ(page.rowNames(), (QStringList{"/opt/Older", "/home/me/Applications/Game.AppImage", "/opt/Old"}))
        << "largest first: 1.5 GB, 900 MB, 800 MB";
    EXPECT_TRUE(child(page.view, "apps-leftovers-card"));
    EXPECT_TRUE(child(page.view, "apps-installers-card"));
    EXPECT_TRUE(child<KVChip>(page.view, "apps-chip-idle")->isOn());
    auto* other = child<KVChip>(page.view, "apps-chip-other");
    EXPECT_FALSE(other->isEnabled());
    EXPECT_EQ(other->accessibleName(), "1 other app  20 MB");

    QTest::mouseClick(child<KVChip>(page.view, "apps-chip-week"), Qt::LeftButton);
    settle();
    EXPECT_EQ(page.view.segment(), AppsSegment::week);
    EXPECT_EQ(page.rowNames(), QStringList{"/opt/Editor"});
    QTest::mouseClick(child<KVChip>(page.view, "apps-chip-week"), Qt::LeftButton);
    settle();
    EXPECT_EQ(page.view.segment(), std::nullopt) << "the current segment's chip clears it";
    EXPECT_EQ(child<KVText>(page.view, "apps-list-title")->text(), "All apps");
    EXPECT_EQ(page.rowNames().size(), 5);
    EXPECT_FALSE(child<KVButton>(page.view, "apps-all-as-list")->isEnabled());

    QTest::mouseClick(child<KVChip>(page.view, "apps-chip-leftovers"), Qt::LeftButton);
    settle();
    EXPECT_FALSE(child(page.view, "apps-list-card"));
    EXPECT_FALSE(child(page.view, "apps-installers-card"));
    EXPECT_TRUE(child(page.view, "apps-leftovers-card"));
    EXPECT_TRUE(child(page.view, "apps-inspector-empty")) << "no application is focused on the leftovers";

    auto* list = child<KVButton>(page.view, "apps-all-as-list");
    EXPECT_EQ(list->text(), "All 5 as a list");
    list->click();
    settle();
    EXPECT_EQ(page.view.segment(), std::nullopt);

    // The bar's parts leave out 0-byte segments; a click on the current part clears it.
    auto* bar = child<ProportionBar>(page.view, "apps-recency-bar");
    ASSERT_TRUE(bar);
    QStringList ids;
    for (const auto& part : bar->parts()) ids << part.id;
    EXPECT_EQ(ids, (QStringList{"week", "idle", "leftovers", "installers", "other"}));
}

TEST(AppsViewTest, ARowFocusesTheInspectorAndRequestsComeFromElsewhere)
{
    Page page;
    EXPECT_EQ(child<KVText>(page.view, "apps-inspector-name")->text(), "Older") << "the largest shown app at first";
    auto* row = child(page.view, "apps-app-/opt/Old");
    QTest::mouseClick(row, Qt::LeftButton, {}, QPoint(row->width() / 2, row->height() / 2));
    settle();
    EXPECT_EQ(page.view.focusedID(), "/opt/Old");
    EXPECT_EQ(child<KVText>(page.view, "apps-inspector-name")->text(), "Old");
    EXPECT_EQ(child(page.view, "apps-inspector-usage")->accessibleName(), "Opened on 0 days in the last 12 weeks");
    EXPECT_TRUE(child<KVText>(page.view, "apps-inspector-note")->text().startsWith("Opened on no day in 12 weeks."));
    const auto sizes = childrenStartingWith(page.view, "apps-inspector-size-row");
    ASSERT_EQ(sizes.size(), 2) << "no data: the app and the total";

    QSignalSpy consumed(&page.view, &AppsView::filterConsumed);
    page.view.open(AppsFilter::all());
    EXPECT_EQ(consumed.count(), 0);
    page.view.open(AppsFilter::app("/opt/Editor"));
    settle();
    EXPECT_EQ(consumed.count(), 1);
    EXPECT_EQ(page.view.segment(), std::nullopt);
    EXPECT_EQ(child<KVText>(page.view, "apps-inspector-name")->text(), "Editor");
    EXPECT_EQ(childrenStartingWith(page.view, "apps-inspector-size-row").size(), 3);
    page.view.open(AppsFilter::installers());
    settle();
    EXPECT_EQ(page.view.segment(), AppsSegment::installers);
}

TEST(AppsViewTest, InstallersSelectAllAndTheBar)
{
    auto inputs = fixture();
    inputs.appSelection = {"/home/me/Downloads/tool.deb"};
    Page page(inputs);
    EXPECT_EQ(page.view.actionBar()->count(), "1 selected");
    EXPECT_EQ(page.view.actionBar()->button()->text(), "Move to Trash · 90 MB");
    auto* selectAll = child<KVButton>(page.view, "apps-installers-select-all");
    EXPECT_EQ(selectAll->text(), "Select All");
    QSignalSpy requests(&page.view, &AppsView::selectionRequested);
    selectAll->click();
    ASSERT_EQ(requests.count(), 1);
    const auto all = requests.at(0).at(0).value<PathSelection>();
    EXPECT_EQ(all, (PathSelection{"/home/me/Downloads/tool.deb", "/home/me/Downloads/game.AppImage"}));

    inputs.appSelection = all;
    inputs.appSelection.insert("/opt/Old");
    page.view.setInputs(inputs);
    settle();
    selectAll = child<KVButton>(page.view, "apps-installers-select-all");
    EXPECT_EQ(selectAll->text(), "Deselect All");
    selectAll->click();
    EXPECT_EQ(requests.at(1).at(0).value<PathSelection>(), PathSelection{"/opt/Old"}) << "only the installers are unticked";
    EXPECT_EQ(child<KVText>(page.view, "apps-installers-subtitle")->text(),
              "2 disk images and packages in Downloads. Once an app is installed, its installer only takes space.");
}

TEST(AppsViewTest, ARunningApplicationDisablesTheBarAndATickedOneCanStillBeUnticked)
{
    auto inputs = fixture();
    inputs.runningApps = {"/opt/Old"};
    Page page(inputs);
    auto* tick = child(page.view, "apps-app-/opt/Old")->findChild<QCheckBox*>("apps-row-tick");
    EXPECT_FALSE(tick->isEnabled());
    inputs.appSelection = {"/opt/Old", "/home/me/Downloads/tool.deb"};
    page.view.setInputs(inputs);
    settle();
    EXPECT_FALSE(page.view.actionBar()->button()->isEnabled());
    tick = child(page.view, "apps-app-/opt/Old")->findChild<QCheckBox*>("apps-row-tick");
    ASSERT_TRUE(tick->isEnabled()) << "it was ticked before it started";
    QSignalSpy requests(&page.view, &AppsView::selectionRequested);
    tick->click();
    ASSERT_EQ(requests.count(), 1);
    EXPECT_EQ(requests.at(0).at(0).value<PathSelection>(), PathSelection{"/home/me/Downloads/tool.deb"});
}

TEST(AppsViewTest, APackageManagersInstallOffersItsRemoveCommand)
{
    auto inputs = fixture();
    inputs.removeCommands = {{"/opt/Old", "apt remove old"}};
    inputs.appSelection = {"/opt/Old"};
    Page page(inputs);
    auto* row = child(page.view, "apps-app-/opt/Old");
    EXPECT_FALSE(row->findChild<QCheckBox*>("apps-row-tick")->isVisible());
    EXPECT_EQ(page.view.actionBar()->count(), "0 selected") << "it never joins a move";
    QSignalSpy copies(&page.view, &AppsView::copyRequested);
    row->findChild<KVButton*>("apps-row-copy-command")->click();
    ASSERT_EQ(copies.count(), 1);
    EXPECT_EQ(copies.at(0).at(0).toString(), "apt remove old");
}

TEST(AppsViewTest, EmptyAndReadingStates)
{
    Page reading(AppsInputs{});
    EXPECT_TRUE(child(reading.view, "apps-reading"));
    EXPECT_FALSE(child(reading.view, "apps-all-as-list")->isVisible());
    EXPECT_EQ(reading.view.actionBar()->button()->text(), "Move to Trash · 0 KB");
    AppsInputs empty;
    empty.inventory = devdata::AppInventory{};
    empty.isReadingApps = true;
    reading.view.setInputs(empty);
    settle();
    EXPECT_TRUE(child(reading.view, "apps-empty"));
    EXPECT_FALSE(child<KVButton>(reading.view, "apps-read-again")->isEnabled());
}

// A home folder of its own, so the real Trash of the test is XDG_DATA_HOME/Trash inside it.
struct TemporaryHome {
    TemporaryFolder folder;
    std::string home = folder / "home";
    ScopedEnvironment homeVariable{"HOME", home};
    ScopedEnvironment data{"XDG_DATA_HOME", home + "/.local/share"};
    ScopedEnvironment config{"XDG_CONFIG_HOME", std::nullopt};
    ScopedEnvironment cache{"XDG_CACHE_HOME", std::nullopt};
    ScopedEnvironment state{"XDG_STATE_HOME", std::nullopt};
    TemporaryHome() { fs::create_directories(home + "/.local/share"); }
};

TEST(AppsViewTrashTest, ThePageMovesAnAppImageAndALeftoverToTheRealTrashAndARunningAppStays)
{
    TemporaryHome t;
    const std::string appImage = t.home + "/Applications/Tool.AppImage";
    writeFile(appImage, "\x7f" "ELF appimage");
    const std::string leftover = t.home + "/.config/OldTool";
    writeFile(leftover + "/settings.json", "{}");
    const std::string runnerFolder = t.home + "/Applications/Runner";
    fs::create_directories(runnerFolder);
    const std::string runner = runnerFolder + "/runner";
    fs::copy_file("/bin/sleep", runner);
    fs::permissions(runner, fs::perms::owner_all);
    QProcess process;
    process.start(QString::fromStdString(runner), {"60"});
    ASSERT_TRUE(process.waitForStarted());

    devdata::AppInventory inventory;
    inventory.apps = {testing::app(appImage, "Tool", 2 * GB), testing::app(runnerFolder, "Runner", GB)};
    inventory.apps[1].url = models::FileURL::directory(runnerFolder);
    inventory.leftovers = {{models::FileURL::directory(leftover), "Configuration", GB, std::nullopt}};
    MacOverviewController::Services services;
    services.mapScanner = [](const FileURLs&, const auto&, const auto&) { return devdata::DiskMap{}; };
    services.appScanner = [inventory](const FileURLs&, const auto&) { return inventory; };
    services.processes = std::make_shared<devdata::ProcRunningProcesses>();
    services.paths = ComputerPaths::forHome(t.home);
    auto clock = std::make_shared<testing::ManualClock>();
    services.clock = clock;
    services.timers = std::make_shared<testing::ManualTimerFactory>(clock);
    MacOverviewController controller(std::move(services));
    controller.refreshApps();
    ASSERT_TRUE(testing::waitUntil([&] { return controller.inventory().has_value(); }));
    controller.refreshRunningApps();

    // The page shows the controller's state and hands what the user asks back to it.
    AppsView view;
    const auto bind = [&] {
        AppsInputs inputs;
        inputs.inventory = controller.inventory();
        inputs.runningApps = controller.runningApps();
        inputs.appSelection = controller.appSelection();
        view.setInputs(inputs);
    };
    std::optional<MacOverviewController::TrashOutcome> outcome;
    QObject::connect(&view, &AppsView::selectionRequested, &controller, &MacOverviewController::setAppSelection);
    QObject::connect(&view, &AppsView::moveToTrashRequested, &controller, [&](const FileURLList& locations) {
        controller.moveToTrash(locations, [&](MacOverviewController::TrashOutcome result) {
            controller.forget(result.moved);
            outcome = std::move(result);
        });
    });
    QObject::connect(&controller, &MacOverviewController::appSelectionChanged, &view, bind);
    QObject::connect(&controller, &MacOverviewController::inventoryChanged, &view, bind);
    bind();
    view.open(AppsFilter::app(appImage));
    view.resize(1200, 1000);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
    settle();

    const std::string runnerPath = models::FileURL::directory(runnerFolder).standardized().path();
    ASSERT_TRUE(controller.runningApps().count(runnerPath)) << "the copy of sleep runs from the app's folder";
    EXPECT_FALSE(child(view, "apps-app-" + QString::fromStdString(inventory.apps[1].id()))
                     ->findChild<QCheckBox*>("apps-row-tick")
                     ->isEnabled());

    // The user ticks the AppImage and the leftover; the running app could not be ticked.
    child(view, "apps-app-" + QString::fromStdString(appImage))->findChild<QCheckBox*>("apps-row-tick")->click();
    settle();
    child(view, "apps-file-" + QString::fromStdString(leftover))->findChild<QCheckBox*>("apps-file-tick")->click();
    settle();
    EXPECT_EQ(controller.appSelection(), (PathSet{appImage, leftover}));
    ASSERT_TRUE(view.actionBar()->button()->isEnabled());
    view.actionBar()->button()->click();
    auto* dialog = view.findChild<CleanUpConfirmationDialog*>("cleanup-confirmation");
    ASSERT_TRUE(dialog);
    EXPECT_EQ(dialog->list()->count(), 2);
    EXPECT_EQ(dialog->list()->item(0)->text(), "Tool · 2 GB");
    EXPECT_EQ(dialog->list()->item(1)->text(), "OldTool · 1 GB");
    dialog->confirmButton()->click();
    ASSERT_TRUE(testing::waitUntil([&] { return outcome.has_value(); }));
    EXPECT_TRUE(outcome->failed.empty());
    EXPECT_EQ(outcome->moved.size(), 2u);
    EXPECT_FALSE(fs::exists(appImage));
    EXPECT_FALSE(fs::exists(leftover));
    const std::string trash = t.home + "/.local/share/Trash";
    EXPECT_TRUE(fs::exists(trash + "/files/Tool.AppImage"));
    EXPECT_TRUE(fs::exists(trash + "/files/OldTool/settings.json"));
    EXPECT_TRUE(fs::exists(trash + "/info/OldTool.trashinfo"));
    settle();
    EXPECT_EQ(view.actionBar()->count(), "0 selected");
    EXPECT_FALSE(child(view, "apps-app-" + QString::fromStdString(appImage))) << "moved items leave the list";

    // A tick the page's reading of running apps missed: the controller keeps the running app where it is.
    outcome.reset();
    emit view.moveToTrashRequested({models::FileURL::directory(runnerFolder)});
    ASSERT_TRUE(testing::waitUntil([&] { return outcome.has_value(); }));
    process.kill();
    process.waitForFinished();
    ASSERT_EQ(outcome->failed.size(), 1u);
    EXPECT_EQ(outcome->failed[0].second, MacOverviewController::openText);
    EXPECT_TRUE(fs::exists(runner));
}

} // namespace
} // namespace korvane::desktop
