/*
 * Runs real child processes through ProcessLauncher::run and checks the result it hands back. A
 * test fills a ProcessRequest, mostly a /bin/sh command, and reads outcome, status and captured
 * output from the ProcessResult. Timing tests use generous upper limits, so a slow machine passes
 * while a hang fails. Tests about leftover processes get a pid from the child's output or from a
 * file and look it up in /proc, which ties them to Linux.
 */
#include "korvane/platform/ProcessLauncher.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using korvane::platform::ProcessLauncher;
using korvane::platform::ProcessOutcome;
using korvane::platform::ProcessRequest;
using korvane::platform::ProcessResult;
using korvane::platform::ProcessStream;

namespace {

// Gives each test a new folder for its scripts and files. TearDown runs even when an ASSERT ends
// the test early, so the folder goes in that case too.
class ProcessLauncherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "korvane-launcher-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder_ = pattern;
    }
    void TearDown() override { fs::remove_all(folder_); }

    // A shell script run as its own executable, so the tests exercise the exec path.
    std::string script(const std::string& name, const std::string& body)
    {
        return korvane::testing::writeScript(folder_ / name, body);
    }

    // The environment holds just PATH because the child gets only what the request lists, and the
    // commands have to find programs such as head and sleep. Arguments appended later follow the
    // command text, where sh takes the first as $0 and the rest as $1 onwards.
    static ProcessRequest shell(const std::string& command)
    {
        ProcessRequest request;
        request.executable = "/bin/sh";
        request.arguments = {"-c", command};
        request.environment = {{"PATH", "/usr/bin:/bin"}};
        return request;
    }

    fs::path folder_;
};

// The steady clock keeps the measured time right when the system time is changed during a test.
double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Whether a process still exists and has not become a zombie.
bool isRunning(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text;
    if (!std::getline(stat, text)) return false;
    // The program name stands in parentheses and may itself hold spaces or a closing one, as in
    // "42 (a) b) S 1", so the last parenthesis is the one that ends it. The state letter comes two
    // characters later.
    auto close = text.rfind(')');
    return close != std::string::npos && close + 2 < text.size() && text[close + 2] != 'Z';
}

// pid, process group and session of the process that printed /proc/self/stat.
std::array<long, 3> identity(const std::string& stat)
{
    auto close = stat.rfind(')');
    // Needs a complete stat line. From "42 (cat) R 7 42 42" the stream starts at "R", reads past
    // state and parent, and keeps the group and session.
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    long parent = 0, group = 0, session = 0;
    rest >> state >> parent >> group >> session;
    // stol stops at the first character that is not a digit, so the whole line yields just the
    // leading pid.
    return {std::stol(stat), group, session};
}

} // namespace

TEST_F(ProcessLauncherTest, KeepsBothStreamsApartAndReportsTheExitStatus)
{
    auto result = ProcessLauncher::run(shell("printf 'out'; printf 'err' >&2; exit 1"));
    // A non-zero status still counts as exited; launchFailed is for programs that never started.
    EXPECT_EQ(result.outcome, ProcessOutcome::exited);
    EXPECT_EQ(result.status, 1);
    EXPECT_FALSE(result.signaled);
    EXPECT_EQ(result.standardOutput, "out");
    EXPECT_EQ(result.standardError, "err");
}

TEST_F(ProcessLauncherTest, ReportsTheSignalThatEndedTheChild)
{
    auto result = ProcessLauncher::run(shell("kill -9 $$"));
    EXPECT_EQ(result.outcome, ProcessOutcome::exited);
    EXPECT_TRUE(result.signaled);
    // When signaled is set, status holds the signal number instead of an exit code.
    EXPECT_EQ(result.status, SIGKILL);
}

TEST_F(ProcessLauncherTest, MergedStreamsKeepTheOrderTheChildWroteThem)
{
    auto request = shell("printf a; printf b >&2; printf c; printf d >&2");
    // Two separate pipes would lose the order between them. With merging, everything arrives in
    // standardOutput and standardError stays empty.
    request.mergeStandardError = true;
    auto result = ProcessLauncher::run(request);
    EXPECT_EQ(result.outcome, ProcessOutcome::exited);
    EXPECT_EQ(result.standardOutput, "abcd");
    EXPECT_EQ(result.standardError, "");
}

