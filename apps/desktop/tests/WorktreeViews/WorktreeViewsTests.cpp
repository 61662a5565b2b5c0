// The worktree and projects widgets over a snapshot of a real scan, driven by keys, clicks and drops.
#include "Support/Settle.hpp"
#include "WorktreeViews/ScannedWorkspace.hpp"

#include "DesignTesting.hpp"

#include "App/AppModel.hpp"
#include "Models/QtText.hpp"
#include "Controllers/WakeSession.hpp"
#include "Support/FakeWakeSource.hpp"
#include "Support/QuietModel.hpp"
#include "Support/RoomyDisk.hpp"
#include "Support/ManualTime.hpp"
#include "Views/DesignSystem/Charts/BubblePlot.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVCard.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/StatTile.hpp"
#include "Views/Inspector/CommandField.hpp"
#include "Views/Inspector/WorktreeInspector.hpp"
#include "Views/Projects/ProjectsMap.hpp"
#include "Views/Projects/ProjectsPage.hpp"
#include "Views/Wake/WakeSheet.hpp"
#include "Views/Worktrees/WorktreesPage.hpp"
#include "Views/Worktrees/WorktreesProxyModel.hpp"
#include "Views/Worktrees/WorktreesStatusBar.hpp"
#include "Views/Worktrees/WorktreesTable.hpp"
#include "Views/Worktrees/WorktreesTableDelegate.hpp"
#include "Views/Worktrees/WorktreesTableModel.hpp"
#include "Views/Worktrees/WorktreesToolbar.hpp"

#include <QAbstractItemModelTester>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using testing::ScannedWorkspace;
using testing::ThemeScope;
using testing::waitUntil;

// A model over `home` with nothing to scan or measure, whose wake sheets run with `options`.
std::unique_ptr<AppModel> wakeModel(const fs::path& home, WakeOptions options)
{
    // The environment is built for this home first and its wake options are replaced afterwards,
    // so whatever the quiet environment set for them is overwritten. This has to happen before the
    // environment is moved into the model on the last line.
    auto environment = korvane::desktop::testing::quietModelEnvironment(home.string());
    environment.wakeOptions = std::move(options);
    return std::make_unique<AppModel>(std::move(environment));
}

// A pnpm project "shop" under `home` whose pnpm (in `home`/bin, on the wake's search path) runs `script`.
struct WakeableShop {
    // The record handed to wake(). The repository name is "shop" in every case while the branch
    // name varies, so a title that shows the branch can't be confused with one that shows the
    // repository.
    records::ProjectRecord project;
    // Only the search path is set by wakeableShop(). A test that needs more, such as a short
    // termination grace, changes its own copy before passing it to wakeModel().
    WakeOptions options;
};
// Writes real files under `home`, so the folder has to outlive any run started from the result.
// The callers get this by declaring their TemporaryFolder before the model and the sheet, which
// makes it the last of them to be destroyed.
WakeableShop wakeableShop(const fs::path& home, const std::string& branch, const std::string& script)
{
    // Creates `home` as well if it is missing, and an existing folder is no error. The record's
    // path below names this folder.
    fs::create_directories(home / "shop");
    korvane::testing::writeScript(home / "bin/pnpm", script);
    WakeableShop shop;
    shop.project.id = "shop";
    shop.project.repositoryName = "shop";
    shop.project.branchName = branch;
    shop.project.path = records::FileURL::directory((home / "shop").string());
    shop.project.packageManager = records::PackageManager::pnpm;
    // The lambda owns a copy of the finished string, because `home` is a reference and the path is
    // asked for after this function has returned. For a home of /tmp/x it gives
    // "/tmp/x/bin:/usr/bin:/bin": the script is found before any installed pnpm, and the system
    // folders still supply tools such as sleep.
    shop.options.searchPath = [path = (home / "bin").string() + ":/usr/bin:/bin"] { return path; };
    return shop;
}

// One scan of one folder tree serves every test of this fixture. Tests therefore treat both the
// snapshot and the files as read-only, and a test that needs other data copies the records,
// changes the copies and builds a new snapshot with WorkspaceSnapshot::make.
class WorktreeViewsTest : public ::testing::Test {
protected:
    // GoogleTest calls this once, before the first test of the suite. The folders have to be laid
    // out before the scan, because the scan reads what is on disk at that moment. Allocating here
    // rather than in static objects keeps the work out of program start-up.
    static void SetUpTestSuite()
    {
        workspace_ = new ScannedWorkspace;
        workspace_->layOut();
        snapshot_ = new WorkspaceSnapshot(workspace_->scan());
    }
    // Runs once after the last test of the suite, in the reverse order of creation. The pointers
    // keep their old values, so snapshot() and id() may only be used between set-up and this
    // point.
    static void TearDownTestSuite()
    {
        delete snapshot_;
        delete workspace_;
    }

    // Hands out the shared object by const reference. Rows and records reached through it stay
    // valid for the whole suite, which is why tests can keep pointers into it.
    static const WorkspaceSnapshot& snapshot() { return *snapshot_; }
    // Turns a folder name inside the workspace, such as "web-shipped", into the ID that the rows
    // carry. Tests name worktrees this way because the real IDs depend on where the workspace was
    // laid out.
    static std::string id(const std::string& relative) { return workspace_->idAt(relative); }

