/*
 * Drives ReliefController through whole runs with scripted steps, and checks its rows, its byte
 * totals and the one receipt it writes for a run. fakeStep builds steps that answer from a list
 * and count their calls, runToEnd starts a run and waits for its end, and receipts() reloads the
 * history so that assertions see stored data. The tests cover reruns, emptying the Trash after
 * moving to it, a receipt that can't be written, the tool gate, and the choice of suggestions. A
 * manual clock makes durations exact.
 */
#include "Support/ManualTime.hpp"

#include "Controllers/HistoryStore.hpp"
#include "Controllers/ReliefController.hpp"
#include "Presentation/ReliefSteps.hpp"

#include "korvane/persistence/PersistenceError.hpp"
#include "korvane/persistence/SQLiteStore.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using korvane::testing::ScopedEnvironment;
using korvane::testing::TemporaryFolder;
using records::CandidateResult;
using records::CleanupStatus;
using testing::ManualClock;
using testing::waitUntil;
using S = ReliefRowStatus;

// The counter and the answers are shared pointers, so a test can pass a copy of step to the
// controller and still read how often it ran.
struct FakeStep {
    std::shared_ptr<int> runs = std::make_shared<int>(0);
    std::shared_ptr<std::vector<ReliefStepResult>> results;
    ReliefStep step;
};

// A step that answers its results in turn (the last one again once they run out).
FakeStep fakeStep(const std::string& id, std::vector<ReliefStepResult> results, bool needsRunReceipt = false)
{
    FakeStep fake;
    fake.results = std::make_shared<std::vector<ReliefStepResult>>(std::move(results));
    fake.step.id = id;
    fake.step.title = "Step " + id;
    fake.step.needsRunReceipt = needsRunReceipt;
    fake.step.tool = id;
    // The shared pointers are captured by value, so the step keeps working after the FakeStep that
    // made it is gone, as with the temporaries used below.
    fake.step.run = [runs = fake.runs, results = fake.results](auto done) {
        // With two results, calls one, two and three read index 0, 1 and 1. The list must not be
        // empty, because size() - 1 would then wrap around to a huge index.
        const auto index = std::min<std::size_t>(static_cast<std::size_t>((*runs)++), results->size() - 1);
        done((*results)[index]);
    };
    return fake;
}

// The data variable is set before the history is built and outlives it, as members are destroyed
// in reverse order.
class ReliefControllerTest : public ::testing::Test {
protected:
    TemporaryFolder home;
    ScopedEnvironment dataVariable{"XDG_DATA_HOME", (home.path() / "data").string()};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    HistoryStore history{nullptr, {}, false};

    ReliefController::Environment environment(ToolGate gate = {}) { return {clock, nullptr, std::move(gate)}; }

