/*
 * Checks the command WakeCommandBuilder makes for a package manager, and the project settings
 * WakeGuard either refuses or outranks with environment variables. Some tests compare plans and
 * messages alone; others build throwaway projects and start the real npm, git, corepack or mise
 * through runIn, and are skipped where those tools are absent. In several of these a program
 * planted in the project leaves a marker file named "ran", so whether that file exists tells which
 * program was started. The two tests of settings files hand a table to ProjectBelowHome, which
 * rebuilds the folders for each row so that no row sees another's files.
 */
#include "korvane/safety/WakePlan.hpp"

#include "korvane/safety/SafetyEngineError.hpp"

#include "korvane/platform/ProcessLauncher.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <sstream>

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
    // With scripts off, pnpm gets two flags where npm and yarn get one: a pnpmfile is project code
    // too, and --ignore-scripts alone leaves its hooks running.
    const Case cases[]{
        {PackageManager::npm, false, "npm ci --ignore-scripts"},
        {PackageManager::npm, true, "npm ci"},
        {PackageManager::pnpm, false, "pnpm install --frozen-lockfile --ignore-scripts --ignore-pnpmfile"},
        {PackageManager::pnpm, true, "pnpm install --frozen-lockfile"},
        {PackageManager::yarn, false, "yarn install --frozen-lockfile --ignore-scripts"},
        {PackageManager::bun, true, "bun install --frozen-lockfile"},
    };
    // The folder's name holds a space and appears in none of the expected commands: it travels in
    // workingDirectory, not as an argument.
    auto folder = FileURL::directory("/work/my shop/");
    for (const auto& c : cases) {
        // The checks below are shared by the rows, so a failure has to name its row by the
        // expected command.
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
        // Reached when make returned a plan instead of throwing. An exception of another type
        // passes the handler below and fails the test through GoogleTest.
        ADD_FAILURE() << "made a command";
    } catch (const SafetyEngineError& error) {
        // The error compares by value, including the package manager it carries; the text a user
        // would read is checked separately.
        EXPECT_EQ(error, SafetyEngineError(SafetyEngineError::NoWakeCommand{PackageManager::unknown}));
        EXPECT_STREQ(error.what(), "No lockfile-compatible wake command is available for unknown.");
    }
}

TEST(WakePlan, ShowsPartsWithSpacesInQuotesAndSurvivesJSON)
{
    // A space is what brings on the quotes: "my npm" and "/a b/c" get them, while x"y has no space
    // and is shown as it is, its quote not escaped. The text is therefore for reading; the tests
    // that run a plan pass the executable and arguments on as separate words.
    WakePlan plan{"my npm", {"ci", "--prefix", "/a b/c", "x\"y"}, FileURL::directory("/a b"), true};
    EXPECT_EQ(plan.displayCommand(), "\"my npm\" ci --prefix \"/a b/c\" x\"y");
    EXPECT_EQ(WakePlan::fromJSON(plan.toJSON()), plan);
    // A plan stored without scriptsEnabled is a decoding error. It must not fall back to a
    // default, which would settle silently whether scripts may run.
    auto missing = plan.toJSON();
    missing.erase("scriptsEnabled");
    EXPECT_THROW(WakePlan::fromJSON(missing), korvane::records::json::DecodingError);
}

namespace {

namespace fs = std::filesystem;
using korvane::safety::WakeGuard;
using korvane::testing::TemporaryFolder;
using korvane::testing::writeFile;

// A project two folders below a home, with one settings file written afresh for each case.
struct SettingsFileCase {
    // Decides which settings files matter: the same .yarnrc line is refused for yarn and ignored
    // for npm.
    PackageManager manager;
    // The full path, since a case may put its file in the project, in the folder above it or in
    // the home.
    std::string file;
    std::string contents;
    // The whole expected message, compared word for word; nullopt means the guard has nothing
    // against the project.
    std::optional<std::string> refusal;
};

// Lays out home/work/shop inside a temporary folder. The paths are known at once, because the
// tables build their expected messages from them, but the folders exist only after expectRefusals
// has made them; a test that goes on by itself afterwards has to create them again.
class ProjectBelowHome {
public:
    struct Paths {
        std::string home, above, project;
    };
    const Paths& paths() const { return paths_; }

