// The main window from the keyboard and through what a screen reader asks of it: one Tab order
// per page, F6 and Ctrl+Tab between the sidebar, the page and the inspector, and accessible
// actions that do what a click does.
#include "App/AppModel.hpp"
#include "App/MenuCommands.hpp"
#include "Support/ManualTime.hpp"
#include "Support/QuietModel.hpp"
#include "Support/RecordingRevealer.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVViewModePicker.hpp"
#include "Views/Onboarding/OnboardingView.hpp"
#include "Views/DesignSystem/Charts/BubblePlot.hpp"
#include "Views/Projects/ProjectsMap.hpp"
#include "Views/Projects/ProjectsPage.hpp"
#include "Views/Shell/MainWindow.hpp"
#include "Views/Shell/ScanToolbarControl.hpp"
#include "Views/Settings/SettingsWindow.hpp"
#include "Views/Shell/Sidebar.hpp"
#include "Views/Worktrees/WorktreesTable.hpp"
#include "DesignTesting.hpp"
#include "WorktreeViews/ScannedWorkspace.hpp"

#include "korvane/testing/TemporaryFolder.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QButtonGroup>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabWidget>
#include <QMenuBar>
#include <QMenu>
#include <QAction>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using desktop::testing::waitUntil;
using records::FileURL;

