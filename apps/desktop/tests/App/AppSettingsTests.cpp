/*
 * Checks how AppSettings loads, changes and saves preferences, and how it drives the login item,
 * the terminal choice and the appearance. The parameterized tests run each table of cases twice,
 * through a store in memory and through a real settings file, so both have to behave alike. Made
 * joins a store, a fake login item and a manual clock to one AppSettings and records what its
 * callbacks report. Later tests write real autostart entries into a temporary configuration folder
 * and hand them to the desktop's own tools. The last ones cover the sidebar's items and the events
 * raised for a screen reader.
 */
#include "App/AppSettings.hpp"
#include "App/NavigationItem.hpp"
#include "Services/Announcer.hpp"
#include "Services/LoginItem.hpp"
#include "Support/ManualTime.hpp"

#include "korvane/platform/DesktopEntry.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <QAccessible>
#include <QAccessibleEvent>
#include <QLabel>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using Json = SettingsStore::Json;
using korvane::testing::ScopedEnvironment;
using korvane::testing::TemporaryFolder;
using korvane::testing::readFile;
using korvane::testing::writeFile;

// Stands in for the autostart entry, so switching it touches no file. A test sets the public
// fields directly to script the next answer.
class FakeLoginItem final : public LoginItemControlling {
public:
    bool enabled = false;
    std::optional<std::string> failure;
    bool isEnabled() const override { return enabled; }
    void setEnabled(bool value) override
    {
        // Throws before the assignment, so a failed change leaves enabled at its old value, as a
        // real failed write would.
        if (failure) throw std::runtime_error(*failure);
        enabled = value;
    }
};

// Where the preferences are kept: held for the run, or the real settings file in a configuration
// folder of the test's own, read back from disk after every change.
struct Backend {
    // Made destroys its backend through a pointer to this base, so without a virtual destructor
    // the file backend's folder and environment members would not be destroyed properly.
    virtual ~Backend() = default;
    virtual std::shared_ptr<SettingsStore> open(const Json& stored) = 0;
    // Both stored() and writes() need an earlier open(): until then the memory backend has no
    // store, and the file backend has no bytes to compare with.
    virtual Json stored() const = 0;
    virtual int writes() const = 0;
};

struct MemoryBackend final : Backend {
    std::shared_ptr<InMemorySettingsStore> store;
    std::shared_ptr<SettingsStore> open(const Json& stored) override
    {
        // The pointer is shared with the AppSettings under test, so stored() and writes() see its
        // changes without reopening anything.
        store = std::make_shared<InMemorySettingsStore>(stored);
        return store;
    }
    Json stored() const override { return store->snapshot(); }
    int writes() const override { return store->saveCount(); }
};

// Member order matters: config is built from root, and it is destroyed before the folder it points
// into. XDG_CONFIG_HOME has to be set before open() asks for the default path.
struct FileBackend final : Backend {
    TemporaryFolder root;
    ScopedEnvironment config{"XDG_CONFIG_HOME", root / "config"};
    std::string written;
    std::shared_ptr<SettingsStore> open(const Json& stored) override
    {
        // Written for an empty object too, so the file exists in every case and a load that
        // changes it can be told from one that doesn't.
        writeFile(JsonFileSettingsStore::defaultPath(), stored.dump());
        // Kept as the bytes on disk rather than as parsed JSON, so even a rewrite with the same
        // values in another layout shows up in writes().
        written = readFile(JsonFileSettingsStore::defaultPath());
        return std::make_shared<JsonFileSettingsStore>(JsonFileSettingsStore::defaultPath());
    }
    Json stored() const override { return Json::parse(readFile(JsonFileSettingsStore::defaultPath())); }
    // Any change of the file's bytes counts as a write.
    int writes() const override { return readFile(JsonFileSettingsStore::defaultPath()) == written ? 0 : 1; }
};

std::unique_ptr<Backend> backend(bool file)
{
    if (file) return std::make_unique<FileBackend>();
    return std::make_unique<MemoryBackend>();
}

// The callbacks given to AppSettings capture this, so a Made has to stay where it was built;
// moving it would leave them pointing at the old object.
struct Made {
    std::unique_ptr<Backend> backend;
    std::shared_ptr<FakeLoginItem> login = std::make_shared<FakeLoginItem>();
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
    std::vector<AppSettings::Appearance> applied;
    // The command names the fake lookup finds. It is read at each lookup, so a test can change
    // what is installed after the settings exist.
    std::set<std::string> installed{"x-terminal-emulator"};
    std::unique_ptr<AppSettings> settings;
    int proactive = 0;