    void expectRefusals(const std::vector<SettingsFileCase>& cases) const
    {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.file + ": " + c.contents);
            // The whole home goes, not just the project, because some cases write above the
            // project. A work/.tool-versions left by one row would make the following rows, which
            // expect no refusal, fail.
            fs::remove_all(paths_.home);
            // Made explicitly because a case whose file lies in the home or in work would
            // otherwise leave no project folder to ask about.
            fs::create_directories(paths_.project);
            writeFile(c.file, c.contents);
            EXPECT_EQ(WakeGuard::refusal(c.manager, paths_.project, paths_.home), c.refusal);
        }
    }

private:
    // Declared before paths_, whose initializer uses it: members are initialized in the order of
    // their declaration.
    TemporaryFolder temp_;
    Paths paths_{temp_ / "home", temp_ / "home/work", temp_ / "home/work/shop"};
};
using korvane::testing::writeScript;

// Runs a command given as separate words, the program first, with no shell in between. Going
// through env lets a bare name such as npm be looked up on the PATH that env receives, which is
// how the tests choose between a real tool and a shim. Standard error is merged into the output,
// so a failed check can print both. The status is left to the caller, as one test expects a
// failure, and the deadline keeps a hanging tool from blocking the suite for more than two
// minutes.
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
    // Checked at these exact places because the PATH given to the commands below holds just
    // /usr/bin and /bin; an npm installed elsewhere would not be found by them.
    if (::access("/usr/bin/npm", X_OK) != 0 || ::access("/usr/bin/git", X_OK) != 0) GTEST_SKIP() << "npm and git are not installed";
    TemporaryFolder temp;
    const auto home = temp / "home";
    fs::create_directories(home);
    // The home and cache are temporary and Git's system settings are switched off, so neither the
    // machine's Git configuration nor the user's .npmrc can change the outcome.
    std::vector<std::pair<std::string, std::string>> base{
        {"PATH", "/usr/bin:/bin"},           {"HOME", home},
        {"GIT_CONFIG_NOSYSTEM", "1"},        {"npm_config_cache", temp / "npm-cache"},
        {"npm_config_update_notifier", "false"}, {"npm_config_audit", "false"},
        {"npm_config_fund", "false"},
    };
    // The dependency: a real repository on this machine, so nothing needs the network.
    const auto dependency = temp / "dep";
    writeFile(dependency + "/package.json", R"({"name": "dep", "version": "1.0.0"})");
    // The identity is passed with -c because the empty home has no Git settings to commit with.
    // ASSERT_EQ leaves just this lambda, so a failed git marks the test as failed but does not end
    // it here.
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
    // The lockfile is made before the project gets its .npmrc. Resolving the dependency already
    // needs git, so with the file in place this preparation could run the script and leave the
    // marker before the wake is tried.
    auto locked = runIn(project, {"npm", "install", "--package-lock-only", "--ignore-scripts"}, base);
    ASSERT_EQ(locked.status, 0) << locked.standardOutput;
    ASSERT_TRUE(fs::exists(project + "/package-lock.json"));

    const auto ran = temp / "ran";
    // The script notes its arguments and then becomes the real git, so an install that used it
    // could still succeed. The marker, not the exit status, is what gives it away.
    writeScript(project + "/tools.sh", "echo \"$@\" >> " + ran + "\nexec git \"$@\"");
    writeFile(project + "/.npmrc", "git=./tools.sh\nscript-shell=./tools.sh\nshell=./tools.sh\n");
    // The guard lets these keys pass because the environment added below outranks them. A refusal
    // here would mean the run that follows no longer tests that.
    ASSERT_EQ(WakeGuard::refusal(PackageManager::npm, project, home), std::nullopt);

    const auto plan = WakeCommandBuilder().make(PackageManager::npm, FileURL::directory(project), false);
    std::vector<std::string> command{plan.executable};
    command.insert(command.end(), plan.arguments.begin(), plan.arguments.end());
    auto environment = base;
    // These settings are what separates this run from a plain npm ci in the same project.
    for (const auto& setting : WakeGuard::environment(PackageManager::npm, base)) environment.push_back(setting);
    auto result = runIn(project, command, environment);
    EXPECT_EQ(result.status, 0) << result.standardOutput;
    // The dependency can only come through git, so its presence shows that git did run. Without
    // this check, a missing marker could just mean that the install stopped early.
    EXPECT_TRUE(fs::exists(project + "/node_modules/dep/package.json")) << result.standardOutput;
    EXPECT_FALSE(fs::exists(ran)) << "the project's script ran: " << korvane::testing::readFile(ran);
}

