// The Developer Data and Docker screens in a window over the real model: the measuring and the
// ticks of the developer-data controller, the clean sheet of the model's cleaning, Free Space Now
// runs of the bottom bars, and a fake docker on a PATH of its own.
#include "App/AppModel.hpp"
#include "Presentation/ReliefSteps.hpp"
#include "DesignTesting.hpp"
#include "DevData/DockerFakeTool.hpp"
#include "DevDataViews/DevDataViewFixtures.hpp"
#include "Support/FakeWakeSource.hpp"
#include "Support/FullHistory.hpp"
#include "Support/ManualTime.hpp"
#include "Support/NoLoginItem.hpp"
#include "Support/RoomyDisk.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Views/DesignSystem/Charts/TreemapView.hpp"
#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVViewModePicker.hpp"
#include "Views/DeveloperData/DevDataCleanDialog.hpp"
#include "Views/DeveloperData/DevDataCleanSheet.hpp"
#include "Views/DeveloperData/DevDataInspector.hpp"
#include "Views/DeveloperData/DevDataList.hpp"
#include "Views/DeveloperData/DeveloperDataPage.hpp"
#include "Views/DesignSystem/KVRowList.hpp"
#include "Views/DesignSystem/KVAlert.hpp"
#include "Views/Docker/DockerPage.hpp"
#include "Views/Shell/Screens.hpp"

#include "korvane/devdata/DevDataCatalog.hpp"
#include "korvane/platform/PrivateFolder.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMainWindow>

#include <functional>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using devdata::DevDataMeasurement;
using korvane::testing::ScopedEnvironment;
using State = DevDataCleaningState;
using testing::waitUntil;

using desktop::testing::NoLoginItem;

// A process table the test changes as it goes. While held, a read waits for the release (at
// most 20 s), as /proc does on a machine with many processes; it notes every thread that read it.
class SwitchableProcesses final : public devdata::RunningProcessSource {
public:
    void set(std::vector<std::string> names)
    {
        std::lock_guard lock(mutex_);
        names_ = std::move(names);
    }
    void hold(bool held)
    {
        {
            std::lock_guard lock(mutex_);
            held_ = held;
        }
        released_.notify_all();
    }
    bool wasReadOn(std::thread::id thread) const
    {
        std::lock_guard lock(mutex_);
        return std::find(readers_.begin(), readers_.end(), thread) != readers_.end();
    }
    std::optional<std::vector<devdata::RunningProcess>> processes() const override
    {
        std::unique_lock lock(mutex_);
        readers_.push_back(std::this_thread::get_id());
        released_.wait_for(lock, std::chrono::seconds(20), [this] { return !held_; });
        std::vector<devdata::RunningProcess> out;
        for (const auto& name : names_)
            out.push_back({.pid = 4242, .name = name, .executablePath = "/usr/bin/" + name, .commandName = name});
        return out;
    }

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable released_;
    mutable std::vector<std::thread::id> readers_;
    std::vector<std::string> names_;
    bool held_ = false;
};

// Whether the clean sheet's in-use check has answered.
bool checked(AppModel& m)
{
    const auto* session = m.devDataCleaningFeature().session();
    const auto* review = session ? std::get_if<DevDataCleaningState::Review>(&session->state().value) : nullptr;
    return review && !review->checking;
}

// Dated with the recording, so every build-cache entry is weeks unused.
const records::Date recordedNow = records::Date::fromUnix(1767225600);
const std::string anonymous = "4f9a1c2e7b3d5a6f8e0c1b2d3a4f5e6c7b8a9d0e1f2a3b4c5d6e7f8a9b0c1d2e";

class ScreensOverModelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (auto probe = platform::makePrivateFolder((toolFolder.path() / "probe").string()); !probe.path)
            GTEST_SKIP() << "the build folder is not private here: " << probe.error;
        fs::create_directories(home() / ".local/share");
        testing::useDesignFonts();
        // The fake docker waits while `hold` exists and prints the file named in `df`.
        dockerFolder.writeFile("df", testing::fixturePath("docker/system-df-v.json"));
        dockerFolder.writeFile("status", "0");
        dockerFolder.writeFile("empty.json", R"({"Images":[],"Containers":[],"Volumes":[],"BuildCache":[]})");
        const auto dir = korvane::testing::shellQuoted(dockerFolder.path());
        docker
            .perform("system df", "    while [ -f " + dir + "/hold ]; do sleep 0.02; done\n    cat \"$(cat " + dir +
                                      "/df)\"\n    exit \"$(cat " + dir + "/status)\"")
            .answer("image ls", testing::fixturePath("docker/image-ls.txt"))
            .answer("info", testing::fixturePath("docker/info-engine.txt"));
    }

    void TearDown() override
    {
        release();
        window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (model) {
            waitUntil([&] { return !model->relief().isBusy() && !model->developerData().isScanning(); }, 30'000);
            model.reset();
        }
        pool.waitForDone();
    }

    fs::path home() const { return folder.path() / "home"; }

    AppModel& make()
    {
        AppModel::Environment environment;
        environment.diskReader = korvane::desktop::testing::roomyDisk();
        DeveloperDataController::Measuring measuring;
        measuring.detect = [this] {
            ++passes;
            std::vector<DeveloperDataController::Job> jobs;
            for (const auto& m : measurements) jobs.push_back({m.target, m.locations, {}, std::nullopt});
            return jobs;
        };
        measuring.measure = [this](const DeveloperDataController::Job& job, const auto&) { return measured(job.target.id); };
        measuring.remeasure = [this](const devdata::DevDataTarget& target) {
            return std::optional<DevDataMeasurement>(measured(target.id));
        };
        environment.developerDataMeasuring = measuring;
        environment.defaults = std::make_shared<InMemorySettingsStore>();
        environment.home = records::FileURL::directory(home().string());
        environment.pool = &pool;
        environment.clock = clock;
        environment.wakeSource = std::make_shared<testing::FakeWakeSource>();
        environment.folderChooser = std::make_shared<FakeFolderChooser>();
        environment.loginItem = std::make_shared<NoLoginItem>();
        environment.applyAppearance = [](AppSettings::Appearance) {};
        environment.terminalLookup = [](const std::string&) { return std::optional<std::string>(); };
        environment.volumeReader = [](const records::FileURL&) { return std::optional<VolumeStorage>(); };
        environment.runningProcesses = processes;
        environment.dockerReader = [run = docker.run()] { return devdata::DockerInventory::read(run); };
        // The commands are recorded, not run: each prints a line, a long one when asked, then
        // waits while `holding` and ends with `exitStatus`.
        environment.devDataCleaner = [this](DevDataCleaningSession::StopTest) {
            return devdata::DevDataCleaner(
                devdata::InUseGuard(processes),
                [this](const devdata::ToolCommand& command, const devdata::OutputSink& sink) {
                    {
                        std::lock_guard lock(mutex);
                        commands.push_back(command.display());
                    }
                    sink("working on " + command.executable + "\n");
                    for (int i = 0; i < floodLines; ++i) sink(std::string(99, 'x') + "\n");
                    if (floodLines) sink("last line\n");
                    while (holding) std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    return devdata::ToolCommandResult{.exitStatus = exitStatus.load()};
                },
                [](const devdata::DevDataTarget&, const std::vector<records::FileURL>&) {
                    return std::optional<std::uint64_t>(0);
                },
                // The fixture's entries are made-up paths: nothing is moved for real.
                [](const records::FileURL&) -> safety::TrashedItem { throw std::runtime_error("Not moved in tests."); });
        };
        model = std::make_unique<AppModel>(std::move(environment));
        return *model;
    }

    DevDataMeasurement measured(const std::string& id) const
    {
        for (const auto& m : measurements)
            if (m.id() == id) return m;
        throw std::runtime_error("unknown target " + id);
    }

    // The window as the shell builds it: the page in the middle, the sheet's installer.
    QMainWindow& openWith(const std::function<QWidget*(AppModel&, QWidget*)>& screen)
    {
        window = std::make_unique<QMainWindow>();
        window->setCentralWidget(screen(*model, window.get()));
        installDeveloperDataBinding(model->devDataCleaningFeature(), *window);
        window->resize(1240, 900);
        window->show();
        QCoreApplication::processEvents();
        return *window;
    }

    DeveloperDataPage& measuredPage()
    {
        openWith([](AppModel& model, QWidget* parent) {
            return makeDeveloperDataScreen(model.developerDataFeature(), model.cleanupFeature(), model.navigation(), model.features().clock, parent);
        });
        EXPECT_TRUE(waitUntil([&] {
            return !model->developerData().isScanning() && model->developerData().measurements().size() == 55;
        }));
        QCoreApplication::processEvents();
        return *window->findChild<DeveloperDataPage*>();
    }

    void clickCell(DeveloperDataPage& page, const std::string& id)
    {
        auto rect = page.map()->cellRect(id);
        ASSERT_TRUE(rect) << id;
        auto* treemap = page.map()->findChild<TreemapView*>();
        QTest::mouseClick(treemap, Qt::LeftButton, {}, rect->translated(-treemap->pos()).center().toPoint());
    }

    DevDataCleanDialog* dialog() const { return window ? window->findChild<DevDataCleanDialog*>() : nullptr; }

    void release()
    {
        holding = false;
        fs::remove(dockerFolder.path("hold"));
    }

    std::vector<std::string> recorded()
    {
        std::lock_guard lock(mutex);
        return commands;
    }

    std::vector<std::string> reliefRows() const
    {
        std::vector<std::string> ids;
        for (const auto& row : model->relief().rows()) ids.push_back(row.id);
        return ids;
    }

    korvane::testing::TemporaryFolder folder;
    // Tools run only from folders nobody else can change, which /tmp cannot give them.
    korvane::testing::TemporaryFolder toolFolder{korvane::testing::testProgramFolder()};
    ScopedEnvironment homeVariable{"HOME", (folder.path() / "home").string()};
    ScopedEnvironment dataHome{"XDG_DATA_HOME", (folder.path() / "home/.local/share").string()};
    ScopedEnvironment toolCache{"XDG_CACHE_HOME", (toolFolder.path() / "cache").string()};
    ScopedEnvironment toolRuntime{"XDG_RUNTIME_DIR", toolFolder.path().string()};
    korvane::testing::TemporaryFolder dockerFolder{korvane::testing::testProgramFolder()};
    testing::FakeTool docker{dockerFolder, "docker"};
    std::vector<DevDataMeasurement> measurements = testing::catalogMeasurements();
    std::shared_ptr<SwitchableProcesses> processes = std::make_shared<SwitchableProcesses>();
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>(recordedNow);
    std::atomic<int> passes = 0;
    std::mutex mutex;
    std::vector<std::string> commands;
    std::atomic<bool> holding = false;
    std::atomic<int> exitStatus = 0;
    std::atomic<int> floodLines = 0;
    // Declared after everything its tasks touch, so it waits for them before those go.
    QThreadPool pool;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QMainWindow> window;
};

