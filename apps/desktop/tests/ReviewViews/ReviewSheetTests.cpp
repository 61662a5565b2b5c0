/*
 * Drives the cleanup review sheet through its states (ready, moving, expired, nothing to move,
 * results) with keys and clicks, then checks its texts, buttons, rows and signals. Small builders
 * make a review, summaryOf turns it into what setReview takes, and signal spies count what the
 * sheet asks its owner to do. SheetFixture holds the bare sheet; ShownSheet puts it in an active
 * dialog for the tests that need real focus, scrolling and accessibility. Time moves only through
 * the manual clock and timers, so expiry is exact. Tests set a review before they send any input,
 * and some go on to swap in results.
 */
#include "ReviewViews/ViewTesting.hpp"
#include "Support/ManualTime.hpp"

#include "Views/Cleanup/CleanupResultsView.hpp"
#include "Views/Cleanup/CleanupBinding.hpp"
#include "Views/Cleanup/ReviewCleanupView.hpp"
#include "Views/Cleanup/ReviewForm.hpp"
#include "Views/DesignSystem/ExpandableRow.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVSheetFit.hpp"
#include "Views/DesignSystem/StatusBadge.hpp"

#include <QAccessible>
#include <QApplication>
#include <QMainWindow>
#include <QProgressBar>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <set>

namespace korvane::desktop {
namespace {

using records::CleanupStatus;
using namespace testing;

// A fixed zone and locale, so that texts such as "2:10 PM" come out the same on any machine.
const ActivityCalendar utc{"UTC", "en_US"};
// The plans' creation time: 2026-03-04 14:00 UTC, so the review holds until 14:10.
const records::Date created = records::Date::fromUnix(1772582400.0 + 14 * 3600);

// Declaration order matters here: the sheet is built from the clock and the timers, and the spies
// watch the sheet. C++ builds members from top to bottom and destroys them from bottom to top, so
// each one finds what it needs alive.
struct SheetFixture {
    // Each test starts 30 seconds into the review's ten minutes, which leaves 570 seconds until it
    // expires.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(created.addingTimeInterval(30));
    std::shared_ptr<ManualTimerFactory> timers = std::make_shared<ManualTimerFactory>(clock);
    ReviewCleanupView sheet{clock, timers, utc};
    QSignalSpy confirmed{&sheet, &ReviewCleanupView::confirmRequested};
    QSignalSpy closed{&sheet, &ReviewCleanupView::closeRequested};
    QSignalSpy renewed{&sheet, &ReviewCleanupView::renewReviewRequested};
    QSignalSpy retried{&sheet, &ReviewCleanupView::reviewAgainRequested};

