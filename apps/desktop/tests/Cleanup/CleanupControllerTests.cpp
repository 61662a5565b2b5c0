/*
 * Runs cleanups through CleanupController against real folders, a real Trash and a real SQLite
 * database below the fixture's home(). A test scans a project, builds a review, executes it and
 * then compares the outcome with the files on disk and with the receipts read back from the store;
 * several go on to put the folders back. The listener must be attached before a build, because the
 * fixture's events list is what the build is judged by. HistoryStore answers through callbacks, so
 * receipts() is read after reload() has waited for a fresh copy. Failures are provoked with a
 * wrapper around the store, a database trigger, a held lock or rows edited by hand.
 */
#include "Cleanup/CleanupWorkspace.hpp"
#include "Support/LogCapture.hpp"
#include "Support/Settle.hpp"
#include "Support/SoonLocked.hpp"

#include "Controllers/PutBackController.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Presentation/CleanupResults.hpp"
#include "Presentation/CleanupToast.hpp"
#include "Presentation/CleanupTrustSummary.hpp"
#include "Presentation/PutBackOutcome.hpp"
#include "Presentation/ReceiptPresentation.hpp"
#include "Presentation/WorkspaceSnapshot.hpp"
#include "Presentation/WorktreeScreenTexts.hpp"
#include "Controllers/WakeSession.hpp"

#include "korvane/platform/ProcessLauncher.hpp"

#include "korvane/persistence/HistoryLocation.hpp"
#include "korvane/persistence/PersistenceError.hpp"
#include "korvane/platform/FileIdentity.hpp"
#include "korvane/safety/SafetyPolicy.hpp"

#include <QSignalSpy>

#include <SQLiteCpp/Database.h>
#include <SQLiteCpp/Statement.h>

#include <atomic>