const DevDataMeasurement& pick(const std::vector<DevDataMeasurement>& all, DevDataCellKind kind, int skip = 0)
{
    for (const auto& m : all)
        if (DevDataMapTexts::cellKind(m) == kind && skip-- == 0) return m;
    throw std::runtime_error("no such measurement");
}

// Blocks, ticks, the mode, the inspector and the bar all read and write the controller, so a
// tick made on the map shows in the list; Clean runs the ticked targets as one Free Space Now
// run and the ticks return to the default after it; a busy run keeps them.
TEST_F(ScreensOverModelTest, DeveloperDataTicksModeInspectorAndCleanGoThroughTheModel)
{
    auto& m = make();
    m.navigation().setInspectorPresented(false);
    EXPECT_EQ(passes, 0) << "nothing measures before the page shows";
    auto& page = measuredPage();
    EXPECT_EQ(passes, 1);
    auto& devdata = m.developerData();
    const auto defaults = DevDataSelection::defaultSelection(measurements);
    EXPECT_EQ(page.bar()->count(), QString::number(defaults.size()) + " selected");
    EXPECT_TRUE(page.inspector()->isHidden());

    // A block click is the controller's choice; the bar follows.
    const auto& first = pick(measurements, DevDataCellKind::cleanable);
    clickCell(page, first.id());
    auto expected = defaults;
    expected.erase(first.id());
    EXPECT_EQ(devdata.cleanChoice(), OptionalTargetIDs(expected));
    EXPECT_EQ(page.bar()->count(), QString::number(expected.size()) + " selected");
    EXPECT_EQ(page.bar()->button()->text(),
              QString::fromStdString("Clean " + byteText(DevDataSelection::bytes(expected, measurements))));

    // The picker switches the controller's mode; the list shows the map's ticks and edits them.
    auto segments = page.modePicker()->findChildren<QAbstractButton*>();
    ASSERT_EQ(segments.size(), 2);
    QTest::mouseClick(segments[1], Qt::LeftButton);
    EXPECT_EQ(devdata.viewMode(), KVViewMode::list);
    EXPECT_EQ(page.viewMode(), KVViewMode::list);
    EXPECT_EQ(page.bar()->note(), "Tick a row to add or remove it");
    ASSERT_TRUE(page.list()->row(first.id()) && page.list()->row(first.id())->isTickable());
    EXPECT_EQ(page.list()->row(first.id())->tick, KVRowItem::Tick::off);
    const auto& second = pick(measurements, DevDataCellKind::cleanable, 1);
    clickTick(page.list()->view(), second.id());
    expected.erase(second.id());
    EXPECT_EQ(devdata.cleanChoice(), OptionalTargetIDs(expected));
    // The rows are laid out anew once control is back in the event loop.
    QCoreApplication::processEvents();
    clickTick(page.list()->view(), first.id());
    expected.insert(first.id());
    EXPECT_EQ(devdata.cleanChoice(), OptionalTargetIDs(expected));
    EXPECT_EQ(page.bar()->count(), QString::number(expected.size()) + " selected");

    // Clicking a row selects it for the inspector; Show Details on the map opens the column.
    QCoreApplication::processEvents();
    QTest::mouseClick(page.list()->view()->viewport(), Qt::LeftButton, {},
                      page.list()->view()->rowRect(second.id()).topLeft() + QPoint(60, 10));
    EXPECT_EQ(devdata.selection(), OptionalTargetID(second.id()));
    ASSERT_TRUE(page.inspector()->measurement());
    EXPECT_EQ(page.inspector()->measurement()->id(), second.id());
    QTest::mouseClick(segments[0], Qt::LeftButton);
    EXPECT_EQ(devdata.viewMode(), KVViewMode::map);
    EXPECT_EQ(page.cleanSelection(), expected);
    emit page.map()->showDetailsRequested(first.id());
    EXPECT_TRUE(m.navigation().isInspectorPresented());
    EXPECT_FALSE(page.inspector()->isHidden());
    EXPECT_EQ(page.inspector()->measurement()->id(), first.id());

    // Measure Again measures again.
    QTest::mouseClick(page.measureAgainButton(), Qt::LeftButton);
    EXPECT_TRUE(devdata.isScanning());
    EXPECT_FALSE(page.measureAgainButton()->isEnabled());
    EXPECT_FALSE(page.bar()->button()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !devdata.isScanning(); }));
    EXPECT_EQ(passes, 2);
    EXPECT_EQ(devdata.cleanChoice(), OptionalTargetIDs(expected)) << "measuring keeps the ticks";

    // Clean: one step per ticked target, in the measurements' order, while Clean waits for it.
    holding = true;
    QTest::mouseClick(page.bar()->button(), Qt::LeftButton);
    EXPECT_FALSE(m.relief().isBusy()) << "a tool's clean ran before it was confirmed";
    ASSERT_TRUE(page.cleanConfirmation());
    page.cleanConfirmation()->findChild<QAbstractButton*>("devdata-clean-remove")->click();
    ASSERT_TRUE(m.relief().isBusy());
    EXPECT_TRUE(m.relief().isPresented());
    // Those whose plan has nothing to move at that level give no step.
    std::vector<std::string> steps;
    for (const auto& measurement : measurements)
        if (expected.contains(measurement.id()) &&
            DevDataCleaningPlan::target(measurement, devdata::DevDataCleanLevel::keepInUse, recordedNow))
            steps.push_back("devdata-" + measurement.id());
    ASSERT_GT(steps.size(), 10u);
    EXPECT_EQ(reliefRows(), steps);
    EXPECT_FALSE(page.bar()->button()->isEnabled());

    // While it runs, a second Clean says why and keeps the ticks.
    m.developerDataFeature().cleanDeveloperData(expected);
    EXPECT_EQ(m.feedback().errorMessage(), OptionalText(ReliefTexts::busy));
    EXPECT_EQ(devdata.cleanChoice(), OptionalTargetIDs(expected));
    EXPECT_EQ(reliefRows(), steps);

    holding = false;
    ASSERT_TRUE(waitUntil([&] { return !m.relief().isBusy() && !devdata.cleanChoice(); }, 60'000));
    QCoreApplication::processEvents();
    EXPECT_EQ(page.bar()->count(), QString::number(defaults.size()) + " selected");
    EXPECT_TRUE(page.bar()->button()->isEnabled());

    // Targets that clean nothing at the keep-what's-in-use level give no run at all.
    m.relief().setPresented(false);
    m.developerDataFeature().cleanDeveloperData({pick(measurements, DevDataCellKind::idle).id(), pick(measurements, DevDataCellKind::shownOnly).id()});
    EXPECT_FALSE(m.relief().isPresented());
}

// A row's Clean… opens the model's cleaning in the window's sheet: blocked by a running npm
// until Check Again (off the main thread) finds it gone, then running with the tools' output
// streaming into the log (kept to its cap), closable by nothing until it has finished; Done
// closes it through the model. A failed run shows its reason and closes with Close.
TEST_F(ScreensOverModelTest, TheCleanSheetWalksFromBlockedThroughRunningToFinishedAndFailed)
{
    auto& m = make();
    processes->set({"npm"});
    auto& page = measuredPage();
    m.developerData().setViewMode(KVViewMode::list);
    QCoreApplication::processEvents();
    auto* npm = page.list()->row("npm");
    ASSERT_TRUE(npm && npm->action == "Clean…");
    clickAction(page.list()->view(), "npm");
    ASSERT_TRUE(m.devDataCleaningFeature().session());
    ASSERT_TRUE(waitUntil([&] { return checked(m); })) << "the in-use check's answer";
    QCoreApplication::processEvents();
    ASSERT_TRUE(dialog());
    QPointer<DevDataCleanDialog> shown = dialog();
    EXPECT_TRUE(shown->isVisible());
    EXPECT_EQ(shown->windowModality(), Qt::WindowModal);
    EXPECT_EQ(shown->width(), 600);
    EXPECT_EQ(shown->cleaningID(), m.devDataCleaningFeature().session()->id());
    auto* sheet = shown->sheet();
    const auto blocked = std::get<State::Review>(m.devDataCleaningFeature().session()->state().value).blockingReason;
    ASSERT_TRUE(blocked);
    EXPECT_NE(blocked->find("npm"), std::string::npos) << *blocked;
    auto* run = sheet->findChild<KVButton*>("devdata-clean-run");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->text(), "Run npm cache verify");
    EXPECT_FALSE(run->isEnabled());

    // Check Again while npm still runs: still blocked. Once it has quit: free to run.
    QTest::mouseClick(sheet->findChild<KVButton*>("devdata-clean-check-again"), Qt::LeftButton);
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_EQ(m.devDataCleaningFeature().session()->state(), (State{State::Review{blocked}}));
    processes->set({});
    QTest::mouseClick(sheet->findChild<KVButton*>("devdata-clean-check-again"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return m.devDataCleaningFeature().session()->state() == State{State::Review{}}; }));
    QCoreApplication::processEvents();
    EXPECT_EQ(sheet->findChild<KVButton*>("devdata-clean-check-again"), nullptr);
    ASSERT_TRUE(sheet->findChild<KVButton*>("devdata-clean-run"));
    EXPECT_TRUE(sheet->findChild<KVButton*>("devdata-clean-run")->isEnabled());

    // Return runs it; the output streams in and the view follows its end, within the cap.
    holding = true;
    floodLines = 2'100;
    QTest::keyClick(shown, Qt::Key_Return);
    ASSERT_TRUE(m.devDataCleaningFeature().session()->state().isRunning());
    ASSERT_TRUE(waitUntil([&] { return sheet->logView()->toPlainText().endsWith("last line\n"); }));
    const auto text = sheet->logView()->toPlainText();
    EXPECT_LE(text.size(), DevDataCleaningSession::logLimit);
    EXPECT_FALSE(text.contains("$ npm cache verify")) << "the oldest output gives way";
    EXPECT_EQ(sheet->logView()->verticalScrollBar()->value(), sheet->logView()->verticalScrollBar()->maximum());
    EXPECT_TRUE(sheet->logView()->isReadOnly());

    // Nothing closes it while it runs: Escape, the window's close, the model's close.
    QTest::keyClick(shown, Qt::Key_Escape);
    shown->close();
    m.devDataCleaningFeature().close();
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown);
    EXPECT_TRUE(shown->isVisible());
    ASSERT_TRUE(m.devDataCleaningFeature().session());
    EXPECT_TRUE(m.devDataCleaningFeature().session()->state().isRunning());

    holding = false;
    ASSERT_TRUE(waitUntil([&] { return m.devDataCleaningFeature().session()->state().isFinal(); }, 30'000));
    QCoreApplication::processEvents();
    EXPECT_EQ(recorded(), std::vector<std::string>{"npm cache verify"});
    ASSERT_TRUE(sheet->findChild<KVButton*>("devdata-clean-done"));
    QTest::keyClick(shown, Qt::Key_Return);
    EXPECT_FALSE(m.devDataCleaningFeature().session());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shown);

    // The inspector's other level opens a new sheet; this run fails.
    floodLines = 0;
    exitStatus = 1;
    m.developerData().setSelection(std::string("npm"));
    m.navigation().setInspectorPresented(true);
    QCoreApplication::processEvents();
    KVButton* everything = nullptr;
    for (auto* button : page.inspector()->findChildren<KVButton*>())
        if (button->text() == "Run…") everything = button;
    ASSERT_TRUE(everything);
    QTest::mouseClick(everything, Qt::LeftButton);
    ASSERT_TRUE(m.devDataCleaningFeature().session());
    ASSERT_TRUE(waitUntil([&] { return checked(m); })) << "the in-use check's answer";
    QCoreApplication::processEvents();
    shown = dialog();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->sheet()->findChild<KVButton*>("devdata-clean-run")->text(), "Run npm cache clean --force");
    QTest::mouseClick(shown->sheet()->findChild<KVButton*>("devdata-clean-run"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return m.devDataCleaningFeature().session()->state().isFinal(); }, 30'000));
    QCoreApplication::processEvents();
    ASSERT_TRUE(std::holds_alternative<State::Failed>(m.devDataCleaningFeature().session()->state().value));
    ASSERT_TRUE(shown->sheet()->findChild<QWidget*>("devdata-clean-failed"));
    EXPECT_TRUE(shown->sheet()->logView()->isVisibleTo(shown->sheet()));
    EXPECT_TRUE(shown->sheet()->logView()->toPlainText().contains("working on npm"));
    QTest::mouseClick(shown->sheet()->findChild<KVButton*>("devdata-clean-close"), Qt::LeftButton);
    EXPECT_FALSE(m.devDataCleaningFeature().session());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(shown);
}

