/*
 * Exercises the cleaner on temporary folders with fake command-line tools, and checks what it
 * removes, counts and reports. One path, run(), executes commands in order, echoes them and their
 * output to a sink, and works out the freed bytes by the chosen FreedMeasure. The other, trash(),
 * checks and moves items one at a time and passes each result to a Record callback. Both consult
 * the in-use guard before changing anything, but an empty request is refused even earlier. The
 * fixtures supply a temporary home and a fake docker, and tests replace the process list, runner,
 * measure or move as needed; fake answers must be set before the run that uses them.
 */
#include "korvane/devdata/DevDataCatalog.hpp"
#include "korvane/devdata/DevDataCleaner.hpp"
#include "korvane/devdata/DevDataScanner.hpp"
#include "korvane/platform/FileIdentity.hpp"
#include "korvane/platform/ProcessLauncher.hpp"
#include "korvane/safety/TrashRestorer.hpp"

#include "korvane/testing/ScopedEnvironment.hpp"
#include "DevDataScannerTestSupport.hpp"
#include "DockerInventoryFakeTool.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>

using namespace korvane::devdata;
using korvane::devdata::testing::FakeTool;
using korvane::devdata::testing::fixture;
using korvane::devdata::testing::fixturePath;
using korvane::devdata::testing::shareOf;
using korvane::testing::TemporaryFolder;
using korvane::records::CandidateResult;
using korvane::records::FileURL;
using Refusal = DevDataCleaner::Refusal;
using FreedMeasure = DevDataCleaner::FreedMeasure;

namespace {

namespace fs = std::filesystem;

// Gives the same answer on each call. No value stands for a process table that couldn't be read,
// which differs from an empty list, where nothing runs.
class FixedProcesses : public RunningProcessSource {
public:
    explicit FixedProcesses(std::optional<std::vector<RunningProcess>> list) : list_(std::move(list)) {}
    std::optional<std::vector<RunningProcess>> processes() const override { return list_; }

private:
    std::optional<std::vector<RunningProcess>> list_;
};

// Builds a guard over a fixed list, so a test doesn't depend on what really runs on the machine.
InUseGuard guardOver(std::optional<std::vector<RunningProcess>> list)
{
    return InUseGuard(std::make_shared<FixedProcesses>(std::move(list)));
}

// Takes the name from the text after the last slash: "/usr/bin/npm" gives "npm". Without a slash
// rfind() returns npos, adding 1 wraps to 0, and the whole string is the name.
RunningProcess process(const std::string& path)
{
    auto name = path.substr(path.rfind('/') + 1);
    return RunningProcess{.pid = 4242, .name = name, .executablePath = path, .commandName = name};
}

// An empty list and not a missing one: with no list at all the cleaner refuses to change anything.
const InUseGuard nothingRuns = guardOver(std::vector<RunningProcess>{});

// The text the output sink received, in order.
class Output {
public:
    // The sink keeps a pointer to this object, so the Output must outlive the run it is passed to.
    OutputSink sink()
    {
        return [this](std::string_view chunk) {
            // Chunks may arrive from a different thread than the one that reads the text, so both
            // sides take the lock.
            std::lock_guard guard(lock_);
            text_ += chunk;
        };
    }
    std::string text() const
    {
        std::lock_guard guard(lock_);
        return text_;
    }

private:
    // Mutable, so that the const text() can take it.
    mutable std::mutex lock_;
    std::string text_;
};

// Records every result, and fails on the positions it is told to.
struct Recorder {
    // Position and result of each call, in order of arrival, including the calls that then fail.
    std::vector<std::pair<int, CandidateResult>> calls;
    std::set<int> failAt;

    // The callback refers to this Recorder, which must stay alive until trash() returns.
    DevDataCleaner::Record function()
    {
        return [this](int position, const CandidateResult& result) {
            // Stored before the throw, so a test can still see that the failing call took place.
            calls.emplace_back(position, result);
            // Ends with a full stop on purpose: the reason the cleaner builds from it is expected
            // without one.
            if (failAt.count(position)) throw std::runtime_error("database disk image is malformed.");
        };
    }
};

class Cleaning : public ::testing::Test {
protected:
    // Has to stay the first member. Members are built in declaration order, and the home folder
    // and the fake docker are created inside this one.
    TemporaryFolder temp{korvane::testing::testProgramFolder()};
    std::string homePath = temp.makeFolder("home");
    FakeTool docker{temp, "docker"};
    Output output;

    std::string inHome(const std::string& relative) const { return homePath + "/" + relative; }
    FileURL folder(const std::string& relative) const { return FileURL::directory(inHome(relative)); }

    // The runner looks programs up along the fake docker's path, which also reaches the scripts
    // written by script(). The path is copied into the function, so the result doesn't refer back
    // to the fixture.
    DevDataCleaner::Run tools() const
    {
        return [path = docker.path()](const ToolCommand& command, const OutputSink& sink) {
            return ToolCommandRunner::runBlocking(command, path, 30, 1 << 20, sink);
        };
    }

    // A measure that answers the given figures in turn and counts its calls.
    DevDataCleaner::Measure figures(std::deque<std::optional<std::uint64_t>> answers, int& calls) const
    {
        // The measure may be copied when it is stored in the cleaner. A shared queue makes the
        // copies use up the same answers and not start again from the first.
        auto queue = std::make_shared<std::deque<std::optional<std::uint64_t>>>(std::move(answers));
        return [queue, &calls](const DevDataTarget&, const std::vector<FileURL>&) {
            ++calls;
            // A test must give at least as many answers as there will be calls, because front() on
            // an empty queue is undefined. The counter is held by reference and has to outlive the
            // measure.
            auto answer = queue->front();
            queue->pop_front();
            return answer;
        };
    }

    // Writes a small shell program under the name a command will look for. The body is shell code,
    // so paths in it need quoting.
    std::string script(const std::string& name, const std::string& body) const
    {
        auto path = temp.writeFile("bin/" + name, "#!/bin/sh\n" + body + "\n");
        // A file without the execute permission couldn't be started by its name.
        fs::permissions(path, fs::perms::owner_all);
        return path;
    }
};

} // namespace

