// Executing a confirmed review and moving the cleanup sheet along, Put Back, Show in Trash, and
// Korvane's own items in the Trash.
#include "App/CleanupFeature.hpp"

#include "App/FeedbackFeature.hpp"
#include "Controllers/DeveloperDataController.hpp"
#include "Controllers/HistoryStore.hpp"
#include "Controllers/ScanController.hpp"
#include "Controllers/WorkspaceActions.hpp"

#include "Controllers/DiskState.hpp"
#include "Controllers/KorvaneTrash.hpp"
#include "Models/DisplayFunctions.hpp"

#include "korvane/safety/TrashRestorer.hpp"

#include <QDesktopServices>
#include <QPointer>
#include <QUrl>

#include <algorithm>

namespace korvane::desktop {

namespace {

// Keeps the order of the blocked projects, one message each; an empty list gives an empty list,
// which joins to no text.
std::vector<std::string> messages(const std::vector<BlockedProject>& blocked)
{
    std::vector<std::string> out;
    for (const auto& project : blocked) out.push_back(project.message());
    return out;
}

} // namespace

// Passes the controllers' signals on as this object's own, so views need to watch only this
// feature. A finished Put Back is handled here instead, because its toast, question and busy flag
// belong to this class.
CleanupFeature::CleanupFeature(Dependencies dependencies, QObject* parent) : QObject(parent), d_(std::move(dependencies))
{
    auto& cleanup = d_.cleanup;
    connect(&cleanup, &CleanupController::isExecutingChanged, this, &CleanupFeature::isExecutingChanged);
    connect(&cleanup, &CleanupController::executionProgressChanged, this, &CleanupFeature::executionProgressChanged);
    connect(&cleanup, &CleanupController::isBuildingCleanupReviewChanged, this,
            &CleanupFeature::isBuildingCleanupReviewChanged);
    connect(&d_.putBack, &PutBackController::finished, this, &CleanupFeature::finishPutBack);
    connect(&d_.history, &HistoryStore::receiptsChanged, this, &CleanupFeature::receiptsChanged);
    connect(&d_.history, &HistoryStore::problemChanged, this, &CleanupFeature::historyProblemChanged);
    connect(&d_.diskState, &DiskState::changed, this, [this] {
        // DiskState reports every kind of change through one signal. Comparing with the last
        // announced figure keeps trashedBytesChanged to real changes of that figure.
        if (trashedBytes() == announcedTrashedBytes_) return;
        announcedTrashedBytes_ = trashedBytes();
        emit trashedBytesChanged();
    });
}

const std::vector<records::CleanupReceipt>& CleanupFeature::receipts() const { return d_.history.receipts(); }
const std::optional<std::string>& CleanupFeature::historyProblem() const { return d_.history.problem(); }
std::uint64_t CleanupFeature::trashedBytes() const { return d_.diskState.trashedBytes(); }

// Emits on every call, even when the sheet was already empty, unlike the two flag setters below,
// which stay silent when nothing changes.
void CleanupFeature::setCleanupSheet(std::optional<CleanupSheet> value)
{
    cleanupSheet_ = std::move(value);
    emit cleanupSheetChanged();
}

void CleanupFeature::setPuttingBack(bool value)
{
    if (isPuttingBack_ == value) return;
    isPuttingBack_ = value;
    emit isPuttingBackChanged();
}

void CleanupFeature::setEmptyingTrash(bool value)
{
    if (isEmptyingTrash_ == value) return;
    isEmptyingTrash_ = value;
    emit isEmptyingTrashChanged();
}

// Turns the cleanup controller's events into what the user sees: preparing clears the old error,
// prepared opens the sheet or explains why there is none, and historyUnavailable says why nothing
// will be changed.
void CleanupFeature::handle(const CleanupController::Event& event)
{
    auto& feedback = d_.feedback;
    using Kind = CleanupController::Event::Kind;
    switch (event.kind) {
    case Kind::preparing: feedback.setErrorMessage(std::nullopt); break;
    case Kind::prepared: {
        if (!event.result) break;
        const auto& result = *event.result;
        if (!result.failures.empty()) feedback.setErrorMessage(joined(result.failures, " "));
        if (!result.reviewItems.empty()) {
            // The sheet takes the review's id. finishExecution, closeCleanupSheet and
            // renewCleanupReview later compare that id to tell whether the sheet on screen is
            // still the one they were called for.
            if (const auto& review = d_.cleanup.currentReview())
                setCleanupSheet(CleanupSheet{review->id(), *review, std::nullopt});
            if (!result.blockedProjects.empty())
                feedback.setErrorMessage("Skipped some projects. " + joined(messages(result.blockedProjects), " ") +
                                         " The remaining projects are ready for review.");
        } else if (!result.blockedProjects.empty()) {
            // Nothing is left to review here, so no sheet opens and the messages of the blocked
            // projects stand alone.
            feedback.setErrorMessage(joined(messages(result.blockedProjects), " "));
        }
        break;
    }
    case Kind::historyUnavailable: {
        // The store's own message for a full disk carries its advice; inside the parentheses it
        // read as a sentence within a sentence.
        const bool forRoom = d_.history.unavailableForRoom();
        feedback.setErrorMessage("Korvane can't open its history database (" +
                                     (forRoom ? std::string("the disk that holds it is full") : event.reason) +
                                     "), so it won't change files without keeping a receipt." +
                                     (forRoom ? " Free some space, then try again." : ""),
                                 forRoom);
        break;
    }
    }
}

// Runs the current review and hands a finished outcome to finishExecution. Both a refused start
// and a run that ends without an outcome go through noOutcome. `done` is not called if this object
// is destroyed in the meantime.
void CleanupFeature::executeCurrentReview(std::function<void()> done)
{
    // Copied before the start, because the current review may have been replaced or cleared by the
    // time the outcome arrives.
    const auto reviewID = d_.cleanup.currentReview() ? d_.cleanup.currentReview()->id() : std::string();
    // The callbacks can outlive this object. QPointer turns null when it is destroyed, so each
    // callback checks it before touching any member.
    QPointer<CleanupFeature> self(this);
    auto noOutcome = [self, done] {
        if (!self) return;
        // Refused because another execution runs: nothing changes.
        if (!self->d_.cleanup.isExecuting()) {
            // With no execution running there is nothing left to show, so both the sheet and the
            // controller's review are dropped; clearing only one would leave them out of step.
            self->setCleanupSheet(std::nullopt);
            self->d_.cleanup.setCurrentReview(std::nullopt);
        }
        if (done) done();
    };
    const bool started = d_.cleanup.executeCurrentReview([self, reviewID, done, noOutcome](auto outcome) {
        if (!self) return;
        if (!outcome) {
            noOutcome();
            return;
        }
        self->finishExecution(reviewID, *outcome, done);
    });
    if (!started) noOutcome();
}

// Works in a fixed order: reload the receipts, refresh the disk state, then update the sheet and
// the toast. What the user sees at the end therefore matches the stored history and the new sizes.
// The lambdas copy the id and the outcome, since the references end with this call.
void CleanupFeature::finishExecution(const std::string& reviewID, const CleanupReviewOutcome& outcome,
                                     std::function<void()> done)
{
    QPointer<CleanupFeature> self(this);
    d_.history.reloadReceipts([self, reviewID, outcome, done] {
        if (!self) return;
        self->d_.diskState.refresh([self, reviewID, outcome, done] {
            if (!self) return;
            const auto receipts = outcome.receipts();
            const bool listsPaths =
                std::any_of(receipts.begin(), receipts.end(), [](const auto& receipt) { return !receipt.paths.empty(); });
            // A new scan is started only when at least one receipt lists a path; a run that
            // touched no folder leaves the scan results standing.
            if (listsPaths) self->d_.scanController.scan();

            const CleanupResults results(outcome, self->d_.home.path());
            std::uint64_t movedBytes = 0;
            // Only the moved receipts count towards the announced size: two of 1 GB and 2 GB are
            // announced as 3 GB, whatever else in the review failed.
            for (const auto& receipt : results.movedReceipts) movedBytes += receipt.estimatedBytes;
            const auto movedAnnouncement = "Moved " + byteText(movedBytes) + " to the Trash.";
            auto& feedback = self->d_.feedback;

            // Only the sheet of this very review turns into its results; the user may have closed it,
            // or opened another review, while the receipts were reloaded.
            const bool sheetShowsThisReview = self->cleanupSheet_ && self->cleanupSheet_->id == reviewID;
            if (results.needsAttention()) {
                if (sheetShowsThisReview) {
                    // Changes a copy and assigns it through the setter, so that
                    // cleanupSheetChanged is emitted; writing into the member directly would leave
                    // the view unaware of the results.
                    auto sheet = *self->cleanupSheet_;
                    sheet.results = results;
                    self->setCleanupSheet(std::move(sheet));
                } else if (auto toast = CleanupToast::moved(results.movedReceipts)) {
                    // With no sheet left to show the results, the moved folders still get their Put Back.
                    toast->subtitle = toast->subtitle.value_or("") + "\n" + CleanupToast::needsAttentionLine;
                    feedback.setToast(std::move(toast));
                    feedback.announce(movedAnnouncement);
                }
            } else {
                if (self->cleanupSheet_) self->setCleanupSheet(std::nullopt);
                feedback.setToast(CleanupToast::moved(results.movedReceipts));
                if (!results.movedReceipts.empty()) feedback.announce(movedAnnouncement);
            }
            if (done) done();
        });
    });
}

// Closes the sheet only if it still carries the given id, so a late request for an older sheet
// can't close a newer one. It does nothing while a cleanup is executing.
void CleanupFeature::closeCleanupSheet(const std::string& id)
{
    if (d_.cleanup.isExecuting()) return;
    if (!cleanupSheet_ || cleanupSheet_->id != id) return;
    const bool matchesReview = d_.cleanup.currentReview() && d_.cleanup.currentReview()->id() == id;
    // Copied first, because the next line destroys the sheet and its results are still needed for
    // the toast.
    const auto closed = *cleanupSheet_;
    setCleanupSheet(std::nullopt);
    // The controller's review is cleared only when it belongs to this sheet; another review that
    // became current meanwhile is kept.
    if (matchesReview) d_.cleanup.setCurrentReview(std::nullopt);
    const auto moved = closed.results ? closed.results->movedReceipts : std::vector<records::CleanupReceipt>{};
    // A sheet closed before it had results gives an empty list, and the toast is set only if one
    // can be made from the moved receipts. This is where Put Back is offered after a run whose
    // results were shown in the sheet.
    if (auto toast = CleanupToast::moved(moved)) d_.feedback.setToast(std::move(toast));
}

// Starts a new review of the projects the results list for a retry. It needs a sheet that already
// has results; renewCleanupReview does the same for one identified by its id, from all the items
// of its review.
void CleanupFeature::reviewAgain()
{
    if (d_.cleanup.isExecuting()) return;
    if (!cleanupSheet_ || !cleanupSheet_->results) return;
    std::vector<records::ProjectRecord> projects;
    for (const auto& kept : cleanupSheet_->results->retryProjects()) {
        const auto& scanned = d_.scanController.projects();
        auto latest = std::find_if(scanned.begin(), scanned.end(), [&](const auto& p) { return p.id == kept.id; });
        // The latest scan's record is preferred, as sizes and folders may have changed since the
        // review. A project the scan no longer lists falls back to the record kept in the results.
        projects.push_back(latest != scanned.end() ? *latest : kept);
    }
    // The sheet is cleared only after the projects are collected, since the loop reads them from
    // its results.
    setCleanupSheet(std::nullopt);
    d_.cleanup.setCurrentReview(std::nullopt);
    if (!projects.empty()) d_.cleanup.buildPlans(projects, records::CleanupMode::trash);
}

void CleanupFeature::renewCleanupReview(const std::string& id)
{
    if (d_.cleanup.isExecuting()) return;
    if (!cleanupSheet_ || cleanupSheet_->id != id) return;
    std::vector<records::ProjectRecord> projects;
    const auto& scanned = d_.scanController.projects();
    for (const auto& item : cleanupSheet_->review.items) {
        auto latest = std::find_if(scanned.begin(), scanned.end(), [&](const auto& p) { return p.id == item.project.id; });
        projects.push_back(latest != scanned.end() ? *latest : item.project);
    }
    // The old sheet and review go first, so the sheet of the new plans, opened by the prepared
    // event, doesn't meet leftovers of the old one.
    setCleanupSheet(std::nullopt);
    d_.cleanup.setCurrentReview(std::nullopt);
    if (!projects.empty()) d_.cleanup.buildPlans(projects, records::CleanupMode::trash);
}

// Put Back, cleanup and deleting from the Trash exclude one another, since all three move or
// delete the same folders. beginTrashDeletion checks the same three flags.
bool CleanupFeature::canPutBack() const { return !isPuttingBack_ && !d_.cleanup.isExecuting() && !isEmptyingTrash_; }

// Starts restoring the receipts that are neither reverted nor emptied; finishPutBack takes over
// when the controller reports. `accepted` carries the folders the user agreed to when answering an
// earlier question.
void CleanupFeature::putBack(const std::vector<records::CleanupReceipt>& receipts,
                             const safety::TrashRestorer::AcceptedFolders& accepted)
{
    // One Put Back at a time, never during a cleanup, never while Korvane deletes its Trash items.
    if (!canPutBack()) return;
    std::vector<records::CleanupReceipt> kept;
    for (const auto& receipt : receipts)
        if (receipt.status != records::CleanupStatus::reverted && receipt.status != records::CleanupStatus::emptied)
            kept.push_back(receipt);
    if (kept.empty()) return;
    // A new Put Back makes an unanswered question obsolete, so it is withdrawn together with the
    // receipts it was about.
    if (putBackQuestion_) {
        putBackQuestion_.reset();
        questionReceipts_.clear();
        emit putBackQuestionChanged();
    }
    setPuttingBack(true);
    d_.feedback.setToast(std::nullopt);

    PutBackOutcome::ProjectRoots roots;
    // emplace keeps the first path if two projects share an id.
    for (const auto& project : d_.scanController.projects()) roots.emplace(project.id, project.path);
    // The flag is raised before the request is made. If the controller refuses it, no report will
    // lower the flag, so it is lowered here.
    if (!d_.putBack.putBack(PutBackController::Request{std::move(kept), std::move(roots), d_.home.path(), accepted}))
        setPuttingBack(false);
}

// A report without an outcome shows its error and ends at once. Otherwise receipts and disk state
// are read again before the toast appears, and isPuttingBack stays true until then, which keeps
// other file operations out.
void CleanupFeature::finishPutBack(const PutBackController::Report& report)
{
    if (!report.outcome) {
        d_.feedback.setErrorMessage(report.error);
        setPuttingBack(false);
        return;
    }
    QPointer<CleanupFeature> self(this);
    // Shared, so the nested callbacks hold one outcome instead of copying it at each step.
    auto outcome = std::make_shared<PutBackOutcome>(*report.outcome);
    const auto kept = report.receipts;
    d_.history.reloadReceipts([self, outcome, kept] {
        if (!self) return;
        self->d_.diskState.refresh([self, outcome, kept] {
            if (!self) return;
            if (outcome->restored >= 1) {
                self->d_.scanController.scan();
                const bool developerData = std::any_of(kept.begin(), kept.end(), [](const auto& receipt) {
                    // rfind from position 0 can match only at the start, so "devdata:x" counts and
                    // "my-devdata:x" does not.
                    return receipt.projectID.rfind("devdata:", 0) == 0;
                });
                if (developerData) self->d_.developerData.refresh();
            }
            self->d_.feedback.setToast(CleanupToast::putBack(*outcome, kept));
            // Lowered before the question is published: answering it calls putBack, which refuses
            // while the flag is set.
            self->setPuttingBack(false);
            if (auto question = outcome->question()) {
                self->questionReceipts_ = kept;
                self->putBackQuestion_ = std::move(question);
                emit self->putBackQuestionChanged();
            }
        });
    });
}

// Either answer removes the question; only a yes starts a second Put Back, this time with the
// folders the question named as accepted.
void CleanupFeature::answerPutBackQuestion(bool putBack)
{
    if (!putBackQuestion_) return;
    // Folders and receipts are moved out before the question is reset, as the reset destroys them
    // and the putBack below still needs them.
    auto accepted = std::move(putBackQuestion_->folders);
    auto receipts = std::move(questionReceipts_);
    putBackQuestion_.reset();
    questionReceipts_.clear();
    emit putBackQuestionChanged();
    // Read again: a receipt put back or emptied meanwhile is passed over.
    std::vector<records::CleanupReceipt> current;
    // Matches by id and takes the stored copy, whose status is current. A receipt no longer in the
    // history drops out, and putBack filters the reverted and emptied ones.
    for (const auto& receipt : receipts)
        for (const auto& stored : d_.history.receipts())
            if (stored.id == receipt.id) current.push_back(stored);
    // The parameter hides the method of the same name, hence `this->`.
    if (putBack) this->putBack(current, accepted);
}

void CleanupFeature::showInTrash(const std::vector<records::CleanupReceipt>& receipts)
{
    QPointer<CleanupFeature> self(this);
    d_.actions.showInTrash(PutBackOutcome::trashURLs(receipts), this, [self](WorkspaceActions::TrashReveal reveal) {
        if (!self) return;
        switch (reveal) {
        case WorkspaceActions::TrashReveal::shown: break;
        case WorkspaceActions::TrashReveal::nothingLeft:
            self->d_.feedback.setToast(
                CleanupToast{CleanupToast::newID(), CleanupToast::noLongerInTrashText, std::nullopt, {}, {}});
            break;
        case WorkspaceActions::TrashReveal::notShown:
            // The items are there: saying they are gone would be wrong.
            self->d_.feedback.setErrorMessage("Korvane couldn't ask the file manager to show these folders in the Trash.");
            break;
        }
    });
}

// Claims the Trash for a deletion. A caller that gets true must call endTrashDeletion when
// finished, or Put Back and further deletions stay blocked; one that gets false must not call it.
bool CleanupFeature::beginTrashDeletion()
{
    if (isEmptyingTrash_ || isPuttingBack_ || d_.cleanup.isExecuting()) return false;
    setEmptyingTrash(true);
    return true;
}

void CleanupFeature::endTrashDeletion() { setEmptyingTrash(false); }

// Deletes Korvane's items from the Trash, limited to `onlyReceipts` when given. `done` gets no
// outcome when the deletion was refused, and the real one after the disk state has been refreshed.
void CleanupFeature::deleteKorvaneTrash(std::function<void(std::optional<TrashEmptyingOutcome>)> done,
                                        std::optional<std::set<std::string>> onlyReceipts)
{
    if (!beginTrashDeletion()) {
        if (done) done(std::nullopt);
        return;
    }
    QPointer<CleanupFeature> self(this);
    // The qualifier selects the free function; without it the name would find the member
    // emptyKorvaneTrash, which takes no arguments.
    desktop::emptyKorvaneTrash(d_.history, receiptsInTrash(d_.history.receipts(), onlyReceipts), this, d_.pool,
                               [self, done = std::move(done)](TrashEmptyingOutcome outcome) mutable {
                                   if (!self) return;
                                   self->d_.diskState.refresh([self, outcome, done = std::move(done)] {
                                       if (!self) return;
                                       // Released only after the refresh, so the sizes are current
                                       // when the flag falls, and before `done`, so that callback
                                       // may start another operation.
                                       self->endTrashDeletion();
                                       if (done) done(outcome);
                                   });
                               });
}

// The version that reports to the user: it runs deleteKorvaneTrash without a receipt filter and
// shows a toast with the freed size.
void CleanupFeature::emptyKorvaneTrash()
{
    if (isEmptyingTrash_ || d_.cleanup.isExecuting() || isPuttingBack_) return;
    QPointer<CleanupFeature> self(this);
    deleteKorvaneTrash([self](std::optional<TrashEmptyingOutcome> outcome) {
        if (!self || !outcome) return;
        CleanupToast toast;
        toast.id = CleanupToast::newID();
        const auto bytes = byteText(outcome->freedBytes);
        if (outcome->failed > 0) {
            const auto n = outcome->failed;
            // One failure reads "1 item couldn't be deleted.", three read "3 items couldn't be
            // deleted."; the freed size is given in both cases.
            toast.title = "Freed " + bytes + ". " + std::to_string(n) + " item" + (n == 1 ? "" : "s") +
                          " couldn't be deleted.";
        } else {
            toast.title = "Freed " + bytes + " \u2014 Korvane's folders are gone from the Trash.";
        }
        self->d_.feedback.setToast(toast);
    });
}

// An injected openLocation takes the place of the desktop's URL handler, so a caller can receive
// the location without a file manager opening.
void CleanupFeature::openTrash()
{
    if (d_.openLocation) {
        d_.openLocation("trash:///");
        return;
    }
    QDesktopServices::openUrl(QUrl(QStringLiteral("trash:///")));
}

} // namespace korvane::desktop
