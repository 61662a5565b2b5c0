// Executing a confirmed review and moving the cleanup sheet along.
#include "App/AppModel.hpp"

#include "Models/DisplayFunctions.hpp"

namespace korvane::desktop {

// Both ways to end without an outcome, a run that does not start and a callback with an empty one,
// go through noOutcome, so done is called there too. It is dropped only when the model is gone.
void AppModel::executeCurrentReview(std::function<void()> done)
{
    // Taken before the run, because by the time finishExecution compares it the current review may
    // be another one or none.
    const auto reviewID = cleanup_->currentReview() ? cleanup_->currentReview()->id() : std::string();
    QPointer<AppModel> self(this);
    auto noOutcome = [self, done] {
        if (!self) return;
        // Refused because another execution runs: nothing changes.
        if (!self->cleanup_->isExecuting()) {
            self->setCleanupSheet(std::nullopt);
            self->cleanup_->setCurrentReview(std::nullopt);
        }
        if (done) done();
    };
    const bool started = cleanup_->executeCurrentReview([self, reviewID, done, noOutcome](auto outcome) {
        if (!self) return;
        if (!outcome) {
            noOutcome();
            return;
        }
        self->finishExecution(reviewID, *outcome, done);
    });
    if (!started) noOutcome();
}

// The order matters: receipts are reloaded, then the disk state, and only then are the sheet,
// toast and announcement settled and done called. The model can go away between these steps, so
// each callback checks self first.
void AppModel::finishExecution(const std::string& reviewID, const CleanupReviewOutcome& outcome,
                               std::function<void()> done)
{
    QPointer<AppModel> self(this);
    history_->reloadReceipts([self, reviewID, outcome, done] {
        if (!self) return;
        self->refreshDiskState([self, reviewID, outcome, done] {
            if (!self) return;
            const auto receipts = outcome.receipts();
            const bool listsPaths =
                std::any_of(receipts.begin(), receipts.end(), [](const auto& receipt) { return !receipt.paths.empty(); });
            // One receipt with paths is enough to scan the projects again; if none lists any, the
            // project list stays as it is.
            if (listsPaths) self->scanner_->scan();

            const CleanupResults results(outcome, self->home_.path());
            std::uint64_t movedBytes = 0;
            // Adds up the estimates stored in the receipts, not a measured gain: receipts of 300
            // and 200 bytes are announced as 500.
            for (const auto& receipt : results.movedReceipts) movedBytes += receipt.estimatedBytes;
            const auto movedAnnouncement = "Moved " + byteText(movedBytes) + " to the Trash.";

            // Only the sheet of this very review turns into its results; the user may have closed it,
            // or opened another review, while the receipts were reloaded.
            const bool sheetShowsThisReview = self->cleanupSheet_ && self->cleanupSheet_->id == reviewID;
            if (results.needsAttention()) {
                if (sheetShowsThisReview) {
                    auto sheet = *self->cleanupSheet_;
                    sheet.results = results;
                    self->setCleanupSheet(std::move(sheet));
                } else if (auto toast = CleanupToast::moved(results.movedReceipts)) {
                    // With no sheet left to show the results, the moved folders still get their Put Back.
                    toast->subtitle = toast->subtitle.value_or("") + "\n" + needsAttentionLine;
                    self->setToast(std::move(toast));
                    self->announce(movedAnnouncement);
                }
            } else {
                if (self->cleanupSheet_) self->setCleanupSheet(std::nullopt);
                self->setToast(CleanupToast::moved(results.movedReceipts));
                if (!results.movedReceipts.empty()) self->announce(movedAnnouncement);
            }
            if (done) done();
        });
    });
}

// A close with the id of a sheet already replaced does nothing, nor does one during execution. If
// the sheet was showing results, the toast for the moved folders comes now, because
// finishExecution shows none when it fills the sheet.
void AppModel::closeCleanupSheet(const std::string& id)
{
    if (cleanup_->isExecuting()) return;
    if (!cleanupSheet_ || cleanupSheet_->id != id) return;
    const bool matchesReview = cleanup_->currentReview() && cleanup_->currentReview()->id() == id;
    // Copied before the sheet is cleared, since its results are still read below.
    const auto closed = *cleanupSheet_;
    setCleanupSheet(std::nullopt);
    if (matchesReview) cleanup_->setCurrentReview(std::nullopt);
    const auto moved = closed.results ? closed.results->movedReceipts : std::vector<models::CleanupReceipt>{};
    if (auto toast = CleanupToast::moved(moved)) setToast(std::move(toast));
}

// Needs a sheet with results. The projects to retry are collected before that sheet is cleared,
// because the list comes from its results.
void AppModel::reviewAgain()
{
    if (cleanup_->isExecuting()) return;
    if (!cleanupSheet_ || !cleanupSheet_->results) return;
    std::vector<models::ProjectRecord> projects;
    for (const auto& kept : cleanupSheet_->results->retryProjects()) {
        const auto& scanned = scanner_->projects();
        auto latest = std::find_if(scanned.begin(), scanned.end(), [&](const auto& p) { return p.id == kept.id; });
        // The scanner's record may be newer, so it wins. With two projects kept and one no longer
        // listed, both still go into the new review, the second with its old record.
        projects.push_back(latest != scanned.end() ? *latest : kept);
    }
    setCleanupSheet(std::nullopt);
    cleanup_->setCurrentReview(std::nullopt);
    if (!projects.empty()) cleanup_->buildPlans(projects, models::CleanupMode::trash);
}

// Unlike reviewAgain this needs no results: it takes every item of the open review, refreshed from
// the scanner where it still lists the project.
void AppModel::renewCleanupReview(const std::string& id)
{
    if (cleanup_->isExecuting()) return;
    if (!cleanupSheet_ || cleanupSheet_->id != id) return;
    std::vector<models::ProjectRecord> projects;
    const auto& scanned = scanner_->projects();
    for (const auto& item : cleanupSheet_->review.items) {
        auto latest = std::find_if(scanned.begin(), scanned.end(), [&](const auto& p) { return p.id == item.project.id; });
        projects.push_back(latest != scanned.end() ? *latest : item.project);
    }
    setCleanupSheet(std::nullopt);
    cleanup_->setCurrentReview(std::nullopt);
    if (!projects.empty()) cleanup_->buildPlans(projects, models::CleanupMode::trash);
}

} // namespace korvane::desktop