    // Returns void because the ASSERT macros need it. A failure here leaves only this helper, and
    // the calling test goes on.
    void runToEnd(ReliefController& controller, std::vector<ReliefStep> steps, ReceiptWriting* writer)
    {
        bool done = false;
        ASSERT_TRUE(controller.run(std::move(steps), 1'000, std::nullopt, writer, [&] { done = true; }));
        ASSERT_TRUE(waitUntil([&] { return done; }));
    }
    // Uses EXPECT because a function that returns a value can't use ASSERT. After a timeout it
    // returns whatever the history holds.
    std::vector<records::CleanupReceipt> receipts()
    {
        bool done = false;
        history.reloadReceipts([&] { done = true; });
        EXPECT_TRUE(waitUntil([&] { return done; }));
        return history.receipts();
    }
};

TEST_F(ReliefControllerTest, OneUmbrellaReceiptWithOneResultPerStepAndARerunReplacesIts)
{
    ReliefController controller(environment());
    auto freed = fakeStep("a", {ReliefStepResult::freed(10)});
    auto moved = fakeStep("b", {ReliefStepResult::moved(20)});
    // Fails on the run and succeeds on the rerun, freeing 5.
    auto flaky = fakeStep("c", {ReliefStepResult::failed("npm stopped."), ReliefStepResult::freed(5)});
    runToEnd(controller, {freed.step, moved.step, flaky.step}, &history);

    EXPECT_EQ(controller.phase(), ReliefPhase::finished);
    EXPECT_FALSE(controller.isBusy());
    // Freed and moved bytes are kept apart, and the failed step adds to neither.
    EXPECT_EQ(controller.freedBytes(), 10u);
    EXPECT_EQ(controller.movedBytes(), 20u);
    EXPECT_EQ(controller.rows()[1].status, S{S::Moved{20}});
    EXPECT_EQ(controller.rows()[2].status, S{S::Failed{"npm stopped."}});
    ASSERT_TRUE(controller.receiptID());

    auto stored = receipts();
    ASSERT_EQ(stored.size(), 1u);
    const auto& receipt = stored[0];
    EXPECT_EQ(receipt.id, *controller.receiptID());
    EXPECT_EQ(receipt.projectID, "cleanup:" + receipt.id);
    EXPECT_EQ(receipt.mode, records::CleanupMode::toolCommand);
    EXPECT_EQ(receipt.repositoryName, "Clean Up");
    EXPECT_EQ(receipt.branchName, "3 steps");
    // One failed step beside two finished ones makes the whole receipt partial.
    EXPECT_EQ(receipt.status, CleanupStatus::partial);
    // The receipt adds both kinds of bytes: 10 freed and 20 moved give 30.
    EXPECT_EQ(receipt.estimatedBytes, 30u);
    EXPECT_EQ(receipt.results, (std::vector<CandidateResult>{{"Step a", CandidateResult::Removed{}},
                                                             {"Step b", CandidateResult::Removed{}},
                                                             {"Step c", CandidateResult::Failed{"npm stopped."}}}));

    // A rerun is refused for a step that already succeeded and for an id that is not in the run.
    EXPECT_FALSE(controller.rerun("a"));
    EXPECT_FALSE(controller.rerun("nobody"));
    bool rerun = false;
    ASSERT_TRUE(controller.rerun("c", [&] { rerun = true; }));
    EXPECT_FALSE(controller.rerun("c")) << "a rerun under way is busy";
    ASSERT_TRUE(waitUntil([&] { return rerun; }));
    EXPECT_EQ(controller.rows()[2].status, S{S::Done{5}});
    // The rerun adds its 5 to the 10 from the first pass, while the moved 20 stay as they were.
    EXPECT_EQ(controller.freedBytes(), 15u);
    EXPECT_EQ(controller.phase(), ReliefPhase::finished);
    stored = receipts();
    // The rerun updates the run's receipt under the same id, so there is still one. With its
    // failed result replaced, the status rises from partial to completed.
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].status, CleanupStatus::completed);
    // 15 freed and 20 moved.
    EXPECT_EQ(stored[0].estimatedBytes, 35u);
    ASSERT_EQ(stored[0].results.size(), 3u);
    EXPECT_EQ(stored[0].results[2], (CandidateResult{"Step c", CandidateResult::Removed{}}));
    // Rerunning one step must not run the others again.
    EXPECT_EQ(*freed.runs, 1);
}