TEST_F(ProcessLauncherTest, DrainsMegabytesOnBothStreamsWithoutDeadlock)
{
    // Standard error fills first: a caller that waited on standard output alone would hang.
    auto request = shell("head -c 3000000 /dev/zero >&2; head -c 5000000 /dev/zero; head -c 1000 /dev/zero >&2");
    // A pipe holds 64 KiB by default on Linux, so the child blocks long before 3000000 bytes
    // unless both ends are drained. The deadline turns a deadlock into a failed test instead of a
    // hung one.
    request.deadline = ProcessRequest::deadlineAfter(60s);
    auto result = ProcessLauncher::run(request);
    ASSERT_EQ(result.outcome, ProcessOutcome::exited);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.standardOutput.size(), 5000000u);
    EXPECT_EQ(result.standardError.size(), 3001000u);
}

TEST_F(ProcessLauncherTest, GivesTheChildExactlyTheEnvironmentAsked)
{
    ::setenv("GIT_DIR", "/should/not/leak", 1);
    ProcessRequest request;
    request.executable = "/usr/bin/env";
    // The order has to survive, with B before A, and a value may contain an equals sign: only the
    // first one separates name from value.
    request.environment = {{"B", "two words"}, {"A", "x=y"}};
    auto result = ProcessLauncher::run(request);
    ::unsetenv("GIT_DIR");
    EXPECT_EQ(result.outcome, ProcessOutcome::exited);
    EXPECT_EQ(result.standardOutput, "B=two words\nA=x=y\n");

    // An empty list means an empty environment, not the caller's own.
    request.environment.clear();
    EXPECT_EQ(ProcessLauncher::run(request).standardOutput, "");
}

TEST_F(ProcessLauncherTest, PassesEveryArgumentWholeAndUnchanged)
{
    std::vector<std::string> arguments = {"with space", "line\nfeed", "-leading-dash", "--", "\xff\xfe not utf-8",
                                          "e\xcc\x81", "", "$HOME", "*"};
    auto request = shell("for a in \"$@\"; do printf '%s\\0' \"$a\"; done");
    // Fills $0, which "$@" leaves out; otherwise the first real argument would be lost there.
    request.arguments.push_back("sh");
    request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
    auto result = ProcessLauncher::run(request);
    std::string expected;
    // NUL cannot occur inside an argument, so as a separator it keeps line feeds and the empty
    // argument distinguishable.
    for (const auto& argument : arguments) expected += argument + '\0';
    EXPECT_EQ(result.standardOutput, expected);
}

TEST_F(ProcessLauncherTest, RunsInTheGivenFolderWithStandardInputEmpty)
{
    auto request = shell("pwd; cat");
    request.workingDirectory = folder_.string();
    // cat returns only when its input ends. If the child inherited a terminal it would wait, and
    // the deadline would end the test.
    request.deadline = ProcessRequest::deadlineAfter(10s);
    auto result = ProcessLauncher::run(request);
    EXPECT_EQ(result.outcome, ProcessOutcome::exited);
    EXPECT_EQ(result.standardOutput, folder_.string() + "\n");
}

TEST_F(ProcessLauncherTest, RefusesWhatCannotRunAsGiven)
{
    struct Case {
        const char* name;
        ProcessRequest request;
    };
    auto missing = shell("true");
    missing.executable = (folder_ / "absent").string();
    auto notExecutable = shell("true");
    notExecutable.executable = (folder_ / "plain").string();
    // Written as plain content with no execute permission asked for, so the file exists but cannot
    // be run.
    korvane::testing::writeFile(notExecutable.executable, "#!/bin/sh\n");
    auto relative = shell("true");
    relative.executable = "sh";
    auto badFolder = shell("true");
    badFolder.workingDirectory = (folder_ / "absent").string();
    auto nulArgument = shell("true");
    // The explicit length keeps the NUL; without it the string would end after "a". A program's
    // arguments are NUL-terminated, so the rest could not be passed on.
    nulArgument.arguments.push_back(std::string("a\0b", 3));
    auto badName = shell("true");
    // Joined as "A=B=c", this would reach the child as a variable A with the value "B=c".
    badName.environment.push_back({"A=B", "c"});

    for (auto& c : std::vector<Case>{{"missing", missing},
                                     {"not executable", notExecutable},
                                     {"relative", relative},
                                     {"bad folder", badFolder},
                                     {"NUL in argument", nulArgument},
                                     {"bad variable name", badName}}) {
        auto result = ProcessLauncher::run(c.request);
        EXPECT_EQ(result.outcome, ProcessOutcome::launchFailed) << c.name;
        EXPECT_FALSE(result.failureReason.empty()) << c.name;
    }
}

