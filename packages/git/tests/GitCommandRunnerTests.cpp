/*
 * Checks which arguments and environment GitCommandRunner hands to Git, and how it turns the
 * outcome into results or GitEngineError values. Real Git runs on repositories built under a
 * temporary folder, while shell scripts take its place where a test needs set output, timing or
 * failures. Status is covered on two paths: execute, which queries the filter drivers itself, and
 * filterDrivers followed by executeStatus, which needs one query. The logging script records its
 * calls in a file that loggedCalls reads back, so tests can compare argument order exactly.
 */
#include "GitTestSupport.hpp"

#include "korvane/git/GitCommandRunner.hpp"
#include "korvane/records/Cancellation.hpp"
#include "korvane/testing/AllocationCount.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <sys/stat.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <thread>

namespace korvane::git {
namespace {

namespace fs = std::filesystem;

using records::FileURL;
using gittest::FixtureGit;
using gittest::TemporaryFolder;


// Has to stay the byte that the logging script prints as octal 036, since loggedCalls splits the
// log on it.
constexpr char recordEnd = '\036';

class GitCommandRunnerTest : public ::testing::Test {
protected:
    GitCommandRunnerTest() : home_(temp_.path() / "home"), fixture_(temp_.path() / "home") {}

    // A git that logs its arguments (NUL after each, a record separator after each call) and
    // then hands them to the real one.
    GitCommandRunner loggingRunner()
    {
        // "$@" in quotes keeps arguments with spaces or line ends whole. The final exec replaces
        // the shell, so the exit status and both streams the runner sees are Git's own.
        auto script = "for a in \"$@\"; do printf '%s\\0' \"$a\"; done >> '" + log_.string() + "'\n" +
                      "printf '\\036' >> '" + log_.string() + "'\nexec /usr/bin/git \"$@\"";
        return GitCommandRunner(gittest::writeScript(temp_.path() / "bin/logging-git", script));
    }

    GitCommandRunner fakeRunner(const std::string& body)
    {
        return GitCommandRunner(gittest::writeScript(temp_.path() / "bin/fake-git", body));
    }

    // Rebuilds the calls byte by byte: NUL closes an argument, recordEnd closes a call. For
    // example "a", NUL, "b", NUL, recordEnd gives {{"a", "b"}}. A call whose recordEnd was not
    // written is left out.
    std::vector<std::vector<std::string>> loggedCalls() const
    {
        std::vector<std::vector<std::string>> calls;
        std::vector<std::string> current;
        std::string argument;
        for (char c : gittest::readFile(log_)) {
            if (c == '\0') {
                current.push_back(std::move(argument));
                // A moved-from string has an unspecified value, so it is cleared before the next
                // argument is collected; the same goes for current below.
                argument.clear();
            } else if (c == recordEnd) {
                calls.push_back(std::move(current));
                current.clear();
            } else {
                argument.push_back(c);
            }
        }
        return calls;
    }

    // Puts the runner's own hardeningArguments in front of the expected ones. Tests that compare
    // with it therefore check that the prefix is there and comes first, not what it contains.
    static std::vector<std::string> hardened(std::vector<std::string> rest)
    {
        std::vector<std::string> all(GitCommandRunner::hardeningArguments.begin(),
                                     GitCommandRunner::hardeningArguments.end());
        all.insert(all.end(), rest.begin(), rest.end());
        return all;
    }

