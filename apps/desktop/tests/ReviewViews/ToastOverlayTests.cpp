/*
 * Drives the real toast overlay with a hand-advanced clock and checks what its card shows, which
 * signals it sends, where it sits and how long it stays. A test sets a toast, takes the card from
 * the overlay, then clicks, hovers, moves the focus or advances the timers. The overlay answers
 * with request signals carrying receipt IDs or the toast's ID, and the card remains until
 * setToast() replaces or clears it. Hovering and keyboard focus both pause the countdown, so tests
 * that depend on time first move the pointer away or send a leave event. Focus and shortcut tests
 * also need an active window.
 */
#include "ReviewViews/ViewTesting.hpp"
#include "Support/ManualTime.hpp"

#include "Views/Cleanup/ToastOverlay.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVToastClearance.hpp"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QUndoStack>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using records::CleanupStatus;
using namespace testing;

// The overlay as a window of its own, with a spy on each signal the tests read. The order of the
// members matters: they are built from top to bottom and destroyed in reverse, so the clock,
// timers and undo stack exist before the overlay that uses them and outlast it, and the spies go
// first.
struct ToastFixture {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualTimerFactory> timers = std::make_shared<ManualTimerFactory>(clock);
    QUndoStack undoStack;
    ToastOverlay overlay{timers, &undoStack};
    QSignalSpy putBack{&overlay, &ToastOverlay::putBackRequested};
    QSignalSpy showInTrash{&overlay, &ToastOverlay::showInTrashRequested};
    QSignalSpy dismissed{&overlay, &ToastOverlay::dismissRequested};
    QSignalSpy undone{&overlay, &ToastOverlay::undoRequested};
};

// Makes one completed receipt of 1.5 MB for each ID, with the folder "/w/<id>", so two IDs give a
// toast of 3 MB. The result of moved() is dereferenced, so callers pass at least one ID.
CleanupToast movedToast(std::vector<std::string> ids)
{
    std::vector<records::CleanupReceipt> receipts;
    for (const auto& id : ids) receipts.push_back(receipt(id, CleanupStatus::completed, {trashed("/w/" + id)}, 1'500'000));
    return *CleanupToast::moved(receipts);
}

// Sends the enter or leave event straight to the widget. sendEvent() delivers it before returning,
// so the hover state can be read on the next line and the real pointer isn't needed.
void hover(QWidget& widget, bool inside)
{
    if (inside) {
        QEnterEvent enter(QPointF(10, 10), QPointF(10, 10), QPointF(10, 10));
        QApplication::sendEvent(&widget, &enter);
    } else {
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&widget, &leave);
    }
}

// One toast through its whole life: texts and buttons, blocking, the three requests, the same
// toast set again, and removal.
TEST(ToastOverlay, MovedToastOffersPutBackAndShowInTrash)
{
    ThemeScope theme;
    ToastFixture f;
    EXPECT_FALSE(f.overlay.isVisibleTo(nullptr) && f.overlay.card());
    const auto toast = movedToast({"a", "b"});
    f.overlay.setToast(toast);
    auto* card = f.overlay.card();
    ASSERT_TRUE(card);
    shoot(f.overlay, {720, 90}, QStringLiteral("toast-moved"));

    // Two receipts of 1.5 MB each make up the 3 MB.
    EXPECT_TRUE(shows(*card, "Moved 3 MB to the Trash"));
    EXPECT_TRUE(shows(*card, "The space comes back when you empty the Trash."));
    EXPECT_EQ(named<KVSymbolView>(*card, "toast-icon")->systemImage(), "trash.fill");
    ASSERT_TRUE(card->putBackButton() && card->showInTrashButton());
    EXPECT_EQ(card->putBackButton()->toolTip(), "Move these folders back where they were");
    EXPECT_EQ(card->dismissButton()->accessibleName(), "Dismiss");

    // Blocking stops just the put back; looking at the Trash changes nothing and stays possible.
    f.overlay.setPutBackBlocked(true);
    EXPECT_FALSE(card->putBackButton()->isEnabled());
    EXPECT_TRUE(card->showInTrashButton()->isEnabled());
    // Has to be lifted before the clicks below, because click() does nothing on a disabled button
    // and no signal would arrive.
    f.overlay.setPutBackBlocked(false);

    card->putBackButton()->click();
    card->showInTrashButton()->click();
    card->dismissButton()->click();
    // An assertion rather than an expectation, since the next line reads the first recorded signal
    // and there has to be one.
    ASSERT_EQ(f.putBack.count(), 1);
    // Both requests carry the receipt IDs in the toast's order, while Dismiss carries the ID of
    // the toast itself.
    EXPECT_EQ(f.putBack[0][0].toStringList(), (QStringList{"a", "b"}));
    EXPECT_EQ(f.showInTrash[0][0].toStringList(), (QStringList{"a", "b"}));
    EXPECT_EQ(f.dismissed[0][0].toString(), QString::fromStdString(toast.id));

    // The same toast again keeps the card; a new one replaces it.
    f.overlay.setToast(toast);
    // This holds even after the click on Dismiss: the click is a request, and the card goes when
    // the owner clears the toast.
    EXPECT_EQ(f.overlay.card(), card);
    f.overlay.setToast(std::nullopt);
    settle();
    EXPECT_FALSE(f.overlay.card());
    EXPECT_FALSE(f.overlay.isVisibleTo(nullptr));
}

