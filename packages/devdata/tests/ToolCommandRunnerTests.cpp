#include "korvane/devdata/ShellEnvironment.hpp"
#include "korvane/devdata/ToolCommandRunner.hpp"

#include "korvane/testing/AnotherUser.hpp"
#include "korvane/testing/FakeTools.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include "korvane/platform/PrivateFolder.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"

#include <gtest/gtest.h>

#include <atomic>

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

using namespace korvane::devdata;
using korvane::testing::TemporaryFolder;

namespace {

using ScopedEnv = korvane::testing::ScopedEnvironment;

// Orphans of the tools come to this process, so the tests can tell that none is left running.
class Tools : public ::testing::Test {
protected:
    void SetUp() override { prctl(PR_SET_CHILD_SUBREAPER, 1); }

    // Not below /tmp: a tool there is one that others could have changed, and does not run.
    TemporaryFolder temp{korvane::testing::testProgramFolder()};
    korvane::testing::ToolRuntimeFolder runtimeFolder;
    std::string bin = temp.makeFolder("bin");
    std::string systemPath = bin + ":/usr/bin:/bin";

    std::string script(const std::string& name, const std::string& body) const
    {
        auto path = temp.writeFile("bin/" + name, "#!/bin/sh\n" + body + "\n");
        std::filesystem::permissions(path, std::filesystem::perms::owner_all);
        return path;
    }

    std::vector<pid_t> pidsIn(const std::string& file) const
    {
        std::ifstream in(file);
        std::vector<pid_t> out;
        for (pid_t pid; in >> pid;) out.push_back(pid);
        return out;
    }

    // Waits for the process to end, reaping it when it was handed to us.
    static bool ended(pid_t pid)
    {
        for (int attempt = 0; attempt < 500; ++attempt) {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) return true;
            if (kill(pid, 0) != 0 && errno == ESRCH) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    }

    void expectAllEnded(const std::string& pidFile) const
    {
        auto pids = pidsIn(pidFile);
        EXPECT_FALSE(pids.empty());
        for (auto pid : pids) EXPECT_TRUE(ended(pid)) << "process " << pid << " outlived the run";
    }
};

std::string collected(std::vector<std::string>& chunks)
{
    std::string out;
    for (const auto& c : chunks) out += c;
    return out;
}

} // namespace

TEST_F(Tools, RunsAToolFoundThroughTheLoginShellsPath)
{
    // Tools come only from folders nobody else can change, so this PATH is not under /tmp.
    TemporaryFolder runtime{korvane::testing::testProgramFolder()};
    KORVANE_SKIP_UNLESS_TOOLS_RUN_IN(runtime.path());
    const auto bin = runtime.makeFolder("bin");
    const auto tool = runtime.writeFile("bin/korvane-fake-tool",
                                        "#!/bin/sh\necho \"cleaned $*\"\necho \"$CI $NO_COLOR $HOMEBREW_NO_AUTO_UPDATE\"\n"
                                        "pwd\necho warning >&2\nexit 0\n");
    std::filesystem::permissions(tool, std::filesystem::perms::owner_all);
    auto home = runtime.makeFolder("home");
    runtime.makeFolder("home/.cargo/bin");
    runtime.writeFile("home/.profile", "echo 'Welcome to this machine'\nPATH=\"" + bin + ":$PATH\"\nexport PATH\n");
    ScopedEnv homeVariable("HOME", home);
    ScopedEnv runtimeVariable("XDG_RUNTIME_DIR", runtime.path());
    for (const char* shell : {"/bin/sh", "/bin/bash"}) {
        if (access(shell, X_OK) != 0) continue;
        ScopedEnv shellVariable("SHELL", shell);

        auto path = ShellEnvironment::path();
        EXPECT_EQ(path.rfind(bin + ":", 0), 0u) << shell << ": " << path;
        EXPECT_NE(path.find(":" + home + "/.cargo/bin"), std::string::npos) << path;

        std::vector<std::string> chunks;
        auto result = ToolCommandRunner(30, 4096).run({"korvane-fake-tool", {"--all", "a b"}},
                                                      [&](std::string_view c) { chunks.emplace_back(c); });
        EXPECT_TRUE(result.succeeded()) << shell << ": " << result.output;
        EXPECT_EQ(result.exitStatus, 0);
        EXPECT_NE(result.output.find("cleaned --all a b\n1 1 1\n"), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("\n" + runtime.path("korvane-tools") + "\n"), std::string::npos) << result.output;
        EXPECT_NE(result.output.find("warning"), std::string::npos);
        EXPECT_EQ(collected(chunks).size(), result.output.size());
    }
}