class KeyboardTest : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(home() / ".local/share"); }

    void TearDown() override
    {
        desktop::testing::endWindowOverModel(window, model, pool);
    }

    fs::path home() const { return folder.path() / "home"; }

    void make()
    {
        auto environment = korvane::desktop::testing::quietModelEnvironment(home().string(), &pool);
        environment.folderChooser = chooser;
        environment.revealer = std::make_shared<desktop::testing::RecordingRevealer>();
        model = std::make_unique<AppModel>(std::move(environment));
    }

    MainWindow& open()
    {
        window = std::make_unique<MainWindow>(model->features());
        window->show();
        window->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        return *window;
    }

    // The shell over a scanned folder of two repositories, one with two worktrees.
    MainWindow& openScanned()
    {
        workspace.layOut();
        make();
        auto& shown = open();
        chooser->setAnswer({FileURL::directory(workspace.root().string())});
        shown.onboarding()->chooseButton()->click();
        EXPECT_TRUE(waitUntil([&] { return !shown.showsOnboarding(); }));
        EXPECT_TRUE(waitUntil([&] { return !model->scanController().isScanning() && model->scanController().lastScannedAt(); }, 30'000));
        EXPECT_TRUE(waitUntil([&] { return model->workspaceFeature().snapshot().rows.size() >= 4; }, 30'000));
        return shown;
    }

    // The Projects page as a list with its inspector, in the window `shown`.
    ProjectsPage* showProjectsList(MainWindow& shown)
    {
        model->navigation().setSidebarSelection(NavigationItem::overview);
        model->navigation().setProjectsViewMode(KVViewMode::list);
        model->navigation().setInspectorPresented(true);
        QCoreApplication::processEvents();
        return qobject_cast<ProjectsPage*>(shown.currentPage());
    }

    // The focus widgets one round of Tab (or Shift+Tab) visits, starting from the focused one.
    QList<QWidget*> tabRound(bool forward = true)
    {
        // What the page let go of is gone before Tab looks for it.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QList<QWidget*> visited;
        auto* start = QApplication::focusWidget();
        for (int step = 0; step < 200; ++step) {
            QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : window.get(),
                            forward ? Qt::Key_Tab : Qt::Key_Backtab);
            auto* now = QApplication::focusWidget();
            if (visited.contains(now)) break;
            visited << now;
            if (now == start) break;
        }
        return visited;
    }

    korvane::testing::TemporaryFolder folder;
    desktop::testing::ScannedWorkspace workspace;
    QThreadPool pool;
    std::shared_ptr<FakeFolderChooser> chooser = std::make_shared<FakeFolderChooser>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
};

QString nameOf(QWidget* widget)
{
    if (!widget) return QStringLiteral("(none)");
    auto* accessible = QAccessible::queryAccessibleInterface(widget);
    const QString name = accessible ? accessible->text(QAccessible::Name) : QString();
    return QString::fromLatin1(widget->metaObject()->className()) + QStringLiteral(" '") + widget->objectName() +
           QStringLiteral("' \"") + name + QStringLiteral("\"");
}

std::string describe(const QList<QWidget*>& widgets)
{
    QStringList lines;
    for (auto* widget : widgets) lines << nameOf(widget);
    return lines.join(QStringLiteral("\n")).toStdString();
}

// A name a listener hears: the stop's own, or for a chart the names of all the parts it is read by.
bool isNamed(QAccessibleInterface* accessible)
{
    if (!accessible->text(QAccessible::Name).trimmed().isEmpty()) return true;
    if (accessible->childCount() == 0) return false;
    for (int index = 0; index < accessible->childCount(); ++index) {
        auto* child = accessible->child(index);
        if (!child || child->text(QAccessible::Name).trimmed().isEmpty()) return false;
    }
    return true;
}

// Where `widget` or the stop inside it comes in `round`; -1 when Tab never reached it.
qsizetype placeOf(const QList<QWidget*>& round, const QWidget* widget)
{
    for (qsizetype index = 0; index < round.size(); ++index)
        if (round[index] == widget || (widget && widget->isAncestorOf(round[index]))) return index;
    return -1;
}

// Every page of the sidebar: one round of Tab from the Scan button passes the sidebar, then every
// control the page shows that takes the keyboard, each with a name a listener can use, and comes
// back to Scan; Shift+Tab goes the same round backwards.
TEST_F(KeyboardTest, EveryPageHasOneTabRoundThroughTheToolbarTheSidebarAndAllItsNamedControls)
{
    auto& shown = openScanned();
    auto* scan = shown.scanControl()->scanButton();
    for (const auto& group : navigation::groups())
        for (const auto item : group.items) {
            model->navigation().setSidebarSelection(item);
            QCoreApplication::processEvents();
            auto* page = shown.currentPage();
            ASSERT_EQ(page, shown.page(item));
            scan->setFocus(Qt::OtherFocusReason);
            const auto round = tabRound();
            const auto label = navigation::rawValue(item);
            ASSERT_FALSE(round.isEmpty()) << label;
            EXPECT_EQ(round.back(), scan) << label << ": the round does not come back to Scan\n" << describe(round);
            EXPECT_EQ(round.front(), shown.sidebar()->list()) << label << ": Scan is not followed by the sidebar\n" << describe(round);
            // Every control of the page that takes Tab is in the round, after the sidebar.
            for (auto* widget : page->findChildren<QWidget*>()) {
                if (!widget->isVisible() || !widget->isEnabled() || !(widget->focusPolicy() & Qt::TabFocus) || widget->focusProxy())
                    continue;
                // A scroll area is passed over: the focus scrolls it to the controls it holds.
                if (widget->metaObject() == &QScrollArea::staticMetaObject) continue;
                // A choice of one among several is one stop, at the chosen one; the arrows move within it.
                if (auto* button = qobject_cast<QAbstractButton*>(widget);
                    button && button->group() && button->group()->exclusive() && !button->isChecked())
                    continue;
                EXPECT_GT(placeOf(round, widget), 0) << label << ": Tab never reaches " << nameOf(widget).toStdString();
            }
            for (auto* stop : round) {
                auto* accessible = QAccessible::queryAccessibleInterface(stop);
                ASSERT_NE(accessible, nullptr);
                EXPECT_TRUE(isNamed(accessible))
                    << label << ": a blank stop " << nameOf(stop).toStdString() << "\n" << describe(round);
            }
            // Backwards: the same stops in the other order.
            scan->setFocus(Qt::OtherFocusReason);
            auto back = tabRound(false);
            std::reverse(back.begin(), back.end());
            back.removeFirst();
            back << scan;
            EXPECT_EQ(back, round) << label << ": Shift+Tab\n" << describe(back);
        }
}

// The Projects page in reading order: the page's own bar before what it shows, the list's search,
// filter, inspector toggle and review before the table, the inspector last; on the map the tiles'
// buttons, the map's own buttons and the folders card with its Add Folder….
TEST_F(KeyboardTest, TheProjectsPageTabsInReadingOrderInTheListAndOnTheMap)
{
    auto& shown = openScanned();
    auto* page = showProjectsList(shown);
    ASSERT_NE(page, nullptr);
    auto* table = page->findChild<WorktreesTable*>(QStringLiteral("worktrees-table"));
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(waitUntil([&] { return table->isVisible(); }));
    const auto named = [&](const char* name) { return page->findChild<QWidget*>(QString::fromLatin1(name)); };
    model->workspaceFeature().setWorktreeSelection({model->workspaceFeature().snapshot().rows.front().id});
    ASSERT_TRUE(waitUntil([&] { return named("worktrees-review")->isEnabled() && named("inspector-review"); }));

    shown.scanControl()->scanButton()->setFocus(Qt::OtherFocusReason);
    auto round = tabRound();
    const QList<QWidget*> listOrder{shown.sidebar()->list(), page->modePicker(), page->headerAddFolderButton(),
                                    named("worktrees-search"), named("worktrees-filter"), named("worktrees-review"),
                                    named("worktrees-inspector-toggle"), table,
                                    named("inspector"), shown.scanControl()->scanButton()};
    qsizetype before = -1;
    for (auto* widget : listOrder) {
        ASSERT_NE(widget, nullptr);
        ASSERT_TRUE(widget->isEnabled()) << nameOf(widget).toStdString();
        const auto at = placeOf(round, widget);
        EXPECT_GT(at, before) << nameOf(widget).toStdString() << " out of order\n" << describe(round);
        before = at;
    }

    // The map: the page's bar, the map card's buttons and its Clean bar, then the folders card.
    model->navigation().setProjectsViewMode(KVViewMode::map);
    QCoreApplication::processEvents();
    ASSERT_TRUE(waitUntil([&] { return page->map()->isVisible(); }));
    shown.scanControl()->scanButton()->setFocus(Qt::OtherFocusReason);
    round = tabRound();
    const QList<QWidget*> mapOrder{shown.sidebar()->list(),        page->modePicker(),
                                   page->headerAddFolderButton(),  page->map()->selectAllIdleButton(),
                                   page->map()->clearButton(),     page->map()->checklistToggle(),
                                   named("projects-add-folder"),   page->map()->cleanButton(),
                                   shown.scanControl()->scanButton()};
    before = -1;
    for (auto* widget : mapOrder) {
        ASSERT_NE(widget, nullptr);
        if (!widget->isEnabled()) continue;
        const auto at = placeOf(round, widget);
        EXPECT_GT(at, before) << nameOf(widget).toStdString() << " out of order\n" << describe(round);
        before = at;
    }
}

// F10 opens the menu bar, as the Linux desktop's windows do; Escape leaves it again.
TEST_F(KeyboardTest, F10OpensTheMenuBar)
{
    auto& shown = openScanned();
    shown.sidebar()->list()->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F10);
    auto* bar = shown.menuBar();
    ASSERT_TRUE(waitUntil([&] { return bar->activeAction() != nullptr; })) << "F10 opened no menu";
    EXPECT_EQ(bar->activeAction(), bar->actions().front());
    auto* open = bar->activeAction()->menu();
    ASSERT_NE(open, nullptr);
    EXPECT_TRUE(waitUntil([&] { return open->isVisible(); })) << "the first menu never showed";
    QTest::keyClick(open, Qt::Key_Escape);
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : bar, Qt::Key_Escape);
    EXPECT_TRUE(waitUntil([&] { return !open->isVisible(); }));
}