    KVButton& confirm() { return *sheet.form()->confirmButton(); }
    KVButton& cancel() { return *sheet.form()->cancelButton(); }
    WhatChangesRows& rows() { return *sheet.form()->whatChanges(); }
    // The worktrees' rows, as shown.
    std::vector<KVRowItem> groups()
    {
        std::vector<KVRowItem> found;
        // Only the rows that head a worktree count; folder rows ("review-item-…") and the row that
        // reveals more are left out.
        for (const auto& row : rows().rows())
            if (row.id.starts_with("review-group-")) found.push_back(row);
        return found;
    }
    // What a click on a row does, the way the keyboard does it.
    void press(const std::string& id)
    {
        // Return acts on the current row, so the row has to be made current first. The key is sent
        // to the rows and not to the sheet, which handles Return in its own way.
        rows().setCurrentID(id);
        QTest::keyClick(&rows(), Qt::Key_Return);
    }
};

CleanupReview twoProjectReview()
{
    // Markup sits in the name of a protected path here and in a folder's name below, so any label
    // that took outside text as rich text would show it wrongly.
    const auto kept = safety::ProtectedPathReason(records::FileURL::directory("/w/web/<b>build"), "Tracked by Git");
    // Three folders of 1000 bytes each, two in web and one in api: hence "3 folders from 2
    // worktrees" and "Move 3 KB to Trash" in the tests.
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
    EXPECT_TRUE(*f.groups()[0].expanded);
    // An assertion that ends the test, because the next line reads through the same widget.
    ASSERT_TRUE(named(form, "review-command-wake-npm"));
    EXPECT_EQ(named<SheetCommandField>(form, "review-command-wake-npm")->command(), "npm ci --ignore-scripts");

    // A Put Back in progress holds the confirm button only.
    f.sheet.setPuttingBack(true);
    EXPECT_FALSE(f.confirm().isEnabled());
    EXPECT_TRUE(f.cancel().isEnabled());
    f.sheet.setPuttingBack(false);

    // Return moves nothing until the keyboard is on the button.
    QTest::keyClick(&f.sheet, Qt::Key_Return);
    // The key went to the sheet itself. Confirming is the button's own act, so a stray Return
    // can't start a move.
    EXPECT_EQ(f.confirmed.count(), 0);
    f.confirm().setFocus(Qt::TabFocusReason);
    QTest::keyClick(&f.confirm(), Qt::Key_Return);
    EXPECT_EQ(f.confirmed.count(), 1);
    // Nothing here called setExecuting: confirming alone puts the sheet into its moving state,
    // which is what keeps a second Return from confirming twice.
    EXPECT_TRUE(f.sheet.isExecuting());
    EXPECT_FALSE(f.confirm().isEnabled());
    EXPECT_FALSE(f.cancel().isEnabled());
    EXPECT_TRUE(named(form, "review-progress")->isVisibleTo(&form));
    // The total is known before the first progress report: it is the review's own three folders.
    EXPECT_EQ(form.progressText()->text(), "Moving 0 of 3");
    // A count past the total is held at the total: 5 of 3 reads "Moving 3 of 3" and the bar stops
    // at 3.
    f.sheet.setProgress(std::pair{5, 3});
    EXPECT_EQ(form.progressText()->text(), "Moving 3 of 3");
    EXPECT_EQ(form.progressBar()->value(), 3);
    shoot(f.sheet, {680, 900}, QStringLiteral("review-moving"));

    // While moving nothing closes the sheet or starts another run.
    QTest::keyClick(&f.sheet, Qt::Key_Escape);
    QTest::keyClick(&f.sheet, Qt::Key_Return);
    // Cancel is disabled by now, and click() on a disabled button does nothing, so this covers the
    // mouse as the two lines above cover the keys.
    f.cancel().click();
    EXPECT_EQ(f.closed.count(), 0);
    EXPECT_EQ(f.confirmed.count(), 1);

    f.sheet.setExecuting(false);
    QTest::keyClick(&f.sheet, Qt::Key_Escape);
    // Exactly one request: the Escape pressed during the move was dropped, not kept for later.
    EXPECT_EQ(f.closed.count(), 1);
}

// The sheet is placed inside a plain window and the close is asked of that window, so the refusal
// has to reach beyond the sheet's own widget.
TEST(ReviewSheet, WindowCloseIsIgnoredWhileExecuting)
{
    SheetFixture f;
    const auto review = twoProjectReview();
    f.sheet.setReview(review.id(), summaryOf(review));
    // Declared after the fixture, so it is destroyed first, while the sheet would still be its
    // child.
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(&f.sheet);
    window.show();
    settle();

    f.sheet.setExecuting(true);
    // close() returns false when the close event was refused, and the window then stays on screen.
    EXPECT_FALSE(window.close());
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(f.closed.count(), 0);

    f.sheet.setExecuting(false);
    EXPECT_TRUE(window.close());
    // Closing the window counts as closing the sheet, so the owner hears of it through the same
    // signal as for Escape or Cancel.
    EXPECT_EQ(f.closed.count(), 1);
    // Adding the sheet to the layout made it a child of the window. A QWidget deletes its
    // children, and the sheet is a member of the fixture that must not be deleted that way, so it
    // is detached before the window goes.
    layout->removeWidget(&f.sheet);
    f.sheet.setParent(nullptr);
}

TEST(ReviewSheet, NothingToMove)
{
    ThemeScope theme;
    SheetFixture f;
    // The review still has a worktree, but one with no folders: "nothing to move" is judged by the
    // folders, not by whether the review has items.
    const CleanupReview review{{reviewItem("web", {}, 1000, created)}};
    f.sheet.setReview(review.id(), summaryOf(review));
    shoot(f.sheet, {680, 820}, QStringLiteral("review-nothing"));

    const auto& form = *f.sheet.form();
    EXPECT_EQ(named<KVText>(form, "review-subtitle")->text(), "Nothing will move");
    ASSERT_TRUE(named<KVEmptyState>(form, "review-nothing-to-clean"));
    EXPECT_TRUE(shows(form, "Nothing safe to clean"));
    EXPECT_FALSE(shows(form, "What changes"));
    EXPECT_TRUE(shows(form, "Why it's safe") && shows(form, "How to restore"));
    // With nothing to move the button drops the size from its text instead of offering to move 0
    // KB.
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
    // Sizes grow with the index (p0 has 1000 bytes, p5 has 6000), so the order of the input is the
    // reverse of the order expected on screen.
    auto reviewOf = [](int groups) {
        CleanupReview review;
        for (int i = 0; i < groups; ++i)
            review.items.push_back(reviewItem("p" + std::to_string(i), {"node_modules"}, 1000 * (i + 1), created));
        return review;
    };

    const auto one = reviewOf(1);
    f.sheet.setReview(one.id(), summaryOf(one));
    // A single worktree gets no heading row; its folders are listed directly.
    EXPECT_TRUE(f.groups().empty());
    EXPECT_TRUE(f.rows().item("review-item-" + one.items[0].id() + ":/w/p0/node_modules"));

    const auto four = reviewOf(4);
    f.sheet.setReview(four.id(), summaryOf(four));
    ASSERT_EQ(f.groups().size(), 4u);
    // Two or three worktrees start open in these tests, and four start closed. When changing that
    // limit, check this line together with the tests that count on open rows.
    for (const auto& group : f.groups()) EXPECT_FALSE(*group.expanded);

    const auto six = reviewOf(6);
    f.sheet.setReview(six.id(), summaryOf(six));
    // Up to five worktrees are shown at first. With six there are five headings and one row that
    // stands for the rest.
    ASSERT_EQ(f.groups().size(), 5u);
    // Largest first: p5 holds 6 KB.
    EXPECT_EQ(f.groups()[0].id, "review-group-" + six.items[5].id());
    const auto* more = f.rows().item(WhatChangesRows::moreRowID);
    ASSERT_TRUE(more);
    EXPECT_EQ(more->title, "1 more worktree");
    // The one left out is the smallest, p0 with 1000 bytes, and the row's spoken name carries its
    // size as well as the count.
    EXPECT_EQ(more->accessibleName, "1 more worktree, 1 KB");
    // The largest worktree is opened before the rest are revealed, so that both kinds of user
    // choice are in place for the check with a new summary below.
    f.press(f.groups()[0].id);
    f.press(WhatChangesRows::moreRowID);
    settle();
    EXPECT_EQ(f.groups().size(), 6u);
    EXPECT_FALSE(f.rows().item(WhatChangesRows::moreRowID));

    // A new summary of the same review (a new scan) keeps what the user opened.
    f.sheet.setReview(six.id(), summaryOf(six));
    EXPECT_EQ(f.groups().size(), 6u);
    EXPECT_TRUE(*f.groups()[0].expanded);
    // Another review starts over.
    const auto seven = reviewOf(7);
    f.sheet.setReview(seven.id(), summaryOf(seven));
    EXPECT_EQ(f.groups().size(), 5u);
    ASSERT_TRUE(f.rows().item(WhatChangesRows::moreRowID));
    // Seven worktrees less the five shown leave two, which also covers the plural.
    EXPECT_EQ(f.rows().item(WhatChangesRows::moreRowID)->title, "2 more worktrees");
}

TEST(ReviewSheet, AnExpiredReviewAsksForANewOne)
{
    ThemeScope theme;
    SheetFixture f;
    const auto review = twoProjectReview();
    f.sheet.setReview(review.id(), summaryOf(review));
    EXPECT_EQ(f.confirm().text(), "Move 3 KB to Trash");

    // The clock began at 30 seconds, so this brings it to 599, the last second of the ten minutes.
    // The one second added next reaches 600, and the review counts as expired at that moment, not
    // after it.
    f.timers->advance(569);
    EXPECT_EQ(f.confirm().text(), "Move 3 KB to Trash");
    f.timers->advance(1);
    EXPECT_EQ(f.confirm().text(), "Review Expired \u2014 Review Again");
    // The button stays usable because its job has changed: it now asks for a new review instead of
    // moving folders.
    EXPECT_TRUE(f.confirm().isEnabled());
    EXPECT_EQ(f.confirm().toolTip(), "This review expired at 2:10\u202fPM. Prepare a fresh one before anything moves.");
    // The validity line is fixed text.
    EXPECT_TRUE(shows(*f.sheet.form(), "This review stays valid until 2:10\u202fPM, then review it again"));
    shoot(f.sheet, {680, 900}, QStringLiteral("review-expired"));

    // Return on the sheet does act here, unlike in the ready state, since asking for a new review
    // moves nothing. The confirm signal must stay silent and the sheet must not enter its moving
    // state.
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
    // A folder row's id joins the worktree item's id and the folder's full path, with the markup
    // left as it is.
    const auto* item = f.rows().item("review-item-" + review.items[0].id() + ":/w/web/<b>bold</b>");
    ASSERT_TRUE(item);
    // Qt shows a tooltip that looks like rich text as rich text, so a path with tags in it needs a
    // check of its own, apart from the labels.
    EXPECT_EQ(shownToolTip(item->toolTip), "/w/web/<b>bold</b>") << "a tooltip shows markup in a path as it is";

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
    // QLabel guesses the format by default and would render tags. Checking each label in the form
    // also catches one added later without the plain format.
    for (auto* label : form.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);
}

// Builds results with two outcomes: web, partly moved (one folder trashed, one skipped), and api,
// which has no receipt but an error text. With false, web is taken out and only the failed api
// remains, so nothing was moved at all.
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
    // The web outcome is the first one, so removing the first item leaves only the failure.
    if (!movedSomething) outcome.items.erase(outcome.items.begin());
    return CleanupResults(outcome, viewHome);
}

TEST(ResultsSheet, AttentionRowsAndButtons)
{
    ThemeScope theme;
    SheetFixture f;
    const auto review = twoProjectReview();
    // Results are laid over a review that is already set, as after a real move; clearing them at
    // the end of the test brings that review's form back.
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
    // One badge for each outcome, in the outcomes' order: web has a receipt marked partial, and
    // api has no receipt at all.
    EXPECT_EQ(badges, (std::vector<QString>{"Partial", "Failed"}));
    EXPECT_TRUE(shows(results, "<i>dist</i>"));
    // The api outcome's own error text is "The plan is too old.", yet the wording checked for is
    // the fixed one for expired plans.
    EXPECT_TRUE(shows(results, QString::fromUtf8(CleanupResults::expiredText)));
    auto* folderLine = named(results, "results-line-1:/w/web/<i>dist</i>");
    ASSERT_TRUE(folderLine);
    EXPECT_EQ(shownToolTip(*folderLine->findChildren<KVText*>()[0]), "/w/web/<i>dist</i>");
    for (auto* label : results.findChildren<QLabel*>()) EXPECT_EQ(label->textFormat(), Qt::PlainText);

    EXPECT_TRUE(results.reviewAgainButton()->isEnabled());
    // On the results, Return on the sheet asks to review again; it does not confirm and does not
    // close.
    QTest::keyClick(&f.sheet, Qt::Key_Return);
    EXPECT_EQ(f.retried.count(), 1);
    // The rule that nothing closes the sheet during a run holds for the results too, for both
    // Escape and the Close button.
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
    // One outcome with a receipt, its folder trashed, nothing skipped and no error text. It leaves
    // nothing to try again, so the review-again button is disabled.
    CleanupReviewOutcome done{{{CleanupReviewItem{app, plan(app, {"/w/web/node_modules"})},
                                receipt("r2", CleanupStatus::planned, {trashed("/w/web/node_modules")}), std::nullopt,
                                false}}};
    f.sheet.setResults(CleanupResults(done, viewHome));
    EXPECT_FALSE(f.sheet.resultsView()->reviewAgainButton()->isEnabled());
    // Passing no results returns to the review form instead of leaving an empty page.
    f.sheet.setResults(std::nullopt);
    EXPECT_TRUE(f.sheet.form()->isVisibleTo(&f.sheet));
}

// Uses the real dialog, because focus, the Tab order and the window's spoken name can only be
// checked in an active window.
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
    // QApplication::focusWidget() gives null while no window of the application is active, and the
    // key presses below are sent to whatever it returns.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));