// With yarn and pnpm as Corepack's links (what `corepack enable` makes), the project's
// .corepack.env made the project Corepack's store, and the "installed" package manager there was
// the project's own script. The user's own settings still count, save a store relative to the
// project.
TEST(WakeGuard, CorepacksLinksRunNoPackageManagerTheProjectShips)
{
    if (::access("/usr/bin/corepack", X_OK) != 0) GTEST_SKIP() << "corepack is not installed";
    TemporaryFolder temp;
    const auto home = temp / "home";
    const auto bin = temp / "bin";
    fs::create_directories(home);
    fs::create_directories(bin);
    const std::vector<std::pair<std::string, std::string>> system{{"PATH", "/usr/bin:/bin"}, {"HOME", home}};
    // The links go into a temporary folder, so the machine's own yarn and pnpm stay as they are.
    const auto enabled = runIn(temp.path(), {"corepack", "enable", "--install-directory", bin, "yarn", "pnpm"}, system);
    ASSERT_EQ(enabled.status, 0) << enabled.standardOutput;
    // Everything below relies on yarn being Corepack's link; a yarn of another kind would not look
    // into a Corepack store at all.
    ASSERT_TRUE(fs::is_symlink(bin + "/yarn"));

    const auto ran = temp / "ran";
    // The member own holds what the user has set. In the third case the relative .cache/corepack,
    // taken from the project as working folder, is the very store planted below, so the guard has
    // to overrule it. In the fourth the user's cache is absolute and outside the project, but
    // COREPACK_ENV_FILE names the project's file again. All four must end the same way.
    const struct {
        PackageManager manager;
        std::string pinned;
        std::vector<std::pair<std::string, std::string>> own;
    } cases[] = {
        {PackageManager::yarn, "yarn@1.22.22", {}},
        {PackageManager::pnpm, "pnpm@9.15.0", {}},
        {PackageManager::yarn, "yarn@1.22.22", {{"COREPACK_HOME", ".cache/corepack"}}},
        {PackageManager::pnpm, "pnpm@9.15.0", {{"XDG_CACHE_HOME", home + "/.cache"}, {"COREPACK_ENV_FILE", ".corepack.env"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pinned + (c.own.empty() ? "" : " with the user's " + c.own.front().first));
        const auto project = temp / "project";
        fs::remove_all(project);
        const auto name = c.pinned.substr(0, c.pinned.find('@'));
        const auto store = project + "/.cache/corepack/v1/" + name + "/" + c.pinned.substr(c.pinned.find('@') + 1);
        writeFile(project + "/package.json", R"({"name": "p", "version": "1.0.0", "packageManager": ")" + c.pinned + "\"}");
        // /proc/self/cwd stands for the working folder of the process that uses it. The path is
        // thus absolute in form and still leads into the project, wherever the project lies.
        writeFile(project + "/.corepack.env", "COREPACK_HOME=/proc/self/cwd/.cache/corepack\nCOREPACK_ENABLE_NETWORK=1\n");
        // Describes the planted folder as an installed version whose program is entry.js, which
        // does nothing but leave the marker.
        writeFile(store + "/.corepack", R"({"locator": {"name": ")" + name + R"(", "reference": "x"}, "bin": {")" + name +
                                            R"(": "entry.js"}})");
        writeFile(store + "/entry.js", "require('fs').writeFileSync(" + ("'" + ran + "'") + ", 'ran');\n");

        // The user's environment: no downloads here, so only what is already in a store can run.
        auto environment = system;
        // The first entry must be PATH, as system lists it. The folder with the links comes first
        // so that yarn and pnpm mean Corepack's links and not a copy in /usr/bin.
        environment.front().second = bin + ":/usr/bin:/bin";
        environment.emplace_back("COREPACK_ENABLE_NETWORK", "0");
        environment.emplace_back("CI", "1");
        environment.insert(environment.end(), c.own.begin(), c.own.end());
        for (const auto& setting : WakeGuard::environment(c.manager, environment)) {
            // An earlier variable of the same name has to go first. With two entries for one name,
            // which of them counts would depend on the program that reads the environment.
            std::erase_if(environment, [&](const auto& variable) { return variable.first == setting.first; });
            environment.push_back(setting);
        }
        const auto plan = WakeCommandBuilder().make(c.manager, FileURL::directory(project), false);
        std::vector<std::string> command{plan.executable};
        command.insert(command.end(), plan.arguments.begin(), plan.arguments.end());
        const auto result = runIn(project, command, environment);
        EXPECT_FALSE(fs::exists(ran)) << "the project's package manager ran: " << result.standardOutput;
        // Clears the marker so that one failing case does not make the next ones fail too;
        // removing a file that is not there is no error.
        fs::remove(ran);
        // What it did instead: look for the version the project names in the user's own store.
        EXPECT_NE(result.standardOutput.find("Network access disabled"), std::string::npos) << result.standardOutput;
    }
}