    // The scanned worktrees with the chosen ones dormant, their last source change two months ago.
    static WorkspaceSnapshot withDormant(const std::function<bool(const std::string&)>& chosen)
    {
        // The records are collected in row order, so the new snapshot is built from the same
        // sequence as the scanned one and only the chosen projects differ.
        std::vector<records::ProjectRecord> projects;
        for (const auto& row : snapshot().rows) {
            // A copy, so the changes below don't reach the shared snapshot. at() throws if a row
            // has no record, which would end the test at the mismatch instead of leaving a project
            // out.
            auto project = snapshot().projectsByID.at(row.id);
            if (chosen(row.id)) {
                project.state = records::ProjectState::dormant;
                // 60 * 86,400 is 5,184,000 seconds, counted back from now. The date is set
                // together with the state so that the two agree, whichever of them a widget reads.
                project.lastSourceActivity = records::Date{records::Date::now().secondsSinceReferenceDate - 60 * 86'400.0};
            }
            projects.push_back(project);
        }
        // The third argument is the usage by ID and the fourth the scan issues. Both are left
        // empty here, so the copy has the scan's projects but no usage figures and no skipped
        // paths.
        return WorkspaceSnapshot::make(projects, {}, {}, {}, records::FileURL::directory(workspace_->home().path().string()));
    }

    // The table shows the proxy, not the table model. indexOf() answers in the source model's
    // terms, and visualRect() or setCurrentIndex() need the index mapped into the proxy, with its
    // sorting, filtering and sections applied.
    static QModelIndex rowIndex(WorktreesTable& table, const std::string& id)
    {
        return table.proxyModel()->mapFromSource(table.tableModel()->indexOf(id));
    }

    // Sends a real mouse click to the middle of the row's cell. visualRect() is in viewport
    // coordinates, so the click goes to the viewport and not to the table, whose origin also takes
    // in the frame and header. The row has to be laid out and on screen, or the rectangle is no
    // use.
    static void click(WorktreesTable& table, const std::string& id, Qt::KeyboardModifiers modifiers = {})
    {
        const auto rect = table.visualRect(rowIndex(table, id));
        QTest::mouseClick(table.viewport(), Qt::LeftButton, modifiers, rect.center());
    }

    // Inline statics, so they need no definition outside the class. Both are null until
    // SetUpTestSuite has run, and snapshot() dereferences without a check.
    static inline ScannedWorkspace* workspace_ = nullptr;
    static inline WorkspaceSnapshot* snapshot_ = nullptr;
};

TEST_F(WorktreeViewsTest, TheScanGivesRepositorySectionsAndSortsByTheClickedColumn)
{
    // The four are main in api, and main, feature and shipped in web. An ASSERT, because the
    // checks below index into lists that are this long.
    ASSERT_EQ(snapshot().rows.size(), 4u);
    WorktreesTable table;
    table.resize(1000, 400);
    table.setSnapshot(snapshot(), WorktreeGrouping::repository);
    // The table is told the available width separately from its own size. Density follows the
    // width given here, so a test sets both to get a consistent layout.
    table.setAvailableWidth(1000);
    table.show();
    // With grouping, the proxy's top-level rows are the sections and the worktrees are their
    // children. visibleIDs() flattens them, so it still lists four entries here.
    ASSERT_EQ(table.proxyModel()->rowCount(), 2) << "one section per repository";
    // Largest recoverable first by default, within each section; sections keep snapshot order.
    std::vector<std::string> expected;
    for (const auto& group : snapshot().groups) {
        // Pointers into the shared snapshot avoid copying rows; nothing changes the snapshot while
        // they are held. The stable sort leaves rows of equal size in snapshot order, so the
        // expected list also pins down how the table has to treat ties.
        std::vector<const WorktreeRow*> rows;
        for (const auto& rowID : group.rowIDs) rows.push_back(&snapshot().rowsByID.at(rowID));
        std::stable_sort(rows.begin(), rows.end(), [](auto* a, auto* b) { return a->reclaimableBytes > b->reclaimableBytes; });
        for (auto* row : rows) expected.push_back(row->id);
    }
    EXPECT_EQ(table.visibleIDs(), expected);
    EXPECT_EQ(table.visibleIDs()[0], id("api")) << "api's section comes first in the snapshot";
    EXPECT_EQ(table.visibleIDs()[1], id("web-shipped"));

    // A click on the Branch header sorts by branch name, ascending.
    const int branch = static_cast<int>(WorktreeColumn::branch);
    // The enumerator's value serves as the header's logical section index. Twenty pixels in from
    // the section's left edge puts the click inside the Branch title, away from the border between
    // two sections.
    const int x = table.header()->sectionViewportPosition(branch) + 20;
    QTest::mouseClick(table.header()->viewport(), Qt::LeftButton, {}, QPoint(x, table.header()->height() / 2));
    ASSERT_EQ(table.header()->sortIndicatorSection(), branch);
    std::vector<std::string> branches;
    for (const auto& rowID : table.visibleIDs()) branches.push_back(snapshot().rowsByID.at(rowID).branchName);
    // Both lists are in section order: api's single "main" comes first either way, and only web's
    // three branches turn round. Sorting across sections would give feature, main, main, shipped
    // and fail.
    const std::vector<std::string> ascending{"main", "feature", "main", "shipped"};
    const std::vector<std::string> descending{"main", "shipped", "main", "feature"};
    // The list to compare with is picked by the header's own sort indicator, so this checks that
    // the rows agree with the arrow, whichever way it points.
    EXPECT_EQ(branches, table.header()->sortIndicatorOrder() == Qt::AscendingOrder ? ascending : descending);

    // Without grouping: one flat list; the search narrows it.
    table.setSnapshot(snapshot(), WorktreeGrouping::none);
    // Without sections the top-level rows are the worktrees themselves, so the same snapshot now
    // counts four instead of two.
    EXPECT_EQ(table.proxyModel()->rowCount(), 4);
    table.setQuery({"shipped", WorktreeFilter::all});
    EXPECT_EQ(table.visibleIDs(), std::vector<std::string>{id("web-shipped")});
}

TEST_F(WorktreeViewsTest, EveryRowSaysItsRepositoryToAScreenReader)
{
    WorktreesTable table;
    table.resize(1000, 400);
    table.setSnapshot(snapshot(), WorktreeGrouping::repository);
    table.setAvailableWidth(1000);
    table.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
    // What the accessibility tree offers, cell by cell, as a screen reader walks the rows.
    const auto cells = [&] {
        // The interface is asked for on each call, since the children change with the rows. If
        // there is none yet the list is empty, so a waiting caller simply tries again. Column
        // headers are left out, because their names would mix with those of the cells.
        QStringList names;
        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(&table);
        if (!tree) return names;
        for (int i = 0; i < tree->childCount(); ++i)
            if (auto* cell = tree->child(i); cell && cell->role() != QAccessible::ColumnHeader)
                names << cell->text(QAccessible::Name);
        return names;
    };
    // Grouped, no column names the repository: the two "main" rows tell theirs apart.
    QStringList grouped = cells();
    // contains() on a string list compares whole entries, not parts of them. That is why "main,
    // api" can be present while the check for a bare "main" below still fails to find one.
    EXPECT_TRUE(grouped.contains("main, api")) << grouped.join(" | ").toStdString();
    EXPECT_TRUE(grouped.contains("main, web")) << grouped.join(" | ").toStdString();
    EXPECT_TRUE(grouped.contains("shipped, web"));
    EXPECT_FALSE(grouped.contains("main"));

    // Flat, the Repository column says it already: once is enough.
    table.setSnapshot(snapshot(), WorktreeGrouping::none);
    table.setAvailableWidth(1000);
    // The view lays out its new rows when the event loop comes round.
    ASSERT_TRUE(testing::waitUntil([&] { return cells().contains("main"); }));
    const QStringList flat = cells();
    // Two entries, one for api's main worktree and one for web's. Neither carries a repository
    // suffix now, as each row has a cell of its own that says it.
    EXPECT_EQ(flat.count("main"), 2) << flat.join(" | ").toStdString();
    EXPECT_TRUE(flat.contains("api") && flat.contains("web"));
}

TEST_F(WorktreeViewsTest, ColumnsFollowTheDensityOfTheWidth)
{
    WorktreesTable table;
    table.setSnapshot(snapshot(), WorktreeGrouping::none);
    table.show();
    struct Case {
        // A double, because the available width can be fractional: 719.5 goes to
        // setAvailableWidth() as it is, while the widget itself is resized to 719.
        double width;
        std::vector<bool> hidden; // branch, repository, status, last activity, size, recoverable
        // The least the branch column gets: the design's width for the table's width.
        int branchWidth;
        QString statusTitle;
    };
    // At 1000 all six columns show. At 719.5 Repository and Size go, and at 519 Last Activity goes
    // too and the Status title becomes empty.
    const std::vector<Case> cases{
        {1000, {false, false, false, false, false, false}, 296, "Status"},
        {719.5, {false, true, false, false, true, false}, 291, "Status"},
        {519, {false, true, false, true, true, false}, 300, ""},
    };
    // One table goes through the widths from wide to narrow, so each case also covers the change
    // from the one before. The checks after the loop rely on the table being left at 519.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.width);
        table.resize(static_cast<int>(c.width), 400);
        table.setAvailableWidth(c.width);
        // Column widths are only read once pending layout work has run; read straight after the
        // resize they could still be those of the previous case.
        testing::settle();
        for (int column = 0; column < 6; ++column) EXPECT_EQ(table.isColumnHidden(column), c.hidden[static_cast<std::size_t>(column)]) << column;
        // The branch column takes what the others leave, up to the table's right edge.
        int others = 0;
        // Starts at 1 because column 0 is the branch column being checked. Hidden columns are
        // skipped, since they take no room. What is left of the viewport has to be the branch
        // column's width exactly, so the columns neither leave a gap nor overflow.
        for (int column = 1; column < 6; ++column)
            if (!table.isColumnHidden(column)) others += table.columnWidth(column);
        EXPECT_EQ(table.columnWidth(0), table.viewport()->width() - others);
        EXPECT_GE(table.columnWidth(0), c.branchWidth);
        EXPECT_EQ(table.model()->headerData(2, Qt::Horizontal).toString(), c.statusTitle);
        // A screen reader hears every column's name, the one whose title gives way to symbols too.
        QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(&table);
        ASSERT_TRUE(tree);
        QStringList headers;
        for (int i = 0; i < tree->childCount(); ++i)
            if (auto* cell = tree->child(i); cell && cell->role() == QAccessible::ColumnHeader) headers << cell->text(QAccessible::Name);
        // Six names are expected at every width, including 519 where three of the columns are
        // hidden: the accessibility tree lists the hidden ones as well.
        ASSERT_EQ(headers.size(), 6) << headers.join(" | ").toStdString();
        EXPECT_EQ(headers, (QStringList{"Branch", "Repository", "Status", "Last Activity", "Size", "Recoverable"}));
        // The tooltip stands in for the title: it says "Status" just when the title is empty, and
        // is empty itself when the title is shown.
        EXPECT_EQ(table.model()->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(), c.statusTitle.isEmpty() ? "Status" : "");
    }
    // Still at 519 from the last case, where the status column holds only a symbol and has a fixed
    // width.
    EXPECT_EQ(table.columnWidth(2), 40);
    // At narrow density the status is a symbol whose tooltip names the state.
    const auto status = rowIndex(table, id("web")).siblingAtColumn(2);
    EXPECT_FALSE(status.data(Qt::ToolTipRole).toString().isEmpty());
}

TEST_F(WorktreeViewsTest, BranchAndRepositoryShareTheRoomByWhatTheirTextsNeed)
{
    // The scanned worktrees renamed: long names beside short ones, as a home with many checkouts has.
    const std::string longRepository = "recommendation-service-platform-migration-for-the-search-ranking-engine";
    const std::string longerRepository = "platform-infrastructure-shared-configuration-and-deployment-tooling-repository-name";
    const std::string longBranch = "feature/agents/rewrite-the-whole-ingestion-pipeline-so-it-streams-batches-of-events";
    // Builds a copy of the scan whose names come from `names`, called with the position of each
    // project, 0 to 3. Sizes, states and IDs stay those of the scan, so only the length of the
    // texts differs between the cases.
    const auto renamed = [&](const std::function<std::pair<std::string, std::string>(std::size_t)>& names) {
        std::vector<records::ProjectRecord> projects;
        for (const auto& row : snapshot().rows) {
            auto project = snapshot().projectsByID.at(row.id);
            // std::tie assigns the returned pair to the two fields in one go, branch first. The
            // size is read before the push below, so the first project gets 0: in the first case
            // that is "dev" with the longer repository name, and project 1 gets "main" with the
            // other.
            std::tie(project.branchName, project.repositoryName) = names(projects.size());
            projects.push_back(project);
        }
        return WorkspaceSnapshot::make(projects, {}, {}, {}, records::FileURL::directory(workspace_->home().path().string()));
    };
    struct Case {
        const char* name;
        WorkspaceSnapshot snapshot;
    };
    // The four cases cover every pairing of long and short. Long branches get their position
    // appended, so they differ only in their last character, which a cut text wouldn't show.
    const std::vector<Case> cases{
        {"long repositories, short branches",
         renamed([&](std::size_t i) { return std::pair{std::string(i % 2 ? "main" : "dev"), i % 2 ? longRepository : longerRepository}; })},
        {"long branches, short repositories",
         renamed([&](std::size_t i) { return std::pair{longBranch + std::to_string(i), std::string(i % 2 ? "api" : "web")}; })},
        {"both long", renamed([&](std::size_t i) { return std::pair{longBranch + std::to_string(i), longerRepository}; })},
        {"both short", renamed([&](std::size_t i) { return std::pair{std::string("main"), std::string(i % 2 ? "api" : "web")}; })},
    };
    // The needs computed below are only right if they are measured in the font the cells are drawn
    // in, which is taken to be the body font.
    const QFontMetricsF body(KVType::body());
    constexpr int branchColumn = static_cast<int>(WorktreeColumn::branch);
    constexpr int repositoryColumn = static_cast<int>(WorktreeColumn::repository);
    // The table's widths in a 1440 window with and without the inspector, and in a narrower one.
    for (const int width : {1200, 900, 760}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(width));
            // A new table for each of the twelve combinations, so that no column width carries
            // over from the case before.
            WorktreesTable table;
            table.resize(width, 400);
            table.setSnapshot(c.snapshot, WorktreeGrouping::none);
            table.setAvailableWidth(width);
            table.show();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
            testing::settle();
            // The sharing rules below need both columns. 760 is wide enough to keep Repository,
            // which the density test finds hidden at 719.5.
            ASSERT_FALSE(table.isColumnHidden(repositoryColumn));
            // What each column's widest text needs: the delegate keeps 6 points a side, the branch symbol
            // 22; the header its title and sort arrow.
            const QFontMetricsF header(table.header()->font());
            // The header's need is the starting value, so it acts as a floor: in a column of very
            // short texts such as "main", the title with its 32 points can be what decides.
            qreal branchNeed = header.horizontalAdvance("Branch") + 32;
            qreal repositoryNeed = header.horizontalAdvance("Repository") + 32;
            for (const auto& row : c.snapshot.rows) {
                // The 34 is 6 + 6 for the two sides plus 22 for the branch symbol. The repository
                // cell has no symbol, so its 12 below is the two sides alone.
                branchNeed = std::max(branchNeed, body.horizontalAdvance(q(row.branchName)) + 34);
                repositoryNeed = std::max(repositoryNeed, body.horizontalAdvance(q(row.repositoryName)) + 12);
            }
            const int branch = table.columnWidth(branchColumn);
            const int repository = table.columnWidth(repositoryColumn);
            // A column counts as cut as soon as it is narrower than its widest text, even by a
            // fraction of a point, as whole pixels are compared with a real number.
            const bool branchCut = branch < branchNeed;
            const bool repositoryCut = repository < repositoryNeed;
            // A column cuts its text only when the other has no room to spare.
            const auto widths = "branch " + std::to_string(branch) + ", repository " + std::to_string(repository);
            if (repositoryCut) {
                // If the repository is cut, the branch may hold no more than it needs, or 120 if
                // that is larger, with 2 pixels for rounding. A branch that needs 300 may be at
                // most 302 wide; one that needs 80 may still keep 122.
                EXPECT_LE(branch, std::max<qreal>(branchNeed, 120) + 2) << widths;
            }
            if (branchCut) {
                // The same rule the other way round, with a floor of 90 for the repository column.
                // When only one column is cut, only that column's rule applies, and when neither
                // is cut nothing is asked of the split.
                EXPECT_LE(repository, std::max<qreal>(repositoryNeed, 90) + 2) << widths;
            }
            if (branchCut && repositoryCut) {
                // When neither text fits, no column has a better claim, so the two have to be
                // equally wide to within 2 pixels.
                EXPECT_LE(std::abs(branch - repository), 2) << widths;
            }
            // Nothing scrolls sideways: the columns end at the table's edge.
            int all = 0;
            for (int column = 0; column < 6; ++column)
                if (!table.isColumnHidden(column)) all += table.columnWidth(column);
            EXPECT_EQ(all, table.viewport()->width());

            // A cut text keeps its whole text as tooltip and as what a reader says.
            const auto* delegate = qobject_cast<WorktreesTableDelegate*>(table.itemDelegate());
            ASSERT_NE(delegate, nullptr);
            // Without grouping the first top-level row is a worktree, not a section. Its index
            // belongs to the proxy and has to be mapped back before the table model can give the
            // row behind it.
            const auto first = table.proxyModel()->index(0, 0);
            const auto& shown = *table.tableModel()->row(table.proxyModel()->mapToSource(first));
            for (const int column : {branchColumn, repositoryColumn}) {
                const auto cell = first.siblingAtColumn(column);
                // The delegate is asked directly, without hovering. The cell's rectangle is all
                // that is filled in, as it is what tells whether the text was cut.
                QStyleOptionViewItem option;
                option.rect = table.visualRect(cell);
                const QString whole = q(column == branchColumn ? shown.branchName : shown.repositoryName);
                // Only a text that is wider than its cell has to be in the tooltip; for one that
                // fits nothing is required. The tooltip may hold several lines, so the whole text
                // has to match one of them exactly.
                if (body.horizontalAdvance(whole) + (column == branchColumn ? 34 : 12) > option.rect.width()) {
                    EXPECT_TRUE(delegate->toolTip(option, cell).split('\n').contains(whole)) << column;
                }
                // A prefix is enough, because the spoken text may say more after the name. Unlike
                // the tooltip this holds whether or not the text was cut.
                EXPECT_TRUE(cell.data(Qt::AccessibleTextRole).toString().startsWith(whole)) << column;
            }
        }
    }
}

