// Scans a fixture workspace of real Git repositories end to end (discovery, measuring,
// classification with Git, recommendations) and sets the scan's time against `du -s` of the
// same folder. One extra scan runs Git through a probe that counts its processes and their time.

#include "korvane/advisor/AgentDetector.hpp"
#include "korvane/advisor/MergedBranches.hpp"
#include "korvane/advisor/RecommendationEngine.hpp"
#include "korvane/git/GitExecutable.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/records/RawValue.hpp"
#include "korvane/platform/FileInfo.hpp"
#include "korvane/platform/ProcessLauncher.hpp"
#include "korvane/scanner/GitCLITrackingProvider.hpp"
#include "korvane/scanner/ProjectScanner.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace korvane;
using Clock = std::chrono::steady_clock;

// Held in seconds and as a double, so build() passes 45 * day, or 3,888,000, to age().
constexpr double day = 86'400;

// Ends the process from any depth, so code after a call may rely on the condition that was tested.
// The removal of the temporary folder in main is not reached then, and the fixture stays on disk
// for a look.
[[noreturn]] void fail(const std::string& message)
{
    std::fprintf(stderr, "scan-workspace: %s\n", message.c_str());
    std::exit(1);
}

// Builds the workspace and counts, while building, what a scan of it has to find. Main compares
// these counts with the scan's result, so a change to what build() or twins() creates needs the
// matching change to its counter.
class Fixture {
public:
    Fixture(fs::path base, std::string git) : base_(std::move(base)), git_(std::move(git)) {}

    const fs::path& root() const { return root_; }
    std::size_t files() const { return files_; }
    int repositories() const { return repositories_; }
    int linkedWorktrees() const { return linkedWorktrees_; }
    int staleWorktrees() const { return staleWorktrees_; }
    // The list of folders to age doubles as the expected count. With 44 repositories it holds
    // seven: repositories 3, 10, 17, 24, 31 and 38, and the first worktree of repository 10.
    int dormantProjects() const { return static_cast<int>(dormant_.size()); }
    int agentWorkspaces() const { return agentWorkspaces_; }
    int mergedWorktrees() const { return mergedWorktrees_; }
    const fs::path& mergedTwin() const { return mergedTwin_; }

    // Repositories of a small web project each: sources, node_modules-like dependencies and
    // build output, all ignored but the sources; every fifth with two or three linked
    // worktrees; every seventh untouched for 45 days.
    void build(int count)
    {
        root_ = base_ / "workspace";
        fs::create_directories(root_);
        for (int n = 0; n < count; ++n) {
            const std::string name = numbered("repo-", n);
            const fs::path repo = root_ / name;
            // Sources come before "git add -A" because they include the .gitignore that keeps the
            // dependencies and build output out of the commit.
            sources(repo, n);
            dependencies(repo / "node_modules", 12, n);
            output(repo / "dist", 10);
            if (n % 4 == 1) output(repo / ".next/cache", 20);
            git(repo, {"init", "-q"});
            git(repo, {"add", "-A"});
            git(repo, {"commit", "-q", "-m", "first"});
            ++repositories_;

            // The test for 10 has to come first, since multiples of 10 are multiples of 5 too.
            // With 44 repositories, five get three worktrees (0, 10, 20, 30, 40) and four get two
            // (5, 15, 25, 35), 23 in all.
            int worktrees = n % 10 == 0 ? 3 : n % 5 == 0 ? 2 : 0;
            for (int w = 0; w < worktrees; ++w) {
                const std::string branch = numbered("feature-", w);
                const fs::path tree = root_ / "worktrees" / (name + "-" + branch);
                // The new branch starts at the repository's first commit, so main already contains
                // it until it gets a commit of its own. The checkout brings tracked files only,
                // which is why dependencies and output are written again for each tree.
                git(repo, {"worktree", "add", "-q", "-b", branch, tree.string()});
                dependencies(tree / "node_modules", 6, n + w);
                output(tree / "dist", 5);
                ++linkedWorktrees_;
                if (w == 1 && n % 10 == 0) {
                    // Its own commit keeps this branch from being merged.
                    write(tree / "src/extra.js", 300);
                    git(tree, {"add", "-A"});
                    git(tree, {"commit", "-q", "-m", "extra"});
                } else {
                    ++mergedWorktrees_;
                }
                // The first worktree never takes the branch with the extra commit, so every agent
                // workspace is also counted as merged. Main subtracts one count from the other for
                // that reason.
                if (w == 0 && n % 20 == 0) {
                    write(tree / ".claude/settings.json", 80);
                    ++agentWorkspaces_;
                }
                // Deleting the folder without "git worktree remove" leaves Git's own record of the
                // worktree in the repository, which makes it stale. It was counted above as linked
                // and merged, so both counts are taken back.
                if (w == 2 && n == 0) {
                    fs::remove_all(tree);
                    ++staleWorktrees_;
                    --linkedWorktrees_;
                    --mergedWorktrees_;
                }
                // Repository 10 is itself dormant by the rule below, but its worktrees lie in a
                // separate folder that ageing the repository does not reach. This one has to be
                // listed on its own.
                if (w == 0 && n == 10) dormant_.push_back(tree);
            }
            if (n % 7 == 3) dormant_.push_back(repo);
        }
        twins();
        // Ageing comes after all writes and Git commands in these folders, because any of them
        // would give files fresh times again.
        for (const auto& folder : dormant_) age(folder, 45 * day);
    }

