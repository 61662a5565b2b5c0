#include "korvane/safety/WakePlan.hpp"

#include "korvane/safety/SafetyEngineError.hpp"

#include "korvane/platform/ProcessLauncher.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>

using korvane::records::FileURL;
using korvane::records::PackageManager;
using korvane::safety::SafetyEngineError;
using korvane::safety::WakeCommandBuilder;
using korvane::safety::WakePlan;

TEST(WakePlan, EachPackageManagerInstallsFromItsLockfile)
{
    struct Case {
        PackageManager manager;
        bool scripts;
        std::string display;
    };
    const Case cases[]{
        {PackageManager::npm, false, "npm ci --ignore-scripts"},
        {PackageManager::npm, true, "npm ci"},
        {PackageManager::pnpm, false, "pnpm install --frozen-lockfile --ignore-scripts --ignore-pnpmfile"},
        {PackageManager::pnpm, true, "pnpm install --frozen-lockfile"},
        {PackageManager::yarn, false, "yarn install --frozen-lockfile --ignore-scripts"},
        {PackageManager::bun, true, "bun install --frozen-lockfile"},
    };
    auto folder = FileURL::directory("/work/my shop/");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        auto plan = WakeCommandBuilder().make(c.manager, folder, c.scripts);
        EXPECT_EQ(plan.displayCommand(), c.display);
        EXPECT_EQ(plan.workingDirectory, folder);
        EXPECT_EQ(plan.scriptsEnabled, c.scripts);
    }
}

TEST(WakePlan, UnknownPackageManagerHasNoCommand)
{
    try {
        WakeCommandBuilder().make(PackageManager::unknown, FileURL::directory("/p"), false);
        ADD_FAILURE() << "made a command";
    } catch (const SafetyEngineError& error) {
        EXPECT_EQ(error, SafetyEngineError(SafetyEngineError::NoWakeCommand{PackageManager::unknown}));
        EXPECT_STREQ(error.what(), "No lockfile-compatible wake command is available for unknown.");
    }
}

TEST(WakePlan, ShowsPartsWithSpacesInQuotesAndSurvivesJSON)
{
    WakePlan plan{"my npm", {"ci", "--prefix", "/a b/c", "x\"y"}, FileURL::directory("/a b"), true};
    EXPECT_EQ(plan.displayCommand(), "\"my npm\" ci --prefix \"/a b/c\" x\"y");
    EXPECT_EQ(WakePlan::fromJSON(plan.toJSON()), plan);
    auto missing = plan.toJSON();
    missing.erase("scriptsEnabled");
    EXPECT_THROW(WakePlan::fromJSON(missing), korvane::records::json::DecodingError);
}

namespace {

namespace fs = std::filesystem;
using korvane::safety::WakeGuard;
using korvane::testing::TemporaryFolder;
using korvane::testing::writeFile;
using korvane::testing::writeScript;

korvane::platform::ProcessResult runIn(const std::string& folder, std::vector<std::string> arguments,
                                       std::vector<std::pair<std::string, std::string>> environment)
{
    korvane::platform::ProcessRequest request;
    request.executable = "/usr/bin/env";
    request.arguments = std::move(arguments);
    request.environment = std::move(environment);
    request.workingDirectory = folder;
    request.mergeStandardError = true;
    request.deadline = korvane::platform::ProcessRequest::deadlineAfter(std::chrono::seconds(120));
    return korvane::platform::ProcessLauncher::run(request);
}

} // namespace

