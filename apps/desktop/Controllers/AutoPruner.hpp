#pragma once

#include "Controllers/ToolGate.hpp"
#include "Presentation/AutoPruneOutcome.hpp"
#include "Presentation/ReliefStep.hpp"
#include "Services/Clock.hpp"
#include "Services/SettingsStore.hpp"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// A developer-data target as the automatic prune sees it.
struct ReliefCandidate {
    std::string id;
    std::string name;
    // What a prune at the keep-what's-in-use level would free.
    std::uint64_t freeableBytes = 0;
    bool isAutomatable = false;
    bool operator==(const ReliefCandidate&) const = default;
};

// Decides which developer-data targets may be pruned without asking, runs their safe prunes one
// after another, and remembers when it last tried and when each target last ran its prune, so
// automatic prunes stay rare. A plain class of the main thread; the timestamps live in the
// settings (seconds since 1970).
class AutoPruner {
public:
    using Outcome = AutoPruneOutcome;
    using StepBuilder = std::function<std::optional<ReliefStep>(const ReliefCandidate&)>;

    static constexpr const char* lastAttemptKey = "Korvane.autoPrune.lastAttempt";
    static constexpr const char* targetKeyPrefix = "Korvane.autoPrune.";
    static constexpr std::uint64_t minimumBytes = 200'000'000;
    static constexpr double attemptSpacing = 1'800;
    static constexpr double targetSpacing = 21'600;

    // `defaults` must outlive the pruner.
    explicit AutoPruner(SettingsStore& defaults, std::shared_ptr<Clock> clock = SystemClock::shared(),
                        ToolGate gate = {});
    ~AutoPruner();
    AutoPruner(const AutoPruner&) = delete;
    AutoPruner& operator=(const AutoPruner&) = delete;

    bool isRunning() const { return isRunning_; }

    // The candidates, in their order, that may be pruned now.
    std::vector<ReliefCandidate> eligible(const std::vector<ReliefCandidate>& candidates) const;

    // Runs the eligible candidates' steps one after another and hands the outcome to `done`, on
    // the main thread; an empty outcome at once when a run is under way or the last attempt was
    // less than 1,800 s ago. Nothing is called once the pruner is gone.
    void run(std::vector<ReliefCandidate> candidates, StepBuilder step, std::function<void(Outcome)> done);

private:
    struct Run;
    void next(std::shared_ptr<Run> run);
    double stored(const std::string& key) const;
    double nowSeconds() const;

    SettingsStore& defaults_;
    std::shared_ptr<Clock> clock_;
    ToolGate gate_;
    bool isRunning_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace korvane::desktop