// F6 and Ctrl+Tab go sidebar → page → inspector → sidebar, Shift+F6 and Ctrl+Shift+Tab back; the
// page is entered where its focus last was.
TEST_F(KeyboardTest, F6AndControlTabMoveBetweenTheSidebarThePageAndTheInspector)
{
    auto& shown = openScanned();
    auto* page = showProjectsList(shown);
    ASSERT_NE(page, nullptr);
    auto* inspector = page->findChild<QWidget*>(QStringLiteral("inspector"));
    auto* table = page->findChild<WorktreesTable*>(QStringLiteral("worktrees-table"));
    model->workspaceFeature().setWorktreeSelection({model->workspaceFeature().snapshot().rows.front().id});
    ASSERT_TRUE(waitUntil([&] { return inspector->isVisible() && table->isVisible() && page->findChild<QWidget*>("inspector-review"); }));
    auto* sidebar = shown.sidebar()->list();
    const auto area = [&] {
        auto* focus = QApplication::focusWidget();
        if (focus == sidebar) return QStringLiteral("sidebar");
        if (focus && inspector->isAncestorOf(focus)) return QStringLiteral("inspector");
        if (focus && page->isAncestorOf(focus)) return QStringLiteral("page");
        return QStringLiteral("elsewhere: ") + nameOf(focus);
    };

    struct Keys {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool forward;
    };
    for (const auto& [key, modifiers, forward] :
         {Keys{Qt::Key_F6, Qt::NoModifier, true}, Keys{Qt::Key_F6, Qt::ShiftModifier, false},
          Keys{Qt::Key_Tab, Qt::ControlModifier, true}, Keys{Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, false}}) {
        sidebar->setFocus(Qt::OtherFocusReason);
        const QStringList expected = forward ? QStringList{"page", "inspector", "sidebar"} : QStringList{"inspector", "page", "sidebar"};
        for (const auto& next : expected) {
            QTest::keyClick(QApplication::focusWidget(), key, modifiers);
            EXPECT_EQ(area().toStdString(), next.toStdString()) << QKeySequence(key | modifiers).toString().toStdString();
        }
    }

    // Back into the page where the focus was: the table, not the page's first control.
    table->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(table, Qt::Key_F6);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    ASSERT_EQ(area(), QStringLiteral("sidebar"));
    QTest::keyClick(sidebar, Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), table);

    // Without an inspector F6 goes between the sidebar and the page.
    model->navigation().setSidebarSelection(NavigationItem::docker);
    QCoreApplication::processEvents();
    sidebar->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(sidebar, Qt::Key_F6);
    EXPECT_TRUE(shown.currentPage()->isAncestorOf(QApplication::focusWidget())) << nameOf(QApplication::focusWidget()).toStdString();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F6);
    EXPECT_EQ(QApplication::focusWidget(), sidebar);
}