    // Declaration order matters: home_, fixture_ and log_ take their paths from temp_, so it has
    // to be built first, and being first it is also destroyed last.
    TemporaryFolder temp_;
    gittest::IsolatedHome home_;
    FixtureGit fixture_;
    fs::path log_ = temp_.path() / "git.log";
};

TEST(GitFilterDriverTest, NamesComeFromConfigurationKeysOrTheCallIsRefused)
{
    using namespace std::string_literals;
    // The s suffix keeps the embedded NULs, where a plain literal would end at the first one. The
    // name is what stands between "filter." and the last dot, so filter.a.b.clean gives "a.b", and
    // the four lfs keys give one name.
    EXPECT_EQ(GitCommandRunner::filterDriverNames(
                  "filter.lfs.clean\0filter.lfs.smudge\0filter.lfs.process\0filter.lfs.required\0filter.a.b.clean\0"s),
              (std::vector<std::string>{"lfs", "a.b"}));
    EXPECT_EQ(GitCommandRunner::filterDriverNames(""), std::vector<std::string>{});
    // Empty pieces are skipped, a repeated driver is reported once, and the last key counts even
    // without a NUL after it.
    EXPECT_EQ(GitCommandRunner::filterDriverNames("\0\0filter.x-y_Z9.clean\0\0filter.x-y_Z9.clean"s),
              std::vector<std::string>{"x-y_Z9"});

    // One bad key refuses the whole list, as the last case shows with a good key in front. An
    // equals sign cannot work because Git splits a -c argument at the first one: filter.a=b.clean=
    // would set filter.a.
    for (const auto& keys : {"filter.lfs"s, "filter.x"s, "filter..clean"s, "filter.ev il.clean"s, "filter.a=b.clean"s,
                             "filter.\"q\".clean"s, "filter.caf\xc3\xa9.clean"s, "core.editor\0"s,
                             "filter.ok.clean\0other.key"s}) {
        try {
            GitCommandRunner::filterDriverNames(keys);
            // Reached only when nothing was thrown, so a name that is wrongly accepted fails the
            // test instead of passing unnoticed.
            ADD_FAILURE() << "accepted " << keys;
        } catch (const GitEngineError& error) {
            EXPECT_EQ(error, GitEngineError::unsafeFilterDriver()) << keys;
        }
    }
}

TEST(GitEngineErrorTest, DescriptionsNameTheCommandOrFolder)
{
    EXPECT_EQ(GitEngineError::timedOut("git status").description(),
              "Git took too long to answer (`git status`), so Korvane stopped it.");
    EXPECT_EQ(GitEngineError::undecodableOutput("git log").description(),
              "Git returned output Korvane couldn\u2019t read as text (`git log`).");
    EXPECT_EQ(GitEngineError::unreadableRoot(FileURL::directory("/a b")).description(),
              "Korvane could not read the selected folder: /a b");
    EXPECT_EQ(GitEngineError::invalidRepository(FileURL::directory("/r")).description(), "Not a Git repository: /r");
    EXPECT_EQ(GitEngineError::gitUnavailable().description(),
              "Git wasn\u2019t found on this computer. Install Git with your system\u2019s package manager (for "
              "example `sudo apt install git`), then scan again.");
    // Equality covers the text an error carries as well as its kind. Other tests rely on this when
    // they compare a caught error with one built from the expected command.
    EXPECT_NE(GitEngineError::commandFailed("a"), GitEngineError::commandFailed("b"));
    EXPECT_NE(GitEngineError::timedOut("a"), GitEngineError::undecodableOutput("a"));
}

TEST_F(GitCommandRunnerTest, StatusGetsEveryFilterSwitchedOffAndSubmodulesIgnoredBeforeTheSeparator)
{
    auto repo = temp_.path() / "repo";
    fixture_.makeRepository(repo);
    fixture_(repo, {"config", "filter.lfs.clean", "git-lfs clean -- %f"});
    fixture_(repo, {"config", "filter.lfs.smudge", "git-lfs smudge -- %f"});
    fixture_(repo, {"config", "filter.a.b.clean", "cat"});
    // Gives the same key a second value, so Git lists filter.lfs.clean twice; the overrides for
    // lfs must still appear only once.
    fixture_(repo, {"config", "--add", "filter.lfs.clean", "again"});

    std::vector<std::string> arguments{"status", "--porcelain=v1", "--", "README.md"};
    auto result = loggingRunner().execute(arguments, FileURL::directory(repo.string()), 20);
    EXPECT_EQ(result.status, 0);

    auto calls = loggedCalls();
    // One status through execute means three processes: the local query, the per-worktree query,
    // then status itself.
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0], hardened({"config", "--local", "--includes", "-z", "--name-only", "--get-regexp", "^filter\\."}));
    EXPECT_EQ(calls[1], hardened({"config", "--worktree", "--includes", "-z", "--name-only", "--get-regexp", "^filter\\."}));
    // All four settings are overridden for each driver, even those the repository never set, such
    // as filter.lfs.process here. The submodule flag has to come before "--", because Git would
    // take anything after it as a path.
    EXPECT_EQ(calls[2], hardened({"-c", "filter.lfs.clean=", "-c", "filter.lfs.smudge=", "-c", "filter.lfs.process=",
                                  "-c", "filter.lfs.required=false", "-c", "filter.a.b.clean=", "-c",
                                  "filter.a.b.smudge=", "-c", "filter.a.b.process=", "-c", "filter.a.b.required=false",
                                  "status", "--porcelain=v1", "--ignore-submodules=all", "--", "README.md"}));
    // Built from the caller's arguments alone: the hardening prefix, the overrides and the
    // submodule flag stay out of the text that error messages show.
    EXPECT_EQ(GitCommandRunner::displayCommand(arguments), "git status --porcelain=v1 -- README.md");
}

TEST_F(GitCommandRunnerTest, OnlyAFirstStatusArgumentAsksForFilters)
{
    auto repo = temp_.path() / "repo";
    fixture_.makeRepository(repo);
    auto runner = loggingRunner();
    // Here "status" is only an argument of log, so no query may run before it. The outcome of the
    // log is ignored, as the script records the call before Git starts.
    runner.execute({"log", "status"}, FileURL::directory(repo.string()), 20);
    runner.execute({"status"}, FileURL::directory(repo.string()), 20);

    auto calls = loggedCalls();
    // One call for log and three for status, which makes calls[3] the status itself.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], hardened({"log", "status"}));
    // Without filters the local query finds nothing (exit 1); the flag goes at the end.
    EXPECT_EQ(calls[3], hardened({"status", "--ignore-submodules=all"}));
}