TEST_F(WorktreeViewsTest, SelectionWithModifiersKeysAndMenusActOnTheSelectedRows)
{
    WorktreesPage page;
    page.resize(1100, 500);
    page.setGrouping(WorktreeGrouping::none);
    page.setSnapshot(snapshot());
    page.show();
    auto& table = *page.table();
    ASSERT_TRUE(table.isVisible()) << page.layoutWidth();
    // Both spies are in place before any input, so their counts cover everything the page's table
    // asks for from here on. The later checks on the counts depend on that.
    QSignalSpy inspect(&table, &WorktreesTable::inspectRequested);
    QSignalSpy review(&table, &WorktreesTable::reviewRequested);

    click(table, id("web"));
    click(table, id("api"), Qt::ControlModifier);
    EXPECT_EQ(table.selectedIDs(), (std::set<std::string>{id("web"), id("api")}));
    // "2 selected" is exactly ten characters, so only the start of the status text is checked and
    // what follows it is left open.
    EXPECT_EQ(page.statusBar()->text().left(10), "2 selected");
    // Shift extends from the anchor over every row between.
    click(table, table.visibleIDs().front());
    // First and last are read from the visible order, so the range covers all four rows whatever
    // the table is sorted by.
    click(table, table.visibleIDs().back(), Qt::ShiftModifier);
    EXPECT_EQ(table.selectedIDs().size(), 4u);

    table.setFocus();
    QTest::keyClick(&table, Qt::Key_Escape);
    EXPECT_TRUE(table.selectedIDs().empty());
    EXPECT_TRUE(page.statusBar()->text().startsWith("4 worktrees")) << page.statusBar()->text().toStdString();

    // setCurrentIndex() selects the row as well as making it current. Clearing the selection
    // afterwards leaves the current index alone, so Space has a row to act on while nothing is
    // selected.
    table.setCurrentIndex(rowIndex(table, id("web")));
    table.clearSelection();
    QTest::keyClick(&table, Qt::Key_Space);
    EXPECT_EQ(table.selectedIDs(), std::set<std::string>{id("web")});
    QTest::keyClick(&table, Qt::Key_Space);
    EXPECT_TRUE(table.selectedIDs().empty());
    // The third press selects web again after the second one cleared it. Return and Ctrl+Return
    // below act on this selection.
    QTest::keyClick(&table, Qt::Key_Space);

    QTest::keyClick(&table, Qt::Key_Return);
    ASSERT_EQ(inspect.count(), 1);
    EXPECT_TRUE(page.inspector()->isVisible());
    QTest::keyClick(&table, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(review.count(), 1);
    // The signal's first argument is the list of selected IDs, and at(0).at(0) is that argument of
    // the first emission.
    EXPECT_EQ(review.at(0).at(0).toStringList(), QStringList{QString::fromStdString(id("web"))});
    // The busy state has to silence the keys as well as the button. The count stays at 1 from
    // Ctrl+Return above, with web still selected, so it is the busy state and not an empty
    // selection that holds Delete back.
    page.setReviewBusy(true, false);
    QTest::keyClick(&table, Qt::Key_Delete);
    EXPECT_EQ(review.count(), 1) << "no review while one is being built";
    EXPECT_TRUE(page.statusBar()->text().endsWith("Preparing review…"));
    EXPECT_FALSE(page.toolbar()->reviewButton()->isEnabled());
    page.setReviewBusy(false, false);

    // Double-click selects only that row and opens the inspector.
    const auto rect = table.visualRect(rowIndex(table, id("api")));
    // web was selected until now. A selection of api alone afterwards shows that the double-click
    // replaced it and didn't add to it.
    QTest::mouseDClick(table.viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(table.selectedIDs(), std::set<std::string>{id("api")});

    // The null parent means no widget deletes the menu, so the test owns it through the
    // unique_ptr.
    std::unique_ptr<QMenu> one(table.contextMenuFor({id("web")}, nullptr));
    QStringList titles;
    for (auto* action : one->actions()) titles << (action->isSeparator() ? "-" : action->text());
    EXPECT_EQ(titles, (QStringList{"Review Cleanup…", "-", "Reveal in File Manager", "Open in Terminal", "Copy Path"}));
    std::unique_ptr<QMenu> three(table.contextMenuFor({id("web"), id("api"), id("web-feature")}, nullptr));
    // The title counts the rows from two upwards. A menu for several rows has four entries against
    // five for one row, separators included.
    EXPECT_EQ(three->actions().front()->text(), "Review Cleanup for 3 Worktrees…");
    EXPECT_EQ(three->actions().size(), 4);
    // An ID that isn't in the table gives an empty menu rather than a null one, so the result can
    // be used without a check.
    std::unique_ptr<QMenu> gone(table.contextMenuFor({"no such row"}, nullptr));
    EXPECT_TRUE(gone->isEmpty());

    // Puts known text on the clipboard first. If the action copied nothing, "before" would still
    // be there and the line-break count below would be 0.
    QApplication::clipboard()->setText("before");
    std::unique_ptr<QMenu> two(table.contextMenuFor({id("web"), id("api")}, nullptr));
    // Copy Path is the last entry of the menu. For two rows it joins the paths with a single line
    // break between them and none at the end, so pasting it adds no empty line.
    two->actions().back()->trigger();
    const auto copied = QApplication::clipboard()->text();
    EXPECT_EQ(copied.count('\n'), 1);
    EXPECT_FALSE(copied.endsWith('\n'));
    EXPECT_TRUE(copied.contains(QString::fromStdString((workspace_->root() / "api").string())));
}

TEST_F(WorktreeViewsTest, ARescanAppliedAsADiffKeepsSelectionAndRemovedRowsLeaveIt)
{
    WorktreesTable table;
    table.resize(900, 400);
    table.setSnapshot(snapshot(), WorktreeGrouping::repository);
    table.show();
    table.setSelectedIDs({id("web"), id("web-feature")});
    // A reset would make the view drop its selection, scroll position and persistent indexes.
    // Counting resets shows that the model applied the new rows as changes to the old ones.
    QSignalSpy resets(table.tableModel(), &QAbstractItemModel::modelReset);
    // A persistent index follows its row through inserts, removals and moves as long as the model
    // announces them properly. It is the second witness, beside the selection, that a row kept its
    // identity.
    QPersistentModelIndex kept = table.tableModel()->indexOf(id("web"));

    // The same scan again keeps everything; then, flat, one without the feature worktree and
    // with a changed size.
    table.setSnapshot(snapshot(), WorktreeGrouping::repository);
    EXPECT_EQ(table.selectedIDs(), (std::set<std::string>{id("web"), id("web-feature")}));
    EXPECT_EQ(resets.count(), 0);
    table.setSnapshot(snapshot(), WorktreeGrouping::none);
    // The change of grouping is not what is being tested, so the selection is set again, the reset
    // count cleared and the persistent index taken anew. The checks after the next snapshot then
    // measure that one step alone.
    table.setSelectedIDs({id("web"), id("web-feature")});
    resets.clear();
    kept = table.tableModel()->indexOf(id("web"));
    auto rows = snapshot().rows;
    std::vector<records::ProjectRecord> projects;
    // Leaves out the feature worktree and adds 1,000,000 bytes to web, working on copies. One
    // removal and one changed value arrive together, as they can in a real rescan.
    for (const auto& row : rows)
        if (row.id != id("web-feature")) {
            auto project = snapshot().projectsByID.at(row.id);
            if (row.id == id("web")) project.reclaimableBytes += 1'000'000;
            projects.push_back(project);
        }
    auto next = WorkspaceSnapshot::make(projects, {}, snapshot().usageByID, {}, records::FileURL::directory(workspace_->home().path().string()));
    table.setSnapshot(next, WorktreeGrouping::none);
    EXPECT_EQ(resets.count(), 0) << "rows keep their identity";
    ASSERT_TRUE(kept.isValid());
    EXPECT_EQ(table.selectedIDs(), std::set<std::string>{id("web")});
    // Compared with the new snapshot's own row rather than with a computed sum, because the
    // snapshot decides what the row's figure is. Reading it through the old index shows that the
    // row was updated in place.
    EXPECT_EQ(table.tableModel()->row(kept)->reclaimableBytes, next.rowsByID.at(id("web")).reclaimableBytes);
}

// The window narrowed to its minimum changes the table's density, and a change of grouping
// rebuilds its rows: with a row selected, every repaint afterwards must still find the rows
// the proxy maps (a layout change announced without its warning left them dangling).
TEST_F(WorktreeViewsTest, DensityAndGroupingChangesWithASelectionKeepTheTablePaintable)
{
    WorktreesTable table;
    // The testers listen to the models' signals and check their consistency at each change. In
    // Fatal mode a breach ends the program at once, so the failing step is the one that was
    // running. Declared after the table, they are destroyed before the models they watch.
    QAbstractItemModelTester sourceTester(table.tableModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QAbstractItemModelTester proxyTester(table.proxyModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    QSignalSpy warned(table.tableModel(), &QAbstractItemModel::layoutAboutToBeChanged);
    QSignalSpy changed(table.tableModel(), &QAbstractItemModel::layoutChanged);
    table.resize(1240, 600);
    table.setSnapshot(snapshot(), WorktreeGrouping::repository);
    table.setAvailableWidth(1240);
    table.show();
    table.setSelectedIDs({id("web-shipped")});
    // grab() paints the whole table into a pixmap there and then, so every visible row is looked
    // up through the proxy. A row left dangling would show up here and not at some later repaint.
    ASSERT_FALSE(table.grab().isNull());

    struct Step {
        double width;
        WorktreeGrouping grouping;
    };
    // The steps go down in width and up again, and the grouping changes at the third, fifth and
    // sixth, so density and grouping change both separately and together.
    const std::vector<Step> steps{{920, WorktreeGrouping::repository}, {1240, WorktreeGrouping::repository},
                                  {700, WorktreeGrouping::none},        {519, WorktreeGrouping::none},
                                  {920, WorktreeGrouping::repository}, {1240, WorktreeGrouping::none}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.width);
        // The order matters: the rows are rebuilt first and the selection set on them, so that the
        // change of width always meets a table with a selected row.
        table.setSnapshot(snapshot(), step.grouping);
        table.setSelectedIDs({id("web-shipped")});
        table.resize(static_cast<int>(step.width), 600);
        table.setAvailableWidth(step.width);
        ASSERT_FALSE(table.grab().isNull());
        EXPECT_EQ(table.selectedIDs(), std::set<std::string>{id("web-shipped")});
        // The IDs are what the table reports, this is the view's own selection. Both have to
        // survive, or the table would name a row that it no longer paints as selected.
        EXPECT_TRUE(table.selectionModel()->hasSelection());
    }
    // Without at least one layout change the equality on the next line would hold as 0 == 0 and
    // prove nothing.
    EXPECT_GT(changed.count(), 0);
    EXPECT_EQ(warned.count(), changed.count()) << "a layout change came without its warning";
}

// A rescan that drops the first repository moves every later section up: a row selected
// below it must still name its own worktree, and the table must still paint.
TEST_F(WorktreeViewsTest, ARescanThatDropsASectionKeepsTheRowsSelectedBelowIt)
{
    WorktreesTable table;
    QAbstractItemModelTester sourceTester(table.tableModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    table.resize(1000, 400);
    table.setSnapshot(snapshot(), WorktreeGrouping::repository);
    table.setAvailableWidth(1000);
    table.show();
    table.setSelectedIDs({id("web-shipped")});
    QPersistentModelIndex kept = table.tableModel()->indexOf(id("web-shipped"));
    ASSERT_EQ(table.proxyModel()->rowCount(), 2);

    // The next scan's sections without api's, the first one.
    auto sections = WorktreeListPresentation::sections(snapshot(), {}, {}, WorktreeGrouping::repository);
    // These two checks make sure that the section removed next really is api's. If the order
    // changed, the erase would take web's section along with the row that is followed.
    ASSERT_EQ(sections.size(), 2u);
    ASSERT_EQ(sections.front().rows.front().id, id("api"));
    sections.erase(sections.begin());
    // The sections go straight to the table model, bypassing setSnapshot(), so that the only
    // difference is the missing first section. Web's section moves from position 1 to 0, and the
    // indexes of its rows have to move with it.
    table.tableModel()->setSections(sections, WorktreeGrouping::repository);
    ASSERT_EQ(table.proxyModel()->rowCount(), 1);
    ASSERT_FALSE(table.grab().isNull());
    ASSERT_TRUE(kept.isValid());
    ASSERT_NE(table.tableModel()->row(kept), nullptr);
    // A valid index isn't enough: it could point at whatever row now sits in the old place. The ID
    // shows that it still means the same worktree.
    EXPECT_EQ(table.tableModel()->row(kept)->id, id("web-shipped"));
    EXPECT_EQ(table.selectedIDs(), std::set<std::string>{id("web-shipped")});
}

TEST_F(WorktreeViewsTest, ThePageDebouncesWidthAndPrunesHiddenSelection)
{
    // Time passes only when the test calls advance(), so the delays below are exact and take no
    // real time.
    auto clock = std::make_shared<testing::ManualClock>();
    auto timers = std::make_shared<testing::ManualTimerFactory>(clock);
    WorktreesPage page(timers);
    page.setSnapshot(snapshot());
    // The first width is taken at once, without waiting, since there is no earlier layout to hold
    // on to.
    page.scheduleLayout(900);
    EXPECT_EQ(page.layoutWidth(), 900);
    // 907.9 is less than 8 from the current 900, so no timer is started at all. 908 further down
    // is exactly 8 away and does count.
    page.scheduleLayout(907.9);
    EXPECT_EQ(timers->pendingCount(), 0u);
    // 950 would be applied after the delay, but 903 arrives first and is back within 8 of the
    // current width, so the waiting change is dropped. After 0.3 seconds the width is still 900.
    page.scheduleLayout(950);
    page.scheduleLayout(903);
    timers->advance(0.3);
    EXPECT_EQ(page.layoutWidth(), 900);
    page.scheduleLayout(908);
    // Nothing has happened after 0.24 seconds, and the width is applied by 0.26, which places the
    // delay between the two.
    timers->advance(0.24);
    EXPECT_EQ(page.layoutWidth(), 900);
    timers->advance(0.02);
    EXPECT_EQ(page.layoutWidth(), 908);

    page.setSelection({id("web"), id("api"), id("web-shipped")});
    // The search hides web and api, and rows that are hidden leave the selection, so that no
    // command acts on something the user can't see. Clearing the search shows them again but
    // doesn't select them again.
    page.searchField()->setText("shipped");
    EXPECT_EQ(page.selection(), std::set<std::string>{id("web-shipped")});
    page.searchField()->clear();
    EXPECT_EQ(page.selection(), std::set<std::string>{id("web-shipped")});

    page.setFilter(WorktreeFilter::recent);
    page.searchField()->setText("nothing matches this");
    // With text in the search field the page reports no results, even though a filter is on too.
    // The filter's own wording only comes when the search is empty.
    EXPECT_EQ(page.emptyState().kind, WorktreeScreenTexts::EmptyState::Kind::noResults);
    page.searchField()->clear();
    // Whether any worktree passes this filter depends on the scan, so the title is only checked
    // when the list is in fact empty.
    if (page.table()->visibleIDs().empty()) {
        EXPECT_EQ(page.emptyState().title, "No recent worktrees");
    }
    page.setFilter(WorktreeFilter::dormant);
    EXPECT_EQ(page.toolbar()->filterButton()->toolTip(), "Showing dormant worktrees");
    page.setFilter(WorktreeFilter::all);
    EXPECT_EQ(page.toolbar()->filterButton()->toolTip(), "Filter and group worktrees");
}

// A selection with nothing to clean offers no review anywhere: not the toolbar's button, not the
// row's menu, not the keys, as the inspector's button offers none.
TEST_F(WorktreeViewsTest, ASelectionWithNothingToCleanOffersNoReviewAnywhere)
{
    std::vector<records::ProjectRecord> projects;
    for (const auto& row : snapshot().rows) {
        auto project = snapshot().projectsByID.at(row.id);
        // Only api loses its recoverable bytes; the others keep theirs, so the mixed selection at
        // the end still has something to offer.
        if (row.id == id("api")) project.reclaimableBytes = 0;
        projects.push_back(project);
    }
    const auto bare = WorkspaceSnapshot::make(projects, {}, snapshot().usageByID, {}, records::FileURL::directory(workspace_->home().path().string()));
    // The row's figure is worked out by the snapshot, not copied by the test, so both conditions
    // are confirmed before anything is concluded from them.
    ASSERT_EQ(bare.rowsByID.at(id("api")).reclaimableBytes, 0u);
    ASSERT_GT(bare.rowsByID.at(id("web")).reclaimableBytes, 0u);
    WorktreesPage page;
    page.resize(1100, 500);
    page.setGrouping(WorktreeGrouping::none);
    page.setSnapshot(bare);
    page.show();
    QSignalSpy review(page.table(), &WorktreesTable::reviewRequested);

    page.setSelection({id("api")});
    EXPECT_EQ(page.toolbar()->reviewButton()->text(), "Review Cleanup…");
    EXPECT_FALSE(page.toolbar()->reviewButton()->isEnabled()) << "the toolbar offers a review of nothing";
    EXPECT_FALSE(page.inspector()->reviewButton()->isEnabled());
    std::unique_ptr<QMenu> menu(page.table()->contextMenuFor({id("api")}, nullptr));
    // The menu still has its other entries, as a worktree with nothing to clean can be revealed or
    // opened. Only the first entry is switched off.
    ASSERT_FALSE(menu->isEmpty());
    EXPECT_FALSE(menu->actions().front()->isEnabled()) << "the row's menu offers a review of nothing";
    page.table()->setFocus();
    QTest::keyClick(page.table(), Qt::Key_Return, Qt::ControlModifier);
    QTest::keyClick(page.table(), Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(review.count(), 0) << "the keys asked for a review of nothing";

    // With something to clean beside it, the review is offered again.
    page.setSelection({id("api"), id("web")});
    // One row with something to clean is enough. The zero row beside it doesn't hold the offer
    // back.
    EXPECT_TRUE(page.toolbar()->reviewButton()->isEnabled());
    std::unique_ptr<QMenu> both(page.table()->contextMenuFor({id("api"), id("web")}, nullptr));
    EXPECT_TRUE(both->actions().front()->isEnabled());
}

TEST_F(WorktreeViewsTest, TheInspectorShowsOneWorktreeSeveralOrAPlaceholder)
{
    WorktreeInspector inspector;
    inspector.resize(320, 900);
    inspector.setContent(snapshot(), {});
    EXPECT_EQ(inspector.content(), InspectorPresentation::Content::placeholder);
    // An ID that the snapshot doesn't have counts as no selection, which is what remains when a
    // selected worktree disappears in a rescan.
    inspector.setContent(snapshot(), {"gone"});
    EXPECT_EQ(inspector.content(), InspectorPresentation::Content::placeholder);

    inspector.setContent(snapshot(), {id("web")});
    ASSERT_EQ(inspector.content(), InspectorPresentation::Content::project);
    EXPECT_EQ(inspector.sectionTitles(), (QStringList{"Storage", "What Korvane found", "Safety", "Location"}));
    // The title is the branch name, so web's main worktree reads "main" and not "web".
    EXPECT_EQ(inspector.findChild<QLabel*>("inspector-title")->text(), "main");
    EXPECT_EQ(inspector.reviewButton()->text(), "Review Cleanup…");
    EXPECT_TRUE(inspector.reviewButton()->isEnabled());
    EXPECT_EQ(inspector.reviewHelp()->text(), "You'll see exactly what moves to the Trash before anything changes.");
    auto* command = inspector.findChild<CommandField*>();
    ASSERT_TRUE(command);
    EXPECT_EQ(command->command(), "npm ci --ignore-scripts");
    EXPECT_FALSE(inspector.findChildren<QWidget*>("inspector-item").isEmpty());
    QSignalSpy review(&inspector, &WorktreeInspector::reviewRequested);
    inspector.reviewButton()->click();
    ASSERT_EQ(review.count(), 1);
    inspector.setReviewBusy(true, false);
    EXPECT_FALSE(inspector.reviewButton()->isEnabled());
    inspector.setReviewBusy(false, false);

    // An unchanged rescan keeps the form, so the command field's look survives.
    command->copy();
    inspector.setContent(snapshot(), {id("web")});
    EXPECT_TRUE(inspector.findChild<CommandField*>()->isCopied());

    // Three IDs, one of them unknown. It is left out everywhere: the title, the rows and the
    // button all count two.
    inspector.setContent(snapshot(), {id("web"), id("api"), "gone"});
    ASSERT_EQ(inspector.content(), InspectorPresentation::Content::multiple);
    EXPECT_EQ(inspector.findChild<QLabel*>("inspector-title")->text(), "2 worktrees selected");
    EXPECT_EQ(inspector.findChildren<QWidget*>("inspector-selection-row").size(), 2);
    EXPECT_EQ(inspector.reviewButton()->text(), "Review Cleanup for 2 Worktrees…");
    EXPECT_EQ(inspector.sectionTitles(), QStringList{"Selection"});
}

TEST(CommandField, CopiesTheQuotedCommandAndShowsCopiedForOneAndAHalfSeconds)
{
    auto clock = std::make_shared<testing::ManualClock>();
    auto timers = std::make_shared<testing::ManualTimerFactory>(clock);
    // The first text is the one shown and the second the one copied, and they differ in their
    // quotes so that the clipboard shows which was used. The empty third argument leaves the
    // copying to the field itself.
    CommandField field("pnpm install \"/a b\"", "pnpm install '/a b'", {}, timers);
    EXPECT_EQ(field.copyButton()->text(), "Copy");
    field.copyButton()->click();
    EXPECT_EQ(QApplication::clipboard()->text(), "pnpm install '/a b'");
    EXPECT_EQ(field.copyButton()->text(), "Copied");
    // The presses are at 0 and 1.0 seconds. The first timer ends at 1.5 and resets the look,
    // although the second press is only half a second old. The second timer ends at 2.5 and finds
    // nothing left to change.
    timers->advance(1.0);
    field.copyButton()->click();
    timers->advance(0.5);
    EXPECT_EQ(field.copyButton()->text(), "Copy") << "the first press's timer resets the look";
    timers->advance(1.0);
    EXPECT_EQ(field.copyButton()->text(), "Copy");

    int calls = 0;
    QApplication::clipboard()->setText("kept");
    // A handler of its own replaces the copying: it runs once and the clipboard keeps its text.
    // The button's look changes all the same.
    CommandField custom("shown", "copied", [&] { ++calls; }, timers);
    custom.copyButton()->click();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(QApplication::clipboard()->text(), "kept");
    EXPECT_TRUE(custom.isCopied());
}

TEST(WakeSheet, TheConfirmingButtonsAreTheAccentFilledOnes)
{
    korvane::testing::TemporaryFolder folder{korvane::testing::testProgramFolder()};
    auto [project, options] = wakeableShop(folder.path(), "main", "echo installed\n");
    auto model = wakeModel(folder.path(), options);
    auto& feature = model->wakeFeature();
    // This only prepares a session. The install starts when Wake is pressed, so the sheet can be
    // examined before anything runs.
    feature.wake(project);
    auto* session = feature.session();
    ASSERT_TRUE(session);
    WakeSheet sheet(feature);
    sheet.show();

    using B = WakeSheetPresentation::Button;
    struct Case {
        B button;
        KVButton::Style style;
    };
    // button() gives every button of the sheet, also those that its present state doesn't show, so
    // all six styles can be checked without going through the states. Only Wake and Done are
    // prominent.
    for (const auto& [button, style] : {Case{B::wake, KVButton::Style::prominent}, Case{B::done, KVButton::Style::prominent},
                                        Case{B::cancel, KVButton::Style::bordered}, Case{B::stop, KVButton::Style::bordered},
                                        Case{B::close, KVButton::Style::bordered}, Case{B::tryAgain, KVButton::Style::bordered}})
        EXPECT_EQ(sheet.button(button)->style(), style) << sheet.button(button)->text().toStdString();

    // Filled with the accent where no title is drawn: the button's left end.
    QCoreApplication::processEvents();
    auto* wake = sheet.button(B::wake);
    const QImage image = wake->grab().toImage();
    // Six pixels in from the left, at half height, lies inside the fill and before the title, so
    // no edge of a letter can blend into the colour that is read.
    EXPECT_EQ(image.pixelColor(6, image.height() / 2).rgb(), kvColor(KVColor::accent).rgb());

    // Return still does the state's default: Wake, and after success Done closes the sheet.
    QTest::keyClick(&sheet, Qt::Key_Return);
    // A real process runs the script, hence the limit of 15 seconds. The sheet's buttons are only
    // read after the pending events have been handled.
    ASSERT_TRUE(testing::waitUntil([&] { return session->state().kind == WakeSession::State::Kind::succeeded; }, 15'000));
    QCoreApplication::processEvents();
    ASSERT_EQ(sheet.buttons(), (std::vector<QAbstractButton*>{sheet.button(B::done)}));
    QTest::keyClick(&sheet, Qt::Key_Return);
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_EQ(sheet.result(), QDialog::Accepted);
    // The success can be reported before the run has been wound up. Waiting for the count to reach
    // 0 keeps the process from outliving this test's folder and from being counted in the next
    // one.
    EXPECT_TRUE(testing::waitUntil([] { return WakeSession::liveRuns() == 0; }, 15'000));
}

// The sheet as its keyboard and screen-reader users meet it: titled by the session's project name
// (a worktree's branch), the focus opening on its first control, Tab going down the sheet as it is
// drawn (the command's Copy, the log, Cancel, Wake) and round, a reader's walk in the same order,
// and the focus shown on the log as on the buttons.
TEST(WakeSheet, TitledByTheProjectAndWalkedTopDownByTabAndReaderAlike)
{
    testing::ApplicationLook look;
    korvane::testing::TemporaryFolder folder{korvane::testing::testProgramFolder()};
    auto [project, options] = wakeableShop(folder.path(), "feature-login", "echo installed\n");
    auto model = wakeModel(folder.path(), options);
    auto& feature = model->wakeFeature();
    feature.wake(project);
    ASSERT_TRUE(feature.session());
    WakeSheet sheet(feature);
    EXPECT_EQ(sheet.windowTitle(), "Wake feature-login");
    EXPECT_EQ(sheet.findChild<QLabel*>("wake-title")->text(), "Wake feature-login");
    sheet.show();
    sheet.activateWindow();
    // Without an active window the application has no focus widget, and every focus check below
    // would see null.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    auto* copy = sheet.findChild<CommandField*>()->copyButton();
    const std::vector<QWidget*> expected{copy, sheet.log(), sheet.button(WakeSheetPresentation::Button::cancel),
                                         sheet.button(WakeSheetPresentation::Button::wake)};
    // Used for the failure messages only: the object name if there is one, otherwise the class
    // name, and "nothing" for null, so a lost focus can be printed too.
    const auto nameOf = [](QWidget* w) { return w ? (w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString()) : std::string("nothing"); };
    EXPECT_EQ(QApplication::focusWidget(), copy) << "opens on " << nameOf(QApplication::focusWidget());

    // Puts the focus on Copy even if the check above failed, so the Tab walk starts from a known
    // place and its result doesn't depend on where the sheet opened.
    copy->setFocus(Qt::OtherFocusReason);
    std::vector<QWidget*> round{QApplication::focusWidget()};
    // Four Tabs over four controls have to end where they began, so the list gets five entries.
    // Each key goes to whatever has the focus at that moment, and so follows the real chain.
    for (int step = 0; step < 4; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        round.push_back(QApplication::focusWidget());
    }
    std::string said;
    for (auto* w : round) said += nameOf(w) + " ";
    EXPECT_EQ(round, (std::vector<QWidget*>{copy, sheet.log(), expected[2], expected[3], copy})) << said;

    // A reader walking the sheet's tree meets the same controls in the same order.
    std::vector<QWidget*> heard;
    // A std::function, because the lambda calls itself. Each node is noted before its children, so
    // the list is in reading order, and everything that isn't one of the expected controls is
    // passed over but still searched.
    std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* node) {
        if (!node) return;
        if (auto* object = node->object(); object && std::find(expected.begin(), expected.end(), object) != expected.end())
            heard.push_back(static_cast<QWidget*>(object));
        for (int index = 0; index < node->childCount(); ++index) walk(node->child(index));
    };
    walk(QAccessible::queryAccessibleInterface(&sheet));
    said.clear();
    for (auto* w : heard) said += nameOf(w) + " ";
    EXPECT_EQ(heard, expected) << said;

    // Moves the focus away from the log first, so that the log starts without a mark that could be
    // taken for its normal look.
    copy->setFocus(Qt::OtherFocusReason);
    const testing::FocusMark mark = testing::focusMark(*sheet.log());
    ASSERT_TRUE(mark.reached);
    EXPECT_TRUE(mark.surrounds()) << "no focus ring round the log: " << mark.changed.size() << " pixels changed";
    // Nothing has been started, so the sheet can simply be dismissed, unlike one whose wake is
    // running.
    sheet.reject();
}

// The colour a symbol is drawn in: of the pixels of `image`, the one furthest from its corner's
// background (the edges of the glyph blend the two).
QRgb ink(const QImage& image)
{
    // The image must not be empty, and its corner must lie outside the glyph, since that pixel is
    // taken as the background.
    const QColor background = image.pixelColor(0, 0);
    QRgb best = image.pixel(0, 0);
    // Starts below any real distance, so the first pixel is always accepted. An image of one
    // single colour therefore gives back its background, and among equally distant pixels the
    // first one stays.
    int farthest = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // The sum of the three channel differences, from 0 to 765. On white, a fully black
            // pixel scores 765 and a half-blended grey of 128 only 381, so the full colour wins
            // over the glyph's soft edges.
            const int distance = std::abs(c.red() - background.red()) + std::abs(c.green() - background.green()) +
                                 std::abs(c.blue() - background.blue());
            if (distance > farthest) {
                farthest = distance;
                best = c.rgb();
            }
        }
    return best;
}

// The footer's status symbol is drawn from the theme: a switch while the sheet is up repaints
// it in the other appearance's colour.
TEST(WakeSheet, TheStatusSymbolFollowsASwitchOfTheme)
{
    ThemeScope theme;
    korvane::testing::TemporaryFolder folder{korvane::testing::testProgramFolder()};
    auto [project, options] = wakeableShop(folder.path(), "main", "echo installed\n");
    auto model = wakeModel(folder.path(), options);
    auto& workspace = model->workspaceFeature();
    // Goes through the workspace feature here; the session it opens is still found on the wake
    // feature, which is where the sheet looks.
    workspace.wake(project);
    auto* session = model->wakeFeature().session();
    ASSERT_TRUE(session);
    WakeSheet sheet(model->wakeFeature());
    sheet.show();
    sheet.button(WakeSheetPresentation::Button::wake)->click();
    ASSERT_TRUE(waitUntil([&] { return session->state().kind == WakeSession::State::Kind::succeeded; }, 15'000));
    // The session's success and the sheet's response are waited for separately, as the symbol may
    // still be hidden when the state changes.
    ASSERT_TRUE(waitUntil([&] { return sheet.statusSymbol()->isVisible(); }));
    EXPECT_EQ(sheet.statusSymbol()->systemImage(), "checkmark.circle.fill");

    const QRgb light = ink(sheet.statusSymbol()->grab().toImage());
    EXPECT_EQ(light, kvColor(KVColor::active).rgb());
    theme.set(KVAppearance::dark);
    // No events are handled between the switch and this grab, so the symbol has to pick up the new
    // colour when it paints and may not rely on a cached picture. kvColor() is asked again because
    // its answer follows the theme.
    const QRgb dark = ink(sheet.statusSymbol()->grab().toImage());
    EXPECT_EQ(dark, kvColor(KVColor::active).rgb());
    // Rules out a colour that is the same in both appearances, with which the two checks above
    // would pass even if nothing had been repainted.
    EXPECT_NE(light, dark);
    EXPECT_TRUE(waitUntil([] { return WakeSession::liveRuns() == 0; }, 15'000));
}

TEST(WakeSheet, StartsStreamsTheLogAndStopsARealSession)
{
    korvane::testing::TemporaryFolder folder{korvane::testing::testProgramFolder()};
    // The loop never ends by itself, so the run lasts until it is stopped. On TERM the shell
    // leaves with 143, which is 128 plus signal number 15. The line with tags is there to show
    // whether the log treats output as markup.
    auto [project, options] = wakeableShop(folder.path(), "feature", R"(
echo "installing $1"
echo "<b>not markup</b>"
trap 'exit 143' TERM
while :; do sleep 0.1; done)");
    // The shell handles TERM once its current sleep is over, at most about 0.1 seconds later, so
    // 300 milliseconds leaves it time to leave by itself while keeping the test short.
    options.terminationGrace = std::chrono::milliseconds(300);
    auto model = wakeModel(folder.path(), options);
    auto& feature = model->wakeFeature();
    feature.wake(project);
    auto* session = feature.session();
    ASSERT_TRUE(session);

    WakeSheet sheet(feature);
    sheet.show();
    // Reads the sheet's present buttons at each call, so the same helper serves the states before,
    // during and after the run.
    auto titles = [&] {
        QStringList list;
        for (auto* button : sheet.buttons()) list << button->text();
        return list;
    };
    EXPECT_EQ(titles(), (QStringList{"Cancel", "Wake"}));
    EXPECT_TRUE(sheet.log()->toPlainText().isEmpty());
    EXPECT_EQ(sheet.log()->placeholderText(), "The install log appears here.");

    QTest::keyClick(&sheet, Qt::Key_Return);
    // Checked without waiting: the state has to change while the key press is being handled, so
    // that a second press can't start another run.
    EXPECT_EQ(session->state().kind, WakeSession::State::Kind::running);
    EXPECT_EQ(titles(), QStringList{"Stop"});
    EXPECT_EQ(sheet.status()->text(), "Installing…");
    // Waits for the second line the script prints. Once it is there the first one has arrived too.
    ASSERT_TRUE(testing::waitUntil([&] { return sheet.log()->toPlainText().contains("not markup"); }));
    EXPECT_TRUE(sheet.log()->toPlainText().contains("<b>not markup</b>")) << "tool output stays plain text";
    // Escape and the window's close button end in reject(). The sheet has to ignore it while the
    // process runs, because hiding it would leave the install without its Stop button.
    sheet.reject();
    EXPECT_TRUE(sheet.isVisible()) << "a running wake cannot be dismissed";

    sheet.button(WakeSheetPresentation::Button::stop)->click();
    ASSERT_TRUE(testing::waitUntil([&] { return session->state().kind != WakeSession::State::Kind::running; }));
    EXPECT_EQ(sheet.status()->text(), "Stopped.");
    EXPECT_EQ(titles(), (QStringList{"Close", "Try Again"}));
    sheet.button(WakeSheetPresentation::Button::close)->click();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_TRUE(testing::waitUntil([] { return WakeSession::liveRuns() == 0; }, 15'000));
}

TEST_F(WorktreeViewsTest, TheMapChoosesIdleProjectsAndAClickNearABubbleTogglesIt)
{
    // Every scanned project is fresh; a copy with two of them idle for 60 days gives the map a default choice.
    const auto idle = withDormant([](const std::string& row) { return row == id("web-shipped") || row == id("api"); });
    ProjectsMap map;
    map.resize(900, 700);
    // The second argument is the user's own choice. Without one the map falls back on the idle
    // projects, which is why both dormant ones are selected straight away.
    map.setContent(idle, std::nullopt, false, false, false);
    map.show();
    EXPECT_EQ(map.selectedIDs(), (std::set<std::string>{id("web-shipped"), id("api")}));
    // Everything idle is already selected, so there is nothing for this button to add. It comes
    // back once a bubble has been taken out.
    EXPECT_FALSE(map.selectAllIdleButton()->isEnabled());
    EXPECT_TRUE(map.cleanButton()->isEnabled());
    EXPECT_TRUE(map.cleanButton()->text().startsWith("Clean "));
    QSignalSpy picked(&map, &ProjectsMap::pickedChanged);

    const auto& points = map.plot()->points();
    const auto target = std::find_if(points.begin(), points.end(), [&](const auto& p) { return p.id.toStdString() == id("api"); });
    ASSERT_NE(target, points.end());
    // The plot's scale turns the point's data values into pixels. The result is optional, so it is
    // checked before it is used.
    const auto centre = map.plot()->scale().position({target->x, target->y});
    ASSERT_TRUE(centre);
    // Three pixels right of and below the centre: a click has to find the bubble without hitting
    // its exact middle. As api is selected, it is taken out and only web-shipped remains.
    QTest::mouseClick(map.plot(), Qt::LeftButton, {}, QPointF(centre->x + 3, centre->y + 3).toPoint());
    ASSERT_EQ(picked.count(), 1);
    EXPECT_EQ(map.selectedIDs(), std::set<std::string>{id("web-shipped")});
    EXPECT_TRUE(map.selectAllIdleButton()->isEnabled());

    QSignalSpy clean(&map, &ProjectsMap::cleanRequested);
    QTest::keyClick(&map, Qt::Key_Return, Qt::ControlModifier);
    ASSERT_EQ(clean.count(), 1);
    EXPECT_EQ(clean.at(0).at(0).toStringList(), QStringList{QString::fromStdString(id("web-shipped"))});

    // The checklist lists every project on the map; a box toggles its project in the choice.
    map.checklistToggle()->click();
    EXPECT_EQ(map.checklistToggle()->text(), "All 4 projects on the map");
    const auto boxes = map.checklistBoxes();
    ASSERT_EQ(boxes.size(), 4);
    // The boxes stand in the order of largestReclaimable, so a row's position in that list is also
    // the index of its box.
    const auto order = idle.largestReclaimable;
    const auto web = std::find_if(order.begin(), order.end(), [&](const auto& row) { return row.id == id("web"); }) - order.begin();
    EXPECT_FALSE(boxes[static_cast<int>(web)]->isChecked());
    boxes[static_cast<int>(web)]->click();
    // web isn't idle, but a box can choose any project on the map. The set now mixes one idle and
    // one active project.
    EXPECT_EQ(map.selectedIDs(), (std::set<std::string>{id("web-shipped"), id("web")}));

    map.clearButton()->click();
    EXPECT_TRUE(map.selectedIDs().empty());
    EXPECT_EQ(map.note()->text(), "Nothing selected. Click a bubble, or Select all idle.");
    EXPECT_EQ(map.cleanButton()->text(), "Clean 0 KB");
    EXPECT_FALSE(map.cleanButton()->isEnabled());

    // The third argument tells the map that a scan is running. It overrules the choice: api is
    // selected and could be cleaned, but the button stays off until the scan is done.
    map.setContent(idle, std::set<std::string>{id("api")}, true, false, false);
    EXPECT_EQ(map.note()->text(), "Available when the scan finishes");
    EXPECT_FALSE(map.cleanButton()->isEnabled());
}

// On a wide window the page's column keeps to its width and sits in the middle, as on every page.
TEST_F(WorktreeViewsTest, TheProjectsColumnIsCentredOnAWideWindow)
{
    // No worktree list is passed in; the tests that only look at the map side do without it.
    ProjectsPage page(nullptr);
    page.resize(1400, 800);
    page.setSnapshot(snapshot());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    testing::settle();
    auto* column = page.findChild<QWidget*>("projects-column");
    ASSERT_TRUE(column && column->parentWidget());
    const int left = column->geometry().left();
    // QRect's right() is the last pixel inside the rectangle, hence the extra 1. With a parent
    // 1400 wide and the column from 210, right() is 210 + 980 - 1 = 1189, and 1400 - 1189 - 1
    // gives 210 again.
    const int right = column->parentWidget()->width() - column->geometry().right() - 1;
    EXPECT_EQ(column->width(), 980);
    // One pixel of difference is allowed, because an odd remainder can't be halved evenly.
    EXPECT_LE(std::abs(left - right), 1) << "left " << left << ", right " << right;
}

TEST_F(WorktreeViewsTest, DroppedFoldersAndFilesGoToTheModelAndTheFolderCardNamesTheLocations)
{
    ProjectsPage page(nullptr);
    page.resize(1000, 800);
    page.setSnapshot(snapshot());
    page.setLocations({records::FileURL::directory(workspace_->root().string())});
    page.show();
    EXPECT_EQ(page.mainBlock(), ProjectsPagePresentation::MainBlock::map);
    const auto rows = page.foldersCard()->findChildren<QWidget*>("projects-folder-row");
    ASSERT_EQ(rows.size(), 1);
    auto* menu = rows.front()->findChild<QMenu*>();
    ASSERT_TRUE(menu);
    // The last entry removes the folder. It is off while there is only one, so the page always
    // keeps at least one place to scan.
    EXPECT_FALSE(menu->actions().back()->isEnabled()) << "the only folder cannot be removed";
    menu->actions().at(1)->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QString::fromStdString(workspace_->root().string()));

    QSignalSpy dropped(&page, &ProjectsPage::foldersDropped);
    const auto file = workspace_->root() / "web/package.json";
    for (const auto& path : {workspace_->root() / "web", file}) {
        // The events only hold a pointer to this object, so it has to live until both have been
        // delivered. sendEvent() delivers at once, so the end of the loop body is late enough.
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(QString::fromStdString(path.string()))});
        // The enter event comes before the drop, as in a real drag: it marks the page as the
        // target, and the drop has to take that mark away again.
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&page, &enter);
        EXPECT_TRUE(enter.isAccepted());
        EXPECT_TRUE(page.isDropTargeted());
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &data, Qt::LeftButton, {});
        QApplication::sendEvent(&page, &drop);
        EXPECT_TRUE(drop.isAccepted());
        EXPECT_FALSE(page.isDropTargeted());
    }
    ASSERT_EQ(dropped.count(), 2);
    // The second emission belongs to the file, and it must arrive as dropped, not replaced by its
    // folder.
    EXPECT_EQ(dropped.at(1).at(0).value<QList<QUrl>>().front().toLocalFile(), QString::fromStdString(file.string()))
        << "a file goes on too; the model explains that only folders are scanned";

    // With no projects the page has two different faces: empty when nothing is going on, and
    // waiting while a scan may still find some.
    page.setSnapshot(WorkspaceSnapshot::empty());
    EXPECT_EQ(page.mainBlock(), ProjectsPagePresentation::MainBlock::empty);
    page.setScanning(true);
    EXPECT_EQ(page.mainBlock(), ProjectsPagePresentation::MainBlock::waiting);
}

} // namespace
} // namespace korvane::desktop

namespace korvane::desktop {
namespace {

// A button by what a screen reader calls it.
QAbstractButton* buttonNamed(const QWidget& root, const QString& name)
{
    // The name has to match exactly, and the first button found wins. The result is null if there
    // is none, so callers check it before use.
    for (auto* button : root.findChildren<QAbstractButton*>())
        if (button->accessibleName() == name) return button;
    return nullptr;
}

// How far `image` is from its mirror image: the largest difference of one channel.
int asymmetry(const QImage& image)
{
    // Kept as a maximum and not an average, so a small mark on one side isn't diluted by the many
    // pixels that match. The result lies between 0 and 255.
    int worst = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width() / 2; ++x) {
            // Each pixel of the left half is compared with its mirror: at a width of 5, column 0
            // goes with 4 and 1 with 3. The middle column of an odd width is its own mirror and is
            // skipped.
            const QColor a = image.pixelColor(x, y);
            const QColor b = image.pixelColor(image.width() - 1 - x, y);
            worst = std::max({worst, std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                              std::abs(a.blue() - b.blue()), std::abs(a.alpha() - b.alpha())});
        }
    return worst;
}

// The page's own bar offers Add Folder… as the folders card does: the design's capsule, painted
// from the theme in both schemes, not a push button drawn by the style; Space on it asks for a folder.
TEST_F(WorktreeViewsTest, TheHeadersAddFolderIsTheDesignsButton)
{
    ThemeScope theme;
    ProjectsPage page(nullptr);
    page.resize(1000, 800);
    page.setSnapshot(snapshot());
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    auto* header = page.findChild<QWidget*>("projects-header");
    ASSERT_NE(header, nullptr);
    EXPECT_TRUE(header->findChildren<QPushButton*>().isEmpty()) << "no push button drawn by the style";
    // Looked up as a plain button by name and then cast, so the pointer is null both when the
    // button is missing and when it is of another kind.
    auto* add = qobject_cast<KVButton*>(header->findChild<QAbstractButton*>("projects-toolbar-add-folder"));
    ASSERT_NE(add, nullptr) << "Add Folder… is the design's button";
    EXPECT_EQ(add->style(), KVButton::Style::bordered);
    EXPECT_EQ(add->text(), "Add Folder…");
    auto* spoken = QAccessible::queryAccessibleInterface(add);
    ASSERT_NE(spoken, nullptr);
    EXPECT_EQ(spoken->role(), QAccessible::Button);
    EXPECT_EQ(spoken->text(QAccessible::Name), "Add Folder…");
    // Painted from the theme: a switch of scheme repaints it.
    theme.set(KVAppearance::dark);
    const QImage dark = add->grab().toImage();
    theme.set(KVAppearance::light);
    // Same button, same size and same state, so the theme is the only thing that can make the two
    // pictures differ.
    EXPECT_NE(add->grab().toImage(), dark);
    QSignalSpy adds(&page, &ProjectsPage::addFolderRequested);
    add->setFocus(Qt::TabFocusReason);
    page.activateWindow();
    // Setting the focus only takes effect for the application once the window is active, which the
    // window system may do later. The key is sent after both are in place.
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == add; }));
    QTest::keyClick(add, Qt::Key_Space);
    EXPECT_EQ(adds.count(), 1);
}

// The folders card as designed: Add Folder… is the design's capsule, a row's actions are the
// circled ellipsis with no menu arrow that the keyboard opens, and the map's remove × sits in
// its round fill.
TEST_F(WorktreeViewsTest, TheFoldersCardAndTheRemoveButtonsAreDrawnAsDesigned)
{
    ThemeScope theme;
    ProjectsPage page(nullptr);
    page.resize(1000, 800);
    page.setSnapshot(snapshot());
    const auto root = records::FileURL::directory(workspace_->root().string());
    page.setLocations({root});
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));

    auto* add = qobject_cast<KVButton*>(page.foldersCard()->findChild<QAbstractButton*>("projects-add-folder"));
    ASSERT_NE(add, nullptr) << "Add Folder… is the design's button";
    EXPECT_EQ(add->style(), KVButton::Style::bordered);
    QSignalSpy adds(&page, &ProjectsPage::addFolderRequested);
    add->click();
    EXPECT_EQ(adds.count(), 1);

    const QString name = QString::fromStdString(workspace_->root().filename().string());
    // Found by its accessible name, which contains the folder's name, so this also checks that a
    // screen reader can tell the rows' buttons apart.
    auto* actions = buttonNamed(*page.foldersCard(), "Actions for " + name);
    ASSERT_NE(actions, nullptr);
    // A limit of 40 out of 255 lets the soft edges of the dots and the circle differ a little,
    // while an arrow drawn on one side would go far beyond it.
    EXPECT_LE(asymmetry(actions->grab().toImage()), 40) << "a menu arrow on one side";
    actions->setFocus(Qt::TabFocusReason);
    page.activateWindow();
    ASSERT_TRUE(waitUntil([&] { return QApplication::focusWidget() == actions; }));
    QTest::keyClick(actions, Qt::Key_Space);
    auto* menu = page.foldersCard()->findChild<QMenu*>();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(waitUntil([&] { return menu->isVisible(); })) << "Space opens the row's actions";
    EXPECT_EQ(menu->actions().at(0)->text(), "Reveal in File Manager");
    // An open popup takes the mouse and keyboard for itself, so it is closed before the map below
    // is shown.
    menu->close();

    // The map's chosen rows: every remove × sits on its circle, the fill reaching its left edge.
    const auto idle = withDormant([](const std::string&) { return true; });
    ProjectsMap map;
    map.resize(900, 700);
    map.setContent(idle, std::nullopt, false, false, false);
    map.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&map));
    int removes = 0;
    for (auto* button : map.findChildren<QAbstractButton*>()) {
        // Buttons of other kinds and hidden ones are passed over; a hidden button has no place on
        // the map to be judged.
        if (!button->accessibleName().startsWith("Remove ") || !button->isVisible()) continue;
        ++removes;
        const QImage drawn = button->grab().toImage();
        // Three pixels in at half height is on the circle, while the corner lies outside any round
        // shape. If the two have the same colour, no circle was drawn.
        const QPoint edge(3, drawn.height() / 2);
        const QPoint corner(0, 0);
        EXPECT_NE(drawn.pixelColor(edge), drawn.pixelColor(corner)) << "no circle behind the ×";
        EXPECT_LE(asymmetry(drawn), 40);
    }
    // The loop would also pass if it found no such button, so at least one is required.
    EXPECT_GT(removes, 0);
}

