// The Projects and Worktrees screens and the wake sheet bound to a real application model: a home
// of the test's own with real Git repositories, scanned by the real scanner.
#include "App/AppModel.hpp"
#include "Cleanup/CleanupWorkspace.hpp"
#include "Support/FakeWakeSource.hpp"
#include "Support/QuietModel.hpp"
#include "Support/NoLoginItem.hpp"
#include "Support/RecordingRevealer.hpp"
#include "Support/RoomyDisk.hpp"
#include "Support/Settle.hpp"
#include "DesignTesting.hpp"

#include "Views/DesignSystem/Charts/BubblePlot.hpp"
#include "Views/DesignSystem/KVLayout.hpp"
#include "Views/DesignSystem/KVViewModePicker.hpp"
#include "Views/Inspector/WorktreeInspector.hpp"
#include "Views/Projects/ProjectsMap.hpp"
#include "Views/Projects/ProjectsPage.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/SizeLabel.hpp"
#include "Views/Shell/MainWindow.hpp"
#include "Views/Shell/Screens.hpp"
#include "Views/Cleanup/CleanupBinding.hpp"
#include "Views/Wake/WakeSheet.hpp"
#include "Views/Worktrees/WorktreesPage.hpp"
#include "Views/Worktrees/WorktreesProxyModel.hpp"
#include "Views/Worktrees/WorktreesStatusBar.hpp"
#include "Views/Worktrees/WorktreesTable.hpp"
#include "Views/Worktrees/WorktreesTableModel.hpp"
#include "Views/Worktrees/WorktreesToolbar.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QHeaderView>
#include <QAccessible>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <cstdlib>