TEST_F(GitCommandRunnerTest, StatusNeverRunsTheRepositorysFiltersMonitorOrHooks)
{
    auto repo = temp_.path() / "repo";
    auto markers = temp_.path() / "markers";
    fs::create_directories(markers);
    fixture_.makeRepository(repo);
    gittest::writeFile(repo / ".gitattributes", "*.txt filter=evil\n*.md filter=included\n*.dat filter=proc\n");
    gittest::writeFile(repo / "notes.txt", "one\n");
    gittest::writeFile(repo / "z.dat", "data\n");
    // The files are committed before any driver is configured, so the blobs hold the unfiltered
    // text. With the drivers already set, add would run them and store their output.
    fixture_(repo, {"add", "."});
    fixture_(repo, {"commit", "-q", "-m", "attributes"});

    // Each command leaves a file named after itself and prints nothing. The markers folder thus
    // tells which commands ran, and a filter that ran would turn its file's contents into nothing.
    auto touch = [&](const std::string& name) { return "touch '" + (markers / name).string() + "'"; };
    fixture_(repo, {"config", "filter.evil.clean", touch("clean")});
    fixture_(repo, {"config", "filter.evil.smudge", touch("smudge")});
    fixture_(repo, {"config", "filter.proc.process", touch("process")});
    fixture_(repo, {"config", "filter.evil.required", "true"});
    // Git resolves include.path against the folder of the file that names it, here .git, so
    // "../evil.inc" is this file in the repository's root. It is never added, which is why status
    // later reports it as untracked.
    gittest::writeFile(repo / "evil.inc", "[filter \"included\"]\n\tclean = " + touch("included") + "\n");
    fixture_(repo, {"config", "include.path", "../evil.inc"});
    auto monitor = gittest::writeScript(markers / "monitor.sh", touch("fsmonitor"));
    fixture_(repo, {"config", "core.fsmonitor", monitor});
    for (const char* hook : {"post-index-change", "reference-transaction", "post-checkout", "fsmonitor-watchman"})
        gittest::writeScript(repo / ".git/hooks" / hook, touch(hook));
    fixture_(repo, {"config", "core.hooksPath", (repo / ".git/hooks").string()});

    // Same contents, newer times: Git has to read the files again, through the filters.
    for (const char* name : {"notes.txt", "README.md", "z.dat"})
        fs::last_write_time(repo / name, fs::last_write_time(repo / name) + std::chrono::seconds(5));

    // The fixture is armed: plain Git runs the filters and the monitor (and then fails on the
    // process filter that hangs up).
    fixture_.attempt(repo, {"status", "--porcelain"});
    // Without these checks the test could pass merely because the setup never triggered a filter,
    // and the empty markers folder at the end would prove nothing.
    EXPECT_TRUE(fs::exists(markers / "clean"));
    EXPECT_TRUE(fs::exists(markers / "process"));
    EXPECT_TRUE(fs::exists(markers / "included"));
    EXPECT_TRUE(fs::exists(markers / "fsmonitor"));
    // Clears what plain Git left behind, so that a marker found later can only come from the
    // runner. The monitor script lives in the same folder and has to stay.
    for (const auto& entry : fs::directory_iterator(markers))
        if (entry.path().filename() != "monitor.sh") fs::remove(entry.path());
    // The plain status may have stored the new times in the index. Moving them once more makes the
    // next status read the contents again instead of trusting the recorded times.
    for (const char* name : {"notes.txt", "README.md", "z.dat"})
        fs::last_write_time(repo / name, fs::last_write_time(repo / name) + std::chrono::seconds(5));

    // Unfiltered, the contents match what was committed (the empty output of the evil
    // clean command would not).
    auto result = GitCommandRunner().execute({"status", "--porcelain=v1", "-z", "--untracked-files=normal"},
                                             FileURL::directory(repo.string()), 20);
    EXPECT_EQ(result.status, 0) << result.stderr;
    EXPECT_EQ(result.stdout, std::string("?? evil.inc\0", 12));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(markers)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"monitor.sh"});
}