    // The call is qualified because inside the class the plain name means the member and hides the
    // function.
    Made(bool file, const Json& stored) : backend(desktop::backend(file))
    {
        // Built in the body, once the store has been opened with the case's contents; the lambdas
        // and shared pointers it receives are members that already exist by then.
        settings = std::make_unique<AppSettings>(
            backend->open(stored),
            [this](const std::string& name) -> std::optional<std::string> {
                // The path is made from the name asked for: "kitty" gives "/usr/bin/kitty" when
                // the set holds it, and nothing otherwise. This also shows under which name a
                // terminal was looked up.
                if (installed.count(name)) return "/usr/bin/" + name;
                return std::nullopt;
            },
            login, clock, [this](AppSettings::Appearance appearance) { applied.push_back(appearance); });
        // Connected only after loading, so proactive counts changes made by the test and nothing
        // from construction.
        settings->setOnProactiveChange([this] { ++proactive; });
    }
};

// The parameter picks the backend: false for memory, true for the settings file.
class AppSettingsTest : public ::testing::TestWithParam<bool> {};

// What loading reads, for each stored form; nothing is ever written while loading.
TEST_P(AppSettingsTest, LoadsEachStoredFormAsThePreferencesSayAndWritesNothing)
{
    struct Case {
        const char* name;
        Json stored;
        std::function<void(const AppSettings&)> check;
    };
    const std::vector<Case> cases{
        {"nothing stored", Json::object(),
         [](const AppSettings& s) {
             // With no keys stored each getter gives its default. These six start on, the next
             // four start off, so a value that is ignored later in the table can be recognised by
             // its default coming back.
             EXPECT_TRUE(s.watchesDisk());
             EXPECT_TRUE(s.care().smartScan());
             EXPECT_TRUE(s.care().cleanupReminders());
             EXPECT_TRUE(s.care().showsCleanupBadge());
             EXPECT_TRUE(s.care().autoPrunes());
             EXPECT_TRUE(s.scanOnLaunch());
             EXPECT_FALSE(s.showsMenuBarExtra());
             EXPECT_FALSE(s.pinsFreeSpaceInMenuBar());
             EXPECT_FALSE(s.care().weeklySafeClean());
             EXPECT_FALSE(s.care().monthlyReport());
             // These two defaults are the base for the threshold cases below: low 20, critical 8.
             EXPECT_EQ(s.lowThresholdGB(), 20);
             EXPECT_EQ(s.criticalThresholdGB(), 8);
             EXPECT_EQ(s.appearance(), AppSettings::Appearance::system);
             EXPECT_EQ(s.terminal().terminalBundleID(), "x-terminal-emulator");
         }},
        {"watching stored as text", {{"Korvane.watchesDisk", "false"}},
         [](const AppSettings& s) { EXPECT_TRUE(s.watchesDisk()); }},
        {"strict Booleans stored as numbers", {{"Korvane.smartScan", 0}, {"Korvane.scanOnLaunch", 0}},
         [](const AppSettings& s) {
             // A stored 0 is not read as false here: only a real Boolean counts, so the default of
             // true stands.
             EXPECT_TRUE(s.care().smartScan());
             EXPECT_TRUE(s.scanOnLaunch());
         }},
        {"stored false", {{"Korvane.autoPrunes", false}, {"Korvane.dockBadge", false}},
         [](const AppSettings& s) {
             // The badge preference is kept under "Korvane.dockBadge", a key that doesn't match
             // its getter; renaming either must not change the stored key.
             EXPECT_FALSE(s.care().autoPrunes());
             EXPECT_FALSE(s.care().showsCleanupBadge());
         }},
        {"plain Boolean stored as text", {{"Korvane.showsMenuBarExtra", "true"}},
         [](const AppSettings& s) { EXPECT_FALSE(s.showsMenuBarExtra()); }},
        {"thresholds out of order", {{"Korvane.lowThresholdGB", 10}, {"Korvane.criticalThresholdGB", 30}},
         [](const AppSettings& s) {
             // Low must not be below critical. Stored as 10 and 30, the two are exchanged on
             // loading to 30 and 10, in memory only: the store still has to hold 10 and 30
             // afterwards.
             EXPECT_EQ(s.lowThresholdGB(), 30);
             EXPECT_EQ(s.criticalThresholdGB(), 10);
         }},
        {"threshold stored as text", {{"Korvane.lowThresholdGB", "50"}, {"Korvane.criticalThresholdGB", 4.5}},
         [](const AppSettings& s) {
             // Each key is judged by itself. The text "50" is not a number, so low falls back to
             // 20, while 4.5 is kept for critical; 4.5 is below 20, so nothing is exchanged.
             EXPECT_EQ(s.lowThresholdGB(), 20);
             EXPECT_EQ(s.criticalThresholdGB(), 4.5);
         }},
        {"appearance in other letter case", {{"Korvane.appearance", "Dark"}},
         [](const AppSettings& s) { EXPECT_EQ(s.appearance(), AppSettings::Appearance::system); }},
        {"appearance dark", {{"Korvane.appearance", "dark"}},
         [](const AppSettings& s) { EXPECT_EQ(s.appearance(), AppSettings::Appearance::dark); }},
        {"terminal stored as a number", {{"Korvane.terminalBundleID", 3}},
         [](const AppSettings& s) { EXPECT_EQ(s.terminal().terminalBundleID(), "x-terminal-emulator"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store and new settings for each case, so nothing carries over from the one before.
        Made made(GetParam(), c.stored);
        c.check(*made.settings);
        EXPECT_EQ(made.backend->writes(), 0);
        // Values of the wrong type or in the wrong order stay as they were stored; loading
        // corrects what is used, not what is kept.
        EXPECT_EQ(made.backend->stored(), c.stored);
        // Loading reads the appearance without applying it; that waits for applyStoredAppearance()
        // or a change.
        EXPECT_TRUE(made.applied.empty());
    }
}

// What one change writes, what it tells observers, and whether the model is called back.
TEST_P(AppSettingsTest, WritesOnlyRealChangesAndCallsBackForBackgroundWork)
{
    struct Case {
        const char* name;
        Json stored;
        std::function<void(AppSettings&)> change;
        // The keys whose stored value differs afterwards, with their new values.
        Json expected;
        // How often the proactive callback must run. A change that moves both thresholds runs it
        // twice, once for each value.
        int proactive;
    };
    const auto saturdayNoon = records::Date::fromUnix(1'767'441'600); // 2026-01-03 12:00 UTC
    // Worked from the defaults of 20 and 8: low set to 5 falls under critical, so both become 5;
    // critical set to 25 passes low, so both become 25; low set to 15 stays above 8 and changes
    // alone. The text "no" for watching loads as true, so setting false is a real change and
    // replaces the text. Turning the weekly clean on also stores the present time as its last run,
    // and turning it off leaves that time alone.
    const std::vector<Case> cases{
        {"autoPrunes set to itself", Json::object(), [](AppSettings& s) { s.care().setAutoPrunes(true); }, Json::object(), 0},
        {"autoPrunes off", Json::object(), [](AppSettings& s) { s.care().setAutoPrunes(false); },
         {{"Korvane.autoPrunes", false}}, 1},
        {"watching off over a text value", {{"Korvane.watchesDisk", "no"}},
         [](AppSettings& s) { s.setWatchesDisk(false); }, {{"Korvane.watchesDisk", false}}, 1},
        {"badge off", Json::object(), [](AppSettings& s) { s.care().setShowsCleanupBadge(false); },
         {{"Korvane.dockBadge", false}}, 1},
        {"smart scan off", Json::object(), [](AppSettings& s) { s.care().setSmartScan(false); },
         {{"Korvane.smartScan", false}}, 1},
        {"reminders off, no callback", Json::object(), [](AppSettings& s) { s.care().setCleanupReminders(false); },
         {{"Korvane.cleanupReminders", false}}, 0},
        {"low under critical drags critical", Json::object(), [](AppSettings& s) { s.setLowThresholdGB(5); },
         {{"Korvane.lowThresholdGB", 5.0}, {"Korvane.criticalThresholdGB", 5.0}}, 2},
        {"critical over low drags low", Json::object(), [](AppSettings& s) { s.setCriticalThresholdGB(25); },
         {{"Korvane.lowThresholdGB", 25.0}, {"Korvane.criticalThresholdGB", 25.0}}, 2},
        {"low within range", Json::object(), [](AppSettings& s) { s.setLowThresholdGB(15); },
         {{"Korvane.lowThresholdGB", 15.0}}, 1},
        {"reordered thresholds set to their loaded values",
         {{"Korvane.lowThresholdGB", 10}, {"Korvane.criticalThresholdGB", 30}},
         [](AppSettings& s) {
             // Stored as 10 and 30 but loaded as 30 and 10, so these calls set what is already in
             // use. Nothing may be written, and the stored pair stays in its old order.
             s.setLowThresholdGB(30);
             s.setCriticalThresholdGB(10);
         },
         Json::object(), 0},
        {"weekly safe clean on", Json::object(), [](AppSettings& s) { s.care().setWeeklySafeClean(true); },
         {{"Korvane.weeklySafeClean", true}, {"Korvane.weeklySafeClean.lastRun", saturdayNoon.unixTime()}}, 0},
        {"weekly safe clean off", {{"Korvane.weeklySafeClean", true}, {"Korvane.weeklySafeClean.lastRun", 5.0}},
         [](AppSettings& s) { s.care().setWeeklySafeClean(false); }, {{"Korvane.weeklySafeClean", false}}, 0},
        {"monthly report on", Json::object(), [](AppSettings& s) { s.care().setMonthlyReport(true); },
         {{"Korvane.monthlyReport", true}, {"Korvane.monthlyReport.lastMonth", CareSettings::monthKey(saturdayNoon)}},
         0},
        {"appearance dark", Json::object(), [](AppSettings& s) { s.setAppearance(AppSettings::Appearance::dark); },
         {{"Korvane.appearance", "dark"}}, 0},
        {"terminal chosen", Json::object(), [](AppSettings& s) { s.terminal().setTerminalBundleID("kitty"); },
         {{"Korvane.terminalBundleID", "kitty"}}, 0},
        {"scan on launch off", Json::object(), [](AppSettings& s) { s.setScanOnLaunch(false); },
         {{"Korvane.scanOnLaunch", false}}, 0},
        {"menu-bar extra on", Json::object(), [](AppSettings& s) { s.setShowsMenuBarExtra(true); },
         {{"Korvane.showsMenuBarExtra", true}}, 0},
        {"pinning on", Json::object(), [](AppSettings& s) { s.setPinsFreeSpaceInMenuBar(true); },
         {{"Korvane.pinsFreeSpaceInMenuBar", true}}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Made made(GetParam(), c.stored);
        // Set before the change, because switching on the weekly clean or the monthly report
        // stores a time or a month taken from this clock.
        made.clock->set(saturdayNoon);
        c.change(*made.settings);
        Json changed = Json::object();
        const auto after = made.backend->stored();
        // Collects keys that are new or hold another value. In the weekly-off case the last run
        // stays at 5.0, so it is absent from the result.
        for (const auto& [key, value] : after.items())
            if (!c.stored.contains(key) || c.stored[key] != value) changed[key] = value;
        EXPECT_EQ(changed, c.expected);
        // Compared as yes or no, because the file backend reports at most 1 while moving both
        // thresholds may save more than once.
        EXPECT_EQ(made.backend->writes() > 0, !c.expected.empty());
        EXPECT_EQ(made.proactive, c.proactive);
    }
}

// The generator turns the parameter into the name shown after each test, so a failure tells which
// backend it came from.
INSTANTIATE_TEST_SUITE_P(Stores, AppSettingsTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "SettingsFile" : "InMemory"; });

TEST(AppSettings, NotifiesOnlyRealChangesAndAppliesTheAppearanceItChose)
{
    Made made(false, Json::object());
    QSignalSpy disk(made.settings.get(), &AppSettings::watchesDiskChanged);
    QSignalSpy low(made.settings.get(), &AppSettings::lowThresholdGBChanged);
    QSignalSpy critical(made.settings.get(), &AppSettings::criticalThresholdGBChanged);
    // Watching starts as true, so of these three calls the first and the last change nothing and
    // only the middle one may signal.
    made.settings->setWatchesDisk(true);
    made.settings->setWatchesDisk(false);
    made.settings->setWatchesDisk(false);
    EXPECT_EQ(disk.count(), 1);
    // 5 is below the default critical value of 8, so critical follows, and each of the two signals
    // has to come exactly once.
    made.settings->setLowThresholdGB(5);
    EXPECT_EQ(low.count(), 1);
    EXPECT_EQ(critical.count(), 1);

    // system is already the default, so this call must not reach the apply callback; light is then
    // the only entry recorded.
    made.settings->setAppearance(AppSettings::Appearance::system);
    made.settings->setAppearance(AppSettings::Appearance::light);
    EXPECT_EQ(made.applied, std::vector<AppSettings::Appearance>{AppSettings::Appearance::light});
    made.settings->applyStoredAppearance();
    EXPECT_EQ(made.applied.back(), AppSettings::Appearance::light);
}

TEST(AppSettings, TerminalsOfferedAndResolvedAreTheInstalledOnes)
{
    // Unsets the variable for the whole test, so a terminal configured on the machine running it
    // can't decide the outcome.
    ScopedEnvironment noTerminal{"TERMINAL", std::nullopt};
    Made made(false, {{"Korvane.terminalBundleID", "alacritty"}});
    // The stored choice, "alacritty", is left out on purpose of the test: it is neither offered
    // nor resolved below.
    made.installed = {"x-terminal-emulator", "kitty"};
    std::vector<std::string> offered;
    for (const auto& terminal : made.settings->terminal().installedTerminals()) offered.push_back(terminal.bundleID);
    // The order is not that of the set, which sorts "kitty" first, so it has to come from the
    // application's own list.
    EXPECT_EQ(offered, (std::vector<std::string>{"x-terminal-emulator", "kitty"}));
    // The chosen one is not installed: the desktop's default terminal.
    EXPECT_EQ(made.settings->terminal().resolvedTerminal(), (TerminalChoice::ResolvedTerminal{"/usr/bin/x-terminal-emulator", "Terminal"}));
    made.settings->terminal().setTerminalBundleID("kitty");
    // The second field is the name to show. Here it equals the command, whereas the default
    // terminal above is shown as "Terminal".
    EXPECT_EQ(made.settings->terminal().resolvedTerminal(), (TerminalChoice::ResolvedTerminal{"/usr/bin/kitty", "kitty"}));
    // Outside the table and installed: named by its own name.
    made.installed.insert("ghostty");
    made.settings->terminal().setTerminalBundleID("ghostty");
    EXPECT_EQ(made.settings->terminal().resolvedTerminal(), (TerminalChoice::ResolvedTerminal{"/usr/bin/ghostty", "ghostty"}));
    // Neither chosen nor default installed: $TERMINAL, then the first installed of the table.
    made.installed = {"foot", "konsole"};
    {
        // Only the last part of the value is looked up: "/opt/bin/foot" becomes "foot", which the
        // lookup finds as "/usr/bin/foot". Asking for the whole path would find nothing in the
        // set.
        ScopedEnvironment terminal{"TERMINAL", "/opt/bin/foot"};
        EXPECT_EQ(made.settings->terminal().resolvedTerminal(), (TerminalChoice::ResolvedTerminal{"/usr/bin/foot", "foot"}));
    }
    {
        ScopedEnvironment terminal{"TERMINAL", std::nullopt};
        // With no $TERMINAL the table's order decides: Konsole wins over foot, although the set
        // sorts foot first.
        EXPECT_EQ(made.settings->terminal().resolvedTerminal(), (TerminalChoice::ResolvedTerminal{"/usr/bin/konsole", "Konsole"}));
        made.installed.clear();
        // With nothing installed the result is empty rather than a path that can't be started.
        EXPECT_FALSE(made.settings->terminal().resolvedTerminal());
    }
}

TEST(AppSettings, LoginItemFailureIsShownUntilALaterChangeSucceeds)
{
    Made made(false, Json::object());
    QSignalSpy problem(made.settings.get(), &AppSettings::loginItemProblemChanged);
    made.login->failure = "The autostart folder is not writable.";
    made.settings->setOpensAtLogin(true);
    // The failed switch has to read as off, so the setting follows the login item's real state and
    // not the request.
    EXPECT_FALSE(made.settings->opensAtLogin());
    EXPECT_EQ(made.settings->loginItemProblem(), "The autostart folder is not writable.");
    made.login->failure.reset();
    made.settings->setOpensAtLogin(true);
    EXPECT_TRUE(made.settings->opensAtLogin());
    EXPECT_FALSE(made.settings->loginItemProblem());
    // One signal when the problem appears and one when the later success clears it.
    EXPECT_EQ(problem.count(), 2);
    // The same value again asks nothing.
    made.login->failure = "never asked";
    // The switch is already on, so the call must end before it reaches the login item; otherwise
    // the failure set above would be thrown and shown as a problem.
    made.settings->setOpensAtLogin(true);
    EXPECT_FALSE(made.settings->loginItemProblem());
}

// The real autostart entry in a configuration folder of the test's own.
TEST(SystemLoginItem, WritesAndRemovesTheAutostartEntryAndShowsWhyItCouldNot)
{
    TemporaryFolder root;
    // In place before the entry's path is asked for, since that path is derived from this
    // variable; without it the test would write to the user's own autostart folder.
    ScopedEnvironment config{"XDG_CONFIG_HOME", root / "config"};
    const auto entry = root / "config/autostart/korvane.desktop";
    EXPECT_EQ(SystemLoginItem::entryPath(), entry);
    // The folder name holds a space, so the Exec line has to quote the path or it would split into
    // two arguments.
    const std::string program = root / "Korvane Build/korvane";
    auto item = std::make_shared<SystemLoginItem>(program);
    // The terminal lookup and the clock are passed empty, since this test uses nothing but the
    // login switch.
    AppSettings settings(std::make_shared<InMemorySettingsStore>(), {}, item, {},
                         [](AppSettings::Appearance) {});
    EXPECT_FALSE(settings.opensAtLogin());

    settings.setOpensAtLogin(true);
    EXPECT_TRUE(settings.opensAtLogin());
    EXPECT_FALSE(settings.loginItemProblem());
    const auto parsed = platform::DesktopEntry::parse(readFile(entry));
    EXPECT_EQ(parsed.type, "Application");
    EXPECT_EQ(parsed.name, "Korvane");
    ASSERT_TRUE(parsed.exec);
    // Reading the Exec line back by the desktop's rules must give one argument equal to the
    // original path.
    EXPECT_EQ(platform::desktopExecArguments(*parsed.exec), std::vector<std::string>{program});
    EXPECT_FALSE(parsed.hidden);

    // A program path with the characters the entry's two layers of quoting reserve stays one argument,
    // and a line break in it cannot add a key of its own. (A "%" is the next test's.)
    const std::string hostile = root / "odd \"name\" $HOME `id` \\ back\nHidden=true/korvane";
    const auto text = SystemLoginItem::entryText(hostile);
    // The entry has seven line ends. A line break copied unescaped from the path would make eight
    // and turn "Hidden=true" into a line of its own.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 7) << text;
    const auto odd = platform::DesktopEntry::parse(text);
    EXPECT_FALSE(odd.hidden);
    ASSERT_TRUE(odd.exec);
    EXPECT_EQ(platform::desktopExecArguments(*odd.exec), std::vector<std::string>{hostile});

    // An entry the desktop marked Hidden is off.
    writeFile(entry, readFile(entry) + "Hidden=true\n");
    // The file still exists here, so its presence alone doesn't make the login item enabled; its
    // Hidden key is read too.
    EXPECT_FALSE(item->isEnabled());
    writeFile(entry, SystemLoginItem::entryText(program));

    settings.setOpensAtLogin(false);
    EXPECT_FALSE(settings.opensAtLogin());
    // Switching off deletes the entry instead of marking it Hidden.
    EXPECT_FALSE(fs::exists(entry));

    // A file where the autostart folder should be: the change fails and says where.
    fs::remove_all(root.path() / "config/autostart");
    // A plain file under the folder's name keeps the entry from being created, a failure that
    // doesn't depend on permissions and so also occurs when run as root.
    writeFile(root.path() / "config/autostart", "not a folder");
    settings.setOpensAtLogin(true);
    EXPECT_FALSE(settings.opensAtLogin());
    ASSERT_TRUE(settings.loginItemProblem());
    // The message has to name the full path of the entry, so the user can find what is in the way.
    EXPECT_NE(settings.loginItemProblem()->find("Korvane couldn't write its login item " + entry),
              std::string::npos)
        << *settings.loginItemProblem();
    fs::remove(root.path() / "config/autostart");
    // The same request succeeds once the obstacle is gone, and the success clears the earlier
    // problem.
    settings.setOpensAtLogin(true);
    EXPECT_TRUE(settings.opensAtLogin());
    EXPECT_FALSE(settings.loginItemProblem());
}

// Whatever the program's path holds, the entry written is one the desktop's own tools accept and
// start (desktop-file-validate, and GLib's loader through gio): a "%" among the rest. A path no
// entry can carry is refused, and start at login shows why instead of reading on.
TEST(SystemLoginItem, EveryWrittenEntryIsValidAndStartsTheProgramOrTheSwitchSaysWhy)
{
    // The shell returns 0 when the command is found, so any other result skips the test.
    if (::system("command -v desktop-file-validate >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "desktop-file-validate is not installed (Debian desktop-file-utils)";
    // gio is optional: without it the entries are still validated and parsed, but not launched.
    const bool hasGio = ::system("command -v gio >/dev/null 2>&1") == 0;
    TemporaryFolder root;
    ScopedEnvironment config{"XDG_CONFIG_HOME", root / "config"};
    const auto entry = root / "config/autostart/korvane.desktop";
    const auto ran = root / "ran";

    // Each name puts other characters into the program's path. "%" introduces field codes in an
    // Exec line, while quotes, "$", backticks and backslashes have a meaning inside its quoting.
    const std::vector<std::string> writable{"50% off", "plain", "odd \"name\" $HOME `id` \\ back", "tab\there",
                                            "caf\u00e9", "eq=sign", "100%"};
    for (const auto& name : writable) {
        SCOPED_TRACE(name);
        const std::string program = root / ("programs/" + name + "/korvane");
        // The program leaves a marker file when it runs, which proves that the launcher reached
        // this very path.
        writeFile(program, "#!/bin/sh\necho started > '" + ran + "'\n");
        // The script needs the execute bit, or the launch would fail whatever the entry says.
        fs::permissions(program, fs::perms::owner_all);
        auto item = std::make_shared<SystemLoginItem>(program);
        AppSettings settings(std::make_shared<InMemorySettingsStore>(), {}, item, {}, [](AppSettings::Appearance) {});
        settings.setOpensAtLogin(true);
        ASSERT_TRUE(settings.opensAtLogin());
        EXPECT_FALSE(settings.loginItemProblem());

        const auto validation = "desktop-file-validate '" + entry + "' 2>&1";
        EXPECT_EQ(::system(validation.c_str()), 0) << readFile(entry);
        EXPECT_EQ(platform::DesktopEntry::parse(readFile(entry)).program(), program) << readFile(entry);
        if (hasGio) {
            // Removes the marker of the round before, which would otherwise satisfy the wait below
            // at once.
            fs::remove(ran);
            const auto launch = "gio launch '" + entry + "' >/dev/null 2>&1";
            EXPECT_EQ(::system(launch.c_str()), 0) << readFile(entry);
            // The launcher may return before the program has run, so the marker is waited for
            // instead of checked once.
            EXPECT_TRUE(testing::waitUntil([&] { return fs::exists(ran); }, 15'000)) << "gio did not start " << program;
        }
        settings.setOpensAtLogin(false);
        // Also a precondition for the next round, which must create its own entry.
        EXPECT_FALSE(fs::exists(entry));
    }

    // Not UTF-8 (no desktop entry can hold it), a control character, or both "%" and "=" (which
    // only the env form could carry, and env reads as an assignment).
    const std::vector<std::string> unwritable{"caf\xe9", "bell\x07", "50%=half"};
    for (const auto& name : unwritable) {
        SCOPED_TRACE(name);
        auto item = std::make_shared<SystemLoginItem>(root / ("programs/" + name + "/korvane"));
        AppSettings settings(std::make_shared<InMemorySettingsStore>(), {}, item, {}, [](AppSettings::Appearance) {});
        settings.setOpensAtLogin(true);
        EXPECT_FALSE(settings.opensAtLogin());
        ASSERT_TRUE(settings.loginItemProblem());
        // This wording differs from that of a failed write, so a path that can't be expressed is
        // told apart from a folder that can't be written.
        EXPECT_NE(settings.loginItemProblem()->find("can't be written in a login item"), std::string::npos)
            << *settings.loginItemProblem();
        // The refusal must come before anything reaches the disk, leaving no partial entry.
        EXPECT_FALSE(fs::exists(entry));
    }
}

TEST(NavigationItem, ItemsGroupsAndShortcuts)
{
    using navigation::fromRawValue;
    EXPECT_EQ(navigation::allCases().size(), 8u);
    const auto order = navigation::shortcutOrder();
    // The position in this list sets the digit, counted from 1: activity is seventh and gets 7.
    // worktrees is the one item of the eight left out, so it has no digit.
    EXPECT_EQ(order, (std::vector<NavigationItem>{NavigationItem::myComputer, NavigationItem::smartCare,
                                                  NavigationItem::overview, NavigationItem::developerData,
                                                  NavigationItem::docker, NavigationItem::apps,
                                                  NavigationItem::activity}));
    EXPECT_EQ(navigation::groups()[0].title, "");
    EXPECT_EQ(navigation::groups()[1].title, "Clean up");
    EXPECT_EQ(navigation::groups()[2].title, "History");
    EXPECT_FALSE(navigation::shortcutDigit(NavigationItem::worktrees));
    EXPECT_EQ(navigation::shortcutDigit(NavigationItem::activity), 7);
    // Every raw value has to lead back to its own item; two items sharing one would fail here.
    for (auto item : navigation::allCases()) EXPECT_EQ(fromRawValue(navigation::rawValue(item)), item);
    // Unknown names give an empty result, not a default item.
    EXPECT_FALSE(fromRawValue("worktree"));
    EXPECT_FALSE(fromRawValue("MyMac"));
    EXPECT_EQ(navigation::title(NavigationItem::myComputer), "My Computer");
    // Titles are separate from the enumerators: overview is shown as "Projects", so changing a
    // title must not touch raw values or identifiers.
    EXPECT_EQ(navigation::title(NavigationItem::overview), "Projects");
    EXPECT_EQ(navigation::accessibilityIdentifier(NavigationItem::developerData), "sidebar-developerData");
}

} // namespace
} // namespace korvane::desktop

namespace korvane::desktop {
namespace {

// Lives outside the test because the announcer takes a plain function, which can't capture a
// local. It is shared state, so the test clears it before use.
std::vector<std::pair<QAccessible::Event, QObject*>> accessibilityEvents;

// Copies the type and the object's address and doesn't keep the event itself.
void recordAccessibility(QAccessibleEvent* event) { accessibilityEvents.emplace_back(event->type(), event->object()); }

// What a screen reader is told: the live status label's text changes and an alert is raised on it.
TEST(AccessibleAnnouncer, RaisesTheEventsOnTheStatusLabelItIsGiven)
{
    accessibilityEvents.clear();
    QLabel label;
    // The framework passes events on only while a screen reader listens, so they are taken where they leave.
    AccessibleAnnouncer announcer(nullptr, &recordAccessibility);
    announcer.announce("Nobody hears this.");
    // Without a status label there is no object to raise an event on, so the message is dropped.
    EXPECT_TRUE(accessibilityEvents.empty());
    announcer.setStatusLabel(&label);
    announcer.announce("Scan finished. 2 projects, 1.5 MB reclaimable.");
    EXPECT_EQ(label.text(), "Scan finished. 2 projects, 1.5 MB reclaimable.");
    EXPECT_EQ(label.accessibleName(), label.text());
    // The order counts: the label's new name is announced before the alert, so a reader reacting
    // to the alert finds the new text.
    const std::vector<std::pair<QAccessible::Event, QObject*>> expected{{QAccessible::NameChanged, &label},
                                                                        {QAccessible::Alert, &label}};
    EXPECT_EQ(accessibilityEvents, expected);
    {
        auto gone = std::make_unique<QLabel>();
        // The label dies at the end of this block while the announcer still has it set. The next
        // announcement must notice that and raise nothing on the dead object.
        announcer.setStatusLabel(gone.get());
    }
    // Cleared only after the label is gone, so the check below sees just what the last
    // announcement raises.
    accessibilityEvents.clear();
    announcer.announce("After the window closed.");
    EXPECT_TRUE(accessibilityEvents.empty());
}

} // namespace
} // namespace korvane::desktop
