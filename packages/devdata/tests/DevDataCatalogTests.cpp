/*
 * Pins the built-in table of developer-data targets to literal expectations: ids, cleaning kinds,
 * commands, trash rules, texts, folders and environment overrides. Small helpers turn catalog
 * entries into plain strings or a reference, so a failure prints readable ids and commands. Some
 * tests look targets up by id and compare rows, while others walk the whole list for rules that
 * must hold throughout. Lists of ids are compared in catalog order, so moving a target past
 * another one in the same list fails here too. The last test needs no catalog: it builds cleaning
 * values by hand and checks which commands a level yields.
 */
#include "korvane/devdata/DevDataCatalog.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace korvane::devdata;

namespace {

// Keeps the order of the commands, so comparing the result also checks the sequence, which matters
// for the Docker lists.
std::vector<std::string> displays(const std::vector<ToolCommand>& commands)
{
    std::vector<std::string> out;
    for (const auto& c : commands) out.push_back(c.display());
    return out;
}

// Takes a plain function pointer, so the lambdas passed in can't capture anything. The ids come
// back in catalog order.
std::vector<std::string> idsWhere(bool (*test)(const DevDataTarget&))
{
    std::vector<std::string> out;
    for (const auto& t : DevDataCatalog::targets())
        if (test(t)) out.push_back(t.id);
    return out;
}

// Throws on an unknown id, so a mistyped id in a table fails its test with the id in the message
// and not with a null dereference. The reference points into the catalog's own list, as the
// address check on xcode-archives shows.
const DevDataTarget& target(const std::string& id)
{
    const auto* t = DevDataCatalog::target(id);
    if (!t) throw std::runtime_error("no target " + id);
    return *t;
}

} // namespace

TEST(DevDataCatalog, IdsAreUniqueAndLookedUpExactly)
{
    const auto& targets = DevDataCatalog::targets();
    // An assertion and not an expectation, because the index 15 below must exist. A new target has
    // to raise this count.
    ASSERT_EQ(targets.size(), 55u);
    std::set<std::string> ids;
    // insert() reports false in its second member when the id is already in the set, so a
    // duplicate is named in the failure.
    for (const auto& t : targets) EXPECT_TRUE(ids.insert(t.id).second) << t.id;
    // Compares addresses, not values: the lookup must hand out the entry in the list itself. It
    // also fixes the position of xcode-archives.
    EXPECT_EQ(&target("xcode-archives"), &targets[15]);
    EXPECT_EQ(targets.front().id, "uv");
    EXPECT_EQ(targets.back().id, "slack-cache");
    // Lookup takes the whole id in its exact case. "UV" differs from "uv" only in case and finds
    // nothing, and an empty id gives null as well.
    EXPECT_EQ(DevDataCatalog::target("Xcode"), nullptr);
    EXPECT_EQ(DevDataCatalog::target("UV"), nullptr);
    EXPECT_EQ(DevDataCatalog::target(""), nullptr);
    // A second call must return the same list object, so references taken from an earlier call
    // still refer to the current entries.
    EXPECT_EQ(&DevDataCatalog::targets(), &targets);
}

TEST(DevDataCatalog, CleaningSplitsAndAutomation)
{
    // The three kinds of cleaning split the catalog without a gap: 14 targets with tool commands,
    // 22 with a trash rule and 19 that are only shown make the 55 counted above. A target that
    // changes kind has to move between these expectations.
    EXPECT_EQ(idsWhere([](const DevDataTarget& t) { return t.cleaning.toolCommandLists() != nullptr; }),
              (std::vector<std::string>{"uv", "npm", "pnpm", "yarn", "bun", "pip", "homebrew", "go", "cocoapods",
                                        "swiftpm", "xcode-simulators", "simulator-runtimes", "orbstack",
                                        "docker-desktop"}));
    EXPECT_EQ(idsWhere([](const DevDataTarget& t) { return t.cleaning.trashRule() != nullptr; }).size(), 22u);
    EXPECT_EQ(idsWhere([](const DevDataTarget& t) { return t.cleaning.isInformational(); }),
              (std::vector<std::string>{"nvm", "volta", "pyenv", "rustup", "ollama", "claude-projects", "gemini",
                                        "hermes", "claude-desktop-vm", "claude-agent-sessions", "codex-runtimes",
                                        "uv-python", "uv-tools", "android-sdk", "android-avd", "unsloth",
                                        "codex-generated-images", "superpowers-worktrees", "opencode"}));
    // The automatable targets are drawn from those with tool commands, and the seven here have a
    // prune command. Having one isn't enough, though: xcode-simulators has a prune command and is
    // absent.
    EXPECT_EQ(idsWhere([](const DevDataTarget& t) { return t.automatable; }),
              (std::vector<std::string>{"uv", "npm", "pnpm", "homebrew", "go", "orbstack", "docker-desktop"}));
    // A probe goes with tool-command cleaning here, even for simulator-runtimes, whose two command
    // lists are empty.
    EXPECT_EQ(idsWhere([](const DevDataTarget& t) { return t.probe.has_value(); }),
              (std::vector<std::string>{"simulator-runtimes", "orbstack", "docker-desktop"}));
}