TEST_F(GitCommandRunnerTest, StatusIsRefusedWhenAFilterCannotBeSwitchedOff)
{
    auto repo = temp_.path() / "repo";
    fixture_.makeRepository(repo);
    auto marker = temp_.path() / "marker";
    gittest::writeFile(repo / ".gitattributes", "* filter=ev\\ il\n");
    fixture_(repo, {"config", "filter.ev il.clean", "touch '" + marker.string() + "'"});
    // A changed tracked file gives status contents to compare, which is when Git would call a
    // clean command.
    gittest::writeFile(repo / "README.md", "changed\n");

    try {
        GitCommandRunner().execute({"status", "--porcelain=v1"}, FileURL::directory(repo.string()), 20);
        ADD_FAILURE() << "status ran";
    } catch (const GitEngineError& error) {
        EXPECT_EQ(error, GitEngineError::unsafeFilterDriver());
    }
    // The refusal has to come before any process could run the filter, so the error alone is not
    // enough: the marker must be absent too.
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(GitCommandRunnerTest, StatusWorksWhereThePerWorktreeQueryFails)
{
    auto repo = temp_.path() / "repo";
    fixture_.makeRepository(repo);
    fixture_(repo, {"worktree", "add", "-q", (temp_.path() / "linked").string()});
    // Git 2.39 refuses --worktree in a repository with linked worktrees and no worktreeConfig.
    auto result = GitCommandRunner().execute({"status", "--porcelain=v1", "-z"}, FileURL::directory(repo.string()), 20);
    EXPECT_EQ(result.status, 0);
    // Nothing in the main worktree changed, so the output is empty. The failed query must neither
    // raise an error nor leave a trace in this result.
    EXPECT_EQ(result.stdout, "");
}

// The discovery's path: the drivers read once with filterDrivers, then executeStatus.
GitResult statusInOneRead(const GitCommandRunner& runner, const std::vector<std::string>& arguments,
                          const fs::path& folder)
{
    auto directory = FileURL::directory(folder.string());
    // Both steps get the same folder, because the drivers found can belong to one worktree only.
    // The limit of 20 seconds is passed to each step separately.
    return runner.executeStatus(arguments, runner.filterDrivers(arguments, directory, 20), directory, 20);
}

// `count` drivers named d0, d1... whose clean command would leave `marker`.
void addDrivers(const fs::path& repo, std::size_t count, const fs::path& marker)
{
    // Appends to the configuration text directly, so even thousands of drivers cost one write
    // rather than one Git process each. With a count of zero the file keeps its contents.
    std::string text = gittest::readFile(repo / ".git/config");
    for (std::size_t i = 0; i < count; ++i)
        text += "[filter \"d" + std::to_string(i) + "\"]\n\tclean = touch '" + marker.string() + "'\n";
    gittest::writeFile(repo / ".git/config", text);
}

TEST_F(GitCommandRunnerTest, OneConfigurationReadFindsTheDriversOfTheRepositoryAndOfEachWorktree)
{
    auto repo = temp_.path() / "repo";
    auto linked = temp_.path() / "linked";
    fixture_.makeRepository(repo);
    fixture_(repo, {"worktree", "add", "-q", "-b", "side", linked.string()});
    fixture_(repo, {"config", "filter.lfs.clean", "git-lfs clean -- %f"});
    fixture_(repo, {"config", "filter.lfs.smudge", "git-lfs smudge -- %f"});
    fixture_(repo, {"config", "filter.a.b.clean", "cat"});
    gittest::writeFile(repo / "extra.inc", "[filter \"included\"]\n\tclean = cat\n");
    fixture_(repo, {"config", "include.path", "../extra.inc"});
    // The user's own configuration is not the repository's: today's queries leave it alone too.
    fixture_(repo, {"config", "--global", "filter.mine.clean", "cat"});

    auto runner = loggingRunner();
    const std::vector<std::string> status{"status", "--porcelain=v1", "-z"};
    auto drivers = runner.filterDrivers(status, FileURL::directory(linked.string()), 20);
    // Names keep the order in which Git lists them, without repeats, and include those from an
    // included file. "mine" is absent because it comes from the user's global configuration.
    EXPECT_EQ(drivers.names, (std::vector<std::string>{"lfs", "a.b", "included"}));
    EXPECT_FALSE(drivers.dependOnWorktree);
    auto result = runner.executeStatus(status, drivers, FileURL::directory(linked.string()), 20);
    EXPECT_EQ(result.status, 0) << result.stderr;

    auto calls = loggedCalls();
    // One query and one status, against the three processes that execute needs.
    ASSERT_EQ(calls.size(), 2u);
    // --show-scope lets the runner tell the repository's keys from the user's. The pattern also
    // asks for includeif and extensions.worktreeconfig, which name no driver but decide
    // dependOnWorktree; they are in lower case because Git prints section and variable names that
    // way.
    EXPECT_EQ(calls[0], hardened({"config", "--includes", "-z", "--show-scope", "--name-only", "--get-regexp",
                                  "^(filter|includeif)\\.|^extensions\\.worktreeconfig$"}));
    // Joins the overrides of each driver in the order of drivers.names, since the status call has
    // to carry them in that same order.
    std::vector<std::string> expected;
    for (const char* name : {"lfs", "a.b", "included"}) {
        auto off = GitCommandRunner::neutralizingArguments(std::string_view(name));
        expected.insert(expected.end(), off.begin(), off.end());
    }
    for (const char* item : {"status", "--porcelain=v1", "-z", "--ignore-submodules=all"}) expected.emplace_back(item);
    EXPECT_EQ(calls[1], hardened(expected));

    // Per-worktree files and conditional includes make the answer one worktree's own.
    fixture_(repo, {"config", "extensions.worktreeConfig", "true"});
    fixture_(linked, {"config", "--worktree", "filter.wt.clean", "cat"});
    drivers = runner.filterDrivers(status, FileURL::directory(linked.string()), 20);
    EXPECT_EQ(drivers.names, (std::vector<std::string>{"lfs", "a.b", "included", "wt"}));
    EXPECT_TRUE(drivers.dependOnWorktree);
    // The driver written with --worktree belongs to the linked worktree alone, so the main one
    // must not report "wt". This is why an answer with dependOnWorktree set cannot be reused for
    // another worktree.
    EXPECT_EQ(runner.filterDrivers(status, FileURL::directory(repo.string()), 20).names,
              (std::vector<std::string>{"lfs", "a.b", "included"}));
    // Takes the first reason for dependOnWorktree away again, so that the conditional include
    // below has to set it by itself.
    fixture_(repo, {"config", "--unset", "extensions.worktreeConfig"});
    fixture_(repo, {"config", "includeIf.onbranch:side.path", "../extra.inc"});
    EXPECT_TRUE(runner.filterDrivers(status, FileURL::directory(repo.string()), 20).dependOnWorktree);
}

TEST_F(GitCommandRunnerTest, TheOneReadPathKeepsEverySafeguardOfStatus)
{
    auto repo = temp_.path() / "repo";
    auto markers = temp_.path() / "markers";
    fs::create_directories(markers);
    fixture_.makeRepository(repo);
    gittest::writeFile(repo / ".gitattributes", "*.txt filter=evil\n*.md filter=included\n*.dat filter=proc\n");
    gittest::writeFile(repo / "notes.txt", "one\n");
    gittest::writeFile(repo / "z.dat", "data\n");
    fixture_(repo, {"add", "."});
    fixture_(repo, {"commit", "-q", "-m", "attributes"});
    auto touch = [&](const std::string& name) { return "touch '" + (markers / name).string() + "'"; };
    fixture_(repo, {"config", "filter.evil.clean", touch("clean")});
    fixture_(repo, {"config", "filter.evil.smudge", touch("smudge")});
    fixture_(repo, {"config", "filter.proc.process", touch("process")});
    fixture_(repo, {"config", "filter.evil.required", "true"});
    gittest::writeFile(repo / "evil.inc", "[filter \"included\"]\n\tclean = " + touch("included") + "\n");
    fixture_(repo, {"config", "include.path", "../evil.inc"});
    fixture_(repo, {"config", "core.fsmonitor", gittest::writeScript(markers / "monitor.sh", touch("fsmonitor"))});
    for (const char* hook : {"post-index-change", "reference-transaction", "post-checkout", "fsmonitor-watchman"})
        gittest::writeScript(repo / ".git/hooks" / hook, touch(hook));
    fixture_(repo, {"config", "core.hooksPath", (repo / ".git/hooks").string()});
    for (const char* name : {"notes.txt", "README.md", "z.dat"})
        fs::last_write_time(repo / name, fs::last_write_time(repo / name) + std::chrono::seconds(5));

    // Only git config has run since the filters were set up, so no marker needs removing first:
    // any besides monitor.sh would come from this call.
    auto result = statusInOneRead(GitCommandRunner(), {"status", "--porcelain=v1", "-z", "--untracked-files=normal"}, repo);
    EXPECT_EQ(result.status, 0) << result.stderr;
    EXPECT_EQ(result.stdout, std::string("?? evil.inc\0", 12));
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(markers)) left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"monitor.sh"});

    // A driver that cannot be switched off refuses the status, and nothing runs.
    fixture_(repo, {"config", "filter.ev il.clean", touch("unsafe")});
    try {
        // Both steps run inside the try, so the refusal counts whichever of them raises it.
        statusInOneRead(GitCommandRunner(), {"status", "--porcelain=v1"}, repo);
        ADD_FAILURE() << "status ran";
    } catch (const GitEngineError& error) {
        EXPECT_EQ(error, GitEngineError::unsafeFilterDriver());
    }
    EXPECT_FALSE(fs::exists(markers / "unsafe"));
}