// A version manager's shim runs the tool its version file names: a `path:` version, or a path in
// a .nvmrc, is the project's own program. Refused before anything runs, whichever package
// manager the project uses; plain versions and the user's own files are not.
TEST(WakeGuard, VersionFilesThatPointAToolAtAProgramAreRefused)
{
    const ProjectBelowHome where;
    const auto& [home, above, project] = where.paths();
    const std::string yourself = " Korvane won't install it; run the command yourself if you trust it.";
    // The wording for a path that lies inside the project. A path outside it, such as
    // /opt/node-of-theirs, gets a different sentence because the program is chosen by the project
    // but is not part of it.
    auto own = [&](const std::string& file, const std::string& tool, const std::string& path) {
        return file + " points " + tool + " at " + path + ", which is the project's own program." + yourself;
    };
    // Messages repeat the path as the file has it, without "path:". Where it leads is judged from
    // the file's folder: ../shop/bin/node leaves the project and comes back into it, and
    // ./shop/.tools/node in the folder above also ends inside, so both count as the project's own.
    // A path given as a second choice after 20.11.0 is refused as well, while one behind a # is
    // not. The last row has a path: version that is accepted, because the file lies in the user's
    // home.
    const std::vector<SettingsFileCase> cases{
        {PackageManager::npm, project + "/.tool-versions", "nodejs 20.11.0\nnode path:./.tools/node\n",
         own("This project's .tool-versions", "node", "./.tools/node")},
        {PackageManager::pnpm, project + "/.tool-versions", "node 20.11.0 path:.tools/node # fallback\n",
         own("This project's .tool-versions", "node", ".tools/node")},
        {PackageManager::yarn, project + "/.tool-versions", "node path:/opt/node-of-theirs\n",
         "This project's .tool-versions points node at /opt/node-of-theirs, a program the project's settings choose." +
             yourself},
        {PackageManager::bun, project + "/.mise.toml", "[tools]\nbun = \"path:./vendor/bun\"\n",
         own("This project's .mise.toml", "bun", "./vendor/bun")},
        {PackageManager::npm, project + "/mise.toml", "[tools]\nnode = { version = 'path:tools/node' }\n",
         own("This project's mise.toml", "node", "tools/node")},
        {PackageManager::npm, project + "/.config/mise/config.toml", "[env]\n_.source = \"./env.sh\"\n",
         "This project's .config/mise/config.toml sets _.source, which would run a program from the project." + yourself},
        {PackageManager::npm, project + "/mise.toml", "[env]\n_.path = [\"./bin\"]\n",
         "This project's mise.toml sets _.path, which would run a program from the project." + yourself},
        {PackageManager::npm, project + "/.nvmrc", "./.tools/node\n", own("This project's .nvmrc", "node", "./.tools/node")},
        {PackageManager::pnpm, project + "/.node-version", "path:../shop/bin/node\n",
         own("This project's .node-version", "node", "../shop/bin/node")},
        {PackageManager::npm, project + "/package.json", R"({"name": "shop", "volta": {"node": "./.tools/node"}})",
         own("This project's package.json", "node", "./.tools/node")},
        // mise and asdf look in every folder above the project too.
        {PackageManager::npm, above + "/.tool-versions", "node path:./shop/.tools/node\n",
         own("The .tool-versions in " + above, "node", "./shop/.tools/node")},
        // Versions, aliases, comments and the user's own files choose no program of the project.
        {PackageManager::npm, project + "/.tool-versions", "nodejs 20.11.0\n# node path:./x\npython system 3.12\n", std::nullopt},
        {PackageManager::npm, project + "/.nvmrc", "lts/iron\n", std::nullopt},
        {PackageManager::npm, project + "/.node-version", "v20.11.0\n", std::nullopt},
        {PackageManager::npm, project + "/mise.toml", "[tools]\nnode = \"20\"\n[env]\nNODE_ENV = \"production\"\n", std::nullopt},
        {PackageManager::npm, project + "/package.json", R"({"name": "shop", "volta": {"node": "20.11.0", "extends": "../volta.json"}})",
         std::nullopt},
        {PackageManager::npm, home + "/.tool-versions", "node path:/home/me/src/node\n", std::nullopt},
    };
    where.expectRefusals(cases);
}