    // What a screen reader says as the sheet opens.
    QAccessibleInterface* window = QAccessible::queryAccessibleInterface(&dialog);
    ASSERT_TRUE(window);
    EXPECT_EQ(window->text(QAccessible::Name), "Review Cleanup");
    const auto disclosure = named<ExpandableRow>(*sheet, "review-protected-paths");
    ASSERT_TRUE(disclosure);
    EXPECT_EQ(disclosure->header()->accessibleName(), "Protected paths the plan left out (1)") << "no comma after a row without a value";
    EXPECT_EQ(strayPunctuationNames(dialog), QStringList{});

    // The keyboard starts on the rows of what changes, not on the button that moves them: Return,
    // Return after Clean reads before it moves. Tab goes round every control, each one named, and
    // never stops on a blank frame.
    auto* confirm = sheet->form()->confirmButton();
    QWidget* first = sheet->form()->whatChanges();
    EXPECT_EQ(QApplication::focusWidget(), first);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(confirmed.count(), 0) << "Return moved folders before the button had the keyboard";
    EXPECT_EQ(QAccessible::queryAccessibleInterface(first)->state().focused, true);
    // The walk starts on the confirm button, so that coming back to it proves the Tab chain is a
    // closed ring.
    confirm->setFocus(Qt::TabFocusReason);
    std::vector<QWidget*> stops;
    // The limit keeps a chain that never returns from hanging the test; the assertion after the
    // loop then reports it.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (now == confirm) break;
        stops.push_back(now);
    }
    ASSERT_EQ(QApplication::focusWidget(), confirm) << "Tab comes round to where it began";
    std::set<QWidget*> reached(stops.begin(), stops.end());
    EXPECT_TRUE(reached.contains(sheet->form()->cancelButton()));
    EXPECT_TRUE(reached.contains(sheet->form()->whatChanges())) << "the worktrees' rows are one stop, walked by arrows";
    // In reading order: the rows at the top, the disclosures below them, the footer last.
    const auto at = [&](QWidget* stop) { return std::find(stops.begin(), stops.end(), stop) - stops.begin(); };
    EXPECT_LT(at(sheet->form()->whatChanges()), at(disclosure->header()));
    EXPECT_LT(at(disclosure->header()), at(sheet->form()->cancelButton()));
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
    // The accessible interface is the one fetched before the swap: it reads the name afresh, so a
    // screen reader gets the new title without the dialog being reopened.
    EXPECT_EQ(window->text(QAccessible::Name), "Cleanup Results");
    dialog.hide();
}