TEST_F(WorktreeViewsTest, TheProjectsPageShowsItsStatesSkippedPathsAndKeepsTheChoiceAcrossModes)
{
    auto* list = new WorktreesPage; // the page takes it
    ProjectsPage page(list);
    page.resize(1000, 900);
    page.show();
    QSignalSpy add(&page, &ProjectsPage::addFolderRequested);
    page.setSnapshot(WorkspaceSnapshot::empty());
    auto* empty = page.findChild<KVEmptyState*>("projects-empty-state");
    ASSERT_TRUE(empty);
    ASSERT_TRUE(empty->button());
    empty->button()->click();
    EXPECT_EQ(add.count(), 1);
    page.setScanning(true);
    ASSERT_TRUE(page.findChild<QLabel*>("projects-state-title"));
    EXPECT_EQ(page.findChild<QLabel*>("projects-state-title")->text(), "Finding projects…");
    page.setScanning(false);

    std::vector<records::ScanIssue> issues;
    // Seven issues, locked-0 to locked-6, one more than the list shows before it sums up the rest.
    for (int i = 0; i < 7; ++i)
        issues.emplace_back(records::FileURL::directory("/srv/locked-" + std::to_string(i)), records::ScanIssue::Kind::permissionDenied,
                            "Permission denied");
    std::vector<records::ProjectRecord> projects;
    for (const auto& row : snapshot().rows) projects.push_back(snapshot().projectsByID.at(row.id));
    // First a single issue, to check the singular wording, and further down all seven with the
    // same projects.
    auto withIssues = WorkspaceSnapshot::make(projects, {}, {}, {issues.front()}, records::FileURL::directory("/home/me"));
    page.setSnapshot(withIssues);
    EXPECT_EQ(page.issuesToggle()->text(), "1 path couldn't be read and was skipped");
    EXPECT_FALSE(page.issuesContent()->isVisible());
    page.issuesToggle()->click();
    EXPECT_TRUE(page.issuesContent()->isVisible());
    withIssues = WorkspaceSnapshot::make(projects, {}, {}, issues, records::FileURL::directory("/home/me"));
    page.setSnapshot(withIssues);
    EXPECT_EQ(page.issuesToggle()->text(), "7 paths couldn't be read and were skipped");
    // Six paths are listed and 7 - 6 = 1 is left for the closing line. The one missing is the
    // seventh, locked-6, so the order of the scan is kept.
    EXPECT_TRUE(page.issuesContent()->text().endsWith("and 1 more"));
    EXPECT_FALSE(page.issuesContent()->text().contains("locked-6"));

    // Git's messages mark the command that failed: it shows in the code font without the marks,
    // and a path's own characters show as they are.
    const records::ScanIssue git(records::FileURL::directory("/srv/<b>odd</b>"), records::ScanIssue::Kind::gitFailed,
                                "Git took too long to answer (`git status --porcelain`), so Korvane stopped it.");
    page.setSnapshot(WorkspaceSnapshot::make(projects, {}, {}, {git}, records::FileURL::directory("/home/me")));
    // Reads the label's markup the way a rich-text widget would and gives back the text a user
    // sees. If the path hadn't been escaped, its <b> would be taken as a tag and be missing from
    // the result.
    QTextDocument shown;
    shown.setHtml(page.issuesContent()->text());
    EXPECT_EQ(shown.toPlainText(), "/srv/<b>odd</b>\nGit took too long to answer (git status --porcelain), so Korvane stopped it.");
    EXPECT_EQ(QAccessible::queryAccessibleInterface(page.issuesContent())->text(QAccessible::Name), shown.toPlainText())
        << "a listener hears the words, not the markup";
    EXPECT_TRUE(page.issuesContent()->text().contains(
        "font-family: '" + kvCodeFont(KVType::meta()).family().toHtmlEscaped() + "'\">git status --porcelain</span>"));
    // Every scanned project is fresh, so the tile counts none and adds up to nothing.
    EXPECT_EQ(page.idleTile()->label(), "Idle \u00B7 0 projects");
    EXPECT_EQ(page.idleTile()->value(), "0 KB");

    // An explicit choice on the map survives a trip to the list and back.
    ASSERT_EQ(page.mainBlock(), ProjectsPagePresentation::MainBlock::map);
    ASSERT_FALSE(page.map()->checklistBoxes().isEmpty());
    // No project is idle here, so the map starts without a default choice, and ticking the first
    // box makes a set of just that project. The first box belongs to the first entry of
    // largestReclaimable.
    page.map()->checklistBoxes().front()->click();
    const std::set<std::string> chosen{withIssues.largestReclaimable.front().id};
    page.setListMode(true);
    EXPECT_TRUE(list->isVisible());
    page.setListMode(false);
    // The same snapshot arrives again after the trip, as it would from a rescan. The page has to
    // hand the map the choice it kept and not let it fall back on its default.
    page.setSnapshot(withIssues);
    EXPECT_EQ(page.picked(), std::optional<std::set<std::string>>(chosen));
    EXPECT_EQ(page.map()->selectedIDs(), chosen);
}

