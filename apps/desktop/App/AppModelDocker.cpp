// Docker clean-up: the Docker screen's ticks as up to three steps of a Free Space Now run.
#include "App/AppModel.hpp"

namespace korvane::desktop {

void AppModel::cleanUpDocker(const std::set<std::string>& imageIDs, bool buildCache,
                             const std::set<std::string>& volumeNames)
{
    const auto& inventory = docker_->inventory();
    if (!inventory) return;
    // Busy covers a rerun of one row too, not only a whole run.
    if (relief_->isBusy()) {
        setErrorMessage(std::string(reliefBusyText));
        return;
    }

    constexpr double week = 604'800;
    std::uint64_t oldCache = 0;
    for (const auto& entry : inventory->buildCache.reclaimableUnusedFor(week, environment_.clock->now()))
        oldCache += entry.bytes;

    std::vector<ReliefStep> steps;
    if (buildCache && oldCache > 0)
        steps.push_back(cleaningStep(DevDataCleaningPlan::dockerBuildCache(false, 7, oldCache), "docker-build-cache"));
    std::vector<devdata::DockerInventory::Image> images;
    for (const auto& image : inventory->images)
        if (imageIDs.count(image.imageID)) images.push_back(image);
    if (auto plan = DevDataCleaningPlan::dockerImages(images)) steps.push_back(cleaningStep(*plan, "docker-images"));
    std::vector<devdata::DockerInventory::Volume> volumes;
    for (const auto& volume : inventory->volumes)
        if (volumeNames.count(volume.name)) volumes.push_back(volume);
    if (auto plan = DevDataCleaningPlan::dockerVolumes(volumes)) steps.push_back(cleaningStep(*plan, "docker-volumes"));
    if (steps.empty()) return;

    relief_->present();
    std::optional<std::uint64_t> available;
    if (const auto& storage = scanner_->volumeStorage()) available = storage->availableBytes;
    QPointer<AppModel> self(this);
    // The unticks stay: rows the user unticked are still there and still unticked after the
    // clean. Volumes are ticked only on request, so those ticks go once something ran.
    runRelief(std::move(steps), available, [self] {
        if (!self) return;
        self->docker_->setTickedVolumes({});
        self->updateLauncherBadge();
    });
}

} // namespace korvane::desktop