TEST(DevDataCatalog, ToolCommandsOfEachLevel)
{
    using Lists = std::pair<std::vector<std::string>, std::vector<std::string>>;
    // Images before build cache: the layers BuildKit keeps of a removed image go with the prune after it.
    const std::vector<std::string> dockerPrune{"docker image prune -f", "docker builder prune -f"};
    // Same order as the prune list, images first. The added -a widens both steps from dangling or
    // unused leftovers to whatever isn't in use.
    const std::vector<std::string> dockerFull{"docker image prune -a -f", "docker builder prune -a -f"};
    // In each pair the first list is the prune level and the second the full one. An empty list
    // means the level has no command: pnpm can only prune, pip can only be cleaned in full.
    // simulator-runtimes has neither, yet its lists must exist and be empty, not null.
    const std::map<std::string, Lists> expected{
        {"uv", {{"uv cache prune"}, {"uv cache clean"}}},
        {"npm", {{"npm cache verify"}, {"npm cache clean --force"}}},
        {"pnpm", {{"pnpm store prune"}, {}}},
        {"yarn", {{}, {"yarn cache clean"}}},
        {"bun", {{}, {"bun pm cache rm"}}},
        {"pip", {{}, {"python3 -m pip cache purge"}}},
        {"homebrew", {{"brew cleanup"}, {"brew cleanup --prune=all"}}},
        {"go", {{"go clean -cache"}, {"go clean -modcache"}}},
        {"cocoapods", {{}, {"pod cache clean --all"}}},
        {"swiftpm", {{}, {"swift package purge-cache"}}},
        {"xcode-simulators", {{"xcrun simctl delete unavailable"}, {}}},
        {"simulator-runtimes", {{}, {}}},
        {"orbstack", {dockerPrune, dockerFull}},
        {"docker-desktop", {dockerPrune, dockerFull}},
    };
    for (const auto& [id, lists] : expected) {
        const auto* commands = target(id).cleaning.toolCommandLists();
        // Stops the test before the pointer is dereferenced if a target has changed to another
        // kind of cleaning.
        ASSERT_NE(commands, nullptr) << id;
        EXPECT_EQ(displays(commands->prune), lists.first) << id;
        EXPECT_EQ(displays(commands->full), lists.second) << id;
        // A prune command names its program without a folder, so the search path given to the
        // runner decides which file is started. A slash would tie it to one place.
        for (const auto& c : commands->prune) EXPECT_EQ(c.executable.find('/'), std::string::npos) << id;
    }
    // Both container apps are driven by the same docker program, so they share one cleaning value
    // and must not drift apart.
    EXPECT_EQ(target("orbstack").cleaning, DevDataCatalog::dockerCleaning());
    EXPECT_EQ(target("docker-desktop").cleaning, DevDataCatalog::dockerCleaning());
    // display() joins the words with spaces and can't tell "-m pip" as one argument from "-m" and
    // "pip" as two. Checking the vector proves the split.
    EXPECT_EQ(target("pip").cleaning.toolCommandLists()->full.front().arguments,
              (std::vector<std::string>{"-m", "pip", "cache", "purge"}));
}