    // Two repositories named "app" with a worktree on "feature" each, merged in the first only:
    // merged branches must not cross from one to the other.
    void twins()
    {
        // Both repositories share their folder name, worktree folder name and branch name; only
        // the parent folder tells them apart. Code that matches merged branches by repository name
        // or branch name alone would mix them up.
        for (const char* team : {"team-a", "team-b"}) {
            const fs::path repo = root_ / team / "app";
            sources(repo, 0);
            dependencies(repo / "node_modules", 4, 0);
            git(repo, {"init", "-q"});
            git(repo, {"add", "-A"});
            git(repo, {"commit", "-q", "-m", "first"});
            const fs::path tree = root_ / team / "app-feature";
            git(repo, {"worktree", "add", "-q", "-b", "feature", tree.string()});
            dependencies(tree / "node_modules", 4, 1);
            ++repositories_;
            ++linkedWorktrees_;
            if (std::string_view(team) == "team-a") {
                // The one path that main expects among the merged projects of the repositories
                // named "app". The other twin gets a commit that its main branch lacks.
                mergedTwin_ = tree;
                ++mergedWorktrees_;
            } else {
                write(tree / "src/unmerged.js", 200);
                git(tree, {"add", "-A"});
                git(tree, {"commit", "-q", "-m", "unmerged"});
            }
        }
    }

private:
    // Pads to two digits, so 7 gives "repo-07" and names sort in numeric order up to 99; 100 gives
    // "repo-100". The buffer has room for any int.
    static std::string numbered(const std::string& prefix, int n)
    {
        char digits[16];
        std::snprintf(digits, sizeof digits, "%02d", n);
        return prefix + digits;
    }

    // Fills the file with one repeated letter and creates missing parent folders. Sizes above
    // 16,384 bytes are cut to that length, the size of the shared filler.
    void write(const fs::path& path, std::size_t size)
    {
        static const std::string filler(16384, 'w');
        fs::create_directories(path.parent_path());
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        // The leading :: selects the system call, which this member function of the same name
        // would otherwise hide.
        if (fd < 0 || ::write(fd, filler.data(), std::min(size, filler.size())) < 0) fail("cannot write " + path.string());
        close(fd);
        ++files_;
    }

