// Docker's clean-up: the ticked lanes as Free Space Now steps.
#include "App/DockerFeature.hpp"

#include "App/ReliefFeature.hpp"
#include "Controllers/DeveloperDataController.hpp"
#include "Controllers/DockerController.hpp"
#include "Controllers/ScanController.hpp"
#include "Presentation/DevDataCleaningPlan.hpp"
#include "Presentation/ReliefSteps.hpp"

#include <QPointer>

namespace korvane::desktop {

DockerFeature::DockerFeature(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      docker_(dependencies.controllers.docker),
      developerData_(dependencies.controllers.developerData),
      scanController_(dependencies.controllers.scanController),
      relief_(dependencies.relief),
      clock_(std::move(dependencies.clock)),
      hooks_(std::move(dependencies.hooks))
{
    using C = DockerController;
    using F = DockerFeature;
    connect(&docker_, &C::inventoryChanged, this, &F::inventoryChanged);
    connect(&docker_, &C::isAvailableChanged, this, &F::isAvailableChanged);
    connect(&docker_, &C::isLoadingChanged, this, &F::isLoadingChanged);
    connect(&docker_, &C::deselectedChanged, this, &F::deselectedChanged);
    connect(&docker_, &C::tickedVolumesChanged, this, &F::tickedVolumesChanged);
    // The engine note draws on two controllers: the scan's measurements and Docker's own reason.
    // Each of these three signals can mean a different note, which is why isAvailableChanged is
    // connected a second time.
    connect(&developerData_, &DeveloperDataController::measurementsChanged, this, &F::engineNoteChanged);
    connect(&docker_, &C::isAvailableChanged, this, &F::engineNoteChanged);
    connect(&docker_, &C::lastLoadedAtChanged, this, &F::engineNoteChanged);
}

const std::optional<devdata::DockerInventory>& DockerFeature::inventory() const { return docker_.inventory(); }
std::optional<bool> DockerFeature::isAvailable() const { return docker_.isAvailable(); }
bool DockerFeature::isLoading() const { return docker_.isLoading(); }
const std::set<std::string>& DockerFeature::deselected() const { return docker_.deselected(); }
void DockerFeature::setDeselected(std::set<std::string> ids) { docker_.setDeselected(std::move(ids)); }
const std::set<std::string>& DockerFeature::tickedVolumes() const { return docker_.tickedVolumes(); }
void DockerFeature::setTickedVolumes(std::set<std::string> names) { docker_.setTickedVolumes(std::move(names)); }
void DockerFeature::refresh() { docker_.refresh(); }
void DockerFeature::refreshIfStale(records::Date now) { docker_.refreshIfStale(now); }

// The scan's note wins over the Docker controller's reason. A Docker measurement without a note is
// passed over, so the search goes on and may end at the controller's reason.
std::optional<std::string> DockerFeature::engineNote() const
{
    for (const auto& measurement : developerData_.measurements())
        if (measurement.target.probe == devdata::DevDataProbe::docker && measurement.note) return measurement.note;
    return docker_.unreadableReason();
}

// Turns the ticks into steps in a fixed order: old build cache, cache of removed images, images,
// volumes. Without an inventory there is nothing to match the ticks against, so the call does
// nothing, not even raise the busy alert.
void DockerFeature::cleanUp(const std::set<std::string>& imageIDs, bool buildCache,
                            const std::set<std::string>& volumeNames, bool cacheOfRemovedImages)
{
    const auto& inventory = docker_.inventory();
    if (!inventory) return;
    // Busy covers a rerun of one row too, not only a whole run.
    if (relief_.isBusy()) {
        hooks_.raiseAlert(std::string(ReliefTexts::busy));
        return;
    }

    // Seven days in seconds: 7 × 24 × 3,600 = 604,800. It has to agree with the 7 passed to
    // dockerBuildCache below, or the bytes shown would belong to a different set of entries than
    // the prune covers.
    constexpr double week = 604'800;
    // Adds up the entries unused for the week. Two such entries of 300 and 200 bytes give 500, and
    // a sum of 0 adds no step even when the build cache is ticked.
    std::uint64_t oldCache = 0;
    for (const auto& entry : inventory->buildCache.reclaimableUnusedFor(week, clock_->now())) oldCache += entry.bytes;

    std::vector<ReliefStep> steps;
    if (buildCache && oldCache > 0)
        steps.push_back(relief_.cleaningStep(DevDataCleaningPlan::dockerBuildCache(false, 7, oldCache), "docker-build-cache"));
    // Exactly the records the page showed in the row; older ones are in the prune above.
    if (cacheOfRemovedImages)
        if (auto plan = DevDataCleaningPlan::dockerCacheOfRemovedImages(
                inventory->buildCache.leftByRemovedImages(week, clock_->now())))
            steps.push_back(relief_.cleaningStep(*plan, "docker-removed-image-cache"));
    // Images are picked from the inventory by id, so an id that has left the inventory since it
    // was ticked drops out. The volumes below are matched the same way, by name.
    std::vector<devdata::DockerInventory::Image> images;
    for (const auto& image : inventory->images)
        if (imageIDs.count(image.imageID)) images.push_back(image);
    if (auto plan = DevDataCleaningPlan::dockerImages(images, inventory->buildCache.imageLayerBytes)) steps.push_back(relief_.cleaningStep(*plan, "docker-images"));
    std::vector<devdata::DockerInventory::Volume> volumes;
    for (const auto& volume : inventory->volumes)
        if (volumeNames.count(volume.name)) volumes.push_back(volume);
    if (auto plan = DevDataCleaningPlan::dockerVolumes(volumes))
        steps.push_back(relief_.cleaningStep(*plan, "docker-volumes"));
    // Leaving here keeps the sheet closed when the ticks match nothing that can be cleaned.
    if (steps.empty()) return;

    relief_.present();
    // Empty when the volume's storage has not been read yet, which is not the same as no space
    // left.
    std::optional<std::uint64_t> available;
    if (const auto& storage = scanController_.volumeStorage()) available = storage->availableBytes;
    QPointer<DockerFeature> self(this);
    // The unticks stay: rows the user unticked are still there and still unticked after the
    // clean. Volumes are ticked only on request, so those ticks go once something ran.
    relief_.runRelief(std::move(steps), available, [self] {
        if (!self) return;
        self->docker_.setTickedVolumes({});
        self->hooks_.updateLauncherBadge();
    });
}

} // namespace korvane::desktop
