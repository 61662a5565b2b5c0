/*
 * Runs whole cleaning sessions against a real history database in a temporary home, with system
 * tools or a fake one, and checks the state, the log and the receipt each run leaves. A session
 * starts in review, run() has a planned receipt stored before anything is touched, the cleaner
 * does the work, and the ended signal tells that the final state is set. The tests wait for that
 * signal and then read the receipts through a separate connection. The environment variables must
 * point into the temporary folders before a history store is made, because the place of the
 * database follows from them.
 */
#include "DevData/DevDataFixtures.hpp"
#include "Support/FixedProcesses.hpp"
#include "Support/ManualTime.hpp"

#include "Controllers/DevDataCleaningSession.hpp"
#include "Controllers/HistoryStore.hpp"

#include "korvane/devdata/ToolCommandRunner.hpp"
#include "korvane/persistence/HistoryLocation.hpp"
#include "korvane/persistence/PersistenceError.hpp"
#include "korvane/platform/PrivateFolder.hpp"
#include "korvane/testing/FakeTools.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <malloc.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#if defined(__SANITIZE_ADDRESS__)
// From the sanitizer runtime the build links.
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

#include <atomic>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using devdata::DevDataCleaner;
using devdata::InUseGuard;
using devdata::RunningProcess;
using devdata::ToolCommand;
using korvane::testing::ScopedEnvironment;
using korvane::testing::TemporaryFolder;
using records::CandidateResult;
using records::CleanupReceipt;
using records::CleanupStatus;
using State = DevDataCleaningState;
using FreedMeasure = DevDataCleaner::FreedMeasure;
using testing::waitUntil;

using testing::guardOver;

// Real tools from the system's folders; Stop reaches the runner.
DevDataCleaningSession::CleanerFactory realTools(InUseGuard guard)
{
    // The guard and the stop test are copied into the closures, so the cleaner does not depend on
    // anything local to this call. The stop test is handed on to runBlocking, which is how stop()
    // reaches a tool that is still running.
    return [guard](DevDataCleaningSession::StopTest isStopped) {
        auto run = [isStopped](const ToolCommand& command, const devdata::OutputSink& sink) {
            return devdata::ToolCommandRunner::runBlocking(command, "/usr/bin:/bin", 60, 1 << 20, sink,
                                                           std::chrono::milliseconds(500), isStopped);
        };
        return DevDataCleaner(guard, run);
    };
}

// A receipt writer over the real history that fails its first `failures` finishing writes.
class FlakyFinish final : public ReceiptWriting {
public:
    FlakyFinish(ReceiptWriting& real, int failures) : real_(real), failures_(failures) {}
    void insertPlannedReceipt(const CleanupReceipt& receipt) override { real_.insertPlannedReceipt(receipt); }
    void appendResult(const std::string& id, int ordinal, const CandidateResult& result) override
    {
        real_.appendResult(id, ordinal, result);
    }
    void finalizeReceipt(const std::string& id, CleanupStatus status, const std::vector<std::string>& paths,
                         std::uint64_t bytes) override
    {
        // Counted before the failure is thrown, so the failing calls are included and a test can
        // tell a single try from a retry.
        ++attempts;
        // With failures set to 1, the first call sees 1 and throws, and the second sees 0 and
        // reaches the real history. With 2, both calls throw and the stored receipt stays planned.
        if (failures_-- > 0) throw persistence::PersistenceError::statementFailed("disk I/O error");
        real_.finalizeReceipt(id, status, paths, bytes);
    }
    std::atomic<int> attempts{0};

private:
    // Borrowed, not owned: a call through this writer needs the history behind it to be alive.
    ReceiptWriting& real_;
    std::atomic<int> failures_;
};

// The estimate of 1,000 differs from the sum of the figures in every test, so the bytes in a
// receipt tell which of the two it holds: figures of 300 and 400 that both succeed store 700, not
// 1,000. The guard name is npm whatever command the plan really runs, so a running npm blocks even
// a plan that only calls touch.
DevDataCleaningPlan commandPlan(std::vector<ToolCommand> commands, std::vector<std::uint64_t> figures,
                                std::vector<records::FileURL> locations = {})
{
    DevDataCleaningPlan plan;
    plan.receiptID = "npm";
    plan.name = "npm cache";
    plan.commands = std::move(commands);
    plan.estimatedBytes = 1'000;
    plan.locations = std::move(locations);
    plan.guardNames = {"npm"};
    plan.freed = FreedMeasure::perCommand(std::move(figures));
    plan.remeasureTargetID = "npm";
    return plan;
}