    // Steps a linear congruential generator and returns a size from 64 to 6063. The start value is
    // fixed, so the same repository count gives the same file sizes on each run, as long as the
    // order of calls stays the same. Unsigned overflow wraps by definition.
    std::size_t nextSize()
    {
        seed_ = seed_ * 1103515245u + 12345u;
        // The shift drops the lowest bits, which repeat after short periods in this kind of
        // generator. From the start value 2024 the first step gives 131,874,305, shifted 515,134,
        // remainder 5134, and so a size of 5198.
        return 64 + (seed_ >> 8) % 6000;
    }

    // Writes 27 files: four at the top, 18 modules and five tests. The number n changes just the
    // length of the README, so repository 7 gets 907 bytes.
    void sources(const fs::path& repo, int n)
    {
        write(repo / "package.json", 400);
        write(repo / "package-lock.json", 3000);
        fs::create_directories(repo);
        // Written directly because write() can produce nothing but filler, and Git has to read
        // real patterns here. The file is therefore counted by hand.
        std::ofstream(repo / ".gitignore") << "node_modules/\ndist/\n.next/\n";
        ++files_;
        write(repo / "README.md", 900 + static_cast<std::size_t>(n));
        for (const char* folder : {"src", "src/components", "src/lib"})
            for (int f = 0; f < 6; ++f) write(repo / folder / numbered("module-", f).append(".ts"), nextSize());
        for (int f = 0; f < 5; ++f) write(repo / "test" / numbered("case-", f).append(".test.ts"), nextSize());
    }

    // Writes 14 files for each package, so 12 packages make 168, some of them in a nested
    // node_modules folder.
    void dependencies(const fs::path& folder, int packages, int n)
    {
        for (int p = 0; p < packages; ++p) {
            // The names start at n and wrap at 40, so neighbouring repositories share most package
            // names. For n = 35 and 12 packages they run from pkg-35 to pkg-39 and then from
            // pkg-00 to pkg-06. More than 40 packages would write the same folders twice.
            const fs::path package = folder / numbered("pkg-", (p + n) % 40);
            write(package / "package.json", 500);
            write(package / "index.js", nextSize());
            for (int f = 0; f < 8; ++f) write(package / "lib" / numbered("part-", f).append(".js"), nextSize());
            for (int f = 0; f < 4; ++f) write(package / "node_modules/dep/lib" / numbered("x-", f).append(".js"), nextSize());
        }
    }

    void output(const fs::path& folder, int count)
    {
        // Asks for 256 to 24,252 bytes; write() cuts the larger ones to 16,384.
        for (int f = 0; f < count; ++f) write(folder / numbered("chunk-", f).append(".js"), nextSize() * 4);
    }

    // Sets the access and modification times of everything below the folder except directories,
    // which keep their own. Git's files under .git are included.
    void age(const fs::path& folder, double seconds)
    {
        auto when = std::chrono::system_clock::now() - std::chrono::seconds(static_cast<long long>(seconds));
        timespec times[2];
        times[0].tv_sec = times[1].tv_sec = std::chrono::system_clock::to_time_t(when);
        times[0].tv_nsec = times[1].tv_nsec = 0;
        for (auto it = fs::recursive_directory_iterator(folder); it != fs::recursive_directory_iterator(); ++it)
            if (!it->is_directory() || it->is_symlink())
                if (utimensat(AT_FDCWD, it->path().c_str(), times, AT_SYMLINK_NOFOLLOW) != 0) fail("cannot age " + it->path().string());
    }