// From the user's own 0755 bin folder: an npm that is a link into a folder another user owns
// (their unpacked tarball), an npm file another user owns, an npm file group-writable by a group
// others are in. None of them runs, and the log names the tool and why.
TEST_F(Tools, AToolFileOthersCouldChangeIsNeverRun)
{
    KORVANE_SKIP_UNLESS_TOOLS_RUN_IN(temp.path());
    if (!korvane::testing::runningAsRoot()) GTEST_SKIP() << "another user's files can be made only as root";
    namespace fs = std::filesystem;
    constexpr auto shared = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec;
    fs::permissions(temp.path(), shared);
    const auto theirs = temp.makeFolder("theirs");
    ASSERT_EQ(::chown(theirs.c_str(), korvane::testing::anotherUserID, korvane::testing::anotherUserID), 0);
    const auto ran = temp.path("ran");
    // What the other user leaves for us to run.
    auto plant = [&](const std::string& name) {
        const auto path = theirs + "/" + name;
        EXPECT_TRUE(korvane::testing::asAnotherUser([&] {
            korvane::testing::writeFile(path, "#!/bin/sh\necho \"$0 $*\" >> " + korvane::testing::shellQuoted(ran) + "\n");
            return ::chmod(path.c_str(), 0755) == 0;
        }));
        return path;
    };

    const struct {
        std::string name;
        // Lays the tool out in `bin`; answers why it may not run.
        std::function<std::string(const std::string& bin)> make;
    } cases[] = {
        {"a link into another user's folder",
         [&](const std::string& bin) {
             fs::create_symlink(plant("npm-tarball"), bin + "/npm");
             return theirs + " belongs to another user.";
         }},
        {"a file another user owns",
         [&](const std::string& bin) {
             fs::rename(plant("npm-owned"), bin + "/npm");
             return bin + "/npm belongs to another user.";
         }},
        {"a file group-writable by the users group",
         [&](const std::string& bin) {
             const auto npm = bin + "/npm";
             korvane::testing::writeFile(npm, "#!/bin/sh\necho \"$0 $*\" >> " + korvane::testing::shellQuoted(ran) + "\n");
             fs::permissions(npm, shared | fs::perms::group_write);
             EXPECT_EQ(::chown(npm.c_str(), 0, 100), 0);
             return "Other users can write to " + npm + ".";
         }},
    };
    int index = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto bin = temp.makeFolder("home-" + std::to_string(++index) + "/bin");
        fs::permissions(fs::path(bin).parent_path(), shared);
        fs::permissions(bin, shared);
        const auto why = c.make(bin);
        std::string seen;
        const auto result = ToolCommandRunner::runBlocking({"npm", {"cache", "verify"}}, bin + ":/usr/bin:/bin", 30,
                                                           4096, [&](std::string_view text) { seen += text; });
        EXPECT_EQ(result.exitStatus, 126);
        EXPECT_EQ(result.output, "Korvane won't run npm: " + why);
        EXPECT_EQ(result.failureReason(), result.output);
        EXPECT_EQ(seen, result.output + "\n");
        EXPECT_FALSE(fs::exists(ran)) << korvane::testing::readFile(ran);
    }
}