// Entering the sidebar, by F6 or Ctrl+Tab, lands on its list (the current page's row) even when
// the keyboard last left it from the footer; Tab then goes on to the footer.
TEST_F(KeyboardTest, EnteringTheSidebarLandsOnItsListAndTabGoesOnToTheFooter)
{
    auto& shown = openScanned();
    model->navigation().setSidebarSelection(NavigationItem::docker);
    QCoreApplication::processEvents();
    auto* list = shown.sidebar()->list();
    auto* trash = shown.sidebar()->footer()->trashLink();
    // As after a cleanup: the footer offers the Trash.
    trash->setText(QStringLiteral("1 KB in the Trash"));
    trash->show();
    for (const auto& keys : {QKeySequence(Qt::Key_F6), QKeySequence(Qt::CTRL | Qt::Key_Tab)}) {
        list->setFocus(Qt::OtherFocusReason);
        for (int step = 0; step < 10 && QApplication::focusWidget() != trash; ++step) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), trash) << "Tab reaches the footer";
        QTest::keySequence(trash, keys);
        ASSERT_TRUE(shown.currentPage()->isAncestorOf(QApplication::focusWidget())) << nameOf(QApplication::focusWidget()).toStdString();
        QTest::keySequence(QApplication::focusWidget(), keys);
        EXPECT_EQ(QApplication::focusWidget(), list) << keys.toString().toStdString() << ": " << nameOf(QApplication::focusWidget()).toStdString();
        EXPECT_TRUE(list->currentItem() && list->currentItem()->isSelected()) << "on the current page's row";
        EXPECT_EQ(model->navigation().sidebarSelection(), NavigationItem::docker);
        QTest::keyClick(list, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), trash);
    }
}