    // Runs one Git command in the folder and ends the benchmark unless it exits with 0. The
    // arguments must begin with the subcommand, which the error message quotes.
    void git(const fs::path& folder, std::vector<std::string> arguments)
    {
        platform::ProcessRequest request;
        request.executable = git_;
        // HOME points into the fixture, where no Git configuration supplies a name, so the
        // identity for commits is given here. The branch name has to stay "main", because the
        // merged branches are asked against it later.
        request.arguments = {"-c", "user.name=Korvane Bench", "-c", "user.email=bench@example.com", "-c",
                             "init.defaultBranch=main", "-c", "commit.gpgsign=false"};
        request.arguments.insert(request.arguments.end(), arguments.begin(), arguments.end());
        request.environment = {{"HOME", (base_ / "home").string()}, {"PATH", "/usr/bin:/bin"}, {"LC_ALL", "C"}};
        request.workingDirectory = folder.string();
        request.deadline = platform::ProcessRequest::deadlineAfter(std::chrono::seconds(60));
        auto result = platform::ProcessLauncher::run(request);
        if (result.outcome != platform::ProcessOutcome::exited || result.status != 0)
            fail("git " + arguments[0] + " failed in " + folder.string() + ": " + result.standardError + result.failureReason);
    }

    fs::path base_;
    std::string git_;
    fs::path root_;
    std::size_t files_ = 0;
    int repositories_ = 0;
    int linkedWorktrees_ = 0;
    int staleWorktrees_ = 0;
    int agentWorkspaces_ = 0;
    // Counts present linked worktrees whose branch has no commit of its own, agent workspaces
    // included.
    int mergedWorktrees_ = 0;
    std::vector<fs::path> dormant_;
    fs::path mergedTwin_;
    unsigned seed_ = 2024;
};

// The discoverer and the tracking provider get the same runner, so a Git path given here, such as
// the probe's, serves both kinds of call.
scanner::ProjectScanner makeScanner(const std::optional<std::string>& git)
{
    git::GitCommandRunner runner(git);
    return scanner::ProjectScanner(git::GitRepositoryDiscoverer(runner), storage::StorageMeasurer(),
                                   std::make_shared<scanner::GitCLITrackingProvider>(runner));
}

double secondsOf(const std::function<void()>& work)
{
    auto start = Clock::now();
    work();
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// CPU seconds of the child processes reaped so far: the git processes, for a scan.
double childrenCPUSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// Sorts its own copy, so the caller's order stays. For an even count it takes the upper middle
// value: of four, the third smallest. The list must not be empty.
double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void runDu(const std::string& root)
{
    platform::ProcessRequest request;
    request.executable = "/usr/bin/du";
    // The "--" ends the options, so the path is taken as a path whatever it starts with.
    request.arguments = {"-s", "--", root};
    request.environment = {{"LC_ALL", "C"}};
    auto result = platform::ProcessLauncher::run(request);
    if (result.outcome != platform::ProcessOutcome::exited || result.status != 0) fail("du -s failed: " + result.standardError);
}

struct GitCalls {
    std::size_t count = 0;
    double seconds = 0;
    // For each subcommand, the number of processes and their seconds.
    std::map<std::string, std::pair<std::size_t, double>> bySubcommand;
};

GitCalls readCalls(const fs::path& log)
{
    GitCalls calls;
    std::ifstream in(log);
    long long nanoseconds = 0;
    std::string subcommand;
    while (in >> nanoseconds >> subcommand) {
        ++calls.count;
        calls.seconds += static_cast<double>(nanoseconds) / 1e9;
        auto& entry = calls.bySubcommand[subcommand];
        ++entry.first;
        entry.second += static_cast<double>(nanoseconds) / 1e9;
    }
    return calls;
}

// The text completes the sentence in the message, so callers pass what was missing, such as "every
// repository".
void expect(bool condition, const std::string& what)
{
    if (!condition) fail("the scan did not give " + what);
}

} // namespace

// One scan in a child process, so that its peak memory is its own (wait4's rusage): seconds and KiB.
std::pair<double, long> scanInChild(const std::optional<std::string>& git, const records::FileURL& root)
{
    const auto start = Clock::now();
    const pid_t child = fork();
    if (child < 0) fail("fork failed");
    if (child == 0) {
        try {
            makeScanner(git).scan(root);
        } catch (const std::exception&) {
            // A scan that fails on what Git answered still counts what it held.
        }
        // Leaves without flushing stdio. The child holds a copy of the parent's output buffer, and
        // a normal exit could print the fixture line a second time when the output goes to a file
        // or pipe.
        _exit(0);
    }
    int status = 0;
    rusage usage{};
    // A child ended by a signal, for example when memory runs out, has no usable result and ends
    // the benchmark.
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status)) fail("the scan's process did not end by itself");
    return {std::chrono::duration<double>(Clock::now() - start).count(), usage.ru_maxrss};
}