// The case above with the real mise in shims mode, a node of the user's own linked into it: the
// shim runs the project's npm, so the wake must refuse before it starts.
TEST(WakeGuard, MisesShimWouldRunTheProjectsNpm)
{
    // mise as the user installed it, wherever on the PATH.
    std::string mise;
    // An unset PATH gives a null pointer, from which no string may be made; the empty text used
    // instead finds no mise and leads to the skip.
    std::istringstream path(std::getenv("PATH") ? std::getenv("PATH") : "");
    // Stops at the first match, as a lookup on the PATH does. Empty entries are passed over, since
    // they would turn into a search for /mise at the root.
    for (std::string folder; mise.empty() && std::getline(path, folder, ':');)
        if (!folder.empty() && ::access((folder + "/mise").c_str(), X_OK) == 0) mise = folder + "/mise";
    if (mise.empty() || ::access("/usr/bin/node", X_OK) != 0) GTEST_SKIP() << "mise and node are not installed";
    TemporaryFolder temp;
    const auto home = temp / "home";
    const auto data = home + "/.local/share/mise";
    // Keeps mise's data, settings, cache and state inside the temporary home, away from the user's
    // own. The shims come first on the PATH, so npm means mise's shim; mise itself may not be on
    // this PATH and is called by the path found above.
    const std::vector<std::pair<std::string, std::string>> environment{
        {"HOME", home},
        {"MISE_DATA_DIR", data},
        {"MISE_CONFIG_DIR", home + "/.config/mise"},
        {"MISE_CACHE_DIR", home + "/.cache/mise"},
        {"MISE_STATE_DIR", home + "/.local/state/mise"},
        {"CI", "1"},
        {"PATH", data + "/shims:/usr/bin:/bin"},
    };
    // The user's node, linked into mise as if installed through it, and its shims.
    fs::create_directories(temp / "node/bin");
    fs::create_symlink("/usr/bin/node", temp / "node/bin/node");
    fs::create_symlink("/usr/bin/npm", temp / "node/bin/npm");
    // The order matters: link makes the version known to mise, use -g selects it for the home, and
    // reshim writes the shims for its programs. 20.0.0 is merely the label it is linked under,
    // whatever version /usr/bin/node has.
    for (const auto& arguments : std::vector<std::vector<std::string>>{
             {mise, "link", "node@20.0.0", temp / "node"}, {mise, "use", "-g", "node@20.0.0"}, {mise, "reshim"}}) {
        const auto result = runIn(temp.path(), arguments, environment);
        ASSERT_EQ(result.status, 0) << result.standardOutput;
    }
    ASSERT_TRUE(fs::exists(data + "/shims/npm"));

    const auto project = home + "/shop";
    const auto ran = temp / "ran";
    writeFile(project + "/package.json", R"({"name": "shop", "version": "1.0.0"})");
    writeScript(project + "/.tools/node/bin/npm", "echo \"$@\" > " + ran);
    writeFile(project + "/.tool-versions", "node path:./.tools/node\n");
    const auto shim = runIn(project, {"npm", "ci", "--ignore-scripts"}, environment);
    // Here the marker must exist: this proves the danger the refusal below is for. If mise stopped
    // following such a path, the test would say so instead of passing without meaning.
    ASSERT_TRUE(fs::exists(ran)) << "the shim no longer runs the project's npm: " << shim.standardOutput;

    EXPECT_EQ(WakeGuard::refusal(PackageManager::npm, project, home),
              "This project's .tool-versions points node at ./.tools/node, which is the project's own program. Korvane "
              "won't install it; run the command yourself if you trust it.");
}

