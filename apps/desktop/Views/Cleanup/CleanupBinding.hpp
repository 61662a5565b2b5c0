#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QDialog>
#include <QPointer>

#include "Services/Clock.hpp"

#include "Presentation/ReceiptPresentation.hpp"
#include "Views/DesignSystem/KVAlert.hpp"
#include "Views/DesignSystem/KVKeyboard.hpp"

#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QAction;
class QMainWindow;
class QUndoStack;

namespace korvane::desktop {

class CleanupFeature;
class FeedbackFeature;
class WorkspaceFeature;
class ReviewCleanupView;
class ToastOverlay;

// The cleanup sheet as a window-modal dialog over the main window. It never hides itself: a
// dismissal is a request the model answers by closing the sheet, and none goes out while a
// cleanup executes.
class CleanupSheetDialog : public KVReadingOrderDialog {
    Q_OBJECT

public:
    CleanupSheetDialog(std::shared_ptr<Clock> clock, std::shared_ptr<TimerFactory> timers, QWidget* parent);

    ReviewCleanupView* sheet() const { return sheet_; }

    void reject() override;

signals:
    void dismissRequested();

private:
    ReviewCleanupView* sheet_;
};

// What the window shows of cleanups: the review or results sheet while the model has one, the
// toast over the bottom of the detail column, and Undo of the latest move to the Trash.
class CleanupBinding : public QObject {
    Q_OBJECT

public:
    // `openFreeSpace` opens Free Space Now, which the results offer when the disk had no room for a receipt.
    CleanupBinding(CleanupFeature& cleanup, FeedbackFeature& feedback, WorkspaceFeature& workspace,
                   QMainWindow& window, std::shared_ptr<Clock> clock, std::shared_ptr<TimerFactory> timers,
                   std::function<void()> openFreeSpace = {});

    CleanupSheetDialog* dialog() const { return dialog_; }
    ToastOverlay* overlay() const { return overlay_; }
    QUndoStack* undoStack() const { return undoStack_; }
    // Ctrl+Z: "Undo Move to Trash" while a move can still be put back.
    QAction* undoAction() const { return undoAction_; }
    // Open while the model asks whether to put items into folders that replaced theirs.
    KVAlert* putBackQuestion() const { return question_; }

private:
    void refreshPutBackQuestion();
    void refreshSheet();
    void refreshSheetState();
    void refreshSummary();
    void confirm();
    bool isSpent(const QStringList& receiptIDs) const;
    // The receipts by id as the history holds them now; the toast's copies when the history has none of them.
    std::vector<records::CleanupReceipt> current(const QStringList& receiptIDs, bool restorableOnly) const;

    CleanupFeature& cleanup_;
    FeedbackFeature& feedback_;
    WorkspaceFeature& workspace_;
    QMainWindow& window_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<TimerFactory> timers_;
    std::function<void()> openFreeSpace_;
    QPointer<CleanupSheetDialog> dialog_;
    QPointer<KVAlert> question_;
    // From the confirm press until the model's execution call has finished.
    bool isApplying_ = false;
    ToastOverlay* overlay_ = nullptr;
    QUndoStack* undoStack_;
    QAction* undoAction_;
};

// The installer with a clock and timers of the caller's (tests drive them by hand).
CleanupBinding* installCleanupBinding(CleanupFeature& cleanup, FeedbackFeature& feedback,
                                      WorkspaceFeature& workspace, QMainWindow& window,
                                      std::shared_ptr<Clock> clock, std::shared_ptr<TimerFactory> timers,
                                      std::function<void()> openFreeSpace = {});

} // namespace korvane::desktop
