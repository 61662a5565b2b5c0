#pragma once

#include "Presentation/CleanupToast.hpp"
#include "Presentation/ToastCardPresentation.hpp"
#include "Services/Clock.hpp"

#include <QAbstractButton>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>

class QUndoStack;

namespace korvane::desktop {

class KVButton;
class KVText;

// The dismiss button of a toast: a circled cross.
class ToastDismissButton : public QAbstractButton {
    Q_OBJECT

public:
    explicit ToastDismissButton(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {28, 28}; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};

// One toast on screen. It counts its own stay: 8 s of time the pointer was not over it.
class ToastCard : public QWidget {
    Q_OBJECT

public:
    ToastCard(const CleanupToast& toast, TimerFactory& timers, QWidget* parent = nullptr);

    const CleanupToast& toast() const { return toast_; }
    const ToastCardPresentation& presentation() const { return presentation_; }
    bool isHovering() const { return isHovering_; }
    int remainingTicks() const { return linger_.remainingTicks(); }

    void setPutBackBlocked(bool blocked);
    // Ends the countdown for good: a card that leaves dismisses nothing.
    void stop();

    KVButton* putBackButton() const { return putBack_; }
    KVButton* showInTrashButton() const { return showInTrash_; }
    ToastDismissButton* dismissButton() const { return dismiss_; }

    QSize sizeHint() const override;
    // The drawn card within the widget, which keeps room around it for its shadow.
    QRect cardRect() const;

signals:
    void putBackClicked();
    void showInTrashClicked();
    void dismissClicked();
    // The countdown ran out.
    void lingered();

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void tick();
    bool holdsFocus() const;

    CleanupToast toast_;
    ToastCardPresentation presentation_;
    ToastLinger linger_;
    bool isHovering_ = false;
    std::unique_ptr<Timer> countdown_;
    KVButton* putBack_ = nullptr;
    KVButton* showInTrash_ = nullptr;
    ToastDismissButton* dismiss_;
};

// The strip at the bottom of the detail column that shows the current toast, one at a time.
// A toast that offers Put Back registers "Move to Trash" on the window's undo stack; undoing it
// hands over only the receipt ids, for the model to read the receipts again.
class ToastOverlay : public QWidget {
    Q_OBJECT

public:
    // `undoStack` is the window's; without one no undo is registered.
    explicit ToastOverlay(std::shared_ptr<TimerFactory> timers, QUndoStack* undoStack = nullptr,
                          QWidget* parent = nullptr);

    // A toast with the current id changes nothing, so the card keeps its countdown.
    void setToast(const std::optional<CleanupToast>& toast);
    // While a Put Back runs or a cleanup executes.
    void setPutBackBlocked(bool blocked);

    ToastCard* card() const { return card_; }

    // Lays the overlay over the bottom of `column`, above its pages, as wide as the column; only
    // the card itself takes the pointer, the page beside it stays usable.
    void attachTo(QWidget* column);

    // Answers whether a move's receipts, by id, have nothing left to put back.
    using SpentCheck = std::function<bool(const QStringList& receiptIDs)>;
    // Drops the spent moves from the top of the undo stack, so Undo is offered only while it can act.
    void dropSpentMoves(const SpentCheck& isSpent);
    // Undoes the latest move that can still put something back, once, dropping spent ones on the
    // way. Answers whether one was undone.
    bool undoLatestMove(const SpentCheck& isSpent);

signals:
    void putBackRequested(const QStringList& receiptIDs);
    void showInTrashRequested(const QStringList& receiptIDs);
    void dismissRequested(const QString& toastID);
    void undoRequested(const QStringList& receiptIDs);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void registerUndo(const ToastCardPresentation& presentation);
    void place();

    std::shared_ptr<TimerFactory> timers_;
    QPointer<QUndoStack> undoStack_;
    QPointer<ToastCard> card_;
    QPointer<QWidget> column_;
    bool putBackBlocked_ = false;
};

} // namespace korvane::desktop
