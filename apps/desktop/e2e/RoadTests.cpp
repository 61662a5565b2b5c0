// The road a user takes through the real window, step by step in one run: each step starts where
// the one before left the application.
#include "Road.hpp"

#include "Support/ManualTime.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/Onboarding/OnboardingView.hpp"
#include "Views/Shell/ScanToolbarControl.hpp"
#include "Views/Shell/Sidebar.hpp"
#include "Views/Worktrees/WorktreesTable.hpp"

#include <QAbstractButton>
#include <QApplication>
#include <QAbstractItemView>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace korvane::desktop::e2e {
namespace {

namespace fs = std::filesystem;
using desktop::testing::waitUntil;
using models::FileURL;
using models::ProjectState;

constexpr int scanTimeout = 120'000;

Road& road() { return Road::shared(); }

// The demo home's projects by folder name, as the snapshot shows them.
std::map<std::string, WorktreeRow> rowsByFolder(const WorkspaceSnapshot& snapshot)
{
    std::map<std::string, WorktreeRow> out;
    for (const auto& row : snapshot.rows) out[fs::path(row.path.path()).filename().string()] = row;
    return out;
}

// Clicks the sidebar's row for `item`, as the user does.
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

bool scanFinished()
{
    const auto& scanner = road().model().scanner();
    return !scanner.isScanning() && scanner.lastScannedAt().has_value();
}

TEST(Road, FirstRunChoosesTheProjectsFolderScansWithProgressAndFillsTheWorktrees)
{
    road().launch();
    auto& window = road().window();
    ASSERT_TRUE(window.showsOnboarding());
    auto* choose = road().shownSoon<QPushButton>(QStringLiteral("choose-projects-folder"));
    ASSERT_NE(choose, nullptr);
    road().shot(QStringLiteral("1-first-run"));

    // The toolbar's progress is caught the moment it shows; the scan of the demo home is short.
    bool progressShown = false;
    auto& scanner = road().model().scanner();
    auto watch = [&] {
        auto* control = window.scanControl();
        if (progressShown || !control || !scanner.isScanning() || !control->capsule()->isVisible()) return;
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
    ASSERT_TRUE(scanner.root().has_value());
    EXPECT_TRUE(ScanController::samePath(*scanner.root(), FileURL::directory(road().projects().string())));
    EXPECT_NE(road().shownSoon<QToolButton>(QStringLiteral("toolbar-scan")), nullptr) << "the Scan button is back";

    // The Worktrees list, as its menu command shows it.
    road().model().select(NavigationItem::worktrees);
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

TEST(Road, EveryInteractiveWidgetOnEveryPageHasAnAccessibleName)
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

TEST(Road, KeyboardAloneReachesAndStartsTheScan)
{
    ASSERT_TRUE(road().isRunning());
    auto& window = road().window();
    clickSidebar(NavigationItem::overview);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    window.sidebar()->list()->setFocus(Qt::OtherFocusReason);
    auto* scan = window.scanControl()->scanButton();
    // Tab moves along the focus chain; it reaches the toolbar's Scan button within one round.
    const auto chain = window.findChildren<QWidget*>().size();
    for (qsizetype step = 0; step < chain && QApplication::focusWidget() != scan; ++step)
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &window, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), scan) << "Tab never reached the Scan button";

    const auto before = road().model().scanner().lastScannedAt();
    QTest::keyClick(scan, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return scanFinished() && road().model().scanner().lastScannedAt() != before; }, scanTimeout));
    road().shot(QStringLiteral("8-keyboard-scan"));
}

TEST(Road, QuitAndStartAgainKeepsTheFolderTheCachedScanTheSettingsAndTheHistory)
{
    ASSERT_TRUE(road().isRunning());
    auto& model = road().model();
    // Preferences the user changed: no scan at launch, so what shows next time is the cache alone.
    model.settings().setScanOnLaunch(false);
    model.setWorktreeGrouping(WorktreeGrouping::repository);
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
    ASSERT_TRUE(again.scanner().root().has_value());
    EXPECT_TRUE(ScanController::samePath(*again.scanner().root(), FileURL::directory(road().projects().string())));
    EXPECT_FALSE(again.settings().scanOnLaunch());
    EXPECT_EQ(again.worktreeGrouping(), WorktreeGrouping::repository);

    // The cached scan fills the list without scanning.
    again.select(NavigationItem::worktrees);
    auto* table = road().shownSoon<WorktreesTable>(QStringLiteral("worktrees-table"));
    ASSERT_NE(table, nullptr);
    ASSERT_TRUE(waitUntil([&] { return table->visibleIDs().size() == 5; })) << table->visibleIDs().size();
    EXPECT_FALSE(again.scanner().isScanning());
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