// Gives each test a home, a data folder and a runtime folder of its own. Members are destroyed
// from last to first, so the history store goes before the variables and folders it relies on;
// moving it above them would turn that round.
class DevDataCleaningSessionTest : public ::testing::Test {
protected:
    TemporaryFolder root;
    // Tools run only in a folder nobody else can change, which /tmp cannot give them.
    TemporaryFolder runtime{korvane::testing::testProgramFolder()};
    ScopedEnvironment runtimeDir{"XDG_RUNTIME_DIR", runtime.path().string()};
    ScopedEnvironment home{"HOME", (root.path() / "home").string()};
    ScopedEnvironment dataHome{"XDG_DATA_HOME", (root.path() / "home/.local/share").string()};
    std::unique_ptr<HistoryStore> history;
    // Counts the onFinished calls. The tests below see one after a run that got to work, even when
    // its command failed, and none after a run that was refused or could not be recorded.
    int finishedCalls = 0;

    void SetUp() override
    {
        // The skip returns from SetUp at once, so history is still null then; that does no harm
        // because gtest does not run the body of a skipped test.
        if (auto probe = platform::makePrivateFolder((runtime.path() / "probe").string()); !probe.path)
            GTEST_SKIP() << "the build folder is not private here: " << probe.error;
        fs::create_directories(root.path() / "home/.local/share");
        history = std::make_unique<HistoryStore>(nullptr, HistoryStore::Opener{}, false);
    }

    std::unique_ptr<DevDataCleaningSession> make(DevDataCleaningPlan plan, ReceiptWriting* writer = nullptr,
                                                 InUseGuard guard = guardOver())
    {
        DevDataCleaningSession::Environment environment;
        environment.makeCleaner = realTools(guard);
        environment.history = writer ? writer : history.get();
        // Has to come before the plan is moved into the session, or the guard would be asked about
        // an emptied plan. The same guard goes into the cleaner, so a test can change what it
        // reports between the review and the run.
        auto reason = DevDataCleaningSession::blockingReason(guard, plan);
        auto session = std::make_unique<DevDataCleaningSession>(std::move(plan), reason, environment);
        session->onFinished = [this](DevDataCleaningSession&) { ++finishedCalls; };
        return session;
    }