namespace korvane::desktop {
namespace {

using namespace desktop::testing;
using records::CandidateResult;
using records::CleanupStatus;
using Kind = CleanupController::Event::Kind;

// Flattens the review in item and candidate order. Tests rely on that order: planned[1] is taken
// as the candidate whose result has ordinal 1.
std::vector<std::string> candidatePaths(const CleanupReview& review)
{
    std::vector<std::string> paths;
    for (const auto& item : review.items)
        for (const auto& candidate : item.plan.candidates) paths.push_back(candidate.path.path());
    return paths;
}

// Waits for the store's callback, so that receipts() afterwards shows what the database holds. A
// timeout is recorded as a fatal failure but returns from this helper alone; the calling test goes
// on.
void reload(HistoryStore& store)
{
    bool done = false;
    store.reloadReceipts([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
}

// Makes the store open its database and waits for the answer; no reason given means it is
// available. Tests call this when they need the database or its tables before any review has been
// built.
bool opened(HistoryStore& store)
{
    bool answered = false;
    bool available = false;
    store.unavailableReason(&store, [&](std::optional<std::string> reason) {
        answered = true;
        available = !reason;
    });
    return waitUntil([&] { return answered; }) && available;
}

// The history as the controller sees it, with writes that fail on request.
class FlakyHistory final : public CleanupHistory {
public:
    // Holds a reference, so the store has to be declared before the wrapper and outlive it. Calls
    // without a failure switch pass straight through.
    explicit FlakyHistory(HistoryStore& store) : store_(store) {}
    // The first this many calls to finalizeReceipt throw. The counters and the switch are atomic
    // so that the test may use them whichever thread the run writes from.
    std::atomic<int> finalizeFailures = 0;
    std::atomic<int> finalizeCalls = 0;
    std::atomic<bool> manifestFails = false;

    void unavailableReason(QObject* context, std::function<void(std::optional<std::string>)> done) override
    {
        store_.unavailableReason(context, std::move(done));
    }
    void insertPlannedReceipt(const records::CleanupReceipt& receipt) override { store_.insertPlannedReceipt(receipt); }
    void appendResult(const std::string& id, int ordinal, const CandidateResult& result) override
    {
        store_.appendResult(id, ordinal, result);
    }
    void finalizeReceipt(const std::string& id, CleanupStatus status, const std::vector<std::string>& paths,
                         std::uint64_t bytes) override
    {
        // The old count is compared, so with one failure requested call 0 throws and call 1 goes
        // through, leaving finalizeCalls at 2. The throw comes before the store is reached, so the
        // stored receipt is untouched by a failed try.
        if (finalizeCalls++ < finalizeFailures)
            throw persistence::PersistenceError::statementFailed("database or disk is full");
        store_.finalizeReceipt(id, status, paths, bytes);
    }
    void saveManifest(const persistence::CleanupManifest& manifest) override
    {
        if (manifestFails) throw persistence::PersistenceError::statementFailed("database or disk is full");
        store_.saveManifest(manifest);
    }

private:
    HistoryStore& store_;
};

using CleanupControllerTest = CleanupWorkspace;

// The whole road with nothing faked: review, execute into the real Trash with a receipt and a
// manifest in the real database, the results and toast texts, then Put Back from Activity.
TEST_F(CleanupControllerTest, ReviewExecuteAndPutBackFromActivity)
{
    const auto project = projectAt(worktree());
    HistoryStore history;
    CleanupController controller(history);
    listen(controller);
    QSignalSpy executing(&controller, &CleanupController::isExecutingChanged);
    // Collects each reported value, including the final empty one, so that the order of the steps
    // can be compared as a whole.
    std::vector<std::optional<CleanupProgress>> progress;
    QObject::connect(&controller, &CleanupController::executionProgressChanged,
                     [&] { progress.push_back(controller.executionProgress()); });

    build(controller, {project});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].kind, Kind::preparing);
    EXPECT_EQ(events[0].projectCount, 1);
    ASSERT_EQ(events[1].kind, Kind::prepared);
    ASSERT_TRUE(controller.currentReview());
    const auto review = *controller.currentReview();
    const auto planned = candidatePaths(review);
    EXPECT_EQ(planned, (std::vector<std::string>{worktree() / ".turbo", worktree() / "dist", worktree() / "node_modules"}));
    EXPECT_FALSE(controller.isBuildingCleanupReview());

    const CleanupTrustSummary summary(review, {}, home());
    EXPECT_EQ(summary.candidateCount, 3u);
    EXPECT_EQ(summary.whatChanges[0].title, "shop \u00b7 feature");
    // npm ci installs what a lockfile names, so this step belongs to a project that has one; the
    // next test covers a project without.
    EXPECT_EQ(summary.restore.back().command, "npm ci --ignore-scripts");

    // Two snapshots: the worktree must come back to the first after Put Back, and the main
    // checkout must match the second although a worktree of the same repository was cleaned.
    const auto before = contentsOf(worktree());
    const auto checkoutBefore = contentsOf(checkout());
    const auto outcome = execute(controller);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(controller.isExecuting());
    // A run that went through uses up its review, so the same plan cannot be executed twice.
    EXPECT_FALSE(controller.currentReview());
    // Two changes: on when the run starts and off when it ends.
    EXPECT_EQ(executing.count(), 2);
    // Three folders give four counts, from 0 of 3 before the first move to 3 of 3 after the last,
    // and then no progress at all.
    EXPECT_EQ(progress, (std::vector<std::optional<CleanupProgress>>{
                            CleanupProgress{0, 3}, CleanupProgress{1, 3}, CleanupProgress{2, 3}, CleanupProgress{3, 3},
                            std::nullopt}));

    ASSERT_EQ(outcome->items.size(), 1u);
    const auto& item = outcome->items[0];
    ASSERT_TRUE(item.receipt);
    EXPECT_FALSE(item.interruption) << *item.interruption;
    EXPECT_EQ(item.receipt->status, CleanupStatus::completed);
    EXPECT_EQ(namesIn(trash() / "files"), (std::vector<std::string>{".turbo", "dist", "node_modules"}));
    EXPECT_EQ(korvane::testing::readFile(worktree() / ".env"), "API_TOKEN=do-not-lose-me\n");
    EXPECT_EQ(contentsOf(checkout()), checkoutBefore);

    // The stored receipt equals the outcome's, and one manifest lists its paths; the file is private.
    reload(history);
    ASSERT_EQ(history.receipts().size(), 1u);
    const auto stored = history.receipts()[0];
    EXPECT_EQ(stored.status, item.receipt->status);
    EXPECT_EQ(stored.paths, planned);
    EXPECT_EQ(stored.estimatedBytes, item.receipt->estimatedBytes);
    EXPECT_EQ(stored.results, item.receipt->results);
    // Each moved folder keeps its size: a receipt finished later from its results names what moved.
    std::uint64_t resultBytes = 0;
    for (const auto& result : stored.results) {
        const auto* moved = std::get_if<CandidateResult::Trashed>(&result.outcome);
        ASSERT_NE(moved, nullptr) << result.path;
        // The item in the Trash must still be the very folder that was moved. The inode is
        // recorded because a path alone cannot tell it from another folder put there later under
        // the same name.
        EXPECT_EQ(platform::fileIdentity(moved->trashPath)->inode, moved->inode);
        ASSERT_TRUE(result.bytes.has_value()) << result.path;
        resultBytes += *result.bytes;
    }
    EXPECT_EQ(resultBytes, stored.estimatedBytes);
    struct stat info {};
    ASSERT_EQ(::stat(database().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A separate read-only connection looks at what was committed to the file, past anything the
    // store keeps in memory.
    SQLite::Database raw(database().string(), SQLite::OPEN_READONLY);
    SQLite::Statement manifests(raw, "SELECT receipt_id FROM cleanup_manifests");
    ASSERT_TRUE(manifests.executeStep());
    EXPECT_EQ(manifests.getColumn(0).getString(), stored.id);
    // The second step finds no row, which proves that the run saved exactly one manifest.
    EXPECT_FALSE(manifests.executeStep());

    const CleanupResults results(*outcome, home());
    EXPECT_FALSE(results.needsAttention());
    ASSERT_EQ(results.movedReceipts.size(), 1u);
    const auto toast = CleanupToast::moved(results.movedReceipts);
    EXPECT_EQ(toast->title, "Moved " + byteText(stored.estimatedBytes) + " to the Trash");

    // Put Back from the Activity list.
    const auto sections = ReceiptPresentation::sections(history.receipts(), ActivityFilter::all, "feature",
                                                        {{project.id, project}}, ActivityCalendar{}, records::Date::now());
    ASSERT_EQ(sections.size(), 1u);
    EXPECT_EQ(sections[0].title, "Today");
    const auto chosen = sections[0].receipts[0];
    EXPECT_TRUE(canPutBack(chosen));
    EXPECT_EQ(ReceiptPresentation::detail(chosen), "Moved " + byteText(chosen.estimatedBytes) + " \u00b7 3 folders");
    // Puts back the three folders and reports receipts whose folders are all back. It is given no
    // store, so the receipt's status in the history is still the old one after this call.
    const auto back = PutBackController::restore({chosen}, {{project.id, project.path}}, safety::TrashRestorer(), home());
    EXPECT_EQ(back.attempted, 3);
    EXPECT_EQ(back.restored, 3);
    EXPECT_EQ(back.revertedReceiptIDs, std::vector<std::string>{chosen.id});
    EXPECT_EQ(CleanupToast::putBack(back, {chosen}).title, "Put back " + byteText(chosen.estimatedBytes) + ".");
    bool marked = false;
    // The status is written after the folders are back. In the other order a failed restore would
    // leave a receipt that claims to be reverted while its folders are still in the Trash.
    history.updateReceiptStatus(chosen.id, CleanupStatus::reverted, [&](std::exception_ptr error) { marked = !error; });
    ASSERT_TRUE(waitUntil([&] { return marked; }));
    reload(history);
    EXPECT_EQ(history.receipts()[0].status, CleanupStatus::reverted);
    // The status alone rules out a second Put Back of the same receipt.
    EXPECT_FALSE(canPutBack(history.receipts()[0]));
    EXPECT_EQ(contentsOf(worktree()), before);
    EXPECT_TRUE(namesIn(trash() / "files").empty());
}

// A project with a package.json and no lockfile, its dependencies installed by the real npm: the
// review promises no exact reinstall and its receipt keeps no wake command; the way back that is
// offered is npm's plain install, not exact, which brings the dependency back and leaves the
// project's files as they were.
TEST_F(CleanupControllerTest, AProjectWithoutALockfileIsOfferedOnlyAPlainReinstall)
{
    // The test drives the installed npm, so it is skipped rather than failed on a machine without
    // one.
    if (::access("/usr/bin/npm", X_OK) != 0) GTEST_SKIP() << "npm is not installed";
    tree.file("dep/package.json", R"({"name":"dep","version":"1.0.0"})" "\n");
    tree.file("dep/index.js", "module.exports = 42;\n");
    const fs::path express = tree.path("home/code/express");
    // The dependency is a folder named by a file: path, so npm does not need to fetch the package
    // from a registry.
    tree.file("home/code/express/package.json",
              R"({"name":"express","version":"1.0.0","dependencies":{"dep":"file:)" + tree.path("dep") + R"("}})" "\n");
    tree.file("home/code/express/.gitignore", "node_modules/\n");
    tree.file("home/code/express/index.js", "require('dep');\n");
    tree.repository("home/code/express");
    tree.commitAll("home/code/express");
    auto npm = [&](std::vector<std::string> arguments) {
        platform::ProcessRequest request;
        request.executable = "/usr/bin/npm";
        request.arguments = std::move(arguments);
        // HOME points into the workspace, which keeps npm's cache and user settings out of the
        // real home folder. The audit and the update notice are switched off because they would
        // contact the registry.
        request.environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", home().string()},
                               {"npm_config_update_notifier", "false"}, {"npm_config_audit", "false"},
                               {"npm_config_fund", "false"}};
        request.workingDirectory = express.string();
        request.mergeStandardError = true;
        request.deadline = platform::ProcessRequest::deadlineAfter(std::chrono::seconds(120));
        return platform::ProcessLauncher::run(request);
    };
    const auto installed = npm({"install", "--no-package-lock", "--ignore-scripts"});
    ASSERT_EQ(installed.status, 0) << installed.standardOutput;
    ASSERT_TRUE(fs::exists(express / "node_modules/dep/index.js"));
    // Ageing follows the install, which would otherwise leave fresh times behind, and the snapshot
    // follows the ageing. The age is 60 days in seconds, 60 * 86400 = 5184000.
    age(express, 60 * 86'400.0);
    const auto sources = contentsOf(express);

    const auto project = projectAt(express);
    EXPECT_EQ(project.packageManager, records::PackageManager::npm);
    EXPECT_FALSE(project.hasLockfile);
    const WorktreeRow row(project, "express", std::nullopt, records::FileURL::directory(home().string()));
    // The two commands are kept apart: wakeCommand stands for an exact reinstall and is empty
    // here, while the plain command is what a project without a lockfile can offer.
    EXPECT_EQ(row.wakeCommand, std::nullopt);
    EXPECT_EQ(row.plainInstallCommand, "npm install --no-package-lock --ignore-scripts");
    EXPECT_EQ(InspectorPresentation::wakeEvidence(false, true).text, "No lockfile: reinstalling resolves versions anew");

    HistoryStore history;
    CleanupController controller(history);
    listen(controller);
    build(controller, {project});
    ASSERT_TRUE(controller.currentReview());
    const CleanupTrustSummary summary(*controller.currentReview(), {}, home());
    // Every step is checked, not just the last, so that an exact reinstall cannot slip in earlier
    // in the list.
    for (const auto& step : summary.restore) EXPECT_NE(step.command, "npm ci --ignore-scripts") << step.id;
    ASSERT_EQ(summary.restore.back().id, "no-lockfile");
    EXPECT_EQ(summary.restore.back().detail,
              "No lockfile: reinstalling resolves versions anew (express \u00b7 main), so what comes back may differ from what "
              "is there now.");
    EXPECT_EQ(summary.restore.back().command, "npm install --no-package-lock --ignore-scripts");

    const auto outcome = execute(controller);
    ASSERT_TRUE(outcome);
    ASSERT_EQ(outcome->items.size(), 1u);
    ASSERT_TRUE(outcome->items[0].receipt);
    EXPECT_EQ(outcome->items[0].receipt->wakeCommand, std::nullopt);
    // If the folder were still there, the install below would prove nothing about bringing the
    // dependency back.
    ASSERT_FALSE(fs::exists(express / "node_modules"));

    WakeOptions options;
    // The search path is fixed so that the session finds the npm checked for at the start,
    // whatever PATH the test was started with.
    options.searchPath = [] { return std::string("/usr/bin:/bin"); };
    auto wake = WakeSession::make(project, options);
    ASSERT_TRUE(wake);
    EXPECT_FALSE(wake->isExact());
    EXPECT_EQ(wake->plan().displayCommand(), "npm install --no-package-lock --ignore-scripts");
    ASSERT_TRUE(wake->start());
    // The session runs in the background: start() merely launches it, and the state has to leave
    // running before the result can be judged.
    ASSERT_TRUE(waitUntil([&] { return wake->state().kind != WakeSession::State::Kind::running; }, 120'000))
        << "the install did not end";
    EXPECT_EQ(wake->state().kind, WakeSession::State::Kind::succeeded) << wake->log().toStdString();
    EXPECT_TRUE(fs::exists(express / "node_modules/dep/index.js")) << wake->log().toStdString();
    EXPECT_FALSE(fs::exists(express / "package-lock.json")) << "the reinstall wrote a lockfile into the project";
    // The project's own files are as they were; only what the install brings differs.
    auto own = [](std::map<std::string, std::string> contents) {
        // Takes the map by value, so the snapshots stay whole. Entries under node_modules differ
        // by design, and those whose relative name begins with .. lie outside the project.
        std::erase_if(contents, [](const auto& entry) {
            return entry.first.starts_with("node_modules") || entry.first.starts_with("..");
        });
        return contents;
    };
    EXPECT_EQ(own(contentsOf(express)), own(sources));
    // The test does not end while a run is still counted as live, so nothing of it reaches into
    // the next test.
    EXPECT_TRUE(waitUntil([] { return WakeSession::liveRuns() == 0; }, 15'000));
}

TEST_F(CleanupControllerTest, BuildsAnswerOnlyTheNewestRequest)
{
    const auto project = projectAt(worktree());
    HistoryStore history;
    CleanupController controller(history);
    listen(controller);
    QSignalSpy building(&controller, &CleanupController::isBuildingCleanupReviewChanged);

    // The second request comes before the first has been answered and names the same project
    // twice. It replaces the first, and the duplicate is dropped, so its event counts one project
    // and its result holds one item.
    controller.buildPlans({project}, records::CleanupMode::trash);
    controller.buildPlans({project, project}, records::CleanupMode::trash);
    EXPECT_TRUE(controller.isBuildingCleanupReview());
    ASSERT_TRUE(waitUntil([&] { return !controller.isBuildingCleanupReview(); }));
    // The replaced build has finished too, and whatever it handed over has arrived.
    QThreadPool::globalInstance()->waitForDone();
    // Delivers what the finished workers have queued. Without this a late answer from the replaced
    // build could arrive after the checks and go unnoticed.
    drainEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, Kind::preparing);
    EXPECT_EQ(events[1].kind, Kind::preparing);
    EXPECT_EQ(events[1].projectCount, 1);
    EXPECT_EQ(events[2].kind, Kind::prepared);
    EXPECT_EQ(events[2].result->reviewItems.size(), 1u);
    // On with the first request and off with the only answer; replacing a build while one is under
    // way does not switch the flag in between.
    EXPECT_EQ(building.count(), 2);

    // Nothing asked for: three empty lists, and the review waiting stays.
    events.clear();
    // An empty request is answered like any other, with a preparing and a prepared event, but its
    // empty result does not replace the review left by the build above.
    build(controller, {});
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0].projectCount, 0);
    EXPECT_EQ(events[1].result, CleanupPlanBuildResult{});
    EXPECT_TRUE(controller.currentReview());
}

TEST_F(CleanupControllerTest, AProjectInUseIsLeftOutWithWhoUsesIt)
{
    const auto project = projectAt(worktree());
    HistoryStore history;
    CleanupController controller(history);
    listen(controller);
    // The process stands in a folder inside the worktree and must stay alive until the build has
    // answered, so it is declared in the test's own scope.
    Sleeper sleeper(worktree() / "src");
    ASSERT_GT(sleeper.pid(), 0);
    build(controller, {project});
    ASSERT_EQ(events.back().kind, Kind::prepared);
    // A reference into the last event, valid while the events list is not changed.
    const auto& result = *events.back().result;
    // Being in use excludes the whole project: it shows up among the blocked ones and leaves no
    // review to execute.
    EXPECT_TRUE(result.reviewItems.empty());
    ASSERT_EQ(result.blockedProjects.size(), 1u);
    EXPECT_EQ(result.blockedProjects[0].message(), "shop / feature is in use by sleep (pid " +
                                                       std::to_string(sleeper.pid()) +
                                                       "). Stop that process and try again.");
    EXPECT_FALSE(controller.currentReview());
}

TEST_F(CleanupControllerTest, NoReviewAndNoRunWhileTheHistoryCannotBeOpened)
{
    // A plain file where the storage folder belongs makes opening the database fail, since no
    // folder can be created there.
    korvane::testing::writeFile(home() / ".local/share/Korvane", "not a folder");
    const auto project = projectAt(worktree());
    HistoryStore history(nullptr, {}, false);
    CleanupController controller(history);
    listen(controller);
    build(controller, {project});
    ASSERT_EQ(events.size(), 2u);
    // The reason takes the place of the prepared event, so a listener still gets an answer after
    // preparing and can stop waiting.
    EXPECT_EQ(events[1].kind, Kind::historyUnavailable);
    EXPECT_TRUE(events[1].reason.starts_with("Could not open Korvane storage: ")) << events[1].reason;
    EXPECT_FALSE(controller.currentReview());
    EXPECT_FALSE(controller.isBuildingCleanupReview());

    // A review set by hand cannot run either; it stays waiting and nothing moves.
    safety::SafetyPolicy policy(project.path, {});
    // Setting the review directly goes around the check made while building and so reaches the one
    // the run makes for itself.
    controller.setCurrentReview(CleanupReview{{{project, policy.makePlan(project, project.generatedPaths, records::CleanupMode::trash)}}});
    EXPECT_FALSE(execute(controller).has_value());
    EXPECT_EQ(events.back().kind, Kind::historyUnavailable);
    // Unlike a run that went through, a refused one keeps its review, so it can be tried again
    // once the history opens.
    EXPECT_TRUE(controller.currentReview());
    EXPECT_FALSE(controller.executionProgress());
    EXPECT_TRUE(fs::exists(worktree() / "node_modules"));
}

TEST_F(CleanupControllerTest, AnExpiredPlanIsRefusedAndTheOthersStillRun)
{
    const auto feature = projectAt(worktree());
    const auto main = projectAt(checkout());
    HistoryStore history;
    // The reviews here are set by hand, so no build has opened the history yet.
    ASSERT_TRUE(opened(history));
    CleanupController controller(history);
    auto plan = [](const records::ProjectRecord& project) {
        return safety::SafetyPolicy(project.path, {}).makePlan(project, project.generatedPaths, records::CleanupMode::trash);
    };
    auto old = plan(main);
    ASSERT_FALSE(old.candidates.empty());
    // 601 seconds is one more than the 10 minutes a review stays valid.
    old.createdAt = old.createdAt.addingTimeInterval(-601);
    auto nothing = plan(feature);
    nothing.candidates.clear();
    // The expired plan and the emptied one come first, so the good plan at the end runs only if
    // neither of them stops the loop.
    controller.setCurrentReview(CleanupReview{{{main, old}, {feature, nothing}, {feature, plan(feature)}}});
    EXPECT_TRUE(controller.executeCurrentReview());
    // The first call must mark the run as started before it returns, otherwise this immediate
    // second call would be accepted.
    EXPECT_FALSE(controller.executeCurrentReview()) << "a second run started while one runs";
    ASSERT_TRUE(waitUntil([&] { return !controller.isExecuting(); }, 30'000));

    reload(history);
    // One receipt for three items: neither the expired plan nor the plan without candidates leaves
    // one.
    ASSERT_EQ(history.receipts().size(), 1u);
    EXPECT_EQ(history.receipts()[0].projectID, feature.id);
    EXPECT_TRUE(fs::exists(checkout() / "node_modules"));
    // The finished run has cleared the review, so this refusal has another cause than the one
    // above.
    EXPECT_FALSE(controller.executeCurrentReview()) << "ran without a review";
}

TEST_F(CleanupControllerTest, AReviewWithNothingToCleanWritesNoReceipt)
{
    const auto feature = projectAt(worktree());
    HistoryStore history;
    CleanupController controller(history);
    // An empty list of paths gives a plan without candidates. It is a valid plan, so the run is
    // accepted and ends normally with an outcome that holds no items.
    auto empty = safety::SafetyPolicy(feature.path, {}).makePlan(feature, {}, records::CleanupMode::trash);
    ASSERT_TRUE(empty.candidates.empty());
    controller.setCurrentReview(CleanupReview{{{feature, empty}}});
    std::vector<std::optional<CleanupProgress>> progress;
    QObject::connect(&controller, &CleanupController::executionProgressChanged,
                     [&] { progress.push_back(controller.executionProgress()); });
    const auto outcome = execute(controller);
    ASSERT_TRUE(outcome);
    EXPECT_TRUE(outcome->items.empty());
    EXPECT_FALSE(controller.currentReview());
    // Progress still opens and closes, here with 0 of 0, so whatever shows it is told that the run
    // is over.
    EXPECT_EQ(progress, (std::vector<std::optional<CleanupProgress>>{CleanupProgress{0, 0}, std::nullopt}));
    reload(history);
    EXPECT_TRUE(history.receipts().empty());
}

TEST_F(CleanupControllerTest, ExpiryAndRefusalsReachTheOutcome)
{
    const auto main = projectAt(checkout());
    HistoryStore history;
    CleanupController controller(history);
    auto old = safety::SafetyPolicy(main.path, {}).makePlan(main, main.generatedPaths, records::CleanupMode::trash);
    old.createdAt = old.createdAt.addingTimeInterval(-601);
    controller.setCurrentReview(CleanupReview{{{main, old}}});
    const auto outcome = execute(controller);
    ASSERT_TRUE(outcome);
    ASSERT_EQ(outcome->items.size(), 1u);
    // An expired plan does appear in the outcome, without a receipt but with a reason. That
    // differs from a plan without candidates, which leaves no item.
    EXPECT_FALSE(outcome->items[0].receipt);
    EXPECT_EQ(outcome->items[0].interruption, "This review is more than 10 minutes old. Review it again.");
    EXPECT_TRUE(outcome->items[0].expired);
    // The results view shows its own text for an expired item instead of repeating the
    // interruption.
    EXPECT_EQ(CleanupResults(*outcome, home()).rows[0].lines[0].reason, CleanupResults::expiredText);
}

// The database refuses the second result after that folder moved: the run stops, the receipt
// holds both results, and the third folder stays where it is.
TEST_F(CleanupControllerTest, AFailingSecondResultStopsTheRunWithAPartialReceipt)
{
    const auto project = projectAt(worktree());
    HistoryStore history;
    // The trigger below needs the cleanup_results table, which exists once the store has opened
    // its database.
    ASSERT_TRUE(opened(history));
    {
        // The inner block closes this connection before the run begins, while the trigger stays in
        // the database file.
        SQLite::Database raw(database().string(), SQLite::OPEN_READWRITE);
        // Ordinals count from 0, so ordinal 1 is the second folder. RAISE(ABORT) undoes that
        // insert and hands the error to the caller.
        raw.exec("CREATE TRIGGER refuse_second BEFORE INSERT ON cleanup_results WHEN NEW.ordinal = 1 "
                 "BEGIN SELECT RAISE(ABORT, 'disk I/O error'); END;");
    }
    CleanupController controller(history);
    listen(controller);
    build(controller, {project});
    const auto planned = candidatePaths(*controller.currentReview());
    ASSERT_EQ(planned.size(), 3u);
    const auto outcome = execute(controller);
    ASSERT_TRUE(outcome);
    const auto& item = outcome->items.at(0);
    ASSERT_TRUE(item.receipt);
    EXPECT_EQ(item.receipt->status, CleanupStatus::partial);
    // Two results although one was refused by the database: the second folder had already moved
    // when its row was written, and the outcome must not hide that.
    ASSERT_EQ(item.receipt->results.size(), 2u);
    const auto second = fs::path(planned[1]).filename().string();
    ASSERT_TRUE(item.interruption);
    // The message names the folder that moved without its row, as nothing else in the results
    // table points to it.
    EXPECT_TRUE(item.interruption->starts_with("Korvane moved " + second + " to the Trash (")) << *item.interruption;
    EXPECT_TRUE(item.interruption->ends_with(". It stopped before changing anything else.")) << *item.interruption;
    EXPECT_TRUE(fs::exists(planned[2])) << "a folder moved after the history failed";
    EXPECT_FALSE(fs::exists(planned[1]));

    reload(history);
    ASSERT_EQ(history.receipts().size(), 1u);
    EXPECT_EQ(history.receipts()[0].status, CleanupStatus::partial);
    // Finalizing hands the paths over itself, so the stored receipt lists the second folder
    // although its result row was turned away.
    EXPECT_EQ(history.receipts()[0].paths, (std::vector<std::string>{planned[0], planned[1]}));
    const CleanupResults results(*outcome, home());
    EXPECT_EQ(results.rows[0].badge, CleanupResults::Badge::partial);
    EXPECT_EQ(results.movedReceipts.size(), 1u);
}

// Another program holds the database's write lock past the busy timeout: no receipt, so nothing moves.
TEST_F(CleanupControllerTest, ALockedDatabaseMovesNothing)
{
    const auto project = projectAt(worktree());
    HistoryStore history(nullptr, historySoonLocked());
    CleanupController controller(history);
    listen(controller);
    build(controller, {project});
    // The lock is taken after the review is built, so that it meets the run and not the build.
    // BEGIN IMMEDIATE takes the write lock at once, without changing any row.
    SQLite::Database raw(database().string(), SQLite::OPEN_READWRITE);
    raw.exec("BEGIN IMMEDIATE");
    const auto before = contentsOf(worktree());
    const auto outcome = execute(controller);
    // The lock is held for the whole run and released before the checks, so a failed check cannot
    // leave it in place.
    raw.exec("ROLLBACK");
    ASSERT_TRUE(outcome);
    ASSERT_EQ(outcome->items.size(), 1u);
    EXPECT_FALSE(outcome->items[0].receipt);
    // The planned receipt is inserted before the first move, which is why a refused insert can
    // promise that nothing was changed.
    EXPECT_EQ(outcome->items[0].interruption, "Couldn't record a receipt, so nothing was changed.");
    EXPECT_EQ(contentsOf(worktree()), before);
}

TEST_F(CleanupControllerTest, AFailedFinalizeIsRetriedOnce)
{
    const auto project = projectAt(worktree());
    HistoryStore history;
    FlakyHistory flaky(history);
    // One failure is less than the two tries a run makes, so the second try succeeds and the user
    // hears nothing of the first.
    flaky.finalizeFailures = 1;
    CleanupController controller(flaky);
    listen(controller);
    build(controller, {project});
    const auto outcome = execute(controller);
    ASSERT_TRUE(outcome);
    EXPECT_FALSE(outcome->items.at(0).interruption) << *outcome->items.at(0).interruption;
    EXPECT_EQ(flaky.finalizeCalls, 2);
    reload(history);
    EXPECT_EQ(history.receipts().at(0).status, CleanupStatus::completed);
}

// Both tries fail: the user is told, and the next launch finishes the receipt from its results.
TEST_F(CleanupControllerTest, AReceiptThatCouldNotBeFinishedIsRepairedAtTheNextLaunch)
{
    const auto project = projectAt(worktree());
    // Declared outside the block so that it outlives the first store and can be compared with the
    // repaired receipt.
    std::optional<CleanupReviewOutcome> outcome;
    {
        HistoryStore history;
        FlakyHistory flaky(history);
        // Two failures use up the first try and the retry. The moves and their result rows are
        // already stored by then; just the closing of the receipt is missing.
        flaky.finalizeFailures = 2;
        CleanupController controller(flaky);
        listen(controller);
        build(controller, {project});
        outcome = execute(controller);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->items.at(0).interruption,
                  "The cleanup ran, but Korvane couldn't finish its receipt: Korvane storage operation failed: "
                  "database or disk is full The receipt stays open in History.");
        reload(history);
        // Reloading in the same store does not repair the receipt, so the repair seen below
        // belongs to the new store.
        EXPECT_EQ(history.receipts().at(0).status, CleanupStatus::planned);
    }
    // The first controller and store are gone at this point, so this one opens the database as a
    // new start of the program would.
    HistoryStore nextLaunch;
    reload(nextLaunch);
    ASSERT_EQ(nextLaunch.receipts().size(), 1u);
    const auto& repaired = nextLaunch.receipts()[0];
    EXPECT_EQ(repaired.status, CleanupStatus::completed);
    // Paths and bytes can be rebuilt because each result row keeps its path and size; the sum must
    // equal what the run itself reported.
    EXPECT_EQ(repaired.paths, outcome->items[0].receipt->paths);
    EXPECT_EQ(repaired.estimatedBytes, outcome->items[0].receipt->estimatedBytes);
    EXPECT_EQ(ReceiptPresentation::attentionCount(nextLaunch.receipts()), 0);
}

TEST_F(CleanupControllerTest, AManifestThatCannotBeSavedLeavesAFinalReceiptAndANote)
{
    const auto project = projectAt(worktree());
    HistoryStore history;
    FlakyHistory flaky(history);
    // Just the manifest fails. The receipt is finalized as usual, so the folders stay accounted
    // for and can be put back.
    flaky.manifestFails = true;
    CleanupController controller(flaky);
    listen(controller);
    build(controller, {project});
    const auto outcome = execute(controller);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->items[0].interruption, "The cleanup ran, but Korvane couldn't save its manifest: Korvane "
                                              "storage operation failed: database or disk is full");
    const CleanupResults results(*outcome, home());
    EXPECT_EQ(results.rows[0].badge, CleanupResults::Badge::completed);
    // Attention and badge are separate: the cleanup counts as completed, yet the note must be
    // shown. No project is offered for a retry because there is nothing left to clean.
    EXPECT_TRUE(results.needsAttention());
    EXPECT_TRUE(results.retryProjects().empty());
}

// Put Back never overwrites: an item emptied from the Trash by hand, one replaced there by another
// folder of the same name, and one whose original place is taken again are each reported.
TEST_F(CleanupControllerTest, PutBackReportsWhatCannotComeBackAndOverwritesNothing)
{
    const auto project = projectAt(worktree());
    HistoryStore history;
    CleanupController controller(history);
    listen(controller);
    build(controller, {project});
    const auto outcome = execute(controller);
    ASSERT_TRUE(outcome && outcome->items.at(0).receipt);
    const auto stored = *outcome->items[0].receipt;
    ASSERT_EQ(stored.results.size(), 3u);
    auto trashPath = [&](std::size_t index) {
        return fs::path(std::get<CandidateResult::Trashed>(stored.results[index].outcome).trashPath);
    };
    // First case: the item is gone from the Trash altogether.
    fs::remove_all(trashPath(0));
    // The stranger is made while the original still exists, so it cannot take over its inode
    // (an inode reused after the original is gone is the Trash restorer's own concern).
    const auto replaced = trashPath(1);
    const auto stranger = replaced.parent_path() / "stranger";
    korvane::testing::writeFile(stranger / "someone-else.txt", "not ours");
    fs::remove_all(replaced);
    // Second case: the recorded path exists again but leads to a folder with another inode, so it
    // has to be reported just like a missing one.
    fs::rename(stranger, replaced);
    // Third case: the item is intact in the Trash, but its original folder exists again with a
    // file in it.
    const fs::path original = stored.results[2].path;
    korvane::testing::writeFile(original / "new.txt", "made again");

    const auto back = PutBackController::restore({stored}, {{project.id, project.path}}, safety::TrashRestorer(), home());
    EXPECT_EQ(back.attempted, 3);
    // Each item is judged for itself: all three are attempted although the first already fails,
    // and each adds one problem in the order of the results.
    EXPECT_EQ(back.restored, 0);
    EXPECT_TRUE(back.revertedReceiptIDs.empty());
    ASSERT_EQ(back.problems.size(), 3u);
    EXPECT_EQ(back.problems[0].message, "No longer in the Trash.");
    EXPECT_EQ(back.problems[1].message, "No longer in the Trash.");
    EXPECT_EQ(back.problems[2].message, "Something already exists at the original location.");
    EXPECT_EQ(back.problems[2].name, original.filename().string());
    EXPECT_EQ(korvane::testing::readFile(replaced / "someone-else.txt"), "not ours");
    // The stranger must not be put in the place of the folder it replaced.
    EXPECT_FALSE(fs::exists(stored.results[1].path));
    EXPECT_EQ(namesIn(original), std::vector<std::string>{"new.txt"});
    // A refused item stays where it is, so it can still be put back once the original place is
    // free.
    EXPECT_TRUE(fs::exists(trashPath(2)));
    const auto toast = CleanupToast::putBack(back, {stored});
    EXPECT_EQ(toast.title, "Couldn't put the folders back.");
    EXPECT_EQ(toast.actions, std::vector<CleanupToast::Action>{CleanupToast::Action::showInTrash});
}

// A refused Put Back says in the Trash's area which folder stayed, for which receipt, and what it
// found, one line each; never what lies in the folders.
TEST_F(CleanupControllerTest, ARefusedPutBackLogsWhatItFoundAndNothingOfTheFiles)
{
    const auto project = projectAt(worktree());
    HistoryStore history;
    CleanupController controller(history);
    listen(controller);
    build(controller, {project});
    const auto outcome = execute(controller);
    ASSERT_TRUE(outcome && outcome->items.at(0).receipt);
    const auto stored = *outcome->items[0].receipt;
    ASSERT_EQ(stored.results.size(), 3u);
    // The first item is missing and the third finds its place taken, while the second is left
    // alone and goes back. That gives both kinds of refusal and one success.
    fs::remove_all(std::get<CandidateResult::Trashed>(stored.results[0].outcome).trashPath);
    const fs::path taken = stored.results[2].path;
    korvane::testing::writeFile(taken / "notes.txt", "kv_SECRET_contents");

    // Capturing starts after the cleanup, so the lines and the total below belong to Put Back
    // alone.
    LogCapture log;
    const auto back = PutBackController::restore({stored}, {{project.id, project.path}}, safety::TrashRestorer(), home());
    ASSERT_EQ(back.restored, 1);

    const auto receipt = " (receipt " + stored.id + ", ";
    // The refusals come in the order of the results and the summary last. One of three items is
    // back, so the receipt is not wholly back and counts as 0 of 1.
    EXPECT_EQ(log.lines("korvane.trash"),
              (std::vector<std::string>{
                  "put back refused for " + stored.results[0].path + receipt + "unavailable): No longer in the Trash.",
                  "put back refused for " + taken.string() + receipt +
                      "conflict): Something already exists at the original location.",
                  "put back 1 of 3 items; 0 of 1 receipts wholly back"}));
    for (const auto& line : log.all()) EXPECT_EQ(line.type, QtInfoMsg) << line.text;
    // Two refusals and one summary make three. The total covers all areas, so a message logged
    // elsewhere would show up here too.
    EXPECT_EQ(log.total(), 3u) << "the one put back is a debug line, off by default";
    EXPECT_FALSE(log.anyHolds("kv_SECRET"));
}

// The history database is outside input: rows written by another program must not make Put
// Back take anything from outside the Trash or put anything anywhere but where the Trash says.
TEST_F(CleanupControllerTest, PutBackFromCraftedReceiptRowsTouchesNothingOutsideTheTrash)
{
    const auto project = projectAt(worktree());
    HistoryStore history;
    CleanupController controller(history);
    listen(controller);
    build(controller, {project});
    const auto outcome = execute(controller);
    ASSERT_TRUE(outcome && outcome->items.at(0).receipt);
    const auto receiptID = outcome->items[0].receipt->id;
    ASSERT_EQ(namesIn(trash() / "files"), (std::vector<std::string>{".turbo", "dist", "node_modules"}));

    // Two items are carried, same inode and with their records, into a folder of the user's laid
    // out like a Trash; the rows name it, once directly and once through ".." out of the real Trash.
    const auto decoy = home() / "code/decoy";
    fs::create_directories(decoy / "files");
    fs::create_directories(decoy / "info");
    for (const std::string name : {".turbo", "dist"}) {
        fs::rename(trash() / "files" / name, decoy / "files" / name);
        fs::rename(trash() / "info" / (name + ".trashinfo"), decoy / "info" / (name + ".trashinfo"));
    }
    // Rewrites one column of one result row, found by receipt and current path. The column name is
    // joined into the statement because SQL cannot bind names; the values are bound. Exactly one
    // row must change, otherwise a mistyped path would make a case pass without testing anything.
    auto craft = [&](const std::string& column, const std::string& value, const std::string& path) {
        SQLite::Database raw(database().string(), SQLite::OPEN_READWRITE);
        SQLite::Statement update(raw, "UPDATE cleanup_results SET " + column + " = ? WHERE receipt_id = ? AND path = ?");
        update.bind(1, value);
        update.bind(2, receiptID);
        update.bind(3, path);
        ASSERT_EQ(update.exec(), 1);
    };
    craft("trash_path", decoy / "files/.turbo", worktree() / ".turbo");
    // The text begins with the real Trash's files folder, but its four .. climb past the Trash and
    // two more folders to home() and from there into the decoy. Comparing the start of the path
    // would not be enough.
    craft("trash_path", (trash() / "files/../../../../code/decoy/files/dist").string(), worktree() / "dist");

    struct Case {
        std::string name;
        std::string column;
        std::string value;
        std::string message;
    };
    // Three cases alter where the item is said to lie and two where it should go. In the latter
    // the Trash path is genuine, so the refusal has to come from the place itself, hence the other
    // message.
    const std::vector<Case> cases{
        {"a relative Trash path", "trash_path", "Trash/files/node_modules", "No longer in the Trash."},
        {"a Trash path naming the home folder", "trash_path", home(), "No longer in the Trash."},
        {"a Trash path naming the Trash's files folder", "trash_path", trash() / "files", "No longer in the Trash."},
        {"the home folder as the place to put it", "path", home(),
         "This folder in the Trash isn't the one Korvane moved."},
        {"a place spelled with ..", "path", (worktree() / "../shop-feature/node_modules").string(),
         "This folder in the Trash isn't the one Korvane moved."},
    };
    // Kept so that the row can be set back to the genuine path after a case has replaced it.
    const auto realTrashPath = (trash() / "files/node_modules").string();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an unaltered third row, which is found by its genuine path; the
        // first two rows point into the decoy throughout.
        craft(c.column, c.value, worktree() / "node_modules");
        reload(history);
        ASSERT_EQ(history.receipts().size(), 1u);
        const auto stored = history.receipts()[0];

        const auto back =
            PutBackController::restore({stored}, {{project.id, project.path}}, safety::TrashRestorer(), home());

        EXPECT_EQ(back.restored, 0);
        EXPECT_TRUE(back.revertedReceiptIDs.empty());
        // Problems 0 and 1 are the decoy rows and read the same in each case; the third carries
        // the message of the case.
        ASSERT_EQ(back.problems.size(), 3u);
        EXPECT_EQ(back.problems[0].message, "No longer in the Trash.");
        EXPECT_EQ(back.problems[1].message, "No longer in the Trash.");
        EXPECT_EQ(back.problems[2].message, c.message);
        // Both folders and the worktree must look as before. Besides proving the refusal, this
        // gives the next case the same starting point.
        EXPECT_EQ(namesIn(decoy / "files"), (std::vector<std::string>{".turbo", "dist"}));
        EXPECT_EQ(namesIn(trash() / "files"), std::vector<std::string>{"node_modules"});
        EXPECT_FALSE(fs::exists(worktree() / ".turbo"));
        EXPECT_FALSE(fs::exists(worktree() / "dist"));
        EXPECT_FALSE(fs::exists(worktree() / "node_modules"));
        // The row goes back to what the move recorded before the next case crafts it.
        if (c.column == "trash_path") craft("trash_path", realTrashPath, worktree() / "node_modules");
        else craft("path", worktree() / "node_modules", c.value);
    }
}

// Quitting waits for a run that is moving folders rather than cutting it off half-way.
TEST_F(CleanupControllerTest, WaitingForAnExecutionLetsItFinish)
{
    const auto project = projectAt(worktree());
    HistoryStore history;
    // Held by a pointer so that the test can destroy the controller in the middle of a run.
    auto controller = std::make_unique<CleanupController>(history);
    listen(*controller);
    build(*controller, {project});
    ASSERT_TRUE(controller->executeCurrentReview());
    // Progress shows that the run has really begun; destroying the controller earlier might not
    // meet a run at all.
    ASSERT_TRUE(waitUntil([&] { return controller->executionProgress().has_value(); }));
    // The destructor has to block until the run is over. If it returned early, some of the three
    // folders could still be missing from the Trash in the next check.
    controller.reset();
    EXPECT_EQ(namesIn(trash() / "files"), (std::vector<std::string>{".turbo", "dist", "node_modules"}));
    // Lets the store finish its own outstanding work before the database is opened a second time.
    history.waitForIdle();
    // Reads through a store opened separately, so the completed status is known to be in the
    // database and not just in memory.
    auto store = persistence::openHistoryStore();
    EXPECT_EQ(store->receipts().receipts.at(0).status, CleanupStatus::completed);
}

} // namespace
} // namespace korvane::desktop
