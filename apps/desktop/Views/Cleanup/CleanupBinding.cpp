/*
 * Ties the cleanup model to one main window: changes in the model drive a modal sheet, a toast
 * overlay, an undo action and a question alert, and what the user does there goes back as calls on
 * the features. The refresh methods read the features again and make the widgets match, so one
 * refresh can serve several signals and run repeatedly. Receipts travel from the overlay as lists
 * of ids and are looked up at the moment of use, because they can change while a toast or an undo
 * entry is waiting. The binding adds one piece of state of its own, a flag that covers the time
 * from the confirm press to the end of the run.
 */
#include "Views/Cleanup/CleanupBinding.hpp"

#include "App/AppFeatures.hpp"
#include "App/CleanupFeature.hpp"
#include "App/FeedbackFeature.hpp"
#include "App/ReliefFeature.hpp"
#include "App/WorkspaceFeature.hpp"
#include "Presentation/ToastCardPresentation.hpp"
#include "Views/Cleanup/ReviewCleanupView.hpp"
#include "Views/Cleanup/ToastOverlay.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVSheetFit.hpp"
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
    // The last pane counts as the detail column: with two panes, count() - 1 gives index 1. An
    // empty splitter would give -1, so it falls through to the central widget.
    if (auto* shell = window.findChild<QSplitter*>(QStringLiteral("shell")); shell && shell->count() > 0)
        return shell->widget(shell->count() - 1);
    return window.centralWidget();
}

// Ignores the window's close while folders move; otherwise the close also dismisses the sheet.
class WindowCloseGuard : public QObject {
public:
    WindowCloseGuard(CleanupFeature& cleanup, QObject* parent) : QObject(parent), cleanup_(cleanup) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Returning true for an ignored close keeps the event from the window altogether, so it
        // stays open. Otherwise the sheet is closed in the model first and the event then takes
        // its normal way.
        if (event->type() != QEvent::Close) return QObject::eventFilter(watched, event);
        if (cleanup_.isExecuting()) {
            event->ignore();
            return true;
        }
        if (const auto& sheet = cleanup_.cleanupSheet()) cleanup_.closeCleanupSheet(sheet->id);
        return QObject::eventFilter(watched, event);
    }

private:
    CleanupFeature& cleanup_;
};

} // namespace

CleanupSheetDialog::CleanupSheetDialog(std::shared_ptr<Clock> clock, std::shared_ptr<TimerFactory> timers,
                                       QWidget* parent)
    : KVReadingOrderDialog(parent), sheet_(new ReviewCleanupView(std::move(clock), std::move(timers), ActivityCalendar{}, this))
{
    setObjectName(QStringLiteral("cleanup-sheet-dialog"));
    setWindowModality(Qt::WindowModal);
    // Named for what it is: a screen reader says the sheet's name as it opens.
    setWindowTitle(sheet_->windowTitle());
    // The title is copied once above and followed from here on, since the view can change it while
    // the dialog is open.
    connect(sheet_, &QWidget::windowTitleChanged, this, &QWidget::setWindowTitle);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(sheet_);
    resize(sheet_->sizeHint());
    kvFitSheetToWindow(this, sheet_->sizeHint().height());
}

void CleanupSheetDialog::reject()
{
    // Escape and the title bar's close come here; the cleanup feature decides, and nothing goes while moving.
    if (sheet_->isExecuting()) return;
    // QDialog::reject() is not called, so the dialog stays up. The signal leads to
    // closeCleanupSheet() in the binding, and refreshSheet() hides the dialog once the model has
    // no sheet.
    emit dismissRequested();
}

