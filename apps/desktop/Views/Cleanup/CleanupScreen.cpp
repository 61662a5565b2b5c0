/*
 * Connects the app model to a window's cleanup interface: a window-modal review sheet, a toast
 * overlay and an Undo action for moves to the Trash. Model signals lead to setter calls on the
 * sheet and the overlay, and what the user asks comes back as signals that end in calls on the
 * model. The dialog exists only while the model holds a cleanup sheet, and is replaced when the
 * sheet's id changes. The refresh methods take no arguments and read the model's present state, so
 * one method can serve several signals.
 */
#include "Views/Cleanup/CleanupScreen.hpp"

#include "App/AppModel.hpp"
#include "Presentation/ToastCardPresentation.hpp"
#include "Views/Cleanup/ReviewCleanupView.hpp"
#include "Views/Cleanup/ToastOverlay.hpp"
#include "Views/Shell/Screens.hpp"

#include <QAction>
#include <QCloseEvent>
#include <QMainWindow>
#include <QSplitter>
#include <QStackedWidget>
#include <QTimer>
#include <QUndoStack>
#include <QVBoxLayout>

#include <algorithm>

namespace korvane::desktop {

namespace {

// The detail column of the shell, where pages show; the central widget of a bare window.
QWidget* detailColumn(QMainWindow& window)
{
    // The last widget of the splitter counts as the detail column, so a pane added after it would
    // become the host of the toasts. Without a splitter of this name, or with an empty one, the
    // central widget is used, which is null if none was set.
    if (auto* shell = window.findChild<QSplitter*>(QStringLiteral("shell")); shell && shell->count() > 0)
        return shell->widget(shell->count() - 1);
    return window.centralWidget();
}

// Ignores the window's close while folders move; otherwise the close also dismisses the sheet.
class WindowCloseGuard : public QObject {
public:
    WindowCloseGuard(AppModel& model, QObject* parent) : QObject(parent), model_(model) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Close) return QObject::eventFilter(watched, event);
        if (model_.cleanup().isExecuting()) {
            // Ignoring the event tells Qt that the close is refused; returning true keeps the
            // window's own handler from seeing it and accepting it again.
            event->ignore();
            return true;
        }
        if (const auto& sheet = model_.cleanupSheet()) model_.closeCleanupSheet(sheet->id);
        return QObject::eventFilter(watched, event);
    }

private:
    AppModel& model_;
};

} // namespace