// The scan's peak memory with a Git that answers every call with 2 GB of text and exits 0,
// beside the same scan with the real Git.
void floodingGit(const fs::path& base, const records::FileURL& root, const std::string& realGit, int repositories)
{
    const fs::path folder = base / "flood";
    fs::create_directories(folder);
    // The temporary stream closes at the end of this statement, which completes the script and
    // lets it be executed; Linux refuses to execute a file that is open for writing. The
    // pipeline's status is that of head, so the script exits with 0 although yes is cut off.
    std::ofstream(folder / "git") << "#!/bin/sh\nyes 'a flooding git answers this line again and again' | head -c 2147483648\n";
    fs::permissions(folder / "git", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                         fs::perms::others_read | fs::perms::others_exec);
    const auto [realSeconds, realPeak] = scanInChild(realGit, root);
    const auto [floodSeconds, floodPeak] = scanInChild((folder / "git").string(), root);
    std::printf("real Git: scan of %d repositories in %.2f s, peak memory %ld KiB\n", repositories, realSeconds, realPeak);
    std::printf("flooding Git (2 GB a call): scan in %.2f s, peak memory %ld KiB\n", floodSeconds, floodPeak);
}

int main(int argc, char** argv)
{
    // Text that is not a number counts as 0, which leaves just the two twin repositories in the
    // fixture.
    const int repositoryCount = argc > 1 ? std::atoi(argv[1]) : 44;
    // At least one round is needed, because median() cannot take an empty list.
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    const auto& realGit = git::GitExecutable::resolved();
    if (!realGit) fail("no git found");

    std::string pattern = (fs::temp_directory_path() / "korvane-scan-bench-XXXXXX").string();
    // mkdtemp puts the final name into the string itself, so it needs the writable buffer, and the
    // line below reads the changed text.
    if (!mkdtemp(pattern.data())) fail("mkdtemp failed");
    // Every fixture path starts with this one, and a check near the end compares such a path with
    // a scanned one as text. A symbolic link left in it could make the same folder look like two.
    const fs::path base = platform::resolvingSymbolicLinks(pattern);
    // The scan's skip lists come from the home folder: one of the fixture's own, never the machine's.
    fs::create_directories(base / "home");
    setenv("HOME", (base / "home").c_str(), 1);
    // By the XDG convention an unset value falls back to a folder below HOME, which now lies in
    // the fixture.
    unsetenv("XDG_DATA_HOME");

    Fixture fixture(base, *realGit);
    auto buildSeconds = secondsOf([&] { fixture.build(repositoryCount); });
    const auto root = records::FileURL::directory(fixture.root().string());
    std::printf("fixture: %d repositories, %d linked worktrees (+%d removed), %zu files, built in %.1f s at %s\n",
                fixture.repositories(), fixture.linkedWorktrees(), fixture.staleWorktrees(), fixture.files(), buildSeconds,
                fixture.root().c_str());

    // The word is the third argument, so the count and the rounds have to be given too, as in "44
    // 5 flood". The rounds have no effect in this mode.
    if (argc > 3 && std::string_view(argv[3]) == "flood") {
        floodingGit(base, root, *realGit, fixture.repositories());
        fs::remove_all(base);
        return 0;
    }

    const auto scanner = makeScanner(realGit);
    // This scan and the du run below are not timed. They read the folder once beforehand, so the
    // first timed round does not pay for a cold file cache alone.
    scanner::ScanResult result = scanner.scan(root);
    runDu(root.path());

    // As the application scans: each repository's merged branches asked on the scan's pool
    // beside its other Git work, against the engine's scan alone, run by run in turn.
    auto applicationScan = [&] {
        std::mutex mutex;
        std::map<std::string, std::vector<std::string>> merged;
        scanner.scan(root, {}, {}, [&](const records::RepositoryRecord& repository, const auto&) {
            // Git is asked before the lock is taken, so repositories can be handled side by side
            // and wait for each other just to store their names.
            auto names = scanner.gitDiscoverer().mergedBranchNames(repository.root, "main");
            std::lock_guard lock(mutex);
            // Keyed by path, as names can repeat between repositories. The map is dropped after
            // the scan; its cost is part of the measured time.
            merged.emplace(repository.root.path(), std::move(names));
        });
    };
    std::vector<double> scans, gitCPU, discoveries, dus, applicationRatios;
    // Each round runs every measurement once, so a slow spell of the machine falls on all of them
    // and not on one kind.
    for (int i = 0; i < rounds; ++i) {
        const double cpuBefore = childrenCPUSeconds();
        scans.push_back(secondsOf([&] { result = scanner.scan(root); }));
        // Taken straight after the engine's scan, before the application scan, the discovery and
        // du add their own child processes to the total.
        gitCPU.push_back(childrenCPUSeconds() - cpuBefore);
        // Needs this round's scan time already stored, because back() is the other half of the
        // pair.
        applicationRatios.push_back(secondsOf(applicationScan) / scans.back());
        discoveries.push_back(secondsOf([&] { scanner.gitDiscoverer().discover(root); }));
        dus.push_back(secondsOf([&] { runDu(root.path()); }));
    }

    // The same scan once more with git behind the probe.
    const fs::path probe = base / "probe";
    fs::create_directories(probe);
    // A copy and not a link: the probe finds "target" and "calls.log" beside its own executable
    // through /proc/self/exe, which would resolve a link to the build's folder.
    fs::copy_file(KORVANE_GIT_PROBE, probe / "git");
    fs::permissions(probe / "git", fs::perms::owner_all);
    // The probe reads the first line of this file as the path of the real Git, so it has to be
    // written before the scan starts.
    std::ofstream(probe / "target") << *realGit << "\n";
    scanner::ScanResult probed;
    // Timed apart from the rounds, since the probe adds a process of its own to each Git call.
    const double probedSeconds = secondsOf([&] { probed = makeScanner((probe / "git").string()).scan(root); });
    const GitCalls calls = readCalls(probe / "calls.log");

    const auto now = records::Date::now();
    advisor::RecommendationContext context;
    context.agentWorkspaceProjectIDs = advisor::AgentDetector().workspaceProjectIDs(result.projects);
    // Works on the result of the last timed round, which replaced the earlier ones; so do the
    // checks below.
    context.mergedBranchProjectIDs = advisor::MergedBranchProjects::find(
        result.repositories, result.projects,
        [&](const records::RepositoryRecord& repository) { return scanner.gitDiscoverer().mergedBranchNames(repository.root, "main"); });
    auto recommendations = advisor::RecommendationEngine().recommend(result.projects, context, now);

    // Reading a state that no project has adds it with 0, so the output and the checks need no
    // test for missing entries. The map of kinds below works the same way.
    std::map<records::ProjectState, int> states;
    std::size_t items = 0, eligible = 0;
    std::uint64_t total = 0, reclaimable = 0;
    for (const auto& project : result.projects) {
        ++states[project.state];
        total += project.totalBytes;
        reclaimable += project.reclaimableBytes;
        items += project.generatedItems.size();
        for (const auto& item : project.generatedItems) eligible += item.isEligible();
    }
    std::map<advisor::RecommendationKind, int> kinds;
    for (const auto& r : recommendations) ++kinds[r.kind()];

    std::printf("projects: %zu (active %d, recent %d, dormant %d), %zu generated items (%zu eligible), %.1f MB of %.1f MB reclaimable\n",
                result.projects.size(), states[records::ProjectState::active], states[records::ProjectState::recent],
                states[records::ProjectState::dormant], items, eligible, static_cast<double>(reclaimable) / 1e6,
                static_cast<double>(total) / 1e6);
    std::printf("issues: %zu; recommendations: %zu (agentWorkspace %d, mergedBranch %d, dormantWorktree %d, unusedEnvironment %d)\n",
                result.issues.size(), recommendations.size(), kinds[advisor::RecommendationKind::agentWorkspace],
                kinds[advisor::RecommendationKind::mergedBranch], kinds[advisor::RecommendationKind::dormantWorktree],
                kinds[advisor::RecommendationKind::unusedEnvironment]);

    // A repository's own folder counts as one worktree beside its linked ones. With 44
    // repositories and the twins this is 46 + 24 = 70.
    const int worktrees = fixture.repositories() + fixture.linkedWorktrees();
    expect(result.repositories.size() == static_cast<std::size_t>(fixture.repositories()), "every repository");
    expect(result.projects.size() == static_cast<std::size_t>(worktrees), "one project per present worktree");
    // The worktree whose folder was deleted has to show up as an issue and not as a project.
    expect(result.issues.size() == static_cast<std::size_t>(fixture.staleWorktrees()), "one issue per removed worktree");
    expect(states[records::ProjectState::dormant] == fixture.dormantProjects(), "the dormant projects");
    expect(kinds[advisor::RecommendationKind::agentWorkspace] == fixture.agentWorkspaces(), "the agent workspaces");
    // An agent workspace with a merged branch has to be recommended as an agent workspace and not
    // a second time as merged. By default that is 18 - 3 = 15.
    expect(kinds[advisor::RecommendationKind::mergedBranch] == fixture.mergedWorktrees() - fixture.agentWorkspaces(),
           "the merged branches");
    expect(probed.projects.size() == result.projects.size(), "the same projects through the probe");
    std::vector<std::string> mergedTwins;
    for (const auto& project : result.projects)
        if (project.repositoryName == "app" && context.mergedBranchProjectIDs.contains(project.id))
            mergedTwins.push_back(project.path.path());
    // Compares the whole list, so it fails when the second twin is included as well as when the
    // first is missing.
    expect(mergedTwins == std::vector<std::string>{fixture.mergedTwin().string()}, "merged branches kept to their own repository");

    const double scan = median(scans), discovery = median(discoveries), du = median(dus);
    std::printf("scan time: %.3f s (median of %d), of which discovery %.3f s; git's CPU time %.3f s\n", scan, rounds,
                discovery, median(gitCPU));
    std::printf("cores: %u\n", std::thread::hardware_concurrency());
    // Adds up the duration of each process, so calls that ran side by side count in full and the
    // sum can exceed the scan's own time.
    std::printf("git processes: %zu, time in git: %.3f s (one scan through the probe, %.3f s in all)\n", calls.count,
                calls.seconds, probedSeconds);
    for (const auto& [subcommand, entry] : calls.bySubcommand)
        std::printf("  git %-13s %5zu processes %8.3f s\n", subcommand.c_str(), entry.first, entry.second);
    std::printf("git processes per present worktree: %.2f (%zu for %d)\n",
                static_cast<double>(calls.count) / worktrees, calls.count, worktrees);
    std::printf("du -s time: %.3f s (median of %d)\n", du, rounds);
    // The median of the ratios of each round, not the ratio of two medians, so each scan is
    // compared with its neighbour in time.
    std::printf("scan with merged branches/engine scan time ratio: %.2f (median of %d pairs)\n", median(applicationRatios), rounds);
    // Reached when all checks have passed; the measured values are already in memory, so the last
    // line can still be printed.
    fs::remove_all(base);
    std::printf("scan/du time ratio: %.1f\n", scan / du);
    return 0;
}