CleanupBinding::CleanupBinding(CleanupFeature& cleanup, FeedbackFeature& feedback, WorkspaceFeature& workspace,
                               QMainWindow& window, std::shared_ptr<Clock> clock,
                               std::shared_ptr<TimerFactory> timers, std::function<void()> openFreeSpace)
    : QObject(&window), cleanup_(cleanup), feedback_(feedback), workspace_(workspace), window_(window), clock_(std::move(clock)), timers_(std::move(timers)),
      openFreeSpace_(std::move(openFreeSpace)),
      undoStack_(new QUndoStack(this)), undoAction_(new QAction(&window))
{
    setObjectName(QStringLiteral("cleanup-binding"));
    undoStack_->setObjectName(QStringLiteral("window-undo-stack"));

    // The window's Undo: the latest move to the Trash that can still come back.
    undoAction_->setObjectName(QStringLiteral("undo-move-to-trash"));
    undoAction_->setShortcut(QKeySequence::Undo);
    undoAction_->setShortcutContext(Qt::WindowShortcut);
    window.addAction(undoAction_);
    // Undo needs both an entry on the stack and a model that can put items back now. With a move
    // on the stack while canPutBack() is false, the text still names the move but the action is
    // disabled.
    auto refreshUndo = [this] {
        undoAction_->setText(undoStack_->canUndo() ? tr("Undo %1").arg(undoStack_->undoText()) : tr("Undo"));
        undoAction_->setEnabled(undoStack_->canUndo() && cleanup_.canPutBack());
    };
    connect(undoStack_, &QUndoStack::canUndoChanged, this, refreshUndo);
    connect(undoStack_, &QUndoStack::undoTextChanged, this, refreshUndo);
    // canPutBack() has no signal of its own here, so it is read again when one of these three
    // flags changes. If it comes to depend on anything else, that needs a connection too, both
    // here and for refreshToast below.
    connect(&cleanup, &CleanupFeature::isPuttingBackChanged, this, refreshUndo);
    connect(&cleanup, &CleanupFeature::isEmptyingTrashChanged, this, refreshUndo);
    connect(&cleanup, &CleanupFeature::isExecutingChanged, this, refreshUndo);
    refreshUndo();
    const auto spent = [this](const QStringList& ids) { return isSpent(ids); };
    connect(undoAction_, &QAction::triggered, this, [this, spent] {
        if (cleanup_.canPutBack()) overlay_->undoLatestMove(spent);
    });

    overlay_ = new ToastOverlay(timers_, undoStack_, detailColumn(window));
    overlay_->attachTo(detailColumn(window));
    // A stacked widget raises the page it switches to, which would cover the overlay, so the
    // overlay is raised again after each switch.
    if (auto* pages = qobject_cast<QStackedWidget*>(detailColumn(window)))
        connect(pages, &QStackedWidget::currentChanged, overlay_, &QWidget::raise);
    auto refreshToast = [this] {
        overlay_->setToast(feedback_.toast());
        overlay_->setPutBackBlocked(!cleanup_.canPutBack());
    };
    connect(&feedback, &FeedbackFeature::toastChanged, this, refreshToast);
    connect(&cleanup, &CleanupFeature::isPuttingBackChanged, this, refreshToast);
    connect(&cleanup, &CleanupFeature::isEmptyingTrashChanged, this, refreshToast);
    connect(&cleanup, &CleanupFeature::isExecutingChanged, this, refreshToast);
    refreshToast();
    // Put Back takes only receipts that can still be restored and does nothing when none is left.
    // Show in Trash below takes every receipt it can find, restorable or not.
    connect(overlay_, &ToastOverlay::putBackRequested, this, [this](const QStringList& ids) {
        if (const auto receipts = current(ids, true); !receipts.empty()) cleanup_.putBack(receipts);
    });
    connect(overlay_, &ToastOverlay::showInTrashRequested, this,
            [this](const QStringList& ids) { cleanup_.showInTrash(current(ids, false)); });
    connect(overlay_, &ToastOverlay::dismissRequested, this,
            [this](const QString& id) { feedback_.dismissToast(id.toStdString()); });
    // Unlike Put Back, undo looks in the history alone and never falls back on the toast's copies.
    connect(overlay_, &ToastOverlay::undoRequested, this, [this](const QStringList& ids) {
        // Read again now: a receipt put back, emptied or overtaken since never comes back from here.
        const auto receipts = restorableReceipts(
            [&] {
                std::vector<std::string> list;
                for (const auto& id : ids) list.push_back(id.toStdString());
                return list;
            }(),
            cleanup_.receipts());
        if (!receipts.empty()) cleanup_.putBack(receipts);
    });
    // Items can also come back without undo, through the toast's Put Back. Dropping spent moves
    // whenever receipts change keeps Undo from offering a move with nothing left to restore.
    connect(&cleanup, &CleanupFeature::receiptsChanged, this, [this, spent] { overlay_->dropSpentMoves(spent); });

    // The binding owns the guard, and Qt removes an event filter by itself when the filter object
    // is destroyed.
    window.installEventFilter(new WindowCloseGuard(cleanup, this));
    connect(&cleanup, &CleanupFeature::putBackQuestionChanged, this, &CleanupBinding::refreshPutBackQuestion);

    connect(&cleanup, &CleanupFeature::cleanupSheetChanged, this, &CleanupBinding::refreshSheet);
    connect(&cleanup, &CleanupFeature::isPuttingBackChanged, this, &CleanupBinding::refreshSheetState);
    connect(&cleanup, &CleanupFeature::isExecutingChanged, this, &CleanupBinding::refreshSheetState);
    connect(&cleanup, &CleanupFeature::executionProgressChanged, this,
            &CleanupBinding::refreshSheetState);
    connect(&workspace, &WorkspaceFeature::snapshotChanged, this, &CleanupBinding::refreshSummary);
    // Picks up a sheet the model already held before the signals were connected.
    refreshSheet();
}