TEST(ToastOverlay, NoticesAndPutBackProblemsCarryFewerActions)
{
    ThemeScope theme;
    ToastFixture f;
    // A bare notice: a title with no subtitle, no receipts and no undo. The card leaves out both
    // buttons and the subtitle label, and nothing is pushed on the undo stack.
    f.overlay.setToast(CleanupToast{CleanupToast::newID(), "These folders are no longer in the Trash.", {}, {}, {}});
    auto* notice = f.overlay.card();
    EXPECT_FALSE(notice->putBackButton() || notice->showInTrashButton());
    EXPECT_EQ(named<KVSymbolView>(*notice, "toast-icon")->systemImage(), "arrow.uturn.backward.circle.fill");
    EXPECT_FALSE(named(*notice, "toast-subtitle"));
    EXPECT_EQ(f.undoStack.count(), 0);

    PutBackOutcome outcome;
    outcome.attempted = 3;
    outcome.restored = 1;
    // The first name contains markup on purpose: folder names come from the disk and have to be
    // shown as they are. The label is set to plain text, so the tags appear literally instead of
    // turning the name bold.
    outcome.problems = {{"/w/a", "<b>a</b>", "Something is already there"}, {"/w/b", "b", "No longer in the Trash"}};
    f.overlay.setToast(CleanupToast::putBack(outcome, movedToast({"a"}).receipts));
    auto* problems = f.overlay.card();
    ASSERT_NE(problems, nullptr);
    shoot(f.overlay, {900, 110}, QStringLiteral("toast-put-back-problems"));
    // The long problem lines don't stretch the card over the 900 wide overlay; it stays at 600.
    EXPECT_EQ(problems->cardRect().width(), 600);
    EXPECT_FALSE(problems->putBackButton());
    ASSERT_TRUE(problems->showInTrashButton());
    auto* subtitle = named<QLabel>(*problems, "toast-subtitle");
    ASSERT_TRUE(subtitle);
    EXPECT_EQ(subtitle->textFormat(), Qt::PlainText);
    // One line for each problem, the name and then the reason, in the order of the outcome.
    EXPECT_EQ(subtitle->text(), "<b>a</b>: Something is already there\nb: No longer in the Trash");
    // A put back adds no undo step, so Ctrl+Z can't start it over.
    EXPECT_EQ(f.undoStack.count(), 0);
}

TEST(ToastOverlay, LingersWhileHoveredAndLeavesAfterItsUnhoveredTicks)
{
    // The pointer of earlier tests may rest where the card shows; only the events below count.
    QCursor::setPos(-5000, -5000);
    ToastFixture f;
    const auto toast = movedToast({"a"});
    f.overlay.setToast(toast);
    auto* card = f.overlay.card();
    settle();
    // Starts from a known state: a card that believes it is hovered wouldn't count down at all.
    hover(*card, false);
    // Here the overlay is a window of its own, which hands its first button the focus as it shows;
    // in the main window the card never takes the focus by itself.
    if (auto* focused = QApplication::focusWidget(); focused && card->isAncestorOf(focused)) focused->clearFocus();

    // The 80 ticks last 8 s, so one tick is 0.1 s. After 3.05 s 30 have passed and 50 remain; the
    // extra 0.05 s keeps the check away from the edge of a tick.
    f.timers->advance(3.05);
    EXPECT_EQ(card->remainingTicks(), 50);
    hover(*card, true);
    EXPECT_TRUE(card->isHovering());
    // Ten minutes under the pointer cost no tick.
    f.timers->advance(600);
    EXPECT_EQ(card->remainingTicks(), 50);
    EXPECT_EQ(f.dismissed.count(), 0);

    // Moving away resumes where it stopped.
    hover(*card, false);
    // Just short of the 5 s that the remaining 50 ticks need; the 0.1 s after it takes the last
    // one.
    f.timers->advance(4.95);
    EXPECT_EQ(f.dismissed.count(), 0);
    f.timers->advance(0.1);
    ASSERT_EQ(f.dismissed.count(), 1);
    EXPECT_EQ(f.dismissed[0][0].toString(), QString::fromStdString(toast.id));
    // The card is still there because nobody cleared the toast, but a finished countdown doesn't
    // ask a second time.
    f.timers->advance(60);
    EXPECT_EQ(f.dismissed.count(), 1);

    // A replaced card's countdown goes with it; the new one starts from 8 s.
    f.overlay.setToast(movedToast({"b"}));
    f.timers->advance(7.95);
    // Replaces "b" just before its time is up. After the next 7.95 s, 15.9 s have passed since "b"
    // appeared, so a countdown that survived its card would have raised the count by now.
    f.overlay.setToast(movedToast({"c"}));
    f.timers->advance(7.95);
    EXPECT_EQ(f.dismissed.count(), 1);
    f.timers->advance(0.1);
    EXPECT_EQ(f.dismissed.count(), 2);
}

