/*
 * Drives AutoPruner over a real settings file in a temporary folder and a clock moved by hand.
 * Candidates pass the eligibility rules, a builder turns them into steps, an optional gate admits
 * their tools, and the results are gathered into one Outcome. Stamps in the settings carry the
 * limits from one attempt to the next: half an hour between attempts and six hours per target.
 * Steps either finish at once or keep their completion callback, so a test can look at a run while
 * it is still open.
 */
#include "Support/ManualTime.hpp"

#include "Controllers/AutoPruner.hpp"
#include "Services/SettingsStore.hpp"

#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using korvane::testing::TemporaryFolder;
using testing::ManualClock;

// Builds a step that calls done with a fixed result before run returns, so no event loop is
// needed. When runs is given it counts the executions and must outlive the step.
ReliefStep step(const std::string& id, ReliefStepResult result, int* runs = nullptr)
{
    ReliefStep s;
    s.id = "auto-" + id;
    s.title = id;
    s.tool = id;
    s.run = [result, runs](auto done) {
        if (runs) ++*runs;
        done(result);
    };
    return s;
}

// The folder is declared first because the settings path is built from it; it is also destroyed
// last, after the store.
class AutoPrunerTest : public ::testing::Test {
protected:
    TemporaryFolder home;
    std::string settingsPath = home / "config/Korvane/settings.json";
    std::unique_ptr<JsonFileSettingsStore> settings = std::make_unique<JsonFileSettingsStore>(settingsPath);
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(records::Date::fromUnix(1'800'000'000));

    // Works for runs that complete before run returns. If the callback has not come by then, the
    // test is marked failed and an empty Outcome is returned instead of reading an empty optional.
    AutoPruner::Outcome runNow(AutoPruner& pruner, std::vector<ReliefCandidate> candidates, AutoPruner::StepBuilder builder)
    {
        std::optional<AutoPruner::Outcome> outcome;
        pruner.run(std::move(candidates), std::move(builder), [&](auto result) { outcome = result; });
        EXPECT_TRUE(outcome.has_value());
        return outcome.value_or(AutoPruner::Outcome{});
    }
    // Reads a target's last prune time by candidate id; a missing stamp reads as 0.
    double stamp(const std::string& id) { return settings->doubleValue("Korvane.autoPrune." + id).value_or(0); }
};

TEST_F(AutoPrunerTest, AttemptsAreSpacedByHalfAnHourEvenWhenNothingRuns)
{
    AutoPruner pruner(*settings, clock);
    int built = 0;
    auto builder = [&](const ReliefCandidate& c) {
        ++built;
        return step(c.id, ReliefStepResult::freed(1));
    };
    // Nothing eligible: the attempt is still stored.
    EXPECT_TRUE(runNow(pruner, {{"npm", "npm", 1, true}}, builder).isEmpty());
    EXPECT_EQ(settings->doubleValue(AutoPruner::lastAttemptKey), clock->now().unixTime());

    const std::vector<ReliefCandidate> candidates{{"npm", "npm", 300'000'000, true}};
    // One second short of the 1,800 that must lie between attempts.
    clock->advance(1'799);
    EXPECT_TRUE(runNow(pruner, candidates, builder).isEmpty());
    EXPECT_EQ(built, 0);
    // A clock set back counts as too soon too.
    clock->advance(-5'000);
    EXPECT_TRUE(runNow(pruner, candidates, builder).isEmpty());
    // The clock now stands 1,799 - 5,000 + 5,001 = 1,800 seconds after the stored attempt, which
    // is just enough. It also shows that the refused attempts left the stamp alone: had the one at
    // 1,799 been stored, this one would come a second later and be refused.
    clock->advance(5'001);
    EXPECT_EQ(runNow(pruner, candidates, builder).pruned, std::vector<std::string>{"npm"});

    // The stamps outlive the process: a store read again from the file still holds them off.
    settings = std::make_unique<JsonFileSettingsStore>(settingsPath);
    AutoPruner later(*settings, clock);
    clock->advance(1'000);
    EXPECT_TRUE(runNow(later, candidates, builder).isEmpty());
    // Still the one build from the successful run above.
    EXPECT_EQ(built, 1);
}

TEST_F(AutoPrunerTest, EligibleOnlyAutomatableLargeAndNotPrunedForSixHours)
{
    // Six hours are 21,600 seconds: a prune one second younger blocks its target, while one
    // exactly that old does not.
    settings->setDouble("Korvane.autoPrune.recent", clock->now().unixTime() - 21'599);
    settings->setDouble("Korvane.autoPrune.old", clock->now().unixTime() - 21'600);
    // A stamp that is not a number counts as no stamp, so a damaged entry cannot block a target
    // for good.
    settings->setString("Korvane.autoPrune.odd", "not a number");
    AutoPruner pruner(*settings, clock);
    // The size limit of 200,000,000 bytes is inclusive, and a candidate that may not be automated
    // stays out however large it is.
    const std::vector<ReliefCandidate> candidates{
        {"exact", "Exact", 200'000'000, true}, {"below", "Below", 199'999'999, true},
        {"manual", "Manual", 9'000'000'000, false}, {"recent", "Recent", 900'000'000, true},
        {"old", "Old", 900'000'000, true},        {"odd", "Odd", 900'000'000, true},
    };
    std::vector<std::string> ids;
    for (const auto& c : pruner.eligible(candidates)) ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"exact", "old", "odd"}));
}

// Every prune that ran to its end holds its target off for six hours, even one that found nothing to
// free: a tool's own prune on an already clean cache would otherwise run again at every attempt.
TEST_F(AutoPrunerTest, OutcomeByResultAndEveryTargetThatRanIsStamped)
{
    AutoPruner pruner(*settings, clock);
    const std::map<std::string, ReliefStepResult> results{
        {"freed", ReliefStepResult::freed(300)},
        {"zero", ReliefStepResult::freed(0)},
        {"moved", ReliefStepResult::moved(5'000)},
        {"movedNothing", ReliefStepResult::moved(0)},
        {"partial", ReliefStepResult::partial(40, false, 3, 5, "npm stopped.")},
        {"skipped", ReliefStepResult::skipped("npm is running.")},
        {"failed", ReliefStepResult::failed("It didn't finish.")},
    };
    std::vector<ReliefCandidate> candidates;
    // The display name differs from the id on purpose: the Outcome reports names, while the stamps
    // are keyed by id.
    for (const char* id : {"freed", "zero", "moved", "movedNothing", "partial", "skipped", "failed", "unbuilt"})
        candidates.push_back({id, std::string("N-") + id, 900'000'000, true});
    // The return type is spelled out because the two returns have different types. The candidate
    // "unbuilt" has no result here, so it gets no step and appears in none of the Outcome's lists.
    auto outcome = runNow(pruner, candidates, [&](const ReliefCandidate& c) -> std::optional<ReliefStep> {
        auto found = results.find(c.id);
        if (found == results.end()) return std::nullopt;
        return step(c.id, found->second);
    });
    // 300 from the full prune plus 40 from the partial one; the 5,000 bytes that were moved do not
    // count as freed.
    EXPECT_EQ(outcome.freedBytes, 340u);
    EXPECT_EQ(outcome.pruned,
              (std::vector<std::string>{"N-freed", "N-zero", "N-moved", "N-movedNothing", "N-partial"}));
    EXPECT_EQ(outcome.skipped, (std::map<std::string, std::string>{{"N-skipped", "npm is running."}}));
    // A partial prune is listed both as pruned and as failed. With 3 of 5 parts done, the message
    // counts the 2 that were not.
    EXPECT_EQ(outcome.failed, (std::map<std::string, std::string>{{"N-partial", "2 of 5 didn't finish: npm stopped."},
                                                                  {"N-failed", "It didn't finish."}}));
    const double now = clock->now().unixTime();
    for (const char* id : {"freed", "zero", "moved", "movedNothing", "partial"}) EXPECT_EQ(stamp(id), now) << id;
    // A skipped or failed prune, and one that could not be built, stay eligible for the next attempt.
    for (const char* id : {"skipped", "failed", "unbuilt"}) EXPECT_EQ(stamp(id), 0) << id;

    // Half an hour later the next attempt passes over every stamped target, the one that freed nothing too.
    clock->advance(AutoPruner::attemptSpacing);
    std::vector<std::string> ids;
    for (const auto& c : pruner.eligible(candidates)) ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"skipped", "failed", "unbuilt"}));
}

TEST_F(AutoPrunerTest, OneRunAtATimeAndTheGateIsAsked)
{
    std::vector<std::string> entered;
    std::vector<std::string> left;
    // The first function admits a tool by returning nothing, or refuses it with a reason; the
    // second is told when an admitted tool is finished.
    ToolGate gate{[&](const std::string& tool) -> std::optional<std::string> {
                      entered.push_back(tool);
                      if (tool == "pip") return "pip is being cleaned already.";
                      return std::nullopt;
                  },
                  [&](const std::string& tool) { left.push_back(tool); }};
    AutoPruner pruner(*settings, clock, gate);
    std::function<void(ReliefStepResult)> pending;
    int pipRuns = 0;
    std::optional<AutoPruner::Outcome> outcome;
    pruner.run({{"npm", "npm", 900'000'000, true}, {"pip", "pip", 900'000'000, true}},
               [&](const ReliefCandidate& c) -> std::optional<ReliefStep> {
                   if (c.id == "pip") return step("pip", ReliefStepResult::freed(1), &pipRuns);
                   ReliefStep s = step("npm", ReliefStepResult::freed(0));
                   // Keeps the completion callback instead of calling it, which holds the run open
                   // until the test calls pending.
                   s.run = [&](auto done) { pending = done; };
                   return s;
               },
               [&](auto result) { outcome = result; });
    EXPECT_TRUE(pruner.isRunning());
    ASSERT_TRUE(pending);
    std::optional<AutoPruner::Outcome> second;
    // Well past the half hour, so the second run can be turned away just because the first is
    // still open. Its callback is still called, with an empty Outcome.
    clock->advance(3'600);
    pruner.run({{"uv", "uv", 900'000'000, true}}, [](auto&) { return step("uv", ReliefStepResult::freed(1)); },
               [&](auto result) { second = result; });
    ASSERT_TRUE(second);
    EXPECT_TRUE(second->isEmpty());

    // Finishing npm lets the run go on to pip, which the gate refuses, and then end. Calling
    // pending completes all of this before it returns.
    pending(ReliefStepResult::freed(700));
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(pruner.isRunning());
    EXPECT_EQ(outcome->freedBytes, 700u);
    EXPECT_EQ(outcome->skipped, (std::map<std::string, std::string>{{"pip", "pip is being cleaned already."}}));
    EXPECT_EQ(pipRuns, 0);
    // The candidate uv is absent: the rejected second run did not get as far as the gate.
    EXPECT_EQ(entered, (std::vector<std::string>{"npm", "pip"}));
    // A refused tool was not entered, so it must not be left either; doing so could release
    // someone else's hold on pip.
    EXPECT_EQ(left, std::vector<std::string>{"npm"});
}

TEST_F(AutoPrunerTest, AStepEndingAfterThePrunerIsGoneCallsNothing)
{
    std::function<void(ReliefStepResult)> pending;
    bool called = false;
    {
        // The inner scope destroys the pruner while its step is unfinished; pending lives outside
        // and keeps the callback.
        AutoPruner pruner(*settings, clock);
        pruner.run({{"npm", "npm", 900'000'000, true}},
                   [&](auto&) {
                       ReliefStep s = step("npm", ReliefStepResult::freed(0));
                       s.run = [&](auto done) { pending = done; };
                       return std::optional<ReliefStep>(s);
                   },
                   [&](auto) { called = true; });
    }
    ASSERT_TRUE(pending);
    pending(ReliefStepResult::freed(5));
    EXPECT_FALSE(called);
    // The late result is dropped whole: it leaves no stamp, so npm stays eligible.
    EXPECT_EQ(stamp("npm"), 0);
}

} // namespace
} // namespace korvane::desktop