QAccessibleActionInterface* actionsOf(QAccessibleInterface* accessible)
{
    return accessible ? accessible->actionInterface() : nullptr;
}

// The Map/List picker's segments: the toggle a screen reader offers changes the view, as a click does.
TEST_F(KeyboardTest, ThePickersAccessibleToggleChangesTheView)
{
    auto& shown = openScanned();
    model->navigation().setSidebarSelection(NavigationItem::overview);
    model->navigation().setProjectsViewMode(KVViewMode::map);
    QCoreApplication::processEvents();
    auto* page = qobject_cast<ProjectsPage*>(shown.currentPage());
    ASSERT_NE(page, nullptr);
    auto* picker = page->modePicker();
    struct Case {
        int segment;
        KVViewMode mode;
    };
    for (const auto& [segment, mode] : {Case{1, KVViewMode::list}, Case{0, KVViewMode::map}}) {
        auto* accessible = QAccessible::queryAccessibleInterface(picker->segment(segment));
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::RadioButton) << "segment " << segment;
        auto* actions = actionsOf(accessible);
        ASSERT_NE(actions, nullptr);
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::toggleAction()))
            << actions->actionNames().join(", ").toStdString();
        actions->doAction(QAccessibleActionInterface::toggleAction());
        EXPECT_TRUE(waitUntil([&] { return model->navigation().projectsViewMode() == mode; }))
            << "segment " << segment;
        EXPECT_TRUE(waitUntil([&] { return page->isListMode() == (mode == KVViewMode::list); }));
        EXPECT_TRUE(accessible->state().checked);
        // Pressing the segment that is already chosen keeps it.
        // The press is an animated click: wait until the segment is up again, so it lands in this case.
        actions->doAction(QAccessibleActionInterface::pressAction());
        EXPECT_TRUE(waitUntil([&] { return !picker->segment(segment)->isDown(); }));
        QCoreApplication::processEvents();
        EXPECT_EQ(model->navigation().projectsViewMode(), mode);
    }
}

// The sidebar offers its rows for selection: selecting one by its accessible action shows its page.
TEST_F(KeyboardTest, TheSidebarsRowsAreSelectedThroughTheirAccessibleAction)
{
    auto& shown = openScanned();
    auto* list = QAccessible::queryAccessibleInterface(shown.sidebar()->list());
    ASSERT_NE(list, nullptr);
    const auto rowNamed = [&](const QString& name) -> QAccessibleInterface* {
        for (int index = 0; index < list->childCount(); ++index)
            if (auto* child = list->child(index); child && child->text(QAccessible::Name) == name) return child;
        return nullptr;
    };
    struct Case {
        QString name;
        NavigationItem item;
    };
    for (const auto& [name, item] : {Case{"Docker", NavigationItem::docker}, Case{"Activity", NavigationItem::activity},
                                     Case{"Projects", NavigationItem::overview}}) {
        auto* row = rowNamed(name);
        ASSERT_NE(row, nullptr) << name.toStdString();
        EXPECT_TRUE(row->state().selectable) << name.toStdString();
        auto* actions = actionsOf(row);
        ASSERT_NE(actions, nullptr) << name.toStdString();
        const auto names = actions->actionNames();
        const auto action = names.contains(QAccessibleActionInterface::pressAction()) ? QAccessibleActionInterface::pressAction()
                                                                                     : QAccessibleActionInterface::toggleAction();
        ASSERT_TRUE(names.contains(action)) << names.join(", ").toStdString();
        actions->doAction(action);
        EXPECT_TRUE(waitUntil([&] { return model->navigation().sidebarSelection() == item; })) << name.toStdString();
        EXPECT_EQ(shown.currentPage(), shown.page(item));
        EXPECT_TRUE(rowNamed(name)->state().selected) << name.toStdString();
        // Asked again, the row stays chosen: a page is always on show.
        actions->doAction(action);
        QCoreApplication::processEvents();
        EXPECT_EQ(model->navigation().sidebarSelection(), item) << name.toStdString();
        EXPECT_EQ(shown.sidebar()->list()->selectedItems().size(), 1) << name.toStdString();
    }
}

