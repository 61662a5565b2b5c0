// The shell's rules as plain values: the menus' titles, shortcuts and enabled states, the feedback
// mail, the quit rule, the settings' steppers and texts, and the line under each page's title.
#include "App/AppSettings.hpp"
#include "App/MenuCommands.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Presentation/AgentWorktrees.hpp"
#include "Presentation/PageHeaderPresentation.hpp"
#include "Presentation/SettingsPresentation.hpp"
#include "Services/LoginItem.hpp"
#include "Services/SettingsStore.hpp"
#include "Support/NoLoginItem.hpp"

#include "korvane/platform/DesktopEntry.hpp"

#include <QGuiApplication>
#include <QUrlQuery>

#include <gtest/gtest.h>

#include <filesystem>

namespace korvane::desktop {
namespace {

using M = MenuCommand;

// The Disk tab's line under the automatic prunes: when, relative to now with named days and units
// written out, and what it freed, nothing freed reading "0 KB".
TEST(SettingsRules, TheLastAutomaticPruneLine)
{
    // A Wednesday noon (UTC), so the day before is yesterday in any zone and the same week.
    const auto now = records::Date::fromUnix(1'773'230'400);
    // Each case gives the bytes freed, how many seconds before now the prune ran, and the whole
    // expected line. 1'500'000'000 bytes read as 1.5 GB, so the units are decimal, and 2 * 3'600
    // seconds read as "2 hours ago".
    struct Case {
        std::uint64_t freed;
        double ago;
        const char* line;
    };
    // The run's date is made by going back c.ago seconds from the pinned now, so the real clock
    // plays no part. 24 * 3'600 seconds lands on the day before and must give the named day, not a
    // count of hours.
    for (const auto& c : {Case{1'500'000'000, 2 * 3'600, "Last run 2 hours ago: freed 1.5 GB."},
                          Case{0, 5 * 60, "Last run 5 minutes ago: freed 0 KB."},
                          Case{300'000'000, 24 * 3'600, "Last run yesterday: freed 300 MB."}})
        EXPECT_EQ(SettingsPresentation::lastAutoPruneLine(c.freed, now.addingTimeInterval(-c.ago), now), c.line);
}

// The two titles start counting at different points. The dormant clean-up names its number from 1
// up, while the review names it only from 2, since one selected worktree needs no number. Zero
// leaves both without a count.
TEST(MenuRules, WorktreeTitlesCountWhatTheyActOn)
{
    // One count serves both commands, and each title has its own expected text.
    struct Case {
        std::size_t count;
        std::string dormant;
        std::string review;
    };
    const Case cases[] = {
        {0, "Clean Up Dormant Worktrees…", "Review Cleanup…"},
        {1, "Clean Up 1 Dormant Worktree…", "Review Cleanup…"},
        {2, "Clean Up 2 Dormant Worktrees…", "Review Cleanup for 2 Worktrees…"},
        {12, "Clean Up 12 Dormant Worktrees…", "Review Cleanup for 12 Worktrees…"},
    };
    for (const auto& test : cases) {
        // A fresh state for each row keeps the counts of the row before from leaking in. The
        // dormant title is checked against the candidates and the review title against the
        // selection, so both fields are set to the same number.
        MenuState state;
        state.dormantCandidates = test.count;
        state.selectionCount = test.count;
        EXPECT_EQ(menu::title(M::cleanUpDormant, state), test.dormant);
        EXPECT_EQ(menu::title(M::reviewCleanup, state), test.review);
    }
}

// A toggle's title is worked out from the state passed in and names the action, not the present
// condition: with the inspector showing it offers to hide it. The menu therefore has to be
// refreshed whenever one of these fields changes.
TEST(MenuRules, TogglesNameWhatTheyWillDo)
{
    MenuState state;
    state.isInspectorPresented = true;
    EXPECT_EQ(menu::title(M::inspector, state), "Hide Inspector");
    state.isInspectorPresented = false;
    EXPECT_EQ(menu::title(M::inspector, state), "Show Inspector");
    state.grouping = WorktreeGrouping::repository;
    EXPECT_EQ(menu::title(M::grouping, state), "Stop Grouping by Repository");
    state.grouping = WorktreeGrouping::none;
    EXPECT_EQ(menu::title(M::grouping, state), "Group by Repository");
    // The Finder of the original is the file manager here.
    EXPECT_EQ(menu::title(M::reveal, state), "Reveal in File Manager");
}

// Each row starts from a state in which a folder is chosen and the worktree table is showing, then
// changes only what its label tells. A wrong answer can so be traced to the few fields that row
// sets.
TEST(MenuRules, EnabledRules)
{
    // Builds the common starting state, lets the row's lambda alter it and returns it by value.
    // The lambdas must take their argument by reference: one taking a copy would change nothing,
    // and its row would quietly test the plain starting state.
    auto with = [](auto change) {
        MenuState state;
        state.hasRoot = true;
        state.page = NavigationItem::overview;
        state.isShowingWorktreeTable = true;
        change(state);
        return state;
    };
    // The label only serves the failure message. State, command and expected answer are what the
    // row tests.
    struct Case {
        const char* what;
        MenuState state;
        MenuCommand command;
        bool enabled;
    };
    // The state is plain values with nothing derived, so rows leaving the worktree table must
    // clear isShowingWorktreeTable as well as set the page. A review needs both a selection and
    // reclaimable bytes: one selected with 0 bytes stays disabled, one selected with 1 byte is
    // enabled. Opening a terminal needs exactly one selected, while copying paths also takes two.
    const Case cases[] = {
        {"no folder yet", with([](auto& s) { s.hasRoot = false; }), M::scanProjects, false},
        {"no folder yet", with([](auto& s) { s.hasRoot = false; }), M::find, false},
        {"idle with a folder", with([](auto&) {}), M::scanProjects, true},
        {"scanning", with([](auto& s) { s.isScanning = true; }), M::scanProjects, false},
        {"idle", with([](auto&) {}), M::cancelScan, false},
        {"scanning", with([](auto& s) { s.isScanning = true; }), M::cancelScan, true},
        {"no candidates", with([](auto&) {}), M::cleanUpDormant, false},
        {"one candidate", with([](auto& s) { s.dormantCandidates = 1; }), M::cleanUpDormant, true},
        {"candidate while scanning", with([](auto& s) { s.dormantCandidates = 1, s.isScanning = true; }), M::cleanUpDormant, false},
        {"candidate while searching", with([](auto& s) { s.dormantCandidates = 1, s.isSearchFieldFocused = true; }), M::cleanUpDormant, false},
        {"candidate while a review builds", with([](auto& s) { s.dormantCandidates = 1, s.isBuildingReview = true; }), M::cleanUpDormant, false},
        {"candidate while executing", with([](auto& s) { s.dormantCandidates = 1, s.isExecuting = true; }), M::cleanUpDormant, false},
        {"nothing selected", with([](auto&) {}), M::reviewCleanup, false},
        {"one selected", with([](auto& s) { s.selectionCount = 1, s.selectionReclaimableBytes = 1; }), M::reviewCleanup, true},
        {"one selected with nothing to clean", with([](auto& s) { s.selectionCount = 1; }), M::reviewCleanup, false},
        // A review may start during a scan; only the dormant clean-up waits for it.
        {"one selected while scanning", with([](auto& s) { s.selectionCount = 1, s.selectionReclaimableBytes = 1, s.isScanning = true; }), M::reviewCleanup, true},
        {"one selected while searching", with([](auto& s) { s.selectionCount = 1, s.selectionReclaimableBytes = 1, s.isSearchFieldFocused = true; }), M::reviewCleanup, false},
        {"one selected while executing", with([](auto& s) { s.selectionCount = 1, s.selectionReclaimableBytes = 1, s.isExecuting = true; }), M::reviewCleanup, false},
        {"one selected", with([](auto& s) { s.selectionCount = 1; }), M::reveal, true},
        {"one selected", with([](auto& s) { s.selectionCount = 1; }), M::openTerminal, true},
        {"one selected", with([](auto& s) { s.selectionCount = 1; }), M::copyPath, true},
        {"two selected", with([](auto& s) { s.selectionCount = 2; }), M::openTerminal, false},
        {"two selected", with([](auto& s) { s.selectionCount = 2; }), M::copyPath, true},
        {"nothing selected", with([](auto&) {}), M::reveal, false},
        {"nothing selected", with([](auto&) {}), M::copyPath, false},
        {"worktree list", with([](auto&) {}), M::inspector, true},
        {"projects map", with([](auto& s) { s.isShowingWorktreeTable = false; }), M::inspector, false},
        {"my computer", with([](auto& s) { s.page = NavigationItem::myComputer, s.isShowingWorktreeTable = false; }), M::inspector, false},
        {"no page", with([](auto& s) { s.page = std::nullopt, s.isShowingWorktreeTable = false; }), M::inspector, false},
        {"activity", with([](auto& s) { s.page = NavigationItem::activity, s.isShowingWorktreeTable = false; }), M::inspector, true},
        {"no folder yet", with([](auto& s) { s.hasRoot = false; }), M::addFolder, true},
        {"executing", with([](auto& s) { s.isExecuting = true; }), M::freeSpaceNow, true},
    };
    // Several rows share a label, "one selected" for instance, so the message adds the command's
    // title to tell them apart.
    for (const auto& test : cases)
        EXPECT_EQ(menu::isEnabled(test.command, test.state), test.enabled)
            << test.what << ": " << menu::title(test.command, test.state);
}

// Shortcuts are kept as text in Qt's portable form, and an empty string stands for a command
// without one, as for the website and feedback items. The page digits are checked apart, because
// they belong to pages and not to commands.
TEST(MenuRules, ShortcutsUseCtrlForCommand)
{
    const std::pair<MenuCommand, std::string> cases[] = {
        {M::addFolder, "Ctrl+O"},       {M::scanProjects, "Ctrl+R"},     {M::cancelScan, "Ctrl+."},
        {M::find, "Ctrl+F"},            {M::inspector, "Ctrl+Alt+I"},    {M::grouping, "Ctrl+G"},
        {M::freeSpaceNow, "Ctrl+Shift+F"}, {M::cleanUpDormant, "Ctrl+Shift+Del"}, {M::reviewCleanup, "Ctrl+Del"},
        {M::reveal, "Ctrl+Shift+R"},    {M::openTerminal, "Ctrl+T"},     {M::copyPath, "Ctrl+Alt+C"},
        {M::settings, "Ctrl+,"},        {M::website, ""},                {M::sendFeedback, ""},
    };
    for (const auto& [command, keys] : cases) {
        EXPECT_EQ(menu::shortcut(command), keys) << menu::title(command, {});
        // Each one a key sequence Qt reads back as written.
        if (!keys.empty()) {
            // Parsing and writing back catches a spelling Qt accepts but would write differently.
            // "Shift+Ctrl+R", for example, comes back as "Ctrl+Shift+R" and would fail here.
            EXPECT_EQ(QKeySequence(QString::fromStdString(keys)).toString(), QString::fromStdString(keys));
        }
    }

    // The shortcuts are collected in the order navigation::shortcutOrder() gives, so moving a page
    // in that order without moving its digit fails the comparison. Worktrees is a page without a
    // digit of its own and gives an empty string.
    std::vector<std::string> pages;
    for (const auto item : navigation::shortcutOrder()) pages.push_back(menu::pageShortcut(item));
    EXPECT_EQ(pages, (std::vector<std::string>{"Ctrl+1", "Ctrl+2", "Ctrl+3", "Ctrl+4", "Ctrl+5", "Ctrl+6", "Ctrl+7"}));
    EXPECT_EQ(menu::pageShortcut(NavigationItem::worktrees), "");
}

// An empty destination means Find stays on the page it was called from. A page set as destination
// is where Find has to go first, and that is the worktree list also when no page is selected at
// all.
TEST(MenuRules, FindShowsTheWorktreeListOnlyFromPagesWithoutASearchField)
{
    // The first of each pair is the page on show, the second where Find leads. Overview leads to
    // worktrees, although both belong to Projects in the sidebar.
    const std::pair<std::optional<NavigationItem>, std::optional<NavigationItem>> cases[] = {
        {std::nullopt, NavigationItem::worktrees},
        {NavigationItem::myComputer, NavigationItem::worktrees},
        {NavigationItem::overview, NavigationItem::worktrees},
        {NavigationItem::activity, std::nullopt},
        {NavigationItem::developerData, std::nullopt},
        {NavigationItem::smartCare, std::nullopt},
    };
    for (const auto& [page, destination] : cases) EXPECT_EQ(menu::findDestination(page), destination);
}

// The mail is built as a mailto URL, so the address is the path and the subject and body are query
// items. The test reads them back through QUrlQuery, which shows that the encoding survives the
// round trip.
TEST(Feedback, MailHasTheSubjectThenTheBodyWithTheVersionBuildAndSystem)
{
    const auto url = menu::feedbackMail("0.1.0", "412", "Debian GNU/Linux 12 (bookworm), Linux 6.1.0");
    EXPECT_EQ(url.scheme(), "mailto");
    EXPECT_EQ(url.path(), "feedback@korvane.dev");
    EXPECT_TRUE(url.isValid());
    const QUrlQuery query(url);
    // The items come back in the order they stand in the URL, which is why the checks below go by
    // position. Full decoding turns the encoded line feeds back into real ones, so the body can be
    // compared as plain text.
    const auto items = query.queryItems(QUrl::FullyDecoded);
    // The count is asserted, not just expected, because the lines after it index both items.
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items[0].first, "subject");
    EXPECT_EQ(items[0].second, "Korvane feedback");
    EXPECT_EQ(items[1].first, "body");
    EXPECT_EQ(items[1].second, QString::fromUtf8("\n\n\n—\nKorvane 0.1.0 (412)\nDebian GNU/Linux 12 (bookworm), Linux 6.1.0"));
    // Line feeds travel encoded; a "+" in a value is not read as a space.
    EXPECT_TRUE(url.toString(QUrl::FullyEncoded).contains("%0A"));
    const auto plus = QUrlQuery(menu::feedbackMail("1.0+git", "7", "x")).queryItemValue("body", QUrl::FullyDecoded);
    EXPECT_TRUE(plus.contains("Korvane 1.0+git"));

    EXPECT_TRUE(plus.contains("Korvane 1.0+git (7)\n"));
    // A missing version and a missing build are each replaced by a question mark on their own: two
    // empty strings give "? (?)", and only an empty build gives "0.1.0 (?)". The line keeps its
    // shape either way.
    EXPECT_TRUE(QUrlQuery(menu::feedbackMail("", "", "x")).queryItemValue("body", QUrl::FullyDecoded).contains("Korvane ? (?)\n"));
    EXPECT_TRUE(QUrlQuery(menu::feedbackMail("0.1.0", "", "x")).queryItemValue("body", QUrl::FullyDecoded).contains("Korvane 0.1.0 (?)\n"));
    EXPECT_EQ(menu::website().toString(), "https://korvane.dev/help");
}

// Closing the last window ends the application only when watching is stored as false and the tray
// switch is not stored as true. An absent watching key counts as on, and an absent tray key counts
// as off, so an empty store keeps Korvane running.
TEST(QuitRule, LastWindowEndsKorvaneOnlyWithWatchingStoredOffAndNoTray)
{
    using Json = nlohmann::json;
    // The settings are given as raw JSON so that a row can also hold a value of the wrong type,
    // which the typed setters would not produce.
    struct Case {
        const char* what;
        Json stored;
        bool quits;
    };
    // Only a real boolean false turns watching off. The text "false" and the number 0 are not
    // taken for it, so with either of them stored the application goes on running after its window
    // closes.
    const Case cases[] = {
        {"nothing stored", Json::object(), false},
        {"watching off, tray absent", {{"Korvane.watchesDisk", false}}, true},
        {"watching off, tray off", {{"Korvane.watchesDisk", false}, {"Korvane.showsMenuBarExtra", false}}, true},
        {"watching off, tray on", {{"Korvane.watchesDisk", false}, {"Korvane.showsMenuBarExtra", true}}, false},
        {"watching on, tray off", {{"Korvane.watchesDisk", true}, {"Korvane.showsMenuBarExtra", false}}, false},
        {"watching stored as text", {{"Korvane.watchesDisk", "false"}}, false},
        {"watching stored as a number", {{"Korvane.watchesDisk", 0}}, false},
    };
    for (const auto& test : cases)
        EXPECT_EQ(application::quitsAfterLastWindowCloses(InMemorySettingsStore(test.stored)), test.quits) << test.what;
}

TEST(QuitRule, FollowsTheSettingsAsTheyChange)
{
    // Qt holds this flag once for the whole process. It is read here and put back on the last line
    // so that tests run later in the same binary find it unchanged. The checks between are
    // expectations, not assertions, so a failure still reaches that last line.
    const bool before = QGuiApplication::quitOnLastWindowClosed();
    // The same store goes to the settings and to the quit rule, so what a setter writes is what
    // the rule reads when it decides again.
    auto store = std::make_shared<InMemorySettingsStore>();
    AppSettings settings(store, [](const std::string&) { return std::optional<std::string>(); },
                         std::make_shared<desktop::testing::NoLoginItem>(), {}, [](AppSettings::Appearance) {});
    // Installing applies the rule at once: with nothing stored the flag is already false before
    // any setting changes. Each setter below must then move it without another call: watching off
    // gives true, tray on false, tray off true, watching on false.
    application::installQuitRule(store, settings);
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    settings.setWatchesDisk(false);
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    settings.setShowsMenuBarExtra(true);
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    settings.setShowsMenuBarExtra(false);
    EXPECT_TRUE(QGuiApplication::quitOnLastWindowClosed());
    settings.setWatchesDisk(true);
    EXPECT_FALSE(QGuiApplication::quitOnLastWindowClosed());
    QGuiApplication::setQuitOnLastWindowClosed(before);
}

// The low threshold moves by 5 and the critical one by 1. A step starts from the value as it
// stands, is never snapped to a multiple, and is clamped to the range given.
TEST(SettingsRules, SteppersStayInTheirRangesAndStepFromWhereTheCouplingLeftThem)
{
    using P = SettingsPresentation;
    // Direction is 1 for up and -1 for down. next is the value after one press, and canStep tells
    // whether the button should be enabled.
    struct Case {
        double value;
        int direction;
        P::StepperRange range;
        double next;
        bool canStep;
    };
    // From 198, a step of 5 would reach 203 and is held at 200, yet the button stays enabled
    // because the value still changes. Likewise 2.5 down by 1 would be 1.5 and stops at 2. At 5,
    // 200, 2 and 100 nothing would change, so those rows cannot step.
    const Case cases[] = {
        {20, 1, P::lowRange, 25, true},   {20, -1, P::lowRange, 15, true},
        {5, -1, P::lowRange, 5, false},   {200, 1, P::lowRange, 200, false},
        {198, 1, P::lowRange, 200, true}, // clamped at the top
        {23, 1, P::lowRange, 28, true},   // set to 23 through the critical threshold
        {8, 1, P::criticalRange, 9, true}, {2, -1, P::criticalRange, 2, false},
        {100, 1, P::criticalRange, 100, false}, {2.5, -1, P::criticalRange, 2, true},
    };
    for (const auto& test : cases) {
        EXPECT_DOUBLE_EQ(P::stepped(test.value, test.direction, test.range), test.next) << test.value;
        EXPECT_EQ(P::canStep(test.value, test.direction, test.range), test.canStep) << test.value;
    }
    // The text drops the fraction and does not round: 199.99 shows as 199 GB and 0.9 as 0 GB.
    const std::pair<double, std::string> texts[] = {{7.5, "7 GB"}, {20, "20 GB"}, {0.9, "0 GB"}, {199.99, "199 GB"}};
    for (const auto& [value, text] : texts) EXPECT_EQ(P::thresholdText(value), text);
    // The defaults are 20 for low and 8 for critical. Reset is offered as soon as either of them
    // differs, so each is moved on its own.
    EXPECT_FALSE(P::canResetThresholds(20, 8));
    EXPECT_TRUE(P::canResetThresholds(25, 8));
    EXPECT_TRUE(P::canResetThresholds(20, 9));
}

TEST(SettingsRules, TabsSafetyNamesAndVersion)
{
    using P = SettingsPresentation;
    std::vector<std::string> labels;
    for (const auto& tab : P::tabs()) labels.push_back(tab.label);
    EXPECT_EQ(labels, (std::vector<std::string>{"General", "Disk", "Safety", "About"}));

    // Every built-in rule appears in exactly its own tier's list.
    const auto tierA = P::ruleNames(safety::GeneratedDataTier::dependenciesAndFrameworkCaches);
    // Each tier's list is one string of names joined by a comma and a space. The checks below
    // match the start of both strings, so the order of the first names matters too.
    const auto tierB = P::ruleNames(safety::GeneratedDataTier::buildOutputs);
    EXPECT_TRUE(tierA.starts_with("node_modules, .next, "));
    EXPECT_TRUE(tierB.starts_with("dist, build, "));
    // The list and the name are both wrapped in separators before searching, so only a whole entry
    // matches. Without them "build" would be found inside a longer name that contains it. The
    // wrapping also lets the first and last entries match like the others.
    for (const auto& rule : safety::GeneratedDataRules::builtIn()) {
        const auto& list = rule.tier == safety::GeneratedDataTier::buildOutputs ? tierB : tierA;
        EXPECT_NE((", " + list + ", ").find(", " + rule.name + ", "), std::string::npos) << rule.name;
    }
    // An empty version or build shows as an em dash, each by itself, where the feedback mail
    // writes a question mark.
    EXPECT_EQ(P::versionString("0.1.0", "412"), "Version 0.1.0 (412)");
    EXPECT_EQ(P::versionString("0.1.0", ""), "Version 0.1.0 (\u2014)");
    EXPECT_EQ(P::versionString("", ""), "Version \u2014 (\u2014)");
}

// The tray icon's switches say tray, the word of this desktop, where a Mac says menu bar.
TEST(SettingsRules, TheTrayIconsSwitchesNameTheTray)
{
    using P = SettingsPresentation;
    // These texts are checked here as values. The settings window's own test checks that its
    // switches show them.
    const std::vector<std::pair<std::string, std::string>> texts{
        {P::traySectionTitle(), "Tray"},
        {P::showsTrayIconTitle(), "Show Korvane in the tray"},
        {P::pinsFreeSpaceTitle(), "Show free space in the tray all the time"},
    };
    for (const auto& [text, expected] : texts) EXPECT_EQ(text, expected);
}

TEST(SettingsRules, LocationLabelsNameAgentFolders)
{
    using P = SettingsPresentation;
    // The agent is whichever comes first in the known list, and the expected labels are built from
    // its name and folder. Reordering the list or renaming an agent therefore does not break the
    // test.
    const auto home = records::FileURL::directory("/home/dev");
    const auto& agent = AgentWorktrees::known().front();
    const auto agentFolder = AgentWorktrees::folder(agent, home);
    const auto inside = agentFolder.appending("task-1", true);
    const auto plain = records::FileURL::directory("/srv/code");
    // Three kinds of folder get three labels: a plain folder shows only its compact path, an
    // agent's own folder puts the agent's name in front, and a folder inside it puts its own last
    // part there, "task-1" in this case.
    EXPECT_EQ(P::locationLabel(plain, home), korvaneCompactPath(plain));
    EXPECT_EQ(P::locationLabel(agentFolder, home), agent.name + " \u2014 " + korvaneCompactPath(agentFolder));
    EXPECT_EQ(P::locationLabel(inside, home), "task-1 \u2014 " + korvaneCompactPath(inside));
    EXPECT_EQ(P::removeHelp(false), "Korvane needs at least one folder");
    EXPECT_EQ(P::removeHelp(true), "Stop scanning this folder");
    // The spoken name uses the folder's last part, so /srv/code is announced as "code".
    EXPECT_EQ(P::removeAccessibleName(plain), "Stop scanning code");
}

TEST(PageHeader, LinesUnderEachPageTitle)
{
    using H = PageHeaderPresentation;
    const auto now = records::Date::fromUnix(1'700'000'000);

    // Resizing fills the lists with default entries, which is enough because the line only counts
    // them. One container is marked as running, so two containers read as "2 containers (1
    // running)".
    devdata::DockerInventory docker;
    docker.images.resize(3);
    docker.containers.resize(2);
    docker.containers[0].state = "running";
    docker.volumes.resize(1);
    // Without an inventory the second argument decides: unknown or true means the answer is still
    // awaited, and only false says Docker is not running.
    EXPECT_EQ(H::docker(std::nullopt, std::nullopt), "Asking Docker…");
    EXPECT_EQ(H::docker(std::nullopt, true), "Asking Docker…");
    EXPECT_EQ(H::docker(std::nullopt, false), "Not running");
    EXPECT_EQ(H::docker(docker, true), "3 images · 2 containers (1 running) · 1 volume");
    docker.engine = "Colima";
    EXPECT_EQ(H::docker(docker, true), "Colima · 3 images · 2 containers (1 running) · 1 volume");
    // One of each is said in the singular, none and several in the plural.
    struct Counts {
        // The counts for the three lists, and the line they should give.
        std::size_t images, containers, volumes;
        std::string line;
    };
    for (const auto& [images, containers, volumes, line] :
         {Counts{1, 1, 1, "1 image · 1 container (0 running) · 1 volume"}, Counts{0, 0, 0, "0 images · 0 containers (0 running) · 0 volumes"},
          Counts{2, 3, 4, "2 images · 3 containers (0 running) · 4 volumes"}}) {
        // A new inventory each time has no engine name, so the line starts with the images and not
        // with the engine set above.
        devdata::DockerInventory counted;
        counted.images.resize(images);
        counted.containers.resize(containers);
        counted.volumes.resize(volumes);
        EXPECT_EQ(H::docker(counted, true), line);
    }

    // While measuring, a figure is shown only if the second argument is true, and then the line
    // adds that measuring goes on. When it is not measuring, zero bytes still give a figure, "0
    // KB".
    EXPECT_EQ(H::developerData(true, false, 0), "Measuring…");
    EXPECT_EQ(H::developerData(true, true, 2'000'000'000), byteText(2'000'000'000) + " outside your projects · measuring…");
    EXPECT_EQ(H::developerData(false, false, 0), "0 KB outside your projects");

    // Off wins over the count, so three noticed items are not mentioned while care is off.
    EXPECT_EQ(H::smartCare(false, 3), "Off");
    EXPECT_EQ(H::smartCare(true, 0), "Watching · all caught up");
    EXPECT_EQ(H::smartCare(true, 2), "Watching · 2 noticed");

    EXPECT_EQ(H::apps(std::nullopt), "Reading your apps…");
    // Only the start of the line is compared, as the size after it is not the subject here. The
    // full line is printed on failure.
    devdata::AppInventory oneApp;
    oneApp.apps.resize(1);
    EXPECT_TRUE(H::apps(oneApp).starts_with("1 app · ")) << H::apps(oneApp);

    const auto code = records::FileURL::directory("/home/dev/code");
    // One folder is called by its own name, none gives an empty text, and two are counted even
    // though a folder is also passed as the second argument.
    EXPECT_EQ(H::projectsName({code}, code), "code");
    EXPECT_EQ(H::projectsName({}, std::nullopt), "");
    EXPECT_EQ(H::projectsName({code, records::FileURL::directory("/srv/more")}, code), "2 locations");
    // A running scan hides the date of the last one. Without a date the name stands alone, and a
    // date 300 seconds before now adds "Scanned 5 minutes ago".
    EXPECT_EQ(H::projects("code", true, now, now), "Scanning code…");
    EXPECT_EQ(H::projects("code", false, std::nullopt, now), "code");
    EXPECT_EQ(H::projects("2 locations", false, records::Date{now.secondsSinceReferenceDate - 300}, now),
              "2 locations · Scanned 5 minutes ago");

    EXPECT_EQ(H::activity({}), "No cleanups yet");
    // The same receipt is passed once and then twice, so the sum is plain to see: 1'500'000 bytes,
    // then 3'000'000.
    records::CleanupReceipt one;
    one.status = records::CleanupStatus::completed;
    one.estimatedBytes = 1'500'000;
    EXPECT_EQ(H::activity({one}), "1 cleanup · " + byteText(1'500'000) + " recovered");
    EXPECT_EQ(H::activity({one, one}), "2 cleanups · " + byteText(3'000'000) + " recovered");

    // Measuring takes precedence over the volume reading. Once there is progress, the bytes
    // counted so far are shown. Otherwise the line gives the free space first and then the total,
    // and with no reading at all it is empty.
    EXPECT_EQ(H::myComputer(true, std::nullopt, VolumeStorage{100, 50}), "Measuring your computer…");
    devdata::DiskMapProgress progress;
    progress.bytes = 4'000'000;
    EXPECT_EQ(H::myComputer(true, progress, std::nullopt), "Measuring… " + byteText(4'000'000) + " so far");
    EXPECT_EQ(H::myComputer(false, std::nullopt, VolumeStorage{1'000'000'000, 250'000'000}),
              byteText(250'000'000) + " free of " + byteText(1'000'000'000));
    EXPECT_EQ(H::myComputer(false, std::nullopt, std::nullopt), "");
}

TEST(DesktopFile, TheBuildInstallsTheEntryTheLauncherAndAutostartName)
{
    namespace fs = std::filesystem;
    // The path comes from the build, so the test reads the files the build itself put under share.
    // They have to be built before the test is run.
    const fs::path share = fs::path(KORVANE_BINARY_DIR) / "share";
    const auto entry = platform::readDesktopEntry((share / "applications/korvane.desktop").string(), "korvane.desktop");
    ASSERT_TRUE(entry.has_value());
    EXPECT_TRUE(entry->isShownApplication());
    EXPECT_EQ(entry->name, "Korvane");
    ASSERT_TRUE(entry->exec.has_value());
    // The program's path is expected inside double quotes, which keeps a path with spaces a single
    // word when a launcher reads the Exec line.
    EXPECT_EQ(*entry->exec, "\"" + std::string(KORVANE_APPLICATION) + "\"");
    EXPECT_TRUE(fs::is_regular_file(share / "icons/hicolor/scalable/apps/korvane.svg"));
    // The same id everywhere: the autostart entry and the launcher badge's application://korvane.desktop.
    EXPECT_EQ(fs::path(SystemLoginItem::entryPath()).filename(), "korvane.desktop");
}

} // namespace
} // namespace korvane::desktop