// A run that moves old entries to the Trash and then empties the application's items from it: the
// moved entries went with the rest, so nothing is left counted as in the Trash, their rows say they
// were deleted, and the receipt counts the bytes once. When the emptying did not fully work, what
// was moved stays counted as moved.
TEST_F(ReliefControllerTest, EmptyingTheTrashLaterInTheRunDeletesWhatTheEarlierStepsMoved)
{
    const auto emptying = [](std::vector<ReliefStepResult> results) {
        auto fake = fakeStep("empty-trash", std::move(results), true);
        // This flag marks the step as one that empties the Trash. The controller can't tell that
        // from its id or its result.
        fake.step.emptiesTrash = true;
        fake.step.how = "Deleted from the Trash";
        return fake;
    };
    const auto trashing = [] {
        auto fake = fakeStep("trash-npx", {ReliefStepResult::moved(120)});
        fake.step.how = "In the Trash \u00b7 Put Back works";
        return fake;
    };
    {
        ReliefController controller(environment());
        auto prune = fakeStep("prune-pip", {ReliefStepResult::freed(7)});
        // The 125 bytes freed from the Trash include the 120 moved there by the first step.
        runToEnd(controller, {trashing().step, prune.step, emptying({ReliefStepResult::freed(125)}).step}, &history);
        EXPECT_EQ(controller.movedBytes(), 0u);
        // 7 from the prune and 125 from the emptying give 132. Adding the moved 120 as well would
        // give 252 and count them twice.
        EXPECT_EQ(controller.freedBytes(), 132u);
        ASSERT_EQ(controller.rows().size(), 3u);
        // The row changes from moved to done but keeps its own 120, so the rows together add up to
        // more than the freed total.
        EXPECT_EQ(controller.rows()[0].status, S{S::Done{120}});
        EXPECT_EQ(controller.rows()[0].how, "Deleted from the Trash");
        std::vector<ReliefRowStatus> statuses;
        for (const auto& row : controller.rows()) statuses.push_back(row.status);
        EXPECT_EQ(CleanUpSummary::note(statuses),
                  "Caches and build folders come back on the next install or build. Nothing in your documents or "
                  "source code was touched.")
            << "nothing is said to be still in the Trash";
        EXPECT_EQ(controller.rows()[1].how, std::nullopt) << "a step that moved nothing keeps its text";
        const auto stored = receipts();
        // Holds because this is the first run in the fixture's history; the runs below add
        // receipts of their own.
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0].estimatedBytes, 132u) << "the moved bytes are not counted again";
    }
    {
        ReliefController controller(environment());
        // Only 1 of 2 items was deleted, and the result doesn't say which, so the 120 bytes stay
        // moved and the row keeps its Put Back text.
        runToEnd(controller,
                 {trashing().step, emptying({ReliefStepResult::partial(5, false, 1, 2, "It was in use.")}).step},
                 &history);
        EXPECT_EQ(controller.freedBytes(), 5u);
        EXPECT_EQ(controller.movedBytes(), 120u);
        EXPECT_EQ(controller.rows()[0].status, S{S::Moved{120}});
        EXPECT_EQ(controller.rows()[0].how, "In the Trash \u00b7 Put Back works");
    }
    {
        // Emptying first, moving after: what moved is still in the Trash.
        ReliefController controller(environment());
        runToEnd(controller, {emptying({ReliefStepResult::freed(3)}).step, trashing().step}, &history);
        EXPECT_EQ(controller.movedBytes(), 120u);
        EXPECT_EQ(controller.freedBytes(), 3u);
    }
}

TEST_F(ReliefControllerTest, PartialStepsOneStepAndAllSkipped)
{
    ReliefController controller(environment());
    // The arguments are the bytes, whether they were moved, the items done and the items in all. 3
    // of 5 done leaves the "2 of 5 didn't finish" in the receipt.
    auto partly = fakeStep("trash", {ReliefStepResult::partial(700, false, 3, 5, "Two were no longer Korvane's.")});
    runToEnd(controller, {partly.step}, &history);
    EXPECT_EQ(controller.rows()[0].status, (S{S::Partial{700, false, 3, 5, "Two were no longer Korvane's."}}));
    EXPECT_EQ(controller.freedBytes(), 700u);
    auto stored = receipts();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].branchName, "1 step");
    // A run whose only step was partial is itself partial, not failed.
    EXPECT_EQ(stored[0].status, CleanupStatus::partial);
    EXPECT_EQ(stored[0].results,
              (std::vector<CandidateResult>{{"Step trash", CandidateResult::Failed{"2 of 5 didn't finish: Two were no "
                                                                                   "longer Korvane's."}}}));

    auto skipped = fakeStep("s", {ReliefStepResult::skipped("npm is running.")});
    // Nothing was done by either step, so the receipt ends as failed with 0 bytes.
    runToEnd(controller, {skipped.step, skipped.step}, &history);
    stored = receipts();
    // The history now holds two receipts, and receiptID() names that of the latest run.
    auto run = std::find_if(stored.begin(), stored.end(), [&](auto& r) { return r.id == *controller.receiptID(); });
    ASSERT_NE(run, stored.end());
    EXPECT_EQ(run->status, CleanupStatus::failed);
    EXPECT_EQ(run->estimatedBytes, 0u);
}

