/*
 * Builds the list of developer-data folders that can be measured or cleaned, then hands out
 * read-only access to it. A base list is written out in code, the paths of the entries named by
 * linux_platform::folders() are replaced, and the result is kept in a function-local static.
 * Lookups by id scan that same vector, so the pointers they return stay good as long as the static
 * lives. The Docker cleaning rule sits in a static of its own, because building the list reads it.
 * An entry's texts describe its cleaning rule to the user, so rule and text have to change
 * together.
 */
#include "korvane/devdata/DevDataCatalog.hpp"
#include "korvane/devdata/LinuxPlatformTable.hpp"

#include <algorithm>

namespace korvane::devdata {

namespace {

using C = DevDataCategory;

// Keeps the executable and its arguments as separate words, so the callers write one vector
// element per argument. `--prune=all` is therefore one element, while `-a` and `-f` are two. A
// tool reached through another program puts that program first: the pip entry has `python3` as its
// executable and `-m`, `pip`, `cache`, `purge` as its four arguments.
ToolCommand command(std::string executable, std::vector<std::string> arguments)
{
    // Both parameters were taken by value, so they are moved on here; neither may be read after
    // this line.
    return ToolCommand{std::move(executable), std::move(arguments)};
}

// Shorthand for the rule of entries that go to the Trash instead of through a tool. The arguments
// are positional, and three ints followed by two bools compile in a wrong order too, so check them
// one by one. For Xcode archives, trash(2, 180, 1, false, false) means depth 2, 180 days, one
// newest kept, not per name, and no permission to take everything. Several entries repeat the
// number of days in whySafe: npx has 30 in both places and DerivedData has 14, so changing only
// the rule would make the text untrue.
DevDataCleaning trash(int depth, int olderThanDays, int keepNewest, bool newestPerName, bool allowsEverything)
{
    // The qualification matters: inside this function a bare `trash` would find this five-argument
    // helper, not the factory of DevDataCleaning.
    return DevDataCleaning::trash(DevDataTrashRule(depth, olderThanDays, keepNewest, newestPerName, allowsEverything));
}

// Shared restore text for entries whose contents a tool can fetch again, whether they are cleaned
// by a command or moved to the Trash. Entries whose data is rebuilt instead of downloaded, such as
// DerivedData or the VS Code caches, carry their own sentence, because this one would promise the
// wrong thing.
constexpr const char* downloadsAgain = "Everything in it downloads again the next time a project needs it.";
// Fits only entries cleaned through trash(), since a tool's own command deletes without passing
// through the Trash. It is used for data no tool can download again: Xcode archives, Codex
// sessions and Antigravity recordings.
constexpr const char* putBack = "Put Back from the Trash.";
// Stands in the restore field of the entries that use the informational cleaning, and of no
// others. They are never cleaned from here, so there is nothing to bring back. An entry that gains
// a real cleaning rule needs a real restore text in the same change.
constexpr const char* none = "—";

// Writes out the base list, with paths relative to a root that isn't named here: `.cache/uv`,
// without a leading slash or tilde. Designated initializers must follow the order in which the
// fields are declared, so probe goes after inUseProcesses and before automatable; a field left out
// takes its default. Ids have to stay unique, because linuxCatalog() and DevDataCatalog::target()
// both stop at the first match and a second entry with the same id would never be reached. Paths
// may nest: `.gemini` contains the folder of antigravity-recordings, so adding up the sizes of all
// entries can count the same bytes twice.
std::vector<DevDataTarget> portableCatalog()
{
    // One value, copied into every entry that shows a size and offers no cleaning. These entries
    // hold things that can't simply be fetched again or taken away: settings, history, installed
    // toolchains, or files that depend on each other. Ollama is an example of the last kind, as
    // its models share files and removing one by hand could damage another. Where the tool has its
    // own way to remove a part, whySafe names it, as `nvm uninstall <version>` does.
    const auto info = DevDataCleaning::informational();
    // For entries cleaned by commands, the first slot holds the command that keeps what is in use
    // and the second the one that clears the cache. Either may be std::nullopt: `pnpm store prune`
    // has no second command, and yarn has no first. The entries marked automatable all have a
    // first command. Simulator runtimes pass two empty lists and name a probe instead.
    // GRADLE_USER_HOME and RUSTUP_HOME point at a tool's whole home, so those entries add
    // overrideSubfolders; UV_CACHE_DIR already names the cache itself and needs none.
    return {
        {.id = "uv", .name = "uv cache", .category = C::packageCaches, .paths = {".cache/uv"},
         .environmentOverride = "UV_CACHE_DIR", .summary = "Python packages and wheels downloaded by uv.",
         .cleaning = DevDataCleaning::collectingCommand(command("uv", {"cache", "prune"}), command("uv", {"cache", "clean"})),
         .whySafe = "It's a download cache. Pruning keeps what your environments still use.",
         .restore = downloadsAgain, .inUseProcesses = {"uv", "uvx"}, .automatable = true},
        {.id = "npm", .name = "npm cache", .category = C::packageCaches, .paths = {".npm/_cacache"},
         .summary = "Packages npm downloaded for installs.",
         .cleaning = DevDataCleaning::collectingCommand(command("npm", {"cache", "verify"}),
                                                  command("npm", {"cache", "clean", "--force"})),
         .whySafe = "It's a download cache; `npm cache verify` removes what nothing needs.",
         .restore = downloadsAgain, .inUseProcesses = {"npm", "npx"}, .automatable = true},
        {.id = "npx", .name = "npx packages", .category = C::packageCaches, .paths = {".npm/_npx"},
         .summary = "Tools npx downloaded to run once — create-* starters, MCP servers, CLIs.",
         .cleaning = trash(1, 30, 0, false, true),
         .whySafe = "Only packages npx downloaded more than 30 days ago are suggested; npx downloads them again "
                    "the next time they're run.",
         .restore = "Run the tool again with npx; it downloads what it needs."},
        {.id = "pnpm", .name = "pnpm store", .category = C::packageCaches, .paths = {"Library/pnpm/store"},
         .summary = "The content-addressed store pnpm links or clones into node_modules.",
         .cleaning = DevDataCleaning::collectingCommand(command("pnpm", {"store", "prune"}), std::nullopt),
         .whySafe = "Pruning removes only packages no project references.", .restore = downloadsAgain,
         .inUseProcesses = {"pnpm"}, .automatable = true},
        {.id = "yarn", .name = "Yarn cache", .category = C::packageCaches,
         .paths = {"Library/Caches/Yarn", ".yarn/berry/cache"}, .summary = "Package archives Yarn downloaded.",
         .cleaning = DevDataCleaning::toolCommand(std::nullopt, command("yarn", {"cache", "clean"})),
         .whySafe = "It's a download cache.", .restore = downloadsAgain, .inUseProcesses = {"yarn"}},
        {.id = "bun", .name = "Bun cache", .category = C::packageCaches, .paths = {".bun/install/cache"},
         .environmentOverride = "BUN_INSTALL_CACHE_DIR",
         .summary = "Packages Bun installs from (often cloned into node_modules).",
         .cleaning = DevDataCleaning::toolCommand(std::nullopt, command("bun", {"pm", "cache", "rm"})),
         .whySafe = "It's a download cache.", .restore = downloadsAgain, .inUseProcesses = {"bun"}},
        {.id = "pip", .name = "pip cache", .category = C::packageCaches, .paths = {"Library/Caches/pip"},
         .environmentOverride = "PIP_CACHE_DIR", .summary = "Wheels and downloads cached by pip.",
         .cleaning = DevDataCleaning::toolCommand(std::nullopt, command("python3", {"-m", "pip", "cache", "purge"})),
         .whySafe = "It's a download cache.", .restore = downloadsAgain, .inUseProcesses = {"pip", "pip3"}},
        {.id = "homebrew", .name = "Homebrew downloads", .category = C::packageCaches,
         .paths = {"Library/Caches/Homebrew"}, .summary = "Bottles and source archives Homebrew downloaded.",
         .cleaning = DevDataCleaning::collectingCommand(command("brew", {"cleanup"}),
                                                  command("brew", {"cleanup", "--prune=all"})),
         .whySafe = "Cleanup removes old downloads and outdated versions of installed formulae.",
         .restore = "Homebrew downloads again if it needs something.", .inUseProcesses = {"brew"},
         .automatable = true},
        {.id = "go", .name = "Go caches", .category = C::packageCaches,
         .paths = {"go/pkg/mod", "Library/Caches/go-build"}, .summary = "Go's module cache and build cache.",
         .cleaning = DevDataCleaning::collectingCommand(command("go", {"clean", "-cache"}),
                                                  command("go", {"clean", "-modcache"})),
         .whySafe = "Both are caches Go rebuilds or re-downloads.", .restore = downloadsAgain,
         .inUseProcesses = {"go", "gopls"}, .automatable = true},
        {.id = "cargo", .name = "Cargo registry", .category = C::packageCaches,
         .paths = {".cargo/registry", ".cargo/git"}, .summary = "Crates Cargo downloaded and unpacked.",
         .cleaning = trash(1, 0, 0, false, false),
         .whySafe = "Cargo re-downloads crates when a build needs them.", .restore = downloadsAgain,
         .inUseProcesses = {"cargo", "rustc", "rust-analyzer"}},
        {.id = "gradle", .name = "Gradle caches", .category = C::packageCaches,
         .paths = {".gradle/caches", ".gradle/wrapper/dists"}, .environmentOverride = "GRADLE_USER_HOME",
         .summary = "Dependencies and Gradle distributions.", .cleaning = trash(1, 0, 0, false, false),
         .whySafe = "Gradle re-downloads what a build needs.", .restore = downloadsAgain,
         .inUseProcesses = {"gradle"}, .overrideSubfolders = {"caches", "wrapper/dists"}},
        {.id = "maven", .name = "Maven repository", .category = C::packageCaches, .paths = {".m2/repository"},
         .summary = "Artifacts Maven downloaded.", .cleaning = trash(1, 0, 0, false, false),
         .whySafe = "Maven re-downloads what a build needs.", .restore = downloadsAgain,
         .inUseProcesses = {"mvn"}},
        {.id = "cocoapods", .name = "CocoaPods cache", .category = C::packageCaches,
         .paths = {"Library/Caches/CocoaPods"}, .summary = "Pod sources CocoaPods downloaded.",
         .cleaning = DevDataCleaning::toolCommand(std::nullopt, command("pod", {"cache", "clean", "--all"})),
         .whySafe = "It's a download cache.", .restore = downloadsAgain, .inUseProcesses = {"pod"}},
        {.id = "swiftpm", .name = "Swift Package Manager cache", .category = C::packageCaches,
         .paths = {"Library/Caches/org.swift.swiftpm"},
         .summary = "Package checkouts and artifacts SwiftPM shares between projects.",
         .cleaning = DevDataCleaning::toolCommand(std::nullopt, command("swift", {"package", "purge-cache"})),
         .whySafe = "It's a cache; packages resolve again on the next build.", .restore = downloadsAgain,
         .inUseProcesses = {"swift-build", "swift-package", "Xcode"}},
        {.id = "xcode-deriveddata", .name = "Xcode DerivedData", .category = C::xcode,
         .paths = {"Library/Developer/Xcode/DerivedData"},
         .summary = "Build products and indexes for every project Xcode opened.",
         .cleaning = trash(1, 14, 0, false, true),
         .whySafe = "Xcode rebuilds it. Keeping what's in use keeps projects built in the last 14 days; quit "
                    "Xcode first.",
         .restore = "Xcode rebuilds on the next build.", .inUseProcesses = {"Xcode", "xcodebuild"}},
        {.id = "xcode-archives", .name = "Xcode archives", .category = C::xcode,
         .paths = {"Library/Developer/Xcode/Archives"},
         .summary = "App archives from Product → Archive, with their debug symbols.",
         .cleaning = trash(2, 180, 1, false, false),
         .whySafe = "Only archives older than 180 days are suggested, and the newest always stays. Keep the ones "
                    "you need to symbolicate crash reports.",
         .restore = putBack, .inUseProcesses = {"Xcode"}},
        {.id = "xcode-devicesupport", .name = "Device support files", .category = C::xcode,
         .paths = {"Library/Developer/Xcode/iOS DeviceSupport", "Library/Developer/Xcode/watchOS DeviceSupport",
                   "Library/Developer/Xcode/tvOS DeviceSupport", "Library/Developer/Xcode/visionOS DeviceSupport"},
         .summary = "Symbols Xcode copied from each OS version of devices you connected.",
         .cleaning = trash(1, 0, 1, false, true),
         .whySafe = "Xcode copies them again when that device connects. The newest version for each kind of "
                    "device is kept.",
         .restore = "Connect the device; Xcode prepares it again.", .inUseProcesses = {"Xcode"}},
        {.id = "xcode-simulators", .name = "Simulators", .category = C::xcode,
         .paths = {"Library/Developer/CoreSimulator/Devices", "Library/Developer/CoreSimulator/Caches"},
         .summary = "Simulator devices and their caches.",
         .cleaning = DevDataCleaning::toolCommand(command("xcrun", {"simctl", "delete", "unavailable"}), std::nullopt),
         .whySafe = "Only simulators for runtimes that are no longer installed are removed.",
         .restore = "Create simulators again in Xcode.", .inUseProcesses = {"Simulator"}},
        {.id = "simulator-runtimes", .name = "Simulator runtimes", .category = C::xcode,
         .paths = {"Library/Developer/CoreSimulator"},
         .summary = "The iOS, watchOS, tvOS and visionOS systems simulators run on, each several gigabytes.",
         .cleaning = DevDataCleaning::toolCommands({}, {}),
         .whySafe = "Keeping what's in use keeps the newest runtime of each platform and any runtime a simulator "
                    "uses.",
         .restore = "Xcode → Settings → Components downloads a runtime again.", .inUseProcesses = {"Simulator"},
         .probe = DevDataProbe::simulatorRuntimes},
        {.id = "orbstack", .name = "OrbStack", .category = C::containers,
         .paths = {"Library/Group Containers/HUAQ24HBR6.dev.orbstack"},
         .summary = "The disk of OrbStack's Docker engine and Linux machines.",
         .cleaning = DevDataCatalog::dockerCleaning(),
         .whySafe = "Only build cache and images no container uses. Containers, volumes and Linux machines are "
                    "never touched.",
         .restore = "Images pull again, and builds rebuild their cache, when they're needed.",
         .probe = DevDataProbe::docker, .automatable = true},
        {.id = "docker-desktop", .name = "Docker Desktop", .category = C::containers,
         .paths = {"Library/Containers/com.docker.docker"}, .summary = "The disk of Docker Desktop's engine.",
         .cleaning = DevDataCatalog::dockerCleaning(),
         .whySafe = "Only build cache and images no container uses. Containers and volumes are never touched.",
         .restore = "Images pull again, and builds rebuild their cache, when they're needed.",
         .probe = DevDataProbe::docker, .automatable = true},
        {.id = "nvm", .name = "Node versions (nvm)", .category = C::toolchains, .paths = {".nvm/versions/node"},
         .summary = "Node.js versions installed with nvm.", .cleaning = info,
         .whySafe = "Removing a version your shell or a project uses would break it, so Korvane only shows its "
                    "size. Use `nvm uninstall <version>`.",
         .restore = none},
        {.id = "volta", .name = "Node versions (Volta)", .category = C::toolchains,
         .paths = {".volta/tools/image/node"}, .summary = "Node.js versions installed with Volta.", .cleaning = info,
         .whySafe = "Removing a version a project pins would break it, so Korvane only shows its size. Use `volta "
                    "uninstall`.",
         .restore = none},
        {.id = "pyenv", .name = "Python versions (pyenv)", .category = C::toolchains, .paths = {".pyenv/versions"},
         .summary = "Python versions installed with pyenv.", .cleaning = info,
         .whySafe = "Removing a version your shell or a project uses would break it, so Korvane only shows its "
                    "size. Use `pyenv uninstall <version>`.",
         .restore = none},
        {.id = "rustup", .name = "Rust toolchains", .category = C::toolchains, .paths = {".rustup/toolchains"},
         .environmentOverride = "RUSTUP_HOME", .summary = "Rust toolchains installed with rustup.", .cleaning = info,
         .whySafe = "Removing a toolchain a project pins would break it, so Korvane only shows its size. Use "
                    "`rustup toolchain uninstall <name>`.",
         .restore = none, .overrideSubfolders = {"toolchains"}},
        {.id = "playwright", .name = "Playwright browsers", .category = C::testBrowsers,
         .paths = {"Library/Caches/ms-playwright"},
         .summary = "Browser builds Playwright downloaded, one folder per revision.",
         .cleaning = trash(1, 0, 1, true, true),
         .whySafe = "The newest revision of each browser is kept; older ones are left over from upgrades.",
         .restore = "`npx playwright install` downloads the revision your project needs."},
        {.id = "puppeteer", .name = "Puppeteer browsers", .category = C::testBrowsers, .paths = {".cache/puppeteer"},
         .summary = "Chrome builds Puppeteer downloaded.", .cleaning = trash(1, 0, 0, false, false),
         .whySafe = "Puppeteer downloads the build it needs again.", .restore = downloadsAgain},
        {.id = "huggingface", .name = "Hugging Face models", .category = C::mlModels,
         .paths = {".cache/huggingface"}, .environmentOverride = "HF_HOME",
         .summary = "Models and datasets downloaded from the Hugging Face Hub.",
         .cleaning = trash(2, 30, 0, false, true),
         .whySafe = "Only models downloaded more than 30 days ago are suggested; each one downloads again when "
                    "needed.",
         .restore = "Put Back, or the library downloads it again."},
        {.id = "whisper", .name = "Whisper models", .category = C::mlModels, .paths = {".cache/whisper"},
         .summary = "Speech-recognition models downloaded by Whisper.", .cleaning = trash(1, 0, 0, false, false),
         .whySafe = "Whisper downloads a model again when it's used.", .restore = downloadsAgain},
        {.id = "torch", .name = "PyTorch hub", .category = C::mlModels, .paths = {".cache/torch"},
         .summary = "Model checkpoints downloaded by PyTorch.", .cleaning = trash(1, 0, 0, false, false),
         .whySafe = "PyTorch downloads checkpoints again when needed.", .restore = downloadsAgain},
        {.id = "ollama", .name = "Ollama models", .category = C::mlModels, .paths = {".ollama/models"},
         .environmentOverride = "OLLAMA_MODELS", .summary = "Local LLMs pulled with Ollama.", .cleaning = info,
         .whySafe = "Models share files, so Korvane can't remove one safely and only shows the size. Use `ollama "
                    "rm <model>`.",
         .restore = none, .inUseProcesses = {"ollama"}},
        {.id = "codex-sessions", .name = "Codex sessions", .category = C::agentData, .paths = {".codex/sessions"},
         .summary = "Transcripts of past Codex sessions.", .cleaning = trash(3, 30, 0, false, false),
         .whySafe = "Only sessions older than 30 days are suggested; they're history, not settings.",
         .restore = putBack},
        {.id = "claude-projects", .name = "Claude Code transcripts", .category = C::agentData,
         .paths = {".claude/projects"}, .summary = "Conversation logs Claude Code keeps per project.",
         .cleaning = info,
         .whySafe = "Claude Code deletes transcripts older than its cleanupPeriodDays setting (30 days by default) "
                    "itself, and each folder also holds its memory, so Korvane only shows the size.",
         .restore = none},
        {.id = "antigravity-recordings", .name = "Antigravity browser recordings", .category = C::agentData,
         .paths = {".gemini/antigravity-ide/browser_recordings"},
         .summary = "Screenshots Antigravity's browser agent saved, one folder per conversation.",
         .cleaning = trash(1, 14, 0, false, true),
         .whySafe = "Only recordings of conversations not touched in 14 days are suggested. They're screenshots of "
                    "past browser sessions, not code or settings.",
         .restore = putBack, .inUseProcesses = {"Antigravity"}},
        {.id = "gemini", .name = "Gemini & Antigravity", .category = C::agentData, .paths = {".gemini"},
         .summary = "Gemini CLI and Antigravity data: settings, history and browser profiles.", .cleaning = info,
         .whySafe = "It holds your settings and history, so Korvane only shows its size.", .restore = none},
        {.id = "hermes", .name = "Hermes", .category = C::agentData, .paths = {".hermes"},
         .summary = "Hermes agent profiles and state.", .cleaning = info,
         .whySafe = "It holds your agent profiles and state, so Korvane only shows its size.", .restore = none},
        {.id = "claude-desktop-vm", .name = "Claude desktop app VM", .category = C::agentData,
         .paths = {"Library/Application Support/Claude/vm_bundles"},
         .summary = "The virtual machine disk the Claude desktop app runs its agent features in.", .cleaning = info,
         .whySafe = "The Claude app owns and manages it, so Korvane only shows its size.", .restore = none},
        {.id = "claude-agent-sessions", .name = "Claude desktop agent sessions", .category = C::agentData,
         .paths = {"Library/Application Support/Claude/local-agent-mode-sessions"},
         .summary = "Files the Claude desktop app keeps for its agent sessions.", .cleaning = info,
         .whySafe = "The Claude app manages them, so Korvane only shows their size.", .restore = none},
        {.id = "codex-runtimes", .name = "Codex runtimes", .category = C::agentData,
         .paths = {".cache/codex-runtimes"}, .summary = "The runtime and plugins the Codex app runs agents with.",
         .cleaning = info, .whySafe = "Codex uses it to run agents, so Korvane only shows its size.",
         .restore = none},
        {.id = "vscode-cache", .name = "VS Code caches", .category = C::editors,
         .paths = {"Library/Application Support/Code/CachedData", "Library/Application Support/Code/Cache",
                   "Library/Application Support/Code/CachedExtensionVSIXs"},
         .summary = "Compiled code and extension downloads VS Code rebuilds.", .cleaning = trash(1, 0, 0, false, false),
         .whySafe = "VS Code rebuilds its caches. Quit it first.", .restore = "VS Code recreates them on launch.",
         .inUseProcesses = {"Code"}},
        {.id = "cursor-cache", .name = "Cursor caches", .category = C::editors,
         .paths = {"Library/Application Support/Cursor/CachedData", "Library/Application Support/Cursor/Cache",
                   "Library/Application Support/Cursor/CachedExtensionVSIXs"},
         .summary = "Compiled code and extension downloads Cursor rebuilds.", .cleaning = trash(1, 0, 0, false, false),
         .whySafe = "Cursor rebuilds its caches. Quit it first.", .restore = "Cursor recreates them on launch.",
         .inUseProcesses = {"Cursor"}},
        {.id = "node-gyp", .name = "node-gyp headers", .category = C::packageCaches,
         .paths = {"Library/Caches/node-gyp"},
         .summary = "Node.js headers node-gyp downloaded to build native modules, one folder per Node version.",
         .cleaning = trash(1, 0, 1, false, true),
         .whySafe = "The newest version's headers are kept; node-gyp downloads the others again when a native "
                    "module builds.",
         .restore = downloadsAgain},
        {.id = "uv-python", .name = "Python versions (uv)", .category = C::toolchains,
         .paths = {".local/share/uv/python"}, .summary = "Python interpreters uv downloaded for your environments.",
         .cleaning = info,
         .whySafe = "Removing an interpreter an environment uses would break it, so Korvane only shows its size. "
                    "Use `uv python uninstall <version>`.",
         .restore = none},
        {.id = "uv-tools", .name = "uv tools", .category = C::toolchains, .paths = {".local/share/uv/tools"},
         .summary = "Command-line tools installed with `uv tool install`, each in its own environment.",
         .cleaning = info,
         .whySafe = "They're tools you installed, so Korvane only shows their size. Use `uv tool uninstall <name>`.",
         .restore = none},
        {.id = "android-sdk", .name = "Android SDK", .category = C::toolchains, .paths = {"Library/Android/sdk"},
         .environmentOverride = "ANDROID_HOME",
         .summary = "Android platforms, build tools, emulator system images and NDKs.", .cleaning = info,
         .whySafe = "Builds need the parts they target, so Korvane only shows its size. Remove old system images "
                    "and NDKs in Android Studio → SDK Manager.",
         .restore = none, .inUseProcesses = {"studio", "emulator", "adb"}},
        {.id = "android-avd", .name = "Android emulators", .category = C::toolchains, .paths = {".android/avd"},
         .summary = "The disks of the Android emulators you created.", .cleaning = info,
         .whySafe = "Each emulator's disk holds the apps and data installed on it, so Korvane only shows the size. "
                    "Delete unused ones in Android Studio → Device Manager.",
         .restore = none, .inUseProcesses = {"emulator", "qemu-system-aarch64"}},
        {.id = "u2net", .name = "rembg models", .category = C::mlModels, .paths = {".u2net"},
         .summary = "Background-removal models rembg downloaded.", .cleaning = trash(1, 0, 0, false, true),
         .whySafe = "rembg downloads a model again the next time it's used.", .restore = downloadsAgain},
        {.id = "bark", .name = "Bark voice models", .category = C::mlModels, .paths = {".cache/bark"},
         .summary = "Text-to-speech models Bark downloaded.", .cleaning = trash(1, 0, 0, false, true),
         .whySafe = "Bark downloads its models again the next time it runs.", .restore = downloadsAgain},
        {.id = "unsloth", .name = "Unsloth", .category = C::mlModels, .paths = {".unsloth"},
         .summary = "Unsloth's models, fine-tuning runs and settings.", .cleaning = info,
         .whySafe = "It can hold models you trained, so Korvane only shows its size.", .restore = none},
        {.id = "codex-generated-images", .name = "Codex generated images", .category = C::agentData,
         .paths = {".codex/generated_images"}, .summary = "Images Codex generated in past sessions.",
         .cleaning = info,
         .whySafe = "They're things you made, so Korvane only shows their size. Keep the ones you want, then delete "
                    "the folder in " +
                    std::string(linux_platform::fileManagerPhrase) + ".",
         .restore = none},
        {.id = "superpowers-worktrees", .name = "Superpowers worktrees", .category = C::agentData,
         .paths = {".config/superpowers/worktrees"},
         .summary = "Git worktrees Superpowers created for Claude Code branches, with their dependencies.",
         .cleaning = info,
         .whySafe = "Worktrees can hold work that isn't committed, so they're cleaned from Worktrees after a Git "
                    "check, never from here. Add this folder in Worktrees to see each one.",
         .restore = none},
        {.id = "opencode", .name = "opencode", .category = C::agentData, .paths = {".local/share/opencode"},
         .summary = "opencode's sessions, snapshots and logs.", .cleaning = info,
         .whySafe = "It holds your session history, so Korvane only shows its size.", .restore = none},
        {.id = "chrome-cache", .name = "Chrome cache", .category = C::appCaches,
         .paths = {"Library/Caches/Google/Chrome"},
         .summary = "Web pages, images and scripts Chrome cached. Not your history, passwords or tabs.",
         .cleaning = trash(1, 0, 0, false, true),
         .whySafe = "It's a cache: Chrome downloads what a page needs again. Quit Chrome first.",
         .restore = "Chrome rebuilds it as you browse.", .inUseProcesses = {"Google Chrome"}},
        {.id = "claude-desktop-cache", .name = "Claude desktop app caches", .category = C::appCaches,
         .paths = {"Library/Application Support/Claude/Cache", "Library/Application Support/Claude/Code Cache",
                   "Library/Application Support/Claude/GPUCache"},
         .summary = "Web content and compiled code the Claude desktop app caches.",
         .cleaning = trash(1, 0, 0, false, true),
         .whySafe = "Caches the app rebuilds; your chats live online. Quit Claude first.",
         .restore = "The app recreates them on launch.", .inUseProcesses = {"Claude"}},
        {.id = "slack-cache", .name = "Slack caches", .category = C::appCaches,
         .paths = {"Library/Application Support/Slack/Cache", "Library/Application Support/Slack/Code Cache",
                   "Library/Application Support/Slack/Service Worker/CacheStorage"},
         .summary = "Images, files and code Slack cached.", .cleaning = trash(1, 0, 0, false, true),
         .whySafe = "Caches Slack downloads again; messages live in Slack. Quit Slack first.",
         .restore = "Slack recreates them on launch.", .inUseProcesses = {"Slack"}},
    };
}

// Adapts the base list by replacing paths and nothing else: names, texts, cleaning rules,
// environment overrides and guarded process names stay as portableCatalog() wrote them. No entry
// is added or removed either, so one that linux_platform::folders() doesn't mention, perhaps an
// Xcode one, remains in the result with its original `Library/...` paths.
std::vector<DevDataTarget> linuxCatalog()
{
    // A local, mutable list, because the catalog becomes const once DevDataCatalog::targets() has
    // stored it. All changes to entries have to happen before this function returns.
    auto targets = portableCatalog();
    // Entries are applied in order, and each one replaces what was there. If two of them carry the
    // same id, the later one's paths win; they aren't merged.
    for (const auto& entry : linux_platform::folders()) {
        // Ids are compared exactly, including case. The scan restarts for every platform entry,
        // which is cheap enough for a list of this size that is built once.
        auto target = std::find_if(targets.begin(), targets.end(), [&](const auto& t) { return t.id == entry.id; });
        // An id missing from the base list is skipped without a message, so a misspelled id in the
        // platform table shows up only as an entry that kept its old paths. assign() drops the old
        // paths instead of adding to them: an entry for `yarn` with one folder leaves one path,
        // not three. An entry with an empty path list would leave its target with no paths at all.
        if (target != targets.end()) target->paths.assign(entry.paths.begin(), entry.paths.end());
    }
    return targets;
}

} // namespace

// Returns the one catalog of the process by reference. It is built on the first call, and the
// language makes concurrent first calls wait for that one build. Since the vector is const and
// never grows, references and pointers to its elements stay valid until static objects are
// destroyed at exit. Code that runs later than that, such as the destructor of another static,
// must not use them.
const std::vector<DevDataTarget>& DevDataCatalog::targets()
{
    // Nothing called while this initializer runs may call targets() or target(), because entering
    // the initialization of the same static again is undefined behavior. dockerCleaning() can be
    // called from there, as it touches only its own static. If building throws, the static stays
    // uninitialized and the next call tries again.
    static const std::vector<DevDataTarget> catalog = linuxCatalog();
    return catalog;
}

// Shared by the OrbStack and Docker Desktop entries, which both talk to an engine through the same
// `docker` command, so a change here reaches both. The first list is the careful level: without
// `-a`, `docker image prune` removes just dangling images, those with no tag and no container. The
// second adds `-a`, which takes every image no container uses and all unused build cache. `-f`
// skips Docker's confirmation question, which nobody would be there to answer. Neither list
// contains a command for volumes or containers, and the entries' whySafe texts promise exactly
// that.
const DevDataCleaning& DevDataCatalog::dockerCleaning()
{
    // Images first: the layers BuildKit built stay behind as build cache when their image goes,
    // and the build-cache prune after it takes them in the same clean.
    static const DevDataCleaning cleaning = DevDataCleaning::toolCommands(
        {command("docker", {"image", "prune", "-f"}), command("docker", {"builder", "prune", "-f"})},
        {command("docker", {"image", "prune", "-a", "-f"}), command("docker", {"builder", "prune", "-a", "-f"})});
    // Callers get a reference to the static; portableCatalog() copies it into its entries, so the
    // catalog doesn't depend on this object afterwards.
    return cleaning;
}

// Finds an entry by its exact id, `xcode-archives` for example, not by its display name. The
// result points into the static catalog: the caller doesn't own it, must not delete it, and may
// keep it without copying. The first call may also be the one that builds the catalog.
const DevDataTarget* DevDataCatalog::target(std::string_view id)
{
    // The loop variable has to be a reference. With a copy, the address returned below would
    // belong to a local that is gone when the function returns.
    for (const auto& target : targets())
        if (target.id == id) return &target;
    // An unknown id is an ordinary result, not an error, so callers have to test for null before
    // they use the pointer. An empty id ends here too, since no entry has one.
    return nullptr;
}

} // namespace korvane::devdata
