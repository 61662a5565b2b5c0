// The main window over a real model in a home of the test's own: the first-run choice, the
// shell, the sidebar and its footer, and the toolbar scan control.
#include "App/AppModel.hpp"
#include "Support/FakeWakeSource.hpp"
#include "Support/ManualTime.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/ScanProgressRing.hpp"
#include "Views/Onboarding/OnboardingView.hpp"
#include "Views/Shell/MainWindow.hpp"
#include "Views/Shell/ScanToolbarControl.hpp"
#include "Views/Shell/Sidebar.hpp"

#include "korvane/testing/TemporaryFolder.hpp"

#include <QCoreApplication>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using desktop::testing::waitUntil;
using models::FileURL;

class NoLoginItem final : public LoginItemControlling {
public:
    bool isEnabled() const override { return false; }
    void setEnabled(bool) override {}
};

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        fs::create_directories(home() / "code");
        fs::create_directories(home() / ".local/share");
    }

    void TearDown() override
    {
        window.reset();
        if (model) {
            waitUntil([&] { return !model->scanner().isScanning(); }, 30'000);
            model.reset();
        }
        pool.waitForDone();
    }

    fs::path home() const { return folder.path() / "home"; }
    FileURL code() const { return FileURL::directory((home() / "code").string()); }

    AppModel& make(std::optional<VolumeStorage> volume = std::nullopt)
    {
        AppModel::Environment environment;
        DeveloperDataController::Measuring measuring;
        measuring.detect = [] { return std::vector<DeveloperDataController::Job>{}; };
        measuring.measure = [](const DeveloperDataController::Job&, const auto&) -> devdata::DevDataMeasurement {
            throw std::runtime_error("nothing to measure");
        };
        measuring.remeasure = [](const devdata::DevDataTarget&) { return std::optional<devdata::DevDataMeasurement>(); };
        environment.developerDataMeasuring = measuring;
        environment.defaults = defaults;
        environment.home = FileURL::directory(home().string());
        environment.pool = &pool;
        environment.wakeSource = std::make_shared<desktop::testing::FakeWakeSource>();
        environment.folderChooser = chooser;
        environment.loginItem = std::make_shared<NoLoginItem>();
        environment.applyAppearance = [](AppSettings::Appearance) {};
        environment.terminalLookup = [](const std::string&) { return std::optional<std::string>(); };
        environment.volumeReader = [volume](const FileURL&) { return volume; };
        environment.dockerReader = [] { return std::optional<devdata::DockerInventory>(); };
        model = std::make_unique<AppModel>(std::move(environment));
        return *model;
    }

    MainWindow& open()
    {
        window = std::make_unique<MainWindow>(*model);
        window->show();
        return *window;
    }

    // Chooses the code folder on the first-run screen, as the user does.
    void chooseCode(MainWindow& shown)
    {
        chooser->setAnswer({code()});
        shown.onboarding()->chooseButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !shown.showsOnboarding(); }));
        ASSERT_TRUE(waitUntil([&] { return !model->scanner().isScanning() && model->scanner().lastScannedAt(); }, 30'000));
    }

    korvane::testing::TemporaryFolder folder;
    QThreadPool pool;
    std::shared_ptr<SettingsStore> defaults = std::make_shared<InMemorySettingsStore>();
    std::shared_ptr<FakeFolderChooser> chooser = std::make_shared<FakeFolderChooser>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
};

TEST_F(ShellTest, WindowIsNamedAndSizedAndCannotShrinkBelowItsMinimum)
{
    make();
    auto& shown = open();
    EXPECT_EQ(shown.objectName(), "main");
    EXPECT_EQ(shown.windowTitle(), "Korvane");
    EXPECT_EQ(shown.size(), QSize(1240, 800));
    EXPECT_EQ(shown.minimumSize(), QSize(920, 600));
    shown.resize(400, 300);
    EXPECT_GE(shown.width(), 920);
    EXPECT_GE(shown.height(), 600);
}

TEST_F(ShellTest, FirstRunChoiceUntilAFolderIsChosenThenTheShell)
{
    make();
    auto& shown = open();
    ASSERT_TRUE(shown.showsOnboarding());
    EXPECT_EQ(shown.sidebar(), nullptr);
    // No Linux meaning: nothing on this screen speaks of a platform permission prompt.
    for (auto* label : shown.onboarding()->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("macOS")) << label->text().toStdString();

    // A dismissed chooser changes nothing.
    shown.onboarding()->chooseButton()->click();
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.showsOnboarding());
    ASSERT_EQ(chooser->requests().size(), 1u);
    EXPECT_FALSE(chooser->requests()[0].startFolder.has_value());

    chooseCode(shown);
    ASSERT_NE(shown.sidebar(), nullptr);
    EXPECT_TRUE(shown.sidebar()->isVisible());
    EXPECT_TRUE(shown.scanControl()->isVisible());
    EXPECT_EQ(shown.currentPage(), shown.page(model->sidebarSelection().value_or(NavigationItem::myMac)));
}