// A detail column as the window lays it: a page, and an inspector beside it that keeps clear of toasts.
struct ColumnFixture {
    // Declared ahead of the column, so they are destroyed after it and the widgets inside never
    // outlive their timers.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualTimerFactory> timers = std::make_shared<ManualTimerFactory>(clock);
    QWidget column;
    // The children are created with the column as parent, which deletes them; it has to be
    // declared before them for that.
    QLineEdit* page = new QLineEdit(&column);
    QWidget* inspector = new QWidget(&column);
    // No undo stack is passed: the overlay works without one, and these tests look at placement
    // and focus.
    ToastOverlay* overlay = new ToastOverlay(timers, nullptr);

    ColumnFixture()
    {
        auto* layout = new QHBoxLayout(&column);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(page, 1);
        inspector->setFixedWidth(320);
        // Marks the inspector as an area that a toast has to stay out of, which is what the
        // placement tests rely on.
        kvKeepClearOfToasts(inspector);
        layout->addWidget(inspector);
        overlay->attachTo(&column);
        column.resize(1000, 600);
        column.show();
        column.activateWindow();
        // Focus can be moved and read reliably just in an active window. Google Test's ASSERT
        // macros can't be used in a constructor, so a failure here is reported and the test goes
        // on.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&column));
    }
    // The painted card in the column's coordinates, so it can be compared with the inspector's
    // geometry. Without a card it returns an empty rectangle.
    QRect cardInColumn() const
    {
        auto* card = overlay->card();
        return card ? QRect(card->mapTo(&column, card->cardRect().topLeft()), card->cardRect().size()) : QRect();
    }
};

TEST(ToastOverlay, KeepsClearOfTheInspectorBesideIt)
{
    QCursor::setPos(-5000, -5000);
    ColumnFixture f;
    f.overlay->setToast(movedToast({"a"}));
    const QRect inspector = f.inspector->geometry();
    // The check for an empty rectangle comes first because one intersects nothing, and a card not
    // yet laid out would pass at once. It waits because the placement follows the layout.
    ASSERT_TRUE(waitUntil([&] { return !f.cardInColumn().isEmpty() && !f.cardInColumn().intersects(inspector); }))
        << "the card covers the inspector's bottom";
    // Centred in the width left beside the inspector, at the column's bottom.
    EXPECT_LE(std::abs(f.cardInColumn().center().x() - inspector.left() / 2), 2);
    // The inspector is 320 wide in a column of 1000, so it starts at x = 680 and the card is
    // centred near 340. The overlay itself still reaches the column's bottom edge.
    EXPECT_EQ(f.overlay->geometry().bottom(), f.column.rect().bottom());
    // A masked widget is drawn and takes clicks just inside its mask, so the card has to lie
    // within it.
    EXPECT_TRUE(f.overlay->mask().contains(f.overlay->card()->geometry().center()));

    // Without the inspector the card takes the middle of the whole column again.
    f.inspector->hide();
    ASSERT_TRUE(waitUntil([&] { return std::abs(f.cardInColumn().center().x() - f.column.width() / 2) <= 2; }));
    f.inspector->show();
    ASSERT_TRUE(waitUntil([&] { return !f.cardInColumn().intersects(f.inspector->geometry()); }));
}