TEST_F(GitCommandRunnerTest, TooManyDriversForACommandLineLeaveStatusUnrun)
{
    using Limits = GitCommandRunner;
    auto marker = temp_.path() / "marker";
    // A case writes as many short-named drivers as drivers says, plus one with a name of longName
    // characters unless that is 0; runs tells whether status is expected to go ahead.
    struct Case {
        const char* what;
        std::size_t drivers;
        std::size_t longName;
        bool runs;
    } cases[] = {
        {"as many drivers as fit", Limits::maxNeutralizedDrivers, 0, true},
        {"one driver more", Limits::maxNeutralizedDrivers + 1, 0, false},
        {"one name longer than the arguments may be", 0, Limits::maxNeutralizingBytes / 4, false},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Each case gets a repository of its own, as addDrivers only appends and would otherwise
        // carry the drivers of one case into the next.
        auto repo = temp_.path() / ("repo" + std::to_string(n++));
        fixture_.makeRepository(repo);
        gittest::writeFile(repo / ".gitattributes", "* filter=d0\n");
        addDrivers(repo, c.drivers, marker);
        // Each driver needs four overrides and each of them repeats the name, so a quarter of the
        // limit per name uses up nearly all of it. The fixed text around the names, such as
        // "filter." and ".clean=", takes the total over.
        if (c.longName) fixture_(repo, {"config", "filter." + std::string(c.longName, 'n') + ".clean", "cat"});
        gittest::writeFile(repo / "README.md", "changed\n");
        for (bool oneRead : {false, true}) {
            // Drops the calls logged by the path tried before, so the search below sees only this
            // one. Removing a file that does not exist is no error, which the first round relies
            // on.
            fs::remove(log_);
            auto runner = loggingRunner();
            const std::vector<std::string> status{"status", "--porcelain=v1"};
            try {
                auto result = oneRead ? statusInOneRead(runner, status, repo)
                                      : runner.execute(status, FileURL::directory(repo.string()), 20);
                EXPECT_TRUE(c.runs) << c.what << ": status ran";
                // README.md was changed after its commit and .gitattributes was never added, hence
                // one modified and one untracked file.
                EXPECT_EQ(result.stdout, " M README.md\n?? .gitattributes\n") << c.what;
            } catch (const GitEngineError& error) {
                EXPECT_FALSE(c.runs) << c.what << ": " << error.description();
                EXPECT_EQ(error, GitEngineError::tooManyFilterDrivers()) << c.what;
                // The configuration queries may well have run, since they are how the drivers get
                // counted. What must not appear in any logged call is the status argument.
                for (const auto& call : loggedCalls())
                    EXPECT_EQ(std::find(call.begin(), call.end(), "status"), call.end()) << c.what;
            }
            EXPECT_FALSE(fs::exists(marker)) << c.what;
        }
    }
    EXPECT_EQ(GitEngineError::tooManyFilterDrivers().description(),
              "This repository defines more filters than Korvane can switch off, so its changes weren\u2019t checked.");
}

