#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>
#include <QThreadPool>

#include "Controllers/BackgroundWork.hpp"
#include "Presentation/DevDataSelection.hpp"
#include "Services/Clock.hpp"
#include "Models/KVViewMode.hpp"

#include "korvane/devdata/DevDataMeasurement.hpp"
#include "korvane/devdata/DevDataScanner.hpp"
#include "korvane/devdata/DevDataTarget.hpp"
#include "korvane/devdata/SystemMemorySnapshot.hpp"
#include "korvane/records/Date.hpp"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

// Property types, named so moc can read them.

// The application's picture of developer data outside projects: one measurement per detected
// target, the memory and swap snapshot, whether a measuring pass runs and when the last one
// ended, and the Developer Data screen's ticks, inspector target, view mode and growth map.
// A pass measures at most three targets at once, publishes each as it arrives, and only the
// newest pass publishes anything. Every property notifies only on a real change.
class DeveloperDataController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::DevDataMeasurementList measurements READ measurements NOTIFY measurementsChanged)
    Q_PROPERTY(korvane::desktop::OptionalMemorySnapshot memory READ memory NOTIFY memoryChanged)
    Q_PROPERTY(bool isScanning READ isScanning NOTIFY isScanningChanged)
    Q_PROPERTY(korvane::desktop::OptionalScanDate lastScannedAt READ lastScannedAt NOTIFY lastScannedAtChanged)
    Q_PROPERTY(korvane::desktop::OptionalTargetID selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(korvane::desktop::DevDataGrowthMap growth READ growth WRITE setGrowth NOTIFY growthChanged)
    Q_PROPERTY(korvane::desktop::OptionalTargetIDs cleanChoice READ cleanChoice WRITE setCleanChoice NOTIFY
                   cleanChoiceChanged)
    Q_PROPERTY(korvane::desktop::KVViewMode viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)

public:
    // Polled by measurements; true once their pass was replaced.
    using CancellationTest = devdata::DevDataScanner::CancellationTest;

    // One target of a pass, as detected, with the other targets' folders its walk leaves out.
    struct Job {
        devdata::DevDataTarget target;
        std::vector<records::FileURL> locations;
        std::set<std::string> skipping;
        std::optional<std::string> note;
    };

    // The measuring engine; every function runs on a pool thread and may throw.
    struct Measuring {
        std::function<std::vector<Job>()> detect;
        std::function<devdata::DevDataMeasurement(const Job&, const CancellationTest&)> measure;
        // Nothing when none of the target's folders exists any more.
        std::function<std::optional<devdata::DevDataMeasurement>(const devdata::DevDataTarget&)> remeasure;
    };

    struct Environment {
        // Required: measuring(scanner) in production.
        Measuring measuring;
        std::function<devdata::SystemMemorySnapshot()> memoryReader = defaultMemoryReader();
        // Catalog lookup by id; empty: the developer-data catalog.
        std::function<std::optional<devdata::DevDataTarget>(const std::string&)> targetLookup;
        std::shared_ptr<Clock> clock = SystemClock::shared();
        // Measurements of a pass and re-measures; empty: a pool of its own with `concurrency` threads.
        QThreadPool* pool = nullptr;
        // Memory snapshots; empty: the global pool.
        QThreadPool* memoryPool = nullptr;
    };

    static constexpr int concurrency = 3;
    static constexpr double staleSeconds = 600;
    static constexpr int topAppCount = 6;

    explicit DeveloperDataController(Environment environment, QObject* parent = nullptr);
    ~DeveloperDataController() override;

    // The scanner's detection and measuring, target by target.
    static Measuring measuring(devdata::DevDataScanner scanner);
    static std::function<devdata::SystemMemorySnapshot()> defaultMemoryReader();

    const DevDataMeasurementList& measurements() const { return measurements_; }
    const OptionalMemorySnapshot& memory() const { return memory_; }
    bool isScanning() const { return isScanning_; }
    const OptionalScanDate& lastScannedAt() const { return lastScannedAt_; }
    const OptionalTargetID& selection() const { return selection_; }
    const DevDataGrowthMap& growth() const { return growth_; }
    const OptionalTargetIDs& cleanChoice() const { return cleanChoice_; }
    KVViewMode viewMode() const { return viewMode_; }

    void setSelection(OptionalTargetID id);
    void setGrowth(DevDataGrowthMap growth);
    void setCleanChoice(OptionalTargetIDs choice);
    void setViewMode(KVViewMode mode);

    std::uint64_t totalOnDiskBytes() const;
    // The user's ticks within the default selection, or the default selection itself.
    std::set<std::string> cleanSelection() const;
    const devdata::DevDataMeasurement* selectedMeasurement() const;

    // Starts a full pass, replacing one under way.
    void refresh();
    // Starts a full pass unless the last one ended less than 600 s before `now` with something
    // measured, or one is under way already.
    void refreshIfStale(records::Date now);
    // Measures one catalog target again; an unknown id does nothing.
    void remeasure(const std::string& targetID);
    // Measures again every current target measured by the Docker probe.
    void remeasureDocker();

signals:
    // Once with the whole list after each successful pass.
    void passFinished(const std::vector<korvane::devdata::DevDataMeasurement>& measurements);
    void measurementsChanged();
    void memoryChanged();
    void isScanningChanged();
    void lastScannedAtChanged();
    void selectionChanged();
    void growthChanged();
    void cleanChoiceChanged();
    void viewModeChanged();

private:
    // What one pass has gathered so far.
    struct Pass {
        std::shared_ptr<std::atomic<bool>> cancelled;
        std::vector<std::optional<devdata::DevDataMeasurement>> results;
        std::size_t outstanding = 0;
    };

    template <class T>
    void assign(T& field, T value, void (DeveloperDataController::*changed)());
    void refreshMemory();
    void upsert(const devdata::DevDataMeasurement& measurement);
    void remove(const std::string& targetID);
    void startRemeasure(const devdata::DevDataTarget& target);
    void measureDetected(std::uint64_t generation, std::vector<Job> jobs);
    void finishPass(std::optional<std::vector<devdata::DevDataMeasurement>> result);
    std::optional<devdata::DevDataTarget> lookUp(const std::string& id) const;

    Environment environment_;
    std::unique_ptr<QThreadPool> ownPool_;
    DevDataMeasurementList measurements_;
    OptionalMemorySnapshot memory_;
    bool isScanning_ = false;
    OptionalScanDate lastScannedAt_;
    OptionalTargetID selection_;
    DevDataGrowthMap growth_;
    OptionalTargetIDs cleanChoice_;
    KVViewMode viewMode_ = KVViewMode::map;
    RequestGeneration passes_;
    Pass pass_;
};

} // namespace korvane::desktop