TEST(DevDataCatalog, TrashRules)
{
    // One row for each of the 22 targets with a trash rule. As an example, xcode-archives has 180
    // days and keeps 1, which matches its text: only archives older than 180 days are suggested
    // and the newest stays. playwright sets newestPerName, so its keepNewest of 1 counts per
    // browser and not for the whole folder.
    struct Row {
        const char* id;
        int depth, olderThanDays, keepNewest;
        bool newestPerName, allowsEverything;
    } rows[] = {
        {"npx", 1, 30, 0, false, true},
        {"cargo", 1, 0, 0, false, false},
        {"gradle", 1, 0, 0, false, false},
        {"maven", 1, 0, 0, false, false},
        {"xcode-deriveddata", 1, 14, 0, false, true},
        {"xcode-archives", 2, 180, 1, false, false},
        {"xcode-devicesupport", 1, 0, 1, false, true},
        {"playwright", 1, 0, 1, true, true},
        {"puppeteer", 1, 0, 0, false, false},
        {"huggingface", 2, 30, 0, false, true},
        {"whisper", 1, 0, 0, false, false},
        {"torch", 1, 0, 0, false, false},
        {"codex-sessions", 3, 30, 0, false, false},
        {"antigravity-recordings", 1, 14, 0, false, true},
        {"vscode-cache", 1, 0, 0, false, false},
        {"cursor-cache", 1, 0, 0, false, false},
        {"node-gyp", 1, 0, 1, false, true},
        {"u2net", 1, 0, 0, false, true},
        {"bark", 1, 0, 0, false, true},
        {"chrome-cache", 1, 0, 0, false, true},
        {"claude-desktop-cache", 1, 0, 0, false, true},
        {"slack-cache", 1, 0, 0, false, true},
    };
    for (const auto& r : rows) {
        const auto* rule = target(r.id).cleaning.trashRule();
        ASSERT_NE(rule, nullptr) << r.id;
        // The constructor takes three integers and then two booleans by position, so two swapped
        // numbers still compile. The row fields are declared in the same order to keep the
        // comparison easy to follow.
        EXPECT_EQ(*rule, DevDataTrashRule(r.depth, r.olderThanDays, r.keepNewest, r.newestPerName,
                                          r.allowsEverything))
            << r.id;
    }
}

TEST(DevDataCatalog, TextsWordForWord)
{
    // A sample of targets compared word for word, so an edit to one of these texts must be made
    // here as well. The loop after it checks the remaining targets for general rules only.
    struct Row {
        const char* id;
        const char* name;
        const char* summary;
        const char* whySafe;
        const char* restore;
    } rows[] = {
        {"npx", "npx packages", "Tools npx downloaded to run once — create-* starters, MCP servers, CLIs.",
         "Only packages npx downloaded more than 30 days ago are suggested; npx downloads them again the next time "
         "they're run.",
         "Run the tool again with npx; it downloads what it needs."},
        {"npm", "npm cache", "Packages npm downloaded for installs.",
         "It's a download cache; `npm cache verify` removes what nothing needs.",
         "Everything in it downloads again the next time a project needs it."},
        {"xcode-archives", "Xcode archives", "App archives from Product → Archive, with their debug symbols.",
         "Only archives older than 180 days are suggested, and the newest always stays. Keep the ones you need to "
         "symbolicate crash reports.",
         "Put Back from the Trash."},
        {"simulator-runtimes", "Simulator runtimes",
         "The iOS, watchOS, tvOS and visionOS systems simulators run on, each several gigabytes.",
         "Keeping what's in use keeps the newest runtime of each platform and any runtime a simulator uses.",
         "Xcode → Settings → Components downloads a runtime again."},
        {"claude-projects", "Claude Code transcripts", "Conversation logs Claude Code keeps per project.",
         "Claude Code deletes transcripts older than its cleanupPeriodDays setting (30 days by default) itself, and "
         "each folder also holds its memory, so Korvane only shows the size.",
         "—"},
        {"codex-generated-images", "Codex generated images", "Images Codex generated in past sessions.",
         "They're things you made, so Korvane only shows their size. Keep the ones you want, then delete the folder "
         "in your file manager.",
         "—"},
        {"playwright", "Playwright browsers", "Browser builds Playwright downloaded, one folder per revision.",
         "The newest revision of each browser is kept; older ones are left over from upgrades.",
         "`npx playwright install` downloads the revision your project needs."},
        {"gemini", "Gemini & Antigravity", "Gemini CLI and Antigravity data: settings, history and browser profiles.",
         "It holds your settings and history, so Korvane only shows its size.", "—"},
        {"slack-cache", "Slack caches", "Images, files and code Slack cached.",
         "Caches Slack downloads again; messages live in Slack. Quit Slack first.", "Slack recreates them on launch."},
    };
    for (const auto& r : rows) {
        const auto& t = target(r.id);
        EXPECT_EQ(t.name, r.name);
        EXPECT_EQ(t.summary, r.summary);
        EXPECT_EQ(t.whySafe, r.whySafe);
        EXPECT_EQ(t.restore, r.restore);
    }
    for (const auto& t : DevDataCatalog::targets()) {
        // Compares two booleans, so the rule holds both ways: a dash as the restore text appears
        // on a target exactly when it is informational. gemini has the dash and is only shown; npm
        // can be cleaned and must say how to get its data back.
        EXPECT_EQ(t.restore == "—", t.cleaning.isInformational()) << t.id;
        // Pointers to the four strings let one loop check them without copying.
        for (const auto* text : {&t.name, &t.summary, &t.whySafe, &t.restore}) {
            EXPECT_FALSE(text->empty()) << t.id;
            // Straight apostrophes only; no word that names a macOS service.
            EXPECT_EQ(text->find("\u2019"), std::string::npos) << t.id;
            EXPECT_EQ(text->find("Finder"), std::string::npos) << t.id;
            // The search is case-sensitive and matches inside words: "macOS" would pass, but
            // "Machine" at the start of a sentence would fail.
            EXPECT_EQ(text->find("Mac"), std::string::npos) << t.id;
        }
    }
}