TEST(GitConfigurationFileTest, OnlyAFileThatNeverSpellsTheWordsIsTakenAsPlain)
{
    gittest::TemporaryFolder temp;
    // The answers follow from words found anywhere in the text, in any letter case and even in
    // comments. A needless yes is accepted, as the last case shows, while a missed driver is not.
    // "worktreeConfig" sets both answers, but core.worktree only mentionsWorktree.
    struct Case {
        const char* text;
        bool mayDefineDrivers;
        bool mentionsWorktree;
    } cases[] = {
        {"[core]\n\tbare = false\n\tfilemode = true\n[remote \"origin\"]\n\turl = x\n", false, false},
        {"[FILTER \"x\"]\n\tclean = cat\n", true, false},
        {"[filter.x]\n\tclean = cat\n", true, false},
        {"[Include]\n\tpath = other\n", true, false},
        {"[includeIf \"onbranch:x\"]\n\tpath = other\n", true, false},
        {"[extensions]\n\tworktreeConfig = true\n", true, true},
        {"[core]\n\tworktree = /elsewhere\n", false, true},
        {"# a comment naming a filter still counts\n", true, false},
    };
    for (const auto& c : cases) {
        gittest::writeFile(temp.path() / "config", c.text);
        // Takes the folder and looks for the file named config inside it.
        auto file = GitCommandRunner::inspectConfiguration(temp.path().string());
        ASSERT_TRUE(file) << c.text;
        EXPECT_EQ(file->mayDefineDrivers, c.mayDefineDrivers) << c.text;
        EXPECT_EQ(file->mentionsWorktree, c.mentionsWorktree) << c.text;
    }

    // What only Git can read: nothing there, a folder, a FIFO (which must not hold the scan).
    fs::remove(temp.path() / "config");
    EXPECT_FALSE(GitCommandRunner::inspectConfiguration(temp.path().string()));
    fs::create_directory(temp.path() / "config");
    EXPECT_FALSE(GitCommandRunner::inspectConfiguration(temp.path().string()));
    fs::remove(temp.path() / "config");
    // Opening a FIFO for reading normally waits until someone writes. No one does here, so an
    // inspection that waited would hang the test rather than fail it.
    ASSERT_EQ(::mkfifo((temp.path() / "config").c_str(), 0600), 0);
    EXPECT_FALSE(GitCommandRunner::inspectConfiguration(temp.path().string()));
}

TEST(GitFilterDriverTest, HundredsOfThousandsOfKeysAreReadOnceAndCancellationIsAsked)
{
    std::string keys;
    // Makes 600,000 keys for 300,000 names, each name appearing twice. Comparing every key with
    // all the names found before it would take tens of billions of steps, so finding repeats must
    // not work that way.
    for (int i = 0; i < 300'000; ++i) {
        std::string name = "f" + std::to_string(i);
        keys += "filter." + name + ".clean";
        keys.push_back('\0');
        keys += "filter." + name + ".smudge";
        keys.push_back('\0');
    }
    auto names = GitCommandRunner::filterDriverNames(keys);
    ASSERT_EQ(names.size(), 300'000u);
    EXPECT_EQ(names.front(), "f0");
    EXPECT_EQ(names.back(), "f299999");

    int asked = 0;
    // The callback says yes the third time it is asked. The count of exactly 3 shows that it is
    // asked repeatedly during the work, and not again once it has said yes.
    EXPECT_THROW(GitCommandRunner::filterDriverNames(keys, [&] { return ++asked == 3; }), records::CancellationError);
    EXPECT_EQ(asked, 3);
}

TEST_F(GitCommandRunnerTest, OurGitVariablesNeverReachGit)
{
    auto repo = temp_.path() / "repo";
    auto other = temp_.path() / "other";
    auto marker = temp_.path() / "marker";
    fixture_.makeRepository(repo);
    fixture_.makeRepository(other);
    gittest::writeFile(repo / "README.md", "changed\n");

    // If these two got through, Git would work on the other repository, and rev-parse below would
    // print that folder instead of repo.
    gittest::ScopedEnvironment gitDir("GIT_DIR", (other / ".git").string());
    gittest::ScopedEnvironment workTree("GIT_WORK_TREE", other.string());
    gittest::ScopedEnvironment count("GIT_CONFIG_COUNT", "1");
    gittest::ScopedEnvironment key("GIT_CONFIG_KEY_0", "core.fsmonitor");
    // Together with the count and key above, this would set core.fsmonitor through the
    // environment, and status would then run the touch command.
    gittest::ScopedEnvironment value("GIT_CONFIG_VALUE_0", "touch '" + marker.string() + "'");
    gittest::ScopedEnvironment parameters("GIT_CONFIG_PARAMETERS", "'core.hookspath'='/nowhere'");
    gittest::ScopedEnvironment path("PATH", (temp_.path() / "bin").string());

    GitCommandRunner runner;
    auto directory = FileURL::directory(repo.string());
    EXPECT_EQ(runner.run({"rev-parse", "--show-toplevel"}, directory), repo.string() + "\n");
    EXPECT_EQ(runner.execute({"status", "--porcelain=v1"}, directory, 20).stdout, " M README.md\n");
    EXPECT_FALSE(fs::exists(marker));

    // What a child sees, whole.
    auto env = fakeRunner("unset PWD; exec /usr/bin/env -0").run({"anything"}, directory);
    // The shell script unsets PWD because the shell adds it on its own. env -0 ends each entry
    // with a NUL, so values may hold line ends and the loop below finds a terminator for every
    // entry.
    std::vector<std::string> names;
    for (std::size_t start = 0; start < env.size();) {
        auto end = env.find('\0', start);
        auto entry = env.substr(start, end - start);
        names.push_back(entry.substr(0, entry.find('=')));
        if (entry.starts_with("PATH=")) {
            EXPECT_EQ(entry, "PATH=/usr/bin:/bin:/usr/sbin:/sbin");
        }
        if (entry.starts_with("HOME=")) {
            EXPECT_EQ(entry, "HOME=" + (temp_.path() / "home").string());
        }
        start = end + 1;
    }
    // First nothing outside the list may appear, then the required names must. USER, LOGNAME and
    // TMPDIR are only in the first list, so a machine where they are not set passes as well.
    for (const auto& name : names)
        EXPECT_THAT((std::vector<std::string>{"HOME", "USER", "LOGNAME", "TMPDIR", "XDG_CONFIG_HOME", "PATH", "LC_ALL",
                                              "GIT_OPTIONAL_LOCKS", "GIT_TERMINAL_PROMPT", "GIT_NO_LAZY_FETCH"}),
                    ::testing::Contains(name));
    EXPECT_THAT(names, ::testing::IsSupersetOf({"HOME", "XDG_CONFIG_HOME", "PATH", "LC_ALL", "GIT_OPTIONAL_LOCKS",
                                                "GIT_TERMINAL_PROMPT", "GIT_NO_LAZY_FETCH"}));
}

TEST_F(GitCommandRunnerTest, AGitThatIgnoresTerminationEndsAboutASecondAfterTheLimit)
{
    // An ignored signal stays ignored in the sleep processes the shell starts, so a polite request
    // to terminate ends nothing here and the runner has to use force.
    auto runner = fakeRunner("trap '' TERM\nwhile :; do sleep 1; done");
    auto start = std::chrono::steady_clock::now();
    try {
        runner.execute({"log", "--all"}, FileURL::directory(temp_.path().string()), 0.5);
        ADD_FAILURE() << "no time-out";
    } catch (const GitEngineError& error) {
        EXPECT_EQ(error, GitEngineError::timedOut("git log --all"));
    }
    double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The limit of 0.5 seconds plus about one second of grace gives 1.5. The lower bound shows
    // that the grace period was waited out; the upper one leaves room for a slow machine.
    EXPECT_GE(elapsed, 1.4);
    EXPECT_LT(elapsed, 3.0);
}

TEST_F(GitCommandRunnerTest, MegabytesOnBothStreamsComeBackWhole)
{
    // All four million bytes of standard error come before any standard output. A runner that read
    // one stream to its end first would block, with the script stuck on a full pipe.
    auto runner = fakeRunner("head -c 4000000 /dev/zero >&2; head -c 6000000 /dev/zero | tr '\\0' a; echo done >&2");
    auto result = runner.execute({"cat-file"}, FileURL::directory(temp_.path().string()), 60);
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.stdout, std::string(6000000, 'a'));
    // The 4,000,000 zero bytes plus the five of "done" and its line end.
    EXPECT_EQ(result.stderr.size(), 4000005u);
}