// The smallest window's detail column: beside the inspector there is less room than the card
// needs, so it keeps its width and whole texts over the whole column, above the inspector's
// review bar. Where the column has the room it goes back beside the inspector.
TEST(ToastOverlay, KeepsItsWidthAboveTheReviewBarWhenTheRoomBesideIsTooNarrow)
{
    QCursor::setPos(-5000, -5000);
    useDesignFonts();
    // Declared before the column, so the clock and timers are still there when the column deletes
    // its children.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualTimerFactory> timers = std::make_shared<ManualTimerFactory>(clock);
    QWidget column;
    auto* columnLayout = new QHBoxLayout(&column);
    columnLayout->setContentsMargins(0, 0, 0, 0);
    columnLayout->addWidget(new QLineEdit(&column), 1);
    auto* inspector = new QWidget(&column);
    inspector->setFixedWidth(310);
    auto* inspectorLayout = new QVBoxLayout(inspector);
    inspectorLayout->setContentsMargins(0, 0, 0, 0);
    // The stretch pushes the bar to the bottom of the inspector, where the toast would otherwise
    // sit.
    inspectorLayout->addStretch(1);
    auto* bar = new QWidget(inspector);
    bar->setFixedHeight(80);
    inspectorLayout->addWidget(bar);
    // Here the bar alone is to be kept clear, not the whole inspector, so the card may lie over
    // the part above it.
    kvKeepClearOfToasts(bar);
    columnLayout->addWidget(inspector);
    auto* overlay = new ToastOverlay(timers, nullptr);
    overlay->attachTo(&column);
    // 696 less the 310 of the inspector leaves at most 386 beside it, too little for the card with
    // both buttons.
    column.resize(696, 550);
    column.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&column));
    overlay->setToast(movedToast({"a", "b"}));
    auto* card = overlay->card();
    ASSERT_TRUE(card);
    // Measured anew on each call, since the layout keeps moving both rectangles while the test
    // waits.
    const auto cardInColumn = [&] { return QRect(card->mapTo(&column, card->cardRect().topLeft()), card->cardRect().size()); };
    const auto barInColumn = [&] { return QRect(bar->mapTo(&column, QPoint(0, 0)), bar->size()); };
    ASSERT_TRUE(waitUntil([&] { return card->isVisible() && !cardInColumn().intersects(barInColumn()); }))
        << "the card covers the review bar";
    // The checks below compare sizes and positions to the pixel, so the layout must have come to
    // rest first.
    ASSERT_TRUE(waitUntilStill(column));
    EXPECT_GE(card->width(), card->minimumSizeHint().width());
    auto* title = named<QLabel>(*card, "toast-title");
    ASSERT_TRUE(title);
    // The label is at least as wide as its text on one line, which proves that the title doesn't
    // wrap.
    EXPECT_GE(title->width(), title->fontMetrics().horizontalAdvance(title->text())) << "the title wraps";
    for (KVButton* button : {card->putBackButton(), card->showInTrashButton()}) {
        ASSERT_TRUE(button);
        EXPECT_GE(button->width(), button->sizeHint().width()) << button->text().toStdString();
    }
    // The bar's top is at 470, which is 550 less its 80, and the card has to end there or higher
    // without leaving the column at the top.
    EXPECT_LE(cardInColumn().bottom(), barInColumn().top());
    EXPECT_GE(cardInColumn().top(), 0);
    // Centred on the whole column, near 348, and not on the room beside the inspector.
    EXPECT_LE(std::abs(cardInColumn().center().x() - column.width() / 2), 2);

    // Now 790 is free beside the inspector, so the card has to end left of it and the overlay has
    // to go back down to the bottom edge.
    column.resize(1100, 550);
    ASSERT_TRUE(waitUntil([&] {
        return cardInColumn().right() < inspector->geometry().left() && overlay->geometry().bottom() == column.rect().bottom();
    })) << "with the room beside the inspector the card sits there, at the column's bottom";
}

