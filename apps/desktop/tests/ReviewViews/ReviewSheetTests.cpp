#include "ReviewViews/ViewTesting.hpp"
#include "Support/ManualTime.hpp"

#include "Views/Cleanup/CleanupResultsView.hpp"
#include "Views/Cleanup/CleanupScreen.hpp"
#include "Views/Cleanup/ReviewCleanupView.hpp"
#include "Views/Cleanup/ReviewForm.hpp"
#include "Views/DesignSystem/ExpandableRow.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/StatusBadge.hpp"

#include <QAccessible>
#include <QApplication>
#include <QProgressBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <set>

namespace korvane::desktop {
namespace {

using records::CleanupStatus;
using namespace testing;

const ActivityCalendar utc{"UTC", "en_US"};
// The plans' creation time: 2026-03-04 14:00 UTC, so the review holds until 14:10.
const records::Date created = records::Date::fromUnix(1772582400.0 + 14 * 3600);

struct SheetFixture {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(created.addingTimeInterval(30));
    std::shared_ptr<ManualTimerFactory> timers = std::make_shared<ManualTimerFactory>(clock);
    ReviewCleanupView sheet{clock, timers, utc};
    QSignalSpy confirmed{&sheet, &ReviewCleanupView::confirmRequested};
    QSignalSpy closed{&sheet, &ReviewCleanupView::closeRequested};
    QSignalSpy renewed{&sheet, &ReviewCleanupView::renewReviewRequested};
    QSignalSpy retried{&sheet, &ReviewCleanupView::reviewAgainRequested};