TEST(DevDataCatalog, GuardsAndOverrides)
{
    EXPECT_EQ(target("uv").inUseProcesses, (std::vector<std::string>{"uv", "uvx"}));
    // The name contains a space, so a process name has to be kept whole and not split into words.
    EXPECT_EQ(target("chrome-cache").inUseProcesses, (std::vector<std::string>{"Google Chrome"}));
    EXPECT_EQ(target("android-avd").inUseProcesses, (std::vector<std::string>{"emulator", "qemu-system-aarch64"}));
    EXPECT_TRUE(target("npx").inUseProcesses.empty());
    // Collects the overrides from the whole catalog and compares them as one map, so a missing
    // variable, a wrong one and an unexpected one all fail.
    std::map<std::string, std::string> overrides;
    for (const auto& t : DevDataCatalog::targets())
        if (t.environmentOverride) overrides[t.id] = *t.environmentOverride;
    EXPECT_EQ(overrides, (std::map<std::string, std::string>{{"uv", "UV_CACHE_DIR"},
                                                              {"bun", "BUN_INSTALL_CACHE_DIR"},
                                                              {"pip", "PIP_CACHE_DIR"},
                                                              {"gradle", "GRADLE_USER_HOME"},
                                                              {"rustup", "RUSTUP_HOME"},
                                                              {"huggingface", "HF_HOME"},
                                                              {"ollama", "OLLAMA_MODELS"},
                                                              {"android-sdk", "ANDROID_HOME"}}));
}

TEST(DevDataCatalog, LinuxFolders)
{
    // Expected folders on Linux. An empty list is a valid answer: xcode-deriveddata and cocoapods
    // stay in the catalog but have no folder to look at on this platform.
    struct Row {
        const char* id;
        std::vector<std::string> paths;
    } rows[] = {
        {"uv", {".cache/uv"}},
        {"npm", {".npm/_cacache"}},
        {"pnpm", {".local/share/pnpm/store"}},
        {"yarn", {".cache/yarn", ".yarn/berry/cache"}},
        {"pip", {".cache/pip"}},
        {"go", {"go/pkg/mod", ".cache/go-build"}},
        {"gradle", {".gradle/caches", ".gradle/wrapper/dists"}},
        {"playwright", {".cache/ms-playwright"}},
        {"huggingface", {".cache/huggingface"}},
        {"vscode-cache", {".config/Code/CachedData", ".config/Code/Cache", ".config/Code/CachedExtensionVSIXs"}},
        {"android-sdk", {"Android/Sdk"}},
        {"rustup", {".rustup/toolchains"}},
        {"chrome-cache", {".cache/google-chrome"}},
        {"xcode-deriveddata", {}},
        {"simulator-runtimes", {}},
        {"cocoapods", {}},
        {"orbstack", {}},
    };
    for (const auto& r : rows) EXPECT_EQ(target(r.id).paths, r.paths) << r.id;
    for (const auto& t : DevDataCatalog::targets())
        for (const auto& p : t.paths) {
            // Paths are relative, to be joined to a home folder. A leading slash would make one
            // absolute.
            EXPECT_NE(p.front(), '/') << t.id;
            // rfind() with position 0 can only match at the start, so this is a prefix test. It
            // catches a macOS folder left in the Linux list, while "Library/" deeper in a path
            // passes.
            EXPECT_NE(p.rfind("Library/", 0), 0u) << t.id << " " << p;
        }
    // The scanner keeps the recordings out of the walk of the folder that holds them.
    EXPECT_EQ(target("gemini").paths.front() + "/antigravity-ide/browser_recordings",
              target("antigravity-recordings").paths.front());
}

