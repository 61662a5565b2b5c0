// The My Computer and Apps screens as the window builds them, over a real model in a home of the
// test's own: what the user does on them reaches the model, and what the model holds comes back.
#include "App/AppModel.hpp"
#include "Computer/ComputerFixtures.hpp"
#include "Models/DisplayFunctions.hpp"
#include "ComputerViews/ViewTesting.hpp"
#include "Support/FakeWakeSource.hpp"
#include "Support/ManualTime.hpp"
#include "Support/NoLoginItem.hpp"
#include "Support/RecordingRevealer.hpp"
#include "Support/RoomyDisk.hpp"
#include "Views/Apps/AppsView.hpp"
#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVChip.hpp"
#include "Views/DesignSystem/KVViewModePicker.hpp"
#include "Views/MyComputer/CleanUpConfirmationDialog.hpp"
#include "Views/MyComputer/MyComputerView.hpp"
#include "Views/MyComputer/SpaceMapTree.hpp"
#include "Views/Shell/Screens.hpp"

#include <korvane/devdata/ProcRunningProcesses.hpp>
#include <korvane/testing/ScopedEnvironment.hpp>
#include <korvane/testing/TemporaryFolder.hpp>

#include <QAbstractButton>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QListWidget>
#include <QMenu>
#include <QProcess>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using korvane::testing::ScopedEnvironment;
using korvane::testing::TemporaryFolder;
using korvane::testing::writeFile;
using records::FileURL;
using testing::child;
using testing::clickTick;
using testing::childrenStartingWith;
using testing::GB;
using testing::MB;
using testing::settle;
using testing::texts;
using testing::waitUntil;

using desktop::testing::RecordingRevealer;

using desktop::testing::NoLoginItem;

