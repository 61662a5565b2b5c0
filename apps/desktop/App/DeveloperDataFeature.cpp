// The Developer Data page's clean, and its hand-over of one target to the clean sheet.
#include "App/DeveloperDataFeature.hpp"

#include "App/DevDataCleaningFeature.hpp"
#include "App/ReliefFeature.hpp"
#include "Controllers/DeveloperDataController.hpp"
#include "Controllers/ScanController.hpp"
#include "Presentation/ReliefSteps.hpp"

#include <QPointer>

namespace korvane::desktop {

DeveloperDataFeature::DeveloperDataFeature(Controllers controllers, ReliefFeature& relief,
                                           DevDataCleaningFeature& cleaning, Environment environment, Hooks hooks,
                                           QObject* parent)
    : QObject(parent),
      developerData_(controllers.developerData),
      scanController_(controllers.scanController),
      relief_(relief),
      cleaning_(cleaning),
      environment_(std::move(environment)),
      hooks_(std::move(hooks))
{
    using C = DeveloperDataController;
    using F = DeveloperDataFeature;
    connect(&developerData_, &C::measurementsChanged, this, &F::measurementsChanged);
    connect(&developerData_, &C::memoryChanged, this, &F::memoryChanged);
    connect(&developerData_, &C::isScanningChanged, this, &F::isScanningChanged);
    connect(&developerData_, &C::lastScannedAtChanged, this, &F::lastScannedAtChanged);
    connect(&developerData_, &C::selectionChanged, this, &F::selectionChanged);
    connect(&developerData_, &C::growthChanged, this, &F::growthChanged);
    connect(&developerData_, &C::cleanChoiceChanged, this, &F::cleanChoiceChanged);
    connect(&developerData_, &C::viewModeChanged, this, &F::viewModeChanged);
    connect(&relief_, &ReliefFeature::isBusyChanged, this, &F::reliefBusyChanged);
}

const DevDataMeasurementList& DeveloperDataFeature::measurements() const { return developerData_.measurements(); }
const OptionalMemorySnapshot& DeveloperDataFeature::memory() const { return developerData_.memory(); }
bool DeveloperDataFeature::isScanning() const { return developerData_.isScanning(); }
const OptionalScanDate& DeveloperDataFeature::lastScannedAt() const { return developerData_.lastScannedAt(); }
const OptionalTargetID& DeveloperDataFeature::selection() const { return developerData_.selection(); }
void DeveloperDataFeature::setSelection(OptionalTargetID id) { developerData_.setSelection(std::move(id)); }
const DevDataGrowthMap& DeveloperDataFeature::growth() const { return developerData_.growth(); }
const OptionalTargetIDs& DeveloperDataFeature::cleanChoice() const { return developerData_.cleanChoice(); }
void DeveloperDataFeature::setCleanChoice(OptionalTargetIDs choice) { developerData_.setCleanChoice(std::move(choice)); }
KVViewMode DeveloperDataFeature::viewMode() const { return developerData_.viewMode(); }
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

void DeveloperDataFeature::cleanDeveloperData(const std::set<std::string>& ids)
{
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
    std::optional<std::uint64_t> available;
    if (const auto& storage = scanController_.volumeStorage()) available = storage->availableBytes;
    QPointer<DeveloperDataFeature> self(this);
    relief_.runRelief(std::move(steps), available, [self] {
        if (!self) return;
        if (self->developerData_.cleanChoice()) self->developerData_.setCleanChoice(std::nullopt);
        self->hooks_.updateLauncherBadge();
    });
}

} // namespace korvane::desktop