// The first-run suggestions are buttons: their role says so and their press opens the chooser there.
TEST_F(KeyboardTest, TheFirstRunFoldersArePressableButtons)
{
    fs::create_directories(home() / "Developer");
    fs::create_directories(home() / "Projects");
    make();
    auto& shown = open();
    ASSERT_TRUE(shown.showsOnboarding());
    const auto rows = shown.onboarding()->findChildren<QWidget*>(QRegularExpression(QStringLiteral("^suggested-location-")));
    ASSERT_GE(rows.size(), 2);
    for (auto* row : rows) {
        auto* accessible = QAccessible::queryAccessibleInterface(row);
        ASSERT_NE(accessible, nullptr);
        EXPECT_EQ(accessible->role(), QAccessible::Button) << row->objectName().toStdString();
        EXPECT_TRUE(accessible->text(QAccessible::Name).startsWith("Use the ")) << accessible->text(QAccessible::Name).toStdString();
        EXPECT_TRUE(accessible->text(QAccessible::Description).startsWith("Opens the folder picker at "));
        auto* actions = actionsOf(accessible);
        ASSERT_NE(actions, nullptr) << row->objectName().toStdString();
        ASSERT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
        const auto asked = chooser->requests().size();
        actions->doAction(QAccessibleActionInterface::pressAction());
        ASSERT_TRUE(waitUntil([&] { return chooser->requests().size() == asked + 1; })) << row->objectName().toStdString();
        ASSERT_TRUE(chooser->requests().back().startFolder.has_value());
        const auto& suggestions = model->scanController().folders().suggestedLocations();
        const auto at = rows.indexOf(row);
        ASSERT_LT(at, static_cast<qsizetype>(suggestions.size()));
        EXPECT_EQ(chooser->requests().back().startFolder->path(), suggestions[static_cast<std::size_t>(at)].url.path())
            << row->objectName().toStdString();
    }
    // The keyboard: Tab reaches every row and the button; Return on a row opens the chooser there.
    shown.onboarding()->chooseButton()->setFocus(Qt::OtherFocusReason);
    const auto round = tabRound();
    for (auto* row : rows) EXPECT_GE(placeOf(round, row), 0) << row->objectName().toStdString() << "\n" << describe(round);
    const auto asked = chooser->requests().size();
    rows.front()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(rows.front(), Qt::Key_Return);
    EXPECT_TRUE(waitUntil([&] { return chooser->requests().size() == asked + 1; }));
}

// The pixels of the sidebar's current row that the keyboard's focus turns to the accent.
int ringPixels(QListWidget& list, const QImage& focused, const QImage& unfocused)
{
    const QRect rect = list.visualItemRect(list.currentItem());
    const QColor accent = kvColor(KVColor::accent);
    int count = 0;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            if (focused.pixel(x, y) != unfocused.pixel(x, y) && desktop::testing::near(focused.pixelColor(x, y), accent, 48)) ++count;
    return count;
}

// The sidebar shows a ring of its own on its current row while the keyboard is there, in both themes.
TEST_F(KeyboardTest, TheSidebarRingsItsCurrentRowWhileTheKeyboardIsThereInBothThemes)
{
    desktop::testing::ThemeScope theme;
    auto& shown = openScanned();
    auto& list = *shown.sidebar()->list();
    for (const auto appearance : {KVAppearance::light, KVAppearance::dark}) {
        theme.set(appearance);
        QCoreApplication::processEvents();
        shown.scanControl()->scanButton()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(shown.scanControl()->scanButton(), Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), &list);
        const QImage focused = list.viewport()->grab().toImage();
        QTest::keyClick(&list, Qt::Key_Tab);
        ASSERT_NE(QApplication::focusWidget(), &list);
        const QImage unfocused = list.viewport()->grab().toImage();
        // Round the row: at least its two long edges.
        EXPECT_GT(ringPixels(list, focused, unfocused), 2 * (list.visualItemRect(list.currentItem()).width() - 40))
            << desktop::testing::name(appearance);
    }
}