TEST_F(Cleaning, RefusalsComeBeforeAnythingRuns)
{
    const auto& npm = *DevDataCatalog::target("npm");
    // Dereferencing is fine here because npm has a full clean command. For a target without one
    // this would have no value.
    const auto commands = *npm.cleaning.commands(DevDataCleanLevel::everything);
    const auto npmRunning = guardOver(std::vector<RunningProcess>{process("/usr/bin/npm")});
    const auto fromHere = guardOver(std::vector<RunningProcess>{process(inHome(".npm/_cacache/bin/helper"))});
    const auto unreadable = guardOver(std::nullopt);
    // Only fills the parameter. The runs below are refused before a figure could be counted.
    const auto freed = FreedMeasure::perCommand({1});
    // The folder isn't created: the refusal has to come before the cleaner looks at the item on
    // disk.
    const DevDataItem item{.id = "x", .name = "x", .url = folder(".npm/_npx/x")};

    // Each row wraps one call in a function, so the loop can run calls to both run() and trash()
    // and compare the refusal. The lambdas refer to the locals above and are only called while
    // those exist.
    const struct {
        std::string name;
        std::function<void()> clean;
        Refusal refusal;
    } cases[] = {
        {"no commands, even while npm runs",
         [&] { DevDataCleaner(npmRunning, tools()).run({}, npm.inUseProcesses, {}, freed, output.sink()); },
         Refusal::noCommands()},
        {"npm runs",
         [&] { DevDataCleaner(npmRunning, tools()).run(commands, npm.inUseProcesses, {}, freed, output.sink()); },
         Refusal::inUse("npm is running. Quit it, then try again.")},
        {"a program runs from the folder",
         [&] {
             // No listed name matches "helper". It is found because its executable lies inside the
             // folder to be cleaned, .npm/_cacache.
             DevDataCleaner(fromHere, tools()).run(commands, npm.inUseProcesses, {folder(".npm/_cacache")}, freed,
                                                   output.sink());
         },
         Refusal::inUse("helper is running from here. Quit it, then try again.")},
        {"the process table is unreadable",
         [&] { DevDataCleaner(unreadable, tools()).run(commands, {}, {}, freed, output.sink()); },
         Refusal::inUse("Korvane couldn't check which apps are running, so it won't change anything.")},
        {"no items", [&] { DevDataCleaner(nothingRuns).trash({}, {}, {}, [](int, const CandidateResult&) {}); },
         Refusal::nothingToMove()},
        {"no item with a location, even while npm runs",
         [&] {
             // Items without a location count as nothing to move, and this is decided before the
             // process check: npm runs here, yet the answer isn't that it is in use.
             DevDataCleaner(npmRunning).trash({DevDataItem{.id = "a"}, DevDataItem{.id = "b"}}, {}, {"npm"},
                                              [](int, const CandidateResult&) {});
         },
         Refusal::nothingToMove()},
        {"npx runs while moving",
         [&] {
             // The items are in order this time, so the running process is what stops the move.
             DevDataCleaner(guardOver(std::vector<RunningProcess>{process("/usr/bin/npx")}))
                 .trash({item}, {folder(".npm/_npx")}, {"npx"}, [](int, const CandidateResult&) {});
         },
         Refusal::inUse("npx is running. Quit it, then try again.")},
    };
    for (const auto& c : cases) {
        try {
            c.clean();
            // Reached only when no refusal was thrown. Without it a clean that wrongly went ahead
            // would pass unnoticed.
            ADD_FAILURE() << c.name << ": no refusal";
        } catch (const Refusal& refusal) {
            EXPECT_EQ(refusal, c.refusal) << c.name;
            EXPECT_EQ(std::string(refusal.what()), c.refusal.description()) << c.name;
        }
    }
    // The cleaner echoes a command line before its output, so an empty text shows that no command
    // was even announced.
    EXPECT_EQ(output.text(), "");
    EXPECT_TRUE(docker.calls().empty());
    EXPECT_EQ(Refusal::noCommands().description(), "This item doesn't clean with a command.");
    EXPECT_EQ(Refusal::nothingToMove().description(), "Nothing here needs to go right now.");
}

TEST_F(Cleaning, CommandsEchoAndStopAtTheFirstFailure)
{
    // This tool would succeed, so its absence from the output below can only come from the stop
    // after the first failure.
    script("uv", "echo \"Removed 12 files\"");
    // The output ends with a blank line, and a warning comes before the error. The reported reason
    // must still be the error line, not the blank one or the warning.
    script("cachetool", "echo 'warning: lock held'; echo 'error: cache is locked by another process'; echo; exit 1");
    const std::vector<ToolCommand> failing{{"cachetool", {"prune", "--all"}}, {"uv", {"cache", "prune"}}};

    auto outcome = DevDataCleaner(nothingRuns, tools()).run(failing, {}, {}, FreedMeasure::perCommand({5, 7}), output.sink());
    // A command is echoed after "$ ", then its output follows unchanged, the blank line included.
    // Nothing is announced for the uv command that didn't run.
    EXPECT_EQ(output.text(), "$ cachetool prune --all\nwarning: lock held\nerror: cache is locked by another process\n\n");
    // commands keeps the whole request while results holds only what ran, so comparing the two
    // sizes shows where the clean stopped.
    EXPECT_EQ(outcome.commands, failing);
    ASSERT_EQ(outcome.results.size(), 1u);
    EXPECT_EQ(outcome.results[0].exitStatus, 1);
    EXPECT_FALSE(outcome.succeeded());
    EXPECT_EQ(outcome.failureReason(), "error: cache is locked by another process");
    // The figure 5 belongs to the command that failed, so it isn't counted, and 7 belongs to one
    // that didn't run.
    EXPECT_EQ(outcome.freedBytes, 0u);

    Output second;
    const std::vector<ToolCommand> passing{{"uv", {"cache", "prune"}}, {"uv", {"cache", "clean"}}, {"uv", {"x"}}};
    outcome = DevDataCleaner(nothingRuns, tools()).run(passing, {}, {}, FreedMeasure::perCommand({5, 7}), second.sink());
    EXPECT_EQ(second.text(), "$ uv cache prune\nRemoved 12 files\n$ uv cache clean\nRemoved 12 files\n$ uv x\nRemoved 12 files\n");
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_FALSE(outcome.failureReason());
    // Three results and two figures: the third result has no figure.
    EXPECT_EQ(outcome.freedBytes, 12u);

    // The first command succeeds and brings 5. The second fails, so its 7 is dropped, and the
    // third with its 9 is not reached. No sink is passed here, which is allowed.
    outcome = DevDataCleaner(nothingRuns, tools())
                  .run({{"uv", {"a"}}, {"cachetool", {}}, {"uv", {"b"}}}, {}, {}, FreedMeasure::perCommand({5, 7, 9}));
    EXPECT_EQ(outcome.freedBytes, 5u);
    EXPECT_EQ(outcome.results.size(), 2u);
}

