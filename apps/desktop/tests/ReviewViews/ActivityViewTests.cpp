#include "ReviewViews/ViewTesting.hpp"
#include "Support/ManualTime.hpp"

#include "Views/Activity/ActivityView.hpp"
#include "Views/Activity/ReceiptInspector.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/StatusBadge.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using records::CleanupStatus;
using namespace testing;

const ActivityCalendar utc{"UTC", "en_US"};

// 2026-03-04 (a Wednesday) at the given time, UTC.
records::Date march4(int hour, int minute) { return records::Date::fromUnix(1772582400.0 + hour * 3600 + minute * 60); }

// One receipt of each kind, a minute after midnight, a minute before it, and days before.
std::vector<records::CleanupReceipt> history()
{
    auto cleanup = receipt("project", CleanupStatus::completed, {trashed("/home/me/work/shop/node_modules")}, 2'000'000,
                           march4(0, 1));
    cleanup.projectID = "shop-main";
    cleanup.paths = {"/home/me/work/shop/node_modules"};
    cleanup.wakeCommand = "npm ci --ignore-scripts";

    auto command = receipt("command", CleanupStatus::completed, {removed("npm cache clean --force")}, 3'000'000,
                           march4(0, 0).addingTimeInterval(-60));
    command.mode = records::CleanupMode::toolCommand;
    command.projectID = "devdata:npm";
    command.repositoryName = "npm cache";
    command.paths = {"/home/me/.npm"};

    auto prune = receipt("prune", CleanupStatus::completed, {removed("/home/me/.cache/<b>pip</b>")}, 4'000'000,
                         march4(9, 0).addingTimeInterval(-3 * 86400.0));
    prune.projectID = "devdata:auto:pip";
    prune.repositoryName = "pip cache";
    prune.paths = {"/home/me/.cache/<b>pip</b>"};

    auto run = receipt("run", CleanupStatus::completed,
                       {removed("Docker build cache"), skipped("npm cache", "npm is running"), failed("pip", "exit 1")},
                       0, march4(9, 30));
    run.projectID = "cleanup:7F1C2A";
    run.repositoryName = "Clean Up";
    run.branchName = "3 steps";
    return {run, cleanup, command, prune};
}

struct PageFixture {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(march4(12, 0));
    ActivityView page{clock, utc, viewHome};
    QSignalSpy selected{&page, &ActivityView::selectionRequested};
    QSignalSpy putBack{&page, &ActivityView::putBackRequested};
    QSignalSpy reveal{&page, &ActivityView::showInTrashRequested};
    QSignalSpy wake{&page, &ActivityView::wakeRequested};
    QSignalSpy openFolder{&page, &ActivityView::openProjectFolderRequested};
    QSignalSpy worktrees{&page, &ActivityView::showWorktreesRequested};

    PageFixture()
    {
        page.setReceipts(history());
        page.setProjects({{"shop-main", project("shop-main", "shop", "main", "/home/me/work/shop")}});
        settle();
    }

    std::vector<std::string> rowIDs()
    {
        settle();
        std::vector<std::string> ids;
        for (auto* row : page.rows()) ids.push_back(row->receiptID());
        return ids;
    }
    ReceiptRow* row(const std::string& id)
    {
        for (auto* row : page.rows())
            if (row->receiptID() == id) return row;
        return nullptr;
    }
};

QStringList actionTexts(QMenu& menu)
{
    QStringList texts;
    for (auto* action : menu.actions()) texts << (action->isSeparator() ? QStringLiteral("—") : action->text());
    return texts;
}

QAction* action(QMenu& menu, const QString& text)
{
    for (auto* action : menu.actions())
        if (action->text() == text) return action;
    return nullptr;
}

