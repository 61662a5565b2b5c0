#include "Controllers/DockerController.hpp"

#include "Controllers/BackgroundWork.hpp"
#include "Models/Logging.hpp"

#include "korvane/devdata/ToolCommandRunner.hpp"

#include <cerrno>
#include <stdexcept>

namespace korvane::desktop {

template <class T>
void DockerController::assign(T& field, T value, void (DockerController::*changed)())
{
    if (field == value) return;
    field = std::move(value);
    emit(this->*changed)();
}

DockerController::DockerController(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment))
{
    if (!environment_.reader) environment_.reader = defaultReader();
    if (!environment_.clock) environment_.clock = SystemClock::shared();
    if (!environment_.pool) environment_.pool = QThreadPool::globalInstance();
}

DockerController::~DockerController() = default;

DockerController::Reader DockerController::defaultReader()
{
    return []() -> std::optional<devdata::DockerInventory> {
        auto inventory = devdata::DockerInventory::read(devdata::ToolCommandRunner(readTimeout, readOutputLimit));
        // A Docker that answered something else is worth a sentence; a missing one has its own.
        // So is a docker Korvane refused to run: the engine may well be answering.
        if (!inventory && (inventory.message() == devdata::DockerInventory::unreadableUsage || inventory.error() == EPERM))
            throw std::runtime_error(inventory.message());
        if (!inventory) return std::nullopt;
        return std::move(*inventory);
    };
}

void DockerController::setDeselected(StringSet ids) { assign(deselected_, std::move(ids), &DockerController::deselectedChanged); }

void DockerController::setTickedVolumes(StringSet names)
{
    assign(tickedVolumes_, std::move(names), &DockerController::tickedVolumesChanged);
}

void DockerController::rememberImageLayers()
{
    if (!inventory_) return;
    const auto& layers = inventory_->buildCache.imageLayers;
    removedImageLayers_.insert(layers.begin(), layers.end());
}

void DockerController::refresh()
{
    if (isLoading_) return;
    assign(isLoading_, true, &DockerController::isLoadingChanged);
    runInBackground(environment_.pool, this, environment_.reader,
                    [this](BackgroundOutcome<std::optional<devdata::DockerInventory>> outcome) {
                        // A reader that throws found no Docker, like one that answers nothing.
                        std::optional<std::string> reason;
                        if (outcome.error) reason = describeError(outcome.error);
                        finishRead(outcome.value ? std::move(*outcome.value) : std::nullopt, std::move(reason));
                    });
}

void DockerController::refreshIfStale(records::Date now)
{
    if (lastLoadedAt_ && now.timeIntervalSince(*lastLoadedAt_) < staleSeconds && inventory_) return;
    refresh();
}

void DockerController::finishRead(std::optional<devdata::DockerInventory> inventory,
                                  std::optional<std::string> reason)
{
    const bool available = inventory.has_value();
    // Said when it changes, not on every read.
    if (isAvailable_ != OptionalBool(available)) {
        if (available) qCInfo(toolsLog, "docker answered");
        else
            qCInfo(toolsLog, "docker unavailable%s%s", reason ? ": " : "", logText(reason.value_or("")).constData());
    }
    if (inventory) {
        auto& cache = inventory->buildCache;
        StringSet present(cache.imageLayers.begin(), cache.imageLayers.end());
        for (const auto& entry : cache.reclaimable) {
            if (entry.id.empty()) continue;
            present.insert(entry.id);
            if (removedImageLayers_.contains(entry.id)) cache.ofRemovedImages.insert(entry.id);
        }
        // A record the engine no longer lists is gone for good: its id is not kept.
        std::erase_if(removedImageLayers_, [&](const std::string& id) { return !present.contains(id); });
    }
    // Set before the notifications, so whoever they reach reads the reason with them.
    unreadableReason_ = available ? std::nullopt : std::move(reason);
    assign(inventory_, inventory, &DockerController::inventoryChanged);
    assign(isAvailable_, OptionalBool(available), &DockerController::isAvailableChanged);
    if (inventory && onLoaded) onLoaded(*inventory);
    assign(lastLoadedAt_, OptionalDate(environment_.clock->now()), &DockerController::lastLoadedAtChanged);
    assign(isLoading_, false, &DockerController::isLoadingChanged);
}

} // namespace korvane::desktop
