/*
 * Keeps the list of measured developer-data targets current by running detection, measuring and
 * memory reads on thread pools and folding their answers into its properties. A pass goes from
 * refresh through detection to one job per target; each current answer is merged on arrival, and
 * the last one swaps in a sorted list. A shared flag tells a pass's jobs to stop, and a generation
 * number makes late answers drop out. Single re-measures and memory reads stand outside both.
 * Property changes go through assign, which signals them.
 */
#include "Controllers/DeveloperDataController.hpp"

#include "korvane/devdata/DevDataCatalog.hpp"
#include "korvane/devdata/SystemMemory.hpp"
#include "korvane/records/Cancellation.hpp"

#include <algorithm>
#include <limits>

namespace korvane::desktop {

using devdata::DevDataMeasurement;

// T is deduced from both `field` and `value`, so the two types must match exactly; that is why
// callers wrap plain values, as in OptionalScanDate(...). The signal goes out after the store, so
// a slot reads the new value.
template <class T>
void DeveloperDataController::assign(T& field, T value, void (DeveloperDataController::*changed)())
{
    if (field == value) return;
    field = std::move(value);
    emit(this->*changed)();
}

DeveloperDataController::DeveloperDataController(Environment environment, QObject* parent)
    : QObject(parent), environment_(std::move(environment))
{
    if (!environment_.clock) environment_.clock = SystemClock::shared();
    if (!environment_.memoryReader) environment_.memoryReader = defaultMemoryReader();
    // The pool made here is what holds a pass to three measurements at once; with a pool from the
    // caller, that pool's own thread count decides.
    if (!environment_.pool) {
        ownPool_ = std::make_unique<QThreadPool>();
        ownPool_->setMaxThreadCount(concurrency);
        environment_.pool = ownPool_.get();
    }
    if (!environment_.memoryPool) environment_.memoryPool = QThreadPool::globalInstance();
}

DeveloperDataController::~DeveloperDataController()
{
    // The walks of a pass still running stop at their next entry.
    if (pass_.cancelled) *pass_.cancelled = true;
    // Waits while all members still exist. A pool supplied by the caller is not waited for here.
    if (ownPool_) ownPool_->waitForDone();
}

// The three functions share one const scanner, which lives as long as any of them does and may be
// used by several pool threads at once.
DeveloperDataController::Measuring DeveloperDataController::measuring(devdata::DevDataScanner scanner)
{
    auto shared = std::make_shared<const devdata::DevDataScanner>(std::move(scanner));
    Measuring measuring;
    measuring.detect = [shared] {
        const auto detected = shared->detect();
        std::vector<Job> jobs;
        for (const auto& found : detected) {
            // Only walked targets leave other targets' folders out.
            std::set<std::string> skip;
            if (!found.target.probe) skip = devdata::DevDataScanner::skipping(found.target, found.locations, detected);
            jobs.push_back({found.target, found.locations, std::move(skip), found.note});
        }
        return jobs;
    };
    measuring.measure = [shared](const Job& job, const CancellationTest& isCancelled) {
        auto measurement = shared->measure(job.target, job.locations, job.skipping, isCancelled);
        // The note from detection only fills a gap; one set by the measurement itself wins.
        if (job.note && !measurement.note) measurement.note = job.note;
        return measurement;
    };
    measuring.remeasure = [shared](const devdata::DevDataTarget& target) { return shared->remeasure(target); };
    return measuring;
}

std::function<devdata::SystemMemorySnapshot()> DeveloperDataController::defaultMemoryReader()
{
    return [] { return devdata::SystemMemory::snapshot(topAppCount); };
}

void DeveloperDataController::setSelection(OptionalTargetID id)
{
    assign(selection_, std::move(id), &DeveloperDataController::selectionChanged);
}

void DeveloperDataController::setGrowth(DevDataGrowthMap growth)
{
    assign(growth_, std::move(growth), &DeveloperDataController::growthChanged);
}

void DeveloperDataController::setCleanChoice(OptionalTargetIDs choice)
{
    assign(cleanChoice_, std::move(choice), &DeveloperDataController::cleanChoiceChanged);
}

void DeveloperDataController::setViewMode(KVViewMode mode)
{
    assign(viewMode_, mode, &DeveloperDataController::viewModeChanged);
}

std::uint64_t DeveloperDataController::totalOnDiskBytes() const
{
    std::uint64_t total = 0;
    for (const auto& measurement : measurements_) {
        const auto bytes = measurement.onDiskBytes;
        // Saturates instead of wrapping: the room left is computed by subtraction, which cannot
        // overflow. With 5 bytes of room and 10 to add, the total becomes the maximum.
        total = bytes > std::numeric_limits<std::uint64_t>::max() - total ? std::numeric_limits<std::uint64_t>::max()
                                                                           : total + bytes;
    }
    return total;
}

std::set<std::string> DeveloperDataController::cleanSelection() const
{
    auto defaults = DevDataSelection::defaultSelection(measurements_);
    // No choice means the defaults, while an empty choice means nothing is ticked.
    if (!cleanChoice_) return defaults;
    std::set<std::string> chosen;
    // Both inputs are sorted sets, as set_intersection requires. Ticks {a, b, c} against defaults
    // {b, c, d} give {b, c}; `a` stays in cleanChoice_ and counts again if it returns to the
    // defaults.
    std::set_intersection(cleanChoice_->begin(), cleanChoice_->end(), defaults.begin(), defaults.end(),
                          std::inserter(chosen, chosen.end()));
    return chosen;
}

// The pointer leads into measurements_, so it must not be kept across a change of that list. It is
// null without a selection, and also when the selected id has no measurement, since removing a
// target leaves selection_ as it was.
const DevDataMeasurement* DeveloperDataController::selectedMeasurement() const
{
    if (!selection_) return nullptr;
    auto it = std::find_if(measurements_.begin(), measurements_.end(),
                           [&](const DevDataMeasurement& m) { return m.id() == *selection_; });
    return it == measurements_.end() ? nullptr : &*it;
}

std::optional<devdata::DevDataTarget> DeveloperDataController::lookUp(const std::string& id) const
{
    // A supplied lookup replaces the catalog entirely: when it finds nothing, the catalog is not
    // tried.
    if (environment_.targetLookup) return environment_.targetLookup(id);
    if (const auto* target = devdata::DevDataCatalog::target(id)) return *target;
    return std::nullopt;
}

void DeveloperDataController::refresh()
{
    // The pass under way stops measuring, and whatever it still delivers is dropped.
    if (pass_.cancelled) *pass_.cancelled = true;
    const auto generation = passes_.next();
    // Each pass gets a new flag. Jobs of the replaced pass still hold the old one, and resetting
    // that to false would set them going again.
    pass_ = Pass{std::make_shared<std::atomic<bool>>(false), {}, 0};
    assign(isScanning_, true, &DeveloperDataController::isScanningChanged);
    refreshMemory();

    runInBackground(environment_.pool, this, environment_.measuring.detect,
                    [this, generation](BackgroundOutcome<std::vector<Job>> outcome) {
                        // Detection takes no cancellation test, so a replaced pass may still
                        // deliver its targets; they are dropped here.
                        if (!passes_.isCurrent(generation)) return;
                        if (!outcome.value) return finishPass(std::nullopt);
                        measureDetected(generation, std::move(*outcome.value));
                    });
}

void DeveloperDataController::measureDetected(std::uint64_t generation, std::vector<Job> jobs)
{
    // With no jobs, no callback would ever count down to the end, and isScanning_ would stay true.
    if (jobs.empty()) return finishPass(std::vector<DevDataMeasurement>{});
    // One slot per job keeps the results in detection order, whatever order the jobs end in.
    pass_.results.assign(jobs.size(), std::nullopt);
    pass_.outstanding = jobs.size();
    const auto cancelled = pass_.cancelled;
    for (std::size_t index = 0; index < jobs.size(); ++index) {
        runInBackground(
            environment_.pool, this,
            [measure = environment_.measuring.measure, job = std::move(jobs[index]), cancelled] {
                // Lets jobs still queued when the pass is cancelled end without starting a walk.
                if (*cancelled) throw records::CancellationError();
                return measure(job, [cancelled] { return cancelled->load(); });
            },
            [this, generation, index](BackgroundOutcome<DevDataMeasurement> outcome) {
                // A measurement of a replaced or failed pass could overwrite newer figures.
                if (!passes_.isCurrent(generation)) return;
                if (!outcome.value) {
                    // One failed measurement fails the pass; the others are stopped.
                    *pass_.cancelled = true;
                    return finishPass(std::nullopt);
                }
                // Must come before the next line, which moves the measurement away.
                upsert(*outcome.value);
                pass_.results[index] = std::move(*outcome.value);
                if (--pass_.outstanding > 0) return;
                std::vector<DevDataMeasurement> list;
                // Each callback fills its own slot and counts down once, so at zero every slot
                // holds a value.
                for (auto& result : pass_.results) list.push_back(std::move(*result));
                // Largest freeable size first; ties keep detection order, so sizes 5, 9, 5 become
                // 9, then the first 5, then the second.
                std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
                    return a.freeableBytes > b.freeableBytes;
                });
                finishPass(std::move(list));
            });
    }
}