// Eight Gits answering at once, each with more than the budget shares out: what they hold
// together never passes the shared budget, the calls past it fail as too large (so what they
// would have answered is unknown), and the ones within it come back whole.
TEST_F(GitCommandRunnerTest, ConcurrentFloodsShareOneBudget)
{
    constexpr std::size_t each = 40u << 20;
    // Keeps the sizes meaningful if the limits change. One answer of 40 MiB has to fit a single
    // call's limit, while eight, 320 MiB together, must exceed the shared budget.
    static_assert(each < GitCommandRunner::outputLimit && 8 * each > GitCommandRunner::sharedOutputBudget);
    const fs::path stop = temp_.path() / "stop";
    // Each script that has written its whole answer leaves a file here named after its process id,
    // so the names do not collide and the test can count them.
    const fs::path wrote = temp_.path() / "wrote";
    fs::create_directories(wrote);
    // Each holds its answer open until the test has looked, so they all hold it at once.
    auto runner = fakeRunner("head -c " + std::to_string(each) + " /dev/zero | tr '\\0' a\ntouch '" +
                             wrote.string() + "/'$$\nwhile [ ! -e '" + stop.string() + "' ]; do sleep 0.05; done");
    std::atomic<int> tooLarge = 0;
    std::atomic<int> whole = 0;
    std::atomic<int> other = 0;
    std::vector<std::thread> calls;
    for (int i = 0; i < 8; ++i)
        calls.emplace_back([&] {
            try {
                auto result = runner.execute({"ls-files", "-z"}, FileURL::directory(temp_.path().string()), 600);
                if (result.stdout.size() == each) ++whole;
                else ++other;
            } catch (const GitEngineError& error) {
                if (error == GitEngineError::outputTooLarge("git ls-files -z")) ++tooLarge;
                else ++other;
            }
        });
    std::size_t most = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
    auto written = [&] {
        return static_cast<int>(std::distance(fs::directory_iterator(wrote), fs::directory_iterator()));
    };
    // Samples the buffered total until the answers written and the calls ended add up to eight.
    // The deadline keeps a stuck call from holding the test here for ever.
    while (written() + tooLarge + other < 8 && std::chrono::steady_clock::now() < deadline)
        most = std::max(most, GitCommandRunner::bufferedOutputBytes());
    // One more sample after the loop, while scripts that got through still wait for the stop file
    // and their calls therefore still hold the output.
    most = std::max(most, GitCommandRunner::bufferedOutputBytes());
    // Only the file's existence matters to the scripts. It has to be there before the joins, which
    // would otherwise wait for calls whose scripts never end.
    korvane::testing::writeFile(stop, std::string(1, '\0'));
    for (auto& call : calls) call.join();

    EXPECT_LE(most, GitCommandRunner::sharedOutputBudget);
    EXPECT_GE(tooLarge, 1) << "every call held its whole answer at once";
    // Every call must end in one of these two ways; a shortened answer or a different Git error
    // lands in other and breaks the sum.
    EXPECT_EQ(whole + tooLarge, 8) << other << " calls answered otherwise";
    EXPECT_EQ(GitCommandRunner::bufferedOutputBytes(), 0u) << "what the calls held was given back";
}