TEST(ActivityPage, EveryKindOfReceiptByDay)
{
    ThemeScope theme;
    PageFixture f;
    f.page.setSelection("project");
    shoot(f.page, {1000, 560}, QStringLiteral("activity"));

    EXPECT_EQ(f.page.sectionTitles(), (QStringList{"Today", "Yesterday", "Sunday, March 1"}));
    EXPECT_EQ(f.rowIDs(), (std::vector<std::string>{"run", "project", "command", "prune"}));
    EXPECT_EQ(f.row("run")->accessibleName(),
              "Completed, Clean Up \u00b7 3 steps, Cleaned 0 KB \u00b7 2 not cleaned, 9:30\u202fAM");
    EXPECT_EQ(f.row("project")->accessibleName(), "Completed, shop \u00b7 main, Moved 2 MB \u00b7 1 folder, 12:01\u202fAM");
    // A tool's clean command freed its space; nothing of it is in the Trash.
    EXPECT_EQ(f.row("command")->accessibleName(), "Completed, npm cache, Freed 3 MB, 11:59\u202fPM");
    EXPECT_EQ(f.row("prune")->statusIcon()->systemImage(), "checkmark.circle.fill");
    EXPECT_TRUE(f.row("project")->isSelected());
    EXPECT_FALSE(f.row("run")->isSelected());

    // Just after midnight the same receipts move one day back.
    f.clock->set(march4(0, 0).addingTimeInterval(86400 + 60));
    f.page.setReceipts(history());
    settle();
    EXPECT_EQ(f.page.sectionTitles(), (QStringList{"Yesterday", "Tuesday, March 3", "Sunday, March 1"}));

    QTest::mouseClick(f.row("command"), Qt::LeftButton);
    ASSERT_EQ(f.selected.count(), 1);
    EXPECT_EQ(f.selected[0][0].toString(), "command");
}

TEST(ActivityPage, FilterSearchAndEmptyStates)
{
    ThemeScope theme;
    PageFixture f;
    EXPECT_EQ(f.page.filterButton()->toolTip(), "Filter activity");
    EXPECT_EQ(f.page.searchField()->placeholderText(), "Repositories, branches, paths");

    f.page.setQuery(QStringLiteral("  NPM "));
    EXPECT_EQ(f.rowIDs(), std::vector<std::string>{"command"});
    f.page.setQuery(QStringLiteral("zzz"));
    settle();
    ASSERT_TRUE(f.page.emptyState());
    EXPECT_TRUE(shows(*f.page.emptyState(), "No Results for \u201czzz\u201d"));
    EXPECT_FALSE(f.page.emptyState()->button());

    f.page.setQuery({});
    f.page.setFilter(ActivityFilter::attention);
    settle();
    EXPECT_EQ(f.page.filterButton()->toolTip(), "Showing needs attention");
    ASSERT_TRUE(f.page.emptyState());
    EXPECT_TRUE(shows(*f.page.emptyState(), "Nothing in Needs Attention"));
    shoot(f.page, {900, 420}, QStringLiteral("activity-empty-filter"));
    ASSERT_TRUE(f.page.emptyState()->button());
    f.page.emptyState()->button()->click();
    EXPECT_EQ(f.page.filter(), ActivityFilter::all);
    EXPECT_EQ(f.rowIDs().size(), 4u);

    // The filter menu's picker sets the filter at once.
    auto* menu = f.page.filterButton()->menu();
    ASSERT_TRUE(menu);
    QAction* completed = action(*menu, "Completed");
    ASSERT_TRUE(completed);
    EXPECT_TRUE(action(*menu, "All Activity")->isChecked());
    completed->trigger();
    EXPECT_EQ(f.page.filter(), ActivityFilter::completed);
    EXPECT_TRUE(completed->isChecked());

    f.page.setReceipts({});
    settle();
    ASSERT_TRUE(f.page.emptyState());
    EXPECT_TRUE(shows(*f.page.emptyState(), "No cleanups yet"));
    f.page.emptyState()->button()->click();
    EXPECT_EQ(f.worktrees.count(), 1);
}

TEST(ActivityPage, FindFocusesTheSearchFieldAndReportsItsFocus)
{
    PageFixture f;
    QSignalSpy focus(&f.page, &ActivityView::searchFocusChanged);
    f.page.show();
    f.page.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.page));
    f.page.focusSearch();
    EXPECT_TRUE(f.page.searchField()->hasFocus());
    f.page.inspectorButton()->setFocus();
    ASSERT_EQ(focus.count(), 2);
    EXPECT_TRUE(focus[0][0].toBool());
    EXPECT_FALSE(focus[1][0].toBool());
    f.page.hide();
}

