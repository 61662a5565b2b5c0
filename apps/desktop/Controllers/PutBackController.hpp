#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>
#include <QThreadPool>

#include "Controllers/ReceiptWriting.hpp"
#include "Presentation/PutBackOutcome.hpp"

#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/safety/TrashRestorer.hpp"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// What the Put Back controller works with; each absent one is the production one.
struct PutBackEnvironment {
    // Where the items are restored; the global pool when absent.
    QThreadPool* pool = nullptr;
    std::function<safety::TrashRestorer()> restorer;
};

// Moves chosen receipts' items back from the Trash off the main thread, then marks the receipts
// that came back whole as reverted in one history write. Lives on the main thread.
class PutBackController final : public QObject {
    Q_OBJECT

public:
    struct Request {
        std::vector<records::CleanupReceipt> receipts;
        PutBackOutcome::ProjectRoots projectRoots;
        // Names items outside a project.
        std::string home;
        // The folders the user accepted in place of the ones items came from.
        safety::TrashRestorer::AcceptedFolders accepted;
    };

    // The one answer to a request.
    struct Report {
        std::vector<records::CleanupReceipt> receipts;
        // Absent when the restore itself failed, with `error` saying why.
        std::optional<PutBackOutcome> outcome;
        std::string error;
    };

    using Environment = PutBackEnvironment;

    // `history` must outlive the controller.
    explicit PutBackController(ReceiptStatusWriting& history, Environment environment = {}, QObject* parent = nullptr);

    bool isPuttingBack() const { return isPuttingBack_; }

    // Starts a Put Back; false, with nothing sent, while another one runs.
    bool putBack(Request request);

    // Restores every trashed item of the receipts, one after another, and tallies them.
    // Blocks: runs off the main thread. Never throws.
    static PutBackOutcome restore(const std::vector<records::CleanupReceipt>& receipts,
                                  const PutBackOutcome::ProjectRoots& projectRoots,
                                  const safety::TrashRestorer& restorer, const std::string& home,
                                  const safety::TrashRestorer::AcceptedFolders& accepted = {});

signals:
    void finished(const korvane::desktop::PutBackController::Report& report);

private:
    void finish(Report report);

    ReceiptStatusWriting& history_;
    Environment environment_;
    bool isPuttingBack_ = false;
};

} // namespace korvane::desktop
