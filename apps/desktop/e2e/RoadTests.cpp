// The road a user takes through the real window, step by step in one run: each step starts where
// the one before left the application, brought to rest first (and started again when it does not
// come to rest), so a step that failed half-way does not fail the ones after it.
#include "Road.hpp"

#include "Support/ManualTime.hpp"
#include "Controllers/ReliefController.hpp"
#include "DesignTesting.hpp"
#include "Views/Settings/SettingsWindow.hpp"
#include "Views/DesignSystem/KVRowList.hpp"
#include "Views/Activity/ReceiptList.hpp"
#include "Views/DesignSystem/Charts/BubblePlot.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVSegmentedPicker.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DeveloperData/DevDataMap.hpp"
#include "Views/Onboarding/OnboardingView.hpp"
#include "Views/Relief/ReliefSheet.hpp"
#include "Views/Shell/ScanToolbarControl.hpp"
#include "Views/Shell/Sidebar.hpp"
#include "Views/Worktrees/WorktreesTable.hpp"
#include "Views/Worktrees/WorktreesTableModel.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QProcess>
#include <QDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <map>
#include <optional>
#include <set>
#include <string>

namespace korvane::desktop::e2e {
namespace {

namespace fs = std::filesystem;
using records::FileURL;
using records::ProjectState;

constexpr int scanTimeout = 120'000;

Road& road() { return Road::shared(); }

// Each step from the application at rest, checked; one that will not come to rest is started
// again over the same home, as a user would, and must then be at rest.
class RoadStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!road().launchedBefore()) return;
        if (!road().isRunning()) road().launch();
        if (const auto busy = road().settle(); !busy.empty()) {
            std::fprintf(stderr, "the step before left the application busy (%s): starting it again\n", busy.c_str());
            road().quit();
            road().launch();
            const auto still = road().settle();
            ASSERT_EQ(still, "") << "the application started again is not at rest";
        }
    }
};

// The demo home's projects by folder name, as the snapshot shows them.
std::map<std::string, WorktreeRow> rowsByFolder(const WorkspaceSnapshot& snapshot)
{
    std::map<std::string, WorktreeRow> out;
    for (const auto& row : snapshot.rows) out[fs::path(row.path.path()).filename().string()] = row;
    return out;
}

// Clicks the sidebar's row for `item`, as the user does.
// The Activity list's row of a receipt, once the list shows it; invalid when it never does.
QModelIndex activityRowSoon(const std::string& receiptID)
{
    QModelIndex found;
    waitUntil([&] {
        auto* list = road().shown<ReceiptListView>(QStringLiteral("activity-list"));
        auto* rows = list ? qobject_cast<ReceiptListModel*>(list->model()) : nullptr;
        found = rows ? rows->indexOf(receiptID) : QModelIndex{};
        return found.isValid();
    });
    return found;
}

void clickSidebar(NavigationItem item)
{
    auto* list = road().window().sidebar()->list();
    for (int row = 0; row < list->count(); ++row) {
        auto* entry = list->item(row);
        if (entry->data(Qt::UserRole).toInt() != static_cast<int>(item)) continue;
        list->scrollToItem(entry);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(entry).center());
        return;
    }
    ADD_FAILURE() << "no sidebar row for " << navigation::rawValue(item);
}

// Gives the window the keyboard back, as a click on it does once a sheet has gone. Asked of the
// window itself: a hidden sheet that kept the focus counts as the window's own, and
// activateWindow() then asks nothing.
bool activate(QWidget& window)
{
    if (QApplication::activeWindow() != &window && window.windowHandle()) window.windowHandle()->requestActivate();
    return waitUntil([&] { return QApplication::activeWindow() == &window; });
}

// Ctrl+Z as a user presses it: once the window's Undo can be pressed and no sheet holds the keyboard.
// A press before then does nothing, and nothing would come of the wait after it.
bool pressUndo(QWidget& window)
{
    auto* undo = window.findChild<QAction*>(QStringLiteral("undo-move-to-trash"));
    if (!undo || !waitUntil([&] { return undo->isEnabled() && QApplication::activeModalWidget() == nullptr; }, 60'000))
        return false;
    if (!activate(window)) return false;
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    return true;
}

bool scanFinished()
{
    const auto& scanController = road().model().scanController();
    return !scanController.isScanning() && scanController.lastScannedAt().has_value();
}

TEST_F(RoadStep, FirstRunChoosesTheProjectsFolderScansWithProgressAndFillsTheWorktrees)
{
    road().launch();
    auto& window = road().window();
    ASSERT_TRUE(window.showsOnboarding());
    auto* choose = road().shownSoon<KVButton>(QStringLiteral("choose-projects-folder"));
    ASSERT_NE(choose, nullptr);
    road().shot(QStringLiteral("1-first-run"));

    // The toolbar's progress is caught the moment it shows; the scan of the demo home is short.
    bool progressShown = false;
    auto& scanController = road().model().scanController();
    auto watch = [&] {
        auto* control = window.scanControl();
        if (progressShown || !control || !scanController.isScanning() || !control->capsule()->isVisible()) return;
        progressShown = true;
        road().shot(QStringLiteral("1-scan-progress"), false);
    };
    // Queued: the control, made with the shell once the folder is chosen, has refreshed by then.
    // The watcher goes with this step, and with it any call still queued.
    QObject watcher;
    QObject::connect(&road().model().presenter(), &WorkspacePresenter::scanStatusChanged, &watcher, watch,
                     Qt::QueuedConnection);

    road().chooser().setAnswer({FileURL::directory(road().projects().string())});
    QTest::mouseClick(choose, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return !window.showsOnboarding(); }));
    ASSERT_TRUE(waitUntil(scanFinished, scanTimeout));
    EXPECT_TRUE(progressShown) << "the toolbar never showed the scan's progress";
    ASSERT_TRUE(scanController.folders().root().has_value());
    EXPECT_TRUE(ScanWork::samePath(*scanController.folders().root(), FileURL::directory(road().projects().string())));
    EXPECT_NE(road().shownSoon<QToolButton>(QStringLiteral("toolbar-scan")), nullptr) << "the Scan button is back";

    // The Worktrees list, as its menu command shows it.
    road().model().navigation().select(NavigationItem::worktrees);
    auto* table = road().shownSoon<WorktreesTable>(QStringLiteral("worktrees-table"));
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(waitUntil([&] { return table->visibleIDs().size() == 5; })) << table->visibleIDs().size();
    const auto rows = rowsByFolder(road().model().presenter().snapshot());
    ASSERT_EQ(rows.size(), 5u);
    for (const auto* folder : {"shop", "shop-checkout", "api", "api-fix-auth", "blog"})
        EXPECT_TRUE(rows.contains(folder)) << folder;
    // Aged 75 and 120 days by the script: dormant; the fresh checkouts are active.
    EXPECT_EQ(rows.at("shop-checkout").state, ProjectState::dormant);
    EXPECT_EQ(rows.at("blog").state, ProjectState::dormant);
    EXPECT_EQ(rows.at("shop").state, ProjectState::active);
    EXPECT_GT(rows.at("shop-checkout").reclaimableBytes, 11'000'000u) << "node_modules and dist";
    EXPECT_TRUE(rows.at("shop-checkout").isGitWorktree);
    road().shot(QStringLiteral("1-worktrees"));

    // For a person to look at: one worktree in the inspector, its wake sheet, and the page as a map.
    if (!road().shotsFolder.isEmpty()) {
        auto& model = road().model();
        model.navigation().setInspectorPresented(true);
        model.workspaceFeature().setWorktreeSelection({rows.at("shop-checkout").id});
        road().shot(QStringLiteral("1-inspector"));
        auto* wake = road().shownSoon<QToolButton>(QStringLiteral("wake-button"));
        ASSERT_NE(wake, nullptr);
        QTest::mouseClick(wake, Qt::LeftButton);
        ASSERT_NE(road().shownSoon<QDialog>(QStringLiteral("wake-sheet")), nullptr);
        road().shot(QStringLiteral("1-wake-sheet"));
        model.wakeFeature().close();
        auto& settings = road().window().settingsWindow();
        settings.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&settings));
        road().shot(QStringLiteral("1-settings"));
        settings.close();
        model.workspaceFeature().setWorktreeSelection({});
        model.navigation().setProjectsViewMode(KVViewMode::map);
        road().shot(QStringLiteral("1-projects-map"));
        model.navigation().setProjectsViewMode(KVViewMode::list);
    }
}