TEST_F(ReliefControllerTest, WithoutItsReceiptAStepThatKeepsNoneRunsNothing)
{
    // A history whose database cannot be opened: the umbrella receipt is not written.
    HistoryStore broken(
        nullptr, []() -> std::unique_ptr<persistence::SQLiteStore> { throw persistence::PersistenceError::openFailed("disk full"); },
        false);
    // A writer that fails and no writer at all must both hold back the step that needs the
    // receipt.
    for (ReceiptWriting* writer : {static_cast<ReceiptWriting*>(&broken), static_cast<ReceiptWriting*>(nullptr)}) {
        ReliefController controller(environment());
        auto session = fakeStep("npm", {ReliefStepResult::freed(10)});
        auto emptyTrash = fakeStep("empty-trash", {ReliefStepResult::freed(99)}, true);
        runToEnd(controller, {session.step, emptyTrash.step}, writer);
        EXPECT_FALSE(controller.receiptID());
        // The developer-data step keeps its own receipt, so it ran; the deletion did not.
        EXPECT_EQ(*session.runs, 1);
        EXPECT_EQ(*emptyTrash.runs, 0);
        // get_if gives null unless the row is skipped, so this checks the kind of status before
        // its reason is read.
        const auto* reason = std::get_if<S::Skipped>(&controller.rows()[1].status.value);
        ASSERT_TRUE(reason);
        EXPECT_TRUE(reason->reason.starts_with(ReliefController::notRecordedReason)) << reason->reason;
        // Without a writer there is no underlying error, so the reason has no cause to add.
        if (writer) {
            EXPECT_NE(reason->reason.find("disk full"), std::string::npos) << reason->reason;
        }
        EXPECT_EQ(controller.freedBytes(), 10u);
        // Asked again, it still runs nothing.
        ASSERT_TRUE(controller.rerun("empty-trash"));
        ASSERT_TRUE(waitUntil([&] { return !controller.isBusy(); }));
        EXPECT_EQ(*emptyTrash.runs, 0);
    }
}