// The settings window from the keyboard: every tab's round of Tab stops only where a listener hears
// a name, and Escape or Ctrl+W closes it, since a window manager may give it no title bar.
TEST_F(KeyboardTest, TheSettingsWindowTabsThroughNamedStopsAndClosesFromTheKeyboard)
{
    auto& shown = openScanned();
    auto& settings = shown.settingsWindow();
    for (const auto& keys : {QKeySequence(Qt::Key_Escape), QKeySequence(Qt::CTRL | Qt::Key_W)}) {
        shown.commands().action(MenuCommand::settings)->trigger();
        settings.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
        for (int index = 0; index < settings.tabs()->count(); ++index) {
            settings.tabs()->setCurrentIndex(index);
            settings.tabs()->tabBar()->setFocus(Qt::OtherFocusReason);
            const auto round = tabRound();
            const auto label = settings.tabs()->tabText(index).toStdString();
            EXPECT_FALSE(round.isEmpty()) << label;
            // The scrolled form is a stop only while it has more to show than fits.
            auto* form = settings.findChild<QScrollArea*>(QStringLiteral("settings-tab-") + settings.tabs()->tabText(index).toLower());
            ASSERT_NE(form, nullptr) << label;
            const bool scrolls = form->verticalScrollBar()->maximum() > 0;
            EXPECT_EQ(round.contains(form), scrolls) << label << (scrolls ? ": a form that scrolls is no stop" : ": a form that fits is a stop");
            EXPECT_EQ(QAccessible::queryAccessibleInterface(form->viewport())->text(QAccessible::Name), settings.tabs()->tabText(index))
                << label << ": the viewport, focused with its form, is heard by no name";
            for (auto* stop : round) {
                EXPECT_TRUE(settings.isAncestorOf(stop)) << label << ": Tab left the window for " << nameOf(stop).toStdString();
                auto* accessible = QAccessible::queryAccessibleInterface(stop);
                ASSERT_NE(accessible, nullptr);
                EXPECT_TRUE(isNamed(accessible)) << label << ": a blank stop " << nameOf(stop).toStdString() << "\n" << describe(round);
            }
        }
        QTest::keySequence(QApplication::focusWidget(), keys);
        EXPECT_TRUE(waitUntil([&] { return !settings.isVisible(); })) << keys.toString().toStdString();
    }
}

// Every control and picture under `node` a screen reader stops at that says nothing: the roles a
// listener hears as a thing to use or look at, with no name.
void collectNameless(QAccessibleInterface* node, QStringList& found, int depth = 0)
{
    if (!node || depth > 40) return;
    static const std::set<QAccessible::Role> spoken{QAccessible::PushButton, QAccessible::Button,     QAccessible::CheckBox,
                                                    QAccessible::RadioButton, QAccessible::ComboBox,  QAccessible::PageTab,
                                                    QAccessible::Graphic,     QAccessible::ButtonMenu, QAccessible::Link};
    if (!node->state().invisible && spoken.count(node->role()) && node->text(QAccessible::Name).trimmed().isEmpty()) {
        const QObject* object = node->object();
        found << QStringLiteral("%1 %2").arg(object ? QString::fromUtf8(object->metaObject()->className()) : QStringLiteral("?"),
                                             object ? object->objectName() : QString());
    }
    for (int index = 0; index < node->childCount(); ++index) collectNameless(node->child(index), found, depth + 1);
}