// Ends a pass. Without a result, the list keeps its contents, including what the failed pass had
// already merged, and passFinished stays silent, but the end time is still recorded.
void DeveloperDataController::finishPass(std::optional<std::vector<DevDataMeasurement>> result)
{
    // Nothing of this pass may arrive any more.
    passes_.invalidate();
    pass_.results.clear();
    if (result) {
        // Replacing the whole list also drops targets that were no longer detected, which merging
        // one by one would leave behind.
        assign(measurements_, *result, &DeveloperDataController::measurementsChanged);
        emit passFinished(*result);
    }
    assign(lastScannedAt_, OptionalScanDate(environment_.clock->now()), &DeveloperDataController::lastScannedAtChanged);
    // Comes last, so whoever reacts to the end of scanning finds the new list and time in place.
    assign(isScanning_, false, &DeveloperDataController::isScanningChanged);
}

void DeveloperDataController::refreshIfStale(records::Date now)
{
    refreshMemory();
    // A refresh asked for by staleness never replaces one under way.
    if (isScanning_) return;
    // After 599 s a filled list is left alone; at 600 s, or with an empty list, a new pass starts.
    if (lastScannedAt_ && now.timeIntervalSince(*lastScannedAt_) < staleSeconds && !measurements_.empty()) return;
    refresh();
}