// Holds the first step open by hand to see what the controller allows during a run, and uses a
// gate that refuses one tool.
TEST_F(ReliefControllerTest, BusyRunsPresentAndTheGate)
{
    std::vector<std::string> entered;
    std::vector<std::string> left;
    // The first function returns a reason to refuse a tool, or nullopt to let it in. The second is
    // called when a tool is done.
    ToolGate gate{[&](const std::string& tool) -> std::optional<std::string> {
                      entered.push_back(tool);
                      if (tool == "docker") return "Docker is being cleaned already.";
                      return std::nullopt;
                  },
                  [&](const std::string& tool) { left.push_back(tool); }};
    ReliefController controller(environment(gate));
    QSignalSpy busy(&controller, &ReliefController::isBusyChanged);
    std::function<void(ReliefStepResult)> pending;
    ReliefStep slow = fakeStep("npm", {ReliefStepResult::freed(1)}).step;
    // Stores the callback instead of answering, so the run stays busy until the test calls
    // pending.
    slow.run = [&](auto done) { pending = done; };
    auto docker = fakeStep("docker", {ReliefStepResult::freed(1)});

    // An empty list starts no run.
    EXPECT_FALSE(controller.run({}, std::nullopt, std::nullopt, nullptr));
    ASSERT_TRUE(controller.run({slow, docker.step}, 5'000, "Apps", nullptr));
    EXPECT_TRUE(controller.isBusy());
    EXPECT_FALSE(controller.run({docker.step}, std::nullopt, std::nullopt, nullptr));
    // The step may start only after run has returned, so the test waits for its callback before
    // using it.
    ASSERT_TRUE(waitUntil([&] { return static_cast<bool>(pending); }));
    // Presenting during a run shows it as it is and must not reset it.
    controller.present();
    EXPECT_TRUE(controller.isPresented());
    EXPECT_EQ(controller.phase(), ReliefPhase::running);
    // The clock moves while the step is open, which makes the duration exactly 125.
    clock->advance(125);
    pending(ReliefStepResult::freed(40));
    ASSERT_TRUE(waitUntil([&] { return !controller.isBusy(); }));
    EXPECT_EQ(controller.rows()[1].status, S{S::Skipped{"Docker is being cleaned already."}});
    EXPECT_EQ(*docker.runs, 0);
    EXPECT_EQ(entered, (std::vector<std::string>{"npm", "docker"}));
    // A refused tool was never entered, so it must not be left either. Leaving it would release a
    // tool that something else is using.
    EXPECT_EQ(left, std::vector<std::string>{"npm"});
    EXPECT_EQ(controller.duration(), 125);
    EXPECT_EQ(controller.opensLast(), "Apps");
    // One change to busy and one back. The refused second run signals nothing.
    EXPECT_EQ(busy.count(), 2);

    const auto started = controller.startedAt();
    // After a finished run, presenting starts a new choice: rows, totals and the section to open
    // are cleared, but the start time and the space available before the run remain.
    controller.present();
    EXPECT_EQ(controller.phase(), ReliefPhase::choosing);
    EXPECT_TRUE(controller.rows().empty());
    EXPECT_EQ(controller.freedBytes(), 0u);
    EXPECT_EQ(controller.startedAt(), started);
    EXPECT_EQ(controller.availableBefore(), 5'000u);
    EXPECT_FALSE(controller.opensLast());
}

TEST_F(ReliefControllerTest, TicksAndTrashEmptied)
{
    ReliefController controller(environment());
    auto suggestion = [](std::string id, ReliefSuggestion::Kind kind) {
        ReliefSuggestion s;
        s.id = std::move(id);
        s.kind = std::move(kind);
        return s;
    };
    using K = ReliefSuggestion::Kind;
    const std::vector<ReliefSuggestion> suggestions{
        suggestion("prune-npm", K{K::Prune{"npm"}}), suggestion("trash-x", K{K::Trash{"x"}}),
        suggestion("docker-images", K{K::DockerImages{1}}), suggestion("folders-idle", K{K::Folders{{"p"}}}),
        suggestion("empty-trash", K{K::EmptyTrash{}})};
    // Before any tick is changed, the prune and Docker image suggestions are chosen. Moving to the
    // Trash, idle folders and emptying the Trash are not.
    EXPECT_EQ(controller.selection(suggestions), (std::set<std::string>{"prune-npm", "docker-images"}));
    controller.toggle("trash-x", controller.selection(suggestions));
    // Toggling a folders suggestion does not select it: the expected set below gains only trash-x.
    controller.toggle("folders-idle", controller.selection(suggestions));
    EXPECT_EQ(controller.selection(suggestions), (std::set<std::string>{"prune-npm", "docker-images", "trash-x"}));
    // The second argument is the selection the toggle starts from. Removing its only id leaves an
    // explicit empty choice, which must not fall back to the defaults.
    controller.toggle("prune-npm", {"prune-npm"});
    EXPECT_TRUE(controller.selection(suggestions).empty()) << "an emptied choice stays in force";

    auto moved = fakeStep("x", {ReliefStepResult::moved(2'000'000'000)});
    runToEnd(controller, {moved.step}, nullptr);
    // With no remainder given, nothing is left as moved. The freed total takes the 1.5 billion
    // reported, not the 2 billion moved.
    controller.trashEmptied(1'500'000'000);
    EXPECT_EQ(controller.movedBytes(), 0u);
    EXPECT_EQ(controller.freedBytes(), 1'500'000'000u);

    // Part of it could not be deleted: that part stays counted as moved, never more than moved.
    runToEnd(controller, {fakeStep("y", {ReliefStepResult::moved(2'000'000'000)}).step}, nullptr);
    // Of 2 billion moved, 1.2 billion were deleted and 800 million remain. The new run began with
    // fresh totals, so the earlier 1.5 billion is not included.
    controller.trashEmptied(1'200'000'000, 800'000'000);
    EXPECT_EQ(controller.movedBytes(), 800'000'000u);
    EXPECT_EQ(controller.freedBytes(), 1'200'000'000u);
    // The remainder of 5 billion is capped at the 800 million still counted as moved.
    controller.trashEmptied(0, 5'000'000'000);
    EXPECT_EQ(controller.movedBytes(), 800'000'000u);
}

} // namespace
} // namespace korvane::desktop
