// The main window over a real model in a home of the test's own: the first-run choice, the
// shell, the sidebar and its footer, and the toolbar scan control.
#include "App/AppModel.hpp"
#include "Presentation/ReliefSteps.hpp"
#include "Presentation/SettingsPresentation.hpp"
#include "App/MenuCommands.hpp"
#include "Services/SingleInstance.hpp"
#include "AlertTesting.hpp"
#include "DesignTesting.hpp"
#include "Support/FakeWakeSource.hpp"
#include "Support/QuietModel.hpp"
#include "Support/ManualTime.hpp"
#include "Support/NoLoginItem.hpp"
#include "Support/PrivateBus.hpp"
#include "Support/RecordingRevealer.hpp"
#include "Support/RoomyDisk.hpp"
#include "Support/Settle.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/ScanProgressRing.hpp"
#include "Views/Onboarding/OnboardingView.hpp"

#include "korvane/testing/Mounts.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "Views/Shell/MainWindow.hpp"
#include "Views/Shell/ScanToolbarControl.hpp"
#include "Views/Shell/Sidebar.hpp"
#include "Views/SmartCare/CareBinding.hpp"
#include "Views/Tray/KeepsRunningDialog.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/Settings/SettingsWindow.hpp"

#include "korvane/testing/TemporaryFolder.hpp"

#include <QCheckBox>
#include <QComboBox>
#include <QApplication>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QTabWidget>
#include <QLabel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QSplitter>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using desktop::testing::waitUntil;
using records::FileURL;

using desktop::testing::NoLoginItem;

using desktop::testing::RecordingRevealer;

// Each test gets its own home folder, settings store, chooser and revealer. A test calls make()
// first and open() after it, since the window is built on the model's features. Files the first
// scan should find have to be written before chooseCode().
class ShellTest : public ::testing::Test {
protected:
    // The project folder that chooseCode() picks and the data folder must exist before the model
    // is made.
    void SetUp() override
    {
        fs::create_directories(home() / "code");
        fs::create_directories(home() / ".local/share");
    }

    void TearDown() override
    {
        // Window, model and pool are handed over together because they depend on each other: the
        // window is built on the model's features, and the model was given the pool's address.
        // None of them may go while another still uses it.
        desktop::testing::endWindowOverModel(window, model, pool);
    }

    fs::path home() const { return folder.path() / "home"; }
    FileURL code() const { return FileURL::directory((home() / "code").string()); }

    // Builds the model over the fixture's store, chooser and revealer, so the test can steer and
    // read them. Without a volume the reader gives no reading at all, which is not the same as a
    // full or empty disk. A second call replaces the model but keeps the store, which amounts to a
    // new run with the old settings.
    AppModel& make(std::optional<VolumeStorage> volume = std::nullopt)
    {
        auto environment = korvane::desktop::testing::quietModelEnvironment(home().string(), &pool);
        environment.defaults = defaults;
        environment.folderChooser = chooser;
        environment.volumeReader = [volume](const FileURL&) { return volume; };
        environment.revealer = revealer;
        model = std::make_unique<AppModel>(std::move(environment));
        return *model;
    }

    // Needs a model from make(), as it takes the features from it without checking. The returned
    // reference is good until the window is reset or the test ends.
    MainWindow& open()
    {
        window = std::make_unique<MainWindow>(model->features());
        window->show();
        return *window;
    }

