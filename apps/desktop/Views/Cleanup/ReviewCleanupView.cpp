/*
 * Switches between the review form and the results of a run, and turns buttons, keys and window
 * closing into signals for its owner. Requests test isExecuting_ first and are dropped while it is
 * set. The form's footer is rebuilt by refreshFooter() from the stored state and the clock, so the
 * expiry timer has nothing to do but call it.
 */
#include "Views/Cleanup/ReviewCleanupView.hpp"

#include "Views/Cleanup/CleanupResultsView.hpp"
#include "Views/Cleanup/ReviewForm.hpp"
#include "Views/DesignSystem/KVButton.hpp"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QStackedLayout>

namespace korvane::desktop {

ReviewCleanupView::ReviewCleanupView(std::shared_ptr<Clock> clock, std::shared_ptr<TimerFactory> timers,
                                     ActivityCalendar calendar, QWidget* parent)
    : QWidget(parent), clock_(std::move(clock)), timers_(std::move(timers)), stack_(new QStackedLayout(this)),
      form_(new ReviewForm(std::move(calendar), this)), resultsView_(new CleanupResultsView(this))
{
    setObjectName(QStringLiteral("cleanup-sheet"));
    stack_->setContentsMargins(0, 0, 0, 0);
    stack_->addWidget(form_);
    stack_->addWidget(resultsView_);
    setMinimumSize(620, 420);
    // The keys reach it from the control that has the focus; the sheet itself is no stop.
    setFocusPolicy(Qt::NoFocus);
    refreshName();

    connect(form_, &ReviewForm::cancelClicked, this, [this] {
        if (!isExecuting_) emit closeRequested();
    });
    connect(form_, &ReviewForm::confirmClicked, this, [this] {
        if (isExecuting_) return;
        // Locked before the signal goes out, so a second press stops at the check above. The owner
        // has to unlock the view with setExecuting(false) when the run ends.
        setExecuting(true);
        emit confirmRequested();
    });
    connect(form_, &ReviewForm::renewClicked, this, [this] {
        if (!isExecuting_) emit renewReviewRequested();
    });
    connect(resultsView_, &CleanupResultsView::closeClicked, this, [this] {
        if (!isExecuting_) emit closeRequested();
    });
    connect(resultsView_, &CleanupResultsView::reviewAgainClicked, this, [this] {
        if (!isExecuting_) emit reviewAgainRequested();
    });
    connect(resultsView_, &CleanupResultsView::freeSpaceClicked, this, [this] {
        if (!isExecuting_) emit freeSpaceRequested();
    });
}

ReviewCleanupView::~ReviewCleanupView()
{
    // The window may outlive this view or go first; in the second case the QPointer is null.
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
}

void ReviewCleanupView::setReview(const std::string& reviewID, const CleanupTrustSummary& summary)
{
    // True only for a repeated id with a summary already held, which tells the form that this is
    // an update. Calls with "a", "a" and "b" give false, true and false.
    const bool sameReview = reviewID == reviewID_ && summary_.has_value();
    reviewID_ = reviewID;
    summary_ = summary;
    form_->setSummary(summary, sameReview);
    scheduleExpiry();
    refreshFooter();
}

// Without a value the form comes back, and the results view keeps its last contents out of sight.
void ReviewCleanupView::setResults(std::optional<CleanupResults> results)
{
    results_ = std::move(results);
    if (results_) resultsView_->setResults(*results_);
    stack_->setCurrentWidget(results_ ? static_cast<QWidget*>(resultsView_) : form_);
    resultsView_->closeButton()->setEnabled(!isExecuting_);
    refreshName();
}

void ReviewCleanupView::refreshName()
{
    const QString name = QString::fromUtf8(results_ ? ResultsSheetPresentation::sheetName : ReviewSheetPresentation::sheetName);
    setWindowTitle(name);
    setAccessibleName(name);
}

void ReviewCleanupView::setExecuting(bool isExecuting)
{
    // The owner may repeat a value, as it does after a confirmation for which the view has already
    // locked itself.
    if (isExecuting_ == isExecuting) return;
    isExecuting_ = isExecuting;
    resultsView_->closeButton()->setEnabled(!isExecuting_);
    refreshFooter();
}

void ReviewCleanupView::setProgress(std::optional<std::pair<int, int>> completedAndTotal)
{
    progress_ = completedAndTotal;
    refreshFooter();
}

void ReviewCleanupView::setPuttingBack(bool isPuttingBack)
{
    isPuttingBack_ = isPuttingBack;
    refreshFooter();
}

void ReviewCleanupView::refreshFooter()
{
    form_->setFooter(isExecuting_, progress_, isPuttingBack_, clock_->now());
}

void ReviewCleanupView::scheduleExpiry()
{
    // Drops the timer of the previous summary first. A review that has no expiry or has already
    // expired gets none; in setReview() the footer refresh that follows sees the passed time
    // itself. With 90 seconds left, one shot is set for 90 seconds.
    expiry_.reset();
    if (!summary_ || !summary_->expiresAt) return;
    const double left = summary_->expiresAt->secondsSinceReferenceDate - clock_->now().secondsSinceReferenceDate;
    if (left <= 0) return;
    // The button turns into "Review Again" the moment the plans would be refused.
    expiry_ = timers_->singleShot(left, this, [this] { refreshFooter(); });
}

void ReviewCleanupView::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Escape:
        // Nothing dismisses the sheet while folders move.
        if (!isExecuting_) emit closeRequested();
        // Accepted even when nothing is emitted: otherwise the key would travel up to the parent,
        // and a QDialog answers Escape with reject().
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // Return presses the button the keyboard is on, as on the desktop. Elsewhere it reviews
        // again, but never moves: folders go only once the user has put the keyboard on the button.
        // The window's own focus: the key came to it, active or not.
        auto* focused = qobject_cast<QAbstractButton*>(window()->focusWidget());
        if (focused && isAncestorOf(focused) && focused->isVisible()) {
            if (focused->isEnabled()) focused->click();
            event->accept();
            return;
        }
        // On the form, the confirm button counts only while it would renew the review. Otherwise
        // the pointer is null and Return is swallowed without effect.
        KVButton* button = results_ ? resultsView_->reviewAgainButton()
                           : form_->confirmRenewsReview() ? form_->confirmButton()
                                                          : nullptr;
        if (button && button->isEnabled()) button->click();
        event->accept();
        return;
    }
    default: break;
    }
    QWidget::keyPressEvent(event);
}