// Three worktrees of six folders each: open, and taller than the sheet.
CleanupTrustSummary tallSummary()
{
    // Three headings and 3 × 6 folders make 21 rows. The sizes fall from web to api to cli, so the
    // worktrees keep this order on screen and whatChanges[1] is api.
    const std::vector<std::string> folders{"node_modules", "dist", "build", ".cache", "out", "target"};
    const CleanupReview review{{reviewItem("web", folders, 3000, created), reviewItem("api", folders, 2000, created),
                                reviewItem("cli", folders, 1000, created)}};
    return summaryOf(review);
}

// A review sheet in a shown, active dialog, for tests that need real focus, scrolling and row
// positions. The reference to the sheet follows the dialog that owns it, and the spies follow the
// reference, so each is built after what it uses.
struct ShownSheet {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(created.addingTimeInterval(30));
    std::shared_ptr<ManualTimerFactory> timers = std::make_shared<ManualTimerFactory>(clock);
    CleanupSheetDialog dialog{clock, timers, nullptr};
    ReviewCleanupView& sheet = *dialog.sheet();
    QSignalSpy confirmed{&sheet, &ReviewCleanupView::confirmRequested};
    QSignalSpy closed{&sheet, &ReviewCleanupView::closeRequested};

    explicit ShownSheet(const CleanupTrustSummary& summary)
    {
        // The id is a fixed string, not one derived from the review, so a test can pass a changed
        // summary under the same id and have it taken as an update.
        sheet.setReview("review", summary);
        dialog.resize(680, 560);
        dialog.show();
        dialog.activateWindow();
        // EXPECT and not ASSERT: the fatal form returns from the function, which GoogleTest does
        // not allow in a constructor.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
        settle();
    }
    // Hiding in the destructor also covers a test that an ASSERT ends early, so its dialog can't
    // keep the focus from the next test.
    ~ShownSheet() { dialog.hide(); }