// The dialog is only a frame: the view is its child, fills it without margins and gives it its
// first size through sizeHint(), 680 by 720.
CleanupSheetDialog::CleanupSheetDialog(std::shared_ptr<Clock> clock, std::shared_ptr<TimerFactory> timers,
                                       QWidget* parent)
    : QDialog(parent), sheet_(new ReviewCleanupView(std::move(clock), std::move(timers), ActivityCalendar{}, this))
{
    setObjectName(QStringLiteral("cleanup-sheet-dialog"));
    setWindowModality(Qt::WindowModal);
    setWindowTitle(QStringLiteral("Korvane"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sheet_);
    resize(sheet_->sizeHint());
}

// Does not call QDialog::reject(), so the dialog never hides itself here. It goes when the model
// drops the sheet and refreshSheet() takes it down.
void CleanupSheetDialog::reject()
{
    // Escape and the title bar's close come here; the model decides, and nothing goes while moving.
    if (sheet_->isExecuting()) return;
    emit dismissRequested();
}

// The window is the QObject parent and deletes this object with itself. The model is held by
// reference, in the close guard too, so it has to outlive both.
CleanupPresentation::CleanupPresentation(AppModel& model, QMainWindow& window, std::shared_ptr<Clock> clock,
                                         std::shared_ptr<TimerFactory> timers)
    : QObject(&window), model_(model), window_(window), clock_(std::move(clock)), timers_(std::move(timers)),
      undoStack_(new QUndoStack(this)), undoAction_(new QAction(&window))
{
    setObjectName(QStringLiteral("cleanup-presentation"));
    undoStack_->setObjectName(QStringLiteral("window-undo-stack"));

    // The window's Undo: the latest move to the Trash that can still come back.
    undoAction_->setObjectName(QStringLiteral("undo-move-to-trash"));
    undoAction_->setShortcut(QKeySequence::Undo);
    undoAction_->setShortcutContext(Qt::WindowShortcut);
    // A shortcut takes effect only through a widget that its action was added to; being the
    // action's parent is not enough.
    window.addAction(undoAction_);
    // Undo needs two things: a move left on the stack and a model that can put back now. The
    // stack's signals cover the first; the model's signals re-check the second while the stack
    // stays as it is.
    auto refreshUndo = [this] {
        undoAction_->setText(undoStack_->canUndo() ? tr("Undo %1").arg(undoStack_->undoText()) : tr("Undo"));
        undoAction_->setEnabled(undoStack_->canUndo() && model_.canPutBack());
    };
    connect(undoStack_, &QUndoStack::canUndoChanged, this, refreshUndo);
    connect(undoStack_, &QUndoStack::undoTextChanged, this, refreshUndo);
    connect(&model, &AppModel::isPuttingBackChanged, this, refreshUndo);
    connect(&model, &AppModel::isEmptyingTrashChanged, this, refreshUndo);
    connect(&model.cleanup(), &CleanupController::isExecutingChanged, this, refreshUndo);
    // The connections only report later changes, so this call gives the action its first text and
    // state.
    refreshUndo();
    const auto spent = [this](const QStringList& ids) { return isSpent(ids); };
    // overlay_ is assigned further down; the lambda captures this and reads the member when the
    // action is triggered, not here.
    connect(undoAction_, &QAction::triggered, this, [this, spent] {
        if (model_.canPutBack()) overlay_->undoLatestMove(spent);
    });

    overlay_ = new ToastOverlay(timers_, undoStack_, detailColumn(window));
    overlay_->attachTo(detailColumn(window));
    // When the column is a stacked widget, a page change raises the new page above its siblings,
    // so the overlay is raised again afterwards.
    if (auto* pages = qobject_cast<QStackedWidget*>(detailColumn(window)))
        connect(pages, &QStackedWidget::currentChanged, overlay_, &QWidget::raise);
    // The block on putting back is refreshed along with the toast, because the model can become
    // busy or free while the same toast stays up.
    auto refreshToast = [this] {
        overlay_->setToast(model_.feedback().toast());
        overlay_->setPutBackBlocked(!model_.canPutBack());
    };
    connect(&model.feedback(), &FeedbackFeature::toastChanged, this, refreshToast);
    connect(&model, &AppModel::isPuttingBackChanged, this, refreshToast);
    connect(&model, &AppModel::isEmptyingTrashChanged, this, refreshToast);
    connect(&model.cleanup(), &CleanupController::isExecutingChanged, this, refreshToast);
    refreshToast();
    connect(overlay_, &ToastOverlay::putBackRequested, this, [this](const QStringList& ids) {
        // Only receipts that can still be put back are wanted here, and with none left the model
        // is not called. Show in Trash below passes on whatever was found, restorable or not.
        if (const auto receipts = current(ids, true); !receipts.empty()) model_.putBack(receipts);
    });
    connect(overlay_, &ToastOverlay::showInTrashRequested, this,
            [this](const QStringList& ids) { model_.showInTrash(current(ids, false)); });
    connect(overlay_, &ToastOverlay::dismissRequested, this,
            [this](const QString& id) { model_.feedback().dismissToast(id.toStdString()); });
    connect(overlay_, &ToastOverlay::undoRequested, this, [this](const QStringList& ids) {
        // Read again now: a receipt put back, emptied or overtaken since never comes back from here.
        const auto receipts = restorableReceipts(
            [&] {
                std::vector<std::string> list;
                for (const auto& id : ids) list.push_back(id.toStdString());
                return list;
            }(),
            model_.history().receipts());
        if (!receipts.empty()) model_.putBack(receipts);
    });
    connect(&model.history(), &HistoryStore::receiptsChanged, this, [this, spent] { overlay_->dropSpentMoves(spent); });

    // The guard is a child of this object and goes with it; Qt drops a destroyed object from the
    // filter list by itself.
    window.installEventFilter(new WindowCloseGuard(model, this));

    connect(&model, &AppModel::cleanupSheetChanged, this, &CleanupPresentation::refreshSheet);
    connect(&model, &AppModel::isPuttingBackChanged, this, &CleanupPresentation::refreshSheetState);
    connect(&model.cleanup(), &CleanupController::isExecutingChanged, this, &CleanupPresentation::refreshSheetState);
    connect(&model.cleanup(), &CleanupController::executionProgressChanged, this,
            &CleanupPresentation::refreshSheetState);
    connect(&model.presenter(), &WorkspacePresenter::snapshotChanged, this, &CleanupPresentation::refreshSummary);
    // A sheet that the model already holds gets its dialog here, without waiting for a signal.
    refreshSheet();
}

// A move is spent only when nothing of it can be restored: with three ids and one receipt still
// restorable, it is not.
bool CleanupPresentation::isSpent(const QStringList& receiptIDs) const
{
    std::vector<std::string> ids;
    for (const auto& id : receiptIDs) ids.push_back(id.toStdString());
    return restorableReceipts(ids, model_.history().receipts()).empty();
}

// Turns ids into receipts, in the order of the ids. The history's copy wins; the toast's copy
// serves only for an id the history lacks, and an id found in neither is skipped. For a, b and c,
// with b only in the toast and c nowhere, the result is the history's a and the toast's b.
std::vector<models::CleanupReceipt> CleanupPresentation::current(const QStringList& receiptIDs,
                                                                 bool restorableOnly) const
{
    const auto& history = model_.history().receipts();
    const auto& toast = model_.feedback().toast();
    std::vector<models::CleanupReceipt> result;
    for (const auto& id : receiptIDs) {
        const auto matches = [&](const models::CleanupReceipt& receipt) { return receipt.id == id.toStdString(); };
        // Points into containers that belong to the model, so it is used only within this pass;
        // push_back makes the copy that the caller keeps.
        const models::CleanupReceipt* found = nullptr;
        if (auto it = std::find_if(history.begin(), history.end(), matches); it != history.end()) found = &*it;
        else if (toast)
            if (auto copy = std::find_if(toast->receipts.begin(), toast->receipts.end(), matches);
                copy != toast->receipts.end())
                found = &*copy;
        if (found && (!restorableOnly || canPutBack(*found))) result.push_back(*found);
    }
    return result;
}

// Brings the dialog in line with the model: no sheet takes it down, another id replaces it, and
// the same id only updates its results and state.
void CleanupPresentation::refreshSheet()
{
    const auto& sheet = model_.cleanupSheet();
    if (!sheet) {
        if (dialog_) {
            dialog_->hide();
            // Deletion waits for the event loop, since the dialog or its view may still be
            // emitting the signal that led here. Clearing dialog_ at once keeps the other refresh
            // methods off the old one.
            dialog_->deleteLater();
            dialog_ = nullptr;
        }
        return;
    }
    // A new review is a new presentation: nothing of the last one's view state carries over.
    if (dialog_ && dialog_->sheet()->reviewID() != sheet->id) {
        dialog_->hide();
        dialog_->deleteLater();
        dialog_ = nullptr;
    }
    if (!dialog_) {
        dialog_ = new CleanupSheetDialog(clock_, timers_, &window_);
        auto* view = dialog_->sheet();
        const std::string id = sheet->id;
        // The id is captured by value, so a late signal from this dialog names its own review and
        // not one that has replaced it.
        auto close = [this, id] { model_.closeCleanupSheet(id); };
        connect(dialog_, &CleanupSheetDialog::dismissRequested, this, close);
        connect(view, &ReviewCleanupView::closeRequested, this, close);
        connect(view, &ReviewCleanupView::confirmRequested, this, &CleanupPresentation::confirm);
        connect(view, &ReviewCleanupView::reviewAgainRequested, this, [this] { model_.reviewAgain(); });
        connect(view, &ReviewCleanupView::renewReviewRequested, this, [this, id] { model_.renewCleanupReview(id); });
        // Gives the new view its review id. Without it, reviewID() would not match the sheet and
        // the next change would rebuild the dialog.
        refreshSummary();
    }
    dialog_->sheet()->setResults(sheet->results);
    refreshSheetState();
    // Shown last, because the view picks its first focus when shown and that choice depends on the
    // results.
    if (!dialog_->isVisible()) dialog_->show();
}

// Also runs for each new workspace snapshot, as the summary is computed from the snapshot's usage.
// The id is unchanged then, so the view treats it as an update of the same review.
void CleanupPresentation::refreshSummary()
{
    const auto& sheet = model_.cleanupSheet();
    if (!dialog_ || !sheet) return;
    dialog_->sheet()->setReview(
        sheet->id, CleanupTrustSummary(sheet->review, model_.presenter().snapshot().usageByID, model_.home().path()));
}

void CleanupPresentation::refreshSheetState()
{
    if (!dialog_) return;
    auto* view = dialog_->sheet();
    // isApplying_ covers the time between the confirmation and the controller's own report that it
    // executes; without it, a refresh in between would unlock the sheet.
    view->setExecuting(isApplying_ || model_.cleanup().isExecuting());
    const auto& progress = model_.cleanup().executionProgress();
    view->setProgress(progress ? std::optional(std::pair(progress->completed, progress->total)) : std::nullopt);
    view->setPuttingBack(model_.isPuttingBack());
}

void CleanupPresentation::confirm()
{
    // Turns away a second confirmation until the callback below has cleared the flag.
    if (isApplying_) return;
    isApplying_ = true;
    refreshSheetState();
    // One turn of the event loop first, so the moving state is drawn before the run starts.
    QPointer<CleanupPresentation> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        // The callback can come after the window is gone, so it checks the guarded pointer again
        // before touching any member.
        self->model_.executeCurrentReview([self] {
            if (!self) return;
            self->isApplying_ = false;
            self->refreshSheetState();
        });
    });
}

// The window owns the returned object as its parent, so the caller must not delete it.
CleanupPresentation* installCleanupPresentation(AppModel& model, QMainWindow& window, std::shared_ptr<Clock> clock,
                                                std::shared_ptr<TimerFactory> timers)
{
    return new CleanupPresentation(model, window, std::move(clock), std::move(timers));
}

void installCleanupPresentation(AppModel& model, QMainWindow& window)
{
    installCleanupPresentation(model, window, SystemClock::shared(), QtTimerFactory::shared());
}

} // namespace korvane::desktop