// The settings window as a screen reader gets it: a window (not a filler), the tab shown is the
// selected one and follows a change of tab, and nothing in it (a folder's picture beside its path
// too) is a control or picture without a name.
TEST_F(KeyboardTest, TheSettingsWindowIsAWindowWithItsShownTabSelectedAndNothingNameless)
{
    auto& shown = openScanned();
    auto& settings = shown.settingsWindow();
    shown.commands().action(MenuCommand::settings)->trigger();
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    auto* window = QAccessible::queryAccessibleInterface(&settings);
    ASSERT_NE(window, nullptr);
    EXPECT_TRUE(window->role() == QAccessible::Window || window->role() == QAccessible::Dialog) << "role " << window->role();
    EXPECT_EQ(window->text(QAccessible::Name), settings.windowTitle());

    auto* bar = QAccessible::queryAccessibleInterface(settings.tabs()->tabBar());
    ASSERT_NE(bar, nullptr);
    const auto selectedTabs = [&] {
        QStringList selected;
        int tabs = 0;
        for (int index = 0; index < bar->childCount(); ++index) {
            auto* tab = bar->child(index);
            if (!tab || tab->role() != QAccessible::PageTab) continue;
            ++tabs;
            EXPECT_TRUE(tab->state().selectable) << tab->text(QAccessible::Name).toStdString();
            if (tab->state().selected) selected << tab->text(QAccessible::Name);
        }
        EXPECT_EQ(tabs, settings.tabs()->count());
        return selected;
    };
    for (int index = 0; index < settings.tabs()->count(); ++index) {
        settings.tabs()->setCurrentIndex(index);
        EXPECT_EQ(selectedTabs(), QStringList{settings.tabs()->tabText(index)});
        QStringList nameless;
        collectNameless(window, nameless);
        EXPECT_TRUE(nameless.isEmpty()) << settings.tabs()->tabText(index).toStdString() << ": " << nameless.join(", ").toStdString();
    }
    // A reader's own press on a tab shows it.
    auto* general = bar->child(0);
    ASSERT_TRUE(general && general->actionInterface());
    general->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(settings.tabs()->currentIndex(), 0);
    EXPECT_EQ(selectedTabs(), QStringList{settings.tabs()->tabText(0)});
    settings.close();
}

// Each control of every Settings tab is heard by what it sets, not by its value: a picker by its
// row's title ("Appearance", not "Dark"), a box by its label.
TEST_F(KeyboardTest, EverySettingsControlIsNamedForWhatItSets)
{
    auto& shown = openScanned();
    auto& settings = shown.settingsWindow();
    shown.commands().action(MenuCommand::settings)->trigger();
    settings.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&settings));
    struct Named {
        const char* object;
        const char* name;
    };
    for (const auto& [object, name] : {Named{"settings-appearance", "Appearance"}, Named{"settings-terminal", "Open terminal using"},
                                       Named{"settings-scan-on-launch", "Scan on launch"}}) {
        auto* control = settings.findChild<QWidget*>(QString::fromUtf8(object));
        ASSERT_NE(control, nullptr) << object;
        EXPECT_EQ(QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name), QString::fromUtf8(name)) << object;
    }
    for (int index = 0; index < settings.tabs()->count(); ++index) {
        settings.tabs()->setCurrentIndex(index);
        settings.tabs()->tabBar()->setFocus(Qt::OtherFocusReason);
        const auto label = settings.tabs()->tabText(index).toStdString();
        for (auto* stop : tabRound()) {
            auto* accessible = QAccessible::queryAccessibleInterface(stop);
            ASSERT_NE(accessible, nullptr);
            const QString spoken = accessible->text(QAccessible::Name);
            const QString value = accessible->text(QAccessible::Value);
            EXPECT_FALSE(spoken.trimmed().isEmpty() && accessible->childCount() == 0) << label << ": " << nameOf(stop).toStdString();
            if (!value.isEmpty()) {
                EXPECT_NE(spoken, value) << label << ": " << nameOf(stop).toStdString() << " is heard by its value";
            }
        }
    }
    settings.close();
}

} // namespace
} // namespace korvane::desktop