// A clean counted by measuring: the after figure, when unknown, never turns the before figure into freed bytes.
TEST_F(Cleaning, FreedBytesByMeasuring)
{
    // Does nothing, since the figures in this test come from the queue and not from the disk.
    script("tool", "exit 0");
    const auto& target = *DevDataCatalog::target("pip");
    const std::vector<ToolCommand> commands{{"tool", {}}};
    // A figure given as before saves one measurement, hence one call in place of two. From 500 to
    // 200 frees 300. From 100 to 120 frees 0: a plain unsigned subtraction would wrap round to a
    // huge number. When the before figure can't be measured, the after figure isn't asked for, so
    // that row counts one call.
    const struct {
        std::string name;
        std::optional<std::uint64_t> before;
        std::deque<std::optional<std::uint64_t>> measured;
        std::uint64_t freed;
        std::optional<std::string> note;
        int calls;
    } cases[] = {
        {"given before, less after", 500, {200}, 300, std::nullopt, 1},
        {"more after than before", 100, {120}, 0, std::nullopt, 1},
        {"measured before and after", std::nullopt, {700, 200}, 500, std::nullopt, 2},
        {"unknown after", 900, {std::nullopt}, 0,
         "Korvane couldn't measure this item after the clean, so it can't tell how much was freed.", 1},
        {"unknown before", std::nullopt, {std::nullopt}, 0,
         "Korvane couldn't measure this item before the clean, so it can't tell how much was freed.", 1},
    };
    for (const auto& c : cases) {
        // Starts again for each row. The measure made below adds to it through a reference.
        int calls = 0;
        auto outcome = DevDataCleaner(nothingRuns, tools(), figures(c.measured, calls))
                           .run(commands, {}, {}, FreedMeasure::measure(target, {folder(".cache/pip")}, c.before));
        EXPECT_EQ(outcome.freedBytes, c.freed) << c.name;
        EXPECT_EQ(outcome.freedNote, c.note) << c.name;
        EXPECT_EQ(calls, c.calls) << c.name;
    }
}