TEST_F(ProcessLauncherTest, KillsAChildThatIgnoresTerminationAboutAGraceAfterTheDeadline)
{
    auto pidFile = folder_ / "grandchild";
    // An ignored signal stays ignored in child processes, so the sleep does not react to TERM
    // either and both need SIGKILL. The loop keeps the shell itself alive.
    auto request = shell("trap '' TERM; sleep 30 & echo $! > '" + pidFile.string() + "'; while :; do wait; done");
    // Moves the command text into a script file; this has to happen before the arguments are
    // cleared.
    request.executable = script("stubborn", request.arguments[1]);
    request.arguments.clear();
    auto start = std::chrono::steady_clock::now();
    request.deadline = start + 500ms;
    auto result = ProcessLauncher::run(request);
    double elapsed = secondsSince(start);
    EXPECT_EQ(result.outcome, ProcessOutcome::timedOut);
    EXPECT_TRUE(result.stoppedChild);
    // The deadline accounts for 0.5 s, so 1.4 s demands at least 0.9 s of the default grace before
    // the kill.
    EXPECT_GE(elapsed, 1.4);
    EXPECT_LT(elapsed, 3.0);

    // The whole group went, the sleeping grandchild too.
    pid_t grandchild = 0;
    std::ifstream(pidFile) >> grandchild;
    ASSERT_GT(grandchild, 0);
    // The sleeping process is not a child of this test and cannot be waited for, so it is polled
    // for up to 500 × 20 ms, or 10 s.
    for (int i = 0; i < 500 && isRunning(grandchild); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(isRunning(grandchild));
}

TEST_F(ProcessLauncherTest, ADescendantHoldingThePipeAfterTheChildEndsNeitherHoldsTheCallNorOutlivesIt)
{
    struct Case {
        const char* name;
        std::chrono::milliseconds deadline;
        ProcessOutcome outcome;
    } cases[] = {
        // Long time limit: the call ends one grace after the child, not at the limit.
        {"grace", 60'000ms, ProcessOutcome::exited},
        // The limit comes first.
        {"deadline", 300ms, ProcessOutcome::timedOut},
    };
    for (const auto& c : cases) {
        // The background sleep inherits standard output and keeps the pipe open after the shell
        // has left with status 3, so end of file alone cannot tell that the child is done.
        auto request = shell("sleep 30 & echo $!; exit 3");
        request.terminationGrace = 400ms;
        auto start = std::chrono::steady_clock::now();
        request.deadline = start + c.deadline;
        auto result = ProcessLauncher::run(request);
        EXPECT_EQ(result.outcome, c.outcome) << c.name;
        // The shell ended by itself in both cases. Even when the outcome is timedOut, the child
        // was not stopped and its status 3 is kept.
        EXPECT_FALSE(result.stoppedChild) << c.name;
        EXPECT_EQ(result.status, 3) << c.name;
        EXPECT_LT(secondsSince(start), 10.0) << c.name;

        pid_t grandchild = std::atoi(result.standardOutput.c_str());
        ASSERT_GT(grandchild, 0) << c.name;
        for (int i = 0; i < 500 && isRunning(grandchild); ++i) std::this_thread::sleep_for(20ms);
        EXPECT_FALSE(isRunning(grandchild)) << c.name;
    }
}

TEST_F(ProcessLauncherTest, StreamsEveryChunkAndKeepsOnlyTheTail)
{
    auto request = shell("i=0; while [ $i -lt 2000 ]; do printf '%04d:abcdefghijklmnopqrstuvwxyz\\n' $i; i=$((i+1)); done; "
                         "printf 'e' >&2");
    std::size_t streamed = 0;
    std::string streamedError;
    // Chunks may be cut anywhere, so the callback only adds up sizes and text and expects no whole
    // lines.
    request.onOutput = [&](ProcessStream stream, std::string_view chunk) {
        if (stream == ProcessStream::standardOutput)
            streamed += chunk.size();
        else
            streamedError += chunk;
    };
    // Each line has 4 digits, a colon, 26 letters and a line feed, 32 bytes in all, so the kept
    // tail is exactly the last line. The single byte on standard error fits and is not marked as
    // truncated.
    request.keptTail = 32;
    auto result = ProcessLauncher::run(request);
    EXPECT_EQ(result.outcome, ProcessOutcome::exited);
    EXPECT_EQ(streamed, 2000u * 32);
    EXPECT_EQ(streamedError, "e");
    EXPECT_EQ(result.standardOutput, "1999:abcdefghijklmnopqrstuvwxyz\n");
    EXPECT_TRUE(result.standardOutputTruncated);
    EXPECT_EQ(result.standardError, "e");
    EXPECT_FALSE(result.standardErrorTruncated);
}

TEST_F(ProcessLauncherTest, AThrowingCallbackLeavesNoChildBehind)
{
    // exec replaces the shell with sleep under the same pid, so the number printed first belongs
    // to the process that must be gone.
    auto request = shell("echo $$; exec sleep 30");
    pid_t child = 0;
    request.onOutput = [&](ProcessStream, std::string_view chunk) {
        // A string_view need not end in NUL, which atoi relies on, hence the copy.
        child = std::atoi(std::string(chunk).c_str());
        throw std::runtime_error("stop");
    };
    EXPECT_THROW(ProcessLauncher::run(request), std::runtime_error);
    ASSERT_GT(child, 0);
    // Reaped by us, so not even a zombie is left.
    EXPECT_FALSE(fs::exists("/proc/" + std::to_string(child)));
}

TEST_F(ProcessLauncherTest, StopsWhenCancelled)
{
    auto request = shell("sleep 30");
    auto start = std::chrono::steady_clock::now();
    // The child prints nothing for 30 s, so the launcher has to ask this again and again without
    // waiting for output.
    request.isCancelled = [start] { return std::chrono::steady_clock::now() - start > 200ms; };
    auto result = ProcessLauncher::run(request);
    EXPECT_EQ(result.outcome, ProcessOutcome::cancelled);
    EXPECT_TRUE(result.stoppedChild);
    EXPECT_LT(secondsSince(start), 1.5);
}

TEST_F(ProcessLauncherTest, StartsTheChildAsLeaderOfItsOwnGroupOrSession)
{
    ProcessRequest request;
    request.executable = "/bin/cat";
    request.arguments = {"/proc/self/stat"};

    // /proc/self is the cat process itself. By default it leads a new session, so its pid, group
    // and session numbers are equal.
    auto session = identity(ProcessLauncher::run(request).standardOutput);
    EXPECT_EQ(session[1], session[0]);
    EXPECT_EQ(session[2], session[0]);

    request.newSession = false;
    auto group = identity(ProcessLauncher::run(request).standardOutput);
    EXPECT_EQ(group[1], group[0]);
    // Without a new session the child still leads its own group but stays in the session of the
    // test.
    EXPECT_EQ(group[2], static_cast<long>(::getsid(0)));
}

TEST_F(ProcessLauncherTest, ChildStartsWithDefaultSignalsAndNoneBlocked)
{
    // Ignored signals and the blocked mask both survive exec, so the child would show SIGPIPE and
    // SIGUSR1 unless the launcher resets them.
    auto previous = ::signal(SIGPIPE, SIG_IGN);
    sigset_t blocked, old;
    sigemptyset(&blocked);
    sigaddset(&blocked, SIGUSR1);
    pthread_sigmask(SIG_BLOCK, &blocked, &old);

    ProcessRequest request;
    request.executable = "/bin/grep";
    request.arguments = {"-E", "^Sig(Ign|Blk):", "/proc/self/status"};
    auto result = ProcessLauncher::run(request);

    // Put back before the checks, so that a failing one cannot leave the changed signals to later
    // tests.
    pthread_sigmask(SIG_SETMASK, &old, nullptr);
    ::signal(SIGPIPE, previous);

    // The C library keeps signals 32 and up for itself; only the standard ones are ours to reset.
    std::istringstream lines(result.standardOutput);
    std::string name, mask;
    int seen = 0;
    while (lines >> name >> mask) {
        ++seen;
        // The mask has one bit per signal, with signal 1 lowest, so 0x7fffffff covers signals 1 to
        // 31.
        EXPECT_EQ(std::stoull(mask, nullptr, 16) & 0x7fffffffull, 0u) << name << " " << mask;
    }
    // Without this count, empty output would skip the loop and pass.
    EXPECT_EQ(seen, 2);
}