// Every entry below `root` by relative path: a folder, a link with its target, or a file with its
// permissions, modification time and bytes.
using Tree = std::map<std::string, std::string>;

Tree treeOf(const fs::path& root)
{
    Tree tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        const auto relative = fs::relative(it->path(), root).string();
        const auto status = it->symlink_status();
        if (fs::is_symlink(status)) {
            tree[relative] = "link " + fs::read_symlink(it->path()).string();
        } else if (fs::is_directory(status)) {
            tree[relative] = "folder";
        } else {
            std::ifstream file(it->path(), std::ios::binary);
            std::ostringstream bytes;
            bytes << file.rdbuf();
            tree[relative] = "file " + std::to_string(static_cast<int>(status.permissions())) + " " +
                             std::to_string(fs::last_write_time(it->path()).time_since_epoch().count()) + " " +
                             bytes.str();
        }
    }
    return tree;
}

// The dormant worktrees as the first scan found them, and their trees before anything moved.
std::map<std::string, fs::path> dormantWorktrees;
std::map<std::string, Tree> treesBefore;

// What a program prints, run in the demo home's environment; empty with `why` set when it failed.
QString output(const QString& program, const QStringList& arguments, std::string& why)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(60'000) || process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        why = (program + QStringLiteral(" ") + arguments.join(' ') + QStringLiteral(": ") +
               QString::fromUtf8(process.readAllStandardError()))
                  .toStdString();
        return {};
    }
    return QString::fromUtf8(process.readAllStandardOutput());
}

QModelIndex rowOf(QAbstractItemModel& model, const std::string& id, const QModelIndex& parent = {})
{
    for (int row = 0; row < model.rowCount(parent); ++row) {
        const auto index = model.index(row, 0, parent);
        if (index.data(WorktreesTableModel::IDRole).toString().toStdString() == id) return index;
        if (const auto inner = rowOf(model, id, index); inner.isValid()) return inner;
    }
    return {};
}

// Shows the Worktrees list and selects exactly `ids` by clicking their rows, Ctrl held after the first.
WorktreesTable* selectWorktrees(const std::set<std::string>& ids)
{
    road().model().navigation().select(NavigationItem::worktrees);
    auto* table = road().shownSoon<WorktreesTable>(QStringLiteral("worktrees-table"));
    if (!table) return nullptr;
    Qt::KeyboardModifiers modifiers = Qt::NoModifier;
    for (const auto& id : ids) {
        // A table just shown is laid out on the event loop: the row is clicked once it is on screen.
        QRect row;
        const bool onScreen = waitUntil([&] {
            const auto index = rowOf(*table->model(), id);
            if (!index.isValid()) return false;
            table->scrollTo(index);
            row = table->visualRect(index);
            return !row.isEmpty() && table->viewport()->rect().contains(row.center());
        });
        if (!onScreen) {
            ADD_FAILURE() << "the row of " << id << " never showed";
            return nullptr;
        }
        QTest::mouseClick(table->viewport(), Qt::LeftButton, modifiers, row.center());
        modifiers = Qt::ControlModifier;
    }
    return table;
}