TEST_F(Cleaning, AToolCleanOfARealFolder)
{
    // Lies beside the wheels, in a folder the fake tool leaves alone. It has to survive, and its
    // size has to cancel out of the difference.
    auto kept = temp.writeFile("home/.cache/pip/http-v2/a/b/1f9e", std::string(20'000, 'h'));
    auto wheel = temp.writeFile("home/.cache/pip/wheels/x/numpy.whl", std::string(90'000, 'w'));
    // Must be read before the clean, because the wheel file is gone afterwards.
    auto gone = shareOf(wheel);
    script("python3", "rm -rf \"" + inHome(".cache/pip/wheels") + "\"; echo 'Files removed: 1'");
    const auto& pip = *DevDataCatalog::target("pip");

    // No measure is injected and no before figure given, so the cleaner measures the real folder
    // twice, before and after the command.
    auto outcome = DevDataCleaner(nothingRuns, tools())
                       .run(*pip.cleaning.commands(DevDataCleanLevel::everything), pip.inUseProcesses,
                            {folder(".cache/pip")}, FreedMeasure::measure(pip, {folder(".cache/pip")}), output.sink());
    EXPECT_EQ(output.text(), "$ python3 -m pip cache purge\nFiles removed: 1\n");
    EXPECT_TRUE(outcome.succeeded());
    // Matches the share of the deleted wheel alone. Counting the whole folder would add the
    // 20,000-byte file that is still there.
    EXPECT_EQ(outcome.freedBytes, gone);
    EXPECT_FALSE(outcome.freedNote);
    EXPECT_TRUE(fs::exists(kept));
}

// `npm cache verify` over a real cache that a real install filled: it keeps what the index still
// names, so what it frees is no part of the cache's size that can be promised. The row claims no
// figure; the clean records what it measured.
TEST_F(Cleaning, NpmCacheVerifyFreesOnlyWhatNothingNeedsAndIsMeasured)
{
    // Needs the real npm, so the test is skipped where it isn't installed.
    if (::access("/usr/bin/npm", X_OK) != 0) GTEST_SKIP() << "npm is not installed";
    // The cache in the test's home; the tools' own working folder stays the user's.
    korvane::testing::ScopedEnvironment cacheFolder{"npm_config_cache", inHome(".npm")};
    // Keeps npm's update notice out of the run, as it has nothing to do with the cache.
    korvane::testing::ScopedEnvironment noUpdates{"npm_config_update_notifier", "false"};
    const auto dep = temp.makeFolder("dep");
    temp.writeFile("dep/package.json", R"({"name":"dep","version":"1.0.0"})");
    // Random bytes, so the packed archive the cache keeps is as large as the file.
    {
        std::ifstream random("/dev/urandom", std::ios::binary);
        std::string bytes(300'000, '\0');
        random.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        temp.writeFile("dep/blob.bin", bytes);
    }
    const auto project = temp.makeFolder("project");
    std::string packed;
    {
        korvane::platform::ProcessRequest request;
        request.executable = "/usr/bin/npm";
        // Packing a local folder makes the archive without a registry. npm writes it into the
        // working directory and names it after the package and version, which gives dep-1.0.0.tgz.
        request.arguments = {"pack", "--silent", dep};
        // These variables are passed explicitly, so the cache lands in the test's home and not in
        // the user's.
        request.environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", homePath}, {"npm_config_cache", inHome(".npm")}};
        request.workingDirectory = temp.path().string();
        request.deadline = korvane::platform::ProcessRequest::deadlineAfter(std::chrono::seconds(120));
        const auto result = korvane::platform::ProcessLauncher::run(request);
        ASSERT_EQ(result.status, 0) << result.standardOutput;
        packed = temp.path().string() + "/dep-1.0.0.tgz";
        ASSERT_TRUE(fs::exists(packed));
    }
    // The dependency points at the archive file with a file: address, so the install can fill the
    // cache without a network.
    temp.writeFile("project/package.json", R"({"name":"project","version":"1.0.0","dependencies":{"dep":"file:)" + packed + R"("}})");
    {
        korvane::platform::ProcessRequest request;
        request.executable = "/usr/bin/npm";
        request.arguments = {"install", "--ignore-scripts", "--no-audit", "--no-fund"};
        request.environment = {{"PATH", "/usr/bin:/bin"}, {"HOME", homePath}, {"npm_config_cache", inHome(".npm")},
                               {"npm_config_update_notifier", "false"}};
        request.workingDirectory = project;
        // Merges the error output into the captured text, so the assertion below can show npm's
        // own message.
        request.mergeStandardError = true;
        request.deadline = korvane::platform::ProcessRequest::deadlineAfter(std::chrono::seconds(120));
        const auto result = korvane::platform::ProcessLauncher::run(request);
        ASSERT_EQ(result.status, 0) << result.standardOutput;
    }
    const auto cache = folder(".npm/_cacache");
    ASSERT_TRUE(fs::is_directory(cache.path()));

    const auto& target = *DevDataCatalog::target("npm");
    const auto before = DevDataCleaner::measureFreeable(target, {cache});
    ASSERT_TRUE(before);
    // The packed file holds 300,000 random bytes. The limit of 250,000 leaves some room and still
    // proves that the archive, and not just an index, is in the cache.
    ASSERT_GT(*before, 250'000u) << "the install put the archive in the cache";
    const DevDataMeasurement measured(target, {cache}, *before, *before, false, korvane::records::Date::now());
    // The full size is known, but what a verify would free is not. So the figure for that level
    // must be 0 and marked unknown, while the level itself is still offered.
    EXPECT_TRUE(measured.keepInUseIsUnknown());
    EXPECT_EQ(measured.keepInUseBytes, 0u) << "a figure was promised for a verify";
    EXPECT_TRUE(measured.offersKeepInUse());

    // Uses its own runner with the system folders as the path, because the real npm has to run and
    // not a script from the fixture.
    auto outcome = DevDataCleaner(nothingRuns, [](const ToolCommand& c, const OutputSink& s) {
                       return ToolCommandRunner::runBlocking(c, "/usr/bin:/bin", 120, 1 << 20, s);
                   }).run(*target.cleaning.commands(DevDataCleanLevel::keepInUse), {}, {cache},
                          FreedMeasure::measure(target, {cache}, *before), output.sink());
    EXPECT_TRUE(outcome.succeeded()) << output.text() << outcome.failureReason().value_or("");
    EXPECT_FALSE(outcome.freedNote);
    // Measured independently of the cleaner, to have something to compare its figure with.
    const auto after = DevDataCleaner::measureFreeable(target, {cache});
    ASSERT_TRUE(after);
    // What was freed is what was measured, and the archive the index names is still there.
    EXPECT_EQ(outcome.freedBytes, *before > *after ? *before - *after : 0);
    // Most of the cache is the archive the index still names. Freeing half or more would mean that
    // the archive had gone.
    EXPECT_LT(outcome.freedBytes, *before / 2) << output.text();
    EXPECT_GT(*after, 250'000u);
}

TEST_F(Cleaning, DockerCountsWhatDockerReports)
{
    const auto& desktop = *DevDataCatalog::target("docker-desktop");
    // The keep-in-use level gives two commands, the image prune and then the builder prune.
    const auto prune = *desktop.cleaning.commands(DevDataCleanLevel::keepInUse);

    // Answers are chosen by the start of the arguments, so the order in which they are set here
    // differs from the order in which the commands run.
    docker.answer("builder prune", fixturePath("docker/builder-prune-legacy.txt"))
        .answer("image prune", fixturePath("docker/image-prune.txt"));
    auto outcome = DevDataCleaner(nothingRuns, tools()).run(prune, {}, {}, FreedMeasure::dockerReported(), output.sink());
    EXPECT_TRUE(outcome.succeeded());
    // The sum of what the two outputs report, 734,000,000 for the images and 600,500,000 for the
    // build cache, which makes 1,334,500,000. The disk isn't measured for this.
    EXPECT_EQ(outcome.freedBytes, 600'500'000u + 734'000'000u);
    EXPECT_EQ(output.text(), "$ docker image prune -f\n" + fixture("docker/image-prune.txt") +
                                 "$ docker builder prune -f\n" + fixture("docker/builder-prune-legacy.txt"));
    EXPECT_EQ(docker.calls(), (std::vector<std::string>{"image prune -f", "builder prune -f"}));

    // A second folder gives this fake docker its own answers and its own list of calls, apart from
    // the fixture's.
    TemporaryFolder other{korvane::testing::testProgramFolder()};
    FakeTool failing(other, "docker");
    failing.answer("image prune", fixturePath("docker/image-prune.txt"))
        .answer("builder prune", fixturePath("docker/daemon-down.txt"), 1);
    outcome = DevDataCleaner(nothingRuns, [path = failing.path()](const ToolCommand& c, const OutputSink& s) {
                  return ToolCommandRunner::runBlocking(c, path, 30, 1 << 20, s);
              }).run(prune, {}, {}, FreedMeasure::dockerReported());
    EXPECT_FALSE(outcome.succeeded());
    // The image prune had succeeded before the builder prune failed, so its bytes still count
    // although the clean as a whole failed.
    EXPECT_EQ(outcome.freedBytes, 734'000'000u);
    EXPECT_EQ(outcome.failureReason(),
              "Cannot connect to the Docker daemon at unix:///var/run/docker.sock. Is the docker daemon running?");

    TemporaryFolder third{korvane::testing::testProgramFolder()};
    FakeTool silent(third, "docker");
    // Both commands succeed but print an image list, with no total in it. The count must then stay
    // 0 and not pick up sizes from the listing.
    silent.answer("builder prune", fixturePath("docker/image-ls.txt")).answer("image prune", fixturePath("docker/image-ls.txt"));
    outcome = DevDataCleaner(nothingRuns, [path = silent.path()](const ToolCommand& c, const OutputSink& s) {
                  return ToolCommandRunner::runBlocking(c, path, 30, 1 << 20, s);
              }).run(prune, {}, {}, FreedMeasure::dockerReported());
    EXPECT_EQ(outcome.freedBytes, 0u);
}

TEST_F(Cleaning, ImageRemovalsCountTheImagesDeleted)
{
    auto inventory = *DockerInventory::parse(fixture("docker/system-df-v.json"));
    // Names come from a separate listing and are merged into the inventory; the parsed disk usage
    // is read first.
    inventory = inventory.withNames(fixture("docker/image-ls.txt"));
    // Two images that aren't neighbours, so the command has to carry the chosen ids and not a
    // range.
    auto chosen = std::vector<DockerInventory::Image>{inventory.images[1], inventory.images[3]};
    auto command = *DockerInventory::removeCommand(chosen);
    // The "--" ends the options, so an id or name that began with a dash couldn't be read as a
    // flag. The ids follow in the order of the choice.
    EXPECT_EQ(command.display(), "docker image rm -- " + inventory.images[1].imageID + " " + inventory.images[3].imageID);

    docker.answer("image rm", fixturePath("docker/image-rm.txt"));
    // The removal command prints which images went but no sizes, so the measure is given the
    // chosen images to look the sizes up.
    auto outcome = DevDataCleaner(nothingRuns, tools()).run({command}, {}, {}, FreedMeasure::dockerImages(chosen));
    EXPECT_EQ(outcome.freedBytes, 1'019'000'000u);
    EXPECT_EQ(docker.calls(),
              std::vector<std::string>{"image rm -- " + inventory.images[1].imageID + " " + inventory.images[3].imageID});
}

// Image removals count what the engine's own totals lost, read before and after: a removed
// image whose layers Docker keeps as build cache frees less than its size, and the growth of
// the cache is told. Each image is its own removal, so a refused one doesn't stop the next.
TEST_F(Cleaning, ImageRemovalsCountWhatTheEngineGaveBack)
{
    // Builds the totals as one JSON object per line, one for each type. Containers and volumes
    // have fixed sizes, so only images and build cache can change the result.
    auto summary = [](const char* images, const char* cache) {
        return std::string("{\"Size\":\"") + images + "\",\"Type\":\"Images\"}\n{\"Size\":\"2MB\",\"Type\":"
               "\"Containers\"}\n{\"Size\":\"3MB\",\"Type\":\"Local Volumes\"}\n{\"Size\":\"" + cache +
               "\",\"Type\":\"Build Cache\"}\n";
    };
    // The fake docker prints this file whenever it is asked for totals. Overwriting it is how a
    // removal changes what the next reading shows.
    const auto state = temp.writeFile("summary", summary("25.46MB", "14.68MB"));
    const auto after = temp.writeFile("after", summary("15.5MB", "24.64MB"));
    // The refused image gets an answer of its own besides the general one for removals: it prints
    // an error, exits with 1 and leaves the totals alone. The successful removal copies the second
    // set of totals over the first.
    docker.perform("system df --format", "    cat " + korvane::testing::shellQuoted(state))
        .perform("image rm -- refused", "    echo 'Error response from daemon: conflict: unable to delete 07878e17c3d1 "
                                        "(cannot be forced) - image is being used by running container 1a2b3c' >&2\n"
                                        "    exit 1")
        .perform("image rm", "    cp " + korvane::testing::shellQuoted(after) + " " +
                                 korvane::testing::shellQuoted(state) + "\n    echo Deleted: sha256:abc");
    // The refused removal goes first, so a second result proves that the run went on after it.
    const std::vector<ToolCommand> commands{{"docker", {"image", "rm", "--", "refused"}},
                                            {"docker", {"image", "rm", "--", "sha256:abc"}}};
    auto outcome = DevDataCleaner(nothingRuns, tools()).run(commands, {}, {}, FreedMeasure::engineTotals());
    ASSERT_EQ(outcome.results.size(), 2u) << "the refusal stopped the next removal";
    EXPECT_FALSE(outcome.results[0].succeeded());
    EXPECT_TRUE(outcome.results[1].succeeded());
    // Before, 25.46 MB and 14.68 MB make 40.14 MB; after, 15.5 MB and 24.64 MB make 40.14 MB
    // again. Nothing was freed, although the images alone shrank by 9.96 MB.
    EXPECT_EQ(outcome.freedBytes, (25'460'000u + 14'680'000) - (15'500'000 + 24'640'000));
    // The same 9.96 MB turns up here as growth of the build cache, 24.64 MB less 14.68 MB.
    EXPECT_EQ(outcome.keptAsBuildCacheBytes, 24'640'000u - 14'680'000);
    EXPECT_EQ(DockerInventory::refusal(outcome.results[0].output), "is used by a running container");

    // Totals that can't be read give no figure, never the images' sizes.
    TemporaryFolder other{korvane::testing::testProgramFolder()};
    FakeTool silent(other, "docker");
    // The removal works but the totals can't be read, which separates the success of the clean
    // from knowing its size.
    silent.answer("system df", fixturePath("docker/daemon-down.txt"), 1).perform("image rm", "    true");
    outcome = DevDataCleaner(nothingRuns, [path = silent.path()](const ToolCommand& c, const OutputSink& s) {
                  return ToolCommandRunner::runBlocking(c, path, 30, 1 << 20, s);
              }).run({commands[1]}, {}, {}, FreedMeasure::engineTotals());
    EXPECT_TRUE(outcome.succeeded());
    EXPECT_EQ(outcome.freedBytes, 0u);
    // A freed size of 0 would look like a real result, so a note has to say that the amount is
    // unknown. It is asserted first because the next line reads it.
    ASSERT_TRUE(outcome.freedNote);
    EXPECT_NE(outcome.freedNote->find("can't tell how much was freed"), std::string::npos) << *outcome.freedNote;
}

// A prune list counted by the engine's totals is still the steps of one clean: a failed image
// prune ends it before the build-cache prune, and what went is what the totals lost.
TEST_F(Cleaning, PruneStepsCountedByTheEngineStopAtTheFirstFailure)
{
    const auto summary = [](const char* images) {
        return std::string("{\"Size\":\"") + images + "\",\"Type\":\"Images\"}\n{\"Size\":\"0B\",\"Type\":"
               "\"Containers\"}\n{\"Size\":\"0B\",\"Type\":\"Local Volumes\"}\n{\"Size\":\"1MB\",\"Type\":"
               "\"Build Cache\"}\n";
    };
    // The totals fall from 9 MB to 4 MB of images, with 1 MB of build cache throughout.
    const auto state = temp.writeFile("summary", summary("9MB"));
    const auto after = temp.writeFile("after", summary("4MB"));
    // The image prune removes something, reports 0B and still exits with 1. So its own report, its
    // exit status and the engine's totals disagree, and the test shows which one is used for what.
    docker.perform("system df --format", "    cat " + korvane::testing::shellQuoted(state))
        .perform("image prune", "    cp " + korvane::testing::shellQuoted(after) + " " +
                                    korvane::testing::shellQuoted(state) + "\n    echo 'Total reclaimed space: 0B'\n"
                                    "    exit 1")
        .perform("builder prune", "    echo 'Total reclaimed space: 1MB'");
    const std::vector<ToolCommand> commands{{"docker", {"image", "prune", "-f"}}, {"docker", {"builder", "prune", "-f"}}};
    const auto outcome =
        DevDataCleaner(nothingRuns, tools()).run(commands, {}, {}, FreedMeasure::engineTotalsOfSteps());
    // Here a failure ends the run. With engineTotals() a refused removal doesn't, because those
    // commands are independent of each other.
    EXPECT_EQ(outcome.results.size(), 1u) << "the build-cache prune ran after the image prune failed";
    // 10 MB in total before and 5 MB after. The figure comes from the totals, even though the only
    // command that ran failed and reported 0B.
    EXPECT_EQ(outcome.freedBytes, 5'000'000u) << "not what the engine's totals lost";
}

TEST(DockerRefusals, PlainWordsForTheEngineAnswers)
{
    // Pairs of an engine message and the short reason shown for it. A running and a stopped
    // container get different words, and a message that names neither falls back to "a container".
    // A connection failure isn't a refusal of an image, so it gives no value.
    const std::vector<std::pair<std::string, std::optional<std::string>>> cases{
        {"Error response from daemon: conflict: unable to delete 07878e17c3d1 (cannot be forced) - image is being "
         "used by running container 1a2b3c4d5e6f",
         "is used by a running container"},
        {"Error response from daemon: conflict: unable to delete 07878e17c3d1 (must be forced) - image is being used "
         "by stopped container 1a2b3c4d5e6f",
         "is used by a stopped container"},
        {"Error response from daemon: conflict: unable to remove repository reference \"child-c:1\" (must force) - "
         "container 1a2b3c4d5e6f is using its referenced image 07878e17c3d1",
         "is used by a container"},
        {"Error response from daemon: No such image: child-c:1", "is no longer there"},
        {"Cannot connect to the Docker daemon at unix:///var/run/docker.sock.", std::nullopt},
    };
    for (const auto& [answer, plain] : cases) EXPECT_EQ(DockerInventory::refusal(answer), plain) << answer;
}

// Adds a private Trash to the fixture, so items are really moved but stay inside the temporary
// folder.
class TrashCleaning : public Cleaning {
protected:
    std::string dataHome = temp.makeFolder("data");
    // The Trash on Linux lives below this variable's folder. It has to be declared after dataHome,
    // whose value it uses, and it puts the old value back when the test ends.
    korvane::testing::ScopedEnvironment xdg{"XDG_DATA_HOME", dataHome};
    std::string location = temp.makeFolder("home/.cache/ms-playwright");
    const DevDataTarget& playwright = *DevDataCatalog::target("playwright");

    // The relative part is joined as it stands, so a test can build paths with ".." or "." and see
    // how the cleaner treats them.
    DevDataItem item(const std::string& relative, std::uint64_t bytes = 1) const
    {
        auto url = FileURL::directory(location + "/" + relative);
        return DevDataItem{.id = url.path(), .name = relative, .url = url, .freeableBytes = bytes};
    }

    // An empty move means the cleaner's own move to the Trash is used. The runner and the measure
    // are left empty, since moving items needs neither.
    DevDataTrashOutcome trash(const std::vector<DevDataItem>& items, Recorder& recorder,
                              DevDataCleaner::MoveToTrash move = {}) const
    {
        return DevDataCleaner(nothingRuns, {}, {}, std::move(move))
            .trash(items, {FileURL::directory(location)}, playwright.inUseProcesses, recorder.function());
    }
};

TEST_F(TrashCleaning, TheChosenItemsGoToTheTrashWithOneResultEach)
{
    auto older = temp.writeFile("home/.cache/ms-playwright/chromium-1140/chrome-linux/chrome", std::string(60'000, 'c'));
    temp.writeFile("home/.cache/ms-playwright/chromium-1148/chrome-linux/chrome", std::string(61'000, 'c'));
    // Sets the older revision 30 days back, so there is no doubt which of the two is the newest.
    fs::last_write_time(older, fs::last_write_time(older) - std::chrono::hours(24 * 30));
    // Lets the real scanner choose the items, so the test covers the path from measuring to
    // moving.
    auto measured = DevDataScanner::measure(playwright, {FileURL::directory(location)}, {}, korvane::records::Date::now());
    auto chosen = *measured.itemsFor(DevDataCleanLevel::keepInUse);
    // Two revisions of one browser exist and the rule keeps the newest per name, so only
    // chromium-1140 is chosen and chromium-1148 stays.
    ASSERT_EQ(chosen.size(), 1u);
    // Read before the move, since nothing is left at this path afterwards.
    const auto identity = korvane::platform::fileIdentity(location + "/" + chosen[0].name);
    ASSERT_TRUE(identity);

    Recorder recorder;
    auto outcome = trash(chosen, recorder);
    ASSERT_EQ(outcome.results.size(), 1u);
    const auto& result = outcome.results[0];
    EXPECT_EQ(result.path, chosen[0].url->path());
    const auto* trashed = std::get_if<CandidateResult::Trashed>(&result.outcome);
    ASSERT_TRUE(trashed) << "not trashed";
    EXPECT_EQ(trashed->trashPath, dataHome + "/Trash/files/" + chosen[0].name);
    // Device and inode are unchanged, so the folder in the Trash is the same one and not a copy.
    // Restoring takes these numbers too.
    EXPECT_EQ(trashed->device, identity->device);
    EXPECT_EQ(trashed->inode, identity->inode);
    EXPECT_TRUE(fs::exists(trashed->trashPath + "/chrome-linux/chrome"));
    // The Trash keeps a separate record with the original place of each item. Without it a file
    // manager couldn't put the item back.
    EXPECT_TRUE(fs::exists(dataHome + "/Trash/info/" + chosen[0].name + ".trashinfo"));
    EXPECT_FALSE(fs::exists(result.path));
    EXPECT_TRUE(fs::exists(location + "/chromium-1148"));
    EXPECT_EQ(outcome.movedBytes, chosen[0].freeableBytes);
    EXPECT_FALSE(outcome.stoppedReason);
    ASSERT_EQ(recorder.calls.size(), 1u);
    // The callback gets the same result that the outcome holds, at position 0.
    EXPECT_EQ(recorder.calls[0], std::make_pair(0, result));
}

// A cache folder reached through a link (a dotfile manager's ~/.cache, say): the receipt names the
// place the Trash recorded, so Put Back finds the item's own record and brings it back there.
TEST_F(TrashCleaning, AnItemReachedThroughALinkIsRecordedWhereItWasAndPutsBack)
{
    temp.writeFile("real-cache/ms-playwright/chromium-1140/chrome", std::string(5'000, 'c'));
    // The link stands above the cleaned folder and not in its place. The cleaner accepts this,
    // whereas a link in place of the folder itself is turned down in a later test.
    fs::create_directory_symlink(temp.path("real-cache"), temp.path("linked-cache"));
    const auto linkedLocation = temp.path("linked-cache/ms-playwright");
    // The item is chosen by its path through the link, as a scan of the linked folder would give
    // it.
    auto url = FileURL::directory(linkedLocation + "/chromium-1140");
    DevDataItem chosen{.id = url.path(), .name = "chromium-1140", .url = url, .freeableBytes = 5'000};

    Recorder recorder;
    auto outcome = DevDataCleaner(nothingRuns).trash({chosen}, {FileURL::directory(linkedLocation)},
                                                      playwright.inUseProcesses, recorder.function());
    ASSERT_EQ(outcome.results.size(), 1u);
    const auto& result = outcome.results[0];
    // canonical() resolves the link, and the temporary folder's own path too, so the comparison
    // holds even if that path contains links.
    const auto realPlace = fs::canonical(temp.path("real-cache")).string() + "/ms-playwright/chromium-1140";
    EXPECT_EQ(result.path, realPlace);
    const auto* trashed = std::get_if<CandidateResult::Trashed>(&result.outcome);
    ASSERT_TRUE(trashed) << "not trashed";

    // Uses only what the result holds: both paths, the device and inode numbers and the birth
    // time. If the result named the linked path, it wouldn't match the place in the Trash's
    // record.
    auto restored = korvane::safety::TrashRestorer().restore(trashed->trashPath, result.path, trashed->device,
                                                             trashed->inode, trashed->birthTime);
    EXPECT_EQ(restored.kind(), korvane::safety::TrashRestorer::Outcome::Kind::restored) << restored.message().value_or("");
    EXPECT_TRUE(fs::exists(realPlace + "/chrome"));
}

TEST_F(TrashCleaning, EachItemIsCheckedJustBeforeItMoves)
{
    // Exists but isn't chosen by any row, so it must still be there at the end.
    temp.makeFolder("home/.cache/ms-playwright/chromium-1140");
    temp.makeFolder("home/.cache/ms-playwright/webkit-2070");
    auto precious = temp.writeFile("home/Documents/thesis.tex", "precious");
    temp.makeFolder("home/elsewhere/victim");
    fs::create_symlink(inHome("Documents"), location + "/link-to-documents");
    // A link that stands where a real folder may have been during the review. A path below it
    // looks as if it were inside, yet leads elsewhere.
    fs::create_symlink(inHome("elsewhere"), location + "/swapped");

    // The path column is the one the result should carry, with "." and ".." already resolved. In
    // the last row "x/.." cancels out, so webkit-2070 counts as inside and is moved;
    // "../../Documents" ends outside and is skipped.
    const struct {
        std::string name;
        DevDataItem item;
        std::string path;
        CandidateResult::Outcome outcome;
    } cases[] = {
        {"a sibling of the folder", item("../../Documents", 10), inHome("Documents"),
         CandidateResult::Skipped{"It isn't inside this item's folders."}},
        {"the folder itself", item(".", 10), location, CandidateResult::Skipped{"It isn't inside this item's folders."}},
        {"gone since the review", item("firefox-1466", 10), location + "/firefox-1466",
         CandidateResult::Skipped{"It's no longer there."}},
        {"a link", item("link-to-documents", 10), location + "/link-to-documents",
         CandidateResult::Skipped{"It's a link, so what it points to stays."}},
        {"below a folder swapped for a link", item("swapped/victim", 10), location + "/swapped/victim",
         CandidateResult::Skipped{"It isn't inside this item's folders."}},
        {"a path that only passes outside", item("x/../webkit-2070", 20), location + "/webkit-2070",
         CandidateResult::Trashed{dataHome + "/Trash/files/webkit-2070", std::nullopt, std::nullopt}},
    };
    // This item has no location and gets neither a result nor a position. That is why results and
    // calls line up with the cases from index 0, although the list has one more entry at the
    // front.
    std::vector<DevDataItem> items{DevDataItem{.id = "no location", .freeableBytes = 99}};
    for (const auto& c : cases) items.push_back(c.item);

    Recorder recorder;
    auto outcome = trash(items, recorder);
    ASSERT_EQ(outcome.results.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        EXPECT_EQ(outcome.results[i].path, c.path) << c.name;
        if (auto* trashed = std::get_if<CandidateResult::Trashed>(&outcome.results[i].outcome)) {
            // Device and inode can't be known when the table is written, so a moved item is
            // compared by path and only checked for having both numbers.
            EXPECT_EQ(trashed->trashPath, std::get<CandidateResult::Trashed>(c.outcome).trashPath) << c.name;
            EXPECT_TRUE(trashed->device && trashed->inode) << c.name;
        } else {
            EXPECT_EQ(outcome.results[i].outcome, c.outcome) << c.name;
        }
        EXPECT_EQ(recorder.calls[i].first, static_cast<int>(i)) << c.name;
    }
    // Only webkit-2070 moved, with 20 bytes. The skipped items' 10 bytes each and the 99 of the
    // item without a location are left out.
    EXPECT_EQ(outcome.movedBytes, 20u);
    EXPECT_TRUE(fs::exists(precious));
    // The link itself stays as well, not just the documents it points to.
    EXPECT_TRUE(fs::is_symlink(location + "/link-to-documents"));
    EXPECT_TRUE(fs::exists(inHome("elsewhere/victim")));
    EXPECT_TRUE(fs::exists(location + "/chromium-1140"));
}

TEST_F(TrashCleaning, AFolderReplacedByALinkMovesNothingOfItsTarget)
{
    temp.makeFolder("home/precious/thesis");
    // remove() deletes only an empty folder, which this one still is. Its name is then free for
    // the link.
    fs::remove(location);
    fs::create_symlink(inHome("precious"), location);
    Recorder recorder;
    auto outcome = trash({item("thesis", 5)}, recorder);
    ASSERT_EQ(outcome.results.size(), 1u);
    // The item exists and its path starts with the right folder, but that folder is now a link to
    // somewhere else. A comparison of the path texts alone would have let the thesis be moved.
    EXPECT_EQ(outcome.results[0].outcome, CandidateResult::Outcome(CandidateResult::Skipped{"It isn't inside this item's folders."}));
    EXPECT_TRUE(fs::exists(inHome("precious/thesis")));
}

TEST_F(TrashCleaning, ARecordFailureStopsAtOnce)
{
    temp.makeFolder("home/.cache/ms-playwright/chromium-1140");
    temp.makeFolder("home/.cache/ms-playwright/firefox-1466");
    Recorder recorder;
    // Position 0 is the first item, which has already been moved by the time the recorder is
    // called.
    recorder.failAt = {0};
    auto outcome = trash({item("chromium-1140", 300), item("firefox-1466", 400)}, recorder);
    ASSERT_EQ(outcome.results.size(), 1u);
    // The move did happen, so it stays in the outcome with its 300 bytes even though recording it
    // failed. Dropping it would hide where the folder went.
    EXPECT_TRUE(std::holds_alternative<CandidateResult::Trashed>(outcome.results[0].outcome));
    EXPECT_EQ(outcome.movedBytes, 300u);
    EXPECT_EQ(outcome.stoppedReason,
              "Korvane couldn't record what it moved, so it stopped: database disk image is malformed");
    // The second item is untouched: going on would move more items without a record of them.
    EXPECT_TRUE(fs::exists(location + "/firefox-1466"));
    EXPECT_EQ(recorder.calls.size(), 1u);

    DevDataCleaner cleaner(nothingRuns);
    // With an empty callback nothing could be recorded at all, so the cleaner stops before the
    // first move and there are no results.
    outcome = cleaner.trash({item("firefox-1466", 400)}, {FileURL::directory(location)}, {}, {});
    EXPECT_TRUE(outcome.results.empty());
    EXPECT_TRUE(outcome.stoppedReason);
    EXPECT_TRUE(fs::exists(location + "/firefox-1466"));
}

TEST_F(TrashCleaning, AFailedMoveIsAResultAndTheCleanGoesOn)
{
    temp.makeFolder("home/.cache/ms-playwright/chromium-1140");
    temp.makeFolder("home/.cache/ms-playwright/firefox-1466");
    Recorder recorder;
    // Replaces the real move: one item fails, and the other gets a made-up place in the Trash with
    // 7 and 8 as its device and inode numbers. Nothing changes on disk.
    auto outcome = trash({item("chromium-1140", 300), item("firefox-1466", 400)}, recorder, [](const FileURL& url) {
        if (url.lastPathComponent() == "chromium-1140") throw std::runtime_error("The Trash is on another disk.");
        return korvane::safety::TrashedItem{FileURL::directory("/trash/" + url.lastPathComponent()), 7, 8};
    });
    ASSERT_EQ(outcome.results.size(), 2u);
    // The text of the exception becomes the reason, unchanged and with its full stop.
    EXPECT_EQ(outcome.results[0].outcome, CandidateResult::Outcome(CandidateResult::Failed{"The Trash is on another disk."}));
    EXPECT_EQ(outcome.results[1].outcome,
              CandidateResult::Outcome(CandidateResult::Trashed{"/trash/firefox-1466", 7, 8}));
    // Only the item that moved counts, not the 300 bytes of the failed one.
    EXPECT_EQ(outcome.movedBytes, 400u);
    // A failed move is the result of one item and leaves the rest of the clean alone. Only a
    // failure to record stops everything.
    EXPECT_FALSE(outcome.stoppedReason);
}
