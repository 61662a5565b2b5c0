#include "Views/Apps/AppsTrashRequest.hpp"

#include "App/AppModel.hpp"

#include <QPointer>

#include <map>
#include <memory>

namespace korvane::desktop {

namespace {

struct TrashRun {
    AppsPage::Selection items;
    std::size_t nextApp = 0;
    std::uint64_t movedBytes = 0;
    FileURLs moved;
    AppsPage::TrashFailures failures;
    std::function<void(std::uint64_t)> done;

    void take(MacOverviewController::TrashOutcome& outcome)
    {
        moved.insert(moved.end(), outcome.moved.begin(), outcome.moved.end());
        failures.insert(failures.end(), outcome.failed.begin(), outcome.failed.end());
    }
};

void finish(QPointer<AppModel> model, const std::shared_ptr<TrashRun>& run)
{
    auto& mac = model->mac();
    mac.forget(run->moved);
    CleanupToast toast;
    toast.id = CleanupToast::newID();
    toast.title = AppsPage::trashToastTitle(run->movedBytes, run->failures);
    model->feedback().setToast(toast);
    mac.refreshApps();
    model->scanner().refreshVolumeStorage();
    model->diskWatcher().sample();
    if (run->done) run->done(run->movedBytes);
}

void moveFiles(QPointer<AppModel> model, const std::shared_ptr<TrashRun>& run)
{
    FileURLs files;
    std::map<std::string, std::uint64_t> bytes;
    for (const auto& leftover : run->items.leftovers) {
        files.push_back(leftover.url);
        bytes.emplace(leftover.url.standardized().path(), leftover.bytes);
    }
    for (const auto& installer : run->items.installers) {
        files.push_back(installer.url);
        bytes.emplace(installer.url.standardized().path(), installer.bytes);
    }
    model->mac().moveToTrash(files, [model, run, bytes](MacOverviewController::TrashOutcome outcome) {
        if (!model) return;
        for (const auto& url : outcome.moved)
            if (auto found = bytes.find(url.standardized().path()); found != bytes.end()) run->movedBytes += found->second;
        run->take(outcome);
        finish(model, run);
    });
}

void moveNextApp(QPointer<AppModel> model, const std::shared_ptr<TrashRun>& run)
{
    if (run->nextApp >= run->items.apps.size()) {
        moveFiles(model, run);
        return;
    }
    const auto app = run->items.apps[run->nextApp++];
    model->mac().moveToTrash({app.url}, [model, run, app](MacOverviewController::TrashOutcome outcome) {
        if (!model) return;
        const bool went = !outcome.moved.empty();
        run->take(outcome);
        // An application that stays keeps its data: without it the data would be of no use, and its settings lost.
        if (!went) {
            moveNextApp(model, run);
            return;
        }
        run->movedBytes += app.bundleBytes;
        FileURLs data;
        for (const auto& location : app.dataLocations) data.push_back(location.url);
        model->mac().moveToTrash(data, [model, run, app](MacOverviewController::TrashOutcome dataOutcome) {
            if (!model) return;
            for (const auto& location : app.dataLocations)
                for (const auto& url : dataOutcome.moved)
                    if (url.standardized().path() == location.url.standardized().path()) {
                        run->movedBytes += location.bytes;
                        break;
                    }
            run->take(dataOutcome);
            moveNextApp(model, run);
        });
    });
}

} // namespace

void moveAppsToTrash(AppModel& model, AppsPage::Selection items, std::function<void(std::uint64_t movedBytes)> done)
{
    auto run = std::make_shared<TrashRun>();
    run->items = std::move(items);
    run->done = std::move(done);
    moveNextApp(QPointer<AppModel>(&model), run);
}

} // namespace korvane::desktop