TEST_F(ShellTest, RememberedFolderOpensTheShellAndTheSidebarFollowsTheSelection)
{
    make();
    {
        auto& first = open();
        chooseCode(first);
    }
    // The same settings store, a new run.
    window.reset();
    waitUntil([&] { return !model->scanner().isScanning(); }, 30'000);
    model.reset();
    make();
    auto& shown = open();
    EXPECT_FALSE(shown.showsOnboarding());

    for (const auto item : {NavigationItem::docker, NavigationItem::activity, NavigationItem::developerData}) {
        model->setSidebarSelection(item);
        EXPECT_EQ(shown.currentPage(), shown.page(item));
        auto* current = shown.sidebar()->list()->currentItem();
        ASSERT_NE(current, nullptr);
        EXPECT_EQ(current->data(Qt::UserRole).toInt(), static_cast<int>(item));
    }
    // Worktrees has no row: the Projects page, with the Projects row lit.
    model->setSidebarSelection(NavigationItem::worktrees);
    EXPECT_EQ(shown.currentPage(), shown.page(NavigationItem::overview));
    EXPECT_EQ(shown.sidebar()->list()->currentItem()->data(Qt::UserRole).toInt(), static_cast<int>(NavigationItem::overview));

    // Clicking a row selects its item in the model.
    for (int row = 0; row < shown.sidebar()->list()->count(); ++row) {
        auto* entry = shown.sidebar()->list()->item(row);
        if (entry->data(Qt::UserRole).toInt() == static_cast<int>(NavigationItem::apps))
            shown.sidebar()->list()->setCurrentItem(entry);
    }
    EXPECT_EQ(model->sidebarSelection(), NavigationItem::apps);
}

TEST_F(ShellTest, SidebarRowsAndBadges)
{
    make();
    auto& shown = open();
    chooseCode(shown);
    auto& sidebar = *shown.sidebar();
    for (const auto& group : navigation::groups())
        for (const auto item : group.items) {
            auto* row = sidebar.findChild<QWidget*>(QString::fromStdString(navigation::accessibilityIdentifier(item)));
            ASSERT_NE(row, nullptr) << navigation::rawValue(item);
            // Nothing counted in an empty folder: no badge anywhere.
            EXPECT_TRUE(sidebar.badge(item)->isHidden()) << navigation::rawValue(item);
        }
    EXPECT_EQ(sidebar.findChild<QWidget*>("sidebar-worktrees"), nullptr);

    struct Case {
        long long count;
        QString badge;
    };
    for (const auto& [count, badge] : {Case{-1, ""}, Case{0, ""}, Case{1, "1"}, Case{12, "12"}})
        EXPECT_EQ(SidebarView::countBadge(count), badge) << count;
}

TEST_F(ShellTest, FooterThresholdAndStorageLines)
{
    struct Case {
        std::uint64_t total;
        std::uint64_t available;
        double fraction;
        bool danger;
    };
    const Case cases[] = {
        {1000, 100, 0.9, false},  // exactly 0.9 is still the accent
        {10000, 999, 0.9001, true},
        {1000, 0, 1.0, true},
        {1000, 2000, 0.0, false}, // more available than total: nothing used
        {0, 0, 0.0, false},
    };
    for (const auto& test : cases) {
        const double fraction = VolumeFooter::usedFraction({test.total, test.available});
        EXPECT_DOUBLE_EQ(fraction, test.fraction) << test.total << " " << test.available;
        EXPECT_EQ(VolumeFooter::barColor(fraction) == KVKindColor::danger, test.danger) << fraction;
        EXPECT_EQ(VolumeFooter::barColor(fraction) == KVColor::accent, !test.danger) << fraction;
    }

    make(VolumeStorage{1000, 2000});
    auto& shown = open();
    chooseCode(shown);
    auto& footer = *shown.sidebar()->footer();
    ASSERT_TRUE(waitUntil([&] { return footer.storageBlock()->isVisible(); }));
    EXPECT_TRUE(footer.usedLabel()->text().startsWith("0 "));
    EXPECT_EQ(footer.bar()->value(), 0);
    EXPECT_TRUE(footer.trashLink()->isHidden());
}

TEST_F(ShellTest, FooterWithoutAReadingShowsOnlyTheLocalNote)
{
    make();
    auto& shown = open();
    chooseCode(shown);
    EXPECT_TRUE(shown.sidebar()->footer()->storageBlock()->isHidden());
}

TEST_F(ShellTest, RingFractionByPhase)
{
    using Phase = LiveScanStatus::Phase;
    struct Case {
        Phase phase;
        std::optional<double> fraction;
    };
    const Case cases[] = {
        {Phase::discovering(3), std::nullopt},
        {Phase::measuring(0, 0), std::nullopt}, // nothing counted yet: the ring turns
        {Phase::measuring(1, 4), 0.25},
        {Phase::measuring(7, 4), 1.0},          // more done than total: full
        {Phase::finishing(), 1.0},
    };
    for (const auto& test : cases) EXPECT_EQ(ScanToolbarControl::ringFraction(test.phase), test.fraction);
}

TEST_F(ShellTest, ScanButtonShowsTheCheckmarkForAMomentAfterAScan)
{
    make();
    auto& shown = open();
    chooseCode(shown);
    auto& control = *shown.scanControl();
    EXPECT_TRUE(control.scanButton()->isEnabled());
    EXPECT_EQ(control.scanButton()->toolTip(), "Scan code again (Ctrl+R)");
    // The first scan's date came while the control was on screen.
    ASSERT_TRUE(waitUntil([&] { return !control.showsDone(); }, 5'000));

    control.scanButton()->click();
    ASSERT_TRUE(waitUntil([&] { return control.showsDone(); }, 30'000));
    EXPECT_FALSE(control.capsule()->isVisible());
    EXPECT_TRUE(control.scanButton()->isVisible());
    // The checkmark leaves by itself; how long it stays is the control's constant, not a timing here.
    ASSERT_TRUE(waitUntil([&] { return !control.showsDone(); }, 5'000));
    EXPECT_EQ(ScanToolbarControl::doneMilliseconds, 1'400);
}

} // namespace
} // namespace korvane::desktop