// Each test first fills the measurements, inventory and settings, then calls make() for the model,
// then show() for a page built over that model's features. The pages and the model share state
// through those features, so a test can act on one side and read the other. TearDown takes this
// apart in reverse, because the pages lean on the model and the model's work runs on the fixture's
// pool.
class ComputerScreensTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(home + "/.local/share");
        fs::create_directories(home + "/code");
        *map = devdata::DiskMap{};
        // The home's listed children add up to 18 GB of its 40 GB, so a parent's size is given and
        // not summed. The home must stay larger than /opt, as a test expects the largest root to
        // start open in the folder map.
        map->roots = {testing::node(home, 40 * GB, {testing::node(home + "/Videos", 12 * GB, {testing::node(home + "/Videos/2025", 9 * GB)}),
                                                    testing::node(home + "/code", 6 * GB)}),
                      testing::node("/opt", 3 * GB)};
        map->fileCount = 12'345;
        map->scannedAt = records::Date::now();
    }

    // The order matters: pages go before the model whose features they were built on, and the
    // model goes before the last wait on the pool.
    void TearDown() override
    {
        screens.clear();
        // A test that never called make() has no model, so there is nothing to wait for.
        if (model) {
            // Waiting here lets a scan or a Free Space Now run end while the model still exists,
            // for at most 30 seconds.
            waitUntil([&] { return !model->scanController().isScanning() && !model->relief().isBusy(); }, 30'000);
            model.reset();
        }
        // This blocks until the pool is idle, so no job is left running when the members below are
        // destroyed.
        pool.waitForDone();
    }

    // Call it once per test, after the measurements and stored settings are in place. The fixture
    // keeps ownership and hands out a reference, and a second call would destroy the model that
    // earlier pages were built on.
    AppModel& make()
    {
        AppModel::Environment environment;
        environment.diskReader = korvane::desktop::testing::roomyDisk();
        DeveloperDataController::Measuring measuring;
        // The measurements are copied here, so anything added after make() never reaches the
        // model. The map and inventory differ: their lambdas hold shared pointers and read the
        // contents at each scan.
        const auto shown = measurements;
        // Detection offers one job per prepared measurement, carrying the same target, so that the
        // measuring step can find its result again by id.
        measuring.detect = [shown] {
            std::vector<DeveloperDataController::Job> jobs;
            for (const auto& measurement : shown) jobs.push_back({measurement.target, measurement.locations, {}, std::nullopt});
            return jobs;
        };
        // Measuring reads no disk: it returns the first prepared measurement whose target id
        // equals the job's. Ids must therefore be distinct, or a later duplicate would never be
        // returned.
        measuring.measure = [shown](const DeveloperDataController::Job& job, const auto&) {
            for (const auto& measurement : shown)
                if (measurement.target.id == job.target.id) return measurement;
            // Not reached for jobs made by detect above, since both lambdas hold the same list.
            throw std::runtime_error("not measured");
        };
        // Measuring a single target again yields no value, whatever the target.
        measuring.remeasure = [](const devdata::DevDataTarget&) { return std::optional<devdata::DevDataMeasurement>(); };
        environment.developerDataMeasuring = measuring;
        environment.defaults = defaults;
        environment.home = FileURL::directory(home);
        // The model borrows the fixture's pool instead of one of its own, which is what lets
        // TearDown wait for the background work.
        environment.pool = &pool;
        // The fixture keeps its own pointer to the revealer, so a test can read which paths were
        // asked for.
        environment.revealer = revealer;
        environment.wakeSource = std::make_shared<desktop::testing::FakeWakeSource>();
        environment.folderChooser = std::make_shared<FakeFolderChooser>();
        environment.loginItem = std::make_shared<NoLoginItem>();
        environment.applyAppearance = [](AppSettings::Appearance) {};
        environment.terminalLookup = [](const std::string&) { return std::optional<std::string>(); };
        // The same two figures answer for whatever location is asked about, so results don't
        // depend on the disk of the machine that runs the tests.
        environment.volumeReader = [](const FileURL&) { return std::optional<VolumeStorage>(VolumeStorage{500 * GB, 80 * GB}); };
        environment.dockerReader = [] { return std::optional<devdata::DockerInventory>(); };
        // Each scan returns a copy of the shared map as it stands at that moment. The scanner
        // ignores the locations and callbacks it is given.
        environment.computerOverview.mapScanner = [map = map](const FileURLs&, const auto&, const auto&) { return *map; };
        environment.computerOverview.appScanner = [inventory = inventory](const FileURLs&, const auto&) { return *inventory; };
        // Processes are read for real, unlike the scanners above, because one test starts an
        // actual program and expects the model to see it running.
        environment.computerOverview.processes = std::make_shared<devdata::ProcRunningProcesses>();
        environment.computerOverview.paths = ComputerPaths::forHome(home);
        // The environment is moved into the model and must not be used after this line.
        model = std::make_unique<AppModel>(std::move(environment));
        return *model;
    }

    // A page as the window places it, shown.
    template <class View>
    View& show(QWidget* page)
    {
        // The fixture takes ownership of the page at once, so it is freed even if the test ends
        // early. Pages pile up here, and an earlier one stays valid when another is shown.
        screens.emplace_back(page);
        // The fixed size keeps the layout steady for clicks at set offsets, such as 300 or 400
        // pixels into a row.
        page->resize(1300, 1400);
        page->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(page));
        settle();
        // The cast is not checked at run time, so View must name the type the screen function
        // really builds.
        return *static_cast<View*>(page);
    }

    // Seven caches a tool cleans, a folder of data left by a removed application.
    void fill()
    {
        // Sizes fall by 1 GB in list order: npm 8, pip 7, gradle 6, cargo 5, yarn 4, maven 3, go
        // 2. Tests rely on these sums, so a change to the order or the start changes the amounts
        // they expect. Call this before make(), which copies the measurements.
        std::uint64_t bytes = 8 * GB;
        for (const char* id : {"npm", "pip", "gradle", "cargo", "yarn", "maven", "go"}) {
            measurements.push_back(testing::measurement(id, {home + "/.cache/" + id}, bytes, bytes));
            bytes -= GB;
        }
        // This replaces whatever leftovers were there with a single 2 GB folder. The folder is
        // only described to the model and is not created on disk.
        inventory->leftovers = {{FileURL::directory(home + "/.config/OldTool"), "Configuration", 2 * GB, std::nullopt}};
    }

    // Settles until the page has drawn what the model now holds.
    static void redrawn() { settle(), settle(); }

    // Needs a model from make(). A failed assertion in here returns from this helper only; the
    // calling test carries on.
    void scanCode()
    {
        model->scanFeature().addLocations({FileURL::directory(home + "/code")});
        // Both conditions are needed: "not scanning" alone would also hold before the scan had
        // begun.
        ASSERT_TRUE(waitUntil([&] { return model->scanController().lastScannedAt() && !model->scanController().isScanning(); }, 30'000));
    }

    // Members are built top to bottom and destroyed bottom to top. The folder comes first because
    // home is derived from it, and the variables below are derived from home.
    TemporaryFolder folder;
    std::string home = folder / "home";
    ScopedEnvironment homeVariable{"HOME", home};
    ScopedEnvironment dataVariable{"XDG_DATA_HOME", home + "/.local/share"};
    ScopedEnvironment configVariable{"XDG_CONFIG_HOME", home + "/.config"};
    ScopedEnvironment cacheVariable{"XDG_CACHE_HOME", home + "/.cache"};
    ScopedEnvironment stateVariable{"XDG_STATE_HOME", std::nullopt};
    // Held here as well as by the model, so a test can store a mode before make() and read what
    // the page stored afterwards.
    std::shared_ptr<InMemorySettingsStore> defaults = std::make_shared<InMemorySettingsStore>();
    std::shared_ptr<RecordingRevealer> revealer = std::make_shared<RecordingRevealer>();
    std::shared_ptr<devdata::DiskMap> map = std::make_shared<devdata::DiskMap>();
    std::shared_ptr<devdata::AppInventory> inventory = std::make_shared<devdata::AppInventory>();
    std::vector<devdata::DevDataMeasurement> measurements;
    // After what its work captures.
    QThreadPool pool;
    // Declared after the pool, so that even without TearDown the model would be destroyed before
    // the pool it borrows.
    std::unique_ptr<AppModel> model;
    // Last, so the pages would be the first to go, which is the order TearDown follows too.
    std::vector<std::unique_ptr<QWidget>> screens;
};


// One long pass through list mode, where each part starts from the ticks the part before left
// behind. Moving or removing a step changes the amounts and counts expected further down.
TEST_F(ComputerScreensTest, MyComputerKeepsItsModeAndHandsTicksTiersActionsAndRowsToTheModel)
{
    fill();
    // Stored before the page is built, since the page is expected to open in this mode straight
    // away.
    defaults->setString("Korvane.myMacMode", "list");
    auto& m = make();
    auto& page = show<MyComputerView>(makeMyComputerScreen(m.computerFeature(), m.reliefFeature(), m.navigation(), m.cleanupFeature(), m.settings(), m.features().clock, nullptr));
    EXPECT_EQ(page.mode(), KVViewMode::list) << "the stored mode";
    // Shown, the page has what is stale measured: the whole computer and developer data.
    ASSERT_TRUE(waitUntil([&] { return m.computerOverview().map() && m.computerOverview().apps().inventory() && m.developerData().measurements().size() == 7; }, 30'000));
    // All seven results can be in before the scan reports its end, so this waits for the end and
    // for the tier to be drawn.
    ASSERT_TRUE(waitUntil([&] { return !m.developerData().isScanning() && child(page, "mycomputer-tier-safe"); }, 10'000));
    redrawn();

    // Five rows of the seven until Show More; every cache ticked, so the tier offers Deselect All.
    EXPECT_EQ(childrenStartingWith(page, "mycomputer-plan-row-devdata-").size(), 5);
    auto* more = child<QToolButton>(page, "mycomputer-show-more-safe");
    ASSERT_TRUE(more);
    // Seven rows less the five shown leaves two.
    EXPECT_EQ(more->accessibleName(), "Show 2 More");
    more->click();
    settle();
    EXPECT_EQ(childrenStartingWith(page, "mycomputer-plan-row-devdata-").size(), 7);
    // The button is looked up again, so the check doesn't depend on the old one having survived
    // the redraw.
    EXPECT_EQ(child<QToolButton>(page, "mycomputer-show-more-safe")->accessibleName(), "Show Less");
    // Seven and not eight: the caches start ticked, while the leftovers that fill() also added
    // start unticked.
    EXPECT_EQ(m.computerFeature().computerSelection().size(), 7u);
    auto* selectAll = child<QToolButton>(page, "mycomputer-select-all-safe");
    EXPECT_EQ(selectAll->text(), "Deselect All");
    selectAll->click();
    redrawn();
    EXPECT_TRUE(m.computerFeature().computerSelection().empty()) << "the tier's ticks went through the model";
    EXPECT_EQ(page.actionBar()->count(), "Nothing selected");
    EXPECT_FALSE(page.actionBar()->button()->isEnabled());
    EXPECT_EQ(child<QToolButton>(page, "mycomputer-select-all-safe")->text(), "Select All");
    EXPECT_EQ(child<QToolButton>(page, "mycomputer-show-more-safe")->accessibleName(), "Show Less")
        << "a redraw keeps the tier open";

    // One row's tick box, then a click on another row.
    child(page, "mycomputer-plan-row-devdata-pip")->findChild<QCheckBox*>("mycomputer-plan-tick")->click();
    redrawn();
    EXPECT_EQ(m.computerFeature().computerSelection(), (std::set<std::string>{"devdata-pip"}));
    // The point lies in the body of the row, to show that a click away from the tick box ticks it
    // as well, and adds to the selection instead of replacing it.
    QTest::mouseClick(child(page, "mycomputer-plan-row-devdata-go"), Qt::LeftButton, {}, QPoint(300, 10));
    redrawn();
    EXPECT_EQ(m.computerFeature().computerSelection(), (std::set<std::string>{"devdata-pip", "devdata-go"}));
    EXPECT_TRUE(page.actionBar()->button()->isEnabled());
    // pip at 7 GB and go at 2 GB make 9 GB.
    EXPECT_EQ(page.actionBar()->button()->text(), QString::fromStdString("Clean Up " + byteText(9 * GB)));

    // Clean Up is off while a Free Space Now run is running, and back once it ends.
    std::function<void(ReliefStepResult)> finishStep;
    ReliefStep step;
    step.id = "held";
    step.title = "Held";
    // The step doesn't finish by itself. It hands its finish callback to the test, which keeps the
    // run going until finishStep is called. The variable is captured by reference, so it has to
    // outlive the run.
    step.run = [&](std::function<void(ReliefStepResult)> finish) { finishStep = std::move(finish); };
    ASSERT_TRUE(m.relief().run({step}, std::nullopt, std::nullopt, &m.history()));
    // The callback is non-empty only once the step has really been started, so the page is checked
    // in the middle of the run.
    ASSERT_TRUE(waitUntil([&] { return bool(finishStep); }));
    redrawn();
    EXPECT_EQ(page.actionBar()->button()->text(), "Cleaning…");
    EXPECT_FALSE(page.actionBar()->button()->isEnabled());
    finishStep(ReliefStepResult::freed(0));
    ASSERT_TRUE(waitUntil([&] { return m.relief().phase() == ReliefPhase::finished; }));
    redrawn();
    // The pip and go ticks outlasted the run, so there is again something to clean.
    EXPECT_TRUE(page.actionBar()->button()->isEnabled());

    // Ticking the leftovers asks before Clean Up moves them, naming them.
    child(page, "mycomputer-plan-row-apps-leftovers")->findChild<QCheckBox*>("mycomputer-plan-tick")->click();
    redrawn();
    EXPECT_TRUE(m.computerFeature().computerSelection().count("apps-leftovers"));
    page.actionBar()->button()->click();
    auto* dialog = page.findChild<CleanUpConfirmationDialog*>("cleanup-confirmation");
    ASSERT_TRUE(dialog);
    // Three rows are ticked by now, pip, go and the leftovers, but the dialog lists just the
    // leftover folder; the caches are not named.
    ASSERT_EQ(dialog->list()->count(), 1);
    EXPECT_EQ(dialog->list()->item(0)->text(), QString::fromStdString("OldTool · " + byteText(2 * GB)));
    // Cancelling leaves the leftovers in place, which the next part needs for its row button.
    dialog->cancelButton()->click();
    settle();

    // A row's own button opens the Apps page on the leftovers, and the page there takes the request.
    auto& apps = show<AppsView>(makeAppsScreen(m.appsFeature(), m.navigation(), nullptr));
    child(page, "mycomputer-plan-row-apps-leftovers")->findChild<KVButton*>("mycomputer-plan-action")->click();
    settle();
    EXPECT_EQ(m.navigation().sidebarSelection(), NavigationItem::apps);
    EXPECT_EQ(apps.segment(), AppsSegment::leftovers);
    EXPECT_EQ(m.computerOverview().apps().appsFilter(), AppsFilter::all()) << "the request was taken";

    // The folder map: Show in File Manager and Copy Path of a row, with the absolute path.
    auto* header = child(page, "mycomputer-space-map-header");
    ASSERT_TRUE(header);
    // The map starts folded, and its tree is looked for only after this click on the header.
    QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(20, 10));
    settle();
    auto* tree = child<SpaceMapTree>(page, "mycomputer-space-map-tree");
    ASSERT_TRUE(tree);
    EXPECT_TRUE(tree->itemForPath(QString::fromStdString(home))->isExpanded()) << "the largest root starts open";
    auto* videos = tree->itemForPath(QString::fromStdString(home + "/Videos"));
    ASSERT_TRUE(videos);
    auto* menu = tree->menuFor(videos);
    ASSERT_EQ(menu->actions().size(), 2);
    EXPECT_EQ(menu->actions()[0]->text(), "Show in File Manager");
    menu->actions()[0]->trigger();
    // Each entry in asked is one request, itself a list of paths, so this means one request and
    // the next line checks its single path.
    ASSERT_EQ(revealer->asked.size(), 1u);
    EXPECT_EQ(revealer->asked[0], (std::vector<std::string>{home + "/Videos"}));
    tree->menuFor(tree->itemForPath(QString::fromStdString(home)))->actions()[1]->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QString::fromStdString(home)) << "the path, not the \"~\" shown";
    // The Apps page's Show in File Manager asks the same file manager, with the path as given.
    emit apps.revealRequested(QString::fromStdString(home + "/Applications/Tool.AppImage"));
    ASSERT_EQ(revealer->asked.size(), 2u);
    EXPECT_EQ(revealer->asked[1], (std::vector<std::string>{home + "/Applications/Tool.AppImage"}));

    // Shown again, each page starts afresh, as a new page would.
    page.hide();
    apps.hide();
    page.show();
    apps.show();
    settle();
    // The tree was there before hiding, so its absence shows that the opened map was folded again.
    EXPECT_FALSE(child(page, "mycomputer-space-map-tree"));
    EXPECT_EQ(child<QToolButton>(page, "mycomputer-show-more-safe")->accessibleName(), "Show 2 More");
    EXPECT_EQ(apps.segment(), AppsSegment::idle);

    // The picker's map is stored at once, and a page built afresh opens on it.
    page.findChild<KVViewModePicker*>("mycomputer-mode")->findChildren<QAbstractButton*>().at(0)->click();
    settle();
    EXPECT_EQ(defaults->stringValue("Korvane.myMacMode"), "map");
    auto& again = show<MyComputerView>(makeMyComputerScreen(m.computerFeature(), m.reliefFeature(), m.navigation(), m.cleanupFeature(), m.settings(), m.features().clock, nullptr));
    EXPECT_EQ(again.mode(), KVViewMode::map);
}

// Covers map mode: the stored value is an integer where a mode name is expected, and the page
// still opens on the map.
TEST_F(ComputerScreensTest, MyComputerMapModeDrawsTheMeasuredDiskAndItsChipsChooseAKind)
{
    fill();
    defaults->setInteger("Korvane.myMacMode", 1);
    auto& m = make();
    scanCode();
    auto& page = show<MyComputerView>(makeMyComputerScreen(m.computerFeature(), m.reliefFeature(), m.navigation(), m.cleanupFeature(), m.settings(), m.features().clock, nullptr));
    EXPECT_EQ(page.mode(), KVViewMode::map) << "a value of another type reads as nothing stored";
    // The breakdown can be available while either scan is still going, so all three are waited for
    // before the cards are checked.
    ASSERT_TRUE(waitUntil([&] { return m.computerFeature().diskBreakdown() && !m.developerData().isScanning() && !m.computerOverview().isScanning(); }, 30'000));
    redrawn();
    ASSERT_TRUE(child(page, "mycomputer-disk-card")) << "the volume and the map are known";
    EXPECT_TRUE(child(page, "mycomputer-plan-cards"));

    auto* free = child<KVChip>(page, "mycomputer-chip-free");
    ASSERT_TRUE(free);
    free->click();
    settle();
    const auto shown = texts(*child(page, "mycomputer-kind-card"));
    EXPECT_TRUE(shown.contains("Available now"));
    EXPECT_TRUE(shown.contains("After Clean Up")) << shown.join(" | ").toStdString();

    // Its button is the page's Clean Up, with what the model has ticked.
    auto* action = child<KVButton>(page, "mycomputer-kind-action");
    // The expected amount is worked out from the model's own plan and selection, so this checks
    // that button and model agree and not a fixed figure.
    EXPECT_EQ(action->text(), QString::fromStdString("Clean Up " + byteText(m.computerFeature().computerPlan().selectedBytes(m.computerFeature().computerSelection()))));

    // The Smart Care pill opens Smart Care; Measure Again measures everything again.
    child<QAbstractButton>(page, "mycomputer-smart-care")->click();
    EXPECT_EQ(m.navigation().sidebarSelection(), NavigationItem::smartCare);
    child<KVButton>(page, "mycomputer-measure-again")->click();
    // Checked right after the click without settling, because prepared results could let a scan
    // end quickly. Either scan being under way is enough.
    EXPECT_TRUE(m.computerOverview().isScanning() || m.developerData().isScanning());
}

// The user's own AppImage with its data and a leftover folder go to the real Trash of the test's home,
// through the page's ticks and confirmation; an application that runs stays, and the page says so.
TEST_F(ComputerScreensTest, AppsMovesAnAppImageAndALeftoverToTheRealTrashWhileARunningAppStays)
{
    const std::string appImage = home + "/Applications/Tool.AppImage";
    // The literal is split because a hex escape takes in every hex digit that follows, and the E
    // of ELF would otherwise become part of it.
    writeFile(appImage, "\x7f" "ELF appimage");
    const std::string toolData = home + "/.config/Tool";
    writeFile(toolData + "/settings.json", "{}");
    const std::string leftover = home + "/.local/share/OldTool";
    writeFile(leftover + "/cache.bin", "old");
    const std::string installer = home + "/Downloads/tool.deb";
    writeFile(installer, "deb");
    const std::string runnerFolder = home + "/Applications/Runner";
    fs::create_directories(runnerFolder);
    const std::string runner = runnerFolder + "/runner";
    // A copy of sleep gives a harmless program that stays alive and whose executable lies inside
    // the Runner's folder.
    fs::copy_file("/bin/sleep", runner);
    fs::permissions(runner, fs::perms::owner_all);

    devdata::InstalledApp tool = testing::app(appImage, "Tool", 2 * GB);
    // The data's 500 MB is counted on top of the application's 2 GB, which is where the 2500 MB in
    // the dialog comes from.
    tool.dataLocations = {{FileURL::directory(toolData), "Configuration", 500 * MB}};
    devdata::InstalledApp running = testing::app(runnerFolder, "Runner", GB);
    running.url = FileURL::directory(runnerFolder);
    inventory->apps = {tool, running};
    inventory->leftovers = {{FileURL::directory(leftover), "Data", GB, std::nullopt}};
    inventory->installers = {{FileURL::path(installer), 300 * MB, std::nullopt}};
    auto& m = make();

    auto& page = show<AppsView>(makeAppsScreen(m.appsFeature(), m.navigation(), nullptr));
    // Shown without an inventory, the page reads the applications.
    ASSERT_TRUE(waitUntil([&] { return m.computerOverview().apps().inventory().has_value(); }, 10'000));
    redrawn();
    EXPECT_EQ(page.segment(), AppsSegment::idle);
    // Looks the row up on each call, so a check after a redraw reads the current item.
    const auto row = [&](const std::string& id) { return page.appList()->item(id); };
    ASSERT_TRUE(row(appImage));
    ASSERT_TRUE(row(running.id()));

    // Ticked while it was closed, the Runner then starts: the bar waits, and the tick can still go.
    clickTick(page.appList(), running.id());
    redrawn();
    EXPECT_EQ(m.computerOverview().apps().appSelection(), (PathSet{running.id()}));
    QProcess process;
    // Sixty seconds of sleep keeps it running through the checks below; the test kills it near the
    // end.
    process.start(QString::fromStdString(runner), {"60"});
    ASSERT_TRUE(process.waitForStarted());
    // The test asks for a fresh reading of running processes here instead of waiting for one.
    m.computerOverview().apps().refreshRunningApps();
    redrawn();
    ASSERT_TRUE(m.computerOverview().apps().runningApps().count(running.url.standardized().path()));
    // The Runner is the only tick, and because it is running the button is off even though the
    // selection isn't empty.
    EXPECT_FALSE(page.actionBar()->button()->isEnabled());
    EXPECT_EQ(row(running.id())->tick, KVRowItem::Tick::on) << "ticked and still untickable";
    clickTick(page.appList(), running.id());
    redrawn();
    EXPECT_TRUE(m.computerOverview().apps().appSelection().empty());
    EXPECT_EQ(row(running.id())->tick, KVRowItem::Tick::locked) << "unticked, it cannot be ticked again while it runs";

    // The installers' Select All, then the AppImage and the leftover.
    child<QAbstractButton>(page, "apps-all-as-list")->click();
    redrawn();
    // The list of everything is represented by no segment at all, not by a segment of its own.
    EXPECT_FALSE(page.segment());
    auto* installers = child<KVButton>(page, "apps-installers-select-all");
    ASSERT_TRUE(installers);
    EXPECT_EQ(installers->text(), "Select All");
    installers->click();
    redrawn();
    EXPECT_EQ(m.computerOverview().apps().appSelection(), (PathSet{installer}));
    EXPECT_EQ(child<KVButton>(page, "apps-installers-select-all")->text(), "Deselect All");
    child<KVButton>(page, "apps-installers-select-all")->click();
    redrawn();
    EXPECT_TRUE(m.computerOverview().apps().appSelection().empty()) << "Deselect All unticks only the installers";
    clickTick(page.appList(), appImage);
    redrawn();
    clickTick(page.leftoverList(), leftover);
    redrawn();
    EXPECT_EQ(m.computerOverview().apps().appSelection(), (PathSet{appImage, leftover}));

    // The inspector shows the application a row focuses, and follows the window's Hide Inspector.
    QTest::mouseClick(page.appList()->viewport(), Qt::LeftButton, {}, page.appList()->rowRect(appImage).topLeft() + QPoint(400, 10));
    settle();
    EXPECT_EQ(page.focusedID(), appImage);
    EXPECT_EQ(child<KVText>(page, "apps-inspector-name")->text(), "Tool");
    m.navigation().setInspectorPresented(false);
    redrawn();
    EXPECT_FALSE(child(page, "apps-inspector-column")->isVisible());
    m.navigation().setInspectorPresented(true);
    redrawn();
    EXPECT_TRUE(child(page, "apps-inspector-column")->isVisible());

    // The Runner is still running, but it is no longer ticked and so doesn't hold the button back.
    ASSERT_TRUE(page.actionBar()->button()->isEnabled());
    page.actionBar()->button()->click();
    auto* dialog = page.findChild<CleanUpConfirmationDialog*>("cleanup-confirmation");
    ASSERT_TRUE(dialog);
    ASSERT_EQ(dialog->list()->count(), 2);
    EXPECT_EQ(dialog->list()->item(0)->text(), QString::fromStdString("Tool · " + byteText(2500 * MB)));
    EXPECT_EQ(dialog->list()->item(1)->text(), QString::fromStdString("OldTool · " + byteText(GB)));
    dialog->confirmButton()->click();
    // The toast serves as the sign that the move has ended; the disk is checked only after it.
    ASSERT_TRUE(waitUntil([&] { return m.feedback().toast().has_value(); }, 20'000));
    // Tool with its data is 2500 MB and OldTool 1 GB, together 3500 MB.
    EXPECT_EQ(m.feedback().toast()->title, "Moved " + byteText(3500 * MB) +
                                    " to the Trash. Restore it from the Trash in your file manager; the space comes back when you empty it.");
    // The Trash lies under XDG_DATA_HOME, which the fixture points into the temporary home, so the
    // user's own Trash is not touched.
    const std::string trash = home + "/.local/share/Trash";
    EXPECT_FALSE(fs::exists(appImage));
    EXPECT_FALSE(fs::exists(toolData)) << "the application's data goes with it";
    EXPECT_FALSE(fs::exists(leftover));
    EXPECT_TRUE(fs::exists(trash + "/files/Tool.AppImage"));
    // The data folder arrives whole, under its own last name, as an entry beside the AppImage and
    // not inside it.
    EXPECT_TRUE(fs::exists(trash + "/files/Tool/settings.json"));
    EXPECT_TRUE(fs::exists(trash + "/files/OldTool/cache.bin"));
    EXPECT_TRUE(fs::exists(trash + "/info/OldTool.trashinfo"));
    EXPECT_TRUE(fs::exists(installer)) << "unticked, it stays";
    redrawn();
    EXPECT_TRUE(m.computerOverview().apps().appSelection().empty());
    EXPECT_EQ(page.actionBar()->count(), "0 selected");

    // A running application the page's reading missed: the move refuses it, and its data stays.
    const auto toastID = m.feedback().toast()->id;
    // The selection is built by hand because the page locks the tick of a running application and
    // could not produce it.
    AppsPage::Selection stale;
    stale.apps = {running};
    std::optional<std::uint64_t> moved;
    m.appsFeature().moveToTrash(stale, [&](std::uint64_t bytes) { moved = bytes; });
    // The callback reports the bytes moved even when that is zero, so having a value, not its
    // size, marks the end.
    ASSERT_TRUE(waitUntil([&] { return moved.has_value(); }, 20'000));
    // Killed only after the move has answered, so that the Runner was open for the whole attempt.
    process.kill();
    process.waitForFinished();
    EXPECT_EQ(*moved, 0u);
    ASSERT_TRUE(m.feedback().toast());
    EXPECT_NE(m.feedback().toast()->id, toastID);
    EXPECT_EQ(m.feedback().toast()->title, std::string("Nothing moved.\nRunner: ") + AppsInventoryController::openText);
    EXPECT_TRUE(fs::exists(runner));
}

TEST(AppsTrashToastTest, MovedStayedAndTheFirstThreeReasons)
{
    using Failures = AppsPage::TrashFailures;
    // Four failures, one more than the title spells out, so the last case can show the cut.
    const Failures four{{FileURL::path("/home/me/Applications/Tool.AppImage"), "It's open. Quit it first."},
                        {FileURL::directory("/home/me/.config/OldTool"), "Gone."},
                        {FileURL::path("/home/me/.hidden"), "No."},
                        {FileURL::path("/home/me/Downloads/setup.deb"), "Busy."}};
    // With zero bytes the failures decide the wording: none gives "Moved 0 KB", one gives "Nothing
    // moved." In the last case all four are counted but setup.deb has no line. Tool.AppImage loses
    // its extension, while .hidden keeps its name because a leading dot doesn't start an
    // extension.
    const std::vector<std::tuple<std::uint64_t, Failures, std::string>> cases{
        {0, {}, "Moved 0 KB to the Trash. Restore it from the Trash in your file manager; the space comes back when you empty it."},
        {2 * GB, {}, "Moved 2 GB to the Trash. Restore it from the Trash in your file manager; the space comes back when you empty it."},
        {0, {four[0]}, "Nothing moved.\nTool: It's open. Quit it first."},
        {GB, four, "Moved 1 GB; 4 stayed.\nTool: It's open. Quit it first.\nOldTool: Gone.\n.hidden: No."},
    };
    for (const auto& [bytes, failures, text] : cases) EXPECT_EQ(AppsPage::trashToastTitle(bytes, failures), text);
}

} // namespace
} // namespace korvane::desktop
