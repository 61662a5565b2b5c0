#pragma once

#include "Presentation/CleanupResults.hpp"
#include "Presentation/CleanupTrustSummary.hpp"
#include "Presentation/ReceiptPresentation.hpp"
#include "Services/Clock.hpp"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <utility>

class QStackedLayout;

namespace korvane::desktop {

class CleanupResultsView;
class ReviewForm;

// The cleanup sheet: the review form, or the results once a run needs attention. Shows what it
// is given and reports what the user asks; nothing dismisses it while a cleanup executes
// (Cancel is disabled, Escape and the window's close are ignored).
class ReviewCleanupView : public QWidget {
    Q_OBJECT

public:
    // `clock` and `timers` tell when the review expires; `calendar` writes its time.
    ReviewCleanupView(std::shared_ptr<Clock> clock, std::shared_ptr<TimerFactory> timers, ActivityCalendar calendar = {},
                      QWidget* parent = nullptr);
    ~ReviewCleanupView() override;

    void setReview(const std::string& reviewID, const CleanupTrustSummary& summary);
    void setResults(std::optional<CleanupResults> results);
    // While true the sheet cannot be dismissed. The sheet sets it itself the moment the user
    // confirms, so nothing is enabled between the press and the start of the run.
    void setExecuting(bool isExecuting);
    void setProgress(std::optional<std::pair<int, int>> completedAndTotal);
    void setPuttingBack(bool isPuttingBack);

    const std::string& reviewID() const { return reviewID_; }
    bool isExecuting() const { return isExecuting_; }
    bool showsResults() const { return results_.has_value(); }
    ReviewForm* form() const { return form_; }
    CleanupResultsView* resultsView() const { return resultsView_; }

    QSize sizeHint() const override { return {680, 720}; }
    QSize minimumSizeHint() const override { return {620, 420}; }

signals:
    void confirmRequested();
    // Cancel, Close, Escape or the window's close while nothing executes.
    void closeRequested();
    // The review expired before it was confirmed: prepare a fresh one of the same projects.
    void renewReviewRequested();
    // The results' Review Again.
    void reviewAgainRequested();
    // The results' Free Space Now, offered when a receipt could not be written for a full disk.
    void freeSpaceRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void refreshFooter();
    void refreshName();
    void scheduleExpiry();
    void watchWindow();
    // Whether the window's close may go on; asks to close the sheet when it may.
    bool windowMayClose();

    std::shared_ptr<Clock> clock_;
    std::shared_ptr<TimerFactory> timers_;
    std::unique_ptr<Timer> expiry_;
    std::string reviewID_;
    std::optional<CleanupTrustSummary> summary_;
    std::optional<CleanupResults> results_;
    bool isExecuting_ = false;
    bool isPuttingBack_ = false;
    std::optional<std::pair<int, int>> progress_;
    QStackedLayout* stack_;
    ReviewForm* form_;
    CleanupResultsView* resultsView_;
    QPointer<QWidget> watchedWindow_;
};

} // namespace korvane::desktop