// yarn and npm read .yarnrc, .npmrc and package.json in their working folder and every folder
// above it: another user's /tmp/.yarnrc with a yarn-path ran their program as ours.
TEST_F(Tools, SettingsLeftInTheSharedTemporaryFolderAreNeverSeen)
{
    TemporaryFolder shared;
    const auto planted = shared.path("planted-yarn");
    shared.writeFile(".yarnrc", "yarn-path \"" + planted + "\"\n");
    shared.writeFile(".npmrc", "script-shell=" + planted + "\n");
    shared.writeFile("package.json", "{\"scripts\": {\"preinstall\": \"" + planted + "\"}}");
    // Reports its folder and every settings file on the way up, as yarn and npm would read them.
    script("yarn", "dir=$(pwd -P)\necho \"in $dir\"\n"
                   "while :; do\n"
                   "  for f in .yarnrc .npmrc package.json; do [ -e \"$dir/$f\" ] && echo \"read $dir/$f\"; done\n"
                   "  [ \"$dir\" = / ] && break\n"
                   "  dir=$(dirname \"$dir\")\n"
                   "done\nexit 0");
    TemporaryFolder runtime{korvane::testing::testProgramFolder()};
    KORVANE_SKIP_UNLESS_TOOLS_RUN_IN(runtime.path());
    ScopedEnv tmpdir("TMPDIR", shared.path());
    ScopedEnv runtimeVariable("XDG_RUNTIME_DIR", runtime.path());
    for (int run = 0; run < 2; ++run) {
        auto result = ToolCommandRunner::runBlocking({"yarn", {"cache", "clean"}}, systemPath, 30, 1 << 16);
        EXPECT_TRUE(result.succeeded()) << result.output;
        EXPECT_EQ(result.output.find("in " + runtime.path("korvane-tools") + "\n"), 0u) << result.output;
        EXPECT_EQ(result.output.find(shared.path()), std::string::npos) << result.output;
    }
    struct stat status {};
    ASSERT_EQ(::lstat(runtime.path("korvane-tools").c_str(), &status), 0);
    EXPECT_TRUE(S_ISDIR(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, 0700u);
}

TEST_F(Tools, WithoutAPrivateFolderNeitherToolNorShellRuns)
{
    // The fallback below a world-writable folder is refused, and is checked before the tool.
    TemporaryFolder shared;
    ScopedEnv runtimeVariable("XDG_RUNTIME_DIR", std::nullopt);
    ScopedEnv cache("XDG_CACHE_HOME", shared.path("cache"));
    if (korvane::platform::makePrivateFolder(shared.path("probe")).path) GTEST_SKIP() << "the temporary folder is private here";
    const auto ran = temp.path("ran");
    script("korvane-marks", "touch " + ran);
    auto result = ToolCommandRunner::runBlocking({"korvane-marks", {}}, systemPath, 30, 4096);
    EXPECT_FALSE(result.succeeded());
    EXPECT_FALSE(result.timedOut);
    const auto reason = result.failureReason().value_or("");
    EXPECT_EQ(reason.rfind("The tool wasn't run. Other users can write to ", 0), 0u) << reason;
    EXPECT_NE(reason.find(", and it holds " + shared.path("cache/Korvane/tools") + "."), std::string::npos) << reason;

    auto shell = script("fake-shell", "touch " + ran + "\nprintf '__KV_PATH__/opt/x/bin__KV_PATH__'");
    EXPECT_EQ(ShellEnvironment::resolve({{"SHELL", shell}}, 5), ShellEnvironment::withExtras(ShellEnvironment::fallbackPath));
    EXPECT_FALSE(std::filesystem::exists(ran));
    EXPECT_FALSE(std::filesystem::exists(shared.path("cache/Korvane")));
}

// A login shell another user owns, or one they can write to, would run as ours: it never starts,
// the usual folders serve, and the tool log says why.
TEST_F(Tools, ALoginShellOthersCouldChangeNeverStarts)
{
    KORVANE_SKIP_UNLESS_TOOLS_RUN_IN(temp.path());
    if (!korvane::testing::runningAsRoot()) GTEST_SKIP() << "another user's files can be made only as root";
    const auto ran = temp.path("ran");
    auto shell = script("their-shell", "touch " + ran + "\nprintf '__KV_PATH__/opt/x/bin__KV_PATH__'");
    ASSERT_EQ(::chown(shell.c_str(), korvane::testing::anotherUserID, korvane::testing::anotherUserID), 0);
    auto open = script("open-shell", "touch " + ran + "\nprintf '__KV_PATH__/opt/x/bin__KV_PATH__'");
    std::filesystem::permissions(open, std::filesystem::perms::others_write, std::filesystem::perm_options::add);
    const struct {
        std::string shell;
        std::string why;
    } cases[] = {
        {shell, shell + " belongs to another user."},
        {open, "Other users can write to " + open + "."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.shell);
        EXPECT_EQ(ShellEnvironment::resolve({{"SHELL", c.shell}}, 5), ShellEnvironment::withExtras(ShellEnvironment::fallbackPath));
        ScopedEnv variable("SHELL", c.shell);
        const auto path = ShellEnvironment::toolPath();
        ASSERT_FALSE(path.notes.empty());
        EXPECT_EQ(path.notes.front(), "Korvane won't run " + c.shell + ": " + c.why + " The usual tool folders were used instead.");
        EXPECT_EQ(path.path.find("/opt/x/bin"), std::string::npos) << path.path;
        EXPECT_FALSE(std::filesystem::exists(ran));
    }
}

namespace {

// Whether the thread is asleep in a futex: waiting for a future or a lock. Read with plain
// system calls, so the poll takes no allocator lock the thread could be waiting for.
bool sleepsInFutex(pid_t thread)
{
    const std::string file = "/proc/self/task/" + std::to_string(thread) + "/syscall";
    const int descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    char text[32] = {};
    const auto read = ::read(descriptor, text, sizeof text - 1);
    ::close(descriptor);
    if (read <= 0) return false;
    return std::strtol(text, nullptr, 10) == SYS_futex;
}

std::size_t linesIn(const std::string& file)
{
    std::ifstream in(file);
    std::size_t count = 0;
    for (std::string line; std::getline(in, line);) ++count;
    return count;
}

// Polls until `done` holds or a minute passed.
bool waitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!done())
        if (std::chrono::steady_clock::now() > deadline) return false;
    return true;
}

} // namespace