// One worktree or several, the inspector is the design's own: titled sections over cards, as the
// Developer Data inspector draws them, and capsule buttons, nothing the style draws as stock.
TEST_F(WorktreeViewsTest, TheInspectorsSectionsAndButtonsAreTheDesigns)
{
    WorktreeInspector inspector;
    inspector.resize(320, 900);
    const std::vector<std::pair<std::set<std::string>, QStringList>> cases{
        {{id("web")}, {"Storage", "What Korvane found", "Safety", "Location"}},
        {{id("web"), id("api")}, {"Selection"}},
    };
    // The same inspector is used for both selections, so sections left over from the first would
    // turn up among the second's titles.
    for (const auto& [selection, titles] : cases) {
        SCOPED_TRACE(titles.join(", ").toStdString());
        inspector.setContent(snapshot(), selection);
        EXPECT_TRUE(inspector.findChildren<QGroupBox*>().isEmpty()) << "no group box drawn by the style";
        EXPECT_TRUE(inspector.findChildren<QPushButton*>().isEmpty()) << "no push button drawn by the style";
        QStringList shown;
        for (auto* section : inspector.findChildren<QWidget*>("inspector-section")) {
            auto* heading = section->findChild<KVText*>("inspector-section-title");
            ASSERT_TRUE(heading);
            shown << heading->text();
            // Measured in the headline font: the size the title asks for is that font's.
            const QFontMetricsF headline(kvSystemFont(KVTextStyle::headline, QFont::DemiBold));
            // Both sides are rounded up to whole pixels, as a size hint is in integers and
            // rounding down would cut the last letter.
            EXPECT_EQ(heading->sizeHint(), QSize(static_cast<int>(std::ceil(headline.horizontalAdvance(heading->text()))),
                                                 static_cast<int>(std::ceil(headline.height()))));
            EXPECT_TRUE(section->findChild<KVCard*>()) << "the content sits on a card";
        }
        EXPECT_EQ(shown, titles);
        EXPECT_EQ(inspector.sectionTitles(), titles);
    }
    // At the column's narrowest both capsules show whole, one under the other if need be.
    inspector.setContent(snapshot(), {id("web")});
    inspector.resize(inspector.minimumWidth(), 1400);
    inspector.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&inspector));
    testing::settle();
    for (const char* name : {"inspector-reveal", "inspector-open-terminal"}) {
        auto* button = inspector.findChild<KVButton*>(name);
        ASSERT_TRUE(button) << name;
        EXPECT_EQ(button->style(), KVButton::Style::bordered) << name;
        ASSERT_TRUE(button->isVisible()) << name;
        // A layout that is short of room may squeeze a button below the size it asks for, which
        // cuts its title. Standing under each other instead, both keep their full width.
        EXPECT_GE(button->width(), button->sizeHint().width()) << name;
        // The button's own position is relative to its direct parent, which is nested inside the
        // inspector, so its corner is mapped to the inspector before the two rectangles are
        // compared.
        const QRect shown(button->mapTo(&inspector, QPoint(0, 0)), button->size());
        EXPECT_TRUE(inspector.rect().contains(shown)) << name << " lies outside the column";
    }
}