    // Chooses the code folder on the first-run screen, as the user does.
    void chooseCode(MainWindow& shown)
    {
        // The answer is set before the click, because the click is what asks the chooser. The
        // second wait also demands a scan date: before the scan has started isScanning() is false
        // too, and that alone could let the test go on too early. A failed assertion here leaves
        // only this helper, not the test that called it.
        chooser->setAnswer({code()});
        shown.onboarding()->chooseButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !shown.showsOnboarding(); }));
        ASSERT_TRUE(waitUntil([&] { return !model->scanController().isScanning() && model->scanController().lastScannedAt(); }, 30'000));
    }

    // A project holding rebuildable dependencies, so the scan finds something to clean.
    void writeShopWithDependencies()
    {
        // The lock file and the 20,000 byte module go in before the folder is chosen, so the first
        // scan already finds the project with something in it that takes up space.
        korvane::testing::writeFile(home() / "code/shop/package.json", "{}");
        korvane::testing::writeFile(home() / "code/shop/package-lock.json", "{}");
        korvane::testing::writeFile(home() / "code/shop/node_modules/left-pad/index.js", std::string(20'000, 'x'));
    }

    // The settings window of a window past first run, opened from its menu.
    SettingsWindow& openSettings()
    {
        // Goes the way a user goes, through the folder choice and the menu action, so the tests
        // using it also depend on that action working. The window returned belongs to the main
        // window.
        auto& shown = open();
        chooseCode(shown);
        shown.commands().action(MenuCommand::settings)->trigger();
        return shown.settingsWindow();
    }

    // Members are destroyed in reverse order: the window first, then the model, and the pool and
    // the folder on disk last. Keep the order, since the later ones use the earlier ones.
    korvane::testing::TemporaryFolder folder;
    QThreadPool pool;
    // The store is held by the fixture and not by the model alone, so a test can drop the model,
    // make another and find the same settings.
    std::shared_ptr<SettingsStore> defaults = std::make_shared<InMemorySettingsStore>();
    std::shared_ptr<FakeFolderChooser> chooser = std::make_shared<FakeFolderChooser>();
    std::shared_ptr<RecordingRevealer> revealer = std::make_shared<RecordingRevealer>();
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
    // Asks for less than the minimum in both directions. Qt holds the size at the minimum, so 400
    // by 300 must end as at least 920 by 600.
    shown.resize(400, 300);
    EXPECT_GE(shown.width(), 920);
    EXPECT_GE(shown.height(), 600);
}

TEST_F(ShellTest, FirstRunChoiceUntilAFolderIsChosenThenTheShell)
{
    // No answer has been given to the chooser yet, so the first click below stands for a dialog
    // that was dismissed. Only chooseCode() provides a folder and brings up the shell.
    make();
    auto& shown = open();
    ASSERT_TRUE(shown.showsOnboarding());
    EXPECT_EQ(shown.sidebar(), nullptr);
    // No Linux meaning: nothing on this screen speaks of a platform permission prompt.
    for (auto* label : shown.onboarding()->findChildren<QLabel*>())
        EXPECT_FALSE(label->text().contains("macOS")) << label->text().toStdString();

    // A dismissed chooser changes nothing.
    shown.onboarding()->chooseButton()->click();
    // Gives anything the click may have queued a chance to run, otherwise a late change of screen
    // would go unnoticed.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown.showsOnboarding());
    // The click did reach the chooser, even though nothing was chosen. It carried no start folder,
    // as none is known on a first run.
    ASSERT_EQ(chooser->requests().size(), 1u);
    EXPECT_FALSE(chooser->requests()[0].startFolder.has_value());

    chooseCode(shown);
    ASSERT_NE(shown.sidebar(), nullptr);
    EXPECT_TRUE(shown.sidebar()->isVisible());
    EXPECT_TRUE(shown.scanControl()->isVisible());
    // The page is compared with the one for the model's own selection, with My Computer taken when
    // nothing is selected.
    EXPECT_EQ(shown.currentPage(), shown.page(model->navigation().sidebarSelection().value_or(NavigationItem::myComputer)));
}

TEST_F(ShellTest, NoPageOffersANameWithStrayPunctuation)
{
    // Two projects with dependencies give the lists and pages real rows, so there are names to
    // look at beyond those of empty pages.
    for (const auto* name : {"shop", "blog"}) {
        korvane::testing::writeFile(home() / "code" / name / "package.json", "{}");
        korvane::testing::writeFile(home() / "code" / name / "package-lock.json", "{}");
        korvane::testing::writeFile(home() / "code" / name / "node_modules/left-pad/index.js", std::string(20'000, 'x'));
    }
    make();
    auto& shown = open();
    chooseCode(shown);
    for (const auto item : {NavigationItem::myComputer, NavigationItem::smartCare, NavigationItem::overview,
                            NavigationItem::worktrees, NavigationItem::developerData, NavigationItem::docker,
                            NavigationItem::apps, NavigationItem::activity}) {
        model->navigation().setSidebarSelection(item);
        // The page needs to finish its updates before its names are gathered, or some of them
        // would be missing from the check.
        testing::settle();
        const QStringList found = testing::strayPunctuationNames(shown);
        EXPECT_TRUE(found.isEmpty()) << "page " << static_cast<int>(item) << ":\n" << found.join("\n").toStdString();
    }
}

// Card and inspector are compared as rectangles in the window's coordinates. The window is at its
// minimum size, where there is the least room for both, and the toast is as tall as it gets.
TEST_F(ShellTest, TheToastNeverCoversTheWorktreeInspector)
{
    writeShopWithDependencies();
    make();
    auto& shown = open();
    chooseCode(shown);
    shown.resize(920, 600);
    model->navigation().setSidebarSelection(NavigationItem::worktrees);
    model->navigation().setInspectorPresented(true);
    // Asserted because the next line takes the first row, which an empty list does not have. The
    // selected row gives the inspector something to show.
    ASSERT_FALSE(model->workspaceFeature().snapshot().rows.empty());
    model->workspaceFeature().setWorktreeSelection({model->workspaceFeature().snapshot().rows.front().id});
    CleanupToast notice;
    notice.id = CleanupToast::newID();
    // The tallest toast: a title, a wrapped subtitle and its buttons.
    notice.title = "Moved 12 MB to the Trash";
    notice.subtitle = "The space comes back when you empty the Trash. Put Back moves every folder back where it was.";
    notice.actions = {CleanupToast::Action::putBack, CleanupToast::Action::showInTrash};
    model->feedback().setToast(notice);

    // The inspector of the Projects list, with its review bar.
    QWidget* inspector = nullptr;
    // More than one widget may carry the name "inspector". The right one is visible and holds the
    // review bar, and it is looked for repeatedly because the page may still be on its way.
    ASSERT_TRUE(testing::waitUntil([&] {
        for (auto* candidate : shown.findChildren<QWidget*>(QStringLiteral("inspector")))
            if (candidate->isVisible() && candidate->findChild<QWidget*>(QStringLiteral("inspector-review"))) inspector = candidate;
        return inspector != nullptr;
    })) << "the Projects list shows its inspector";
    // Finds the card anew on every call and gives an empty rectangle when it is absent or hidden,
    // so that a wait can call it at any time.
    const auto cardArea = [&] {
        auto* card = shown.findChild<QWidget*>(QStringLiteral("toast-card"));
        return card && card->isVisible() ? QRect(card->mapTo(&shown, QPoint(0, 0)), card->size()) : QRect();
    };
    // Mapped to the same window as the card, as two rectangles can only be compared in one
    // coordinate system.
    const auto inspectorArea = [&] { return QRect(inspector->mapTo(&shown, QPoint(0, 0)), inspector->size()); };
    ASSERT_TRUE(testing::waitUntil([&] { return !cardArea().isEmpty(); })) << "the toast shows";
    // The pointer rests on it, so its countdown never runs out while the test looks.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(shown.findChild<QWidget*>(QStringLiteral("toast-card")), &enter);
    // The card must be shown as well as clear of the inspector. An empty rectangle intersects
    // nothing, so without the first condition a toast that had vanished would pass.
    EXPECT_TRUE(testing::waitUntil([&] { return !cardArea().isEmpty() && !cardArea().intersects(inspectorArea()); }))
        << "card " << cardArea().x() << "+" << cardArea().width() << ", inspector " << inspectorArea().x();
    // Without the inspector the card has the whole width again, over where the inspector was.
    const QRect was = inspectorArea();
    model->navigation().setInspectorPresented(false);
    EXPECT_TRUE(testing::waitUntil([&] { return cardArea().right() > was.left(); }))
        << "card " << cardArea().x() << "+" << cardArea().width() << ", inspector was at " << was.x();
}

// Walks the whole Tab order on each page, starting and ending at the sidebar, and records every
// stop. The toast's three buttons must come one after another, with the page's own stops before
// them and none after.
TEST_F(ShellTest, TheToastsButtonsAreTabStopsRightAfterThePageItCovers)
{
    writeShopWithDependencies();
    make();
    auto& shown = open();
    chooseCode(shown);
    shown.resize(920, 600);
    shown.activateWindow();
    // Key presses are sent to the widget with the focus, and there is none unless the window is
    // active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&shown));
    model->navigation().setSidebarSelection(NavigationItem::worktrees);
    CleanupToast notice;
    notice.id = CleanupToast::newID();
    notice.title = "Moved 12 MB to the Trash";
    notice.actions = {CleanupToast::Action::putBack, CleanupToast::Action::showInTrash};
    model->feedback().setToast(notice);
    QWidget* card = nullptr;
    ASSERT_TRUE(testing::waitUntil([&] {
        card = shown.findChild<QWidget*>(QStringLiteral("toast-card"));
        return card && card->isVisible();
    })) << "the toast shows";
    // Resting the pointer on the card holds its countdown, since the walk over eight pages takes
    // longer than a quick look.
    QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
    QApplication::sendEvent(card, &enter);

    auto* shell = shown.findChild<QSplitter*>(QStringLiteral("shell"));
    ASSERT_TRUE(shell && shell->count() > 1);
    // The splitter's last part is the page's column, and its first is the sidebar, where each walk
    // starts. The assertion above makes sure that these are two different widgets.
    QWidget* column = shell->widget(shell->count() - 1);
    // On every page, Tab goes once round the window from the sidebar.
    for (const auto item : {NavigationItem::worktrees, NavigationItem::myComputer, NavigationItem::smartCare,
                            NavigationItem::overview, NavigationItem::developerData, NavigationItem::docker,
                            NavigationItem::apps, NavigationItem::activity}) {
        SCOPED_TRACE(static_cast<int>(item));
        model->navigation().setSidebarSelection(item);
        testing::settle();
        ASSERT_TRUE(card->isVisible());
        QWidget* start = nullptr;
        // Takes the first visible sidebar widget that Tab can reach. Hidden ones and those that
        // only take the focus by click would break the walk at its start.
        for (auto* candidate : shell->widget(0)->findChildren<QWidget*>())
            if (!start && candidate->isVisible() && candidate->focusPolicy() & Qt::TabFocus) start = candidate;
        ASSERT_TRUE(start);
        start->setFocus(Qt::TabFocusReason);
        std::vector<QWidget*> stops;
        // The walk ends when the focus is back at the start or lost. The limit of 300 stops keeps
        // a Tab order that never returns there from hanging the test.
        for (int i = 0; i < 300; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QWidget* now = QApplication::focusWidget();
            if (!now || now == start) break;
            stops.push_back(now);
        }
        std::vector<std::string> trail;
        for (auto* stop : stops)
            trail.push_back(stop->metaObject()->className() + std::string(" ") + stop->objectName().toStdString());
        const std::string said = ::testing::PrintToString(trail);
        // Gives a stop's position by object name, or -1 when Tab never reached it.
        const auto at = [&](const char* name) {
            const auto found = std::find_if(stops.begin(), stops.end(), [&](QWidget* w) { return w->objectName() == name; });
            return found == stops.end() ? -1 : static_cast<int>(found - stops.begin());
        };
        // If Put Back is stop 7, Show in Trash must be 8 and the dismiss button 9, and from 10 on
        // nothing may belong to the page.
        const int putBack = at("toast-put-back");
        ASSERT_GE(putBack, 0) << said;
        EXPECT_EQ(at("toast-show-in-trash"), putBack + 1) << said;
        EXPECT_EQ(at("toast-dismiss"), putBack + 2) << said;
        // Nothing of the page under the toast comes after it: the toast is the page's last stop.
        const auto onPage = [&](QWidget* w) { return column->isAncestorOf(w) && !card->isAncestorOf(w); };
        for (std::size_t i = static_cast<std::size_t>(putBack) + 3; i < stops.size(); ++i)
            EXPECT_FALSE(onPage(stops[i])) << "after the toast Tab went back to the page: " << said;
        // The stop just before the toast must be on the page, but only if the page has stops at
        // all. A page without one has the toast directly after the sidebar.
        if (putBack > 0 && std::any_of(stops.begin(), stops.end(), onPage)) {
            EXPECT_TRUE(onPage(stops[static_cast<std::size_t>(putBack - 1)])) << said;
        }
    }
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
    // The window has gone first because it was built on the model's features. A scan still running
    // is given time to end before the model goes too.
    waitUntil([&] { return !model->scanController().isScanning(); }, 30'000);
    model.reset();
    make();
    auto& shown = open();
    // The second model finds the folder in the store that was kept, so the first-run screen is
    // skipped.
    EXPECT_FALSE(shown.showsOnboarding());

    for (const auto item : {NavigationItem::docker, NavigationItem::activity, NavigationItem::developerData}) {
        model->navigation().setSidebarSelection(item);
        EXPECT_EQ(shown.currentPage(), shown.page(item));
        auto* current = shown.sidebar()->list()->currentItem();
        ASSERT_NE(current, nullptr);
        // Each row carries its navigation item as a number under Qt::UserRole. This is what ties a
        // row to a page, not its position or its text.
        EXPECT_EQ(current->data(Qt::UserRole).toInt(), static_cast<int>(item));
    }
    // Worktrees has no row: the Projects page, with the Projects row lit.
    model->navigation().setSidebarSelection(NavigationItem::worktrees);
    EXPECT_EQ(shown.currentPage(), shown.page(NavigationItem::overview));
    EXPECT_EQ(shown.sidebar()->list()->currentItem()->data(Qt::UserRole).toInt(), static_cast<int>(NavigationItem::overview));

    // Clicking a row selects its item in the model.
    for (int row = 0; row < shown.sidebar()->list()->count(); ++row) {
        // Making a row the current one has the same effect on the selection as a click, and the
        // model must follow. The row is found by its item, so the order of the rows does not
        // matter here.
        auto* entry = shown.sidebar()->list()->item(row);
        if (entry->data(Qt::UserRole).toInt() == static_cast<int>(NavigationItem::apps))
            shown.sidebar()->list()->setCurrentItem(entry);
    }
    EXPECT_EQ(model->navigation().sidebarSelection(), NavigationItem::apps);
}

// The colour painted in a row's padding, clear of its symbol, label and badge.
QColor rowBackground(QListWidget& list, QListWidgetItem* entry)
{
    // The row's rectangle is relative to the viewport and is moved to the list's own coordinates,
    // which are also those of the picture. The picture is taken from the window, so whatever is
    // painted beneath the list is in it as well. The point lies an eighth of the row's width right
    // of its centre, 25 pixels in a row of 200, and 4 pixels below its top.
    const QRect rect = list.visualItemRect(entry).translated(list.viewport()->pos());
    const QImage image = list.window()->grab(QRect(list.mapTo(list.window(), QPoint()), list.size())).toImage();
    return image.pixelColor(rect.center().x() + rect.width() / 8, rect.top() + 4);
}

TEST_F(ShellTest, TheRowOfThePageOnShowIsHighlightedWhereverTheNavigationCameFrom)
{
    make();
    auto& shown = open();
    chooseCode(shown);
    auto& list = *shown.sidebar()->list();
    // Maps each navigation item to its row. Rows that cannot be selected stand for no page and are
    // left out, both here and in the colour comparison below.
    std::map<int, QListWidgetItem*> rows;
    for (int row = 0; row < list.count(); ++row)
        if (list.item(row)->flags() & Qt::ItemIsSelectable) rows[list.item(row)->data(Qt::UserRole).toInt()] = list.item(row);

    // chosen is what the model is told, lit the row that should show it. They differ only for
    // Worktrees.
    struct Case {
        NavigationItem chosen;
        NavigationItem lit;
    };
    // Set on the model as the menus, shortcuts and page actions do; Worktrees lights Projects.
    for (const auto& [chosen, lit] : {Case{NavigationItem::docker, NavigationItem::docker},
                                      Case{NavigationItem::activity, NavigationItem::activity},
                                      Case{NavigationItem::worktrees, NavigationItem::overview},
                                      Case{NavigationItem::myComputer, NavigationItem::myComputer},
                                      Case{NavigationItem::smartCare, NavigationItem::smartCare}}) {
        model->navigation().setSidebarSelection(chosen);
        QCoreApplication::processEvents();
        const auto selected = list.selectedItems();
        // Exactly one row may be selected. A highlight left behind on the former row would make it
        // two.
        ASSERT_EQ(selected.size(), 1) << navigation::rawValue(chosen);
        EXPECT_EQ(selected.front(), rows.at(static_cast<int>(lit))) << navigation::rawValue(chosen);
        // Painted too, whether or not the list has the keyboard focus.
        const QColor litColor = rowBackground(list, rows.at(static_cast<int>(lit)));
        // The lit row's colour is compared with that of every other row and not with a named
        // colour, so the check holds for any theme.
        for (const auto& [item, entry] : rows) {
            if (item == static_cast<int>(lit)) continue;
            const QColor other = rowBackground(list, entry);
            EXPECT_NE(litColor.rgba(), other.rgba()) << navigation::rawValue(chosen) << " against row " << item;
        }
    }
}

TEST_F(ShellTest, SidebarRowsAndBadges)
{
    make();
    auto& shown = open();
    chooseCode(shown);
    auto& sidebar = *shown.sidebar();
    for (const auto& group : navigation::groups())
        for (const auto item : group.items) {
            // The rows are found by their accessibility identifier, which the sidebar uses as the
            // object name too.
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
    // Nothing to count gives no badge, and a negative count is treated like zero. From 1 on the
    // number itself is shown.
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
    // The used part is total less available, divided by total. 999 free of 10,000 leaves 9,001
    // used, so 0.9001, just past the limit of 0.9 where the bar turns to the danger colour. More
    // available than total must not wrap round in the unsigned subtraction, and a total of 0 must
    // not be divided by; both give 0.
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
        // Both colours are checked, so a bar in some third colour fails too.
        EXPECT_EQ(VolumeFooter::barColor(fraction) == KVKindColor::danger, test.danger) << fraction;
        EXPECT_EQ(VolumeFooter::barColor(fraction) == KVColor::accent, !test.danger) << fraction;
    }

    // The same odd reading, more available than total, now goes through the model into the real
    // footer, which must show 0 used and an empty bar.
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
    // Made without a volume, so the model's reader has nothing to tell and the storage block stays
    // hidden. It is not shown with zeros.
    make();
    auto& shown = open();
    chooseCode(shown);
    EXPECT_TRUE(shown.sidebar()->footer()->storageBlock()->isHidden());
}

// What the model could not do reaches the user as the window's alert, over the first-run screen
// too. OK clears the error; an error cleared elsewhere takes the alert away; the next error shows
// again.
TEST_F(ShellTest, AModelErrorIsShownUntilTheUserDismissesIt)
{
    make();
    auto& shown = open();
    ASSERT_TRUE(shown.showsOnboarding());
    // Asks for the pointer first, since there may be no alert before the first error.
    auto alertShown = [&] { return shown.attentionAlert() && shown.attentionAlert()->isVisible(); };
    EXPECT_FALSE(alertShown());

    const std::string noTerminal = "Korvane couldn't find a terminal app installed on this computer.";
    model->feedback().setErrorMessage(noTerminal);
    ASSERT_TRUE(waitUntil(alertShown));
    // The pointer is kept and read again for the second error, so the test relies on the window
    // using one alert again and not making a new one each time.
    auto* alert = shown.attentionAlert();
    EXPECT_EQ(alert->windowTitle(), "Korvane needs attention");
    EXPECT_EQ(alert->informativeText(), QString::fromStdString(noTerminal));
    ASSERT_EQ(alert->buttons().size(), 1);
    desktop::testing::buttonTitled(alert, "OK")->click();
    // The click has already cleared the error in the model by the time it returns. Only the
    // alert's disappearance is waited for.
    EXPECT_FALSE(model->feedback().errorMessage());
    EXPECT_TRUE(waitUntil([&] { return !alertShown(); }));

    model->feedback().setErrorMessage(std::string(ReliefTexts::busy));
    ASSERT_TRUE(waitUntil(alertShown));
    EXPECT_EQ(alert->informativeText(), QString::fromUtf8(ReliefTexts::busy));
    // Clears the error from the model's side, without a button being pressed. The alert must go by
    // itself.
    model->feedback().setErrorMessage(std::nullopt);
    EXPECT_TRUE(waitUntil([&] { return !alertShown(); }));
}

// A first start on a disk without room: the history can't even be made, so a review is refused.
// The alert says so and offers Free Space Now, which opens; an error that has nothing to do with
// room offers nothing.
TEST_F(ShellTest, OnADiskWithNoRoomTheAlertOffersFreeSpaceNow)
{
    // The small disk is mounted over the test's home and hides what SetUp() made there, so both
    // folders are created again on it. It holds 8 * 1024 * 1024 bytes, little enough to fill
    // quickly.
    korvane::testing::SmallDisk disk{home().string(), 8 * 1024 * 1024};
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs is not allowed here";
    fs::create_directories(home() / "code");
    fs::create_directories(home() / ".local/share");
    // The home and data variables point to the small disk, so that anything which looks them up
    // lands there and not in the real home of whoever runs the test.
    korvane::testing::ScopedEnvironment homeVariable{"HOME", home().string()};
    korvane::testing::ScopedEnvironment dataVariable{"XDG_DATA_HOME", (home() / ".local/share").string()};
    // The disk is filled after the folders are made and before the model is. The other way round,
    // the folders could not be created, or the history might still find room.
    ASSERT_EQ(disk.fill(), 0u);
    make();
    auto& shown = open();
    auto alertShown = [&] { return shown.attentionAlert() && shown.attentionAlert()->isVisible(); };

    // A project record made by hand is enough to ask for a review, so no folder has to be chosen
    // or scanned on the full disk.
    records::ProjectRecord project;
    project.id = code().path();
    project.path = code();
    model->cleanup().buildPlans({project}, records::CleanupMode::trash);
    // The wait is for the alert and for the offer with it. If it runs out, the message tells which
    // error did arrive, or that there was none.
    ASSERT_TRUE(waitUntil([&] { return alertShown() && model->feedback().errorOffersFreeSpace(); }, 30'000))
        << (model->feedback().errorMessage() ? *model->feedback().errorMessage() : std::string("no error"));
    EXPECT_EQ(*model->feedback().errorMessage(),
              "Korvane can't open its history database (the disk that holds it is full), so it won't change files "
              "without keeping a receipt. Free some space, then try again.");
    auto* offer = desktop::testing::buttonTitled(shown.attentionAlert(), QStringLiteral("Free Space Now\u2026"));
    ASSERT_TRUE(offer);
    desktop::testing::keepScreens(shown, "attention-alert-full-disk");
    offer->click();
    // Taking the offer also counts as having seen the error: it is cleared at once, and the alert
    // gives way to the relief screen.
    EXPECT_FALSE(model->feedback().errorMessage());
    EXPECT_TRUE(waitUntil([&] { return model->relief().isPresented() && !alertShown(); }));

    // The relief screen is closed before the next error, which has nothing to do with room and
    // must come with a single button.
    model->relief().setPresented(false);
    const std::string noTerminal = "Korvane couldn't find a terminal app installed on this computer.";
    model->feedback().setErrorMessage(noTerminal);
    ASSERT_TRUE(waitUntil(alertShown));
    EXPECT_FALSE(desktop::testing::buttonTitled(shown.attentionAlert(), QStringLiteral("Free Space Now\u2026")));
    EXPECT_EQ(shown.attentionAlert()->buttons().size(), 1);
}

// The alert is a dialog of the design, in both themes, that the keyboard answers: OK has the
// focus, Return takes it, Escape dismisses it too; either way the error has been seen.
TEST_F(ShellTest, TheAttentionAlertIsTheDesignsAndAnswersTheKeyboard)
{
    desktop::testing::ThemeScope theme;
    make();
    auto& shown = open();
    const std::string noTerminal = "Korvane couldn't find a terminal app installed on this computer.";
    model->feedback().setErrorMessage(noTerminal);
    ASSERT_TRUE(waitUntil([&] { return shown.attentionAlert() && shown.attentionAlert()->isVisible(); }));
    desktop::testing::expectAlert(shown.attentionAlert(), {"Korvane needs attention", QString::fromStdString(noTerminal), {"OK"}, "OK"});
    desktop::testing::expectAlertFollowsTheme(shown.attentionAlert(), theme);
    // The key goes to whichever widget has the focus, not to the button by name. That way the test
    // also proves that OK has the focus when the alert opens.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(model->feedback().errorMessage());
    EXPECT_TRUE(waitUntil([&] { return !shown.attentionAlert()->isVisible(); }));

    model->feedback().setErrorMessage(std::string(ReliefTexts::busy));
    // The alert must be ready for keys again, not just have its text, or Escape could go to a
    // widget outside it.
    ASSERT_TRUE(desktop::testing::alertReady(shown.attentionAlert()));
    EXPECT_EQ(shown.attentionAlert()->informativeText(), QString::fromUtf8(ReliefTexts::busy));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(model->feedback().errorMessage());
    EXPECT_TRUE(waitUntil([&] { return !shown.attentionAlert()->isVisible(); }));
}

// Coming back to Korvane from another application looks for agent worktree folders again: one
// made meanwhile is scanned too. Losing the focus looks for nothing.
TEST_F(ShellTest, ReturningToKorvaneFindsANewAgentFolder)
{
    // The agent folder is created only after the first scan is over, so that scan could not have
    // found it. It can join the locations only by being looked for again.
    make();
    auto& shown = open();
    chooseCode(shown);
    const auto agentFolder = home() / ".codex/worktrees";
    fs::create_directories(agentFolder);
    // Paths are compared in their standardized form, so a different spelling of the same folder
    // still counts.
    auto scansAgentFolder = [&] {
        const auto& locations = model->scanController().folders().locations();
        return std::any_of(locations.begin(), locations.end(),
                           [&](const FileURL& url) { return url.standardized().path() == agentFolder.string(); });
    };

    // The signal is emitted by hand, as a test cannot rely on the desktop to switch applications.
    // Events are then processed, to give a wrongly started search the chance to show itself.
    emit qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    QCoreApplication::processEvents();
    EXPECT_FALSE(scansAgentFolder());

    emit qGuiApp->applicationStateChanged(Qt::ApplicationActive);
    ASSERT_TRUE(waitUntil(scansAgentFolder));
    // The toast is asserted first, because its title is read through the optional on the next
    // line.
    ASSERT_TRUE(model->feedback().toast());
    EXPECT_EQ(model->feedback().toast()->title, "Now scanning Codex worktrees too.");
}

TEST_F(ShellTest, RingFractionByPhase)
{
    using Phase = LiveScanStatus::Phase;
    struct Case {
        Phase phase;
        std::optional<double> fraction;
    };
    // The fraction is the number done divided by the total, held at 1: 1 of 4 gives 0.25, and 7 of
    // 4 would be 1.75 but gives 1.0. A total of 0 gives no fraction, so nothing is divided by it.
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

    // By now the first scan's checkmark has been waited out. Were it still showing, the next wait
    // would succeed at once without the new scan having ended.
    control.scanButton()->click();
    ASSERT_TRUE(waitUntil([&] { return control.showsDone(); }, 30'000));
    EXPECT_FALSE(control.capsule()->isVisible());
    EXPECT_TRUE(control.scanButton()->isVisible());
    // The checkmark leaves by itself; how long it stays is the control's constant, not a timing here.
    ASSERT_TRUE(waitUntil([&] { return !control.showsDone(); }, 5'000));
    // The constant is in milliseconds and well below the 5,000 allowed above, so a slow machine
    // does not fail the wait.
    EXPECT_EQ(ScanToolbarControl::doneMilliseconds, 1'400);
}

// Goes through the menus in one sitting: the titles and shortcuts, the scan commands before,
// during and after a scan, then the page, inspector, Find and grouping items. Each part starts
// from the state the one before it left, so their order matters.
TEST_F(ShellTest, MenusFollowTheModel)
{
    make();
    auto& shown = open();
    auto& commands = shown.commands();
    using M = MenuCommand;
    auto* bar = shown.menuBar();
    QStringList titles;
    // The ampersand marks the menu's access key and is not part of what the user reads. It is
    // removed from a copy, so the action keeps it.
    for (auto* action : bar->actions()) titles << action->text().remove('&');
    EXPECT_EQ(titles, QStringList({"File", "Edit", "View", "Worktree", "Window", "Help"}));
    ASSERT_NE(shown.findChild<QMenu*>("menu-window"), nullptr);
    EXPECT_EQ(shown.menu("Window"), shown.findChild<QMenu*>("menu-window"));
    // The View menu lists the pages with their Ctrl digits, in the sidebar's order.
    QStringList pages;
    for (auto* action : shown.menu("View")->actions())
        if (action->objectName().startsWith("menu-page-")) pages << action->text() + " " + action->shortcut().toString();
    EXPECT_EQ(pages, QStringList({"My Computer Ctrl+1", "Smart Care Ctrl+2", "Projects Ctrl+3", "Developer Data Ctrl+4",
                                  "Docker Ctrl+5", "Apps Ctrl+6", "Activity Ctrl+7"}));
    EXPECT_TRUE(shown.menu("Worktree")->actions().contains(commands.action(M::reviewCleanup)));
    EXPECT_EQ(commands.action(M::reviewCleanup)->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Delete));

    // No folder yet: nothing to scan or find.
    EXPECT_FALSE(commands.action(M::scanProjects)->isEnabled());
    EXPECT_FALSE(commands.action(M::find)->isEnabled());
    EXPECT_FALSE(commands.action(M::cancelScan)->isEnabled());
    chooseCode(shown);
    EXPECT_TRUE(commands.action(M::scanProjects)->isEnabled());
    EXPECT_TRUE(commands.action(M::find)->isEnabled());
    // Triggering the action starts the scan before it returns, so the model and both menu items
    // can be checked right away, without a wait.
    commands.action(M::scanProjects)->trigger();
    EXPECT_TRUE(model->scanController().isScanning());
    EXPECT_FALSE(commands.action(M::scanProjects)->isEnabled());
    EXPECT_TRUE(commands.action(M::cancelScan)->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return !model->scanController().isScanning(); }, 30'000));
    EXPECT_FALSE(commands.action(M::cancelScan)->isEnabled());
    // An empty folder: nothing dormant to clean up.
    EXPECT_EQ(commands.action(M::cleanUpDormant)->text(), "Clean Up Dormant Worktrees…");
    EXPECT_FALSE(commands.action(M::cleanUpDormant)->isEnabled());

    // Pages, the inspector item and Find.
    commands.pageAction(NavigationItem::myComputer)->trigger();
    EXPECT_EQ(model->navigation().sidebarSelection(), NavigationItem::myComputer);
    EXPECT_FALSE(commands.action(M::inspector)->isEnabled());
    // The request is a counter, not a flag, so asking for the search field twice can be told apart
    // from asking once. From My Computer, Find must also switch to the worktree list first.
    const auto request = model->navigation().searchFocusRequest();
    commands.action(M::find)->trigger();
    EXPECT_TRUE(model->navigation().isShowingWorktreeTable());
    EXPECT_EQ(model->navigation().searchFocusRequest(), request + 1);
    EXPECT_TRUE(commands.action(M::inspector)->isEnabled());
    EXPECT_EQ(commands.action(M::inspector)->text(), "Hide Inspector");
    commands.action(M::inspector)->trigger();
    EXPECT_FALSE(model->navigation().isInspectorPresented());
    EXPECT_EQ(commands.action(M::inspector)->text(), "Show Inspector");
    // The map is still the Projects page but shows no worktree table, and that alone is enough to
    // disable the inspector item.
    model->navigation().setProjectsViewMode(KVViewMode::map);
    EXPECT_FALSE(commands.action(M::inspector)->isEnabled());
    commands.pageAction(NavigationItem::activity)->trigger();
    // Activity has its own search field, so Find leaves the page where it is.
    commands.action(M::find)->trigger();
    EXPECT_EQ(model->navigation().sidebarSelection(), NavigationItem::activity);

    commands.action(M::grouping)->trigger();
    EXPECT_EQ(model->workspaceFeature().worktreeGrouping(), WorktreeGrouping::repository);
    EXPECT_EQ(commands.action(M::grouping)->text(), "Stop Grouping by Repository");
    // The grouping is stored as well as applied, so it can be there on the next run.
    EXPECT_EQ(defaults->stringValue(WorkspaceFeature::groupingKey), "repository");
}

TEST_F(ShellTest, HelpItemsOpenTheWebsiteAndTheFeedbackMail)
{
    make();
    std::vector<QUrl> opened;
    // A separate set of commands is given a function that only records the URLs, so the test opens
    // neither a browser nor a mail program.
    MenuCommands commands({model->navigation(), model->scanFeature(), model->workspaceFeature(), model->reliefFeature()},
                          [&](const QUrl& url) { opened.push_back(url); });
    commands.action(MenuCommand::website)->trigger();
    commands.action(MenuCommand::sendFeedback)->trigger();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], QUrl("https://korvane.dev/help"));
    EXPECT_EQ(opened[1].scheme(), "mailto");
    // The version is joined to the text by the preprocessor and must appear in the mail after
    // percent-decoding, which turns the encoded space back into a plain one.
    EXPECT_TRUE(QUrl::fromPercentEncoding(opened[1].toEncoded()).contains("Korvane " KORVANE_VERSION));
}

TEST_F(ShellTest, PageTitleAndLineFollowTheSelection)
{
    make();
    auto& shown = open();
    chooseCode(shown);
    // Worktrees has no title of its own and shows the one of Projects.
    model->navigation().select(NavigationItem::worktrees);
    EXPECT_EQ(shown.pageTitle()->text(), "Projects");
    // Only the start is compared, as what follows depends on how long ago the scan ended.
    EXPECT_TRUE(shown.pageSubtitle()->text().startsWith("code · Scanned "));
    model->navigation().setSidebarSelection(NavigationItem::activity);
    EXPECT_EQ(shown.pageTitle()->text(), "Activity");
    EXPECT_EQ(shown.pageSubtitle()->text(), "No cleanups yet");
    // Care is switched off before its page is opened, so the line is right from the moment the
    // page shows.
    model->settings().care().setSmartScan(false);
    model->navigation().setSidebarSelection(NavigationItem::smartCare);
    EXPECT_EQ(shown.pageSubtitle()->text(), "Off");
    // The disk is fine: no free-space button.
    EXPECT_FALSE(shown.freeSpaceButton()->isVisible());
}

// Free Space Now stays a menu command with the disk fine, when the toolbar offers no button.
TEST_F(ShellTest, FreeSpaceNowIsInTheWindowMenuWhateverTheDiskSays)
{
    make();
    auto& shown = open();
    chooseCode(shown);
    EXPECT_FALSE(shown.freeSpaceButton()->isVisible()) << "a roomy disk";
    QAction* item = nullptr;
    // The item is found by the text the user reads, within the Window menu itself, so moving it to
    // another menu fails the test.
    for (auto* action : shown.menu("Window")->actions())
        if (action->text() == "Free Space Now…") item = action;
    ASSERT_NE(item, nullptr);
    EXPECT_TRUE(item->isEnabled());
    EXPECT_EQ(item->shortcut(), QKeySequence("Ctrl+Shift+F"));
    item->trigger();
    EXPECT_TRUE(waitUntil([&] { return model->relief().isPresented(); }));
}

// The settings window names the tray where a Mac says menu bar, in its section and its switches.
TEST_F(ShellTest, SettingsWindowSaysTrayNotMenuBar)
{
    // No folder is chosen here: the settings open from the menu on the first-run screen too.
    make();
    auto& shown = open();
    shown.commands().action(MenuCommand::settings)->trigger();
    auto& settings = shown.settingsWindow();
    QStringList shownTexts;
    // Plain labels, the design's own text widgets and buttons each hold their text in their own
    // way, so all three kinds are gathered before looking for the wrong word.
    for (auto* label : settings.findChildren<QLabel*>()) shownTexts << label->text();
    for (auto* text : settings.findChildren<KVText*>()) shownTexts << text->shownText();
    for (auto* button : settings.findChildren<QAbstractButton*>()) shownTexts << button->text();
    for (const auto& text : shownTexts) EXPECT_FALSE(text.contains("menu bar", Qt::CaseInsensitive)) << text.toStdString();
    EXPECT_TRUE(shownTexts.contains("Tray"));
    // The switches' object names keep "menu-bar". Only the text shown says tray.
    EXPECT_EQ(settings.toggle("settings-menu-bar")->text(), "Show Korvane in the tray");
    EXPECT_EQ(settings.toggle("settings-pins-free-space")->text(), "Show free space in the tray all the time");
}

TEST_F(ShellTest, SettingsWindowEditsTheStoredPreferences)
{
    // Stored before the model is made, so that the settings read it as they start.
    defaults->setDouble("Korvane.criticalThresholdGB", 7.5);
    make();
    auto& settings = openSettings();
    ASSERT_TRUE(settings.isVisible());
    EXPECT_EQ(settings.size(), QSize(540, 600));
    // Equal minimum and maximum sizes mean that the user cannot resize the window.
    EXPECT_EQ(settings.minimumSize(), settings.maximumSize());
    QStringList tabs;
    for (int i = 0; i < settings.tabs()->count(); ++i) tabs << settings.tabs()->tabText(i);
    EXPECT_EQ(tabs, QStringList({"General", "Disk", "Safety", "About"}));
    EXPECT_EQ(window->commands().action(MenuCommand::settings)->shortcut(), QKeySequence("Ctrl+,"));

    // A stored fraction shows whole gigabytes.
    EXPECT_EQ(settings.criticalStepper()->valueText()->text(), "7 GB");

    // Watching off: the switches that depend on it turn off, and keep their values.
    auto* watches = settings.toggle("settings-watches-disk");
    auto* prunes = settings.toggle("settings-auto-prunes");
    ASSERT_TRUE(watches && prunes);
    EXPECT_TRUE(prunes->isChecked());
    watches->click();
    // The switch is written to the store at once, with no button to apply it. The dependent
    // switches are only disabled: the prune switch stays checked, so turning watching on again
    // brings back what the user had.
    EXPECT_EQ(defaults->boolValue("Korvane.watchesDisk"), false);
    EXPECT_FALSE(prunes->isEnabled());
    EXPECT_TRUE(prunes->isChecked());
    EXPECT_FALSE(settings.toggle("settings-opens-at-login")->isEnabled());
    EXPECT_FALSE(settings.toggle("settings-pins-free-space")->isEnabled());
    EXPECT_FALSE(settings.lowStepper()->isEnabled());
    // The badge does not depend on the disk watch, nor on background measuring further down.
    EXPECT_TRUE(settings.toggle("settings-cleanup-badge")->isEnabled());
    watches->click();
    EXPECT_EQ(defaults->boolValue("Korvane.watchesDisk"), true);
    EXPECT_TRUE(prunes->isEnabled());
    EXPECT_TRUE(settings.lowStepper()->isEnabled());

    // Background measuring off: reminders wait for it, the launcher badge does not.
    settings.toggle("settings-smart-scan")->click();
    EXPECT_EQ(defaults->boolValue("Korvane.smartScan"), false);
    EXPECT_FALSE(settings.toggle("settings-cleanup-reminders")->isEnabled());
    EXPECT_TRUE(settings.toggle("settings-cleanup-badge")->isEnabled());

    // The steppers and their coupling, stored as they go.
    auto* low = settings.lowStepper();
    auto* critical = settings.criticalStepper();
    EXPECT_TRUE(settings.resetButton()->isEnabled()); // 20 and 7.5
    settings.resetButton()->click();
    // Low was 20 already: only the critical one is written.
    EXPECT_FALSE(defaults->contains("Korvane.lowThresholdGB"));
    EXPECT_EQ(defaults->doubleValue("Korvane.criticalThresholdGB"), 8);
    EXPECT_FALSE(settings.resetButton()->isEnabled());
    // Low goes from its default of 20 to 25, one step of 5.
    low->upButton()->click();
    EXPECT_EQ(defaults->doubleValue("Korvane.lowThresholdGB"), 25);
    EXPECT_EQ(low->valueText()->text(), "25 GB");
    EXPECT_TRUE(settings.resetButton()->isEnabled());
    // 22 plus one step is 23, still below the low threshold of 25, so low does not move.
    model->settings().setCriticalThresholdGB(22);
    critical->upButton()->click();
    EXPECT_EQ(model->settings().criticalThresholdGB(), 23);
    EXPECT_EQ(model->settings().lowThresholdGB(), 25);
    // From 23 the three clicks give 24, 25 and 26. The last one passes 25 and takes low along to
    // 26, so critical never stands above low.
    for (int i = 0; i < 3; ++i) critical->upButton()->click();
    // Raising the critical one past the low one drags it along; it then steps from there.
    EXPECT_EQ(model->settings().lowThresholdGB(), 26);
    EXPECT_EQ(low->valueText()->text(), "26 GB");
    low->upButton()->click();
    EXPECT_EQ(defaults->doubleValue("Korvane.lowThresholdGB"), 31);
    // Going down, low passes 26, 21, 16, 11 and 6 and stops at 5 after six clicks, and the other
    // four change nothing. Critical, at 26 before, is pulled down with it to 5, so the coupling
    // works in both directions.
    for (int i = 0; i < 10; ++i) low->downButton()->click();
    EXPECT_EQ(model->settings().lowThresholdGB(), 5);
    EXPECT_EQ(model->settings().criticalThresholdGB(), 5);
    EXPECT_FALSE(low->downButton()->isEnabled());
    settings.resetButton()->click();
    EXPECT_EQ(model->settings().lowThresholdGB(), 20);
    EXPECT_EQ(model->settings().criticalThresholdGB(), 8);

    // The appearance picker stores the raw value.
    settings.appearancePicker()->activated(2);
    EXPECT_EQ(defaults->stringValue("Korvane.appearance"), "dark");
    EXPECT_EQ(model->settings().appearance(), AppSettings::Appearance::dark);

    // One folder: it cannot be removed.
    auto* remove = settings.locationsList()->findChild<QToolButton*>("settings-location-remove");
    ASSERT_NE(remove, nullptr);
    EXPECT_FALSE(remove->isEnabled());
    EXPECT_EQ(remove->toolTip(), "Korvane needs at least one folder");

    // About: the version from the build, the package manager's updates, feedback through the menu command.
    window->commands().action(MenuCommand::about)->trigger();
    // The menu's About item leads to the settings window's own tab, not to a separate dialog.
    EXPECT_EQ(settings.tabs()->currentIndex(), int(SettingsWindow::about));
    EXPECT_EQ(settings.findChild<KVText*>("settings-version")->text(),
              QString::fromStdString(SettingsPresentation::versionString(KORVANE_VERSION, KORVANE_BUILD)));
    EXPECT_EQ(settings.findChild<KVButton*>("settings-send-feedback")->text(), "Send Feedback…");
}

// Every button Settings shows is the design's capsule, on each tab: none is a push button the
// style draws as stock.
TEST_F(ShellTest, SettingsButtonsAreTheDesignsCapsules)
{
    make();
    auto& settings = openSettings();
    ASSERT_TRUE(settings.isVisible());
    // KVButton is not a QPushButton, so finding none of the latter shows that no stock button has
    // slipped in on any tab, including those not in front.
    EXPECT_TRUE(settings.findChildren<QPushButton*>().isEmpty()) << "no push button drawn by the style";
    const std::vector<std::pair<QString, QString>> buttons{{"settings-add-folder", "Add Folder…"},
                                                           {"settings-reset-thresholds", "Reset to defaults"},
                                                           {"settings-send-feedback", "Send Feedback…"}};
    for (const auto& [name, title] : buttons) {
        auto* button = settings.findChild<KVButton*>(name);
        ASSERT_TRUE(button) << name.toStdString();
        EXPECT_EQ(button->text(), title);
        EXPECT_EQ(button->style(), KVButton::Style::bordered) << name.toStdString();
        // Looks at the button as a screen reader does. A button that paints itself has to announce
        // its role and name, or it would be silent there.
        auto* spoken = QAccessible::queryAccessibleInterface(button);
        ASSERT_TRUE(spoken);
        EXPECT_EQ(spoken->role(), QAccessible::Button) << name.toStdString();
        EXPECT_EQ(spoken->text(QAccessible::Name), title) << name.toStdString();
    }
    // Add Folder… still asks the chooser for more folders.
    const auto asked = chooser->requests().size();
    settings.findChild<KVButton*>("settings-add-folder")->click();
    EXPECT_TRUE(waitUntil([&] { return chooser->requests().size() == asked + 1; }));
}

// The first run's way forward is the design's accent capsule, and Return on it opens the chooser.
TEST_F(ShellTest, FirstRunChooseFoldersIsTheDesignsCapsuleAndTakesReturn)
{
    make();
    auto& shown = open();
    ASSERT_TRUE(shown.showsOnboarding());
    EXPECT_TRUE(shown.onboarding()->findChildren<QPushButton*>().isEmpty()) << "no push button drawn by the style";
    auto* choose = shown.onboarding()->findChild<KVButton*>("choose-projects-folder");
    ASSERT_TRUE(choose);
    EXPECT_EQ(choose->style(), KVButton::Style::prominent);
    EXPECT_EQ(choose->text(), "Choose Folders…");
    shown.activateWindow();
    // The focus is set as Tab would set it, and waited for, since the key press means nothing
    // until the button really has it.
    choose->setFocus(Qt::TabFocusReason);
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == choose; }));
    QTest::keyClick(choose, Qt::Key_Return);
    // The chooser has no answer set, so this only proves that Return asked it, once.
    EXPECT_TRUE(waitUntil([&] { return chooser->requests().size() == 1u; }));
}

TEST_F(ShellTest, SettingsLocationsFollowTheScanner)
{
    fs::create_directories(home() / "more");
    make();
    auto& shown = open();
    chooseCode(shown);
    auto& settings = shown.settingsWindow();
    // The folder is added through the model while the settings window already exists, so the list
    // has to follow without being opened again.
    model->scanFeature().addLocations({FileURL::directory((home() / "more").string())});
    QCoreApplication::processEvents();
    // Looks the buttons up on each call, because the list may replace its rows when the locations
    // change, and old pointers would then be of no use.
    auto live = [&] { return settings.locationsList()->findChildren<QToolButton*>("settings-location-remove"); };
    ASSERT_TRUE(waitUntil([&] { return !model->scanController().isScanning(); }, 30'000));
    ASSERT_EQ(live().size(), 2);
    for (auto* button : live()) {
        EXPECT_TRUE(button->isEnabled());
        EXPECT_EQ(button->toolTip(), "Stop scanning this folder");
    }
    // Removing the second folder leaves one, and its button must turn from enabled to disabled,
    // since the last folder has to stay.
    live()[1]->click();
    ASSERT_TRUE(waitUntil([&] { return !model->scanController().isScanning(); }, 30'000));
    ASSERT_EQ(live().size(), 1);
    EXPECT_FALSE(live()[0]->isEnabled());
}

// Reveal selects the folder itself in the file manager, as the rest of the application does; a folder
// gone from the disk shows the nearest one above it.
TEST_F(ShellTest, SettingsRevealSelectsTheFolderInTheFileManager)
{
    make();
    auto& shown = open();
    chooseCode(shown);
    auto& settings = shown.settingsWindow();
    // Fetched again for each click, for the row may have been made anew in the meantime.
    auto reveal = [&] { return settings.locationsList()->findChild<QToolButton*>("settings-location-reveal"); };
    ASSERT_NE(reveal(), nullptr);
    reveal()->click();
    // The revealer keeps one entry for every request, each a list of paths, so the count shows
    // that one click makes one request.
    ASSERT_EQ(revealer->asked.size(), 1u);
    EXPECT_EQ(revealer->asked[0], std::vector<std::string>{(home() / "code").string()});

    // With the folder gone, the nearest one still on the disk is its parent, the test's home, and
    // the second request must name that. The row itself stays in the list and can still be
    // clicked.
    fs::remove_all(home() / "code");
    reveal()->click();
    ASSERT_EQ(revealer->asked.size(), 2u);
    EXPECT_EQ(revealer->asked[1], std::vector<std::string>{home().string()});
}

// The shell's own window closed with the disk watch on and no tray host: the close says what goes on.
TEST_F(ShellTest, ClosingTheShellWindowSaysWhatGoesOnRunning)
{
    make();
    auto& shown = open();
    chooseCode(shown);
    auto* care = shown.findChild<CareBinding*>("care-binding");
    ASSERT_NE(care, nullptr);
    // The answer is set to no tray host, so the outcome does not depend on the desktop the test
    // runs on. It has to be set before the window closes, as the close is what brings up the
    // notice.
    care->setTrayHostCheck([] { return false; });
    shown.close();
    ASSERT_TRUE(waitUntil([&] { return care->keepsRunningNotice() && care->keepsRunningNotice()->isVisible(); }));
    EXPECT_EQ(care->keepsRunningNotice()->text(), "Korvane keeps watching free space after its window closes.");
}

TEST_F(ShellTest, ASecondStartRaisesTheRunningWindow)
{
    // A bus of the test's own keeps it apart from the session bus, where a running Korvane would
    // already hold the name. Without such a bus the test is skipped.
    desktop::testing::PrivateBus bus;
    if (!bus.isRunning()) GTEST_SKIP() << bus.problem().toStdString();
    make();
    auto& shown = open();
    SingleInstance first(bus.connect());
    ASSERT_EQ(first.claim(), SingleInstance::Role::primary);
    // Connected before the second start claims, so that its request finds the window listening.
    // Closing the window first makes sure that its return is due to that request.
    QObject::connect(&first, &SingleInstance::activationRequested, &shown, &MainWindow::bringForward);
    shown.close();
    EXPECT_FALSE(shown.isVisible());

    // The second start has a connection of its own, as a separate process would. Its claim fails
    // to become primary and asks the first to come forward, which arrives through the event loop
    // and is therefore waited for.
    SingleInstance second(bus.connect());
    EXPECT_EQ(second.claim(), SingleInstance::Role::secondary);
    EXPECT_TRUE(waitUntil([&] { return shown.isVisible(); }));

    // Without a session bus there is nobody to ask: it runs on its own.
    SingleInstance lonely(QDBusConnection(QStringLiteral("no-such-connection")));
    EXPECT_EQ(lonely.claim(), SingleInstance::Role::alone);
}

// The tray popup's Settings… opens the window's own settings window, as the File menu's item does.
TEST_F(ShellTest, TheTrayPopupsSettingsOpensTheSettingsWindow)
{
    make();
    auto& shown = open();
    chooseCode(shown);
    auto* care = shown.findChild<CareBinding*>(QStringLiteral("care-binding"));
    ASSERT_NE(care, nullptr);
    // The popup is shown before its button is looked up and clicked, in the order a user would do
    // it.
    care->tray()->showPopup({});
    auto* settings = care->tray()->popup()->findChild<QAbstractButton*>(QStringLiteral("menu-bar-settings"));
    ASSERT_NE(settings, nullptr);
    settings->click();
    EXPECT_TRUE(waitUntil([&] { return shown.settingsWindow().isVisible(); }));
}

} // namespace
} // namespace korvane::desktop
