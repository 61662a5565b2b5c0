#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>
#include <QThreadPool>

#include "Controllers/CleanupController.hpp"
#include "Controllers/KorvaneTrash.hpp"
#include "Controllers/PutBackController.hpp"
#include "Presentation/CleanupSheet.hpp"
#include "Presentation/PutBackOutcome.hpp"

#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/records/FileURL.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

class DeveloperDataController;
class DiskState;
class FeedbackFeature;
class HistoryStore;
class ScanController;
class WorkspaceActions;

// Executing a confirmed project cleanup and its sheet, Put Back and Show in Trash, and Korvane's
// own items in the Trash. Main thread only; every callback it starts does nothing once it is gone.
class CleanupFeature final : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool isPuttingBack READ isPuttingBack NOTIFY isPuttingBackChanged)
    Q_PROPERTY(quint64 trashedBytes READ trashedBytes NOTIFY trashedBytesChanged)
    Q_PROPERTY(bool isEmptyingTrash READ isEmptyingTrash NOTIFY isEmptyingTrashChanged)
    Q_PROPERTY(bool isExecuting READ isExecuting NOTIFY isExecutingChanged)
    Q_PROPERTY(bool isBuildingCleanupReview READ isBuildingCleanupReview NOTIFY isBuildingCleanupReviewChanged)

public:
    struct Dependencies {
        CleanupController& cleanup;
        PutBackController& putBack;
        HistoryStore& history;
        ScanController& scanController;
        DeveloperDataController& developerData;
        WorkspaceActions& actions;
        FeedbackFeature& feedback;
        DiskState& diskState;
        QThreadPool* pool;
        records::FileURL home;
        // Opens a location ("trash:///") in the file manager; the desktop's URL handler when empty.
        std::function<void(const std::string& url)> openLocation;
    };

    explicit CleanupFeature(Dependencies dependencies, QObject* parent = nullptr);

    // The cleanup controller's state.
    bool isExecuting() const { return d_.cleanup.isExecuting(); }
    const std::optional<CleanupProgress>& executionProgress() const { return d_.cleanup.executionProgress(); }
    bool isBuildingCleanupReview() const { return d_.cleanup.isBuildingCleanupReview(); }
    // The receipts, newest first, as the history holds them.
    const std::vector<records::CleanupReceipt>& receipts() const;
    // Why the history cannot be read or written, when it cannot.
    const std::optional<std::string>& historyProblem() const;
    // The user's home folder, which results are shown relative to.
    const records::FileURL& home() const { return d_.home; }

    // Executing a review and the cleanup sheet. `done` runs when everything after the run is done.
    const std::optional<CleanupSheet>& cleanupSheet() const { return cleanupSheet_; }
    void executeCurrentReview(std::function<void()> done = {});
    void closeCleanupSheet(const std::string& id);
    void reviewAgain();
    // The open review has expired unconfirmed: closes its sheet and prepares a fresh review of the
    // same projects (as the scan controller holds them now); nothing while a cleanup runs.
    void renewCleanupReview(const std::string& id);
    // What the cleanup controller calls back with (wired at construction).
    void handle(const CleanupController::Event& event);

    // Put Back and Show in Trash.
    bool isPuttingBack() const { return isPuttingBack_; }
    // Whether files may be moved back from the Trash now.
    bool canPutBack() const;
    // `accepted` names folders the user accepted in place of the ones items came from.
    void putBack(const std::vector<records::CleanupReceipt>& receipts,
                 const safety::TrashRestorer::AcceptedFolders& accepted = {});
    // Asked after a Put Back that found another folder where an item's folder was: whether to put
    // the items into the folders now there. Answering clears it; yes puts them back.
    const std::optional<PutBackOutcome::Question>& putBackQuestion() const { return putBackQuestion_; }
    void answerPutBackQuestion(bool putBack);
    void showInTrash(const std::vector<records::CleanupReceipt>& receipts);

    // Korvane's items in the Trash, as the disk state last counted them.
    std::uint64_t trashedBytes() const;
    bool isEmptyingTrash() const { return isEmptyingTrash_; }
    // The exclusion of deleting the application's items from the Trash: refused (false) while a
    // cleanup executes, a Put Back runs or another deletion runs; otherwise marks one as running.
    bool beginTrashDeletion();
    void endTrashDeletion();
    // Deletes them for good and posts a toast of what it freed; nothing while an emptying, a cleanup
    // or a Put Back runs.
    void emptyKorvaneTrash();
    // Deletes for good only the items Korvane moved that are provably still there (in a Trash's
    // files folder, the same device, inode and birth time; links deleted, never followed), marks
    // the receipts emptied and refreshes the disk state. Nothing (no outcome) when refused. With
    // `onlyReceipts`, only the items of those receipts (the finished sheet deletes its own run's).
    void deleteKorvaneTrash(std::function<void(std::optional<TrashEmptyingOutcome>)> done,
                            std::optional<std::set<std::string>> onlyReceipts = std::nullopt);
    void openTrash();

signals:
    void cleanupSheetChanged();
    void isPuttingBackChanged();
    void trashedBytesChanged();
    void isEmptyingTrashChanged();
    void isExecutingChanged();
    void executionProgressChanged();
    void isBuildingCleanupReviewChanged();
    void receiptsChanged();
    void historyProblemChanged();
    void putBackQuestionChanged();

private:
    void finishExecution(const std::string& reviewID, const CleanupReviewOutcome& outcome, std::function<void()> done);
    void finishPutBack(const PutBackController::Report& report);
    void setCleanupSheet(std::optional<CleanupSheet> value);
    void setPuttingBack(bool value);
    void setEmptyingTrash(bool value);

    Dependencies d_;
    std::optional<CleanupSheet> cleanupSheet_;
    bool isPuttingBack_ = false;
    std::optional<PutBackOutcome::Question> putBackQuestion_;
    // The receipts the open question is about.
    std::vector<records::CleanupReceipt> questionReceipts_;
    bool isEmptyingTrash_ = false;
    // The count `trashedBytesChanged` last announced.
    std::uint64_t announcedTrashedBytes_ = 0;
};

} // namespace korvane::desktop