// Keyboard focus anywhere in the card pauses the countdown just as the pointer does, so a keyboard
// user has time to reach a button.
TEST(ToastOverlay, StaysWhileItHoldsTheKeyboardFocus)
{
    QCursor::setPos(-5000, -5000);
    ColumnFixture f;
    QSignalSpy dismissed(f.overlay, &ToastOverlay::dismissRequested);
    f.overlay->setToast(movedToast({"a"}));
    auto* card = f.overlay->card();
    ASSERT_TRUE(card && card->putBackButton());
    settle();
    // Rules out the pointer, so that the focus alone can explain the pause.
    hover(*card, false);

    f.timers->advance(3.05);
    card->putBackButton()->setFocus(Qt::TabFocusReason);
    ASSERT_EQ(QApplication::focusWidget(), card->putBackButton());
    f.timers->advance(600);
    EXPECT_EQ(card->remainingTicks(), 50);
    // Tab moves from one control to another. The focus leaves the button but not the card, and the
    // pause has to survive that step.
    QTest::keyClick(card->putBackButton(), Qt::Key_Tab);
    ASSERT_TRUE(card->isAncestorOf(QApplication::focusWidget())) << "Tab goes on inside the card";
    f.timers->advance(600);
    EXPECT_EQ(dismissed.count(), 0);

    // Focus back on the page: the countdown resumes where it stopped.
    f.page->setFocus(Qt::TabFocusReason);
    f.timers->advance(4.95);
    EXPECT_EQ(dismissed.count(), 0);
    f.timers->advance(0.1);
    EXPECT_EQ(dismissed.count(), 1);
}

// Every control of the card shows where the keyboard is, the painted Dismiss too.
TEST(ToastOverlay, TabShowsTheFocusOnEveryControlOfTheCard)
{
    QCursor::setPos(-5000, -5000);
    for (const KVAppearance appearance : {KVAppearance::light, KVAppearance::dark}) {
        // Set before the fixture so that the widgets are built under this appearance, and undone
        // at the end of each round.
        ThemeScope theme(appearance);
        ColumnFixture f;
        f.overlay->setToast(movedToast({"a"}));
        auto* card = f.overlay->card();
        ASSERT_TRUE(card && card->putBackButton() && card->showInTrashButton());
        settle();
        // Puts the focus outside the card, so that Tab has to bring it in from the page.
        f.page->setFocus(Qt::TabFocusReason);
        for (QWidget* control : std::initializer_list<QWidget*>{card->putBackButton(), card->showInTrashButton(), card->dismissButton()}) {
            // Adds the control and the appearance to a failure message, since the same two checks
            // run six times.
            SCOPED_TRACE(control->objectName().toStdString() + " in " + name(appearance));
            // Reports whether Tab reached the control and which pixels changed, so a control that
            // takes the focus without showing it fails as well.
            const FocusMark mark = focusMark(*control, 3);
            ASSERT_TRUE(mark.reached) << "Tab never reached it";
            EXPECT_TRUE(mark.surrounds()) << "no ring round it: " << mark.changed.size() << " pixels changed";
        }
    }
}

TEST(ToastOverlay, CtrlZUndoesTheLatestMoveOnceByReceiptIDs)
{
    // The overlay lives inside the fixture, not on the heap, which is why the end of the test
    // takes it out of the window by hand.
    ToastFixture f;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(&f.overlay);
    QAction* undo = f.undoStack.createUndoAction(&window);
    undo->setShortcut(QKeySequence::Undo);
    // A shortcut works through a widget that the action was added to, and just while its window is
    // active.
    window.addAction(undo);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    f.overlay.setToast(movedToast({"first"}));
    // The second toast replaces the first card, but both moves stay on the stack, one command for
    // each toast.
    f.overlay.setToast(movedToast({"second", "third"}));
    EXPECT_EQ(undo->text(), "Undo Move to Trash");
    EXPECT_EQ(f.undoStack.count(), 2);

    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(f.undone.count(), 1);
    // The latest move comes back first, and its two receipts go together in a single request.
    EXPECT_EQ(f.undone[0][0].toStringList(), (QStringList{"second", "third"}));

    // The undo outlives the card, and nothing is left to redo.
    f.overlay.setToast(std::nullopt);
    // Works without a card on screen, because the command keeps its own receipt IDs.
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    ASSERT_EQ(f.undone.count(), 2);
    EXPECT_EQ(f.undone[1][0].toStringList(), QStringList{"first"});
    EXPECT_FALSE(f.undoStack.canRedo());
    // The stack is used up, so a third press asks for nothing.
    QTest::keyClick(&window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(f.undone.count(), 2);
    // The shortcut has its own signal and doesn't pass through the one of the card's button.
    EXPECT_EQ(f.putBack.count(), 0);

    layout->removeWidget(&f.overlay);
    // The layout made the overlay a child of the window, and a QWidget deletes its children. The
    // window is destroyed before the fixture, so without this step the overlay would be deleted
    // there and destroyed again as a member.
    f.overlay.setParent(nullptr);
}

} // namespace
} // namespace korvane::desktop