    static void runToEnd(DevDataCleaningSession& session)
    {
        // The spy is attached before run(), so the signal cannot be missed however quickly the
        // tool ends. The state must still be running when run() returns: the outcome arrives
        // later, while waitUntil waits. A failed assertion here leaves only this helper, not the
        // test that called it.
        QSignalSpy ended(&session, &DevDataCleaningSession::ended);
        ASSERT_TRUE(session.run());
        EXPECT_TRUE(session.state().isRunning());
        ASSERT_TRUE(waitUntil([&] { return ended.count() == 1; }, 30'000));
    }

    // What the history database holds now, read through a connection of its own.
    std::vector<CleanupReceipt> receipts() const { return persistence::openHistoryStore()->receipts().receipts; }

    // A path that a command creates with touch if it runs, so a missing file shows that the
    // command never started.
    std::string marker(const std::string& name) const { return (root.path() / name).string(); }
};

TEST_F(DevDataCleaningSessionTest, ACommandRunThatSucceeds)
{
    // This folder is never created. The receipt takes its path from the plan, not from what is on
    // disk.
    const auto cache = records::FileURL::directory((root.path() / "cache").string());
    auto session = make(commandPlan({{"true", {}}, {"echo", {"<b>done</b>"}}}, {300, 400}, {cache}));
    EXPECT_EQ(session->state(), (State{State::Review{}}));
    runToEnd(*session);
    // Both commands succeeded, so both figures count: 300 + 400 = 700.
    EXPECT_EQ(session->state(), (State{State::Finished{700, std::nullopt}}));
    EXPECT_EQ(finishedCalls, 1);
    // A command run stores a receipt but does not hand out its ID. Trash runs do, since their
    // items can be put back.
    EXPECT_FALSE(session->receiptID());
    EXPECT_FALSE(session->recordingProblem());
    // The tool's own text, markup included, reaches the log as it was written.
    EXPECT_EQ(session->log(), QString("$ true\n$ echo <b>done</b>\n<b>done</b>\n"));

    const auto stored = receipts();
    ASSERT_EQ(stored.size(), 1u);
    const auto& receipt = stored[0];
    EXPECT_EQ(receipt.projectID, "devdata:npm");
    EXPECT_EQ(receipt.mode, records::CleanupMode::toolCommand);
    EXPECT_EQ(receipt.status, CleanupStatus::completed);
    EXPECT_EQ(receipt.paths, std::vector<std::string>{cache.path()});
    EXPECT_EQ(receipt.estimatedBytes, 700u);
    EXPECT_EQ(receipt.repositoryName, "npm cache");
    EXPECT_EQ(receipt.command, "true && echo <b>done</b>");
    // Two commands and one location give one result: results are filed by location, not by
    // command.
    ASSERT_EQ(receipt.results.size(), 1u);
    EXPECT_EQ(receipt.results[0], (CandidateResult{cache.path(), CandidateResult::Removed{}}));

    // A finished session does not run again.
    EXPECT_FALSE(session->run());
}

TEST_F(DevDataCleaningSessionTest, PartialAndFailedCommandRuns)
{
    // The second of two commands fails after the first freed bytes.
    auto partial = make(commandPlan({{"true", {}}, {"sh", {"-c", "echo '<i>no space</i>'; exit 3"}}}, {300, 400}));
    runToEnd(*partial);
    // Only the first command's 300 bytes count, and the run still ends as finished because
    // something was freed. The problem is the tool's own output without its final line break,
    // rather than the exit code 3.
    EXPECT_EQ(partial->state(), (State{State::Finished{300, std::string("<i>no space</i>")}}));
    EXPECT_EQ(finishedCalls, 1);

    auto failed = make(commandPlan({{"false", {}}}, {500}));
    runToEnd(*failed);
    // false prints nothing, so the message falls back to the exit code. With no command
    // succeeding, the run is failed rather than finished with 0 bytes.
    EXPECT_EQ(failed->state(), (State{State::Failed{"It stopped with exit code 1."}}));
    EXPECT_EQ(finishedCalls, 2);

    const auto stored = receipts(); // newest first
    ASSERT_EQ(stored.size(), 2u);
    // Looked up by command, so the checks hold whichever of the two receipts comes first in the
    // list.
    std::map<std::string, CleanupReceipt> byCommand;
    for (const auto& receipt : stored) byCommand[*receipt.command] = receipt;
    const auto& first = byCommand.at("true && sh -c echo '<i>no space</i>'; exit 3");
    EXPECT_EQ(first.status, CleanupStatus::partial);
    EXPECT_EQ(first.estimatedBytes, 300u);
    // Without locations the single result is filed under the plan's name.
    ASSERT_EQ(first.results.size(), 1u);
    EXPECT_EQ(first.results[0], (CandidateResult{"npm cache", CandidateResult::Failed{"<i>no space</i>"}}));
    EXPECT_EQ(byCommand.at("false").status, CleanupStatus::failed);
    EXPECT_EQ(byCommand.at("false").estimatedBytes, 0u);
}

TEST_F(DevDataCleaningSessionTest, NoReceiptNoRun)
{
    // The data folder is a file, so the history database cannot be made.
    korvane::testing::writeFile(root.path() / "blocked", "x");
    // Replaces the fixture's data folder until the end of this test. A folder cannot be made below
    // a plain file, so this store has nowhere to write its planned receipt.
    ScopedEnvironment unavailable{"XDG_DATA_HOME", (root.path() / "blocked/share").string()};
    HistoryStore broken(nullptr, HistoryStore::Opener{}, false);

    auto commands = make(commandPlan({{"touch", {marker("ran")}}}, {1}), &broken);
    runToEnd(*commands);
    const auto* failed = std::get_if<State::Failed>(&commands->state().value);
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->reason.starts_with("Korvane couldn't record this cleanup, so it didn't run it. "))
        << failed->reason;
    EXPECT_FALSE(fs::exists(marker("ran")));
    EXPECT_TRUE(commands->log().isEmpty());

    fs::create_directories(root.path() / "data");
    korvane::testing::writeFile(root.path() / "data/old.log", "old");
    // The same rule holds for moves to the Trash: without a stored receipt the file stays where it
    // is, and no receipt ID is given.
    DevDataCleaningPlan trash;
    trash.receiptID = "logs";
    trash.name = "Logs";
    trash.locations = {records::FileURL::directory((root.path() / "data").string())};
    trash.trashItems = {testing::item((root.path() / "data/old.log").string(), 3)};
    auto moves = make(trash, &broken);
    runToEnd(*moves);
    EXPECT_TRUE(std::holds_alternative<State::Failed>(moves->state().value));
    EXPECT_TRUE(fs::exists(root.path() / "data/old.log"));
    EXPECT_FALSE(moves->receiptID());
    EXPECT_EQ(finishedCalls, 0);
}

TEST_F(DevDataCleaningSessionTest, ARefusalCancels)
{
    // The tool was running when the review opened: nothing starts.
    auto blocked = make(commandPlan({{"touch", {marker("ran")}}}, {1}), nullptr, guardOver({"npm"}));
    const auto* review = std::get_if<State::Review>(&blocked->state().value);
    ASSERT_TRUE(review);
    ASSERT_TRUE(review->blockingReason);
    // A blocked review refuses to start and stays in review with the same reason, so there is no
    // ended signal to wait for here.
    EXPECT_FALSE(blocked->run());
    EXPECT_TRUE(blocked->state() == (State{State::Review{review->blockingReason}}));

    // It started between the review and the run: the cleaner refuses, the receipt is canceled.
    auto guard = std::make_shared<std::atomic<bool>>(false);
    class Switching : public devdata::RunningProcessSource {
    public:
        explicit Switching(std::shared_ptr<std::atomic<bool>> on) : on_(std::move(on)) {}
        std::optional<std::vector<RunningProcess>> processes() const override
        {
            // Until the flag is set, the table was read and holds nothing, which is an empty list
            // and not a missing one.
            if (!*on_) return std::vector<RunningProcess>{};
            return std::vector<RunningProcess>{{.pid = 7, .name = "npm", .executablePath = "/usr/bin/npm", .commandName = "npm"}};
        }

    private:
        std::shared_ptr<std::atomic<bool>> on_;
    };
    InUseGuard switching(std::make_shared<Switching>(guard));
    // The session is made while the flag is off, so its review finds no reason to block. The flag
    // must be set after this and before run(), or the cleaner's own check would not be the one
    // that refuses.
    auto session = make(commandPlan({{"touch", {marker("ran")}}}, {1}), nullptr, switching);
    *guard = true;
    runToEnd(*session);
    const auto* failed = std::get_if<State::Failed>(&session->state().value);
    ASSERT_TRUE(failed);
    // The user sees the guard's own words, the same text a blocked review would have shown.
    EXPECT_EQ(*switching.check({"npm"}, {}).blockingReason(), failed->reason);
    EXPECT_FALSE(fs::exists(marker("ran")));
    EXPECT_EQ(finishedCalls, 0);
    const auto stored = receipts();
    ASSERT_EQ(stored.size(), 1u);
    // The planned receipt was already stored when the cleaner refused. It is closed as canceled,
    // with its paths and bytes emptied, instead of being removed or left as planned.
    EXPECT_EQ(stored[0].status, CleanupStatus::canceled);
    EXPECT_TRUE(stored[0].paths.empty());
    EXPECT_EQ(stored[0].estimatedBytes, 0u);
}

TEST_F(DevDataCleaningSessionTest, TrashRunsMovedPartlyOrNotAtAll)
{
    const auto data = root.path() / "home/.cache/tool";
    fs::create_directories(data / "old-a");
    korvane::testing::writeFile(data / "old-a/blob", "aaaa");
    fs::create_directories(root.path() / "elsewhere");
    // A link is skipped, not followed, although what it points to exists. Together with an item
    // that is gone by the time of the run, it covers two ways for an entry to stay behind.
    fs::create_symlink(root.path() / "elsewhere", data / "linked");

    DevDataCleaningPlan plan;
    plan.receiptID = "tool";
    plan.name = "Tool cache";
    plan.locations = {records::FileURL::directory(data.string())};
    plan.trashItems = {testing::item((data / "old-a").string(), 4'000), testing::item((data / "linked").string(), 9),
                       testing::item((data / "gone").string(), 7)};
    // Commands of a Trash plan never run.
    plan.commands = {{"touch", {marker("ran")}}};
    auto session = make(plan);
    runToEnd(*session);
    // The 4,000 is the figure the item was measured with; the file in the folder holds four bytes.
    // The 9 and 7 of the skipped items are not added.
    EXPECT_EQ(session->state(), (State{State::Finished{4'000, std::string("Some items were skipped.")}}));
    EXPECT_FALSE(fs::exists(data / "old-a"));
    EXPECT_TRUE(fs::exists(data / "linked"));
    EXPECT_FALSE(fs::exists(marker("ran")));
    ASSERT_TRUE(session->receiptID());
    EXPECT_EQ(finishedCalls, 1);

    auto stored = receipts();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].id, *session->receiptID());
    EXPECT_EQ(stored[0].mode, records::CleanupMode::trash);
    EXPECT_EQ(stored[0].status, CleanupStatus::partial);
    // The paths name only what was moved, while the results keep an entry for each of the three
    // items, with the moved one first.
    EXPECT_EQ(stored[0].paths, std::vector<std::string>{(data / "old-a").string()});
    EXPECT_EQ(stored[0].estimatedBytes, 4'000u);
    EXPECT_FALSE(stored[0].command);
    ASSERT_EQ(stored[0].results.size(), 3u);
    const auto* trashed = std::get_if<CandidateResult::Trashed>(&stored[0].results[0].outcome);
    ASSERT_TRUE(trashed);
    EXPECT_TRUE(fs::exists(fs::path(trashed->trashPath) / "blob"));
    EXPECT_TRUE(trashed->inode.has_value());

    // Everything skipped: failed, with the receipt still named for Put Back and Activity.
    DevDataCleaningPlan nothing = plan;
    // Only the two items that cannot be moved are left, so nothing is freed and the run is failed
    // instead of finished with a note.
    nothing.trashItems = {testing::item((data / "linked").string(), 9), testing::item((data / "gone").string(), 7)};
    auto none = make(nothing);
    runToEnd(*none);
    EXPECT_EQ(none->state(), (State{State::Failed{"Nothing could be moved; it may have changed since the scan."}}));
    ASSERT_TRUE(none->receiptID());
    stored = receipts();
    ASSERT_EQ(stored.size(), 2u);
    // Two receipts are stored by now, so the right one is picked by its ID and not by its place in
    // the list.
    const auto& failed = stored[0].id == *none->receiptID() ? stored[0] : stored[1];
    EXPECT_EQ(failed.status, CleanupStatus::failed);
    EXPECT_TRUE(failed.paths.empty());
}

TEST_F(DevDataCleaningSessionTest, TheLiveLogInOrderWithItsCap)
{
    auto session = make(commandPlan({{"seq", {"1", "40000"}}}, {1}));
    runToEnd(*session);
    std::ostringstream expected;
    expected << "$ seq 1 40000\n";
    for (int i = 1; i <= 40000; ++i) expected << i << '\n';
    const auto whole = QString::fromStdString(expected.str());
    ASSERT_GT(whole.size(), 200'000);
    EXPECT_EQ(session->log().size(), 200'000);
    // Comparing with the tail of the whole text proves the order too: a chunk lost, doubled or
    // swapped on the way would show here even when the length is right.
    EXPECT_EQ(session->log(), whole.right(200'000));
}

bool alive(pid_t pid)
{
    // Signal 0 delivers nothing and only asks whether the process can be signalled, which is still
    // true of a zombie. That is why the state has to be read as well.
    if (::kill(pid, 0) != 0) return false;
    // A zombie waiting for a reaper no longer runs.
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    // The state letter stands two characters after the parenthesis that closes the program's name.
    // The name may hold parentheses itself, so the search runs from the end: in "42 (npm) S 1" the
    // last one is at 7 and the state at 9. If the file cannot be read, the process counts as
    // alive.
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    const auto close = text.rfind(')');
    return close == std::string::npos || close + 2 >= text.size() || text[close + 2] != 'Z';
}

// The review and the run ask one process table: the one the session was given. A real npm
// running elsewhere on the machine (another program, another test) is not the session's to see.
TEST_F(DevDataCleaningSessionTest, TheRunsGuardAsksTheProcessTableTheReviewAsked)
{
    TemporaryFolder temp{korvane::testing::testProgramFolder()};
    const auto npm = temp.path() / "npm";
    // Linux names a process after the file it executes, so a copy of sleep called npm shows up in
    // the process table as npm.
    fs::copy_file("/bin/sleep", npm);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::execl(npm.c_str(), "npm", "600", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    // Right after the fork the child still carries the name of the test program. Without this wait
    // the run could be over before any npm is there to be seen, and the test would prove nothing.
    const auto seenAsNpm = [pid] {
        std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
        std::string name;
        std::getline(comm, name);
        return name == "npm";
    };
    ASSERT_TRUE(waitUntil(seenAsNpm, 10'000)) << "a real npm runs";

    DevDataCleaningSession::Environment environment;
    environment.history = history.get();
    // The session gets an empty table while the machine's own table holds an npm. A guard that
    // read the machine's table would refuse, and the final state would be failed instead of 300
    // bytes freed. No cleaner factory is set, so the session uses its own.
    environment.runningProcesses = std::make_shared<testing::FixedProcesses>(std::vector<RunningProcess>{});
    DevDataCleaningSession session(commandPlan({{"true", {}}}, {300}), std::nullopt, environment);
    runToEnd(session);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    EXPECT_EQ(session.state(), (State{State::Finished{300, std::nullopt}}));
}

// A tool Korvane refuses never runs, and the clean says it was refused and why, never that it
// isn't installed or a bare failure: with the tools' working folder refused (the runtime and
// cache folders under the shared /tmp), and with npm only in a PATH folder other users can write.
// The run goes as the application runs it: the login shell's PATH, the real runner.
TEST_F(DevDataCleaningSessionTest, ARefusedToolSaysItWasRefusedNotThatItIsMissing)
{
    // Both passes share the fixture's history, so the second finds the receipt of the first beside
    // its own.
    for (const bool sharedToolsFolder : {true, false}) {
        SCOPED_TRACE(sharedToolsFolder ? "the tools' folder under /tmp" : "npm in a folder others can write");
        TemporaryFolder temp{korvane::testing::testProgramFolder()};
        // A tool of a name nothing installed here has: the usual tool folders join the PATH.
        korvane::testing::FakeTool npm{temp, "kvnpm"};
        npm.perform("cache verify", "exit 0");
        std::string path = npm.path();
        if (!sharedToolsFolder) {
            const auto open = temp.path() / "open-bin";
            fs::create_directories(open);
            // The tool is moved, not copied, so the only kvnpm on the PATH lies in the folder that
            // everyone can write to.
            fs::rename(temp.path() / "bin/kvnpm", open / "kvnpm");
            fs::permissions(open, fs::perms::all);
            path = open.string();
        }
        const auto shell = (temp.path() / "login-shell").string();
        // Stands in for the user's login shell: whatever it is asked, it prints the chosen PATH
        // between the two markers.
        korvane::testing::writeFile(shell, "#!/bin/sh\nprintf '__KV_PATH__%s__KV_PATH__' '" + path + "'\n");
        fs::permissions(shell, fs::perms::owner_all);
        ScopedEnvironment loginShell{"SHELL", std::optional<std::string>(shell)};
        TemporaryFolder shared;
        // Set in one pass only, and restored when the pass ends. Being declared after the shared
        // folder, they are undone before that folder is removed.
        std::optional<ScopedEnvironment> cache, sharedRuntime;
        if (sharedToolsFolder) {
            cache.emplace("XDG_CACHE_HOME", std::optional<std::string>(shared.path().string()));
            sharedRuntime.emplace("XDG_RUNTIME_DIR", std::optional<std::string>(shared.path().string()));
        }

        DevDataCleaningSession::Environment environment;
        environment.history = history.get();
        environment.runningProcesses = std::make_shared<testing::FixedProcesses>(std::vector<RunningProcess>{});
        DevDataCleaningSession session(commandPlan({{"kvnpm", {"cache", "verify"}}}, {5}), std::nullopt, environment);
        runToEnd(session);
        // The fake tool notes each call, so an empty list shows it never started. The message
        // alone could not prove that.
        EXPECT_TRUE(npm.calls().empty()) << "npm ran";
        const auto* failed = std::get_if<State::Failed>(&session.state().value);
        ASSERT_TRUE(failed) << "the clean reads as done";
        EXPECT_TRUE(devdata::ToolCommandResult::isRefusal(failed->reason)) << failed->reason;
        EXPECT_EQ(failed->reason.find("isn't installed"), std::string::npos) << failed->reason;
        const auto stored = receipts();
        ASSERT_FALSE(stored.empty());
        ASSERT_EQ(stored[0].results.size(), 1u);
        const auto* result = std::get_if<CandidateResult::Failed>(&stored[0].results[0].outcome);
        ASSERT_TRUE(result);
        // The receipt keeps the same words as the session, so Activity gives the reason for the
        // refusal too.
        EXPECT_EQ(result->message, failed->reason);
    }
}

TEST_F(DevDataCleaningSessionTest, StopEndsTheToolsProcessGroup)
{
    const auto pids = marker("pids");
    // The shell writes its own process ID and that of its background sleep, then waits, so both
    // are alive when Stop comes. The IDs go to a temporary name first and are renamed, so the test
    // cannot read a half-written file.
    const auto script = "sleep 60 & echo $$ $! > " + pids + ".tmp; mv " + pids + ".tmp " + pids + "; echo started; wait";
    auto session = make(commandPlan({{"sh", {"-c", script}}, {"touch", {marker("after")}}}, {5, 5}));
    QSignalSpy ended(session.get(), &DevDataCleaningSession::ended);
    ASSERT_TRUE(session->run());
    // Waiting for the file alone would not do: "started" is printed after the rename, and seeing
    // it in the log shows that output arrives while the tool is still running.
    ASSERT_TRUE(waitUntil([&] { return fs::exists(pids) && session->log().contains("started"); }));
    pid_t shell = 0;
    pid_t child = 0;
    std::ifstream(pids) >> shell >> child;
    ASSERT_GT(shell, 0);
    ASSERT_GT(child, 0);
    EXPECT_TRUE(alive(child));

    session->stop();
    ASSERT_TRUE(waitUntil([&] { return ended.count() == 1; }, 10'000));
    EXPECT_EQ(session->state(), (State{State::Failed{"Stopped."}}));
    // Both must go: ending only the shell would leave its sleep running for up to a minute. The
    // processes may take a moment to disappear, so this is polled and not checked once.
    EXPECT_TRUE(waitUntil([&] { return !alive(shell) && !alive(child); }, 5'000));
    // Stop also ends the plan, so the second command is not started.
    EXPECT_FALSE(fs::exists(marker("after")));
    const auto stored = receipts();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].status, CleanupStatus::failed);
    EXPECT_EQ(stored[0].results[0], (CandidateResult{"npm cache", CandidateResult::Failed{"Stopped."}}));
}

// What the process holds on its heap now, the sanitizer's count where there is one.
std::size_t allocatedBytes()
{
#if defined(__SANITIZE_ADDRESS__)
    // The sanitizer brings its own allocator, whose memory the C library's figures would not show.
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// A tool that floods its output (`yes`, as fast as the pipe takes it) neither piles its output up
// in memory on the way to the log nor holds Stop back: the log keeps its caps in characters and
// bytes, and Stop ends the tool's group while it still floods.
TEST_F(DevDataCleaningSessionTest, AFloodingToolKeepsMemoryBoundedAndStopsAtOnce)
{
    const auto pid = marker("pid");
    auto produced = std::make_shared<std::atomic<std::uint64_t>>(0);
    DevDataCleaningSession::Environment environment;
    environment.history = history.get();
    environment.makeCleaner = [produced](DevDataCleaningSession::StopTest isStopped) {
        auto run = [isStopped, produced](const ToolCommand& command, const devdata::OutputSink& sink) {
            // Counts each chunk before passing it on, so the test knows how much the tool has
            // written even though the log keeps only the end of it. The count is atomic because
            // the test reads it while the run goes on.
            auto counting = [&](std::string_view chunk) {
                *produced += chunk.size();
                sink(chunk);
            };
            return devdata::ToolCommandRunner::runBlocking(command, "/usr/bin:/bin", 600, 1 << 20, counting,
                                                           std::chrono::milliseconds(500), isStopped);
        };
        return DevDataCleaner(guardOver(), run);
    };
    // exec replaces the shell with yes under the same process ID, so the ID in the file is that of
    // the flooding tool itself. The text has a letter of two bytes in UTF-8, which makes the log's
    // characters and bytes differ.
    const auto script = "echo $$ > " + pid + ".tmp; mv " + pid + ".tmp " + pid + "; exec yes 'ab\u00e9 a flood of output'";
    DevDataCleaningSession session(commandPlan({{"sh", {"-c", script}}}, {1}), std::nullopt, environment);
    QSignalSpy ended(&session, &DevDataCleaningSession::ended);

    const auto baseline = allocatedBytes();
    // Starting at the baseline keeps the peak from ever being below it, so the unsigned
    // subtraction further down cannot wrap.
    std::size_t peak = baseline;
    ASSERT_TRUE(session.run());
    ASSERT_TRUE(waitUntil(
        [&] {
            peak = std::max(peak, allocatedBytes());
            // The run has to produce 64 MiB before it is stopped, twice the 32 MiB it may hold. A
            // log or queue that kept all the output would be well over the bound by then.
            return *produced >= (64u << 20);
        },
        120'000));
    pid_t tool = 0;
    std::ifstream(pid) >> tool;
    ASSERT_GT(tool, 0);
    EXPECT_TRUE(alive(tool)) << "yes floods until stopped";

    session.stop();
    const bool stopped = waitUntil(
        [&] {
            // Memory is sampled while stopping too, since output still on its way could pile up
            // just then.
            peak = std::max(peak, allocatedBytes());
            return ended.count() == 1;
        },
        60'000);
    // If Stop did not work, the whole process group is killed before the assertion ends the test,
    // so that no yes is left flooding the machine.
    if (!stopped) ::kill(-tool, SIGKILL);
    ASSERT_TRUE(stopped) << "Stop did not end the run";
    EXPECT_EQ(session.state(), (State{State::Failed{"Stopped."}}));
    EXPECT_TRUE(waitUntil([&] { return !alive(tool); }, 10'000));

    EXPECT_LT(peak - baseline, std::size_t(32) << 20) << "held " << (peak - baseline) << " bytes";
    EXPECT_LE(session.log().size(), DevDataCleaningSession::logLimit);
    // A lower bound as well, so that a log which dropped nearly everything would not pass as one
    // that keeps its limit.
    EXPECT_GT(session.log().size(), 100'000);
    EXPECT_TRUE(session.log().contains(QString::fromUtf8("ab\u00e9 a flood of output\n")));
}

TEST_F(DevDataCleaningSessionTest, AFailedFinishIsRetriedOnceThenReportedAndRepairedAtTheNextLaunch)
{
    FlakyFinish once(*history, 1);
    auto retried = make(commandPlan({{"true", {}}}, {10}), &once);
    runToEnd(*retried);
    // One failure and one retry that succeeds: two attempts, a completed receipt and nothing to
    // report to the user.
    EXPECT_EQ(once.attempts, 2);
    EXPECT_FALSE(retried->recordingProblem());
    EXPECT_EQ(receipts()[0].status, CleanupStatus::completed);

    FlakyFinish twice(*history, 2);
    const auto cache = records::FileURL::directory((root.path() / "cache").string());
    auto lost = make(commandPlan({{"true", {}}}, {10}, {cache}), &twice);
    runToEnd(*lost);
    // There is no third attempt. The work itself was done, so the state stays finished with its 10
    // bytes and the trouble is reported apart from it.
    EXPECT_EQ(twice.attempts, 2);
    EXPECT_EQ(lost->state(), (State{State::Finished{10, std::nullopt}}));
    ASSERT_TRUE(lost->recordingProblem());
    EXPECT_NE(lost->recordingProblem()->find("disk I/O error"), std::string::npos);
    EXPECT_EQ(finishedCalls, 2);

    auto stored = receipts();
    // Only the second run has a location, so the path tells its receipt from the first one. The
    // result is dereferenced without a check, so the list must hold that receipt.
    auto find = [&](const std::vector<CleanupReceipt>& list) {
        return *std::find_if(list.begin(), list.end(), [&](const auto& r) { return r.paths == std::vector<std::string>{cache.path()}; });
    };
    EXPECT_EQ(find(stored).status, CleanupStatus::planned);

    // The next launch's history finishes it from the result it recorded.
    history.reset();
    HistoryStore relaunched(nullptr, HistoryStore::Opener{}, false);
    bool reloaded = false;
    // The repair happens along with this reload, and its callback comes later, so the receipts are
    // read only once the flag is set.
    relaunched.reloadReceipts([&] { reloaded = true; });
    ASSERT_TRUE(waitUntil([&] { return reloaded; }));
    const auto repaired = find(receipts());
    EXPECT_EQ(repaired.status, CleanupStatus::completed);
    EXPECT_EQ(repaired.estimatedBytes, 1'000u); // the plan's estimate stood in the planned receipt
}

} // namespace
} // namespace korvane::desktop

namespace korvane::desktop {
// Readable failures.
void PrintTo(const DevDataCleaningState& state, std::ostream* out)
{
    // The last branch takes whatever is not named above and reads its reason, so a new state
    // without such a member stops the build here until it gets a branch of its own.
    std::visit(
        [out](const auto& value) {
            using V = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<V, DevDataCleaningState::Review>)
                *out << "review(" << value.blockingReason.value_or("") << ")";
            else if constexpr (std::is_same_v<V, DevDataCleaningState::Running>)
                *out << "running";
            else if constexpr (std::is_same_v<V, DevDataCleaningState::Finished>)
                *out << "finished(" << value.freedBytes << ", " << value.problem.value_or("-") << ")";
            else
                *out << "failed(" << value.reason << ")";
        },
        state.value);
}
} // namespace korvane::desktop