    WhatChangesRows& rows() { return *sheet.form()->whatChanges(); }
    QScrollBar& scroll() { return *sheet.form()->findChild<QScrollArea*>()->verticalScrollBar(); }
    std::vector<std::string> ids()
    {
        std::vector<std::string> found;
        for (const auto& row : rows().rows()) found.push_back(row.id);
        return found;
    }
};

TEST(ReviewSheet, ANewSummaryKeepsTheRowsScrollSelectionAndFocus)
{
    auto summary = tallSummary();
    ShownSheet s(summary);
    auto& rows = s.rows();
    // A model reset makes a view drop its current row and selection. These two spies show that the
    // rows are updated in place, not merely restored afterwards.
    QSignalSpy resets(rows.model(), &QAbstractItemModel::modelAboutToBeReset);
    QSignalSpy layouts(rows.model(), &QAbstractItemModel::layoutAboutToBeChanged);

    // The keyboard on the second worktree's fourth folder, the page scrolled to it.
    const auto& api = summary.whatChanges[1];
    // A copy of the id, not a row number: the row moves when rows are added above it, while its id
    // stays.
    const std::string current = WhatChangesRows::itemRowID(api.items[3].id);
    rows.setFocus(Qt::TabFocusReason);
    // Set to the third folder and moved down by a key, so the view scrolls to the fourth as it
    // would for a user.
    rows.setCurrentID(WhatChangesRows::itemRowID(api.items[2].id));
    QTest::keyClick(&rows, Qt::Key_Down);
    ASSERT_EQ(rows.currentID(), current);
    settle();
    const int scrolled = s.scroll().value();
    // With the scroll at 0 the later comparisons would hold even if each update jumped back to the
    // top.
    ASSERT_GT(scrolled, 0) << "the page scrolls to the row the keyboard is on";

    // The changes build on one another, since all are applied to the same summary: 21 rows become
    // 22 with the added folder, 21 with the removed one, and stay 21 when only a folder's contents
    // change.
    struct Change {
        const char* what;
        std::function<void(CleanupTrustSummary&)> apply;
        int rowsAfter;
    };
    const std::vector<Change> changes{
        {"a candidate added above", [](CleanupTrustSummary& sum) {
             // A copied folder needs an id of its own, because rows are told apart by id.
             auto added = sum.whatChanges[0].items[0];
             added.id += "-new";
             added.name = "coverage";
             sum.whatChanges[0].items.push_back(added);
         }, 22},
        {"a candidate removed below", [](CleanupTrustSummary& sum) { sum.whatChanges[2].items.pop_back(); }, 21},
        {"the current candidate changed", [](CleanupTrustSummary& sum) {
             sum.whatChanges[1].items[3].bytes = 2500;
             sum.whatChanges[1].items[3].reason = "Rebuilt by the compiler";
         }, 21},
    };
    for (const auto& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply(summary);
        s.sheet.setReview("review", summary);
        settle();
        EXPECT_EQ(static_cast<int>(rows.rows().size()), change.rowsAfter);
        EXPECT_EQ(QApplication::focusWidget(), &rows);
        EXPECT_EQ(rows.currentID(), current);
        // It is the scroll position that must hold, not the row's place on screen: the folder
        // added above moves the current row from index 11 to 12, and the page still must not jump.
        EXPECT_EQ(s.scroll().value(), scrolled);
    }
    EXPECT_EQ(rows.item(current)->detail, "Rebuilt by the compiler");
    EXPECT_EQ(resets.count(), 0);
    EXPECT_EQ(layouts.count(), 0);
}