TEST(ActivityPage, RowMenusFollowTheReceipt)
{
    PageFixture f;
    auto project = f.page.menuFor("project");
    EXPECT_EQ(actionTexts(*project), (QStringList{"Put Back", "Show in Trash", "Copy Reinstall Command",
                                                  "Wake\u2026", "\u2014", "Open Project Folder"}));
    action(*project, "Put Back")->trigger();
    action(*project, "Wake\u2026")->trigger();
    action(*project, "Open Project Folder")->trigger();
    action(*project, "Copy Reinstall Command")->trigger();
    EXPECT_EQ(f.putBack[0][0].toString(), "project");
    EXPECT_EQ(f.wake[0][0].toString(), "shop-main");
    EXPECT_EQ(f.openFolder[0][0].toString(), "shop-main");
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "npm ci --ignore-scripts");

    f.page.setBusy(true);
    EXPECT_FALSE(action(*f.page.menuFor("project"), "Put Back")->isEnabled());
    EXPECT_TRUE(action(*f.page.menuFor("project"), "Show in Trash")->isEnabled());
    // Nothing of a tool's clean or a run of steps is in the Trash.
    EXPECT_TRUE(f.page.menuFor("command")->isEmpty());
    EXPECT_TRUE(f.page.menuFor("run")->isEmpty());

    // The project left the scan: no Wake, no folder, the command stays.
    f.page.setProjects({});
    EXPECT_EQ(actionTexts(*f.page.menuFor("project")), (QStringList{"Put Back", "Show in Trash", "Copy Reinstall Command"}));
}

TEST(ActivityPage, InspectorFollowsTheSelectionThroughFilters)
{
    PageFixture f;
    QSignalSpy toggled(&f.page, &ActivityView::inspectorToggleRequested);
    EXPECT_FALSE(f.page.inspector()->shownID());
    EXPECT_TRUE(named(*f.page.inspector(), "activity-no-selection"));
    EXPECT_EQ(f.page.inspectorButton()->toolTip(), "Hide the inspector (Ctrl+Alt+I)");
    f.page.inspectorButton()->click();
    EXPECT_EQ(toggled.count(), 1);
    f.page.setInspectorPresented(false);
    EXPECT_EQ(f.page.inspectorButton()->toolTip(), "Show the inspector (Ctrl+Alt+I)");
    EXPECT_FALSE(f.page.inspector()->isVisibleTo(&f.page));
    f.page.setInspectorPresented(true);

    f.page.setSelection("command");
    EXPECT_EQ(f.page.inspector()->shownID(), "command");
    f.page.setFilter(ActivityFilter::attention);
    settle();
    EXPECT_EQ(f.page.inspector()->shownID(), "command");
    f.page.setSelection("forgotten");
    EXPECT_FALSE(f.page.inspector()->shownID());
}

struct InspectorFixture {
    ReceiptInspector inspector{utc, viewHome};
    QSignalSpy putBack{&inspector, &ReceiptInspector::putBackRequested};
    QSignalSpy reveal{&inspector, &ReceiptInspector::showInTrashRequested};
    QSignalSpy wake{&inspector, &ReceiptInspector::wakeRequested};
    QSignalSpy openFolder{&inspector, &ReceiptInspector::openProjectFolderRequested};
    std::map<std::string, records::ProjectRecord> projects{
        {"shop-main", project("shop-main", "shop", "main", "/home/me/work/shop")}};

    void select(const std::vector<records::CleanupReceipt>& receipts, const std::string& id, bool busy = false)
    {
        inspector.setContent(receipts, id, projects, busy);
        settle();
    }
    QString sectionTitle(const char* name)
    {
        auto* section = named<FormSection>(inspector, name);
        return section ? static_cast<KVText*>(section->header())->text() : QString();
    }
};