namespace korvane::desktop {
namespace {

using namespace desktop::testing;
using records::FileURL;

// Stands in for the desktop's handler of "file://" URLs, which would start a file manager.
class OpenedURLs final : public QObject {
    Q_OBJECT

public:
    QList<QUrl> urls;

public slots:
    void open(const QUrl& url) { urls << url; }
};

using desktop::testing::RecordingRevealer;

class RecordingTerminal final : public TerminalLauncher {
public:
    std::vector<std::string> opened;
    std::optional<std::string> open(const records::FileURL& folder, const TerminalApplication&) override
    {
        opened.push_back(folder.path());
        return std::nullopt;
    }
};

using desktop::testing::NoLoginItem;

class WorktreeScreensTest : public CleanupWorkspace {
protected:
    void SetUp() override
    {
        CleanupWorkspace::SetUp();
        // A second repository, so the table has two repository sections.
        tree.file("home/code/api/package.json", R"({"name":"api"})" "\n");
        tree.file("home/code/api/package-lock.json", R"({"name":"api","lockfileVersion":3,"packages":{}})" "\n");
        tree.file("home/code/api/.gitignore", "node_modules/\n");
        tree.file("home/code/api/src/main.js", "console.log('api');\n");
        tree.repository("home/code/api");
        tree.commitAll("home/code/api");
        tree.file("home/code/api/node_modules/express/index.js", std::string(25'000, 'e'));
        QDesktopServices::setUrlHandler("file", &opened, "open");
    }

    void TearDown() override
    {
        QDesktopServices::unsetUrlHandler("file");
        window.reset();
        if (model) {
            waitUntil([&] { return !model->scanController().isScanning() && !model->cleanup().isBuildingCleanupReview(); }, 30'000);
            model.reset();
        }
        pool.waitForDone();
        EXPECT_TRUE(waitUntil([] { return WakeSession::liveRuns() == 0; }, 15'000));
    }

    // Three more repositories with names as long as a monorepo's: one on a long branch with
    // something to clean, its twin with nothing, and one without a lockfile.
    void addLongNamedProjects()
    {
        const std::string repository = "code/recommendation-service-platform-migration-for-the-search-ranking-engine-v2";
        const std::string branch = "feature/agents/rewrite-the-whole-ingestion-pipeline-so-that-it-streams-batches-of-events";
        for (const std::string& name : {repository, repository + "-docs"}) {
            tree.file("home/" + name + "/package.json", R"({"name":"long"})" "\n");
            tree.file("home/" + name + "/package-lock.json", R"({"name":"long","lockfileVersion":3,"packages":{}})" "\n");
            tree.file("home/" + name + "/.gitignore", "node_modules/\n");
            tree.repository("home/" + name);
            tree.commitAll("home/" + name);
            EXPECT_EQ(tree.git("home/" + name, {"checkout", "-q", "-b", branch}), 0);
        }
        tree.file("home/" + repository + "/node_modules/left-pad/index.js", std::string(25'000, 'l'));
        // And one without a lockfile, whose only way back is a plain reinstall.
        const std::string loose = "code/express-without-a-lockfile-checked-out-for-the-long-weekend-experiment";
        tree.file("home/" + loose + "/package.json", R"({"name":"loose","dependencies":{"left-pad":"1.3.0"}})" "\n");
        tree.file("home/" + loose + "/.gitignore", "node_modules/\n");
        tree.repository("home/" + loose);
        tree.commitAll("home/" + loose);
        tree.file("home/" + loose + "/node_modules/left-pad/index.js", std::string(25'000, 'l'));
    }

    // The model scanned over ~/code and the Projects screen in a window of its own.
    void open(std::size_t rows = 3)
    {
        auto environment = korvane::desktop::testing::quietModelEnvironment(home().string(), &pool);
        environment.revealer = revealer;
        environment.terminalLauncher = terminal;
        environment.terminalLookup = [](const std::string& id) { return std::optional<std::string>("/usr/bin/" + id); };
        environment.folderChooser = chooser;
        environment.wakeOptions.searchPath = [this] { return toolBin().string() + ":/usr/bin:/bin"; };
        environment.wakeOptions.terminationGrace = std::chrono::milliseconds(300);
        model = std::make_unique<AppModel>(std::move(environment));
        model->scanFeature().addLocations({FileURL::directory(tree.path("home/code"))});
        ASSERT_TRUE(waitUntil([&] { return model->scanController().lastScannedAt() && !model->scanController().isScanning(); }, 60'000));
        ASSERT_TRUE(waitUntil([&] { return model->presenter().snapshot().rows.size() == rows; }, 10'000));

        window = std::make_unique<QMainWindow>();
        page = makeProjectsScreen(model->navigation(), model->scanFeature(), model->workspaceFeature(), window.get());
        window->setCentralWidget(page);
        installWakeBinding(model->wakeFeature(), *window);
        window->resize(1300, 800);
        window->show();
        window->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        worktrees = page->findChild<WorktreesPage*>();
        ASSERT_TRUE(worktrees);
    }

    // The Projects page as a list, as the Worktrees entry of the sidebar shows it.
    WorktreesTable& list()
    {
        model->navigation().select(NavigationItem::worktrees);
        waitUntil([&] { return worktrees->table()->isVisible(); }, 2'000);
        // Lets the list's layout give the table its place before anything is clicked.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        return *worktrees->table();
    }

    std::string id(const std::string& relative) const
    {
        for (const auto& row : model->presenter().snapshot().rows)
            if (row.path.path() == tree.path("home/code/" + relative)) return row.id;
        ADD_FAILURE() << "no row for " << relative;
        return {};
    }

    QModelIndex rowIndex(WorktreesTable& table, const std::string& rowID) const
    {
        return table.proxyModel()->mapFromSource(table.tableModel()->indexOf(rowID));
    }

    void click(WorktreesTable& table, const std::string& rowID, Qt::KeyboardModifiers modifiers = {}) const
    {
        QTest::mouseClick(table.viewport(), Qt::LeftButton, modifiers, table.visualRect(rowIndex(table, rowID)).center());
    }

    static QStringList titles(const QMenu& menu)
    {
        QStringList out;
        for (auto* action : menu.actions()) out << (action->isSeparator() ? "-" : action->text());
        return out;
    }

    static QAction* action(const QMenu& menu, const QString& title)
    {
        for (auto* item : menu.actions())
            if (item->text() == title) return item;
        ADD_FAILURE() << "no item " << title.toStdString();
        return nullptr;
    }

    // The review the cleanup controller prepared, by project path.
    std::set<std::string> reviewedPaths()
    {
        EXPECT_TRUE(waitUntil([&] { return model->cleanupFeature().cleanupSheet().has_value(); }, 30'000));
        std::set<std::string> paths;
        if (model->cleanupFeature().cleanupSheet())
            for (const auto& item : model->cleanupFeature().cleanupSheet()->review.items) paths.insert(item.project.path.path());
        return paths;
    }

    QThreadPool pool;
    korvane::testing::ScopedEnvironment configVariable{"XDG_CONFIG_HOME", tree.path("home/.config")};
    korvane::testing::ScopedEnvironment cacheVariable{"XDG_CACHE_HOME", tree.path("home/.cache")};
    OpenedURLs opened;
    std::shared_ptr<RecordingRevealer> revealer = std::make_shared<RecordingRevealer>();
    std::shared_ptr<RecordingTerminal> terminal = std::make_shared<RecordingTerminal>();
    std::shared_ptr<FakeFolderChooser> chooser = std::make_shared<FakeFolderChooser>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<QMainWindow> window;
    ProjectsPage* page = nullptr;
    WorktreesPage* worktrees = nullptr;
};

// Sections, sorting, grouping and filter follow the model both ways; the selection made with clicks
// and keys is the model's, and so is the inspector's visibility.
TEST_F(WorktreeScreensTest, TheTableSelectionGroupingFilterAndInspectorAreTheModels)
{
    open();
    auto& table = list();
    ASSERT_TRUE(table.isVisible());
    EXPECT_TRUE(page->isListMode());
    EXPECT_EQ(page->modePicker()->mode(), KVViewMode::list);

    // Grouping none: one flat list, largest recoverable first.
    EXPECT_EQ(table.proxyModel()->rowCount(), 3);
    EXPECT_EQ(table.visibleIDs().front(), id("shop-feature"));
    // Grouping from the model: one section per repository, in the snapshot's group order.
    model->workspaceFeature().setWorktreeGrouping(WorktreeGrouping::repository);
    ASSERT_EQ(table.proxyModel()->rowCount(), 2);
    for (int section = 0; section < 2; ++section)
        EXPECT_TRUE(table.proxyModel()->index(section, 0).data(WorktreesTableModel::IsSectionRole).toBool());
    EXPECT_EQ(table.visibleIDs().size(), 3u);
    // And back from the toolbar's Group picker.
    for (auto* item : worktrees->toolbar()->filterButton()->menu()->actions())
        if (item->text() == "No Grouping") item->trigger();
    EXPECT_EQ(model->workspaceFeature().worktreeGrouping(), WorktreeGrouping::none);
    EXPECT_EQ(table.proxyModel()->rowCount(), 3);

    // A click on the Branch header sorts by branch name, a second one reverses it.
    const auto branchOf = [&](const std::string& rowID) { return model->presenter().snapshot().rowsByID.at(rowID).branchName; };
    const QPoint branchHeader(table.header()->sectionViewportPosition(0) + 10, table.header()->height() / 2);
    QTest::mouseClick(table.header()->viewport(), Qt::LeftButton, {}, branchHeader);
    EXPECT_EQ(branchOf(table.visibleIDs().front()), "feature");
    QTest::mouseClick(table.header()->viewport(), Qt::LeftButton, {}, branchHeader);
    EXPECT_EQ(branchOf(table.visibleIDs().back()), "feature");

    // Clicks with Ctrl and Shift, the model's selection and the status bar agree.
    click(table, id("shop"));
    click(table, id("api"), Qt::ControlModifier);
    EXPECT_EQ(model->workspaceFeature().worktreeSelection(), (ProjectIDSet{id("shop"), id("api")}));
    EXPECT_TRUE(worktrees->statusBar()->text().startsWith("2 selected"));
    click(table, table.visibleIDs().front());
    click(table, table.visibleIDs().back(), Qt::ShiftModifier);
    EXPECT_EQ(model->workspaceFeature().worktreeSelection().size(), 3u);
    table.setFocus();
    QTest::keyClick(&table, Qt::Key_Escape);
    EXPECT_TRUE(model->workspaceFeature().worktreeSelection().empty());
    EXPECT_TRUE(worktrees->statusBar()->text().startsWith("3 worktrees"));
    model->workspaceFeature().setWorktreeSelection({id("api")});
    EXPECT_EQ(table.selectedIDs(), ProjectIDSet{id("api")});
    EXPECT_EQ(worktrees->inspector()->content(), InspectorPresentation::Content::project);

    // The inspector pane: the toolbar toggle, Return on a row and the model's flag.
    ASSERT_TRUE(model->navigation().isInspectorPresented());
    EXPECT_TRUE(worktrees->inspector()->isVisible());
    worktrees->toolbar()->inspectorButton()->click();
    EXPECT_FALSE(model->navigation().isInspectorPresented());
    EXPECT_FALSE(worktrees->inspector()->isVisible());
    table.setFocus();
    QTest::keyClick(&table, Qt::Key_Return);
    EXPECT_TRUE(model->navigation().isInspectorPresented());
    EXPECT_TRUE(worktrees->inspector()->isVisible());
    model->navigation().setInspectorPresented(false);
    EXPECT_FALSE(worktrees->inspector()->isVisible());
    model->navigation().setInspectorPresented(true);

    // The filter: the model's value shows in the toolbar; a filter that hides the selection prunes it.
    model->workspaceFeature().setWorktreeFilter(WorktreeFilter::dormant);
    EXPECT_EQ(worktrees->toolbar()->filterButton()->toolTip(), "Showing dormant worktrees");
    EXPECT_EQ(table.visibleIDs(), std::vector<std::string>{id("shop-feature")});
    EXPECT_TRUE(model->workspaceFeature().worktreeSelection().empty()) << "hidden rows never stay selected";
    for (auto* item : worktrees->toolbar()->filterButton()->menu()->actions())
        if (item->text() == "All worktrees") item->trigger();
    EXPECT_EQ(model->workspaceFeature().worktreeFilter(), WorktreeFilter::all);

    // A search keeps only its rows selected; the field's focus is the model's.
    model->workspaceFeature().setWorktreeSelection({id("shop"), id("api")});
    worktrees->searchField()->setText("api");
    EXPECT_EQ(model->workspaceFeature().worktreeSelection(), ProjectIDSet{id("api")});
    worktrees->searchField()->clear();
    EXPECT_EQ(model->workspaceFeature().worktreeSelection(), ProjectIDSet{id("api")});
    table.setFocus();
    EXPECT_FALSE(model->navigation().isSearchFieldFocused());
    model->navigation().setSearchFocusRequest(model->navigation().searchFocusRequest() + 1);
    EXPECT_TRUE(worktrees->searchField()->hasFocus());
    EXPECT_TRUE(model->navigation().isSearchFieldFocused());
    table.setFocus();
    EXPECT_FALSE(model->navigation().isSearchFieldFocused());
}

// The row menu, the keys and the toolbar act on the model's selection: the review through the cleanup
// controller, the folders through the workspace, the terminal through the model, the paths copied.
TEST_F(WorktreeScreensTest, MenusKeysAndTheToolbarReviewRevealOpenAndCopy)
{
    open();
    auto& table = list();
    model->workspaceFeature().setWorktreeSelection({id("shop")});

    std::unique_ptr<QMenu> one(table.contextMenuFor(model->workspaceFeature().worktreeSelection(), nullptr));
    EXPECT_EQ(titles(*one), (QStringList{"Review Cleanup…", "-", "Reveal in File Manager", "Open in Terminal", "Copy Path"}));
    action(*one, "Reveal in File Manager")->trigger();
    ASSERT_EQ(opened.urls.size(), 1);
    EXPECT_EQ(opened.urls.front(), QUrl::fromLocalFile(QString::fromStdString(checkout().string())));
    action(*one, "Open in Terminal")->trigger();
    ASSERT_TRUE(waitUntil([&] { return !terminal->opened.empty(); }));
    EXPECT_EQ(terminal->opened, std::vector<std::string>{checkout().string()});
    EXPECT_FALSE(model->feedback().errorMessage());

    model->workspaceFeature().setWorktreeSelection({id("shop"), id("shop-feature")});
    std::unique_ptr<QMenu> two(table.contextMenuFor(model->workspaceFeature().worktreeSelection(), nullptr));
    EXPECT_EQ(titles(*two), (QStringList{"Review Cleanup for 2 Worktrees…", "-", "Reveal in File Manager", "Copy Path"}));
    QApplication::clipboard()->setText("before");
    action(*two, "Copy Path")->trigger();
    const auto copied = QApplication::clipboard()->text().split('\n');
    EXPECT_EQ(copied.size(), 2) << "one line a folder, no trailing line feed";
    EXPECT_TRUE(copied.contains(QString::fromStdString(worktree().string())));
    EXPECT_EQ(worktrees->toolbar()->reviewButton()->text(), "Review Cleanup for 2 Worktrees…");

    // Ctrl+Return reviews the selection in the Trash mode; while it is being built nothing else starts.
    table.setFocus();
    QTest::keyClick(&table, Qt::Key_Return, Qt::ControlModifier);
    EXPECT_TRUE(model->cleanup().isBuildingCleanupReview() || model->cleanupFeature().cleanupSheet());
    if (model->cleanup().isBuildingCleanupReview()) {
        EXPECT_FALSE(worktrees->toolbar()->reviewButton()->isEnabled());
        EXPECT_TRUE(worktrees->statusBar()->text().endsWith("Preparing review…"));
    }
    EXPECT_EQ(reviewedPaths(), (std::set<std::string>{checkout().string(), worktree().string()}));
    for (const auto& item : model->cleanupFeature().cleanupSheet()->review.items) EXPECT_EQ(item.plan.mode, records::CleanupMode::trash);
    EXPECT_TRUE(worktrees->toolbar()->reviewButton()->isEnabled());

    // The toolbar's Review Cleanup reviews the selection too.
    model->cleanupFeature().closeCleanupSheet(model->cleanupFeature().cleanupSheet()->id);
    model->workspaceFeature().setWorktreeSelection({id("api")});
    worktrees->toolbar()->reviewButton()->click();
    EXPECT_EQ(reviewedPaths(), std::set<std::string>{tree.path("home/code/api")});
}

// The inspector of the model's selection: its sections, Wake opening the window-modal sheet, which runs
// a stub package manager with its live log and Stop, and closing it clears the model's session.
TEST_F(WorktreeScreensTest, TheInspectorsWakeOpensTheSheetThatRunsStreamsAndStops)
{
    korvane::testing::writeScript(toolBin() / "npm", R"(
echo "installing in $PWD"
trap 'exit 143' TERM
while :; do echo tick; sleep 0.1; done)");
    open();
    list();
    model->workspaceFeature().setWorktreeSelection({id("shop-feature")});
    auto* inspector = worktrees->inspector();
    ASSERT_EQ(inspector->content(), InspectorPresentation::Content::project);
    EXPECT_EQ(inspector->sectionTitles(), (QStringList{"Storage", "What Korvane found", "Safety", "Location"}));
    EXPECT_TRUE(inspector->reviewButton()->isEnabled());
    model->workspaceFeature().setWorktreeSelection({id("shop-feature"), id("api")});
    EXPECT_EQ(inspector->content(), InspectorPresentation::Content::multiple);
    EXPECT_EQ(inspector->reviewButton()->text(), "Review Cleanup for 2 Worktrees…");
    model->workspaceFeature().setWorktreeSelection({});
    EXPECT_EQ(inspector->content(), InspectorPresentation::Content::placeholder);

    model->workspaceFeature().setWorktreeSelection({id("shop-feature")});
    auto* wake = inspector->findChild<QToolButton*>("wake-button");
    ASSERT_TRUE(wake);
    wake->click();
    ASSERT_TRUE(model->wakeFeature().session());
    auto* sheet = window->findChild<WakeSheet*>("wake-sheet");
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(waitUntil([&] { return sheet->isVisible(); }, 2'000));
    EXPECT_EQ(sheet->windowModality(), Qt::WindowModal);
    EXPECT_EQ(sheet->buttons().size(), 2u);
    // The log keeps the sheet's margins, lined up with the title above it.
    const QRect log(sheet->log()->mapTo(sheet, QPoint(0, 0)), sheet->log()->size());
    auto* title = sheet->findChild<QLabel*>("wake-title");
    ASSERT_TRUE(title);
    EXPECT_EQ(log.left(), title->mapTo(sheet, QPoint(0, 0)).x());
    EXPECT_EQ(log.left(), 24);
    EXPECT_EQ(sheet->width() - (log.right() + 1), 24);
    // A reader names the log by what it shows.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(sheet->log())->text(QAccessible::Name).toStdString(),
              "Output of " + model->wakeFeature().plan().displayCommand());

    sheet->button(WakeSheetPresentation::Button::wake)->click();
    EXPECT_EQ(model->wakeFeature().session()->state().kind, WakeSession::State::Kind::running);
    ASSERT_TRUE(waitUntil([&] { return sheet->log()->toPlainText().contains("tick"); }));
    EXPECT_TRUE(sheet->log()->toPlainText().contains(QString::fromStdString("installing in " + worktree().string())));
    sheet->reject();
    EXPECT_TRUE(sheet->isVisible()) << "a running wake keeps its sheet";
    EXPECT_TRUE(model->wakeFeature().session());

    sheet->button(WakeSheetPresentation::Button::stop)->click();
    ASSERT_TRUE(waitUntil([&] { return model->wakeFeature().session()->state().kind == WakeSession::State::Kind::cancelled; }, 15'000));
    EXPECT_EQ(sheet->status()->text(), "Stopped.");
    sheet->button(WakeSheetPresentation::Button::close)->click();
    EXPECT_FALSE(model->wakeFeature().session());
    settle();
    EXPECT_FALSE(window->findChild<WakeSheet*>("wake-sheet") && window->findChild<WakeSheet*>("wake-sheet")->isVisible());

    // A later wake opens a fresh sheet in the ready state.
    wake = inspector->findChild<QToolButton*>("wake-button");
    ASSERT_TRUE(wake);
    wake->click();
    ASSERT_TRUE(waitUntil([&] {
        for (auto* shown : window->findChildren<WakeSheet*>("wake-sheet"))
            if (shown->isVisible()) return true;
        return false;
    }, 2'000));
    model->wakeFeature().close();
    settle();
    for (auto* shown : window->findChildren<WakeSheet*>("wake-sheet")) EXPECT_FALSE(shown->isVisible());
}

// The map in the real window: its default choice and a click on a bubble, Clean reviewing the choice,
// Show in List, the view-mode picker, and folders and a file dropped on the page.
// The inspector in the whole window at 1240 x 800, for every worktree: each control lies inside the
// inspector's width, and one below its fold is reachable by a scroll bar that shows.
TEST_F(WorktreeScreensTest, EveryInspectorControlIsInsideTheWindowOrAVisibleScrollAway)
{
    addLongNamedProjects();
    // The application's own fonts and style, as the window shows them.
    testing::useDesignFonts();
    testing::ApplicationLook look;
    open(6);
    window.reset();
    auto shell = std::make_unique<MainWindow>(model->features());
    shell->resize(1240, 800);
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    model->navigation().select(NavigationItem::worktrees);
    model->navigation().setInspectorPresented(true);
    auto* inspector = shell->findChild<WorktreeInspector*>();
    ASSERT_TRUE(inspector);
    // Every control of the inspector showing `selection`, checked where the window puts it.
    const auto check = [&](const std::set<std::string>& selection, InspectorPresentation::Content content, const QString& shot) {
        model->workspaceFeature().setWorktreeSelection(selection);
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return inspector->isVisible() && inspector->content() == content;
        }));
        settle();
        auto* scroll = inspector->findChild<QScrollArea*>();
        ASSERT_TRUE(scroll);
        const QRect shown = scroll->viewport()->rect();
        const bool scrolls = scroll->verticalScrollBar()->maximum() > 0;
        if (scrolls) {
            EXPECT_TRUE(scroll->verticalScrollBar()->isVisible()) << "more below the fold, and no scroll bar says so";
        }
        std::vector<QWidget*> controls;
        for (auto* widget : scroll->widget()->findChildren<QWidget*>())
            if (widget->isVisible() && (qobject_cast<QAbstractButton*>(widget) || qobject_cast<QLabel*>(widget) ||
                                        qobject_cast<KVText*>(widget) || qobject_cast<SizeLabel*>(widget)))
                controls.push_back(widget);
        ASSERT_FALSE(controls.empty());
        for (auto* control : controls) {
            const QRect where(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
            const auto what = control->metaObject()->className() + std::string(" ") + control->objectName().toStdString() + " at " +
                              std::to_string(where.x()) + "," + std::to_string(where.y()) + " " + std::to_string(where.width()) + "x" +
                              std::to_string(where.height()) + " in " + std::to_string(shown.width()) + "x" +
                              std::to_string(shown.height());
            // Never cut at the side: the inspector doesn't scroll sideways.
            EXPECT_GE(where.left(), shown.left()) << what;
            EXPECT_LE(where.right(), shown.right()) << what;
            // Below the fold only where the scroll bar shows that it can go there.
            EXPECT_LE(where.bottom() - (scrolls ? scroll->verticalScrollBar()->maximum() : 0), shown.bottom()) << what;
        }
        // The review bar under the form is inside the window too.
        const QRect bar(inspector->reviewButton()->mapTo(shell.get(), QPoint(0, 0)), inspector->reviewButton()->size());
        EXPECT_TRUE(shell->rect().contains(bar));
        // To look at, under xvfb-run.
        if (const char* folder = std::getenv("KORVANE_SCREENSHOT_DIR")) shell->grab().save(QString(folder) + "/" + shot + ".png");
    };
    std::set<std::string> all;
    int shot = 0;
    for (const auto& row : model->presenter().snapshot().rows) {
        SCOPED_TRACE(row.branchName + " in " + row.repositoryName);
        check({row.id}, InspectorPresentation::Content::project, "inspector-1240x800-" + QString::number(++shot));
        all.insert(row.id);
    }
    check(all, InspectorPresentation::Content::multiple, "inspector-1240x800-all");
    shell.reset();
}

// The visible words of a window or sheet: its texts and its buttons' titles.
QStringList shownTexts(const QWidget& root)
{
    QStringList out;
    for (auto* widget : root.findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(&root)) continue;
        if (auto* label = qobject_cast<QLabel*>(widget)) out << label->text();
        else if (auto* text = qobject_cast<KVText*>(widget)) out << text->text();
        else if (auto* button = qobject_cast<QAbstractButton*>(widget)) out << button->text();
    }
    return out;
}

bool anyContains(const QStringList& texts, const QString& part)
{
    return std::any_of(texts.begin(), texts.end(), [&](const QString& text) { return text.contains(part); });
}

// A project without a lockfile in the whole window, in both themes: its inspector, the sheet its
// way back opens and its review each say that reinstalling resolves versions anew, and the only
// way back offered is the plain install, marked not exact; nothing offers Wake. Written to look at
// when KORVANE_SCREENSHOT_DIR names a folder (under xvfb-run).
TEST_F(WorktreeScreensTest, AProjectWithoutALockfileIsNeverOfferedAnExactWake)
{
    addLongNamedProjects();
    testing::useDesignFonts();
    testing::ApplicationLook look;
    testing::ThemeScope theme(KVAppearance::light, true);
    open(6);
    window.reset();
    auto shell = std::make_unique<MainWindow>(model->features());
    shell->resize(1240, 800);
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    model->navigation().select(NavigationItem::worktrees);
    model->navigation().setInspectorPresented(true);
    auto* inspector = shell->findChild<WorktreeInspector*>();
    ASSERT_TRUE(inspector);
    const std::string loose = id("express-without-a-lockfile-checked-out-for-the-long-weekend-experiment");
    const QString sentence = QString::fromUtf8(noLockfileSentence);
    const char* folder = std::getenv("KORVANE_SCREENSHOT_DIR");
    const auto keep = [&](QWidget& widget, const QString& name) {
        if (!folder) return;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(widget.window()));
        ASSERT_TRUE(testing::waitUntilStill(*widget.window()));
        EXPECT_TRUE(widget.grab().save(QString(folder) + "/" + name + ".png"));
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QGuiApplication::primaryScreen()->grabWindow(0).save(QString(folder) + "/" + name + "-screen.png");
    };
    // Scrolled to show the first control holding `part`, for the picture.
    const auto scrollTo = [](QWidget& root, const QString& part) {
        for (auto* widget : root.findChildren<QWidget*>()) {
            const auto texts = shownTexts(*widget) << (qobject_cast<QLabel*>(widget) ? qobject_cast<QLabel*>(widget)->text() : QString())
                                                   << (qobject_cast<KVText*>(widget) ? qobject_cast<KVText*>(widget)->text() : QString());
            if (!widget->findChildren<QWidget*>().isEmpty() || !anyContains(texts, part)) continue;
            for (auto* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
                if (auto* scroll = qobject_cast<QScrollArea*>(parent)) {
                    scroll->ensureWidgetVisible(widget, 0, 120);
                    break;
                }
            return;
        }
    };
    const auto visibleOne = [&]<class Sheet>(Sheet*& found) {
        found = nullptr;
        for (auto* each : shell->findChildren<Sheet*>())
            if (each->isVisible()) found = each;
        return found != nullptr;
    };
    for (const auto appearance : {KVAppearance::light, KVAppearance::dark}) {
        theme.set(appearance);
        const QString suffix = appearance == KVAppearance::dark ? "-dark" : "";
        SCOPED_TRACE(suffix.toStdString());
        model->workspaceFeature().setWorktreeSelection({loose});
        ASSERT_TRUE(waitUntil([&] {
            settle();
            return inspector->isVisible() && inspector->content() == InspectorPresentation::Content::project;
        }));
        settle();
        const auto inspected = shownTexts(*inspector);
        EXPECT_TRUE(anyContains(inspected, sentence)) << inspected.join(" | ").toStdString();
        EXPECT_FALSE(inspected.contains("Wake")) << inspected.join(" | ").toStdString();
        auto* reinstall = inspector->findChild<QToolButton*>("wake-button");
        ASSERT_TRUE(reinstall);
        EXPECT_EQ(reinstall->text().toStdString(), WakeSheetPresentation::plainInstallButtonTitle());
        EXPECT_TRUE(anyContains(inspected, "npm install --no-package-lock --ignore-scripts"))
            << inspected.join(" | ").toStdString();
        scrollTo(*inspector, sentence);
        keep(*shell, "no-lockfile-inspector" + suffix);

        // Its way back: the sheet says it is not exact and starts nothing called Wake.
        reinstall->click();
        WakeSheet* wake = nullptr;
        ASSERT_TRUE(waitUntil([&] { return visibleOne(wake); }, 5'000)) << "the sheet of the plain install";
        EXPECT_FALSE(model->wakeFeature().isExact());
        const auto sheetTexts = shownTexts(*wake);
        EXPECT_TRUE(anyContains(sheetTexts, sentence)) << sheetTexts.join(" | ").toStdString();
        EXPECT_TRUE(anyContains(sheetTexts, "Not exact")) << sheetTexts.join(" | ").toStdString();
        EXPECT_FALSE(anyContains(sheetTexts, "npm ci")) << sheetTexts.join(" | ").toStdString();
        EXPECT_FALSE(anyContains(sheetTexts, "Wake")) << sheetTexts.join(" | ").toStdString();
        EXPECT_FALSE(wake->windowTitle().contains("Wake")) << wake->windowTitle().toStdString();
        keep(*wake, "no-lockfile-reinstall-sheet" + suffix);
        wake->button(WakeSheetPresentation::Button::cancel)->click();
        ASSERT_TRUE(waitUntil([&] { return !visibleOne(wake) && !model->wakeFeature().session(); }));

        // Its review.
        inspector->reviewButton()->click();
        CleanupSheetDialog* review = nullptr;
        ASSERT_TRUE(waitUntil([&] { return visibleOne(review) && review->sheet(); }, 30'000)) << "the review sheet";
        ASSERT_TRUE(testing::waitUntilStill(*review));
        const auto reviewed = shownTexts(*review);
        EXPECT_TRUE(anyContains(reviewed, sentence)) << reviewed.join(" | ").toStdString();
        EXPECT_FALSE(anyContains(reviewed, "npm ci")) << reviewed.join(" | ").toStdString();
        EXPECT_FALSE(anyContains(reviewed, "from the lockfile")) << reviewed.join(" | ").toStdString();
        scrollTo(*review, sentence);
        keep(*review, "no-lockfile-review" + suffix);
        review->reject();
        ASSERT_TRUE(waitUntil([&] { return !visibleOne(review) && !model->cleanupFeature().cleanupSheet(); }))
            << "the review to close";
    }
    shell.reset();
}

// One rule for a page whose column is capped: the column sits in the middle of the page, and the
// page's header controls sit on the column, not at the page's edges, at the smallest window and
// wide ones, on every page that has both (the Projects map, its list, Apps, Developer Data, My
// Computer), and again after the window changes size under them.
TEST_F(WorktreeScreensTest, PageHeadersSitOnTheirCentredColumnAtEveryWindowSize)
{
    testing::useDesignFonts();
    testing::ApplicationLook look;
    open();
    window.reset();
    auto shell = std::make_unique<MainWindow>(model->features());
    shell->resize(1440, 900);
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    struct Case {
        NavigationItem page;
        const char* column;
        std::vector<const char*> controls;
        // The list takes the page's whole width; the others keep to the design's column.
        bool capped = true;
    };
    const std::vector<Case> cases = {
        {NavigationItem::overview, "projects-column", {"projects-view-mode", "projects-toolbar-add-folder"}},
        {NavigationItem::worktrees, "worktrees-page", {"projects-view-mode", "projects-toolbar-add-folder"}, false},
        {NavigationItem::apps, "apps-column", {"apps-all-as-list", "apps-read-again"}},
        {NavigationItem::developerData, "devdata-column", {"devdata-view-mode", "devdata-measure-again"}},
        {NavigationItem::myComputer, "mycomputer-column", {"mycomputer-smart-care", "mycomputer-mode", "mycomputer-measure-again"}},
    };
    const auto inWindow = [&](QWidget* widget) { return QRect(widget->mapTo(shell.get(), QPoint(0, 0)), widget->size()); };
    // Shrinks, grows and shrinks again: the header follows the column each way. At the widest,
    // Developer Data's column is narrower than what its inspector leaves.
    for (const QSize size : {QSize(920, 600), QSize(1440, 900), QSize(1920, 1200), QSize(920, 600)}) {
        shell->resize(size);
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.column) + " in " + std::to_string(size.width()) + "x" + std::to_string(size.height()));
            model->navigation().setSidebarSelection(c.page);
            QWidget* column = nullptr;
            ASSERT_TRUE(waitUntil([&] {
                settle();
                column = nullptr;
                for (auto* found : shell->findChildren<QWidget*>(c.column))
                    if (found->isVisible()) column = found;
                return column && std::abs(shell->width() - size.width()) <= 1;
            })) << "the page's column never showed";
            ASSERT_TRUE(testing::waitUntilStill(*shell));
            const QRect where = inWindow(column);
            // Centred in what holds it (the scroll area's widget, or the page).
            const int left = column->geometry().left();
            const int right = column->parentWidget()->width() - column->geometry().right() - 1;
            EXPECT_LE(std::abs(left - right), 1) << "column left " << left << ", right " << right;
            if (c.capped) {
                EXPECT_LE(column->width(), kvPageColumnWidth);
            }
            int rightmost = where.left();
            int shown = 0;
            for (const char* name : c.controls) {
                QWidget* control = nullptr;
                for (auto* found : shell->findChildren<QWidget*>(name))
                    if (found->isVisible()) control = found;
                // Some show only with something to act on.
                if (!control) continue;
                ++shown;
                const QRect at = inWindow(control);
                EXPECT_GE(at.left(), where.left()) << name << " starts at " << at.left() << ", left of the column at " << where.left();
                EXPECT_LE(at.right(), where.right()) << name << " ends at " << at.right() << ", right of the column at " << where.right();
                rightmost = std::max(rightmost, at.right());
            }
            ASSERT_GT(shown, 0) << "no header control shows";
            // On the column's edge, as its cards are, not floating inside it.
            EXPECT_LE(where.right() - rightmost, 24) << "the header ends at " << rightmost << ", the column at " << where.right();
            // To look at, in both themes.
            if (const char* folder = std::getenv("KORVANE_SCREENSHOT_DIR")) {
                testing::ThemeScope theme(KVAppearance::light, true);
                for (const auto appearance : {KVAppearance::light, KVAppearance::dark}) {
                    theme.set(appearance);
                    settle();
                    shell->grab().save(QString("%1/%2-%3-%4x%5.png")
                                           .arg(folder, appearance == KVAppearance::dark ? "dark" : "light", c.column)
                                           .arg(size.width())
                                           .arg(size.height()));
                }
            }
        }
    }
    shell.reset();
}

// The worktree list with long names and its inspector as the window shows them, at the smallest
// window, at 1440 x 900 and at 1240 x 800, in both themes; written only for a folder to look at.
TEST_F(WorktreeScreensTest, Screenshots)
{
    const char* folder = std::getenv("KORVANE_SCREENSHOT_DIR");
    if (!folder) GTEST_SKIP() << "KORVANE_SCREENSHOT_DIR is not set";
    addLongNamedProjects();
    testing::useDesignFonts();
    testing::ApplicationLook look;
    testing::ThemeScope theme(KVAppearance::light, true);
    open(6);
    window.reset();
    auto shell = std::make_unique<MainWindow>(model->features());
    shell->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(shell.get()));
    model->navigation().select(NavigationItem::worktrees);
    model->navigation().setInspectorPresented(true);
    // The worktree with the longest repository name is the one the inspector shows.
    std::string longest;
    std::size_t length = 0;
    for (const auto& row : model->presenter().snapshot().rows)
        if (row.repositoryName.size() > length) {
            length = row.repositoryName.size();
            longest = row.id;
        }
    for (const auto appearance : {KVAppearance::light, KVAppearance::dark}) {
        theme.set(appearance);
        for (const QSize size : {QSize(920, 600), QSize(1440, 900), QSize(1240, 800)}) {
            shell->resize(size);
            model->workspaceFeature().setWorktreeSelection({longest});
            // The table laid out for its new width, and the window still.
            auto* table = shell->findChild<WorktreesTable*>();
            ASSERT_TRUE(table);
            ASSERT_TRUE(waitUntil([&] {
                settle();
                return table->isVisible() && std::abs(table->availableWidth() - table->parentWidget()->width()) < 8;
            }));
            ASSERT_TRUE(testing::waitUntilStill(*shell));
            const QString name = QString("%1/worktrees-%2x%3%4.png")
                                     .arg(folder)
                                     .arg(size.width())
                                     .arg(size.height())
                                     .arg(appearance == KVAppearance::dark ? "-dark" : "");
            EXPECT_TRUE(shell->grab().save(name));
        }
    }
    shell.reset();
}

TEST_F(WorktreeScreensTest, TheMapCleansItsChoiceAndDropsGoToTheModel)
{
    open();
    model->navigation().setSidebarSelection(NavigationItem::overview);
    ASSERT_FALSE(page->isListMode());
    auto* map = page->map();
    EXPECT_EQ(map->selectedIDs(), ProjectIDSet{id("shop-feature")}) << "idle projects are chosen by default";

    const auto& points = map->plot()->points();
    const auto api = std::find_if(points.begin(), points.end(), [&](const auto& p) { return p.id.toStdString() == id("api"); });
    ASSERT_NE(api, points.end());
    const auto centre = map->plot()->scale().position({api->x, api->y});
    ASSERT_TRUE(centre);
    QTest::mouseClick(map->plot(), Qt::LeftButton, {}, QPointF(centre->x + 2, centre->y + 2).toPoint());
    EXPECT_EQ(map->selectedIDs(), (ProjectIDSet{id("shop-feature"), id("api")}));
    ASSERT_TRUE(map->cleanButton()->isEnabled());
    map->cleanButton()->click();
    EXPECT_EQ(reviewedPaths(), (std::set<std::string>{worktree().string(), tree.path("home/code/api")}));
    model->cleanupFeature().closeCleanupSheet(model->cleanupFeature().cleanupSheet()->id);

    // Show in List: the table with that one project selected and the inspector open.
    model->navigation().setInspectorPresented(false);
    model->workspaceFeature().setWorktreeFilter(WorktreeFilter::recent);
    emit map->showInListRequested(QString::fromStdString(id("api")));
    EXPECT_EQ(model->workspaceFeature().worktreeFilter(), WorktreeFilter::all);
    EXPECT_EQ(model->workspaceFeature().worktreeSelection(), ProjectIDSet{id("api")});
    EXPECT_TRUE(model->navigation().isInspectorPresented());
    EXPECT_EQ(model->navigation().projectsViewMode(), KVViewMode::list);
    EXPECT_TRUE(page->isListMode());
    EXPECT_EQ(worktrees->table()->selectedIDs(), ProjectIDSet{id("api")});
    for (auto* segment : page->modePicker()->findChildren<QAbstractButton*>())
        if (segment->text() == "Map") segment->click();
    EXPECT_EQ(model->navigation().projectsViewMode(), KVViewMode::map);
    EXPECT_FALSE(page->isListMode());
    EXPECT_EQ(map->selectedIDs(), (ProjectIDSet{id("shop-feature"), id("api")})) << "the choice outlives the trip";

    // The page's Add Folder… asks the model's chooser.
    page->headerAddFolderButton()->click();
    EXPECT_EQ(chooser->requests().size(), 1u);

    const auto drop = [&](const fs::path& path) {
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
        QDragEnterEvent enter(QPoint(200, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(page, &enter);
        QDropEvent event(QPointF(200, 200), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(page, &event);
    };
    drop(tree.path("home/code/shop/package.json"));
    ASSERT_TRUE(model->feedback().toast());
    EXPECT_EQ(model->feedback().toast()->title, ScanStatusText::dropFolders);
    EXPECT_EQ(model->scanController().folders().locations().size(), 1u);
    tree.folder("home/elsewhere/tool");
    tree.file("home/elsewhere/tool/package.json", "{}");
    drop(tree.path("home/elsewhere"));
    ASSERT_TRUE(waitUntil([&] { return model->scanController().folders().locations().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return !model->scanController().isScanning(); }, 60'000));
    EXPECT_EQ(page->findChild<QWidget*>("projects-folder-list")->findChildren<QWidget*>("projects-folder-row").size(), 2);
}

} // namespace
} // namespace korvane::desktop

#include "WorktreeScreensTests.moc"
