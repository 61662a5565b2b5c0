/*
 * Prunes developer data unasked, one target at a time, with two waiting times kept as Unix
 * timestamps in the settings: one between attempts and one for each target. run() checks the
 * first, filters the targets through eligible() and starts next(). That hands one step to the tool
 * gate and is called again from the step's completion, until the list is used up and the collected
 * outcome goes to `done`. isRunning_ stays set throughout, so runs don't overlap.
 */
#include "Controllers/AutoPruner.hpp"

#include "Controllers/StepLog.hpp"

namespace korvane::desktop {

// Shared by the completions of one run. `index` already points past the target whose step is under
// way.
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

// Completions still pending hold only a weak reference to this flag and return early once it is
// false or gone.
AutoPruner::~AutoPruner() { *alive_ = false; }

// A key that was never written reads as 0, which the callers take as "not done yet".
double AutoPruner::stored(const std::string& key) const { return defaults_.doubleValue(key).value_or(0); }

double AutoPruner::nowSeconds() const { return clock_->now().unixTime(); }

std::vector<ReliefCandidate> AutoPruner::eligible(const std::vector<ReliefCandidate>& candidates) const
{
    std::vector<ReliefCandidate> result;
    const double now = nowSeconds();
    for (const auto& candidate : candidates) {
        const auto name = logText(candidate.name);
        if (!candidate.isAutomatable) {
            qCDebug(careLog, "autopilot passes over %s: not safe to prune unasked", name.constData());
            continue;
        }
        if (candidate.freeableBytes < minimumBytes) {
            qCDebug(careLog, "autopilot passes over %s: only %llu bytes to free", name.constData(),
                    static_cast<unsigned long long>(candidate.freeableBytes));
            continue;
        }
        // A target pruned at 100,000 is due again from 121,600 on; a gap of exactly targetSpacing
        // is enough.
        const double last = stored(targetKeyPrefix + candidate.id);
        if (last == 0 || now - last >= targetSpacing) result.push_back(candidate);
        else qCDebug(careLog, "autopilot passes over %s: pruned %.0f s ago", name.constData(), now - last);
    }
    return result;
}

void AutoPruner::run(std::vector<ReliefCandidate> candidates, StepBuilder step, std::function<void(Outcome)> done)
{
    if (isRunning_) {
        qCInfo(careLog, "autopilot skipped: a run is still going");
        done({});
        return;
    }
    const double now = nowSeconds();
    const double last = stored(lastAttemptKey);
    // A refused call writes no timestamp, so the wait counts from the last attempt that really
    // began and repeated calls don't prolong it.
    if (last != 0 && now - last < attemptSpacing) {
        qCInfo(careLog, "autopilot skipped: it last tried %.0f s ago", now - last);
        done({});
        return;
    }
    // Set before the step builder is first called, so a run() from inside it is turned away.
    isRunning_ = true;
    // The attempt counts even when nothing runs.
    defaults_.setDouble(lastAttemptKey, now);
    auto run = std::make_shared<Run>();
    run->candidates = eligible(candidates);
    qCInfo(careLog, "autopilot runs: %zu of %zu targets due", run->candidates.size(), candidates.size());
    run->step = std::move(step);
    run->done = std::move(done);
    next(std::move(run));
}

void AutoPruner::next(std::shared_ptr<Run> run)
{
    while (run->index < run->candidates.size()) {
        // The index moves on before the step starts, so the completion only has to call next()
        // again. The candidate is copied because the completion needs its id and name later.
        const auto candidate = run->candidates[run->index++];
        auto step = run->step ? run->step(candidate) : std::nullopt;
        // No timestamp is written for a target without a step, so it can come up again at the next
        // attempt.
        if (!step) {
            qCInfo(careLog, "autopilot skipped %s: it has no safe prune now", logText(candidate.name).constData());
            continue;
        }
        std::weak_ptr<bool> alive = alive_;
        runThroughGate(gate_, *step, [this, alive, run, candidate](ReliefStepResult result) {
            auto living = alive.lock();
            if (!living || !*living) return;
            // A prune that ran holds its target off for six hours, even when it found nothing to free:
            // the tool's cache is as clean as the tool makes it.
            auto stamp = [&] { defaults_.setDouble(targetKeyPrefix + candidate.id, nowSeconds()); };
            auto& outcome = run->outcome;
            logStepEnd("autopilot", candidate.name, result);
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
                        // A partial prune counts on both sides: with 5 bytes handled the target is
                        // listed as pruned, is held off and still appears under failed. With 0
                        // bytes it only appears as failed and stays due.
                        if (value.bytes > 0) {
                            if (!value.movedToTrash) outcome.freedBytes += value.bytes;
                            outcome.pruned.push_back(candidate.name);
                            stamp();
                        }
                        outcome.failed[candidate.name] = partialText(value);
                    } else if constexpr (std::is_same_v<T, ReliefStepResult::Skipped>) {
                        // Neither a skipped nor a failed step writes a timestamp, so the target
                        // stays due.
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
    // The flag is cleared and the results are moved out first, so `done` finds the pruner idle and
    // no member is touched after it.
    isRunning_ = false;
    auto done = std::move(run->done);
    auto outcome = std::move(run->outcome);
    if (done) done(std::move(outcome));
}

} // namespace korvane::desktop