TEST(ReceiptInspector, EveryKindOfReceipt)
{
    ThemeScope theme;
    InspectorFixture f;
    const auto receipts = history();

    f.select(receipts, "project");
    shoot(f.inspector, {340, 720}, QStringLiteral("inspector-project"));
    EXPECT_EQ(named<KVText>(f.inspector, "receipt-title")->text(), "shop \u00b7 main");
    EXPECT_EQ(named<KVText>(f.inspector, "receipt-date")->text(), "Wednesday, March 4, 2026 at 12:01\u202fAM");
    EXPECT_EQ(named<StatusBadge>(f.inspector, "receipt-status")->title(), "Completed");
    EXPECT_EQ(f.sectionTitle("receipt-changes"), "Moved to the Trash");
    EXPECT_TRUE(shows(f.inspector, "~/work/shop/node_modules"));
    EXPECT_FALSE(named(f.inspector, "receipt-not-cleaned"));
    named<KVButton>(f.inspector, "receipt-put-back")->click();
    named<KVButton>(f.inspector, "receipt-show-in-trash")->click();
    named<KVButton>(f.inspector, "receipt-wake")->click();
    named<KVButton>(f.inspector, "receipt-open-project-folder")->click();
    EXPECT_EQ(f.putBack[0][0].toString(), "project");
    EXPECT_EQ(f.reveal[0][0].toString(), "project");
    EXPECT_EQ(f.wake[0][0].toString(), "shop-main");
    EXPECT_EQ(f.openFolder[0][0].toString(), "shop-main");
    EXPECT_EQ(named<SheetCommandField>(f.inspector, "receipt-wake-command")->command(), "npm ci --ignore-scripts");

    f.select(receipts, "project", true);
    EXPECT_FALSE(named<KVButton>(f.inspector, "receipt-put-back")->isEnabled());
    EXPECT_TRUE(named<KVButton>(f.inspector, "receipt-show-in-trash")->isEnabled());

    auto reverted = receipts;
    reverted[1].status = CleanupStatus::reverted;
    f.select(reverted, "project");
    EXPECT_EQ(named<StatusBadge>(f.inspector, "receipt-status")->title(), "Put back");
    EXPECT_EQ(f.sectionTitle("receipt-changes"), "Put back");
    EXPECT_TRUE(named(f.inspector, "receipt-restored"));
    EXPECT_FALSE(named(f.inspector, "receipt-put-back") || named(f.inspector, "receipt-wake"));

    f.select(receipts, "run");
    shoot(f.inspector, {340, 560}, QStringLiteral("inspector-run"));
    EXPECT_EQ(f.sectionTitle("receipt-changes"), "Cleaned");
    EXPECT_TRUE(shows(f.inspector, "Docker build cache"));
    EXPECT_TRUE(shows(f.inspector, QString::fromUtf8(ReceiptDetailPresentation::stepsNote)));
    EXPECT_EQ(f.sectionTitle("receipt-not-cleaned"), "Not cleaned");
    EXPECT_TRUE(shows(f.inspector, "npm is running") && shows(f.inspector, "exit 1"));
    EXPECT_FALSE(named(f.inspector, "receipt-restore"));

    // A tool's clean and an automatic prune removed for good: never "Moved to the Trash".
    for (const char* id : {"command", "prune"}) {
        f.select(receipts, id);
        EXPECT_EQ(f.sectionTitle("receipt-changes"), "Removed permanently") << id;
        EXPECT_EQ(f.sectionTitle("receipt-restore"), "Restore") << id;
        EXPECT_FALSE(named<FormSection>(f.inspector, "receipt-restore")->content()) << "the title alone, no empty box";
        EXPECT_FALSE(named(f.inspector, "receipt-put-back") || named(f.inspector, "receipt-open-project-folder"));
    }
    shoot(f.inspector, {340, 420}, QStringLiteral("inspector-prune"));
    EXPECT_TRUE(shows(f.inspector, "~/.cache/<b>pip</b>"));
    for (auto* label : f.inspector.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);

    f.select(receipts, "nothing");
    EXPECT_TRUE(shows(f.inspector, "No Selection"));
    EXPECT_TRUE(shows(f.inspector, "Select a cleanup to see what moved and how to put it back."));
}

} // namespace
} // namespace korvane::desktop
