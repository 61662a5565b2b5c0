#include "Controllers/AutoPruner.hpp"

namespace korvane::desktop {

struct AutoPruner::Run {
    std::vector<ReliefCandidate> candidates;
    StepBuilder step;
    std::function<void(Outcome)> done;
    std::size_t index = 0;
    Outcome outcome;
};

AutoPruner::AutoPruner(SettingsStore& defaults, std::shared_ptr<Clock> clock, ToolGate gate)
    : defaults_(defaults), clock_(std::move(clock)), gate_(std::move(gate))
{
}

AutoPruner::~AutoPruner() { *alive_ = false; }

double AutoPruner::stored(const std::string& key) const { return defaults_.doubleValue(key).value_or(0); }

double AutoPruner::nowSeconds() const { return clock_->now().unixTime(); }

std::vector<ReliefCandidate> AutoPruner::eligible(const std::vector<ReliefCandidate>& candidates) const
{
    std::vector<ReliefCandidate> result;
    const double now = nowSeconds();
    for (const auto& candidate : candidates) {
        if (!candidate.isAutomatable || candidate.freeableBytes < minimumBytes) continue;
        const double last = stored(targetKeyPrefix + candidate.id);
        if (last == 0 || now - last >= targetSpacing) result.push_back(candidate);
    }
    return result;
}

void AutoPruner::run(std::vector<ReliefCandidate> candidates, StepBuilder step, std::function<void(Outcome)> done)
{
    if (isRunning_) {
        done({});
        return;
    }
    const double now = nowSeconds();
    const double last = stored(lastAttemptKey);
    if (last != 0 && now - last < attemptSpacing) {
        done({});
        return;
    }
    isRunning_ = true;
    // The attempt counts even when nothing runs.
    defaults_.setDouble(lastAttemptKey, now);
    auto run = std::make_shared<Run>();
    run->candidates = eligible(candidates);
    run->step = std::move(step);
    run->done = std::move(done);
    next(std::move(run));
}

void AutoPruner::next(std::shared_ptr<Run> run)
{
    while (run->index < run->candidates.size()) {
        const auto candidate = run->candidates[run->index++];
        auto step = run->step ? run->step(candidate) : std::nullopt;
        if (!step) continue;
        std::weak_ptr<bool> alive = alive_;
        runThroughGate(gate_, *step, [this, alive, run, candidate](ReliefStepResult result) {
            auto living = alive.lock();
            if (!living || !*living) return;
            // A prune that ran holds its target off for six hours, even when it found nothing to free:
            // the tool's cache is as clean as the tool makes it.
            auto stamp = [&] { defaults_.setDouble(targetKeyPrefix + candidate.id, nowSeconds()); };
            auto& outcome = run->outcome;
            std::visit(
                [&](const auto& value) {
                    using T = std::decay_t<decltype(value)>;
                    if constexpr (std::is_same_v<T, ReliefStepResult::Freed>) {
                        outcome.freedBytes += value.bytes;
                        outcome.pruned.push_back(candidate.name);
                        stamp();
                    } else if constexpr (std::is_same_v<T, ReliefStepResult::Moved>) {
                        // Nothing is freed until the Trash is emptied.
                        outcome.pruned.push_back(candidate.name);
                        stamp();
                    } else if constexpr (std::is_same_v<T, ReliefStepResult::Partial>) {
                        if (value.bytes > 0) {
                            if (!value.movedToTrash) outcome.freedBytes += value.bytes;
                            outcome.pruned.push_back(candidate.name);
                            stamp();
                        }
                        outcome.failed[candidate.name] = partialText(value);
                    } else if constexpr (std::is_same_v<T, ReliefStepResult::Skipped>) {
                        outcome.skipped[candidate.name] = value.reason;
                    } else {
                        outcome.failed[candidate.name] = value.message;
                    }
                },
                result.value);
            next(run);
        });
        return;
    }
    isRunning_ = false;
    auto done = std::move(run->done);
    auto outcome = std::move(run->outcome);
    if (done) done(std::move(outcome));
}

} // namespace korvane::desktop
