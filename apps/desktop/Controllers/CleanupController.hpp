#pragma once

#include "Controllers/BackgroundWork.hpp"
#include "Controllers/ReceiptWriting.hpp"
#include "Presentation/CleanupReview.hpp"
#include "Services/Clock.hpp"

#include "korvane/records/ProjectRecord.hpp"
#include "korvane/safety/GitTrackingProviding.hpp"
#include "korvane/safety/ProcessUsageDetector.hpp"

#include <QFuture>
#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// Candidate folders done so far over a whole review.
struct CleanupProgress {
    int completed = 0;
    int total = 0;
    bool operator==(const CleanupProgress&) const = default;
};

// What the cleanup controller works with; each absent one is the production one.
struct CleanupDependencies {
    std::shared_ptr<Clock> clock;
    // Where planning and execution run; the global pool when absent.
    QThreadPool* pool = nullptr;
    std::function<safety::ProcessUsageDetector()> usageDetector;
    std::function<std::shared_ptr<const safety::GitTrackingProviding>()> gitTracking;
};

// Turns a selection of projects into a review of fingerprinted plans, and runs a confirmed
// review into the Trash with one receipt per project. Lives on the main thread.
class CleanupController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isBuildingCleanupReview READ isBuildingCleanupReview NOTIFY isBuildingCleanupReviewChanged)
    Q_PROPERTY(bool isExecuting READ isExecuting NOTIFY isExecutingChanged)

public:
    struct Event {
        enum class Kind { preparing, prepared, historyUnavailable };
        Kind kind = Kind::preparing;
        // preparing: the distinct projects of the build.
        int projectCount = 0;
        // prepared: the newest build's whole result.
        std::optional<CleanupPlanBuildResult> result;
        // historyUnavailable: the history's remembered failure.
        std::string reason;
    };

    using Dependencies = CleanupDependencies;

    // `history` must outlive the controller.
    explicit CleanupController(CleanupHistory& history, Dependencies dependencies = {}, QObject* parent = nullptr);
    // Waits for an execution that is moving folders: nothing stops one half-way.
    ~CleanupController() override;

    const std::optional<CleanupReview>& currentReview() const { return currentReview_; }
    // The application model clears it when the user closes the matching review sheet.
    void setCurrentReview(std::optional<CleanupReview> review);
    const std::optional<CleanupProgress>& executionProgress() const { return executionProgress_; }
    bool isBuildingCleanupReview() const { return isBuildingCleanupReview_; }
    bool isExecuting() const { return isExecuting_; }

    // Builds a review of the projects (duplicates by id dropped, ordered by repository name).
    // A newer request supersedes this one, whose answer is then dropped.
    void buildPlans(const std::vector<records::ProjectRecord>& projects, records::CleanupMode mode);

    // Runs the current review. Returns false at once, with nothing sent, when there is no review
    // or one is already executing; otherwise `done` gets the outcome later, or nothing when the
    // history turned out to be unavailable.
    bool executeCurrentReview(std::function<void(std::optional<CleanupReviewOutcome>)> done = {});

    // Blocks until a running execution has finished (for quitting).
    void waitForExecution();

    static constexpr const char* receiptStaysOpen = "The receipt stays open in History.";

signals:
    // What a review or a run did, on the main thread, as it happens.
    void cleanupEvent(const korvane::desktop::CleanupController::Event& event);
    void currentReviewChanged();
    void executionProgressChanged();
    void isBuildingCleanupReviewChanged();
    void isExecutingChanged();

private:
    struct Build {
        std::atomic<bool> cancelled = false;
    };

    void send(const Event& event);
    void setBuilding(bool value);
    void setExecuting(bool value);
    void setExecutionProgress(std::optional<CleanupProgress> progress);
    void runReview(CleanupReview review, std::function<void(std::optional<CleanupReviewOutcome>)> done);

    CleanupHistory& history_;
    Dependencies dependencies_;
    std::optional<CleanupReview> currentReview_;
    bool isBuildingCleanupReview_ = false;
    std::optional<CleanupProgress> executionProgress_;
    bool isExecuting_ = false;
    RequestGeneration buildRequests_;
    std::shared_ptr<Build> currentBuild_;
    QFuture<void> execution_;
};

} // namespace korvane::desktop
