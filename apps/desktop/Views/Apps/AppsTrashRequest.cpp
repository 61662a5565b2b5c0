/*
 * Moves chosen apps, their data, leftovers and installers to the Trash as a chain of asynchronous
 * steps. Apps go one at a time, each bundle before its data, and the loose files follow in a
 * single request. A shared run collects what moved, what failed and the bytes gained, and the last
 * step turns that into a toast, a refresh and the caller's callback.
 */
#include "Views/Apps/AppsTrashRequest.hpp"

#include "App/ComputerFeature.hpp"
#include "App/FeedbackFeature.hpp"

#include <QPointer>

#include <map>
#include <memory>

namespace korvane::desktop {

namespace {

// Shared by every callback of one request, and kept alive by whichever of them is still pending.
// The features are held as QPointers because they may be destroyed between two steps.
struct TrashRun {
    QPointer<ComputerFeature> computer;
    QPointer<FeedbackFeature> feedback;
    AppsPage::Selection items;
    std::size_t nextApp = 0;
    std::uint64_t movedBytes = 0;
    FileURLs moved;
    AppsPage::TrashFailures failures;
    std::function<void(std::uint64_t)> done;

    void take(const FileURLs& movedNow, const AppsPage::TrashFailures& failedNow)
    {
        moved.insert(moved.end(), movedNow.begin(), movedNow.end());
        failures.insert(failures.end(), failedNow.begin(), failedNow.end());
    }
    // The run goes on only while the application that asked for it is still there.
    bool isOver() const { return !computer || !feedback; }
};

// Callers check isOver first, since both pointers are used here without a test. `done` may be
// empty.
void finish(const std::shared_ptr<TrashRun>& run)
{
    auto& computer = *run->computer;
    computer.forgetApps(run->moved);
    CleanupToast toast;
    toast.id = CleanupToast::newID();
    toast.title = AppsPage::trashToastTitle(run->movedBytes, run->failures);
    run->feedback->setToast(toast);
    computer.refreshApps();
    computer.sampleDiskSpace();
    if (run->done) run->done(run->movedBytes);
}

void moveFiles(const std::shared_ptr<TrashRun>& run)
{
    FileURLs files;
    // Sizes are looked up by standardized path, so a URL that comes back spelled differently still
    // matches. emplace keeps the first size when a path is listed twice.
    std::map<std::string, std::uint64_t> bytes;
    for (const auto& leftover : run->items.leftovers) {
        files.push_back(leftover.url);
        bytes.emplace(leftover.url.standardized().path(), leftover.bytes);
    }
    for (const auto& installer : run->items.installers) {
        files.push_back(installer.url);
        bytes.emplace(installer.url.standardized().path(), installer.bytes);
    }
    run->computer->moveAppFilesToTrash(files, [run, bytes](FileURLs moved, AppsPage::TrashFailures failed) {
        // A run that is over stops silently: no toast, and `done` is not called.
        if (run->isOver()) return;
        for (const auto& url : moved)
            if (auto found = bytes.find(url.standardized().path()); found != bytes.end()) run->movedBytes += found->second;
        run->take(moved, failed);
        finish(run);
    });
}

// Handles one app per call and is called again from the callbacks, so a new way out of them must
// also call it or the run stalls. When no app is left, it goes on to the loose files.
void moveNextApp(const std::shared_ptr<TrashRun>& run)
{
    if (run->nextApp >= run->items.apps.size()) {
        moveFiles(run);
        return;
    }
    // The counter advances before the request, so the next call takes the following app whether or
    // not this one moves.
    const auto app = run->items.apps[run->nextApp++];
    run->computer->moveAppFilesToTrash({app.url}, [run, app](FileURLs moved, AppsPage::TrashFailures failed) {
        if (run->isOver()) return;
        // Only the bundle was asked for, so anything in `moved` means that it went.
        const bool went = !moved.empty();
        run->take(moved, failed);
        // An application that stays keeps its data: without it the data would be of no use, and its settings lost.
        if (!went) {
            moveNextApp(run);
            return;
        }
        // Counts only what really moved: a bundle of 300 bytes with data of 50 and 20, of which
        // the 20 stays, adds 350.
        run->movedBytes += app.bundleBytes;
        FileURLs data;
        for (const auto& location : app.dataLocations) data.push_back(location.url);
        run->computer->moveAppFilesToTrash(data, [run, app](FileURLs dataMoved, AppsPage::TrashFailures dataFailed) {
            if (run->isOver()) return;
            for (const auto& location : app.dataLocations)
                for (const auto& url : dataMoved)
                    if (url.standardized().path() == location.url.standardized().path()) {
                        run->movedBytes += location.bytes;
                        // Each location is counted once, even if two returned URLs match it.
                        break;
                    }
            run->take(dataMoved, dataFailed);
            moveNextApp(run);
        });
    });
}

} // namespace

void moveAppsToTrash(ComputerFeature& computer, FeedbackFeature& feedback, AppsPage::Selection items,
                     std::function<void(std::uint64_t movedBytes)> done)
{
    auto run = std::make_shared<TrashRun>();
    run->computer = &computer;
    run->feedback = &feedback;
    run->items = std::move(items);
    run->done = std::move(done);
    moveNextApp(run);
}

} // namespace korvane::desktop
