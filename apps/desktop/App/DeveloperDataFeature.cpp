// The Developer Data page's clean, and its hand-over of one target to the clean sheet.
#include "App/DeveloperDataFeature.hpp"

#include "App/DevDataCleaningFeature.hpp"
#include "App/ReliefFeature.hpp"
#include "Controllers/DeveloperDataController.hpp"
#include "Controllers/ScanController.hpp"
#include "Presentation/ReliefSteps.hpp"

#include <QPointer>

namespace korvane::desktop {

DeveloperDataFeature::DeveloperDataFeature(Dependencies dependencies, QObject* parent)
    : QObject(parent),
      developerData_(dependencies.controllers.developerData),
      scanController_(dependencies.controllers.scanController),
      relief_(dependencies.relief),
      cleaning_(dependencies.cleaning),
      environment_(std::move(dependencies.environment)),
      hooks_(std::move(dependencies.hooks))
{
    using C = DeveloperDataController;
    using F = DeveloperDataFeature;
    // The eight signals share one pointer type, which lets a single list hold them. Each leads to
    // the same readingsChanged, after which a view reads the whole set again through readings().
    for (auto signal : {&C::measurementsChanged, &C::memoryChanged, &C::isScanningChanged, &C::lastScannedAtChanged,
                        &C::selectionChanged, &C::growthChanged, &C::cleanChoiceChanged, &C::viewModeChanged})
        connect(&developerData_, signal, this, &F::readingsChanged);
    connect(&relief_, &ReliefFeature::isBusyChanged, this, &F::reliefBusyChanged);
}

DeveloperDataReadings DeveloperDataFeature::readings() const
{
    const auto& c = developerData_;
    // The values are matched by position, so their order has to follow DeveloperDataReadings.
    return {c.measurements(), c.memory(), c.isScanning(), c.lastScannedAt(), c.selection(), c.growth(), c.cleanChoice(),
            c.viewMode()};
}

void DeveloperDataFeature::setSelection(OptionalTargetID id) { developerData_.setSelection(std::move(id)); }
void DeveloperDataFeature::setCleanChoice(OptionalTargetIDs choice) { developerData_.setCleanChoice(std::move(choice)); }
void DeveloperDataFeature::setViewMode(KVViewMode mode) { developerData_.setViewMode(mode); }
void DeveloperDataFeature::refresh() { developerData_.refresh(); }
void DeveloperDataFeature::refreshIfStale(records::Date now) { developerData_.refreshIfStale(now); }
bool DeveloperDataFeature::isReliefBusy() const { return relief_.isBusy(); }

void DeveloperDataFeature::openDeveloperData(const std::string& target)
{
    // A busy Free Space Now run keeps its sheet.
    if (!relief_.isBusy() && relief_.isPresented()) relief_.setPresented(false);
    hooks_.showDeveloperDataPage();
    developerData_.setSelection(target);
}

bool DeveloperDataFeature::isCleaning() const { return cleaning_.isCleaning(); }

void DeveloperDataFeature::reviewDeveloperDataCleanup(const DevDataCleaningPlan& plan) { cleaning_.review(plan); }

// Looks the target up among the current measurements and plans it with the clock's present time.
// The first measurement with the id decides: if it yields no plan the search still ends, and no
// sheet opens.
void DeveloperDataFeature::reviewDeveloperDataCleanup(const std::string& targetID, devdata::DevDataCleanLevel level)
{
    for (const auto& measurement : developerData_.measurements()) {
        if (measurement.id() != targetID) continue;
        if (auto plan = DevDataCleaningPlan::target(measurement, level, environment_.clock->now()))
            reviewDeveloperDataCleanup(*plan);
        return;
    }
}

void DeveloperDataFeature::showInFileManager(const std::vector<std::string>& paths)
{
    if (!paths.empty()) environment_.revealer->reveal(paths, this, [](bool) {});
}

// Builds one step for each plan of the ticked targets, then hands them all to relief as one run.
// The checks come in a fixed order: no steps means a silent return even while relief is busy, and
// a busy relief means an alert with the ticks untouched.
void DeveloperDataFeature::cleanDeveloperData(const std::set<std::string>& ids)
{
    // Read once, so all plans of this run carry the same time.
    const auto now = environment_.clock->now();
    std::vector<ReliefStep> steps;
    for (const auto& plan : DevDataCleaningPlan::selected(ids, developerData_.measurements(), now))
        steps.push_back(relief_.cleaningStep(plan, "devdata-" + plan.receiptID));
    if (steps.empty()) return;
    // A refused run would show someone else's sheet under an alert; say so and keep the ticks.
    if (relief_.isBusy()) {
        hooks_.raiseAlert(std::string(ReliefTexts::busy));
        return;
    }
    relief_.present();
    // Stays empty when the volume's storage has not been read, so the run is told that the free
    // space is unknown instead of zero.
    std::optional<std::uint64_t> available;
    if (const auto& storage = scanController_.volumeStorage()) available = storage->availableBytes;
    QPointer<DeveloperDataFeature> self(this);
    // The callback may come after this page object is gone, hence the QPointer. The choice is
    // cleared here and not before the run, so a refused clean leaves it alone, and an already
    // empty choice is not assigned again.
    relief_.runRelief(std::move(steps), available, [self] {
        if (!self) return;
        if (self->developerData_.cleanChoice()) self->developerData_.setCleanChoice(std::nullopt);
        self->hooks_.updateLauncherBadge();
    });
}

} // namespace korvane::desktop