TEST(ReviewSheet, TheWorktreeRowsByKeysAndClicks)
{
    const std::vector<std::string> folders{"node_modules", "dist"};
    CleanupReview review;
    // Sizes fall with the index, from 6000 bytes a folder to 1000, so input order and screen order
    // agree and group(i) is the heading at place i.
    for (int i = 0; i < 6; ++i)
        review.items.push_back(reviewItem("p" + std::to_string(i), folders, 1000 * static_cast<std::uint64_t>(6 - i), created));
    const auto summary = summaryOf(review);
    ShownSheet s(summary);
    auto& rows = s.rows();
    const auto group = [&](int i) { return WhatChangesRows::groupRowID(summary.whatChanges[static_cast<std::size_t>(i)].id); };
    const auto item = [&](int i, int j) {
        return WhatChangesRows::itemRowID(summary.whatChanges[static_cast<std::size_t>(i)].items[static_cast<std::size_t>(j)].id);
    };
    // Six worktrees start closed, so the list is five headings and the row for the sixth.
    const auto five = std::vector<std::string>{group(0), group(1), group(2), group(3), group(4), WhatChangesRows::moreRowID};
    ASSERT_EQ(s.ids(), five);

    // Tab from Cancel reaches the rows as one stop, on the first worktree.
    s.sheet.form()->cancelButton()->setFocus(Qt::TabFocusReason);
    // Limited to ten presses, so a broken Tab order fails the assertion below instead of looping
    // for ever.
    for (int i = 0; i < 10 && QApplication::focusWidget() != &rows; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &rows);
    EXPECT_EQ(rows.currentID(), group(0));

    // Down and Return open the second worktree; its folders follow it, the keyboard stays.
    QTest::keyClick(&rows, Qt::Key_Down);
    EXPECT_EQ(rows.currentID(), group(1));
    QTest::keyClick(&rows, Qt::Key_Return);
    EXPECT_EQ(s.ids(), (std::vector<std::string>{group(0), group(1), item(1, 0), item(1, 1), group(2), group(3), group(4),
                                                 WhatChangesRows::moreRowID}));
    EXPECT_TRUE(*rows.item(group(1))->expanded);
    EXPECT_EQ(rows.currentID(), group(1));
    // A folder's row does nothing when pressed; Up and Space close the worktree again.
    QTest::keyClick(&rows, Qt::Key_Down);
    EXPECT_EQ(rows.currentID(), item(1, 0));
    QTest::keyClick(&rows, Qt::Key_Space);
    QTest::keyClick(&rows, Qt::Key_Return);
    // Still the five headings, the two folders of the open worktree and the last row: neither key
    // changed the list.
    EXPECT_EQ(s.ids().size(), 8u);
    QTest::keyClick(&rows, Qt::Key_Up);
    QTest::keyClick(&rows, Qt::Key_Space);
    EXPECT_EQ(s.ids(), five);
    // The current row was moved back up to the heading before closing, so it is not among the
    // folder rows that vanish.
    EXPECT_EQ(rows.currentID(), group(1));
    EXPECT_EQ(s.confirmed.count(), 0) << "Return on a row is the row's, never the sheet's confirm";

    // A click opens a worktree as well.
    QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, rows.rowRect(group(2)).center());
    EXPECT_TRUE(*rows.item(group(2))->expanded);
    QTest::mouseClick(rows.viewport(), Qt::LeftButton, {}, rows.rowRect(group(2)).center());
    EXPECT_FALSE(*rows.item(group(2))->expanded);

    // The last row shows every worktree and leaves the keyboard on the first it added.
    rows.setFocus(Qt::TabFocusReason);
    QTest::keyClick(&rows, Qt::Key_End);
    EXPECT_EQ(rows.currentID(), WhatChangesRows::moreRowID);
    settle();
    const QString folder = QDir::temp().filePath(QStringLiteral("korvane-review-views"));
    QDir().mkpath(folder);
    // The picture is only for looking at: its result isn't checked, and it is taken before Return
    // replaces the last row.
    s.dialog.grab().save(folder + QStringLiteral("/review-rows-more.png"));
    QTest::keyClick(&rows, Qt::Key_Return);
    EXPECT_EQ(s.ids(), (std::vector<std::string>{group(0), group(1), group(2), group(3), group(4), group(5)}));
    // The sixth worktree takes the place of the row that was pressed, so the keyboard goes on from
    // there instead of losing its row.
    EXPECT_EQ(rows.currentID(), group(5));
    EXPECT_EQ(QApplication::focusWidget(), &rows);

    // Escape on the rows cancels the sheet.
    QTest::keyClick(&rows, Qt::Key_Escape);
    EXPECT_EQ(s.closed.count(), 1);
}