TEST_F(WorktreeViewsTest, TheInspectorsLocationOpensTheFolderAndTheWakeButtonAsksForAWake)
{
    WorktreeInspector inspector;
    inspector.setContent(snapshot(), {id("web")});
    QSignalSpy open(&inspector, &WorktreeInspector::openFolderRequested);
    QSignalSpy wake(&inspector, &WorktreeInspector::wakeRequested);
    // Clicks every button with this title, so the count of 1 below also shows that there is only
    // one of them.
    for (auto* button : inspector.findChildren<KVButton*>())
        if (button->text() == "Reveal in File Manager") button->click();
    ASSERT_EQ(open.count(), 1);
    EXPECT_EQ(open.at(0).at(0).toString(), QString::fromStdString((workspace_->root() / "web").string()));
    auto* button = inspector.findChild<QToolButton*>("wake-button");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), "Wake");
    button->click();
    ASSERT_EQ(wake.count(), 1);
    // Waking is asked for by the worktree's ID, while opening the folder above passes its path.
    EXPECT_EQ(wake.at(0).at(0).toString().toStdString(), id("web"));
}

// A scan batch, the scan's start, a ticked box and a folder added keep the page's widgets: the
// control the keyboard is on keeps the focus and a screen reader's hold on every part stays good.
TEST_F(WorktreeViewsTest, TheProjectsPageUpdatesInPlaceUnderTheKeyboardAndAScreenReader)
{
    const auto chosen = [](const std::string& row) { return row == id("web-shipped") || row == id("api"); };
    const auto root = records::FileURL::directory(workspace_->root().string());
    const auto web = records::FileURL::directory((workspace_->root() / "web").string());
    ProjectsPage page(nullptr);
    page.resize(1000, 1400);
    page.setSnapshot(withDormant(chosen));
    page.setLocations({root, web});
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    // The checklist is opened first, because the boxes have to be visible to take the keyboard
    // focus.
    page.map()->checklistToggle()->click();
    auto* map = page.map();
    // The lookups are functions and not stored pointers, so each case finds its control in the
    // page as it is when the case starts. value() gives null for an index out of range instead of
    // failing.
    const auto boxOf = [&](const std::string& project) -> QWidget* {
        // Binding a reference to a member of the temporary keeps the whole snapshot alive until
        // the lambda returns.
        const auto& shown = withDormant(chosen).largestReclaimable;
        const auto at = std::find_if(shown.begin(), shown.end(), [&](const auto& row) { return row.id == project; }) - shown.begin();
        return map->checklistBoxes().value(static_cast<int>(at));
    };
    const auto removeOf = [&](const std::string& name) -> QWidget* {
        // The map can hold remove buttons that aren't shown, so only a visible one whose name
        // contains the project's is accepted.
        for (auto* button : map->findChildren<QAbstractButton*>("projects-map-remove"))
            if (button->isVisible() && button->accessibleName().contains(QString::fromStdString(name))) return button;
        return nullptr;
    };
    const auto firstFolderActions = [&]() -> QWidget* {
        return page.foldersCard()->findChildren<QAbstractButton*>("projects-folder-actions").value(0);
    };
    // Each case names the control that has the focus, the part of the page whose widgets must
    // survive, and the update. They run in order on one page: the scan that starts in the second
    // ends in the third, and web is chosen in the fourth and unticked in the fifth.
    const std::vector<testing::UpdateCase> cases{
        {"a scan batch", [&] { return boxOf(id("web")); }, [&] { return &page; },
         [&] { page.setSnapshot(withDormant(chosen)); }},
        {"the scan's start", firstFolderActions, [&] { return &page; }, [&] { page.setScanning(true); }},
        {"the scan's end", [&] { return boxOf(id("api")); }, [&] { return &page; }, [&] { page.setScanning(false); }},
        {"another project chosen", [&] { return removeOf("api"); }, [&] { return map->findChild<QWidget*>("projects-map-selected"); },
         [&] { static_cast<QAbstractButton*>(boxOf(id("web")))->click(); }},
        {"a box ticked with Space", [&] { return boxOf(id("web")); }, [&] { return map->findChild<QWidget*>("projects-map-checklist"); },
         [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); }},
        {"a folder added", firstFolderActions, [&] { return page.foldersCard(); },
         [&] { page.setLocations({root, web, records::FileURL::directory((workspace_->root() / "api").string())}); }},
    };
    // The helper returns a description of each thing an update took away. Comparing the joined
    // text with an empty string makes a failure print all of them at once.
    EXPECT_EQ(testing::whatTheUpdatesTake(cases).join("; ").toStdString(), "");
    EXPECT_EQ(map->selectedIDs(), (std::set<std::string>{id("web-shipped"), id("api")})) << "web was chosen and then unticked";
    EXPECT_EQ(page.foldersCard()->findChildren<QWidget*>("projects-folder-row").size(), 3);
}

} // namespace
} // namespace korvane::desktop