// Shows the model's question as an alert, or takes the alert down when the question is gone. The
// answer is read in the finished handler, so a button, Escape and a programmatic close all end
// there, and whatever is not the accept button answers false.
void CleanupBinding::refreshPutBackQuestion()
{
    const auto& question = cleanup_.putBackQuestion();
    if (!question) {
        if (question_) question_->done(QDialog::Rejected);
        return;
    }
    if (question_) question_->deleteLater();
    question_ = new KVAlert(QString::fromStdString(question->title), &window_);
    question_->setObjectName(QStringLiteral("put-back-question"));
    // The alert deletes itself once closed, and question_, being a QPointer, then turns null, so
    // later checks never touch a dead widget.
    question_->setAttribute(Qt::WA_DeleteOnClose);
    question_->setWindowModality(Qt::WindowModal);
    question_->setText(QString::fromStdString(question->headline));
    question_->setInformativeText(QString::fromStdString(question->message));
    // Keeping it in the Trash is what Return does: the folder now there may not be the user's own.
    question_->addButton(QString::fromStdString(question->decline), KVAlert::Role::cancel, true)
        ->setObjectName(QStringLiteral("put-back-question-keep"));
    auto* accept = question_->addButton(QString::fromStdString(question->accept), KVAlert::Role::action);
    accept->setObjectName(QStringLiteral("put-back-question-accept"));
    // Lets the handler tell whether it still speaks for the current alert. If a second question
    // has replaced this one, question_ points elsewhere and the old alert must not answer the new
    // question.
    QPointer<KVAlert> asked = question_;
    connect(question_, &QDialog::finished, this, [this, asked, accept] {
        // Closed because the model dropped the question: nothing to answer.
        if (!cleanup_.putBackQuestion() || asked != question_) return;
        cleanup_.answerPutBackQuestion(asked->clickedButton() == accept);
    });
    question_->open();
}

// A move is spent only when none of its receipts can be restored: with three ids of which one is
// still restorable, the move stays available.
bool CleanupBinding::isSpent(const QStringList& receiptIDs) const
{
    std::vector<std::string> ids;
    for (const auto& id : receiptIDs) ids.push_back(id.toStdString());
    return restorableReceipts(ids, cleanup_.receipts()).empty();
}

// The source is chosen for each id separately: for ids a and b with only a in the history, a comes
// from there and b from the toast. The result keeps the order of the ids and leaves out those
// found in neither place.
std::vector<records::CleanupReceipt> CleanupBinding::current(const QStringList& receiptIDs,
                                                                 bool restorableOnly) const
{
    const auto& history = cleanup_.receipts();
    const auto& toast = feedback_.toast();
    std::vector<records::CleanupReceipt> result;
    for (const auto& id : receiptIDs) {
        const auto matches = [&](const records::CleanupReceipt& receipt) { return receipt.id == id.toStdString(); };
        const records::CleanupReceipt* found = nullptr;
        if (auto it = std::find_if(history.begin(), history.end(), matches); it != history.end()) found = &*it;
        else if (toast)
            if (auto copy = std::find_if(toast->receipts.begin(), toast->receipts.end(), matches);
                copy != toast->receipts.end())
                found = &*copy;
        // The filter runs after the source is chosen. A receipt the history holds as no longer
        // restorable is dropped, and an older copy in the toast that still looks restorable cannot
        // take its place.
        if (found && (!restorableOnly || canPutBack(*found))) result.push_back(*found);
    }
    return result;
}

