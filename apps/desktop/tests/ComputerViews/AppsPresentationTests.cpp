/*
 * Checks what the applications page shows and allows, from sorting an inventory into segments to
 * the text that confirms a move to the Trash. Most tests build applications with usedApp relative
 * to one fixed time, so ages in days are exact. A chosen segment decides which applications and
 * cards appear, row state decides what may be ticked, and the ticked IDs then pass through
 * selection, which filters them again before the bar and the confirmation read the result. The
 * last test covers the inspector's twelve weeks of use and its grouping of data folders.
 */
#include "Presentation/AppsPresentation.hpp"

#include "Computer/ComputerFixtures.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

namespace korvane::desktop {
namespace {

using namespace AppsPage;
using testing::GB;
using testing::MB;

// This is exactly the start of a day, so startOfDay leaves it unchanged and whole-day offsets land
// on day boundaries.
const records::Date now{400 * 86'400.0};

// The ID of such an application is its path, "/opt/" plus the name, which is what later tests pass
// as ticked or focused. Leaving daysAgo empty means no use was ever seen, which is not the same as
// zero, used today.
devdata::InstalledApp usedApp(const std::string& name, std::uint64_t bytes, std::optional<int> daysAgo, bool system = false,
                              bool store = false)
{
    std::optional<records::Date> lastUsed;
    if (daysAgo) lastUsed = now.addingTimeInterval(-*daysAgo * 86'400.0);
    auto app = testing::app("/opt/" + name, name, bytes, 0, lastUsed);
    app.isApple = system;
    app.isAppStore = store;
    return app;
}

// Passed to weeklyDays as its calendar, so the weeks do not depend on the local time zone.
records::Date startOfDay(records::Date date)
{
    return records::Date{std::floor(date.secondsSinceReferenceDate / 86'400.0) * 86'400.0};
}

TEST(AppsSegmentTest, ThresholdsAndTheSystemsOwn)
{
    // Size is tested before age: one byte under 300'000'000 goes to other although it was used
    // yesterday, and the limit itself is already large enough.
    EXPECT_EQ(segmentOf(usedApp("a", 299'999'999, 1), now), AppsSegment::other);
    EXPECT_EQ(segmentOf(usedApp("a", 300'000'000, 1), now), AppsSegment::week);
    // Each pair sits on either side of a limit. Day 7 is no longer in the week, day 30 is idle,
    // and an application never seen in use is idle too.
    const std::vector<std::pair<std::optional<int>, AppsSegment>> cases{
        {6, AppsSegment::week}, {7, AppsSegment::month}, {29, AppsSegment::month}, {30, AppsSegment::idle}, {std::nullopt, AppsSegment::idle}};
    for (const auto& [days, segment] : cases) EXPECT_EQ(segmentOf(usedApp("a", GB, days), now), segment);
    // A system application goes to other whatever its size and age, unless it also came from a
    // store.
    EXPECT_EQ(segmentOf(usedApp("a", GB, 1, true), now), AppsSegment::other);
    EXPECT_EQ(segmentOf(usedApp("a", GB, 1, true, true), now), AppsSegment::week);
}

TEST(AppsPartsTest, SegmentsWithAppsAndTheTwoFileParts)
{
    devdata::AppInventory inventory;
    inventory.apps = {usedApp("big", 2 * GB, 40), usedApp("small", MB, 1), usedApp("tiny", MB, 1)};
    const auto parts = AppsPage::parts(inventory, now);
    std::vector<std::string> ids;
    for (const auto& part : parts) ids.push_back(part.id);
    // No application falls in week or month, so those parts are absent. Leftovers and installers
    // stay even when empty, and the two 1 MB applications make up other.
    EXPECT_EQ(ids, (std::vector<std::string>{"idle", "leftovers", "installers", "other"}));
    EXPECT_EQ(parts.back().label, "2 other apps");
    EXPECT_EQ(parts[1].bytes, 0u);
    // Removing tiny leaves one small application, which checks the singular label.
    inventory.apps.pop_back();
    EXPECT_EQ(AppsPage::parts(inventory, now).back().label, "1 other app");
    // The visible title parts name and size with two spaces; the spoken one uses a comma instead.
    EXPECT_EQ(chipTitle(parts[1]), "Leftovers  0 KB");
    EXPECT_EQ(chipSpokenTitle(parts[1]), "Leftovers, 0 KB");
    EXPECT_EQ(chipSpokenTitle(parts.back()).rfind("2 other apps, ", 0), 0u) << chipSpokenTitle(parts.back());
    EXPECT_EQ(chipSpokenTitle(parts.back()).find("  "), std::string::npos);
}

TEST(AppsLastUsedTest, Wording)
{
    EXPECT_EQ(lastUsedText(usedApp("a", GB, 0), now), "Last used today");
    EXPECT_EQ(lastUsedText(usedApp("a", GB, 1), now), "Last used yesterday");
    EXPECT_EQ(lastUsedText(usedApp("a", GB, 12), now), "Last used 12 days ago");
    // When the date is only an estimate the sentence says "about".
    auto estimate = usedApp("a", GB, 3);
    estimate.lastUsedIsEstimate = true;
    EXPECT_EQ(lastUsedText(estimate, now), "Last used about 3 days ago");
    EXPECT_EQ(lastUsedText(usedApp("a", GB, std::nullopt), now), "Never seen in use");
}

TEST(AppsSortingTest, LargestFirstAndEqualTotalsKeepTheInventorysOrder)
{
    devdata::AppInventory inventory;
    // First and second have equal sizes, so they must keep the order they were added in; an
    // unstable sort could swap them between refreshes.
    inventory.apps = {usedApp("first", GB, 40), usedApp("big", 3 * GB, 40), usedApp("second", GB, 40), usedApp("recent", 5 * GB, 1)};
    std::vector<std::string> names;
    for (const auto& app : shownApps(inventory, AppsSegment::idle, now)) names.push_back(app.name);
    EXPECT_EQ(names, (std::vector<std::string>{"big", "first", "second"}));
    EXPECT_EQ(shownApps(inventory, std::nullopt, now).front().name, "recent");
    // An unknown ID falls back to the first application shown, here the largest.
    EXPECT_EQ(focusedApp(inventory, std::string("/opt/missing"), std::nullopt, now)->name, "recent");
    // The leftovers segment shows no applications, so there is nothing to fall back to. An ID that
    // does exist is still focused there, as the next check shows.
    EXPECT_EQ(focusedApp(inventory, std::nullopt, AppsSegment::leftovers, now), std::nullopt);
    EXPECT_EQ(focusedApp(inventory, std::string("/opt/second"), AppsSegment::leftovers, now)->name, "second");
}

TEST(AppsSegmentChoiceTest, ChoosingClearingAndRequests)
{
    // Choosing the current segment again clears it. The other part cannot be chosen, so it leaves
    // idle in place, while choosing nothing clears the segment.
    EXPECT_EQ(choosing(AppsSegment::idle, std::string("week")), AppsSegment::week);
    EXPECT_EQ(choosing(AppsSegment::week, std::string("week")), std::nullopt);
    EXPECT_EQ(choosing(AppsSegment::idle, std::string("other")), AppsSegment::idle);
    EXPECT_EQ(choosing(AppsSegment::idle, std::nullopt), std::nullopt);
    // A request for all applications changes nothing on the page. One for a single application
    // clears the segment, so that no filter hides the focused row.
    EXPECT_FALSE(AppsPage::open(AppsFilter::all()).applies);
    EXPECT_EQ(AppsPage::open(AppsFilter::unused()).segment, AppsSegment::idle);
    const auto one = AppsPage::open(AppsFilter::app("/opt/x"));
    EXPECT_TRUE(one.applies);
    EXPECT_EQ(one.segment, std::nullopt);
    EXPECT_EQ(one.focusedID, "/opt/x");
    devdata::AppInventory inventory;
    inventory.leftovers = {{records::FileURL::directory("/home/me/.config/x"), "Configuration", MB, std::nullopt}};
    // The inventory holds one leftover and no installers. Idle therefore shows the applications
    // and leftovers cards, while the installers segment shows its own card even when that is
    // empty.
    EXPECT_EQ(cardsShown(inventory, AppsSegment::idle), (CardsShown{true, true, false}));
    EXPECT_EQ(cardsShown(inventory, AppsSegment::installers), (CardsShown{false, false, true}));
    EXPECT_EQ(cardsShown(inventory, AppsSegment::leftovers), (CardsShown{false, true, false}));
}

TEST(AppsRowTest, RunningSystemAndPackageManagedApplications)
{
    const auto app = usedApp("tool", GB, 40);
    // The two flags are whether the application is running and whether it is already ticked; the
    // optional text is a package manager's remove command.
    const auto idle = appRow(app, false, false, std::nullopt, now);
    EXPECT_TRUE(idle.tickEnabled);
    EXPECT_TRUE(idle.noteIsWarning);
    const auto running = appRow(app, true, false, std::nullopt, now);
    EXPECT_EQ(running.note, "Open now — quit it first");
    EXPECT_FALSE(running.tickEnabled);
    EXPECT_FALSE(running.noteIsWarning);
    EXPECT_EQ(running.tickHelp, "Quit tool first.");
    // Ticked before it started: the tick can still be taken back.
    EXPECT_TRUE(appRow(app, true, true, std::nullopt, now).tickEnabled);
    const auto system = appRow(usedApp("sys", GB, 1, true), false, false, std::nullopt, now);
    EXPECT_FALSE(system.selectable);
    EXPECT_EQ(system.note, "Part of the system — not offered");
    // Unlike a running application, one with a remove command has its tick disabled even when it
    // was already ticked, because its files belong to the package manager.
    const auto managed = appRow(usedApp("flat", GB, 1, false, true), false, true, std::string("flatpak uninstall org.x"), now);
    EXPECT_FALSE(managed.selectable);
    EXPECT_FALSE(managed.tickEnabled);
    EXPECT_EQ(managed.removeCommand, "flatpak uninstall org.x");

    // The third argument is the size that fills the whole width, and zero there must not be
    // divided by. A part with any bytes gets at least 2, so 1 byte against 1 GB still shows, while
    // an empty part gets 0.
    EXPECT_EQ(splitWidths(0, 0, 0, 120), (SplitWidths{0, 0}));
    EXPECT_EQ(splitWidths(1, 1, GB, 120), (SplitWidths{2, 2}));
    EXPECT_EQ(splitWidths(GB, 0, GB, 120), (SplitWidths{120, 0}));
}

TEST(AppsRemoveCommandTest, StoreInstallsAndPackagesOfferTheirCommand)
{
    const auto paths = ComputerPaths::forHome("/home/me");
    devdata::AppInventory inventory;
    auto flatpak = testing::app("/var/lib/flatpak/app/org.gimp.GIMP", "GIMP", GB);
    auto packaged = testing::app("/opt/google", "Chrome", GB);
    auto own = testing::app("/home/me/Applications/Tool.AppImage", "Tool", GB);
    inventory.apps = {flatpak, packaged, own};
    // This lookup takes the place of the system's package database and knows one path only. The
    // Flatpak command must therefore come from the path itself, and the AppImage, which neither
    // source knows, gets no entry.
    const auto commands = removeCommands(inventory, paths, [](const std::string& path) -> std::optional<std::string> {
        if (path == "/opt/google") return "google-chrome-stable";
        return std::nullopt;
    });
    EXPECT_EQ(commands.at(flatpak.id()), "flatpak uninstall org.gimp.GIMP");
    EXPECT_EQ(commands.at(packaged.id()), "apt remove google-chrome-stable");
    EXPECT_EQ(commands.count(own.id()), 0u);
    // A ticked package install never reaches the move.
    const auto chosen = selection(inventory, {flatpak.id(), own.id()}, {}, commands);
    ASSERT_EQ(chosen.apps.size(), 1u);
    EXPECT_EQ(chosen.apps[0].name, "Tool");
}

TEST(AppsSelectionTest, BarAndConfirmation)
{
    devdata::AppInventory inventory;
    auto tool = usedApp("Tool", GB, 40);
    auto system = usedApp("Files", GB, 40, true);
    inventory.apps = {tool, system};
    inventory.leftovers = {{records::FileURL::directory("/home/me/.config/OldTool"), "Configuration", 2 * GB, std::nullopt}};
    inventory.installers = {{records::FileURL::path("/home/me/Downloads/tool.deb"), 0, std::nullopt}};

    // Without an inventory the selection is empty and the bar is disabled, but its texts still
    // read properly.
    const auto none = selection(std::nullopt, {}, {});
    EXPECT_EQ(barCount(none), "0 selected");
    EXPECT_EQ(barTitle(none), "Move to Trash · 0 KB");
    EXPECT_FALSE(barEnabled(none));

    const auto one = selection(inventory, {"/home/me/Downloads/tool.deb", system.id()}, {});
    EXPECT_EQ(one.count(), 1u) << "the system's own applications never join";
    EXPECT_EQ(confirmTitle(one), "Move 1 item (0 KB) to the Trash?");
    EXPECT_EQ(confirmMessage(one), "Installers: tool.deb.\n\nEverything goes to the Trash, so you can restore it from the Trash in "
                                   "your file manager. The space comes back when you empty the Trash.");

    // The last set holds the running applications. Tool is in it, so the bar stays disabled even
    // though three items are chosen. Their sizes give 1 + 2 + 0 = 3 GB.
    const auto all = selection(inventory, {tool.id(), "/home/me/.config/OldTool", "/home/me/Downloads/tool.deb"}, {tool.id()});
    EXPECT_EQ(all.count(), 3u);
    EXPECT_TRUE(all.runningSelected);
    EXPECT_FALSE(barEnabled(all));
    EXPECT_EQ(confirmTitle(all), "Move 3 items (3 GB) to the Trash?");
    EXPECT_TRUE(confirmMessage(all).starts_with("Apps: Tool, with the data they keep in your data folders"));
    EXPECT_EQ(confirmLines(all), (std::vector<std::string>{"Tool · 1 GB", "OldTool · 2 GB", "tool.deb · 0 KB"}));
    EXPECT_EQ(all.locations().size(), 3u);
}

TEST(AppsInstallersTest, SubtitleDetailsAndSelectAll)
{
    EXPECT_EQ(installersSubtitle(0), "No installer packages in Downloads.");
    EXPECT_EQ(installersSubtitle(1), "1 installer package in Downloads. Once an app is installed, its installer only takes space.");
    EXPECT_EQ(installersSubtitle(2), "2 installer packages in Downloads. Once an app is installed, its installer only takes space.");
    // With no date known, only the place is written.
    EXPECT_EQ(installerDetail({records::FileURL::path("/d/x.deb"), 1, std::nullopt}, now), "In Downloads");
    EXPECT_EQ(leftoverDetail({records::FileURL::directory("/x"), "Cache", 1, std::nullopt}, now), "Cache (~/.cache)");
    EXPECT_EQ(leftoverDetail({records::FileURL::directory("/x"), "Preferences", 1, std::nullopt}, now), "Settings (~/.config)");

    devdata::AppInventory inventory;
    inventory.installers = {{records::FileURL::path("/d/a.deb"), 1, std::nullopt}, {records::FileURL::path("/d/b.rpm"), 1, std::nullopt}};
    // Ticks for applications and installers share one set, so toggling the installers must leave
    // /opt/app alone.
    std::set<std::string> ticked{"/d/a.deb", "/opt/app"};
    EXPECT_EQ(installersSelectAllTitle(inventory, ticked), "Select All");
    // With only some installers ticked, the toggle adds the missing ones; once all are ticked, it
    // removes them.
    ticked = toggledInstallers(inventory, ticked);
    EXPECT_EQ(ticked, (std::set<std::string>{"/d/a.deb", "/d/b.rpm", "/opt/app"}));
    EXPECT_EQ(installersSelectAllTitle(inventory, ticked), "Deselect All");
    EXPECT_EQ(toggledInstallers(inventory, ticked), std::set<std::string>{"/opt/app"});
}

TEST(AppInspectorTest, WeeksGroupsAndNotes)
{
    const auto today = startOfDay(now);
    std::set<records::Date> days;
    // The seven days run from today back to day 6 and fill the last bar. Day 83 is the oldest of
    // the 12 × 7 = 84 days and lands in bar 0, while day 84 and the day in the future are left
    // out, so the sum is 7 + 1 = 8.
    for (int back = 0; back < 7; ++back) days.insert(today.addingTimeInterval(-back * 86'400.0 + 3600));
    days.insert(today.addingTimeInterval(-83 * 86'400.0));
    days.insert(today.addingTimeInterval(-84 * 86'400.0));
    days.insert(today.addingTimeInterval(2 * 86'400.0));
    const auto weeks = weeklyDays(days, now, startOfDay);
    EXPECT_EQ(weeks[11], 7);
    EXPECT_EQ(weeks[0], 1);
    EXPECT_EQ(std::accumulate(weeks.begin(), weeks.end(), 0), 8);
    EXPECT_EQ(usageBarHelp(11, 7), "This week: 7 of 7 days");
    EXPECT_EQ(usageBarHelp(10, 0), "1 week ago: 0 of 7 days");
    EXPECT_EQ(usageBarHelp(0, 1), "11 weeks ago: 1 of 7 days");
    // Each day adds 8 to the height, and a week without use still gets 3.
    EXPECT_EQ(usageBarHeight(7), 56);
    EXPECT_EQ(usageBarHeight(0), 3);

    // The sizes are powers of two, so each sum shows which folders went in: 1 + 2 = 3 for data and
    // caches, 4 + 8 = 12 for the rest. WebKit has no group of its own and joins the logs, and
    // settings stay listed at 0.
    const std::vector<devdata::AppDataLocation> locations{
        {records::FileURL::directory("/a"), "Caches", 1}, {records::FileURL::directory("/b"), "Application Support", 2},
        {records::FileURL::directory("/c"), "Logs", 4}, {records::FileURL::directory("/d"), "WebKit", 8},
        {records::FileURL::directory("/e"), "Preferences", 0}};
    // The XDG folders, never a Mac's "Application Support" or "Preferences".
    EXPECT_EQ(groups(locations), (std::vector<SizeGroup>{{"Data & caches", 3}, {"Settings", 0}, {"Logs & other", 12}}));
    const std::vector<std::pair<std::string, std::string>> titles{
        {"Application Support", "Data (~/.local/share)"}, {"Caches", "Cache (~/.cache)"},
        {"Preferences", "Settings (~/.config)"},         {"Saved State", "State (~/.local/state)"},
        {"Container", "Flatpak or Snap data"},           {"Logs", "Logs"}};
    for (const auto& [kind, title] : titles) EXPECT_EQ(dataLocationTitle(kind), title) << kind;

    const auto app = usedApp("Tool", GB, 40);
    std::array<int, 12> quiet{};
    // The last argument says whether there is enough history. Without it the note makes no claim
    // about days of use, since zero recorded days would then prove nothing.
    EXPECT_EQ(inspectorNote(app, false, quiet, true), "Opened on no day in 12 weeks. Moving it to the Trash takes the app and its data; you can restore both.");
    quiet[3] = 2;
    EXPECT_TRUE(inspectorNote(app, false, quiet, true).starts_with("Opened on 2 days in 12 weeks."));
    EXPECT_TRUE(inspectorNote(app, false, quiet, false).starts_with("Moving it to the Trash takes the app and every folder below."));
    // Being open takes precedence over all other wording, even for a system application.
    EXPECT_EQ(inspectorNote(usedApp("Sys", GB, 1, true), true, quiet, true), "Sys is open now. Quit it before moving it to the Trash.");
    EXPECT_EQ(usageTotal(std::array<int, 12>{1}), "1 day");
    EXPECT_EQ(usageAccessibleName(std::array<int, 12>{}), "Opened on 0 days in the last 12 weeks");
    EXPECT_FALSE(hasHistory({}, now));
    // History counts from 14 × 86'400 = 1'209'600 seconds back, and one second less is not enough.
    EXPECT_TRUE(hasHistory({now.addingTimeInterval(-1'209'600)}, now));
    EXPECT_FALSE(hasHistory({now.addingTimeInterval(-1'209'599)}, now));
}

} // namespace
} // namespace korvane::desktop