void ReviewCleanupView::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    watchWindow();
    // The keyboard starts on what the review shows, its rows, so Return after opening it moves
    // nothing; the results start on their main button.
    const QWidget* focused = QApplication::focusWidget();
    if (!focused || !isAncestorOf(focused)) {
        QWidget* start = nullptr;
        if (results_) {
            start = resultsView_->reviewAgainButton();
            if (!start->isEnabled()) start = resultsView_->closeButton();
        } else {
            start = form_->whatChanges();
            // Rows that are missing, hidden, disabled or out of the Tab order cannot take the
            // focus; Cancel does then, which moves nothing either.
            if (!start || !start->isVisibleTo(this) || !start->isEnabled() || !(start->focusPolicy() & Qt::TabFocus))
                start = form_->cancelButton();
        }
        start->setFocus(Qt::OtherFocusReason);
    }
}

// Called on each show, as the view may have been put in another window since; the old window then
// loses its filter. A view that is itself the window needs none, because closeEvent() sees its
// close.
void ReviewCleanupView::watchWindow()
{
    QWidget* top = window();
    if (top == this || top == watchedWindow_) return;
    if (watchedWindow_) watchedWindow_->removeEventFilter(this);
    watchedWindow_ = top;
    top->installEventFilter(this);
}

bool ReviewCleanupView::windowMayClose()
{
    if (isExecuting_) return false;
    emit closeRequested();
    return true;
}

bool ReviewCleanupView::eventFilter(QObject* watched, QEvent* event)
{
    // The order of the tests matters: windowMayClose() emits closeRequested(), so it must run only
    // for a close of the watched window while the view is visible. A close that may go on is
    // passed to the window.
    if (watched == watchedWindow_ && event->type() == QEvent::Close && isVisible() && !windowMayClose()) {
        event->ignore();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void ReviewCleanupView::closeEvent(QCloseEvent* event)
{
    if (windowMayClose()) event->accept();
    else event->ignore();
}

} // namespace korvane::desktop