// Opens the review of the selection from the list's toolbar and confirms it; answers the new receipts.
std::vector<records::CleanupReceipt> reviewAndConfirm(const std::set<std::string>& ids, const QString& shots)
{
    auto& model = road().model();
    const auto receiptsBefore = model.history().receipts().size();
    auto* table = selectWorktrees(ids);
    EXPECT_NE(table, nullptr);
    if (!table) return {};
    EXPECT_EQ(table->selectedIDs(), ids);
    auto* review = road().shownSoon<QAbstractButton>(QStringLiteral("worktrees-review"));
    EXPECT_NE(review, nullptr);
    if (!review) return {};
    EXPECT_TRUE(waitUntil([&] { return review->isEnabled(); }));
    QTest::mouseClick(review, Qt::LeftButton);

    auto* sheet = road().shownSoon<QDialog>(QStringLiteral("cleanup-sheet-dialog"), 60'000);
    EXPECT_NE(sheet, nullptr) << "the review sheet did not open";
    if (!sheet) return {};
    EXPECT_TRUE(waitUntil([&] { return model.cleanupFeature().cleanupSheet() && !model.cleanupFeature().cleanupSheet()->review.items.empty(); }, 60'000));
    if (!model.cleanupFeature().cleanupSheet()) return {};

    // What will move: each worktree's node_modules and dist, nothing else; its sources stay.
    std::set<std::string> planned;
    for (const auto& item : model.cleanupFeature().cleanupSheet()->review.items) {
        EXPECT_TRUE(ids.contains(item.project.id)) << item.project.path.path();
        std::set<std::string> names;
        for (const auto& candidate : item.plan.candidates) {
            names.insert(fs::path(candidate.path.path()).filename().string());
            EXPECT_EQ(fs::path(candidate.path.path()).parent_path(), fs::path(item.project.path.path()));
        }
        EXPECT_EQ(names, (std::set<std::string>{"dist", "node_modules"})) << item.project.path.path();
        planned.insert(item.project.id);
    }
    EXPECT_EQ(planned, ids);
    // The sheet says so: a line per folder that moves.
    auto* confirm = road().shownSoon<QAbstractButton>(QStringLiteral("review-move-to-trash"), 30'000);
    EXPECT_NE(confirm, nullptr);
    if (!confirm) return {};
    road().shot(shots + QStringLiteral("-review"));
    EXPECT_TRUE(waitUntil([&] { return confirm->isEnabled(); }));
    QTest::mouseClick(confirm, Qt::LeftButton);

    EXPECT_TRUE(waitUntil(
        [&] { return !model.cleanup().isExecuting() && model.history().receipts().size() == receiptsBefore + ids.size(); },
        60'000));
    std::vector<records::CleanupReceipt> added;
    for (const auto& receipt : model.history().receipts())
        if (ids.contains(receipt.projectID) && receipt.status == records::CleanupStatus::completed) added.push_back(receipt);
    return added;
}

TEST_F(RoadStep, ReviewOfEveryDormantWorktreeMovesItsGeneratedFoldersToTheTrashWithAReceipt)
{
    ASSERT_TRUE(road().isRunning());
    auto& model = road().model();
    std::set<std::string> dormant;
    for (const auto& row : model.presenter().snapshot().rows)
        if (row.state == ProjectState::dormant) {
            dormant.insert(row.id);
            dormantWorktrees[row.id] = row.path.path();
            treesBefore[row.id] = treeOf(row.path.path());
        }
    ASSERT_EQ(dormant.size(), 3u) << "shop-checkout, api-fix-auth and blog";

    const auto receipts = reviewAndConfirm(dormant, QStringLiteral("2"));
    ASSERT_EQ(receipts.size(), dormant.size());

    // The toast over the page.
    ASSERT_NE(road().shownSoon(QStringLiteral("toast-card")), nullptr) << "no toast";
    road().shot(QStringLiteral("2-toast"));

    // The folders are gone from the projects and in the Trash, where both Trash readers see them
    // with the places they came from.
    std::set<std::string> moved;
    for (const auto& [id, path] : dormantWorktrees) {
        EXPECT_FALSE(fs::exists(path / "node_modules")) << path;
        EXPECT_FALSE(fs::exists(path / "dist")) << path;
        EXPECT_TRUE(fs::is_regular_file(path / "src/index.js")) << path;
        EXPECT_TRUE(fs::is_regular_file(path / "package.json")) << path;
        moved.insert((path / "node_modules").string());
        moved.insert((path / "dist").string());
    }
    std::string why;
    const auto gio = output(QStringLiteral("dbus-run-session"), {"--", "gio", "trash", "--list"}, why);
    ASSERT_FALSE(gio.isEmpty()) << why;
    const auto trashList = output(QStringLiteral("trash-list"), {}, why);
    ASSERT_FALSE(trashList.isEmpty()) << why;
    for (const auto& path : moved) {
        // gio: "trash:///name<TAB>original"; trash-list: "date time original".
        EXPECT_TRUE(gio.contains(QStringLiteral("\t") + QString::fromStdString(path) + QStringLiteral("\n")))
            << path << "\n" << gio.toStdString();
        EXPECT_TRUE(trashList.contains(QStringLiteral(" ") + QString::fromStdString(path) + QStringLiteral("\n")))
            << path << "\n" << trashList.toStdString();
    }

    // Activity lists each receipt.
    clickSidebar(NavigationItem::activity);
    for (const auto& receipt : receipts)
        EXPECT_TRUE(activityRowSoon(receipt.id).isValid()) << receipt.id;
    road().shot(QStringLiteral("2-activity"));
}

bool treesAsBefore()
{
    for (const auto& [id, path] : dormantWorktrees)
        if (treeOf(path) != treesBefore.at(id)) return false;
    return true;
}

bool allReverted(const std::vector<std::string>& ids)
{
    for (const auto& id : ids) {
        const auto& receipts = road().model().history().receipts();
        const auto found = std::find_if(receipts.begin(), receipts.end(), [&](const auto& r) { return r.id == id; });
        if (found == receipts.end() || found->status != records::CleanupStatus::reverted) return false;
    }
    return true;
}

TEST_F(RoadStep, PutBackFromTheUndoAndFromActivityRestoresTheTreesByteForByte)
{
    ASSERT_TRUE(road().isRunning());
    ASSERT_EQ(dormantWorktrees.size(), 3u);
    auto& model = road().model();
    auto& window = road().window();
    std::vector<std::string> first;
    for (const auto& receipt : model.history().receipts())
        if (receipt.status == records::CleanupStatus::completed) first.push_back(receipt.id);
    ASSERT_EQ(first.size(), 3u);

    // The window's Undo puts the latest move back.
    ASSERT_TRUE(pressUndo(window)) << "the window's Undo never became available";
    ASSERT_TRUE(waitUntil([&] { return allReverted(first) && !model.cleanupFeature().isPuttingBack(); }, 60'000));
    EXPECT_TRUE(treesAsBefore());
    road().shot(QStringLiteral("3-undo"));

    // A second cleanup, put back from Activity, receipt by receipt.
    ASSERT_TRUE(waitUntil(scanFinished, scanTimeout));
    std::set<std::string> dormant;
    for (const auto& [id, path] : dormantWorktrees) dormant.insert(id);
    ASSERT_TRUE(waitUntil([&] {
        const auto& rows = model.presenter().snapshot().rowsByID;
        return std::all_of(dormant.begin(), dormant.end(), [&](const auto& id) {
            return rows.contains(id) && rows.at(id).reclaimableBytes > 0;
        });
    }, scanTimeout)) << "the put-back folders are counted again";
    const auto second = reviewAndConfirm(dormant, QStringLiteral("3"));
    ASSERT_EQ(second.size(), 3u);
    clickSidebar(NavigationItem::activity);
    for (const auto& receipt : second) {
        const QModelIndex row = activityRowSoon(receipt.id);
        ASSERT_TRUE(row.isValid()) << receipt.id;
        auto* list = road().shown<ReceiptListView>(QStringLiteral("activity-list"));
        list->scrollTo(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualRect(row).center());
        // The inspector builds its content anew as the history changes: the button is found just before the click.
        ASSERT_NE(road().shownSoon<QAbstractButton>(QStringLiteral("receipt-put-back")), nullptr) << receipt.id;
        road().shot(QStringLiteral("3-activity-receipt"));
        auto* putBack = road().shownSoon<QAbstractButton>(QStringLiteral("receipt-put-back"));
        ASSERT_NE(putBack, nullptr) << receipt.id;
        QTest::mouseClick(putBack, Qt::LeftButton);
        ASSERT_TRUE(waitUntil([&] { return allReverted({receipt.id}) && !model.cleanupFeature().isPuttingBack(); }, 60'000)) << receipt.id;
    }
    EXPECT_TRUE(treesAsBefore());
    road().shot(QStringLiteral("3-put-back-from-activity"));
}

TEST_F(RoadStep, DeveloperDataMeasuresTheDemoHomesCaches)
{
    ASSERT_TRUE(road().isRunning());
    clickSidebar(NavigationItem::developerData);
    auto& window = road().window();
    ASSERT_EQ(window.currentPage(), window.page(NavigationItem::developerData));
    auto& devdata = road().model().developerData();
    if (!devdata.isScanning()) {
        auto* again = road().shown<KVButton>(QStringLiteral("devdata-measure-again"));
        ASSERT_NE(again, nullptr);
        QTest::mouseClick(again, Qt::LeftButton);
    }
    ASSERT_TRUE(waitUntil([&] { return !devdata.isScanning() && devdata.lastScannedAt().has_value(); }, scanTimeout));

    // Four chunks of 3,000 and 5,000 KiB each.
    std::map<std::string, std::uint64_t> measured;
    for (const auto& measurement : devdata.measurements()) measured[measurement.target.id] = measurement.onDiskBytes;
    EXPECT_GE(measured["pip"], 3'000u * 1024u) << "~/.cache/pip";
    EXPECT_GE(measured["npm"], 5'000u * 1024u) << "~/.npm/_cacache";
    // The list shows a row for each.
    auto* picker = road().shownSoon(QStringLiteral("devdata-view-mode"));
    ASSERT_NE(picker, nullptr);
    for (auto* segment : picker->findChildren<QAbstractButton*>())
        if (segment->text() == QStringLiteral("List")) QTest::mouseClick(segment, Qt::LeftButton);
    auto* rows = road().shownSoon<KVRowList>(QStringLiteral("devdata-rows"));
    ASSERT_NE(rows, nullptr);
    for (const auto* id : {"pip", "npm"})
        EXPECT_TRUE(waitUntil([&] { return rows->item(id) != nullptr; })) << id << " has its row";
    road().shot(QStringLiteral("5-developer-data"));
}

// Sets every time stamp below `root`, and its own, `days` back.
void age(const fs::path& root, int days)
{
    const auto then = fs::file_time_type::clock::now() - std::chrono::hours(24 * days);
    for (const auto& entry : fs::recursive_directory_iterator(root)) fs::last_write_time(entry.path(), then);
    fs::last_write_time(root, then);
}

// A package npx downloaded: a folder of `bytes` written out, so they take room on the disk.
// Fails saying so where the disk can't hold it (the machine's own disk may be full): an entry cut
// short is too small to be suggested, and the step would fail far from its cause.
::testing::AssertionResult npxEntry(const fs::path& folder, std::size_t bytes)
{
    try {
        korvane::testing::writeFile(folder / "package.json", "{\"dependencies\":{\"create-demo\":\"1.0.0\"}}\n");
        korvane::testing::writeFile(folder / "node_modules/create-demo/bundle.js", std::string(bytes, 'x'));
    } catch (const std::exception& failure) {
        return ::testing::AssertionFailure() << "the npx entry: " << failure.what() << " (is the disk full?)";
    }
    return ::testing::AssertionSuccess();
}

const devdata::DevDataMeasurement* measurementOf(const std::string& id)
{
    for (const auto& measurement : road().model().developerData().measurements())
        if (measurement.target.id == id) return &measurement;
    return nullptr;
}

// Measures the developer data again from its page, as its button does.
bool measureAgain()
{
    clickSidebar(NavigationItem::developerData);
    auto& devdata = road().model().developerData();
    if (!waitUntil([&] { return !devdata.isScanning(); }, scanTimeout)) return false;
    const auto before = devdata.lastScannedAt();
    auto* again = road().shownSoon<QAbstractButton>(QStringLiteral("devdata-measure-again"));
    if (!again || !waitUntil([&] { return again->isEnabled(); })) return false;
    QTest::mouseClick(again, Qt::LeftButton);
    return waitUntil([&] { return !devdata.isScanning() && devdata.lastScannedAt() != before; }, scanTimeout);
}

std::set<std::string> receiptIDs()
{
    std::set<std::string> ids;
    for (const auto& receipt : road().model().history().receipts()) ids.insert(receipt.id);
    return ids;
}

// A receipt of that project written since `before` was taken.
std::optional<records::CleanupReceipt> newReceiptOf(const std::string& projectID, const std::set<std::string>& before)
{
    for (const auto& receipt : road().model().history().receipts())
        if (receipt.projectID == projectID && !before.contains(receipt.id)) return receipt;
    return std::nullopt;
}

// Opens the clean sheet of a Developer Data row from its Clean button and runs it.
DevDataCleaningSession* runRowClean(const std::string& id)
{
    clickSidebar(NavigationItem::developerData);
    auto* rows = road().shownSoon<KVRowList>(QStringLiteral("devdata-rows"));
    EXPECT_TRUE(rows && waitUntil([&] { return rows->item(id) != nullptr; })) << id << " has no row";
    if (!rows || !rows->item(id)) return nullptr;
    const auto* row = rows->item(id);
    EXPECT_TRUE(row->action == QStringLiteral("Clean…") && row->actionEnabled) << id << "'s Clean";
    if (row->action != QStringLiteral("Clean…") || !row->actionEnabled) return nullptr;
    QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, rows->actionRect(id).center());
    auto* run = road().shownSoon<QAbstractButton>(QStringLiteral("devdata-clean-run"));
    EXPECT_NE(run, nullptr) << "no clean sheet for " << id;
    if (!run) return nullptr;
    // The in-use check answers first; the sheet then shows its verdict, with a run button of its own.
    EXPECT_TRUE(waitUntil([&] {
        run = road().shown<QAbstractButton>(QStringLiteral("devdata-clean-run"));
        return run && run->isEnabled();
    }, 30'000)) << id << " stays blocked";
    if (!run) return nullptr;
    road().shot(QStringLiteral("5-clean-") + QString::fromStdString(id) + QStringLiteral("-review"));
    QTest::mouseClick(run, Qt::LeftButton);
    return road().model().devDataCleaningFeature().session();
}

// Done on the finished sheet; answers whether it went.
bool finishClean()
{
    auto* done = road().shownSoon<QAbstractButton>(QStringLiteral("devdata-clean-done"), 30'000);
    if (!done) return false;
    QTest::mouseClick(done, Qt::LeftButton);
    return waitUntil([] { return road().model().devDataCleaningFeature().session() == nullptr; });
}

bool trashLists(const fs::path& path, std::string& why)
{
    const auto listed = output(QStringLiteral("trash-list"), {}, why);
    if (why.empty() && !listed.contains(QStringLiteral(" ") + QString::fromStdString(path.string()) + QStringLiteral("\n")))
        why = "trash-list does not list " + path.string() + ":\n" + listed.toStdString();
    return why.empty();
}

TEST_F(RoadStep, DeveloperDataMovesOldEntriesToTheTrashWithAReceiptAndStreamsAToolsLog)
{
    ASSERT_TRUE(road().isRunning());
    auto& model = road().model();
    // Two packages npx downloaded: one untouched for 45 days, one of this week.
    const auto npx = road().home / ".npm/_npx";
    const auto old = npx / "0a1b2c3d4e5f6071";
    const auto fresh = npx / "9f8e7d6c5b4a3921";
    ASSERT_TRUE(npxEntry(old, 2 << 20));
    age(old, 45);
    ASSERT_TRUE(npxEntry(fresh, 1 << 20));
    ASSERT_TRUE(measureAgain());
    const auto* measured = measurementOf("npx");
    ASSERT_NE(measured, nullptr);
    EXPECT_GE(measured->keepInUseBytes, 2u << 20) << "the old package may go";

    // Moving the old entries to the Trash: the fresh one stays, a receipt is written.
    const auto receiptsBefore = receiptIDs();
    auto* session = runRowClean("npx");
    ASSERT_NE(session, nullptr);
    ASSERT_TRUE(waitUntil([&] { return model.devDataCleaningFeature().session() && model.devDataCleaningFeature().session()->state().isFinal(); }, 60'000));
    EXPECT_TRUE(std::holds_alternative<DevDataCleaningState::Finished>(model.devDataCleaningFeature().session()->state().value));
    road().shot(QStringLiteral("5-clean-npx-finished"));
    EXPECT_FALSE(fs::exists(old));
    EXPECT_TRUE(fs::is_regular_file(fresh / "package.json"));
    std::string why;
    EXPECT_TRUE(trashLists(old, why)) << why;
    ASSERT_TRUE(finishClean());
    ASSERT_TRUE(waitUntil([&] { return newReceiptOf("devdata:npx", receiptsBefore).has_value(); })) << "no receipt";
    const auto receipt = *newReceiptOf("devdata:npx", receiptsBefore);
    EXPECT_EQ(receipt.status, records::CleanupStatus::completed);
    clickSidebar(NavigationItem::activity);
    EXPECT_TRUE(activityRowSoon(receipt.id).isValid());
    road().shot(QStringLiteral("5-clean-npx-activity"));

    // The npm cache's own command, the stub npm on the login shell's PATH: its lines show as it
    // prints them, the first while it still waits for the word to finish.
    if (!road().toolFolderProblem.empty())
        GTEST_SKIP() << "the tool's own clean is left out: no tool runs in this demo home. "
                     << road().toolFolderProblem;
    fs::remove(road().npmMayFinish());
    const auto commandReceiptsBefore = receiptIDs();
    ASSERT_NE(runRowClean("npm"), nullptr);
    auto* log = road().shownSoon<QPlainTextEdit>(QStringLiteral("devdata-clean-log"), 30'000);
    ASSERT_NE(log, nullptr);
    ASSERT_TRUE(waitUntil([&] {
        log = road().shown<QPlainTextEdit>(QStringLiteral("devdata-clean-log"));
        return log && log->toPlainText().contains(QStringLiteral("Verifying cache and index integrity"));
    }, 30'000)) << (log ? log->toPlainText().toStdString() : std::string("no log"));
    // The command line the sheet writes, then the stub's own first line: it was the stub that ran.
    EXPECT_TRUE(log->toPlainText().contains(QStringLiteral("$ npm cache verify\nnpm cache verify\n")))
        << log->toPlainText().toStdString();
    EXPECT_TRUE(model.devDataCleaningFeature().session()->state().isRunning()) << "the log streams while the tool runs";
    road().shot(QStringLiteral("5-clean-npm-streaming"));
    korvane::testing::writeFile(road().npmMayFinish(), "go\n");
    ASSERT_TRUE(waitUntil([&] { return model.devDataCleaningFeature().session() && model.devDataCleaningFeature().session()->state().isFinal(); }, 60'000));
    EXPECT_TRUE(std::holds_alternative<DevDataCleaningState::Finished>(model.devDataCleaningFeature().session()->state().value));
    road().shot(QStringLiteral("5-clean-npm-finished"));
    ASSERT_TRUE(finishClean());
    EXPECT_TRUE(waitUntil([&] { return newReceiptOf("devdata:npm", commandReceiptsBefore).has_value(); })) << "no receipt";
}

// The low disk the next steps see: 5 GB left of 500, under the critical level.
constexpr VolumeStorage lowDisk{500'000'000'000, 5'000'000'000};

bool showsLowDisk()
{
    auto& watcher = road().model().diskWatcher();
    road().volume = lowDisk;
    watcher.sample();
    return waitUntil([&] { return watcher.level() >= advisor::DiskLevel::critical; });
}

TEST_F(RoadStep, ADiskWarningReachesARealNotificationServerAndItsFreeSpaceActionOpensTheSheet)
{
    ASSERT_TRUE(road().isRunning());
    if (const auto missing = Dunst::missingProgram())
        GTEST_SKIP() << *missing << " is not installed (Debian packages dunst, xvfb, xauth)";
    Dunst dunst(road().home.parent_path() / "dunst");
    ASSERT_EQ(dunst.problem(), "");
    clickSidebar(NavigationItem::overview);
    ASSERT_TRUE(showsLowDisk());

    // The warning is on dunst's screen.
    ASSERT_TRUE(waitUntil([&] { return dunst.control({QStringLiteral("count"), QStringLiteral("displayed")}) == QStringLiteral("1"); }))
        << dunst.control({QStringLiteral("history")}).toStdString();
    road().shot(QStringLiteral("7-disk-warning"));

    // Its context menu, the "Free Space" action picked: the Free Space Now sheet opens.
    dunst.control({QStringLiteral("context")});
    auto* sheet = road().shownSoon<QDialog>(QStringLiteral("relief-sheet"));
    ASSERT_NE(sheet, nullptr) << "the Free Space action opened nothing";
    EXPECT_TRUE(road().model().relief().isPresented());
    road().shot(QStringLiteral("7-free-space-from-the-warning"));
    auto* notNow = road().shownSoon<QAbstractButton>(QStringLiteral("relief-not-now"));
    ASSERT_NE(notNow, nullptr);
    QTest::mouseClick(notNow, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return !sheet->isVisible(); }));
}

// What the Free Space Now sheet shows, for a failure's message.
std::string sheetState()
{
    auto* sheet = road().shown<ReliefSheet>(QStringLiteral("relief-sheet"));
    if (!sheet) return "no sheet";
    const auto& state = sheet->state();
    std::string out = "phase " + std::to_string(static_cast<int>(state.phase)) + (state.isBusy ? " busy" : "") +
                      (state.stillMeasuring ? " measuring" : "") + "; suggested:";
    for (const auto& suggestion : state.suggestions) out += " " + suggestion.id;
    out += "; chosen:";
    for (const auto& id : state.chosen) out += " " + id;
    return out;
}

TEST_F(RoadStep, FreeSpaceNowOnALowDiskChoosesRunsAndFinishesWithItsReceiptInActivity)
{
    ASSERT_TRUE(road().isRunning());
    auto& model = road().model();
    auto& window = road().window();
    // Old npx downloads worth suggesting.
    const auto old = road().home / ".npm/_npx/1c2d3e4f5a6b7c8d";
    ASSERT_TRUE(npxEntry(old, 120u << 20));
    age(old, 60);
    ASSERT_TRUE(measureAgain());
    ASSERT_TRUE(activate(window));
    ASSERT_TRUE(showsLowDisk());

    // The toolbar offers it on a low disk.
    auto* freeSpace = road().shownSoon<QAbstractButton>(QStringLiteral("toolbar-free-space"));
    ASSERT_NE(freeSpace, nullptr) << "no Free Space Now on a low disk";
    QTest::mouseClick(freeSpace, Qt::LeftButton);
    ASSERT_NE(road().shownSoon<QDialog>(QStringLiteral("relief-sheet")), nullptr);

    // The old npx packages and the Trash's emptying ticked, nothing else: moving to the Trash
    // alone frees nothing, so the sheet offers to free space only with both.
    auto* sheet = road().shown<ReliefSheet>(QStringLiteral("relief-sheet"));
    ASSERT_NE(sheet, nullptr);
    const std::set<std::string> wanted{"trash-npx", "empty-trash"};
    ASSERT_TRUE(waitUntil([&] {
        if (sheet->state().stillMeasuring) return false;
        std::set<std::string> suggested;
        for (const auto& suggestion : sheet->state().suggestions) suggested.insert(suggestion.id);
        return std::includes(suggested.begin(), suggested.end(), wanted.begin(), wanted.end());
    }, scanTimeout)) << sheetState();
    const auto ticks = [] {
        std::vector<QAbstractButton*> list;
        for (auto* tick : road().window().findChildren<QAbstractButton*>())
            if (tick->isVisible() && tick->objectName().startsWith(QStringLiteral("relief-tick-"))) list.push_back(tick);
        return list;
    };
    const auto wants = [&](const QAbstractButton* tick) {
        return wanted.contains(tick->objectName().mid(QStringLiteral("relief-tick-").size()).toStdString());
    };
    // One click at a time, the next only once the sheet's choice took the last one in.
    std::optional<std::string> pending;
    ASSERT_TRUE(waitUntil([&] {
        if (pending && sheet->state().chosen.contains(*pending) != wanted.contains(*pending)) return false;
        pending.reset();
        for (auto* tick : ticks())
            if (tick->isChecked() != wants(tick)) {
                pending = tick->objectName().mid(QStringLiteral("relief-tick-").size()).toStdString();
                QTest::mouseClick(tick, Qt::LeftButton);
                return false;
            }
        return sheet->state().chosen == wanted;
    }, 30'000)) << sheetState();
    for (auto* tick : ticks()) EXPECT_EQ(tick->isChecked(), wants(tick)) << tick->objectName().toStdString();
    road().shot(QStringLiteral("6-free-space-choose"));
    auto* free = road().shownSoon<QAbstractButton>(QStringLiteral("relief-free"));
    ASSERT_NE(free, nullptr);
    ASSERT_TRUE(free->isEnabled()) << sheetState();
    QTest::mouseClick(free, Qt::LeftButton);

    auto& relief = model.relief();
    ASSERT_TRUE(waitUntil([&] { return road().shown(QStringLiteral("relief-finished")) != nullptr && !relief.isBusy(); }, 60'000));
    road().shot(QStringLiteral("6-free-space-finished"));
    // Moved, then deleted with the rest of what Korvane put in the Trash.
    EXPECT_FALSE(fs::exists(old));
    std::string why;
    const auto listed = output(QStringLiteral("trash-list"), {}, why);
    EXPECT_TRUE(why.empty()) << why;
    EXPECT_FALSE(listed.contains(QString::fromStdString(old.string()))) << listed.toStdString();
    EXPECT_EQ(relief.movedBytes(), 0u) << "the sheet still counts the deleted packages as in the Trash";
    ASSERT_TRUE(relief.receiptID().has_value()) << "the run wrote no receipt";
    const auto receiptID = *relief.receiptID();
    auto* done = road().shownSoon<QAbstractButton>(QStringLiteral("relief-done"));
    ASSERT_NE(done, nullptr);
    QTest::mouseClick(done, Qt::LeftButton);
    EXPECT_TRUE(waitUntil([&] { return road().shown(QStringLiteral("relief-sheet")) == nullptr; }));

    clickSidebar(NavigationItem::activity);
    EXPECT_TRUE(activityRowSoon(receiptID).isValid()) << receiptID;
    road().shot(QStringLiteral("6-free-space-activity"));

    // The disk as it is again.
    road().volume.reset();
    model.diskWatcher().sample();
}

// The widgets a user can act on, by what they are or by taking focus from the keyboard. A scroll
// area only holds what is checked on its own, and a header's sections are its columns' titles.
bool isInteractive(const QWidget* widget)
{
    if (qobject_cast<const QScrollBar*>(widget) || qobject_cast<const QHeaderView*>(widget)) return false;
    if (widget->metaObject() == &QScrollArea::staticMetaObject) return false;
    if (qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget) ||
        qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractItemView*>(widget) ||
        qobject_cast<const QAbstractSlider*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget))
        return true;
    return (widget->focusPolicy() & Qt::TabFocus) != 0;
}

bool named(QAccessibleInterface* accessible)
{
    return accessible && !accessible->text(QAccessible::Name).trimmed().isEmpty();
}

// What a screen reader says is missing on `widget`, if anything: its own name, or the name of an
// element it is made of (a row of a list, a segment of a chart), which is what takes the focus.
std::optional<QString> missingName(QWidget* widget)
{
    auto* accessible = QAccessible::queryAccessibleInterface(widget);
    if (!accessible) return QStringLiteral("no accessible interface");
    const bool isView = qobject_cast<QAbstractItemView*>(widget) != nullptr;
    int elements = 0;
    for (int index = 0; index < accessible->childCount(); ++index) {
        auto* child = accessible->child(index);
        // A widget of its own is checked on its own.
        if (!child || (child->object() && child->object() != widget)) continue;
        if (child->state().invisible || child->role() == QAccessible::ColumnHeader ||
            child->role() == QAccessible::RowHeader)
            continue;
        // A disabled list row is a section title, not something to act on.
        if (isView && child->state().disabled) continue;
        ++elements;
        if (!named(child)) return QStringLiteral("element %1 (%2)").arg(index).arg(child->role());
    }
    // An item view is a control of its own; a chart of named elements is read by its elements.
    if (!named(accessible) && (isView || elements == 0)) return QStringLiteral("itself");
    return std::nullopt;
}

QString describe(const QWidget* widget)
{
    QString text = QString::fromLatin1(widget->metaObject()->className());
    if (!widget->objectName().isEmpty()) text += QStringLiteral(" '") + widget->objectName() + QStringLiteral("'");
    for (auto* parent = widget->parentWidget(); parent; parent = parent->parentWidget())
        if (!parent->objectName().isEmpty()) return text + QStringLiteral(" in '") + parent->objectName() + QStringLiteral("'");
    return text;
}

TEST_F(RoadStep, EveryInteractiveWidgetOnEveryPageHasAnAccessibleName)
{
    ASSERT_TRUE(road().isRunning());
    auto& window = road().window();
    std::set<QString> unnamed;
    for (const auto& group : navigation::groups())
        for (const auto item : group.items) {
            clickSidebar(item);
            QCoreApplication::processEvents();
            ASSERT_EQ(window.currentPage(), window.page(item)) << navigation::rawValue(item);
            road().shot(QStringLiteral("8-page-") + QString::fromUtf8(navigation::rawValue(item).data()));
            // The whole window: the sidebar and the toolbar are on every page.
            for (auto* widget : window.findChildren<QWidget*>()) {
                if (!widget->isVisible() || !widget->isEnabled() || !isInteractive(widget)) continue;
                if (const auto missing = missingName(widget))
                    unnamed.insert(QString::fromUtf8(navigation::rawValue(item).data()) + QStringLiteral(": ") +
                                   describe(widget) + QStringLiteral(", ") + *missing);
            }
        }
    for (const auto& fault : unnamed) ADD_FAILURE() << "no accessible name: " << fault.toStdString();
}

TEST_F(RoadStep, KeyboardAloneReachesAndStartsTheScan)
{
    ASSERT_TRUE(road().isRunning());
    auto& window = road().window();
    clickSidebar(NavigationItem::overview);
    ASSERT_TRUE(activate(window));
    window.sidebar()->list()->setFocus(Qt::OtherFocusReason);
    auto* scan = window.scanControl()->scanButton();
    // Tab moves along the focus chain; it reaches the toolbar's Scan button within one round.
    const auto chain = window.findChildren<QWidget*>().size();
    for (qsizetype step = 0; step < chain && QApplication::focusWidget() != scan; ++step)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), scan) << "Tab never reached the Scan button";

    const auto before = road().model().scanController().lastScannedAt();
    QTest::keyClick(scan, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return scanFinished() && road().model().scanController().lastScannedAt() != before; }, scanTimeout));
    road().shot(QStringLiteral("8-keyboard-scan"));
}

// Presses Tab in the focused window until `target` has the focus, at most once round its chain.
bool tabTo(QWidget* target, QWidget& window)
{
    const auto chain = window.findChildren<QWidget*>().size() + 1;
    for (qsizetype step = 0; step < chain && QApplication::focusWidget() != target; ++step)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
    return QApplication::focusWidget() == target;
}

TEST_F(RoadStep, KeyboardAloneSelectsAWorktreeReviewsAndConfirmsItsCleanup)
{
    ASSERT_TRUE(road().isRunning());
    ASSERT_FALSE(dormantWorktrees.empty());
    auto& model = road().model();
    auto& window = road().window();
    ASSERT_TRUE(waitUntil(scanFinished, scanTimeout));
    ASSERT_TRUE(activate(window));

    // The sidebar's arrows reach Projects, which shows the worktrees as a list.
    auto* sidebar = window.sidebar()->list();
    sidebar->setFocus(Qt::OtherFocusReason);
    for (int step = 0; step < sidebar->count() && model.navigation().sidebarSelection() != NavigationItem::overview; ++step)
        QTest::keyClick(sidebar, model.navigation().sidebarSelection() == NavigationItem::activity ? Qt::Key_Up : Qt::Key_Down);
    ASSERT_EQ(model.navigation().sidebarSelection(), NavigationItem::overview);
    ASSERT_EQ(model.navigation().projectsViewMode(), KVViewMode::list) << "the list, as the earlier steps left it";
    auto* table = road().shownSoon<WorktreesTable>(QStringLiteral("worktrees-table"));
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(waitUntil([&] { return table->viewport()->height() > 0 && table->visibleIDs().size() == 5; }));

    // Tab reaches the list; the arrows move to the blog's row, which selects it alone.
    ASSERT_TRUE(tabTo(table, window)) << "Tab never reached the worktrees list";
    const auto blog = std::find_if(dormantWorktrees.begin(), dormantWorktrees.end(),
                                   [](const auto& entry) { return entry.second.filename() == "blog"; });
    ASSERT_NE(blog, dormantWorktrees.end());
    const auto& [id, path] = *blog;
    const auto before = treeOf(path);
    const auto current = [&] { return table->currentIndex().data(WorktreesTableModel::IDRole).toString().toStdString(); };
    QTest::keyClick(table, Qt::Key_Home);
    for (int step = 0; step < 20 && current() != id; ++step) QTest::keyClick(table, Qt::Key_Down);
    ASSERT_EQ(current(), id);
    ASSERT_EQ(table->selectedIDs(), (std::set<std::string>{id}));

    // Tab reaches the toolbar's review; Space opens it.
    auto* review = road().shownSoon<QAbstractButton>(QStringLiteral("worktrees-review"));
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(waitUntil([&] { return review->isEnabled(); }));
    ASSERT_TRUE(tabTo(review, window)) << "Tab never reached the review button";
    const auto receiptsBefore = receiptIDs();
    QTest::keyClick(review, Qt::Key_Space);
    auto* sheet = road().shownSoon<QDialog>(QStringLiteral("cleanup-sheet-dialog"), 60'000);
    ASSERT_NE(sheet, nullptr) << "Space on the review button opened nothing";
    auto* confirm = road().shownSoon<QAbstractButton>(QStringLiteral("review-move-to-trash"), 60'000);
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(waitUntil([&] { return confirm->isEnabled(); }, 60'000));
    ASSERT_TRUE(activate(*sheet));

    // Tab reaches the confirm button inside the sheet; Space moves the folders.
    ASSERT_TRUE(tabTo(confirm, *sheet)) << "Tab never reached the confirm button";
    road().shot(QStringLiteral("8-keyboard-confirm"));
    QTest::keyClick(confirm, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return newReceiptOf(id, receiptsBefore).has_value() && !model.cleanup().isExecuting(); },
                          60'000));
    EXPECT_FALSE(fs::exists(path / "node_modules"));
    EXPECT_FALSE(fs::exists(path / "dist"));
    road().shot(QStringLiteral("8-keyboard-cleaned"));

    // And Ctrl+Z puts it back, so the steps after see the demo home as it was.
    const auto receipt = *newReceiptOf(id, receiptsBefore);
    ASSERT_TRUE(pressUndo(window)) << "the window's Undo never became available";
    ASSERT_TRUE(waitUntil([&] { return allReverted({receipt.id}) && !model.cleanupFeature().isPuttingBack(); }, 60'000));
    EXPECT_EQ(treeOf(path), before);
}

// A screen reader over the window: it walks every element, asks what a reader asks and keeps the
// elements it met, and asks them again later, as a reader holding an element does. An element
// that names an object that is gone is a crash here under AddressSanitizer, as it is over AT-SPI.
class Reader {
public:
    explicit Reader(QObject* context)
    {
        QObject::connect(&timer_, &QTimer::timeout, context, [this] { walkAll(); });
        timer_.start(0);
    }
    int walks() const { return walks_; }

private:
    void ask(QAccessibleInterface* node)
    {
        if (!node || !node->isValid()) return;
        (void)node->text(QAccessible::Name);
        (void)node->text(QAccessible::Description);
        (void)node->text(QAccessible::Value);
        (void)node->role();
        (void)node->state();
        (void)node->rect();
        (void)node->window();
        if (auto* actions = node->actionInterface()) (void)actions->actionNames();
        if (auto* up = node->parent()) (void)up->indexOfChild(node);
        (void)node->focusChild();
    }
    void walk(QAccessibleInterface* node, int depth)
    {
        if (!node || !node->isValid() || depth > 60) return;
        ask(node);
        held_.insert(QAccessible::uniqueId(node));
        const int count = node->childCount();
        for (int i = 0; i < count; ++i) walk(node->child(i), depth + 1);
    }
    void walkAll()
    {
        // What it met before first: the elements may have changed since.
        for (auto it = held_.begin(); it != held_.end();) {
            auto* known = QAccessible::accessibleInterface(*it);
            if (!known) {
                it = held_.erase(it);
                continue;
            }
            ask(known);
            ++it;
        }
        for (auto* top : QApplication::topLevelWidgets())
            if (top->isVisible()) walk(QAccessible::queryAccessibleInterface(top), 0);
        ++walks_;
    }

    QTimer timer_;
    std::set<QAccessible::Id> held_;
    int walks_ = 0;
};

TEST_F(RoadStep, AReaderWalkingTheWindowThroughACleanupThatNeedsAttentionAndTheRescanAfterFindsEveryElementAlive)
{
    ASSERT_TRUE(road().isRunning());
    auto& model = road().model();
    auto& window = road().window();
    ASSERT_TRUE(waitUntil(scanFinished, scanTimeout));
    const auto blog = std::find_if(dormantWorktrees.begin(), dormantWorktrees.end(),
                                   [](const auto& entry) { return entry.second.filename() == "blog"; });
    ASSERT_NE(blog, dormantWorktrees.end());
    const auto& [id, path] = *blog;
    const auto before = treeOf(path);
    Reader reader(&window);
    const auto walked = [&](int more) {
        const int until = reader.walks() + more;
        return waitUntil([&] { return reader.walks() >= until; });
    };

    auto* table = selectWorktrees({id});
    ASSERT_NE(table, nullptr);
    auto* review = road().shownSoon<QAbstractButton>(QStringLiteral("worktrees-review"));
    ASSERT_NE(review, nullptr);
    ASSERT_TRUE(waitUntil([&] { return review->isEnabled(); }));
    QTest::mouseClick(review, Qt::LeftButton);
    auto* confirm = road().shownSoon<QAbstractButton>(QStringLiteral("review-move-to-trash"), 60'000);
    ASSERT_NE(confirm, nullptr);
    ASSERT_TRUE(waitUntil([&] { return confirm->isEnabled(); }, 60'000));
    ASSERT_TRUE(walked(3));

    // Between the review and the confirm the folder is replaced by another of that name: the move
    // is refused and the results sheet asks for attention.
    const auto kept = path / "node_modules.kept";
    fs::rename(path / "node_modules", kept);
    fs::create_directory(path / "node_modules");
    const auto receiptsBefore = receiptIDs();
    QTest::mouseClick(confirm, Qt::LeftButton);
    auto* again = road().shownSoon<QAbstractButton>(QStringLiteral("results-review-again"), 60'000);
    ASSERT_NE(again, nullptr) << "no results sheet";
    ASSERT_TRUE(waitUntil([&] { return !model.cleanup().isExecuting(); }, 60'000));
    ASSERT_TRUE(walked(3));
    road().shot(QStringLiteral("9-reader-attention"));
    // The window made small under the results: the sheet stays inside it, under its menu bar.
    {
        auto* results = road().shownSoon<QDialog>(QStringLiteral("cleanup-sheet-dialog"));
        ASSERT_NE(results, nullptr);
        const QSize size = window.size();
        window.resize(920, 600);
        const auto inside = [&] {
            const int top = window.menuBar()->isVisible() ? window.menuBar()->geometry().bottom() + 1 : 0;
            const QRect area(window.mapToGlobal(QPoint(0, top)), QSize(window.width(), window.height() - top));
            return window.size() == QSize(920, 600) && area.contains(results->frameGeometry());
        };
        EXPECT_TRUE(waitUntil(inside)) << "the results sheet hangs outside its window";
        road().shot(QStringLiteral("9-results-after-resize"));
        window.resize(size);
    }

    // Review Again scans and reviews anew while the reader goes on reading.
    ASSERT_TRUE(waitUntil([&] { return again->isEnabled(); }));
    QTest::mouseClick(again, Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return road().shown(QStringLiteral("review-move-to-trash")) != nullptr; }, 60'000))
        << "Review Again showed no review";
    ASSERT_TRUE(walked(3));
    auto* sheet = road().shownSoon<QDialog>(QStringLiteral("cleanup-sheet-dialog"));
    ASSERT_NE(sheet, nullptr);
    sheet->reject();
    ASSERT_TRUE(waitUntil([&] { return !sheet->isVisible(); }));
    ASSERT_TRUE(walked(3));
    model.scanController().scan();
    ASSERT_TRUE(waitUntil([&] { return model.scanController().isScanning(); }) || scanFinished());
    ASSERT_TRUE(waitUntil(scanFinished, scanTimeout));
    ASSERT_TRUE(walked(3));

    // The demo home as it was for the steps after.
    fs::remove_all(path / "node_modules");
    fs::rename(kept, path / "node_modules");
    EXPECT_EQ(treeOf(path), before);
    EXPECT_FALSE(newReceiptOf(id, receiptsBefore).has_value() &&
                 newReceiptOf(id, receiptsBefore)->status == records::CleanupStatus::completed);
}

// What each page is driven by; Tab reaches each of them from the sidebar.
std::vector<QString> mainControls(NavigationItem item)
{
    switch (item) {
    case NavigationItem::myComputer: return {QStringLiteral("mycomputer-mode"), QStringLiteral("mycomputer-measure-again")};
    case NavigationItem::overview:
    case NavigationItem::worktrees:
        return {QStringLiteral("projects-view-mode"), QStringLiteral("projects-toolbar-add-folder"), QStringLiteral("projects-add-folder")};
    case NavigationItem::developerData: return {QStringLiteral("devdata-view-mode"), QStringLiteral("devdata-measure-again")};
    case NavigationItem::apps: return {QStringLiteral("apps-read-again")};
    case NavigationItem::activity: return {QStringLiteral("activity-search"), QStringLiteral("activity-filter")};
    case NavigationItem::smartCare:
    case NavigationItem::docker: return {};
    }
    return {};
}

// F6 until the sidebar has the keyboard, then the arrows to `item`'s row, as a keyboard user goes.
bool keyboardToPage(MainWindow& window, NavigationItem item)
{
    auto* sidebar = window.sidebar()->list();
    for (int step = 0; step < 4 && QApplication::focusWidget() != sidebar; ++step)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_F6);
    if (QApplication::focusWidget() != sidebar) return false;
    auto& navigation = road().model().navigation();
    QTest::keyClick(sidebar, Qt::Key_Home);
    for (int step = 0; step < sidebar->count() && navigation.sidebarSelection() != item; ++step)
        QTest::keyClick(sidebar, Qt::Key_Down);
    return navigation.sidebarSelection() == item && window.currentPage() == window.page(item);
}

// The focus widgets one round of Tab visits from the focused one, back to it.
QList<QWidget*> tabRound(QWidget& window)
{
    QList<QWidget*> round;
    auto* start = QApplication::focusWidget();
    for (int step = 0; step < 300; ++step) {
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
        auto* now = QApplication::focusWidget();
        if (round.contains(now)) break;
        round << now;
        if (now == start) break;
    }
    return round;
}

TEST_F(RoadStep, KeyboardAloneReachesAndWorksTheMainControlsOfEveryPage)
{
    ASSERT_TRUE(road().isRunning());
    auto& window = road().window();
    auto& model = road().model();
    ASSERT_TRUE(waitUntil(scanFinished, scanTimeout));
    ASSERT_TRUE(activate(window));
    window.scanControl()->scanButton()->setFocus(Qt::OtherFocusReason);
    for (const auto& group : navigation::groups())
        for (const auto item : group.items) {
            const auto page = QString::fromUtf8(navigation::rawValue(item).data());
            ASSERT_TRUE(keyboardToPage(window, item)) << page.toStdString();
            const auto round = tabRound(window);
            ASSERT_FALSE(round.isEmpty()) << page.toStdString();
            EXPECT_EQ(round.back(), window.sidebar()->list()) << page.toStdString() << ": Tab does not come round";
            EXPECT_TRUE(round.contains(window.scanControl()->scanButton())) << page.toStdString() << ": Scan is not in the round";
            for (auto* stop : round)
                if (const auto missing = missingName(stop))
                    ADD_FAILURE() << page.toStdString() << ": a stop without a name, " << describe(stop).toStdString() << ", " << missing->toStdString();
            for (const auto& name : mainControls(item)) {
                auto* control = road().shown(name);
                if (!control || !control->isEnabled()) continue;
                const bool reached = std::any_of(round.begin(), round.end(), [&](QWidget* stop) { return stop == control || control->isAncestorOf(stop); });
                EXPECT_TRUE(reached) << page.toStdString() << ": Tab never reaches " << name.toStdString();
            }
            // A page's map: Tab to it, End to its last bubble or Home to its first cell, Space presses it and
            // again undoes it.
            const auto pressMaps = [&] {
                if (auto* plot = road().shown<BubblePlot>(QStringLiteral("projects-map-plot")); plot && !plot->points().empty()) {
                    ASSERT_TRUE(tabTo(plot, window)) << page.toStdString() << ": the bubbles";
                    QTest::keyClick(plot, Qt::Key_End);
                    const auto bubble = plot->current();
                    ASSERT_TRUE(bubble);
                    const auto picked = [&] {
                        for (const auto& point : plot->points())
                            if (point.id == *bubble) return point.isSelected;
                        return false;
                    };
                    const bool before = picked();
                    QTest::keyClick(plot, Qt::Key_Space);
                    EXPECT_TRUE(waitUntil([&] { return picked() != before; })) << "Space on a bubble";
                    road().shot(QStringLiteral("9-keyboard-") + page + QStringLiteral("-bubble"));
                    QTest::keyClick(plot, Qt::Key_Space);
                    EXPECT_TRUE(waitUntil([&] { return picked() == before; }));
                }
                if (auto* map = road().shown<DevDataMap>(QStringLiteral("devdata-map")); map && !map->cells().empty()) {
                    ASSERT_TRUE(tabTo(map, window)) << page.toStdString() << ": the cells";
                    QTest::keyClick(map, Qt::Key_Home);
                    const auto ticked = [&] {
                        for (const auto& element : map->accessibleElements())
                            if (element.focused) return element.selected;
                        return false;
                    };
                    const bool before = ticked();
                    QTest::keyClick(map, Qt::Key_Space);
                    const auto elements = map->accessibleElements();
                    const bool cleanable = std::any_of(elements.begin(), elements.end(),
                                                       [](const ChartElement& element) { return element.focused && element.pressable; });
                    if (cleanable) {
                        EXPECT_TRUE(waitUntil([&] { return ticked() != before; })) << "Space on a cell";
                    }
                    road().shot(QStringLiteral("9-keyboard-") + page + QStringLiteral("-cell"));
                    if (cleanable) {
                        QTest::keyClick(map, Qt::Key_Space);
                        EXPECT_TRUE(waitUntil([&] { return ticked() == before; }));
                    }
                }
            };
            // A page's map or list picker: Tab to it, and the arrows switch the view and back.
            auto pickers = window.currentPage()->findChildren<KVSegmentedPicker*>();
            pickers.removeIf([](KVSegmentedPicker* picker) { return !picker->isVisible(); });
            for (auto* picker : pickers) {
                const int before = picker->current();
                ASSERT_TRUE(tabTo(picker->segment(before), window)) << page.toStdString() << ": " << picker->objectName().toStdString();
                QTest::keyClick(QApplication::focusWidget(), before == 0 ? Qt::Key_Right : Qt::Key_Left);
                EXPECT_TRUE(waitUntil([&] { return picker->current() != before; })) << page.toStdString() << ": the arrows keep the view";
                road().shot(QStringLiteral("9-keyboard-") + page + QStringLiteral("-other-view"));
                pressMaps();
                ASSERT_TRUE(tabTo(picker->segment(picker->current()), window)) << page.toStdString();
                QTest::keyClick(QApplication::focusWidget(), before == 0 ? Qt::Key_Left : Qt::Key_Right);
                EXPECT_TRUE(waitUntil([&] { return picker->current() == before; })) << page.toStdString();
            }
            if (item == NavigationItem::overview) {
                // Add Folder… from the page's bar: Space opens the folder chooser.
                auto* add = road().shown<QAbstractButton>(QStringLiteral("projects-toolbar-add-folder"));
                ASSERT_NE(add, nullptr);
                const auto asked = road().chooser().requests().size();
                road().chooser().setAnswer({});
                ASSERT_TRUE(tabTo(add, window));
                QTest::keyClick(add, Qt::Key_Space);
                EXPECT_TRUE(waitUntil([&] { return road().chooser().requests().size() == asked + 1; })) << "Space on Add Folder…";
            }
            if (item == NavigationItem::activity) {
                auto* search = road().shown<QLineEdit>(QStringLiteral("activity-search"));
                ASSERT_NE(search, nullptr);
                ASSERT_TRUE(tabTo(search, window));
                QTest::keyClicks(search, QStringLiteral("shop"));
                EXPECT_EQ(search->text(), QStringLiteral("shop"));
                search->clear();
            }
            pressMaps();
            road().shot(QStringLiteral("9-keyboard-") + page);
        }
    // The page the earlier steps were on, for the steps after.
    model.navigation().setSidebarSelection(NavigationItem::overview);
}

// The text of `widget` as the shot shows it against what is behind it.
void expectReadable(const QImage& shot, QWidget& window, QWidget* text, double minimum, const std::string& what)
{
    ASSERT_NE(text, nullptr) << what;
    const auto ink = desktop::testing::inkIn(shot, QRect(text->mapTo(&window, QPoint(0, 0)), text->size()));
    EXPECT_GE(desktop::testing::contrastRatio(ink.text, ink.background), minimum)
        << what << ": " << desktop::testing::describe(ink.text) << " on " << desktop::testing::describe(ink.background);
    EXPECT_GT(desktop::testing::luminance(ink.text), testing::luminance(ink.background)) << what << " is dark text on dark";
}

TEST_F(RoadStep, EveryPageInDarkHasLightTextOnDarkGround)
{
    ASSERT_TRUE(road().isRunning());
    auto& window = road().window();
    auto& settings = road().model().settings();
    const auto before = settings.appearance();
    settings.setAppearance(AppSettings::Appearance::dark);
    ASSERT_TRUE(waitUntil([] { return KVTheme::shared().colorScheme() == KVColorScheme::dark; }));
    for (const auto& group : navigation::groups())
        for (const auto item : group.items) {
            const auto page = QString::fromUtf8(navigation::rawValue(item).data());
            clickSidebar(item);
            QCoreApplication::processEvents();
            ASSERT_EQ(window.currentPage(), window.page(item)) << page.toStdString();
            road().shot(QStringLiteral("9-dark-") + page);
            const QImage shot = window.grab().toImage();
            // The page's most common colour is its ground.
            auto* shown = window.currentPage();
            const auto ground = desktop::testing::inkIn(shot, QRect(shown->mapTo(&window, QPoint(0, 0)), shown->size())).background;
            EXPECT_LT(desktop::testing::luminance(ground), 0.1) << page.toStdString() << ": the page's ground " << desktop::testing::describe(ground);
            expectReadable(shot, window, window.pageTitle(), 4.5, page.toStdString() + ": the title");
            expectReadable(shot, window, window.pageSubtitle(), 3.0, page.toStdString() + ": the subtitle");
            auto* list = window.sidebar()->list();
            for (int row = 0; row < list->count(); ++row) {
                auto* rowWidget = list->itemWidget(list->item(row));
                if (!rowWidget) continue;
                // The row's title, clear of its tinted symbol and its badge.
                for (auto* label : rowWidget->findChildren<QLabel*>())
                    if (label->objectName() != QStringLiteral("badge"))
                        expectReadable(shot, window, label, 4.5, page.toStdString() + ": the sidebar's " + rowWidget->objectName().toStdString());
            }
        }
    settings.setAppearance(before);
    EXPECT_TRUE(waitUntil([] { return KVTheme::shared().colorScheme() == KVColorScheme::light; }));
}

TEST_F(RoadStep, QuitAndStartAgainKeepsTheFolderTheCachedScanTheSettingsAndTheHistory)
{
    ASSERT_TRUE(road().isRunning());
    auto& model = road().model();
    // Preferences the user changed: no scan at launch, so what shows next time is the cache alone.
    model.settings().setScanOnLaunch(false);
    model.workspaceFeature().setWorktreeGrouping(WorktreeGrouping::repository);
    ASSERT_TRUE(waitUntil(scanFinished, scanTimeout));
    const auto rowsBefore = rowsByFolder(model.presenter().snapshot());
    const auto receiptsBefore = model.history().receipts();
    ASSERT_EQ(rowsBefore.size(), 5u);

    road().quit();
    EXPECT_TRUE(fs::is_regular_file(road().settingsFile()));
    EXPECT_TRUE(fs::is_regular_file(road().historyFile()));

    road().launch();
    auto& again = road().model();
    auto& window = road().window();
    EXPECT_FALSE(window.showsOnboarding()) << "the remembered folder opens the shell";
    ASSERT_TRUE(again.scanController().folders().root().has_value());
    EXPECT_TRUE(ScanWork::samePath(*again.scanController().folders().root(), FileURL::directory(road().projects().string())));
    EXPECT_FALSE(again.settings().scanOnLaunch());
    EXPECT_EQ(again.workspaceFeature().worktreeGrouping(), WorktreeGrouping::repository);

    // The cached scan fills the list without scanning.
    again.navigation().select(NavigationItem::worktrees);
    auto* table = road().shownSoon<WorktreesTable>(QStringLiteral("worktrees-table"));
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(waitUntil([&] { return table->visibleIDs().size() == 5; })) << table->visibleIDs().size();
    EXPECT_FALSE(again.scanController().isScanning());
    const auto rowsAfter = rowsByFolder(again.presenter().snapshot());
    ASSERT_EQ(rowsAfter.size(), rowsBefore.size());
    for (const auto& [folder, row] : rowsBefore) {
        ASSERT_TRUE(rowsAfter.contains(folder)) << folder;
        EXPECT_EQ(rowsAfter.at(folder).id, row.id) << folder;
        EXPECT_EQ(rowsAfter.at(folder).state, row.state) << folder;
        EXPECT_EQ(rowsAfter.at(folder).reclaimableBytes, row.reclaimableBytes) << folder;
    }

    // The history reads back the same receipts.
    ASSERT_TRUE(waitUntil([&] { return again.history().receipts().size() == receiptsBefore.size(); }));
    for (std::size_t index = 0; index < receiptsBefore.size(); ++index)
        EXPECT_EQ(again.history().receipts()[index].id, receiptsBefore[index].id);
    road().shot(QStringLiteral("4-started-again"));
}

} // namespace
} // namespace korvane::desktop::e2e
