/*
 * Checks how scan results become a cleanup plan: which rows appear, their texts and sizes, their
 * order, and which of them can be ticked. A test starts from inputs(), which has a home, a time
 * and paths but nothing found, adds projects, measurements, Docker data, a disk map or an app
 * inventory, and passes the result to ComputerCleanupPlanner. Rows are then looked up by id with
 * item(). Some tests call a single builder to see its result before the plan applies its floor and
 * sorts. The last tests compare the plan's figures with the developer-data cleaning plan and with
 * other pages that use the same projects.
 */
#include "Computer/ComputerFixtures.hpp"

#include "Presentation/AppsPresentation.hpp"
#include "Presentation/CareInsights.hpp"
#include "Presentation/ComputerCleanupPlanner.hpp"
#include "Presentation/DevDataCleaningPlan.hpp"
#include "Presentation/ReliefPlanner.hpp"
#include "Presentation/WorkspaceSnapshot.hpp"
#include "Models/DisplayFunctions.hpp"

#include "korvane/devdata/DevDataCatalog.hpp"

#include <QCoreApplication>
#include <QFileInfo>
#include <set>
#include <gtest/gtest.h>

#include <algorithm>

namespace korvane::desktop {
namespace {

using namespace testing;
using records::Date;
using records::FileURL;
using records::ProjectState;

const std::string home = "/home/me";
// A fixed time, so that ages in days come out the same on every run.
const Date now{800'000'000};

// The empty baseline: planning it unchanged gives an empty plan. A row in a test's plan therefore
// comes from what that test added.
ComputerPlanInputs inputs()
{
    ComputerPlanInputs in;
    in.home = FileURL::directory(home);
    in.now = now;
    in.paths = ComputerPaths::forHome(home);
    return in;
}

// The home node is made 1 GB larger than its children together, so a home with 12 GB and 6 GB
// folders measures 19 GB. The generated finds are listed beside the tree and add nothing to its
// sizes, so a test that wants them inside a folder has to give that folder enough bytes itself.
devdata::DiskMap mapWith(std::vector<devdata::DiskMapNode> homeChildren, std::vector<devdata::GeneratedFolderFind> generated = {})
{
    std::uint64_t total = 0;
    for (const auto& child : homeChildren) total += child.bytes;
    devdata::DiskMap map;
    map.roots.push_back(node(home, total + GB, std::move(homeChildren)));
    map.generated = std::move(generated);
    return map;
}

// Returns a pointer into the plan's own items, or null when no row has the id. The plan must
// outlive the pointer, so a test that reads the row keeps the plan in a variable, while one that
// just compares with null may pass a temporary.
const ComputerPlanItem* item(const ComputerPlan& plan, const std::string& id)
{
    auto found = std::find_if(plan.items.begin(), plan.items.end(), [&](const ComputerPlanItem& item) { return item.id == id; });
    return found == plan.items.end() ? nullptr : &*found;
}

// Takes fractions, so a test can land just short of a whole day: 29.9 days is 2'583'360 seconds
// before now.
Date daysAgo(double days) { return now.addingTimeInterval(-days * 86'400); }

TEST(ComputerPlanTest, EmptyPlanAndEmptyInputs)
{
    const ComputerPlan empty;
    EXPECT_TRUE(empty.defaultSelection().empty());
    // Ids that the plan doesn't contain are passed over and add no bytes, so a selection may
    // outlive the rows it was made from.
    EXPECT_TRUE(empty.selectedItems({"trash", "projects-idle"}).empty());
    EXPECT_EQ(empty.selectedBytes({"trash"}), 0u);
    for (auto tier : records::allCases<ComputerPlanTier>()) {
        EXPECT_TRUE(empty.itemsIn(tier).empty());
        EXPECT_EQ(empty.bytesIn(tier), 0u);
    }
    EXPECT_EQ(ComputerCleanupPlanner::plan(inputs()), ComputerPlan{});
    EXPECT_EQ(records::fromRawValue<ComputerPlanTier>("review"), ComputerPlanTier::review);
    // Raw values match by exact case, so "Safe" is not the safe tier.
    EXPECT_FALSE(records::fromRawValue<ComputerPlanTier>("Safe").has_value());
}

TEST(ComputerPlanTest, OnlySelectableItemsAreTickedAndDefaultIsTheSafeTier)
{
    auto make = [](std::string id, ComputerPlanTier tier, ComputerPlanAction action, std::uint64_t bytes) {
        return ComputerPlanItem{.id = std::move(id), .tier = tier, .bytes = bytes, .action = std::move(action)};
    };
    // The sizes run from 1 to 10 GB in list order, which lets a wrong total be traced back to the
    // row that was added or left out.
    const ComputerPlan plan{{
        make("projects-idle", ComputerPlanTier::safe, {ComputerPlanAction::Worktrees{}}, 1 * GB),
        make("devdata-npm", ComputerPlanTier::safe, {ComputerPlanAction::CleanDeveloperData{"npm"}}, 2 * GB),
        make("docker-cleanable", ComputerPlanTier::safe, {ComputerPlanAction::Docker{}}, 3 * GB),
        make("trash", ComputerPlanTier::safe, {ComputerPlanAction::OpenTrash{}}, 4 * GB),
        make("projects-outside", ComputerPlanTier::safe, {ComputerPlanAction::AddLocations{}}, 5 * GB),
        make("projects-active", ComputerPlanTier::review, {ComputerPlanAction::Worktrees{}}, 6 * GB),
        make("docker-volumes", ComputerPlanTier::review, {ComputerPlanAction::Docker{}}, 7 * GB),
        make("devdata-ollama", ComputerPlanTier::review, {ComputerPlanAction::ShowDeveloperData{"ollama"}}, 8 * GB),
        make("folder-/home/me/Videos", ComputerPlanTier::review, {ComputerPlanAction::Reveal{FileURL::directory("/home/me/Videos")}}, 9 * GB),
        make("apps-leftovers", ComputerPlanTier::apps, {ComputerPlanAction::Apps{AppsFilter::leftovers()}}, 10 * GB),
    }};
    // Being in the safe tier is not enough: the Trash and the unscanned projects are safe, but
    // their actions open something and clean nothing, so they can't be ticked. The same action can
    // also differ by tier, as Worktrees is ticked for idle projects and not for active ones.
    EXPECT_EQ(plan.defaultSelection(), (std::set<std::string>{"projects-idle", "devdata-npm", "docker-cleanable"}));

    std::set<std::string> everyID;
    for (const auto& entry : plan.items) everyID.insert(entry.id);
    // An id without a row goes in as well, to show that it changes neither the selected items nor
    // their sum.
    everyID.insert("no-such-item");
    std::vector<std::string> selected;
    for (const auto& entry : plan.selectedItems(everyID)) selected.push_back(entry.id);
    // The result follows the order of the plan. The set is sorted by text and would have put
    // apps-leftovers first. That row can be ticked but is absent from the default selection above,
    // because it is not in the safe tier.
    EXPECT_EQ(selected, (std::vector<std::string>{"projects-idle", "devdata-npm", "docker-cleanable", "apps-leftovers"}));
    // The four rows that can be ticked add up to 1 + 2 + 3 + 10 = 16 GB.
    EXPECT_EQ(plan.selectedBytes(everyID), 16 * GB);
    // These rows exist and have sizes, yet naming them selects nothing, so an id that can't be
    // ticked never adds to the sum.
    EXPECT_EQ(plan.selectedBytes({"trash", "docker-volumes", "projects-active", "projects-outside", "devdata-ollama",
                                  "folder-/home/me/Videos"}),
              0u);
    // A tier's bytes count what cannot be ticked as well.
    EXPECT_EQ(plan.bytesIn(ComputerPlanTier::safe), 15 * GB);
    // 6 + 7 + 8 + 9 = 30 GB, although not one of these four rows can be ticked.
    EXPECT_EQ(plan.bytesIn(ComputerPlanTier::review), 30 * GB);
    EXPECT_EQ(plan.itemsIn(ComputerPlanTier::apps).size(), 1u);
}

TEST(AppsFilterTest, EqualityAndHashCountThePathOnlyForOneApp)
{
    EXPECT_EQ(AppsFilter::app("/a"), AppsFilter::app("/a"));
    EXPECT_NE(AppsFilter::app("/a"), AppsFilter::app("/b"));
    EXPECT_NE(AppsFilter::all(), AppsFilter::unused());
    // The path matters for the one-app case and is ignored for the others. The hash has to ignore
    // it too, because equal keys with different hashes would break lookups in an unordered
    // container.
    EXPECT_EQ((AppsFilter{AppsFilter::Case::leftovers, "/ignored"}), AppsFilter::leftovers());
    EXPECT_EQ(std::hash<AppsFilter>{}(AppsFilter{AppsFilter::Case::leftovers, "/ignored"}), std::hash<AppsFilter>{}(AppsFilter::leftovers()));
}

// Every item the builders make, with its id, tier, texts, symbol, action and button.
TEST(ComputerCleanupPlannerTest, EveryItemWithItsTexts)
{
    auto in = inputs();
    // a is the one idle project with bytes, giving 300 MB. b and c share the row for projects in
    // work, 150 + 400 = 550 MB. d is protected and appears in no row, and e has nothing to free,
    // so it isn't counted among the idle ones.
    in.projects = {project("/home/me/code/a", ProjectState::dormant, 300 * MB),
                   project("/home/me/code/b", ProjectState::recent, 150 * MB),
                   project("/home/me/code/c", ProjectState::active, 400 * MB),
                   project("/home/me/code/d", ProjectState::protected_, 900 * MB),
                   project("/home/me/code/e", ProjectState::dormant, 0)};
    in.locations = {FileURL::directory("/home/me/code")};
    // npm holds 3 GB, of which 2 GB could go and 1 GB goes when what's in use is kept; its row
    // shows the last figure. ollama is data to show and not to clean, so its row has the full 5
    // GB. The docker and codex-runtimes measurements give no row of their own, whatever their
    // size.
    in.measurements = {measurement("npm", {"/home/me/.npm"}, 3 * GB, 2 * GB, 1 * GB),
                       measurement("ollama", {"/home/me/.ollama"}, 5 * GB, 0, std::nullopt, true),
                       measurement("docker", {}, 50 * GB, 50 * GB, std::nullopt, false, devdata::DevDataProbe::docker),
                       measurement("codex-runtimes", {"/home/me/.cache/codex-runtimes"}, 9 * GB, 9 * GB)};
    devdata::DockerInventory docker;
    docker.buildCache.reclaimableBytes = 700 * MB;
    // db and empty have no container, so the title counts 2 volumes, while the size is db's 600 MB
    // alone. used has a link and is left out of both the count and the size.
    docker.volumes = {{.name = "db", .links = 0, .sizeBytes = 600 * MB},
                      {.name = "empty", .links = 0, .sizeBytes = 0},
                      {.name = "used", .links = 1, .sizeBytes = 9 * GB}};
    in.docker = docker;
    // The Trash lies three levels down in .local and still gets its own 2 GB row, while .local
    // gets none. Of the two finds, the one in code/a is under a scan location already, so just
    // other/x counts as unscanned.
    in.map = mapWith({node("/home/me/Videos", 12 * GB, {node("/home/me/Videos/a", 5 * GB), node("/home/me/Videos/b", 4 * GB)}),
                      node("/home/me/.local", 6 * GB, {node("/home/me/.local/share", 6 * GB, {node("/home/me/.local/share/Trash", 2 * GB)})})},
                     {find("/home/me/other/x/node_modules", 1 * GB), find("/home/me/code/a/node_modules", 300 * MB)});
    devdata::AppInventory inventory;
    inventory.leftovers = {{.url = FileURL::directory("/home/me/.config/OldApp"), .bytes = 400 * MB}};
    inventory.installers = {{.url = FileURL::path("/home/me/Downloads/tool.deb"), .bytes = 150 * MB},
                            {.url = FileURL::path("/home/me/Downloads/tool2.deb"), .bytes = 150 * MB}};
    // An age of 45.5 days is shown as 45, and the estimate flag adds "(by its data)". The row's
    // size is the app with its data, 500 + 100 = 600 MB. Viewer has no date, which reads as never
    // seen in use.
    auto estimated = app("/home/me/Applications/Editor.AppImage", "Editor", 500 * MB, 100 * MB, daysAgo(45.5));
    estimated.lastUsedIsEstimate = true;
    inventory.apps = {estimated, app("/opt/Viewer", "Viewer", 400 * MB)};
    in.inventory = inventory;

    const auto plan = ComputerCleanupPlanner::plan(in);
    struct Expected {
        std::string id;
        ComputerPlanTier tier;
        std::string title;
        std::string detail;
        std::uint64_t bytes;
        std::string symbol;
        bool isUpperBound;
        ComputerPlanAction action;
        std::string actionTitle;
    };
    // The rows stand in the order the plan must have: by tier, then from large to small. Two ties
    // show that equal sizes keep the order in which they were built: projects-outside and npm at 1
    // GB, and the leftovers and Viewer at 400 MB.
    const std::vector<Expected> expected{
        {"trash", ComputerPlanTier::safe, "The Trash",
         "What's in the Trash still takes space until it's emptied. Check it, then Empty Trash in your file manager.", 2 * GB, "trash",
         false, {ComputerPlanAction::OpenTrash{}}, "Open Trash"},
        {"projects-outside", ComputerPlanTier::safe, "node_modules and builds in 1 project Korvane doesn't scan yet",
         "In ~/other/x (1 GB). Scan these folders to review them project by project.", 1 * GB, "folder.badge.plus", false,
         {ComputerPlanAction::AddLocations{{FileURL::directory("/home/me/other/x")}}}, "Scan Folders"},
        // What its clean that keeps what's in use frees, as the run it starts counts it, not the 2 GB
        // cleaning everything would.
        {"devdata-npm", ComputerPlanTier::safe, "Target npm", "Why npm is safe.", 1 * GB, "shippingbox", false,
         {ComputerPlanAction::CleanDeveloperData{"npm"}}, "Clean…"},
        {"docker-cleanable", ComputerPlanTier::safe, "Docker build cache and unused images",
         "Cache no build uses and images no container uses. Containers and volumes are never touched.", 700 * MB, "shippingbox", false,
         {ComputerPlanAction::Docker{}}, "Review"},
        {"projects-idle", ComputerPlanTier::safe, "Rebuildable folders in 1 idle project",
         "node_modules, builds and caches in projects you haven't touched lately. They move to the Trash after a Git check, with "
         "Put Back.",
         300 * MB, "arrow.triangle.branch", false, {ComputerPlanAction::Worktrees{}}, "Review"},
        {"folder-/home/me/Videos", ComputerPlanTier::review, "Videos — ~/Videos",
         "Largest inside: a 5 GB, b 4 GB. Your media. Move what you don't need nearby to an external drive.", 12 * GB,
         "photo.on.rectangle", false, {ComputerPlanAction::Reveal{FileURL::directory("/home/me/Videos")}}, "Show in File Manager"},
        {"devdata-ollama", ComputerPlanTier::review, "Target ollama", "Summary of ollama. Why ollama is safe.", 5 * GB, "shippingbox", false,
         {ComputerPlanAction::ShowDeveloperData{"ollama"}}, "Show"},
        {"docker-volumes", ComputerPlanTier::review, "2 Docker volumes no container uses",
         "Volumes hold databases and uploads, so none is ticked for you. Tick one you're sure about on the Docker page.", 600 * MB,
         "cylinder.split.1x2", false, {ComputerPlanAction::Docker{}}, "Show"},
        {"projects-active", ComputerPlanTier::review, "Rebuildable folders in 2 projects you're working on",
         "They come back with the next install or build, which will be slower.", 550 * MB, "bolt", false,
         {ComputerPlanAction::Worktrees{}}, "Review"},
        {"app-/home/me/Applications/Editor.AppImage", ComputerPlanTier::apps, "Editor",
         "Last used 45 days ago (by its data). App 500 MB, its data 100 MB.", 600 * MB, "app.dashed", false,
         {ComputerPlanAction::Apps{AppsFilter::app("/home/me/Applications/Editor.AppImage")}}, "Review"},
        {"apps-leftovers", ComputerPlanTier::apps, "Data left by 1 app that aren't installed",
         "Folders in your data folders no installed app claims, like OldApp. Check each one; they move to the Trash, with your file "
         "manager's Restore.",
         400 * MB, "questionmark.folder", false, {ComputerPlanAction::Apps{AppsFilter::leftovers()}}, "Review"},
        {"app-/opt/Viewer", ComputerPlanTier::apps, "Viewer", "Never seen in use. App 400 MB, its data 0 KB.", 400 * MB, "app.dashed", false,
         {ComputerPlanAction::Apps{AppsFilter::app("/opt/Viewer")}}, "Review"},
        {"apps-installers", ComputerPlanTier::apps, "2 installers in Downloads",
         "Installer packages you already installed from. They move to the Trash, with your file manager's Restore.", 300 * MB,
         "opticaldiscdrive", false, {ComputerPlanAction::Apps{AppsFilter::installers()}}, "Review"},
    };
    // The loop indexes both lists together, so a different number of rows has to end the test
    // here.
    ASSERT_EQ(plan.items.size(), expected.size());
    for (std::size_t index = 0; index < expected.size(); ++index) {
        const auto& got = plan.items[index];
        const auto& want = expected[index];
        SCOPED_TRACE(want.id);
        EXPECT_EQ(got.id, want.id);
        EXPECT_EQ(got.tier, want.tier);
        EXPECT_EQ(got.title, want.title);
        EXPECT_EQ(got.detail, want.detail);
        EXPECT_EQ(got.bytes, want.bytes);
        EXPECT_EQ(got.symbol, want.symbol);
        EXPECT_EQ(got.isUpperBound, want.isUpperBound);
        EXPECT_EQ(got.action, want.action);
        EXPECT_EQ(got.actionTitle, want.actionTitle);
        // None of these rows is an app from a package manager, so no row carries a command to
        // remove it.
        EXPECT_FALSE(got.removeCommand.has_value());
    }
}

// The cases come in pairs on either side of a limit, one byte or a fraction of a day apart, so a
// changed limit or a < turned into <= fails by name. A value equal to the limit is listed.
TEST(ComputerCleanupPlannerTest, FloorsOfEveryBuilder)
{
    struct Case {
        std::string name;
        std::function<void(ComputerPlanInputs&)> setUp;
        std::string id;
        bool listed;
    };
    // The returned closures run later, from the table, so they copy their arguments. A captured
    // reference would point to a parameter that is gone by then.
    auto idle = [](std::uint64_t bytes) {
        return [bytes](ComputerPlanInputs& in) { in.projects = {project("/home/me/p", ProjectState::dormant, bytes)}; };
    };
    // The freeable amount is 0 here and the data is marked as shown and not cleaned, so what
    // decides is the full size against the higher floor of 10^9.
    auto shown = [](std::uint64_t bytes) {
        return [bytes](ComputerPlanInputs& in) {
            in.measurements = {measurement("models", {"/home/me/.models"}, bytes, 0, std::nullopt, true)};
        };
    };
    auto folder = [](std::uint64_t bytes) {
        return [bytes](ComputerPlanInputs& in) { in.map = mapWith({node("/home/me/stuff", bytes)}); };
    };
    // The app has no data of its own and sits in the home folder, so its size and the days since
    // its last use are the two things that vary.
    auto unusedApp = [](std::uint64_t bytes, double days) {
        return [bytes, days](ComputerPlanInputs& in) {
            in.inventory = devdata::AppInventory{.apps = {app("/home/me/Applications/A.AppImage", "A", bytes, 0, daysAgo(days))}};
        };
    };
    const std::vector<Case> cases{
        {"item below the plan floor", idle(99'999'999), "projects-idle", false},
        {"item at the plan floor", idle(100'000'000), "projects-idle", true},
        {"shown-only data below 10^9", shown(999'999'999), "devdata-models", false},
        {"shown-only data at 10^9", shown(1'000'000'000), "devdata-models", true},
        {"home folder below 2×10^9", folder(1'999'999'999), "folder-/home/me/stuff", false},
        {"home folder at 2×10^9", folder(2'000'000'000), "folder-/home/me/stuff", true},
        {"app below 3×10^8", unusedApp(299'999'999, 40), "app-/home/me/Applications/A.AppImage", false},
        {"app at 3×10^8", unusedApp(300'000'000, 40), "app-/home/me/Applications/A.AppImage", true},
        {"app used 29 days ago", unusedApp(GB, 29.9), "app-/home/me/Applications/A.AppImage", false},
        {"app used 30 days ago", unusedApp(GB, 30), "app-/home/me/Applications/A.AppImage", true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // Fresh inputs for each case, so that a row left by an earlier setup can't satisfy a later
        // one.
        auto in = inputs();
        test.setUp(in);
        EXPECT_EQ(item(ComputerCleanupPlanner::plan(in), test.id) != nullptr, test.listed);
    }
}

TEST(ComputerCleanupPlannerTest, CleanedDeveloperDataBoundAndZeroFreeable)
{
    auto in = inputs();
    // a has nothing to free and b frees 1 GB when what's in use is kept.
    in.measurements = {measurement("a", {"/home/me/.a"}, GB, 0), measurement("b", {"/home/me/.b"}, 2 * GB, GB, GB)};
    const auto built = ComputerCleanupPlanner::developerDataItems(in);
    ASSERT_EQ(built.size(), 2u);
    // The builder still returns the row with 0 bytes. It is plan() that drops it, since 0 lies
    // under the plan floor, so code that calls the builder directly has to expect empty rows.
    EXPECT_EQ(built[0].bytes, 0u);
    // b's measurement says what a clean that keeps things in use frees, so its figure is exact and
    // not a ceiling.
    EXPECT_FALSE(built[1].isUpperBound);
    const auto plan = ComputerCleanupPlanner::plan(in);
    ASSERT_EQ(plan.items.size(), 1u);
    EXPECT_EQ(plan.items[0].id, "devdata-b");
}

TEST(ComputerCleanupPlannerTest, UnusedAppsSkipRunningSystemPackagesAndStopAtTen)
{
    auto in = inputs();
    devdata::AppInventory inventory;
    auto system = app("/usr/share/applications/gimp.desktop", "GIMP", 2 * GB);
    // isApple marks the app as part of the system, which keeps it out of the unused list. The
    // Flatpak has the same flag but isAppStore too, and is offered all the same.
    system.isApple = true;
    auto flatpak = app("/var/lib/flatpak/app/org.gimp.GIMP/current/active", "GIMP Flatpak", 2 * GB);
    flatpak.isApple = true;
    flatpak.isAppStore = true;
    inventory.apps = {system, flatpak, app("/opt/Running", "Running", 2 * GB)};
    // With the Flatpak these make 13 candidates for 10 places. No app here has a date of last use,
    // so age rules none of them out.
    for (int index = 0; index < 12; ++index) inventory.apps.push_back(app("/opt/App" + std::to_string(index), "App", GB));
    in.inventory = inventory;
    // Running apps are named by path. /opt/Running is as large as the Flatpak and would otherwise
    // be near the top of the list.
    in.runningApps = {"/opt/Running"};

    const auto unused = ComputerCleanupPlanner::unusedApps(in);
    ASSERT_EQ(unused.size(), 10u);
    // The Flatpak leads with 2 GB. The others are equal at 1 GB and keep the order of the
    // inventory, so App0 to App8 fill the nine places left and App9 to App11 fall off.
    EXPECT_EQ(unused[0].name, "GIMP Flatpak");
    EXPECT_EQ(unused[1].url.path(), "/opt/App0");
    EXPECT_EQ(unused[9].url.path(), "/opt/App8");
}

// An estimate that read only part of an app's data says it was used at least that recently,
// never that it is unused.
TEST(ComputerCleanupPlannerTest, AnAppDatedFromPartOfItsDataIsNotOfferedAsUnused)
{
    auto in = inputs();
    auto partly = app("/opt/Partly", "Partly", 2 * GB);
    // 60 days is well past the 30 from which an app counts as unused, so its age alone would put
    // it on the list.
    partly.lastUsed = in.now.addingTimeInterval(-60 * 86'400);
    partly.lastUsedIsEstimate = true;
    partly.lastUsedIsLowerBound = true;
    // A copy that differs in its path and the lower-bound flag alone, so the flag has to be what
    // separates the two results.
    auto wholly = partly;
    wholly.url = records::FileURL::directory("/opt/Wholly");
    wholly.lastUsedIsLowerBound = false;
    in.inventory = devdata::AppInventory{.apps = {partly, wholly}};

    const auto unused = ComputerCleanupPlanner::unusedApps(in);
    ASSERT_EQ(unused.size(), 1u);
    EXPECT_EQ(unused[0].url.path(), "/opt/Wholly");
    // The Apps page must sort the two apps as the planner does. Otherwise a row for an idle app
    // could lead to a page that doesn't count it as idle.
    EXPECT_EQ(AppsPage::segmentOf(partly, in.now), AppsSegment::other);
    EXPECT_EQ(AppsPage::segmentOf(wholly, in.now), AppsSegment::idle);
}

TEST(ComputerCleanupPlannerTest, PackageManagerAppsCarryTheirRemoveCommand)
{
    auto in = inputs();
    // What follows the id differs between the two Flatpaks, architecture, branch and commit here
    // and current/active in the other. The id is read from the component after app, so both forms
    // give a command.
    auto flatpak = app("/var/lib/flatpak/app/org.gimp.GIMP/x86_64/stable/abc", "GIMP", 2 * GB);
    flatpak.isAppStore = true;
    auto userFlatpak = app("/home/me/.local/share/flatpak/app/com.example.Tool/current/active", "Tool", GB);
    userFlatpak.isAppStore = true;
    auto snap = app("/var/lib/snapd/snaps/spotify_80.snap", "Spotify", GB);
    snap.isAppStore = true;
    auto crafted = app("/var/lib/flatpak/app/x;rm -rf ~.a.b/current", "Crafted", GB);
    in.inventory = devdata::AppInventory{.apps = {flatpak, userFlatpak, snap, crafted, app("/home/me/Applications/Own.AppImage", "Own", GB)}};
    const auto plan = ComputerCleanupPlanner::plan(in);
    // The row is read without a null check, so each path asked for must have one. The apps are
    // large enough and have no date of last use, which puts all five in the plan.
    auto command = [&](const std::string& path) { return item(plan, "app-" + path)->removeCommand; };
    EXPECT_EQ(command(flatpak.url.path()), "flatpak uninstall org.gimp.GIMP");
    EXPECT_EQ(command(userFlatpak.url.path()), "flatpak uninstall com.example.Tool");
    EXPECT_EQ(command(snap.url.path()), "snap remove spotify");
    // A name no package manager would give is never offered to a shell.
    EXPECT_EQ(command(crafted.url.path()), std::nullopt);
    EXPECT_EQ(command("/home/me/Applications/Own.AppImage"), std::nullopt);
}

TEST(ComputerCleanupPlannerTest, ScanLocationsCoverOnlyTheirOwnFolders)
{
    auto in = inputs();
    in.locations = {FileURL::directory("/home/me/work")};
    // The first find is the scan location itself and the second lies inside it, so both are
    // covered. The third begins with the same letters but is in workshop, another folder, so paths
    // have to be compared by whole components and not as text.
    in.map = mapWith({}, {find("/home/me/work", 300 * MB), find("/home/me/work/app/node_modules", 300 * MB),
                          find("/home/me/workshop/site/node_modules", 200 * MB)});
    const auto plan = ComputerCleanupPlanner::plan(in);
    const auto* outside = item(plan, "projects-outside");
    ASSERT_NE(outside, nullptr);
    // Just the 200 MB from workshop remain. Counting the covered finds as well would give 800 MB.
    EXPECT_EQ(outside->bytes, 200 * MB);
    EXPECT_EQ(outside->action, (ComputerPlanAction{ComputerPlanAction::AddLocations{{FileURL::directory("/home/me/workshop/site")}}}));
}

TEST(ComputerCleanupPlannerTest, ProjectFoldersGroupAsAUserWouldAddThem)
{
    const auto homeURL = FileURL::directory(home);
    using Folders = std::vector<std::pair<FileURL, std::uint64_t>>;
    // Two projects side by side in work are offered as their common parent, with the sizes added:
    // 1 + 2 = 3. The floor is not applied at this step, so such tiny sizes are enough.
    EXPECT_EQ(ComputerCleanupPlanner::projectFolders({find("/home/me/work/x/node_modules", 1), find("/home/me/work/y/node_modules", 2)}, homeURL),
              (Folders{{FileURL::directory("/home/me/work"), 3}}));
    // The same layout under Projects is not merged. Its projects stay apart and come largest
    // first.
    EXPECT_EQ(ComputerCleanupPlanner::projectFolders(
                  {find("/home/me/Projects/x/node_modules", 1), find("/home/me/Projects/y/node_modules", 2)}, homeURL),
              (Folders{{FileURL::directory("/home/me/Projects/y"), 2}, {FileURL::directory("/home/me/Projects/x"), 1}}));
    // A project with no neighbour is named itself, so a scan isn't widened to the parent for the
    // sake of one folder.
    EXPECT_EQ(ComputerCleanupPlanner::projectFolders({find("/home/me/work/x/node_modules", 5)}, homeURL),
              (Folders{{FileURL::directory("/home/me/work/x"), 5}}));
    // The parent of site is the home folder, which is never offered as a place to scan. A
    // node_modules directly in the home is therefore named itself, where the usual step up to its
    // parent would have named the home.
    EXPECT_EQ(ComputerCleanupPlanner::projectFolders({find("/home/me/site/node_modules", 5), find("/home/me/node_modules", 1)}, homeURL),
              (Folders{{FileURL::directory("/home/me/site"), 5}, {FileURL::directory("/home/me/node_modules"), 1}}));
    // A project outside the home folder is still found and named by the folder that holds its
    // node_modules.
    EXPECT_EQ(ComputerCleanupPlanner::projectFolders({find("/srv/app/node_modules", 5)}, homeURL),
              (Folders{{FileURL::directory("/srv/app"), 5}}));
}

TEST(ComputerCleanupPlannerTest, FiveUnscannedFoldersNameFourAndCarryAll)
{
    auto in = inputs();
    std::vector<devdata::GeneratedFolderFind> finds;
    // Sizes fall from 500 MB for p0 to 100 MB for p4, so the order by size is the order of the
    // names. The cast keeps the arithmetic unsigned, and with an index of at most 4 it can't go
    // below zero.
    for (int index = 0; index < 5; ++index)
        finds.push_back(find("/home/me/p" + std::to_string(index) + "/node_modules", (500 - 100 * static_cast<std::uint64_t>(index)) * MB));
    // Outside the home folder, and beside it with a name that only starts like it: neither is shortened.
    finds.push_back(find("/home/meg/q/node_modules", 50 * MB));
    in.map = mapWith({}, finds);
    const auto plan = ComputerCleanupPlanner::plan(in);
    const auto* outside = item(plan, "projects-outside");
    ASSERT_NE(outside, nullptr);
    // The five projects in the home and the one beside it make 6. They are not merged, because the
    // parent the five share is the home folder.
    EXPECT_EQ(outside->title, "node_modules and builds in 6 projects Korvane doesn't scan yet");
    EXPECT_EQ(outside->detail, "In ~/p0 (500 MB), ~/p1 (400 MB), ~/p2 (300 MB), ~/p3 (200 MB), and 2 more. Scan these folders to "
                               "review them project by project.");
    ASSERT_TRUE(outside->action.is<ComputerPlanAction::AddLocations>());
    // The text names four folders, but the action holds all six, so the button also scans those
    // behind "and 2 more". The 50 MB folder comes last: though it is below the plan floor, the
    // floor applies to the row's total and not to its parts.
    const auto& folders = outside->action.as<ComputerPlanAction::AddLocations>()->folders;
    ASSERT_EQ(folders.size(), 6u);
    EXPECT_EQ(folders.back(), FileURL::directory("/home/meg/q"));

    // With this folder alone its path appears in the text, which the longer list hid. A prefix
    // test without a separator would have turned /home/meg/q into ~g/q.
    auto single = inputs();
    single.map = mapWith({}, {find("/home/meg/q/node_modules", 200 * MB)});
    const auto singlePlan = ComputerCleanupPlanner::plan(single);
    ASSERT_NE(item(singlePlan, "projects-outside"), nullptr);
    EXPECT_EQ(item(singlePlan, "projects-outside")->detail,
              "In /home/meg/q (200 MB). Scan these folders to review them project by project.");
}

TEST(ComputerCleanupPlannerTest, HomeFolderRestCountsEachByteOnce)
{
    // 5 GB with 3.5 GB counted elsewhere leaves 1.5 GB: no item.
    auto in = inputs();
    in.map = mapWith({node("/home/me/code", 5 * GB)}, {find("/home/me/code/a/node_modules", 2 * GB)});
    in.measurements = {measurement("m", {"/home/me/code/.cache"}, 1'500 * MB, 0)};
    EXPECT_EQ(item(ComputerCleanupPlanner::plan(in), "folder-/home/me/code"), nullptr);

    // A scanned project's node_modules that the map found too is subtracted once, not twice.
    auto scanned = inputs();
    scanned.map = mapWith({node("/home/me/code", 5 * GB)}, {find("/home/me/code/a/node_modules", 1 * GB)});
    // The project's 1'200 MB are its node_modules with 1 GB and dist with 200 MB. The map's find
    // is that same node_modules.
    scanned.projects = {project("/home/me/code/a", ProjectState::active, 1'200 * MB,
                                {generated("node_modules", 1 * GB), generated("dist", 200 * MB)})};
    const auto scannedPlan = ComputerCleanupPlanner::plan(scanned);
    const auto* rest = item(scannedPlan, "folder-/home/me/code");
    ASSERT_NE(rest, nullptr);
    // 5 GB less 1.2 GB leaves 3.8 GB. Taking off the find as well would leave 2.8 GB, which is
    // still over the floor, so the exact size is what shows a double count.
    EXPECT_EQ(rest->bytes, 5 * GB - 1'200 * MB);
    EXPECT_EQ(rest->title, "code — ~/code");
    EXPECT_EQ(rest->detail, "Check what's inside.");

    // Counted bytes above the folder's size give no item and never wrap.
    auto over = inputs();
    over.map = mapWith({node("/home/me/code", 3 * GB)});
    // The sizes are unsigned, so 3 GB minus 4 GB without a guard would become an enormous number
    // and give a row.
    over.measurements = {measurement("m", {"/home/me/code"}, 4 * GB, 0, std::nullopt, true)};
    EXPECT_EQ(item(ComputerCleanupPlanner::plan(over), "folder-/home/me/code"), nullptr);
}

TEST(ComputerCleanupPlannerTest, LibraryTrashAndCoveredFoldersNeverGiveAFolderItem)
{
    auto in = inputs();
    in.map = mapWith({node("/home/me/.local", 9 * GB), node("/home/me/.cache", 9 * GB), node("/home/me/.config", 9 * GB),
                      node("/home/me/.var", 9 * GB), node("/home/me/.rustup", 9 * GB), node("/home/me/Downloads", 9 * GB),
                      node("/home/me/.hidden", 9 * GB)});
    // The measurement has just 100 bytes, and taking them off 9 GB would still leave a row. That
    // .rustup gets none shows that a folder with its own measurement is left out by its path,
    // whatever the sizes say.
    in.measurements = {measurement("rustup", {"/home/me/.rustup"}, 100, 0, std::nullopt, true)};
    const auto plan = ComputerCleanupPlanner::plan(in);
    std::vector<std::string> folders;
    for (const auto& entry : plan.items)
        if (entry.id.starts_with("folder-")) folders.push_back(entry.title);
    // Downloads and .hidden remain. They are the same size and so keep the order of the map, and
    // the title of a folder whose name starts with a dot says that it is hidden.
    EXPECT_EQ(folders, (std::vector<std::string>{"Downloads — ~/Downloads", "Hidden folder .hidden — ~/.hidden"}));
}

// Every item's symbol is one the screens have an icon for: a row never shows an empty tile.
TEST(ComputerCleanupPlannerTest, EveryItemsSymbolHasItsIcon)
{
    auto in = inputs();
    in.projects = {project("/home/me/code/a", ProjectState::dormant, 300 * MB), project("/home/me/code/c", ProjectState::active, 400 * MB)};
    in.measurements = {measurement("npm", {"/home/me/.npm"}, 3 * GB, 2 * GB, 1 * GB),
                       measurement("docker", {}, 50 * GB, 50 * GB, std::nullopt, false, devdata::DevDataProbe::docker)};
    devdata::DockerInventory docker;
    docker.buildCache.reclaimableBytes = 700 * MB;
    docker.volumes = {{.name = "db", .links = 0, .sizeBytes = 600 * MB}};
    in.docker = docker;
    std::vector<devdata::DiskMapNode> folders{node("/home/me/Downloads", 9 * GB), node("/home/me/.hidden", 9 * GB),
                                              node("/home/me/Stuff", 9 * GB)};
    // The folders are taken from the paths the planner itself is given, so one added there later
    // is checked for an icon without a change to this test.
    for (const auto& folder : in.paths->mediaFolders) folders.push_back(node(folder, 9 * GB));
    for (const auto& folder : in.paths->documentFolders) folders.push_back(node(folder, 9 * GB));
    in.map = mapWith(folders, {find("/home/me/other/x/node_modules", 1 * GB)});
    devdata::AppInventory inventory;
    inventory.leftovers = {{.url = FileURL::directory("/home/me/.config/OldApp"), .bytes = 400 * MB}};
    inventory.installers = {{.url = FileURL::path("/home/me/Downloads/tool.deb"), .bytes = 150 * MB}};
    inventory.apps = {app("/opt/Viewer", "Viewer", 400 * MB)};
    in.inventory = inventory;
    const auto plan = ComputerCleanupPlanner::plan(in);
    // applicationDirPath needs a QCoreApplication to exist, and the icons have to be placed beside
    // the test program.
    const QString icons = QCoreApplication::applicationDirPath() + QStringLiteral("/Resources/Icons/");
    // One known icon is looked for first, so a missing icon folder gives one clear message in
    // place of a failure for each row.
    ASSERT_TRUE(QFileInfo(icons + QStringLiteral("folder.svg")).exists()) << "no icons beside the program at " << icons.toStdString();
    std::set<ComputerPlanTier> tiers;
    for (const auto& item : plan.items) {
        tiers.insert(item.tier);
        EXPECT_TRUE(QFileInfo(icons + QString::fromStdString(item.symbol) + QStringLiteral(".svg")).exists())
            << item.id << ": no icon for " << item.symbol;
    }
    // A tier without rows would leave its symbols unchecked while the loop still passed.
    EXPECT_EQ(tiers.size(), 3u) << "every tier";
}

TEST(ComputerCleanupPlannerTest, TiersFirstThenSizeWithTiesInBuilderOrder)
{
    auto in = inputs();
    // The inputs are filled in an order that differs from the expected one, so a plan that simply
    // followed them would fail.
    in.map = mapWith({node("/home/me/big", 3 * GB)});
    devdata::DockerInventory docker;
    docker.volumes = {{.name = "v", .links = 0, .sizeBytes = 2 * GB}};
    in.docker = docker;
    in.projects = {project("/home/me/a", ProjectState::active, 2 * GB), project("/home/me/b", ProjectState::dormant, 200 * MB)};
    std::vector<std::string> order;
    for (const auto& entry : ComputerCleanupPlanner::plan(in).items) order.push_back(entry.id);
    // The safe row comes first with 200 MB, ahead of 3 GB in the review tier, so size counts only
    // within a tier. The active project and the volume tie at 2 GB and keep the order in which
    // their rows are built.
    EXPECT_EQ(order, (std::vector<std::string>{"projects-idle", "folder-/home/me/big", "projects-active", "docker-volumes"}));
}

} // namespace
} // namespace korvane::desktop

namespace korvane::desktop {
namespace {

// The catalog's npm prune is `npm cache verify`: its row shows the cache's size as the most it
// could free and is kept out of every total.
TEST(ComputerCleanupPlannerTest, APruneOfWhatNothingUsesPromisesNoFigure)
{
    auto in = inputs();
    // The real catalog entry is used here, not the fixture's made-up target, because its own prune
    // command is what leaves the freed amount unknown.
    const auto& npm = *devdata::DevDataCatalog::target("npm");
    in.measurements = {devdata::DevDataMeasurement(npm, {FileURL::directory("/home/me/.npm/_cacache")}, 219 * MB, 219 * MB,
                                                   false, now)};
    const auto plan = ComputerCleanupPlanner::plan(in);
    const auto* row = item(plan, "devdata-npm");
    ASSERT_TRUE(row);
    // The two flags work together: the figure on the row is a ceiling, and what will be freed is
    // not known. The row shows 219 MB while the sums below stay at 0.
    EXPECT_TRUE(row->freesUnknown);
    EXPECT_TRUE(row->isUpperBound);
    EXPECT_EQ(row->bytes, 219 * MB);
    EXPECT_EQ(plan.selectedBytes(plan.defaultSelection()), 0u);
    EXPECT_EQ(plan.bytesIn(ComputerPlanTier::safe), 0u);
}

// A ticked developer-data row runs that target's clean that keeps what's in use, so for every
// target of the catalog the row counts exactly what that clean frees: a cache whose tool has no
// such clean (Yarn, Bun, pip) is shown for review and never ticked, a Trash target counts the
// entries that go, never the kept ones, and a prune of what nothing uses counts nothing.
TEST(ComputerCleanupPlannerTest, ARowCountsWhatItsCleanFreesForEveryCatalogTarget)
{
    // The part that goes, 1.5 GB, is over the floor for data that is just shown, so no target is
    // missing for being too small. Adding the kept 0.6 GB gives 2.1 GB, so a row that counts kept
    // entries stands out.
    const std::uint64_t goes = 1'500'000'000, kept = 600'000'000;
    auto in = inputs();
    for (const auto& target : devdata::DevDataCatalog::targets()) {
        const FileURL location = FileURL::directory(home + "/data/" + target.id);
        std::vector<devdata::DevDataItem> items;
        // Targets cleaned by a Trash rule, and those with the simulator runtimes probe, are
        // measured entry by entry. The others have one figure for the whole folder.
        const bool hasItems = target.cleaning.trashRule() || target.probe == devdata::DevDataProbe::simulatorRuntimes;
        if (hasItems)
            items = {{.id = location.path() + "/old", .name = "old", .freeableBytes = goes},
                     {.id = location.path() + "/new", .name = "new", .freeableBytes = kept, .keepReason = "The newest one is kept"}};
        const auto* rule = target.cleaning.trashRule();
        // Under a rule that doesn't allow everything, the kept entry can't be freed at all, so the
        // amount is 1.5 GB. In the other cases a full clean could take both parts, 2.1 GB.
        const std::uint64_t freeable = rule && !rule->allowsEverything ? goes : goes + kept;
        // The last argument for targets with entries is what a clean that keeps things in use
        // frees, 1.5 GB, given separately because it may be less than the freeable amount.
        in.measurements.push_back(hasItems ? devdata::DevDataMeasurement(target, {location}, goes + kept, freeable, false, now,
                                                                         std::nullopt, items, goes)
                                           : devdata::DevDataMeasurement(target, {location}, goes + kept, freeable, false, now));
    }
    const auto plan = ComputerCleanupPlanner::plan(in);
    std::uint64_t runs = 0;
    std::set<std::string> onlyEmptied;
    for (const auto& m : in.measurements) {
        SCOPED_TRACE(m.target.id);
        const auto* row = item(plan, "devdata-" + m.target.id);
        // Docker has rows of its own from its inventory, and data managed by its own app is not
        // offered here, so these targets must have no row at all.
        if (m.target.probe == devdata::DevDataProbe::docker || ComputerCleanupPlanner::managedByTheirApp().count(m.target.id)) {
            EXPECT_FALSE(row);
            continue;
        }
        ASSERT_TRUE(row);
        // This is the clean that ticking the row would start. It is empty when the target has no
        // way to keep what's in use, and the row's tick has to agree with that.
        const auto clean = DevDataCleaningPlan::target(m, devdata::DevDataCleanLevel::keepInUse, now);
        EXPECT_EQ(row->isSelectable(), clean.has_value());
        EXPECT_EQ(plan.defaultSelection().count(row->id) > 0, clean.has_value());
        if (!clean) {
            EXPECT_EQ(row->tier, ComputerPlanTier::review);
            // Targets that are there for information never had a clean, so the set collects just
            // those whose clean would empty them completely.
            if (!m.target.cleaning.isInformational()) onlyEmptied.insert(m.target.id);
        } else if (m.keepInUseIsUnknown()) {
            EXPECT_TRUE(row->freesUnknown);
            // A clean whose result can't be known estimates 0 bytes. That is why this branch adds
            // nothing to runs and the total below still matches.
            EXPECT_EQ(clean->estimatedBytes, 0u);
        } else {
            EXPECT_FALSE(row->isUpperBound);
            EXPECT_EQ(row->bytes, clean->estimatedBytes);
            // With entries the kept one is left out, giving 1.5 GB. Without them the single figure
            // of 2.1 GB counts whole.
            EXPECT_EQ(row->bytes, m.items.empty() ? goes + kept : goes);
            runs += clean->estimatedBytes;
        }
    }
    // The default selection has to promise exactly the sum of what the cleans estimate, with
    // neither a row nor a byte more.
    EXPECT_EQ(plan.selectedBytes(plan.defaultSelection()), runs);
    // The list is exact, so a new catalog target that can only be emptied fails here until it is
    // added by hand.
    EXPECT_EQ(onlyEmptied, (std::set<std::string>{"bun", "cocoapods", "pip", "swiftpm", "yarn"}));

    // Every entry kept, or a cache under the floor for things shown: a row with nothing ticked.
    const auto& playwright = *devdata::DevDataCatalog::target("playwright");
    const auto& yarn = *devdata::DevDataCatalog::target("yarn");
    // playwright has a single entry and it is kept, so a clean that keeps what's in use would free
    // 0 of its 2 GB. yarn has no entries and no such clean.
    in.measurements = {devdata::DevDataMeasurement(playwright, {}, 2 * GB, 2 * GB, false, now, std::nullopt,
                                                   {{.id = "/p/new", .name = "new", .freeableBytes = 2 * GB, .keepReason = "Newest"}}, 0),
                       devdata::DevDataMeasurement(yarn, {}, 3 * GB, 3 * GB, false, now)};
    const auto texts = ComputerCleanupPlanner::plan(in);
    const auto* allKept = item(texts, "devdata-playwright");
    ASSERT_TRUE(allKept);
    EXPECT_EQ(allKept->detail, playwright.whySafe + " Not ticked: keeping what's in use leaves all of it.");
    // With nothing to clean, the action becomes showing the data, so the row can't be ticked.
    EXPECT_EQ(allKept->action, ComputerPlanAction{ComputerPlanAction::ShowDeveloperData{"playwright"}});
    const auto* emptied = item(texts, "devdata-yarn");
    ASSERT_TRUE(emptied);
    EXPECT_EQ(emptied->detail, yarn.whySafe + " Not ticked: its only clean, yarn cache clean, removes all of it, what's in use too.");
    EXPECT_EQ(emptied->bytes, 3 * GB);
    EXPECT_EQ(emptied->actionTitle, "Show");
    EXPECT_EQ(texts.selectedBytes(texts.defaultSelection()), 0u);
    // One byte under 10^9 removes the row, although that is far above the plan's general floor. A
    // cache that can't be ticked is held to the limit for data that is just shown.
    in.measurements = {devdata::DevDataMeasurement(yarn, {}, 999'999'999, 999'999'999, false, now)};
    EXPECT_FALSE(item(ComputerCleanupPlanner::plan(in), "devdata-yarn"));
}

// One home, every page that counts idle projects: the Projects page's dormant total, My
// Computer's row, Smart Care's insight made from that row, and Free Space Now's offer name one
// set, so one count and one size.
TEST(IdleProjectsTest, EveryPageCountsOneSetForOneHome)
{
    using testing::project;
    auto in = inputs();
    // express and axios are idle and have bytes: 300 + 120 = 420 MB in 2 projects. got and
    // requests are still in work. ripgrep is idle with nothing to free, so a page that counted it
    // would say 3 with the same size.
    in.projects = {project("/home/me/code/express", ProjectState::dormant, 300 * MB),
                   project("/home/me/code/axios", ProjectState::dormant, 120 * MB),
                   project("/home/me/code/got", ProjectState::recent, 280 * MB),
                   project("/home/me/code/requests", ProjectState::active, 90 * MB),
                   project("/home/me/code/ripgrep", ProjectState::dormant, 0)};

    const auto snapshot = WorkspaceSnapshot::make(in.projects, {}, {}, {}, in.home);
    EXPECT_EQ(snapshot.totals.dormantReclaimableCount, 2u);
    EXPECT_EQ(snapshot.totals.dormantReclaimableBytes, 420 * MB);

    const auto plan = ComputerCleanupPlanner::plan(in);
    const auto* row = item(plan, "projects-idle");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->title, "Rebuildable folders in 2 idle projects");
    EXPECT_EQ(row->bytes, 420 * MB);

    CareInputs care;
    care.now = now;
    // Smart Care is given the plan's rows and not the projects, so its insight can agree only if
    // the row's id, title and size come through unchanged.
    for (const auto& each : plan.items) care.plan.push_back(CarePlanRow{each.id, each.title, each.detail, each.bytes});
    const auto insights = CareInsights::make(care);
    const auto insight = std::find_if(insights.begin(), insights.end(), [](const auto& i) { return i.id == "projects-idle"; });
    // The search returns the end iterator when nothing matches, and that must not be read, so the
    // test stops here in that case.
    ASSERT_NE(insight, insights.end());
    EXPECT_EQ(insight->title, "Rebuildable folders in 2 idle projects");
    EXPECT_EQ(insight->size, byteText(420 * MB));

    ReliefInputs relief;
    // The relief planner gets the projects themselves and picks the idle ones on its own. This is
    // the place where its count could drift from the plan's, and its offer has another id,
    // folders-idle.
    relief.projects = in.projects;
    const auto offers = ReliefPlanner::plan(relief);
    const auto offer = std::find_if(offers.begin(), offers.end(), [](const auto& s) { return s.id == "folders-idle"; });
    ASSERT_NE(offer, offers.end());
    EXPECT_EQ(offer->title, "Rebuildable folders in 2 idle projects");
    EXPECT_EQ(offer->bytes, 420 * MB);
}

} // namespace
} // namespace korvane::desktop