    KVButton& confirm() { return *sheet.form()->confirmButton(); }
    KVButton& cancel() { return *sheet.form()->cancelButton(); }
    std::vector<ExpandableRow*> groups()
    {
        const auto list = sheet.form()->whatChanges()->findChildren<ExpandableRow*>(Qt::FindDirectChildrenOnly);
        return {list.begin(), list.end()};
    }
};

CleanupReview twoProjectReview()
{
    const auto kept = safety::ProtectedPathReason(records::FileURL::directory("/w/web/<b>build"), "Tracked by Git");
    return CleanupReview{{reviewItem("web", {"node_modules", "<b>bold</b>"}, 1000, created, {kept}),
                          reviewItem("api", {"dist"}, 1000, created)}};
}

TEST(ReviewSheet, ReadyThenMovingIgnoresEscape)
{
    ThemeScope theme;
    SheetFixture f;
    const auto review = twoProjectReview();
    f.sheet.setReview(review.id(), summaryOf(review));
    shoot(f.sheet, {680, 900}, QStringLiteral("review-ready"));

    const auto& form = *f.sheet.form();
    EXPECT_EQ(named<KVText>(form, "review-subtitle")->text(), "will move to the Trash: 3 folders from 2 worktrees");
    EXPECT_TRUE(shows(form, "What changes") && shows(form, "Why it's safe") && shows(form, "What stays untouched") &&
                shows(form, "How to restore"));
    EXPECT_TRUE(shows(form, "This review stays valid until 2:10\u202fPM, then review it again"));
    EXPECT_EQ(f.confirm().objectName(), "review-move-to-trash");
    EXPECT_EQ(f.confirm().text(), "Move 3 KB to Trash");
    EXPECT_TRUE(f.confirm().isEnabled());
    EXPECT_FALSE(named(form, "review-progress")->isVisibleTo(&form));
    // Two groups: titled and open.
    ASSERT_EQ(f.groups().size(), 2u);
    EXPECT_TRUE(f.groups()[0]->isExpanded());
    ASSERT_TRUE(named(form, "review-command-wake-npm"));
    EXPECT_EQ(named<SheetCommandField>(form, "review-command-wake-npm")->command(), "npm ci --ignore-scripts");

    // A Put Back in progress holds the confirm button only.
    f.sheet.setPuttingBack(true);
    EXPECT_FALSE(f.confirm().isEnabled());
    EXPECT_TRUE(f.cancel().isEnabled());
    f.sheet.setPuttingBack(false);

    QTest::keyClick(&f.sheet, Qt::Key_Return);
    EXPECT_EQ(f.confirmed.count(), 1);
    EXPECT_TRUE(f.sheet.isExecuting());
    EXPECT_FALSE(f.confirm().isEnabled());
    EXPECT_FALSE(f.cancel().isEnabled());
    EXPECT_TRUE(named(form, "review-progress")->isVisibleTo(&form));
    EXPECT_EQ(form.progressText()->text(), "Moving 0 of 3");
    f.sheet.setProgress(std::pair{5, 3});
    EXPECT_EQ(form.progressText()->text(), "Moving 3 of 3");
    EXPECT_EQ(form.progressBar()->value(), 3);
    shoot(f.sheet, {680, 900}, QStringLiteral("review-moving"));

    // While moving nothing closes the sheet or starts another run.
    QTest::keyClick(&f.sheet, Qt::Key_Escape);
    QTest::keyClick(&f.sheet, Qt::Key_Return);
    f.cancel().click();
    EXPECT_EQ(f.closed.count(), 0);
    EXPECT_EQ(f.confirmed.count(), 1);

    f.sheet.setExecuting(false);
    QTest::keyClick(&f.sheet, Qt::Key_Escape);
    EXPECT_EQ(f.closed.count(), 1);
}

TEST(ReviewSheet, WindowCloseIsIgnoredWhileExecuting)
{
    SheetFixture f;
    const auto review = twoProjectReview();
    f.sheet.setReview(review.id(), summaryOf(review));
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(&f.sheet);
    window.show();
    settle();

    f.sheet.setExecuting(true);
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(f.closed.count(), 0);

    f.sheet.setExecuting(false);
    EXPECT_TRUE(window.close());
    EXPECT_EQ(f.closed.count(), 1);
    layout->removeWidget(&f.sheet);
    f.sheet.setParent(nullptr);
}

TEST(ReviewSheet, NothingToMove)
{
    ThemeScope theme;
    SheetFixture f;
    const CleanupReview review{{reviewItem("web", {}, 1000, created)}};
    f.sheet.setReview(review.id(), summaryOf(review));
    shoot(f.sheet, {680, 820}, QStringLiteral("review-nothing"));

    const auto& form = *f.sheet.form();
    EXPECT_EQ(named<KVText>(form, "review-subtitle")->text(), "Nothing will move");
    ASSERT_TRUE(named<KVEmptyState>(form, "review-nothing-to-clean"));
    EXPECT_TRUE(shows(form, "Nothing safe to clean"));
    EXPECT_FALSE(shows(form, "What changes"));
    EXPECT_TRUE(shows(form, "Why it's safe") && shows(form, "How to restore"));
    EXPECT_EQ(f.confirm().text(), "Move to Trash");
    EXPECT_FALSE(f.confirm().isEnabled());
    QTest::keyClick(&f.sheet, Qt::Key_Return);
    EXPECT_EQ(f.confirmed.count(), 0);
    f.cancel().click();
    EXPECT_EQ(f.closed.count(), 1);
}

TEST(ReviewSheet, GroupsFiveAtATimeAndTheirDisclosure)
{
    SheetFixture f;
    auto reviewOf = [](int groups) {
        CleanupReview review;
        for (int i = 0; i < groups; ++i)
            review.items.push_back(reviewItem("p" + std::to_string(i), {"node_modules"}, 1000 * (i + 1), created));
        return review;
    };

    const auto one = reviewOf(1);
    f.sheet.setReview(one.id(), summaryOf(one));
    EXPECT_TRUE(f.groups().empty());
    EXPECT_TRUE(named(*f.sheet.form(), "review-item-" + QString::fromStdString(one.items[0].id()) + ":/w/p0/node_modules"));

    const auto four = reviewOf(4);
    f.sheet.setReview(four.id(), summaryOf(four));
    ASSERT_EQ(f.groups().size(), 4u);
    for (auto* group : f.groups()) EXPECT_FALSE(group->isExpanded());

    const auto six = reviewOf(6);
    f.sheet.setReview(six.id(), summaryOf(six));
    ASSERT_EQ(f.groups().size(), 5u);
    // Largest first: p5 holds 6 KB.
    EXPECT_EQ(f.groups()[0]->objectName(), "review-group-" + QString::fromStdString(six.items[5].id()));
    auto* more = f.sheet.form()->whatChanges()->moreButton();
    ASSERT_TRUE(more);
    EXPECT_EQ(more->text(), "1 more worktree");
    EXPECT_EQ(more->accessibleName(), "1 more worktree, 1 KB");
    f.groups()[0]->header()->click();
    more->click();
    settle();
    EXPECT_EQ(f.groups().size(), 6u);
    EXPECT_FALSE(f.sheet.form()->whatChanges()->moreButton());

    // A new summary of the same review (a new scan) keeps what the user opened.
    f.sheet.setReview(six.id(), summaryOf(six));
    EXPECT_EQ(f.groups().size(), 6u);
    EXPECT_TRUE(f.groups()[0]->isExpanded());
    // Another review starts over.
    const auto seven = reviewOf(7);
    f.sheet.setReview(seven.id(), summaryOf(seven));
    EXPECT_EQ(f.groups().size(), 5u);
    EXPECT_EQ(f.sheet.form()->whatChanges()->moreButton()->text(), "2 more worktrees");
}

TEST(ReviewSheet, AnExpiredReviewAsksForANewOne)
{
    ThemeScope theme;
    SheetFixture f;
    const auto review = twoProjectReview();
    f.sheet.setReview(review.id(), summaryOf(review));
    EXPECT_EQ(f.confirm().text(), "Move 3 KB to Trash");

    f.timers->advance(569);
    EXPECT_EQ(f.confirm().text(), "Move 3 KB to Trash");
    f.timers->advance(1);
    EXPECT_EQ(f.confirm().text(), "Review Expired \u2014 Review Again");
    EXPECT_TRUE(f.confirm().isEnabled());
    EXPECT_EQ(f.confirm().toolTip(), "This review expired at 2:10\u202fPM. Prepare a fresh one before anything moves.");
    // The validity line is fixed text.
    EXPECT_TRUE(shows(*f.sheet.form(), "This review stays valid until 2:10\u202fPM, then review it again"));
    shoot(f.sheet, {680, 900}, QStringLiteral("review-expired"));

    QTest::keyClick(&f.sheet, Qt::Key_Return);
    EXPECT_EQ(f.renewed.count(), 1);
    EXPECT_EQ(f.confirmed.count(), 0);
    EXPECT_FALSE(f.sheet.isExecuting());
}

TEST(ReviewSheet, OutsideTextStaysPlain)
{
    SheetFixture f;
    const auto review = twoProjectReview();
    f.sheet.setReview(review.id(), summaryOf(review));
    const auto& form = *f.sheet.form();

    EXPECT_TRUE(shows(form, "<b>bold</b>"));
    auto* item = named(form, "review-item-" + QString::fromStdString(review.items[0].id()) + ":/w/web/<b>bold</b>");
    ASSERT_TRUE(item);
    EXPECT_EQ(shownToolTip(*item), "/w/web/<b>bold</b>") << "a tooltip shows markup in a path as it is";

    auto* disclosure = named<ExpandableRow>(form, "review-protected-paths");
    ASSERT_TRUE(disclosure);
    EXPECT_FALSE(disclosure->isExpanded());
    disclosure->toggle();
    // Two projects: the protected path is named with its project.
    auto* entry = named(form, "review-protected-" + QString::fromStdString(summaryOf(review).protectedPaths[0].id));
    ASSERT_TRUE(entry);
    const auto labels = entry->findChildren<QLabel*>();
    ASSERT_FALSE(labels.empty());
    EXPECT_EQ(labels[0]->text(), "web \u00b7 main \u00b7 <b>build");
    for (auto* label : form.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

CleanupResults resultsFixture(bool movedSomething)
{
    const auto web = project("web", "web", "main", "/w/web");
    const auto api = project("api", "api", "main", "/w/api");
    auto partial = receipt("r1", CleanupStatus::partial,
                           {trashed("/w/web/node_modules"), skipped("/w/web/<i>dist</i>", "Changed since review")},
                           movedSomething ? 2'000'000 : 0);
    CleanupReviewOutcome outcome{{
        {CleanupReviewItem{web, plan(web, {"/w/web/node_modules", "/w/web/<i>dist</i>"})}, partial, std::nullopt, false},
        {CleanupReviewItem{api, plan(api, {"/w/api/dist"})}, std::nullopt, "The plan is too old.", true},
    }};
    if (!movedSomething) outcome.items.erase(outcome.items.begin());
    return CleanupResults(outcome, viewHome);
}

TEST(ResultsSheet, AttentionRowsAndButtons)
{
    ThemeScope theme;
    SheetFixture f;
    const auto review = twoProjectReview();
    f.sheet.setReview(review.id(), summaryOf(review));
    f.sheet.setResults(resultsFixture(true));
    EXPECT_TRUE(f.sheet.showsResults());
    shoot(f.sheet, {680, 720}, QStringLiteral("results"));

    const auto& results = *f.sheet.resultsView();
    EXPECT_TRUE(results.isVisibleTo(&f.sheet));
    EXPECT_TRUE(shows(results, "Some cleanups need attention"));
    EXPECT_EQ(named<KVText>(results, "results-headline")->text(),
              "Moved 2 MB to the Trash. Here's what wasn't cleaned, and why.");
    std::vector<QString> badges;
    for (auto* badge : results.findChildren<StatusBadge*>()) badges.push_back(badge->title());
    EXPECT_EQ(badges, (std::vector<QString>{"Partial", "Failed"}));
    EXPECT_TRUE(shows(results, "<i>dist</i>"));
    EXPECT_TRUE(shows(results, QString::fromUtf8(CleanupResults::expiredText)));
    auto* folderLine = named(results, "results-line-1:/w/web/<i>dist</i>");
    ASSERT_TRUE(folderLine);
    EXPECT_EQ(shownToolTip(*folderLine->findChildren<KVText*>()[0]), "/w/web/<i>dist</i>");
    for (auto* label : results.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);

    EXPECT_TRUE(results.reviewAgainButton()->isEnabled());
    QTest::keyClick(&f.sheet, Qt::Key_Return);
    EXPECT_EQ(f.retried.count(), 1);
    f.sheet.setExecuting(true);
    QTest::keyClick(&f.sheet, Qt::Key_Escape);
    results.closeButton()->click();
    EXPECT_EQ(f.closed.count(), 0);
    f.sheet.setExecuting(false);
    results.closeButton()->click();
    EXPECT_EQ(f.closed.count(), 1);

    f.sheet.setResults(resultsFixture(false));
    EXPECT_EQ(named<KVText>(*f.sheet.resultsView(), "results-headline")->text(),
              "Nothing was moved to the Trash. Here's why.");

    // Every row completed with a note: nothing to review again.
    const auto app = project("web", "web", "main", "/w/web");
    CleanupReviewOutcome done{{{CleanupReviewItem{app, plan(app, {"/w/web/node_modules"})},
                                receipt("r2", CleanupStatus::planned, {trashed("/w/web/node_modules")}), std::nullopt,
                                false}}};
    f.sheet.setResults(CleanupResults(done, viewHome));
    EXPECT_FALSE(f.sheet.resultsView()->reviewAgainButton()->isEnabled());
    f.sheet.setResults(std::nullopt);
    EXPECT_TRUE(f.sheet.form()->isVisibleTo(&f.sheet));
}

TEST(ReviewSheet, NamedForWhatItIsAndEveryControlByKeys)
{
    ThemeScope theme;
    auto clock = std::make_shared<ManualClock>(created.addingTimeInterval(30));
    auto timers = std::make_shared<ManualTimerFactory>(clock);
    CleanupSheetDialog dialog(clock, timers, nullptr);
    auto* sheet = dialog.sheet();
    QSignalSpy confirmed(sheet, &ReviewCleanupView::confirmRequested);
    QSignalSpy closed(sheet, &ReviewCleanupView::closeRequested);
    const auto review = twoProjectReview();
    sheet->setReview(review.id(), summaryOf(review));
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    // What a screen reader says as the sheet opens.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&dialog);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->text(QAccessible::Name), "Review Cleanup");
    const auto disclosure = named<ExpandableRow>(*sheet, "review-protected-paths");
    ASSERT_TRUE(disclosure);
    EXPECT_EQ(disclosure->header()->accessibleName(), "Protected paths the plan left out (1)") << "no comma after a row without a value";
    EXPECT_EQ(strayPunctuationNames(dialog), QStringList{});

    // The keyboard starts on the default button; Tab goes round every control, each one named,
    // and never stops on a blank frame.
    auto* confirm = sheet->form()->confirmButton();
    EXPECT_EQ(QApplication::focusWidget(), confirm);
    std::vector<QWidget*> stops;
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (now == confirm) break;
        stops.push_back(now);
    }
    ASSERT_EQ(QApplication::focusWidget(), confirm) << "Tab comes round to where it began";
    std::set<QWidget*> reached(stops.begin(), stops.end());
    EXPECT_TRUE(reached.contains(sheet->form()->cancelButton()));
    for (auto* group : sheet->form()->whatChanges()->findChildren<ExpandableRow*>())
        EXPECT_TRUE(reached.contains(group->header())) << group->objectName().toStdString();
    for (auto* stop : stops) {
        ASSERT_TRUE(stop && sheet->isAncestorOf(stop));
        QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(stop);
        EXPECT_FALSE(spoken->text(QAccessible::Name).trimmed().isEmpty())
            << "a blank stop: " << stop->metaObject()->className() << " " << stop->objectName().toStdString();
    }

    // Return presses the button the keyboard is on: on Cancel it cancels, nothing moves.
    sheet->form()->cancelButton()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(closed.count(), 1);
    EXPECT_EQ(confirmed.count(), 0);
    confirm->setFocus(Qt::TabFocusReason);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(confirmed.count(), 1);

    // The results have their own name.
    sheet->setResults(resultsFixture(true));
    EXPECT_EQ(window->text(QAccessible::Name), "Cleanup Results");
    dialog.hide();
}

} // namespace
} // namespace korvane::desktop