TEST(ReviewSheet, TheRowsSayWhatTheyShow)
{
    ThemeScope theme;
    const CleanupReview review{{reviewItem("web", {"node_modules"}, 2000, created), reviewItem("api", {"dist"}, 1000, created)}};
    const auto summary = summaryOf(review);
    ShownSheet s(summary);
    auto& rows = s.rows();
    QAccessibleInterface* list = QAccessible::queryAccessibleInterface(&rows);
    ASSERT_TRUE(list);
    EXPECT_EQ(list->text(QAccessible::Name), "What changes");
    QStringList names;
    QStringList descriptions;
    for (int i = 0; i < list->childCount(); ++i) {
        QAccessibleInterface* row = list->child(i);
        // An accessible list may have children that are not rows, so only those with the list item
        // role are collected.
        if (!row || row->role() != QAccessible::ListItem) continue;
        names << row->text(QAccessible::Name);
        descriptions << row->text(QAccessible::Description);
    }
    const QString reason = QString::fromStdString(summary.whatChanges[0].items[0].reason);
    const auto title = [&](int i) { return QString::fromStdString(summary.whatChanges[static_cast<std::size_t>(i)].title); };
    // Each name joins title, reason and size with commas, and a heading has no reason. Two
    // worktrees start open, so four rows are spoken: a heading and its folder, twice.
    EXPECT_EQ(names, (QStringList{title(0) + ", 2 KB", "node_modules, " + reason + ", 2 KB", title(1) + ", 1 KB",
                                  "dist, " + reason + ", 1 KB"}));
    // An open heading is described by what pressing it does, a folder by its full path, which its
    // short name doesn't tell.
    EXPECT_EQ(descriptions, (QStringList{"Hides the details", "/w/web/node_modules", "Hides the details", "/w/api/dist"}));
    EXPECT_EQ(strayPunctuationNames(s.dialog), QStringList{});

    // Both themes, the keyboard on a folder's row, grabbed for a person to look at.
    for (int i = 0; i < 10 && QApplication::focusWidget() != &rows; ++i) QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), &rows);
    QTest::keyClick(&rows, Qt::Key_Down);
    // Tab lands on the first heading and one Down reaches the folder under it.
    EXPECT_EQ(rows.currentID(), WhatChangesRows::itemRowID(summary.whatChanges[0].items[0].id));
    const QString folder = QDir::temp().filePath(QStringLiteral("korvane-review-views"));
    QDir().mkpath(folder);
    for (const auto appearance : {KVAppearance::light, KVAppearance::dark}) {
        theme.set(appearance);
        settle();
        s.dialog.grab().save(folder + QStringLiteral("/review-rows-") +
                             QString::fromUtf8(appearance == KVAppearance::dark ? "dark" : "light") + QStringLiteral(".png"));
    }
    theme.set(KVAppearance::light);
}