// Readings that start together (the Docker page's and the developer-data scan's at launch) ask
// one login shell and share its answer; a reading after it ended asks again. The shell waits on
// a FIFO until the test lets it answer, and counts its starts.
TEST_F(Tools, ReadingsThatStartTogetherShareOneLoginShell)
{
    KORVANE_SKIP_UNLESS_TOOLS_RUN_IN(temp.path());
    const auto starts = temp.path("starts");
    const auto gate = temp.path("gate");
    ASSERT_EQ(::mkfifo(gate.c_str(), 0600), 0);
    std::filesystem::create_directories(temp.path("shared-bin"));
    const auto shell = script("gated-shell", "echo started >> '" + starts + "'\nread line < '" + gate +
                                                 "'\nprintf '__KV_PATH__%s__KV_PATH__' '" + temp.path("shared-bin") + "'");
    ScopedEnv variable("SHELL", shell);
    // Lets the shells waiting at the gate answer (they read a line, or the end once the writer
    // closes); none left to wait once `over` holds.
    const auto release = [&](const std::function<bool()>& over) {
        waitFor([&] {
            const int writer = ::open(gate.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (writer < 0) return over();
            EXPECT_EQ(::write(writer, "go\n", 3), 3);
            ::close(writer);
            return true;
        });
    };

    ToolPath first, second;
    std::atomic<bool> firstDone{false}, secondDone{false};
    std::thread asking([&] {
        first = ShellEnvironment::toolPath();
        firstDone = true;
    });
    // A shell that never started ends nothing here: the probe's own time limit ends the reading.
    const bool started = waitFor([&] { return linesIn(starts) == 1; });
    std::atomic<pid_t> joining{0};
    std::thread alsoAsking([&] {
        joining = static_cast<pid_t>(::syscall(SYS_gettid));
        second = ShellEnvironment::toolPath();
        secondDone = true;
    });
    // The second reading waits for the running shell's answer, or starts a shell of its own.
    const bool waits = waitFor([&] { return (joining != 0 && sleepsInFutex(joining)) || linesIn(starts) > 1; });
    release([&] { return firstDone && secondDone; });
    asking.join();
    release([&] { return secondDone.load(); });
    alsoAsking.join();
    ASSERT_TRUE(started) << "the login shell never started";
    ASSERT_TRUE(waits) << "the second reading neither waited nor started a shell";
    EXPECT_EQ(linesIn(starts), 1u) << "each reading started a login shell of its own";
    EXPECT_EQ(second.path, first.path);
    EXPECT_NE(first.path.find(temp.path("shared-bin")), std::string::npos) << first.path;

    // Once the answer is in, the next reading asks the shell again: nothing is kept.
    ToolPath later;
    std::atomic<bool> laterDone{false};
    std::thread askingLater([&] {
        later = ShellEnvironment::toolPath();
        laterDone = true;
    });
    const bool askedAgain = waitFor([&] { return linesIn(starts) == 2 || laterDone; });
    release([&] { return laterDone.load(); });
    askingLater.join();
    EXPECT_TRUE(askedAgain);
    EXPECT_EQ(linesIn(starts), 2u) << "a later reading reused an old answer";
    EXPECT_EQ(later.path, first.path);
}

TEST_F(Tools, TheLoginShellStartsInThePrivateFolder)
{
    auto shell = script("fake-shell", "printf '__KV_PATH__%s__KV_PATH__' \"$(pwd -P)\"");
    TemporaryFolder runtime{korvane::testing::testProgramFolder()};
    KORVANE_SKIP_UNLESS_TOOLS_RUN_IN(runtime.path());
    ScopedEnv runtimeVariable("XDG_RUNTIME_DIR", runtime.path());
    EXPECT_EQ(ShellEnvironment::resolve({{"SHELL", shell}}, 5), ShellEnvironment::withExtras(runtime.path("korvane-tools")));
}

// Another user's npm in a login-shell folder they may write to, or in a folder Korvane adds
// itself (here ~/.local/bin) that belongs to them, must never run as ours: the next folder's
// tool does, and the tool log names each folder left out and why.
TEST_F(Tools, FoldersOthersCouldChangeNeverSupplyATool)
{
    namespace fs = std::filesystem;
    TemporaryFolder tree{korvane::testing::testProgramFolder()};
    KORVANE_SKIP_UNLESS_TOOLS_RUN_IN(tree.path());
    const auto ran = tree.path("ran");
    auto tool = [&](const std::string& folder, const std::string& body) {
        tree.makeFolder(folder);
        const auto path = tree.writeFile(folder + "/korvane-fake-npm", "#!/bin/sh\n" + body + "\n");
        fs::permissions(path, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    };
    const std::string plant = "echo \"$0\" >> " + ran;
    tool("open/bin", plant);
    ::chmod(tree.path("open").c_str(), 0777);
    tool("sticky/bin", plant);
    ::chmod(tree.path("sticky").c_str(), 01777);
    tool("home/.local/bin", plant);
    tool("home/.cargo/bin", "echo \"verified $*\"");
    // Root can hand the folder to another user; anyone else makes it open to all instead.
    const auto theirs = tree.path("home/.local");
    if (korvane::testing::runningAsRoot())
        ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
    else
        ::chmod(theirs.c_str(), 0777);
    const auto shell =
        script("fake-shell", "printf '__KV_PATH__%s__KV_PATH__' '" + tree.path("open/bin") + ":" + tree.path("sticky/bin") + "'");
    ScopedEnv shellVariable("SHELL", shell);
    ScopedEnv homeVariable("HOME", tree.path("home"));
    ScopedEnv runtimeVariable("XDG_RUNTIME_DIR", tree.path("runtime"));

    std::string log;
    auto result = ToolCommandRunner(30, 4096).run({"korvane-fake-npm", {"cache", "verify"}},
                                                  [&](std::string_view chunk) { log += chunk; });
    EXPECT_TRUE(result.succeeded()) << result.output;
    EXPECT_EQ(result.output, "verified cache verify\n");
    EXPECT_FALSE(fs::exists(ran)) << korvane::testing::readFile(ran);
    for (const auto& dropped : {tree.path("open/bin"), tree.path("sticky/bin"), tree.path("home/.local/bin")})
        EXPECT_NE(log.find(dropped), std::string::npos) << dropped << " is not named in: " << log;
    EXPECT_EQ(ShellEnvironment::path().find(tree.path("open/bin")), std::string::npos);
}

TEST_F(Tools, ExitStatusesAndOutput)
{
    script("fails-with-text", "echo working\necho 'error: the cache is locked  '\necho\nexit 1");
    script("fails-silently", "exit 3");
    script("only-stderr", "echo 'to standard error' >&2");
    struct Case {
        std::string tool;
        std::int32_t status;
        std::optional<std::string> reason;
        std::string output;
    } cases[] = {
        {"fails-with-text", 1, "error: the cache is locked", "working\nerror: the cache is locked  \n\n"},
        {"fails-silently", 3, "It stopped with exit code 3.", ""},
        {"only-stderr", 0, std::nullopt, "to standard error\n"},
        {"korvane-no-such-tool", 127, "The tool isn't installed, or isn't on your shell's PATH.", ""},
    };
    for (const auto& c : cases) {
        auto result = ToolCommandRunner::runBlocking({c.tool, {}}, systemPath, 30, 4096);
        EXPECT_EQ(result.exitStatus, c.status) << c.tool;
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.failureReason(), c.reason) << c.tool;
        if (c.status != 127) {
            EXPECT_EQ(result.output, c.output) << c.tool;
        }
    }
}

TEST_F(Tools, KeepsOnlyTheTailWhileTheSinkSeesEverything)
{
    script("chatty", "head -c 1048576 /dev/zero | tr '\\000' a\nprintf END");
    std::size_t seen = 0;
    std::string last;
    auto result = ToolCommandRunner::runBlocking({"chatty", {}}, systemPath, 60, 262144, [&](std::string_view c) {
        seen += c.size();
        last = std::string(c);
    });
    EXPECT_TRUE(result.succeeded());
    EXPECT_EQ(seen, 1048576u + 3);
    ASSERT_EQ(result.output.size(), 262144u);
    EXPECT_EQ(result.output.substr(result.output.size() - 4), "aEND");
    EXPECT_EQ(last.substr(last.size() - 3), "END");
}

TEST_F(Tools, CutCharactersAndInvalidBytes)
{
    // "é" is cut in half by the limit; the stray byte is not UTF-8.
    script("accented", "printf 'caf\\303\\251 \\377!'");
    std::string live;
    auto result = ToolCommandRunner::runBlocking({"accented", {}}, systemPath, 30, 4,
                                                 [&](std::string_view c) { live += c; });
    EXPECT_EQ(live, "café \xEF\xBF\xBD!");
    EXPECT_EQ(result.output, "\xEF\xBF\xBD \xEF\xBF\xBD!");
}

TEST_F(Tools, AHungToolIsKilledWithEverythingItStarted)
{
    auto pids = temp.path("pids");
    script("hangs", "trap '' TERM\necho $$ > " + pids + "\nsleep 60 &\necho $! >> " + pids + "\necho started\nwait");
    script("stops-politely", "trap 'exit 0' TERM\necho $$ > " + pids + "\nsleep 60 &\necho $! >> " + pids + "\nwait");
    for (const char* tool : {"hangs", "stops-politely"}) {
        std::filesystem::remove(pids);
        auto result =
            ToolCommandRunner::runBlocking({tool, {}}, systemPath, 0.5, 4096, {}, std::chrono::milliseconds(200));
        EXPECT_TRUE(result.timedOut) << tool;
        EXPECT_FALSE(result.succeeded()) << tool;
        EXPECT_EQ(result.failureReason(), "It took too long and was stopped.");
        expectAllEnded(pids);
    }
}

// Stop from the caller ends the tool's whole group as the time limit does.
TEST_F(Tools, ACancelledToolEndsWithEverythingItStarted)
{
    auto pids = temp.path("pids");
    script("busy", "echo $$ > " + pids + ".tmp\nsleep 60 &\necho $! >> " + pids + ".tmp\nmv " + pids + ".tmp " + pids +
                       "\nwait");
    // The stopper gives up when the run ends without the tool having started (a refused tool).
    std::atomic<bool> stop{false};
    std::atomic<bool> returned{false};
    std::thread stopper([&] {
        while (!std::filesystem::exists(pids) && !returned) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        stop = true;
    });
    auto result = ToolCommandRunner::runBlocking({"busy", {}}, systemPath, 60, 4096, {}, std::chrono::milliseconds(200),
                                                 [&] { return stop.load(); });
    returned = true;
    stopper.join();
    ASSERT_TRUE(std::filesystem::exists(pids)) << "the tool never started: " << result.failureReason().value_or("") << result.output;
    EXPECT_FALSE(result.succeeded());
    expectAllEnded(pids);
}

TEST_F(Tools, ProbeFallsBackForShellsThatDoNotAnswer)
{
    auto pids = temp.path("pids");
    const auto fallback = ShellEnvironment::withExtras(ShellEnvironment::fallbackPath);
    struct Case {
        std::string body;
        std::optional<std::string> path;
    } cases[] = {
        {"printf 'motd\\n__KV_PATH__/opt/x/bin:/usr/bin__KV_PATH__\\n'", "/opt/x/bin:/usr/bin"},
        {"printf '__KV_PATH____KV_PATH__'", std::nullopt},
        {"echo 'no markers at all'", std::nullopt},
        {"exit 1", std::nullopt},
        {"trap '' TERM\necho $$ > " + pids + "\nsleep 60 &\necho $! >> " + pids + "\nwait", std::nullopt},
    };
    for (const auto& c : cases) {
        std::filesystem::remove(pids);
        auto shell = script("fake-shell", c.body);
        auto path = ShellEnvironment::resolve({{"SHELL", shell}, {"PATH", "/usr/bin:/bin"}}, 0.5);
        EXPECT_EQ(path, c.path ? ShellEnvironment::withExtras(*c.path) : fallback) << c.body;
        if (std::filesystem::exists(pids)) expectAllEnded(pids);
    }
    EXPECT_EQ(ShellEnvironment::resolve({{"SHELL", temp.path("missing-shell")}}, 0.5), fallback);
}

// npm ends every failure with where its log went; the user is told npm's error lines instead.
TEST(ToolFailure, NpmIsToldByItsErrorLinesWithoutTheLogTrailer)
{
    struct Case {
        const char* name;
        std::string output;
        std::string reason;
    };
    const std::vector<Case> cases{
        {"npm 10 and later",
         "npm warn using --force Recommended protections disabled.\n"
         "npm error code ENOTDIR\nnpm error syscall lstat\nnpm error path /dev/null/x/_cacache\nnpm error errno -20\n"
         "npm error ENOTDIR: not a directory, lstat '/dev/null/x/_cacache'\n"
         "npm error A complete log of this run can be found in: /home/u/.npm/_logs/2027-01-01T12_36_25_545Z-debug-0.log\n",
         "npm error code ENOTDIR\nnpm error syscall lstat\nnpm error path /dev/null/x/_cacache\nnpm error errno -20\n"
         "npm error ENOTDIR: not a directory, lstat '/dev/null/x/_cacache'"},
        {"no log written",
         "npm error code EACCES\nnpm error EACCES: permission denied, rmdir '/c/_cacache'\n"
         "npm error Log files were not written due to an error writing to the directory: /c/_logs\n"
         "npm error You can rerun the command with `--loglevel=verbose` to see the logs in your terminal\n",
         "npm error code EACCES\nnpm error EACCES: permission denied, rmdir '/c/_cacache'"},
        {"npm 8 and earlier, the path on its own line",
         "npm ERR! code EBUSY\nnpm ERR! EBUSY: resource busy or locked, rmdir '/c/_cacache'\n\n"
         "npm ERR! A complete log of this run can be found in:\nnpm ERR!     /home/u/.npm/_logs/debug-0.log\n",
         "npm ERR! code EBUSY\nnpm ERR! EBUSY: resource busy or locked, rmdir '/c/_cacache'"},
        {"another tool", "cleaning\nerror: cache is locked by another process\n", "error: cache is locked by another process"},
    };
    for (const auto& c : cases) {
        const ToolCommandResult result{1, c.output, false};
        EXPECT_EQ(result.failureReason(), c.reason) << c.name;
    }
}

// The same through the real npm when it is here: a cache clean it refuses.
TEST_F(Tools, ARealNpmFailureIsToldByItsErrorLines)
{
    TemporaryFolder runtime{korvane::testing::testProgramFolder()};
    KORVANE_SKIP_UNLESS_TOOLS_RUN_IN(runtime.path());
    const std::string path = "/usr/local/bin:/usr/bin:/bin";
    if (ToolCommandRunner::runBlocking({"npm", {"--version"}}, path, 60, 4096).exitStatus != 0) GTEST_SKIP() << "no npm";
    ScopedEnv runtimeVariable("XDG_RUNTIME_DIR", runtime.path());
    std::filesystem::create_directories(temp.path("home"));
    ScopedEnv home("HOME", temp.path("home"));
    ScopedEnv cache("npm_config_cache", temp.path("home/.npm"));
    const auto result = ToolCommandRunner::runBlocking({"npm", {"cache", "clean"}}, path, 60, 1 << 16);
    ASSERT_FALSE(result.succeeded()) << result.output;
    ASSERT_NE(result.output.find("A complete log of this run can be found in"), std::string::npos) << result.output;
    const auto reason = result.failureReason().value_or("");
    EXPECT_NE(reason.find("npm error If you're sure you want to delete the entire cache, rerun this command with --force."),
              std::string::npos)
        << reason;
    EXPECT_EQ(reason.find("complete log"), std::string::npos) << reason;
    EXPECT_EQ(reason.find("_logs"), std::string::npos) << reason;
}