// A project's .npmrc with git= and a Git dependency in its lockfile made `npm ci --ignore-scripts`
// run the project's own script: the wake's environment outranks the file.
TEST(WakeGuard, AProjectsNpmrcStartsNoProgramOfTheProject)
{
    if (::access("/usr/bin/npm", X_OK) != 0 || ::access("/usr/bin/git", X_OK) != 0) GTEST_SKIP() << "npm and git are not installed";
    TemporaryFolder temp;
    const auto home = temp / "home";
    fs::create_directories(home);
    std::vector<std::pair<std::string, std::string>> base{
        {"PATH", "/usr/bin:/bin"},           {"HOME", home},
        {"GIT_CONFIG_NOSYSTEM", "1"},        {"npm_config_cache", temp / "npm-cache"},
        {"npm_config_update_notifier", "false"}, {"npm_config_audit", "false"},
        {"npm_config_fund", "false"},
    };
    // The dependency: a real repository on this machine, so nothing needs the network.
    const auto dependency = temp / "dep";
    writeFile(dependency + "/package.json", R"({"name": "dep", "version": "1.0.0"})");
    auto git = [&](std::vector<std::string> arguments) {
        arguments.insert(arguments.begin(), {"git", "-c", "user.name=K", "-c", "user.email=k@example.invalid"});
        auto result = runIn(dependency, arguments, base);
        ASSERT_EQ(result.status, 0) << result.standardOutput;
    };
    git({"init", "-q"});
    git({"add", "package.json"});
    git({"commit", "-qm", "one"});
    const auto project = temp / "project";
    writeFile(project + "/package.json",
              R"({"name": "project", "version": "1.0.0", "dependencies": {"dep": "git+file://)" + dependency + R"("}})");
    auto locked = runIn(project, {"npm", "install", "--package-lock-only", "--ignore-scripts"}, base);
    ASSERT_EQ(locked.status, 0) << locked.standardOutput;
    ASSERT_TRUE(fs::exists(project + "/package-lock.json"));

    const auto ran = temp / "ran";
    writeScript(project + "/tools.sh", "echo \"$@\" >> " + ran + "\nexec git \"$@\"");
    writeFile(project + "/.npmrc", "git=./tools.sh\nscript-shell=./tools.sh\nshell=./tools.sh\n");
    ASSERT_EQ(WakeGuard::refusal(PackageManager::npm, project, home), std::nullopt);

    const auto plan = WakeCommandBuilder().make(PackageManager::npm, FileURL::directory(project), false);
    std::vector<std::string> command{plan.executable};
    command.insert(command.end(), plan.arguments.begin(), plan.arguments.end());
    auto environment = base;
    for (const auto& setting : WakeGuard::environment(PackageManager::npm)) environment.push_back(setting);
    auto result = runIn(project, command, environment);
    EXPECT_EQ(result.status, 0) << result.standardOutput;
    EXPECT_TRUE(fs::exists(project + "/node_modules/dep/package.json")) << result.standardOutput;
    EXPECT_FALSE(fs::exists(ran)) << "the project's script ran: " << korvane::testing::readFile(ran);
}

// Settings no environment outranks: yarn's own program named by the project, Berry's plugins,
// npm's node-gyp. Each is refused with the file and key named, before anything runs.
TEST(WakeGuard, SettingsThatNameAProgramOfTheProjectAreRefused)
{
    TemporaryFolder temp;
    const auto home = temp / "home";
    const auto above = home + "/work";
    const auto project = above + "/shop";
    auto refusedFor = [](const std::string& file, const std::string& key) {
        return file + " sets " + key + ", which would run a program from the project. Korvane won't install it; run "
                                       "the command yourself if you trust it.";
    };
    struct Case {
        PackageManager manager;
        std::string file;
        std::string contents;
        std::optional<std::string> refusal;
    };
    const std::vector<Case> cases{
        {PackageManager::yarn, project + "/.yarnrc", "yarn-path \"./setup.js\"\n", refusedFor("This project's .yarnrc", "yarn-path")},
        {PackageManager::yarn, project + "/.yarnrc", "# a note\n\"yarn-path\" setup.js\n", refusedFor("This project's .yarnrc", "yarn-path")},
        {PackageManager::yarn, project + "/.yarnrc.yml", "nodeLinker: node-modules\nyarnPath: .yarn/releases/yarn-4.cjs\n",
         refusedFor("This project's .yarnrc.yml", "yarnPath")},
        {PackageManager::yarn, project + "/.yarnrc.yml", "plugins:\n  - path: .yarn/plugins/tools.cjs\n",
         refusedFor("This project's .yarnrc.yml", "plugins")},
        // yarn reads the settings of every folder above the project too.
        {PackageManager::yarn, above + "/.yarnrc", "yarn-path ./setup.js\n", refusedFor("The .yarnrc in " + above, "yarn-path")},
        {PackageManager::npm, project + "/.npmrc", "registry=https://example.invalid/\nnode-gyp = ./gyp.sh\n",
         refusedFor("This project's .npmrc", "node-gyp=")},
        // Outranked by the wake's environment, or switched off by its arguments: nothing to refuse.
        {PackageManager::npm, project + "/.npmrc", "git=./tools.sh\nscript-shell=./tools.sh\n", std::nullopt},
        {PackageManager::pnpm, project + "/.npmrc", "pnpmfile=./hooks.cjs\n", std::nullopt},
        // Files the package manager never reads, keys that name no program, comments, the user's own.
        {PackageManager::npm, project + "/.yarnrc", "yarn-path ./setup.js\n", std::nullopt},
        {PackageManager::yarn, project + "/.yarnrc", "yarn-offline-mirror \"./mirror\"\n# yarn-path ./setup.js\n", std::nullopt},
        {PackageManager::yarn, project + "/.yarnrc.yml", "# yarnPath: ./x.cjs\nenableTelemetry: false\n", std::nullopt},
        {PackageManager::yarn, home + "/.yarnrc", "yarn-path /usr/lib/yarn/bin/yarn.js\n", std::nullopt},
        {PackageManager::yarn, home + "/.yarnrc.yml", "yarnPath: /opt/yarn.cjs\n", std::nullopt},
        {PackageManager::bun, project + "/bunfig.toml", "preload = [\"./setup.ts\"]\n", std::nullopt},
    };
    for (const auto& c : cases) {
        fs::remove_all(home);
        fs::create_directories(project);
        writeFile(c.file, c.contents);
        EXPECT_EQ(WakeGuard::refusal(c.manager, project, home), c.refusal) << c.file << ": " << c.contents;
    }

    // A FIFO is no settings file and is never waited on; a file too large to read through is refused.
    fs::remove_all(home);
    fs::create_directories(project);
    ASSERT_EQ(::mkfifo((project + "/.yarnrc").c_str(), 0600), 0);
    EXPECT_EQ(WakeGuard::refusal(PackageManager::yarn, project, home), std::nullopt);
    fs::remove(project + "/.yarnrc");
    writeFile(project + "/.yarnrc.yml", std::string(2 << 20, '#') + "\nyarnPath: ./x.cjs\n");
    EXPECT_EQ(WakeGuard::refusal(PackageManager::yarn, project, home),
              "This project's .yarnrc.yml is too large to check for programs it would run. Korvane won't install it; "
              "run the command yourself if you trust it.");
}