// Over the smallest window the sheet, with the review or with the results, stays within the window
// less its margins: the page scrolls inside it while Cancel and the main button stay in view.
TEST(ReviewSheet, FitsTheSmallestWindowWithItsFooterInView)
{
    QMainWindow window;
    window.setCentralWidget(new QWidget());
    window.resize(920, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    auto clock = std::make_shared<ManualClock>(created.addingTimeInterval(30));
    auto timers = std::make_shared<ManualTimerFactory>(clock);
    // The window is the dialog's parent, and its size is what limits the sheet's height.
    CleanupSheetDialog dialog(clock, timers, &window);
    dialog.sheet()->setReview("review", tallSummary());
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    settle();

    // The button's corner is mapped into the dialog's coordinates, so being visible isn't enough:
    // its whole rectangle must lie inside. A failed ASSERT here leaves only the lambda, and the
    // test goes on.
    const auto footerInView = [&](QWidget* button) {
        ASSERT_TRUE(button->isVisible());
        const QRect shown(button->mapTo(&dialog, QPoint(0, 0)), button->size());
        EXPECT_TRUE(dialog.rect().contains(shown)) << button->objectName().toStdString();
    };
    const auto fits = [&] {
        EXPECT_LE(dialog.height(), window.height() - 2 * kvSheetMargin);
        // Together with the line above, this allows two heights: the window less both margins, or
        // one pixel under that. A sheet that shrank further than it had to would fail.
        EXPECT_GE(dialog.height(), window.height() - 2 * kvSheetMargin - 1) << "the sheet takes the room it has";
    };
    fits();
    footerInView(dialog.sheet()->form()->cancelButton());
    footerInView(dialog.sheet()->form()->confirmButton());
    EXPECT_GT(dialog.sheet()->form()->findChild<QScrollArea*>()->verticalScrollBar()->maximum(), 0)
        << "the review scrolls inside the sheet";

    // A taller window gives the sheet its designed height; a shorter one again shrinks it.
    window.resize(920, 900);
    // The dialog follows the window's resize through the event loop, so its height is waited for
    // and not read at once. At this size the limit no longer applies and the sheet's own size hint
    // decides.
    ASSERT_TRUE(waitUntil([&] { return dialog.height() == dialog.sheet()->sizeHint().height(); }));
    window.resize(920, 600);
    ASSERT_TRUE(waitUntil([&] { return dialog.height() <= window.height() - 2 * kvSheetMargin; }));

    // Swapping in the results happens in the dialog already shrunk to the small window, so the
    // limit has to hold across the change of page too.
    dialog.sheet()->setResults(resultsFixture(true));
    settle();
    fits();
    footerInView(dialog.sheet()->resultsView()->closeButton());
    dialog.hide();
}

} // namespace
} // namespace korvane::desktop