// Korvane's data folder on a small disk of its own, mounted before the model opens the history.
class ScreensOverAFullDiskTest : public ScreensOverModelTest {
protected:
    // The clean sheet of npm's cache run from its Run button, once `fillTheDisk` has filled it;
    // answers the sheet when the run has ended.
    QPointer<DevDataCleanDialog> cleanNpm(const std::function<void(AppModel&)>& fillTheDisk)
    {
        auto& m = make();
        auto& page = measuredPage();
        m.developerData().setViewMode(KVViewMode::list);
        QCoreApplication::processEvents();
        fillTheDisk(m);
        if (::testing::Test::HasFatalFailure()) return nullptr;
        clickAction(page.list()->view(), "npm");
        EXPECT_TRUE(waitUntil([&] { return checked(m); })) << "the in-use check's answer";
        QCoreApplication::processEvents();
        QPointer<DevDataCleanDialog> shown = dialog();
        if (!shown) return shown;
        QTest::mouseClick(shown->sheet()->findChild<KVButton*>("devdata-clean-run"), Qt::LeftButton);
        EXPECT_TRUE(waitUntil([&] { return m.devDataCleaningFeature().session()->state().isFinal(); }, 30'000));
        QCoreApplication::processEvents();
        return shown;
    }

    korvane::testing::SmallDisk disk{(home() / ".local/share/Korvane").string(), 16 * 1024 * 1024};
};

// A tool's clean with no room left for its receipt never runs; the sheet says the disk is full
// and what to do, and offers Free Space Now, whose Trash emptying needs no receipt.
TEST_F(ScreensOverAFullDiskTest, ACleanWithNoRoomForItsReceiptIsToldAsAFullDiskWithFreeSpaceNowOffered)
{
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs is not allowed here";
    auto shown = cleanNpm([&](AppModel& model) { testing::leaveNoRoomForAReceipt(disk, model.history()); });
    ASSERT_TRUE(shown);
    auto& m = *model;
    EXPECT_TRUE(recorded().empty()) << "a tool ran without its receipt";
    const auto* failed = std::get_if<State::Failed>(&m.devDataCleaningFeature().session()->state().value);
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->reason.starts_with(DevDataCleaningSession::notRecordedPrefix)) << failed->reason;
    EXPECT_NE(failed->reason.find("The disk is full"), std::string::npos) << failed->reason;
    EXPECT_NE(failed->reason.find("Free Space Now"), std::string::npos) << failed->reason;
    auto* offer = shown->sheet()->findChild<KVButton*>("devdata-clean-free-space");
    ASSERT_TRUE(offer) << "Free Space Now is not offered";
    EXPECT_TRUE(offer->isVisibleTo(shown->sheet()));
    EXPECT_EQ(offer->text(), QStringLiteral("Free Space Now\u2026"));
    ASSERT_TRUE(shown->sheet()->findChild<KVButton*>("devdata-clean-close"));
    testing::keepScreens(*window, "devdata-clean-sheet-full-disk");

    QTest::mouseClick(offer, Qt::LeftButton);
    EXPECT_FALSE(m.devDataCleaningFeature().session());
    EXPECT_TRUE(waitUntil([&] { return m.relief().isPresented(); })) << "Free Space Now to open";
}

// The disk filled again after a cleanup was recorded in the room the history keeps: a tool's clean,
// which frees space but needs a receipt of its own, still records and runs.
TEST_F(ScreensOverAFullDiskTest, AToolsCleanStillRecordsAndRunsWhenTheDiskFillsAgain)
{
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs is not allowed here";
    ASSERT_TRUE(cleanNpm([&](AppModel& model) {
        ASSERT_EQ(disk.fill(), 0u);
        ASSERT_TRUE(testing::recordReceipt(model.history(), "in-the-kept-room")) << "the history keeps room for a receipt";
        ASSERT_EQ(disk.fill(), 0u);
    }));
    auto& m = *model;
    const auto& state = m.devDataCleaningFeature().session()->state();
    const auto* failed = std::get_if<State::Failed>(&state.value);
    ASSERT_TRUE(std::holds_alternative<State::Finished>(state.value)) << (failed ? failed->reason : "not finished");
    EXPECT_EQ(recorded(), std::vector<std::string>{"npm cache verify"});
    bool reloaded = false;
    m.history().reloadReceipts([&] { reloaded = true; });
    ASSERT_TRUE(waitUntil([&] { return reloaded; }));
    const auto& receipts = m.history().receipts();
    EXPECT_TRUE(std::any_of(receipts.begin(), receipts.end(), [](const auto& receipt) {
        return receipt.projectID.starts_with("devdata:") && receipt.status != records::CleanupStatus::planned;
    })) << "the clean's receipt";
}

// Opening the clean sheet and Check Again never read the process table on the main thread: the
// sheet opens at once saying it is checking, with nothing to run and no Check Again, and shows
// the verdict when the pool's read answers.
TEST_F(ScreensOverModelTest, TheInUseCheckRunsOnThePoolWhileTheSheetSaysItIsChecking)
{
    auto& m = make();
    auto& page = measuredPage();
    m.developerData().setViewMode(KVViewMode::list);
    QCoreApplication::processEvents();
    const auto mainThread = std::this_thread::get_id();
    const auto guardText = [&] {
        return dialog()->sheet()->findChild<QWidget*>("devdata-clean-guard")->findChild<KVText*>()->text().toStdString();
    };
    const auto shows = [&](const std::string& text, bool canRun, bool canCheckAgain) {
        QCoreApplication::processEvents();
        auto* sheet = dialog()->sheet();
        EXPECT_EQ(guardText(), text);
        EXPECT_EQ(sheet->findChild<KVButton*>("devdata-clean-run")->isEnabled(), canRun) << text;
        EXPECT_EQ(sheet->findChild<KVButton*>("devdata-clean-check-again") != nullptr, canCheckAgain) << text;
    };

    processes->set({"npm"});
    processes->hold(true);
    clickAction(page.list()->view(), "npm");
    ASSERT_TRUE(m.devDataCleaningFeature().session());
    ASSERT_TRUE(dialog());
    EXPECT_FALSE(processes->wasReadOn(mainThread)) << "the sheet read the process table on the main thread";
    EXPECT_EQ(m.devDataCleaningFeature().session()->state(), (State{State::Review{std::nullopt, true}}));
    shows("Checking what's running…", false, false);
    EXPECT_FALSE(m.devDataCleaningFeature().run());
    processes->hold(false);
    ASSERT_TRUE(waitUntil([&] { return !std::get<State::Review>(m.devDataCleaningFeature().session()->state().value).checking; }))
        << "the check's answer";
    const auto blocked = std::get<State::Review>(m.devDataCleaningFeature().session()->state().value).blockingReason;
    ASSERT_TRUE(blocked);
    EXPECT_NE(blocked->find("npm"), std::string::npos) << *blocked;
    shows(*blocked, false, true);

    // Check Again once npm has quit: checking again, then free to run.
    processes->set({});
    processes->hold(true);
    QTest::mouseClick(dialog()->sheet()->findChild<KVButton*>("devdata-clean-check-again"), Qt::LeftButton);
    EXPECT_EQ(m.devDataCleaningFeature().session()->state(), (State{State::Review{blocked, true}}));
    shows("Checking what's running…", false, false);
    processes->hold(false);
    ASSERT_TRUE(waitUntil([&] { return m.devDataCleaningFeature().session()->state() == State{State::Review{}}; }))
        << "the second check's answer";
    shows("Nothing that uses it is running right now.", true, false);
    EXPECT_FALSE(processes->wasReadOn(mainThread)) << "Check Again read the process table on the main thread";
}

const KVRowItem* rowOf(const KVRowList* list, const std::string& id)
{
    return list ? list->item(id) : nullptr;
}



// The Docker page asks the fake docker when it shows and goes through all four states: asking,
// not running (Try Again), empty (Refresh) and the content, where the lanes and the list share
// the controller's ticks and Clean hands the model exactly the ticked images and volumes.
TEST_F(ScreensOverModelTest, DockerInFourStatesAndCleanGetsTheExactSets)
{
    auto& m = make();
    dockerFolder.writeFile("hold", "");
    dockerFolder.writeFile("df", testing::fixturePath("docker/daemon-down.txt"));
    dockerFolder.writeFile("status", "1");
    openWith([](AppModel& model, QWidget* parent) {
        return makeDockerScreen(model.dockerFeature(), model.reliefFeature(), model.careFeature(), model.features().clock, parent);
    });
    auto* page = window->findChild<DockerPage*>();
    ASSERT_TRUE(page);
    ASSERT_TRUE(waitUntil([&] { return m.docker().isLoading(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->state(), DockerPageTexts::State::asking);
    EXPECT_FALSE(page->everyItemButton()->isEnabled());
    EXPECT_FALSE(page->refreshButton()->isEnabled());

    release();
    ASSERT_TRUE(waitUntil([&] { return !m.docker().isLoading(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->state(), DockerPageTexts::State::notRunning);
    auto* notRunning = page->findChild<KVEmptyState*>("docker-not-running");
    ASSERT_TRUE(notRunning && notRunning->button());

    dockerFolder.writeFile("df", dockerFolder.path("empty.json"));
    dockerFolder.writeFile("status", "0");
    QTest::mouseClick(notRunning->button(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return m.docker().inventory().has_value(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(page->state(), DockerPageTexts::State::empty);

    dockerFolder.writeFile("df", testing::fixturePath("docker/system-df-v.json"));
    QTest::mouseClick(page->refreshButton(), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return page->state() == DockerPageTexts::State::content; }));
    QCoreApplication::processEvents();
    ASSERT_EQ(page->laneCards().size(), 3u);
    EXPECT_EQ(page->bar()->count(), "4 selected");

    // A lane untick is the controller's; the list shows it and ticks it back.
    const auto safe = page->lanes().safe;
    ASSERT_EQ(safe.size(), 4u);
    const std::string node = safe.at(1).id;
    ASSERT_TRUE(rowOf(page->laneCards()[0]->list(), node));
    clickTick(page->laneCards()[0]->list(), node);
    EXPECT_EQ(m.docker().deselected(), StringSet{node});
    EXPECT_EQ(page->bar()->count(), "3 selected");
    QTest::mouseClick(page->everyItemButton(), Qt::LeftButton);
    ASSERT_TRUE(page->showsEveryItem());
    ASSERT_TRUE(rowOf(page->itemList(), node));
    EXPECT_EQ(rowOf(page->itemList(), node)->tick, KVRowItem::Tick::off);
    // Tick the unattached volume in the list; the lane shows it.
    page->setTab(DockerEveryItem::Tab::volumes);
    ASSERT_TRUE(rowOf(page->itemList(), anonymous));
    clickTick(page->itemList(), anonymous);
    EXPECT_EQ(m.docker().tickedVolumes(), StringSet{anonymous});
    QTest::mouseClick(page->everyItemButton(), Qt::LeftButton);
    ASSERT_TRUE(rowOf(page->laneCards()[1]->list(), anonymous));
    EXPECT_EQ(rowOf(page->laneCards()[1]->list(), anonymous)->tick, KVRowItem::Tick::on);
    EXPECT_EQ(page->bar()->count(), "4 selected");

    // Clean asks about the volume, then the model runs exactly the ticked sets.
    holding = true;
    QTest::mouseClick(page->bar()->button(), Qt::LeftButton);
    ASSERT_TRUE(page->volumeConfirmation());
    EXPECT_FALSE(m.relief().isPresented());
    auto* remove = page->volumeConfirmation()->findChild<QAbstractButton*>("docker-volume-remove");
    ASSERT_TRUE(remove);
    remove->click();
    ASSERT_TRUE(m.relief().isBusy());
    EXPECT_EQ(reliefRows(), (std::vector<std::string>{"docker-build-cache", "docker-images", "docker-volumes"}));
    EXPECT_FALSE(page->bar()->button()->isEnabled()) << "a running Free Space Now holds Clean";
    holding = false;
    ASSERT_TRUE(waitUntil([&] { return !m.relief().isBusy(); }, 60'000));
    // The engine's totals, read around the image removals, remove nothing.
    std::vector<std::string> ran;
    for (const auto& command : recorded())
        if (!command.starts_with("docker system df --format")) ran.push_back(command);
    ASSERT_EQ(ran.size(), 4u);
    EXPECT_TRUE(ran[0].starts_with("docker builder prune")) << ran[0];
    std::vector<std::string> images;
    for (const auto& row : safe)
        if (row.id != node && row.id != "build-cache") images.push_back(row.id);
    ASSERT_EQ(images.size(), 2u);
    // One removal per image.
    for (std::size_t i = 0; i < images.size(); ++i) {
        const auto& removal = ran[1 + i];
        EXPECT_TRUE(removal.starts_with("docker image rm")) << removal;
        EXPECT_EQ(std::count_if(images.begin(), images.end(),
                                [&](const auto& id) { return removal.find(id) != std::string::npos; }),
                  1)
            << removal;
        EXPECT_EQ(removal.find(node), std::string::npos) << "the unticked image stays";
        EXPECT_EQ(removal.find("build-cache"), std::string::npos);
    }
    EXPECT_NE(ran[3].find(anonymous), std::string::npos) << ran[3];

    // After the run the volume ticks go, the user's untick stays, and the page follows: the
    // next Clean doesn't take the image the user kept.
    ASSERT_TRUE(waitUntil([&] { return m.docker().tickedVolumes().empty(); }));
    EXPECT_EQ(m.docker().deselected(), StringSet{node});
    QCoreApplication::processEvents();
    ASSERT_TRUE(rowOf(page->laneCards()[0]->list(), node) && rowOf(page->laneCards()[1]->list(), anonymous));
    EXPECT_EQ(rowOf(page->laneCards()[0]->list(), node)->tick, KVRowItem::Tick::off);
    EXPECT_EQ(rowOf(page->laneCards()[1]->list(), anonymous)->tick, KVRowItem::Tick::off);
}

} // namespace
} // namespace korvane::desktop
