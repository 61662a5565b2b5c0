// Developer-data cleanings: the clean sheet's session, the page's clean, Docker's clean-up.
#include "App/DeveloperDataFeature.hpp"

#include "App/ReliefFeature.hpp"
#include "Controllers/BackgroundWork.hpp"
#include "Controllers/DeveloperDataController.hpp"
#include "Controllers/DockerController.hpp"
#include "Controllers/HistoryStore.hpp"
#include "Controllers/ScanController.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Presentation/ReliefSteps.hpp"

#include <QPointer>

namespace korvane::desktop {

DeveloperDataFeature::DeveloperDataFeature(Controllers controllers, ReliefFeature& relief, Environment environment,
                                           Hooks hooks, QObject* parent)
    : QObject(parent),
      developerData_(controllers.developerData),
      docker_(controllers.docker),
      scanner_(controllers.scanner),
      history_(controllers.history),
      relief_(relief),
      environment_(std::move(environment)),
      hooks_(std::move(hooks))
{
    connect(&docker_, &DockerController::inventoryChanged, this, &DeveloperDataFeature::dockerInventoryChanged);
    connect(&docker_, &DockerController::isAvailableChanged, this, &DeveloperDataFeature::dockerAvailableChanged);
    connect(&docker_, &DockerController::isLoadingChanged, this, &DeveloperDataFeature::dockerLoadingChanged);
    connect(&docker_, &DockerController::deselectedChanged, this, &DeveloperDataFeature::dockerDeselectedChanged);
    connect(&docker_, &DockerController::tickedVolumesChanged, this, &DeveloperDataFeature::dockerTickedVolumesChanged);
    connect(&developerData_, &DeveloperDataController::measurementsChanged, this,
            &DeveloperDataFeature::dockerEngineNoteChanged);
    connect(&docker_, &DockerController::isAvailableChanged, this, &DeveloperDataFeature::dockerEngineNoteChanged);
    connect(&docker_, &DockerController::lastLoadedAtChanged, this, &DeveloperDataFeature::dockerEngineNoteChanged);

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

const OptionalDockerInventory& DeveloperDataFeature::dockerInventory() const { return docker_.inventory(); }
OptionalBool DeveloperDataFeature::isDockerAvailable() const { return docker_.isAvailable(); }
bool DeveloperDataFeature::isDockerLoading() const { return docker_.isLoading(); }
const StringSet& DeveloperDataFeature::dockerDeselected() const { return docker_.deselected(); }
void DeveloperDataFeature::setDockerDeselected(StringSet ids) { docker_.setDeselected(std::move(ids)); }
const StringSet& DeveloperDataFeature::dockerTickedVolumes() const { return docker_.tickedVolumes(); }
void DeveloperDataFeature::setDockerTickedVolumes(StringSet names) { docker_.setTickedVolumes(std::move(names)); }
void DeveloperDataFeature::refreshDocker() { docker_.refresh(); }
void DeveloperDataFeature::refreshDockerIfStale(records::Date now) { docker_.refreshIfStale(now); }

std::optional<std::string> DeveloperDataFeature::dockerEngineNote() const
{
    for (const auto& measurement : developerData_.measurements())
        if (measurement.target.probe == devdata::DevDataProbe::docker && measurement.note) return measurement.note;
    return docker_.unreadableReason();
}

DeveloperDataFeature::~DeveloperDataFeature() { endSessions({}); }

void DeveloperDataFeature::endSessions(std::vector<DevDataCleaningSession*> others)
{
    if (devDataCleaning_) others.insert(others.begin(), devDataCleaning_.get());
    if (!others.empty()) DevDataCleaningSession::endRuns(others);
    devDataCleaning_.reset();
}

void DeveloperDataFeature::openDeveloperData(const std::string& target)
{
    // A busy Free Space Now run keeps its sheet.
    if (!relief_.isBusy() && relief_.isPresented()) relief_.setPresented(false);
    hooks_.showDeveloperDataPage();
    developerData_.setSelection(target);
}

bool DeveloperDataFeature::isCleaning() const { return devDataCleaning_ && devDataCleaning_->state().isRunning(); }

std::optional<std::string> DeveloperDataFeature::devDataCleaningID() const
{
    if (!devDataCleaning_) return std::nullopt;
    return devDataCleaning_->id();
}

std::optional<DevDataCleaningPlan> DeveloperDataFeature::devDataCleaningPlan() const
{
    if (!devDataCleaning_) return std::nullopt;
    return devDataCleaning_->plan();
}

DevDataCleaningState DeveloperDataFeature::devDataCleaningState() const
{
    return devDataCleaning_ ? devDataCleaning_->state() : DevDataCleaningState{};
}

QString DeveloperDataFeature::devDataCleaningLog() const { return devDataCleaning_ ? devDataCleaning_->log() : QString(); }

bool DeveloperDataFeature::runDevDataCleaning() { return devDataCleaning_ && devDataCleaning_->run(); }

void DeveloperDataFeature::reviewDeveloperDataCleanup(const DevDataCleaningPlan& plan)
{
    if (isCleaning()) return;

    auto environment = relief_.sessionEnvironment();
    // The sheet's run asks the same gate as every other cleaning, for the plan's tool.
    environment.gate = relief_.toolGate();
    environment.tool = cleaningTool(plan);
    auto session = std::make_unique<DevDataCleaningSession>(plan, relief_.inUseReason(plan), std::move(environment));

    QPointer<DeveloperDataFeature> self(this);
    session->onFinished = [self](DevDataCleaningSession& ended) {
        if (!self) return;
        const auto plan = ended.plan();
        self->relief_.developerDataCleaningFinished(plan);
        const auto* finished = std::get_if<DevDataCleaningState::Finished>(&ended.state().value);
        if (!finished) return;
        const auto bytes = byteText(finished->freedBytes);
        if (plan.trashItems.empty()) {
            self->hooks_.announce("Freed " + bytes + " from " + plan.name + ".");
            return;
        }
        self->hooks_.announce("Moved " + bytes + " of " + plan.name + " to the Trash.");
        self->history_.reloadReceipts([self, receiptID = ended.receiptID()] {
            if (!self) return;
            std::vector<records::CleanupReceipt> matching;
            if (receiptID)
                for (const auto& receipt : self->history_.receipts())
                    if (receipt.id == *receiptID) matching.push_back(receipt);
            self->hooks_.showToast(CleanupToast::moved(matching));
        });
    };
    connect(session.get(), &DevDataCleaningSession::stateChanged, this, &DeveloperDataFeature::devDataCleaningStateChanged);
    connect(session.get(), &DevDataCleaningSession::logChanged, this, &DeveloperDataFeature::devDataCleaningLogChanged);
    devDataCleaning_ = std::move(session);
    emit devDataCleaningChanged();
}

void DeveloperDataFeature::closeDevDataCleaning()
{
    // A running cleaning is never dropped: it would end without its receipt or its result.
    if (isCleaning()) return;
    devDataCleaning_.reset();
    emit devDataCleaningChanged();
}

void DeveloperDataFeature::checkDevDataCleaningAgain()
{
    auto* session = devDataCleaning_.get();
    if (!session || !std::holds_alternative<DevDataCleaningState::Review>(session->state().value)) return;
    QPointer<DevDataCleaningSession> asked(session);
    // Reading the process table can take a while: never on the main thread.
    runInBackground(
        environment_.pool, this,
        [processes = environment_.runningProcesses, plan = session->plan()] {
            return DevDataCleaningSession::blockingReason(devdata::InUseGuard(processes), plan);
        },
        [self = QPointer<DeveloperDataFeature>(this), asked](BackgroundOutcome<std::optional<std::string>> outcome) {
            if (!self || !asked || self->devDataCleaning_.get() != asked.data()) return;
            // A check that could not be made never lets the plan run.
            if (outcome.error) return asked->recheck(describeError(outcome.error));
            asked->recheck(std::move(*outcome.value));
        });
}

void DeveloperDataFeature::showInFileManager(const std::vector<std::string>& paths)
{
    if (!paths.empty()) environment_.revealer->reveal(paths, this, [](bool) {});
}

void DeveloperDataFeature::cleanDeveloperData(const std::set<std::string>& ids)
{
    const auto now = environment_.clock->now();
    std::vector<ReliefStep> steps;
    for (const auto& measurement : developerData_.measurements()) {
        if (!ids.count(measurement.target.id)) continue;
        if (measurement.target.cleaning.isInformational() || measurement.keepInUseBytes == 0) continue;
        if (auto plan = DevDataCleaningPlan::target(measurement, devdata::DevDataCleanLevel::keepInUse, now))
            steps.push_back(relief_.cleaningStep(*plan, "devdata-" + measurement.target.id));
    }
    if (steps.empty()) return;
    // A refused run would show someone else's sheet under an alert; say so and keep the ticks.
    if (relief_.isBusy()) {
        hooks_.raiseAlert(std::string(ReliefTexts::busy));
        return;
    }
    relief_.present();
    std::optional<std::uint64_t> available;
    if (const auto& storage = scanner_.volumeStorage()) available = storage->availableBytes;
    QPointer<DeveloperDataFeature> self(this);
    relief_.runRelief(std::move(steps), available, [self] {
        if (!self) return;
        if (self->developerData_.cleanChoice()) self->developerData_.setCleanChoice(std::nullopt);
        self->hooks_.updateLauncherBadge();
    });
}

void DeveloperDataFeature::cleanUpDocker(const std::set<std::string>& imageIDs, bool buildCache,
                                         const std::set<std::string>& volumeNames)
{
    const auto& inventory = docker_.inventory();
    if (!inventory) return;
    // Busy covers a rerun of one row too, not only a whole run.
    if (relief_.isBusy()) {
        hooks_.raiseAlert(std::string(ReliefTexts::busy));
        return;
    }

    constexpr double week = 604'800;
    std::uint64_t oldCache = 0;
    for (const auto& entry : inventory->buildCache.reclaimableUnusedFor(week, environment_.clock->now()))
        oldCache += entry.bytes;

    std::vector<ReliefStep> steps;
    if (buildCache && oldCache > 0)
        steps.push_back(relief_.cleaningStep(DevDataCleaningPlan::dockerBuildCache(false, 7, oldCache), "docker-build-cache"));
    std::vector<devdata::DockerInventory::Image> images;
    for (const auto& image : inventory->images)
        if (imageIDs.count(image.imageID)) images.push_back(image);
    if (auto plan = DevDataCleaningPlan::dockerImages(images)) steps.push_back(relief_.cleaningStep(*plan, "docker-images"));
    std::vector<devdata::DockerInventory::Volume> volumes;
    for (const auto& volume : inventory->volumes)
        if (volumeNames.count(volume.name)) volumes.push_back(volume);
    if (auto plan = DevDataCleaningPlan::dockerVolumes(volumes))
        steps.push_back(relief_.cleaningStep(*plan, "docker-volumes"));
    if (steps.empty()) return;

    relief_.present();
    std::optional<std::uint64_t> available;
    if (const auto& storage = scanner_.volumeStorage()) available = storage->availableBytes;
    QPointer<DeveloperDataFeature> self(this);
    // The unticks stay: rows the user unticked are still there and still unticked after the
    // clean. Volumes are ticked only on request, so those ticks go once something ran.
    relief_.runRelief(std::move(steps), available, [self] {
        if (!self) return;
        self->docker_.setTickedVolumes({});
        self->hooks_.updateLauncherBadge();
    });
}

} // namespace korvane::desktop