// Brings the dialog in line with the model in three cases: no sheet takes it down, a sheet with
// another id replaces it, and the same id updates it in place, as when a review turns into its
// results.
void CleanupBinding::refreshSheet()
{
    const auto& sheet = cleanup_.cleanupSheet();
    if (!sheet) {
        if (dialog_) {
            dialog_->hide();
            // This can run inside a signal sent by the dialog itself, so deletion waits for the
            // event loop. The pointer is cleared by hand because a QPointer turns null only at the
            // actual deletion.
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
        // Copied by value, so a request from this dialog names the review it was built for even if
        // the model has since moved on to another.
        const std::string id = sheet->id;
        auto close = [this, id] { cleanup_.closeCleanupSheet(id); };
        connect(dialog_, &CleanupSheetDialog::dismissRequested, this, close);
        connect(view, &ReviewCleanupView::closeRequested, this, close);
        connect(view, &ReviewCleanupView::confirmRequested, this, &CleanupBinding::confirm);
        connect(view, &ReviewCleanupView::reviewAgainRequested, this, [this] { cleanup_.reviewAgain(); });
        // The results sheet makes way for Free Space Now, which frees room before anything needs a receipt.
        connect(view, &ReviewCleanupView::freeSpaceRequested, this, [this, close] {
            close();
            // The callback is empty by default; the press then only closes the sheet.
            if (openFreeSpace_) openFreeSpace_();
        });
        connect(view, &ReviewCleanupView::renewReviewRequested, this, [this, id] { cleanup_.renewCleanupReview(id); });
        // Must run as soon as the dialog exists: it hands over the review id that the check above
        // compares. Without it the next refresh would see a mismatch and build the dialog anew.
        refreshSummary();
    }
    dialog_->sheet()->setResults(sheet->results);
    refreshSheetState();
    // Shown last, when results and state are already set, so the first paint is complete.
    if (!dialog_->isVisible()) dialog_->show();
}

void CleanupBinding::refreshSummary()
{
    const auto& sheet = cleanup_.cleanupSheet();
    // Workspace snapshots also change while no sheet is open, and then there is nothing to
    // summarise.
    if (!dialog_ || !sheet) return;
    dialog_->sheet()->setReview(
        sheet->id, CleanupTrustSummary(sheet->review, workspace_.snapshot().usageByID, cleanup_.home().path()));
}

void CleanupBinding::refreshSheetState()
{
    if (!dialog_) return;
    auto* view = dialog_->sheet();
    // Either flag alone shows the moving state. Right after the confirm press isApplying_ is true
    // while the model may not be executing yet, and without it the sheet would accept input in
    // that gap.
    view->setExecuting(isApplying_ || cleanup_.isExecuting());
    const auto& progress = cleanup_.executionProgress();
    // Three of ten items done arrives as the pair (3, 10); no progress in the model clears the
    // view's.
    view->setProgress(progress ? std::optional(std::pair(progress->completed, progress->total)) : std::nullopt);
    view->setPuttingBack(cleanup_.isPuttingBack());
}

// Starts the run once, ignoring further presses until it ends. The flag is reset only in the
// callback given to executeCurrentReview(), so that callback has to be called on failure too, or
// the sheet would stay in its moving state.
void CleanupBinding::confirm()
{
    if (isApplying_) return;
    isApplying_ = true;
    refreshSheetState();
    // One turn of the event loop first, so the moving state is drawn before the run starts.
    QPointer<CleanupBinding> self(this);
    QTimer::singleShot(0, this, [self] {
        if (!self) return;
        // The model holds this callback and may call it after the window and the binding are gone,
        // hence the second check of self.
        self->cleanup_.executeCurrentReview([self] {
            if (!self) return;
            self->isApplying_ = false;
            self->refreshSheetState();
        });
    });
}

CleanupBinding* installCleanupBinding(CleanupFeature& cleanup, FeedbackFeature& feedback,
                                      WorkspaceFeature& workspace, QMainWindow& window, std::shared_ptr<Clock> clock,
                                      std::shared_ptr<TimerFactory> timers, std::function<void()> openFreeSpace)
{
    // The window owns the binding through Qt's parent link, so callers may keep the pointer but
    // must not delete it.
    return new CleanupBinding(cleanup, feedback, workspace, window, std::move(clock), std::move(timers),
                              std::move(openFreeSpace));
}

void installCleanupBinding(const AppFeatures& features, QMainWindow& window)
{
    // The lambda refers to the relief feature by reference, so that feature has to outlive the
    // window's binding, just like the three features the binding refers to.
    installCleanupBinding(features.cleanup, features.feedback, features.workspace, window, features.clock,
                          features.timers, [&relief = features.relief] { relief.openRelief(); });
}

} // namespace korvane::desktop