TEST(DevDataCatalog, CategoriesAndLevels)
{
    using korvane::records::allCases;
    using korvane::records::rawValue;
    // Rows stand in the order the enum must have, which the loop checks index by index.
    struct Row {
        DevDataCategory category;
        const char* raw;
        const char* name;
        const char* symbol;
    } rows[] = {
        {DevDataCategory::packageCaches, "packageCaches", "Package caches", "shippingbox"},
        {DevDataCategory::xcode, "xcode", "Xcode", "hammer"},
        {DevDataCategory::containers, "containers", "Containers", "cube"},
        {DevDataCategory::toolchains, "toolchains", "Toolchains", "wrench.and.screwdriver"},
        {DevDataCategory::testBrowsers, "testBrowsers", "Test browsers", "safari"},
        {DevDataCategory::mlModels, "mlModels", "AI models", "brain"},
        {DevDataCategory::agentData, "agentData", "AI agent data", "cpu"},
        {DevDataCategory::editors, "editors", "Editors", "chevron.left.forwardslash.chevron.right"},
        {DevDataCategory::appCaches, "appCaches", "Browser & app caches", "globe"},
    };
    auto cases = allCases<DevDataCategory>();
    // Must hold before the loop, which uses one index for both sequences.
    ASSERT_EQ(cases.size(), std::size(rows));
    for (std::size_t i = 0; i < cases.size(); ++i) {
        EXPECT_EQ(cases[i], rows[i].category);
        EXPECT_EQ(rawValue(rows[i].category), rows[i].raw);
        EXPECT_EQ(displayName(rows[i].category), rows[i].name);
        EXPECT_EQ(symbol(rows[i].category), rows[i].symbol);
        // The first case has no predecessor. For the others the order must rise strictly, so
        // sorting by category gives the order of this table.
        if (i > 0) {
            EXPECT_LT(cases[i - 1], cases[i]);
        }
    }
    EXPECT_EQ(title(DevDataCleanLevel::keepInUse), "Keep what's in use");
    EXPECT_EQ(title(DevDataCleanLevel::everything), "Clean everything");
    EXPECT_EQ(rawValue(DevDataCleanLevel::keepInUse), "keepInUse");
    EXPECT_EQ(rawValue(DevDataProbe::simulatorRuntimes), "simulatorRuntimes");
}

TEST(DevDataCleaning, CommandsOfALevel)
{
    ToolCommand prune{"npm", {"cache", "verify"}};
    ToolCommand full{"npm", {"cache", "clean", "--force"}};
    EXPECT_EQ(full.display(), "npm cache clean --force");
    // Without arguments there is no trailing space after the program name.
    EXPECT_EQ((ToolCommand{"brew", {}}).display(), "brew");

    auto both = DevDataCleaning::toolCommand(prune, full);
    EXPECT_EQ(both.commands(DevDataCleanLevel::keepInUse), std::vector<ToolCommand>{prune});
    EXPECT_EQ(both.commands(DevDataCleanLevel::everything), std::vector<ToolCommand>{full});
    // The gentler command is suggested first. The full one is suggested only when there is no
    // prune command, as the next group shows.
    EXPECT_EQ(both.suggestedCommand(), prune);

    // A missing prune command and an empty prune list are the same value, so callers needn't tell
    // them apart.
    auto fullOnly = DevDataCleaning::toolCommand(std::nullopt, full);
    EXPECT_EQ(fullOnly, DevDataCleaning::toolCommands({}, {full}));
    // A level without commands gives no value at all, not an empty list, so a caller has to check
    // before it runs anything.
    EXPECT_EQ(fullOnly.commands(DevDataCleanLevel::keepInUse), std::nullopt);
    EXPECT_EQ(fullOnly.suggestedCommand(), full);
    EXPECT_EQ(DevDataCleaning::toolCommands({}, {}).suggestedCommand(), std::nullopt);

    // The two other kinds have no commands at any level and aren't permanent. A tool command is,
    // since what it deletes doesn't pass through the Trash.
    for (const auto& other : {DevDataCleaning::trash(DevDataTrashRule(1, 0, 0, false, true)),
                              DevDataCleaning::informational()}) {
        EXPECT_EQ(other.commands(DevDataCleanLevel::everything), std::nullopt);
        EXPECT_EQ(other.suggestedCommand(), std::nullopt);
        EXPECT_FALSE(other.isPermanent());
    }
    EXPECT_TRUE(fullOnly.isPermanent());
}