void DeveloperDataController::remeasure(const std::string& targetID)
{
    auto target = lookUp(targetID);
    if (!target) return;
    startRemeasure(*target);
}

void DeveloperDataController::remeasureDocker()
{
    // Ids are copied out first, so the loop that starts the work does not walk measurements_,
    // which the answers replace.
    std::vector<std::string> ids;
    for (const auto& measurement : measurements_)
        if (measurement.target.probe == devdata::DevDataProbe::docker) ids.push_back(measurement.id());
    for (const auto& id : ids)
        if (auto target = lookUp(id)) startRemeasure(*target);
}

// Belongs to no pass: a refresh neither stops it nor drops its answer. The outer optional is empty
// when measuring failed, the inner one when no folder of the target is left.
void DeveloperDataController::startRemeasure(const devdata::DevDataTarget& target)
{
    runInBackground(environment_.pool, this,
                    [remeasure = environment_.measuring.remeasure, target] { return remeasure(target); },
                    [this, id = target.id](BackgroundOutcome<std::optional<DevDataMeasurement>> outcome) {
                        // A failed measuring counts as a target that is no longer there.
                        if (outcome.value && *outcome.value) upsert(**outcome.value);
                        else remove(id);
                    });
    refreshMemory();
}

void DeveloperDataController::upsert(const DevDataMeasurement& measurement)
{
    // Edits a copy so that assign can compare old and new; identical figures signal nothing. A new
    // target goes to the end and is sorted in when a pass completes.
    auto list = measurements_;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& m) { return m.id() == measurement.id(); });
    if (it != list.end()) *it = measurement;
    else list.push_back(measurement);
    assign(measurements_, std::move(list), &DeveloperDataController::measurementsChanged);
}

void DeveloperDataController::remove(const std::string& targetID)
{
    auto list = measurements_;
    std::erase_if(list, [&](const auto& m) { return m.id() == targetID; });
    assign(measurements_, std::move(list), &DeveloperDataController::measurementsChanged);
}

void DeveloperDataController::refreshMemory()
{
    runInBackground(environment_.memoryPool, this, environment_.memoryReader,
                    [this](BackgroundOutcome<devdata::SystemMemorySnapshot> outcome) {
                        // A failed read keeps the previous snapshot.
                        if (outcome.value) assign(memory_, OptionalMemorySnapshot(*outcome.value),
                                                  &DeveloperDataController::memoryChanged);
                    });
}

} // namespace korvane::desktop