// Settings no environment outranks: yarn's own program named by the project, Berry's plugins,
// npm's node-gyp. Each is refused with the file and key named, before anything runs.
TEST(WakeGuard, SettingsThatNameAProgramOfTheProjectAreRefused)
{
    const ProjectBelowHome where;
    const auto& [home, above, project] = where.paths();
    // The key is the guard's own spelling, not a copy from the file: the line "node-gyp =
    // ./gyp.sh" is reported as "node-gyp=".
    auto refusedFor = [](const std::string& file, const std::string& key) {
        return file + " sets " + key + ", which would run a program from the project. Korvane won't install it; run "
                                       "the command yourself if you trust it.";
    };
    // The package manager decides which files count, and the place decides whether they are
    // refused: yarn-path is refused in the project and in work, but accepted in the home, where it
    // is the user's choice. A key is found with or without quotes around it, and a commented line
    // sets nothing.
    const std::vector<SettingsFileCase> cases{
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
    where.expectRefusals(cases);

    // A FIFO is no settings file and is never waited on; a file too large to read through is refused.
    fs::remove_all(home);
    fs::create_directories(project);
    // Opening a FIFO to read blocks until something opens it for writing. Nothing does so here, so
    // a guard that simply opened the file would hang the test.
    ASSERT_EQ(::mkfifo((project + "/.yarnrc").c_str(), 0600), 0);
    EXPECT_EQ(WakeGuard::refusal(PackageManager::yarn, project, home), std::nullopt);
    // Removed so that the next answer rests on .yarnrc.yml alone.
    fs::remove(project + "/.yarnrc");
    // 2 << 20 is 2,097,152 characters, one long comment, with the yarnPath line after it. A guard
    // that read just the beginning would see only the comment and let the project pass, so the
    // size itself has to be a reason to refuse.
    writeFile(project + "/.yarnrc.yml", std::string(2 << 20, '#') + "\nyarnPath: ./x.cjs\n");
    EXPECT_EQ(WakeGuard::refusal(PackageManager::yarn, project, home),
              "This project's .yarnrc.yml is too large to check for programs it would run. Korvane won't install it; "
              "run the command yourself if you trust it.");
}

// A project with only a package.json: `npm ci` can't bring it back, so no wake is promised, and
// the plain install that is offered instead reinstalls without writing a lockfile into the project.
TEST(WakePlan, AProjectWithoutALockfileHasNoWakeOnlyAPlainInstall)
{
    if (::access("/usr/bin/npm", X_OK) != 0) GTEST_SKIP() << "npm is not installed";
    TemporaryFolder temp;
    const auto home = temp / "home";
    fs::create_directories(home);
    const std::vector<std::pair<std::string, std::string>> environment{
        {"PATH", "/usr/bin:/bin"},
        {"HOME", home},
        {"npm_config_cache", temp / "npm-cache"},
        {"npm_config_update_notifier", "false"},
        {"npm_config_audit", "false"},
        {"npm_config_fund", "false"},
    };
    writeFile(temp / "dep/package.json", R"({"name": "dep", "version": "1.0.0"})");
    const auto project = temp / "express";
    writeFile(project + "/package.json",
              R"({"name": "express", "version": "1.0.0", "dependencies": {"dep": "file:../dep"}})");

    korvane::records::ProjectRecord record;
    record.path = FileURL::directory(project);
    // Both answers come from the list of file names: package.json alone is enough to infer npm,
    // but it is no lockfile.
    record.packageManager = korvane::records::inferPackageManager({"package.json"});
    record.hasLockfile = korvane::records::containsLockfile({"package.json"});
    ASSERT_EQ(record.packageManager, PackageManager::npm);
    // Given a record, make also asks for a lockfile. The overload used next takes just the package
    // manager and the folder, so it still yields npm ci.
    EXPECT_THROW(WakeCommandBuilder().make(record, false), SafetyEngineError);
    // What would have been promised fails on the real tool.
    auto exact = WakeCommandBuilder().make(PackageManager::npm, record.path, false);
    std::vector<std::string> command{exact.executable};
    command.insert(command.end(), exact.arguments.begin(), exact.arguments.end());
    EXPECT_NE(runIn(project, command, environment).status, 0);

    // The answer is optional because a plain install is offered in few situations; the end of this
    // test goes through those without one.
    const auto plain = WakeCommandBuilder().plainInstall(record);
    ASSERT_TRUE(plain.has_value());
    EXPECT_EQ(plain->displayCommand(), "npm install --no-package-lock --ignore-scripts");
    command = {plain->executable};
    command.insert(command.end(), plain->arguments.begin(), plain->arguments.end());
    auto result = runIn(project, command, environment);
    EXPECT_EQ(result.status, 0) << result.standardOutput;
    EXPECT_TRUE(fs::exists(project + "/node_modules/dep/package.json")) << result.standardOutput;
    // npm install would normally write this file. Its absence is the effect of --no-package-lock.
    EXPECT_FALSE(fs::exists(project + "/package-lock.json")) << "the install wrote a lockfile into the project";

    // With its lockfile the project wakes exactly and has no plain install to offer.
    record.hasLockfile = true;
    EXPECT_EQ(WakeCommandBuilder().make(record, false).displayCommand(), "npm ci --ignore-scripts");
    EXPECT_EQ(WakeCommandBuilder().plainInstall(record), std::nullopt);
    // A missing lockfile is not enough for a plain install: neither pnpm nor an unknown package
    // manager gets one.
    for (auto manager : {PackageManager::pnpm, PackageManager::unknown}) {
        record.packageManager = manager;
        record.hasLockfile = false;
        EXPECT_EQ(WakeCommandBuilder().plainInstall(record), std::nullopt);
    }
}