TEST_F(GitCommandRunnerTest, AFloodIsHeldInRoomOfItsOwnThatItsCallGivesBack)
{
    // Room the allocator gives stays with the process once freed, up to a call's whole limit on
    // each thread that met a flood: the output is held apart from it, whether it fits or not.
    const auto directory = FileURL::directory(temp_.path().string());
    // The first size, 24 MiB, fits within a call's limit; the second is 1 MiB over it and has to
    // fail.
    for (std::size_t bytes : {std::size_t{24} << 20, GitCommandRunner::outputLimit + (std::size_t{1} << 20)}) {
        auto runner = fakeRunner("head -c " + std::to_string(bytes) + " /dev/zero | tr '\\0' a");
        const std::uint64_t before = korvane::testing::allocatedBytes();
        // Stays 0 when execute throws, which is the expected value for the flood over the limit.
        std::size_t answered = 0;
        try {
            answered = runner.execute({"ls-files", "-z"}, directory, 600).stdout.size();
        } catch (const GitEngineError& error) {
            EXPECT_EQ(error, GitEngineError::outputTooLarge("git ls-files -z"));
        }
        // For 24 MiB the allocator may be asked for less than 25 MiB, so a second copy or a buffer
        // that grows by doubling would show. For the flood that fails, less than 1 MiB is allowed.
        const std::uint64_t asked = korvane::testing::allocatedBytes() - before;
        EXPECT_EQ(answered, bytes > GitCommandRunner::outputLimit ? 0 : bytes);
        // What fits is handed over once, as the answer.
        EXPECT_LT(asked, answered + (std::size_t{1} << 20)) << bytes << " bytes of output";
        EXPECT_EQ(GitCommandRunner::bufferedOutputBytes(), 0u);
    }
}

TEST_F(GitCommandRunnerTest, FailuresOfTheProcessOrItsOutputMapToGitErrors)
{
    auto directory = FileURL::directory(temp_.path().string());
    auto expectError = [&](const GitCommandRunner& runner, const std::vector<std::string>& arguments,
                           const GitEngineError& expected) {
        try {
            runner.execute(arguments, directory, 20);
            ADD_FAILURE() << "no error, expected " << expected.description();
        } catch (const GitEngineError& error) {
            EXPECT_EQ(error, expected) << error.description();
        }
    };
    // No Git at all and a path with nothing behind it are separate errors: the first has a message
    // that tells the user to install Git.
    expectError(GitCommandRunner(std::nullopt), {"status"}, GitEngineError::gitUnavailable());
    expectError(GitCommandRunner((temp_.path() / "absent").string()), {"log"}, GitEngineError::executableUnavailable());
    // Octal 377 is the byte 0xFF, which never occurs in UTF-8.
    expectError(fakeRunner("printf 'ok \\377'"), {"rev-parse", "HEAD"},
                GitEngineError::undecodableOutput("git rev-parse HEAD"));
    // Octal 303 opens a two-byte UTF-8 sequence that never gets its second byte. The script exits
    // with 0, so standard error is checked as text even when the command succeeds.
    expectError(fakeRunner("printf '\\303' >&2"), {"log"}, GitEngineError::undecodableOutput("git log"));

    // A non-zero status is the caller's to judge.
    auto failing = fakeRunner("printf out; printf err >&2; exit 3").execute({"log"}, directory, 20);
    EXPECT_EQ(failing, (GitResult{3, "out", "err"}));
}

TEST_F(GitCommandRunnerTest, RunAnswersStandardOutputOrTheFailureText)
{
    auto directory = FileURL::directory(temp_.path().string());
    // Returns the description of the failure, or a marker text when nothing was thrown, so that a
    // missing error cannot be mistaken for the empty description expected at the end.
    auto failureOf = [&](const std::string& body) -> std::string {
        try {
            fakeRunner(body).run({"x"}, directory);
        } catch (const GitEngineError& error) {
            EXPECT_EQ(error.kind(), GitEngineError::Case::commandFailed);
            return error.description();
        }
        return "<no error>";
    };
    // On success the output comes back untouched, with its outer spaces and line ends.
    EXPECT_EQ(fakeRunner("printf ' a\\nb \\n'").run({"x"}, directory), " a\nb \n");
    // Standard error goes first and is trimmed; what was printed to standard output is ignored.
    EXPECT_EQ(failureOf("printf 'out ' ; printf ' \\n fatal: bad \\n' >&2; exit 128"), "fatal: bad");
    // Standard error holds only white space, so the failure text falls back to standard output,
    // which is not trimmed.
    EXPECT_EQ(failureOf("printf ' silent \\n'; printf ' \\n' >&2; exit 1"), " silent \n");
    EXPECT_EQ(failureOf("exit 1"), "");
}

} // namespace
} // namespace korvane::git
