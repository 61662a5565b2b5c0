/*
 * Checks the figures and sentences derived from a measured disk map: the largest contributors to
 * each kind of space, the markers that cleanups leave on a free-space trend, and the summary,
 * selection and notes for projects. The contributor tests feed one map through ComputerPaths and
 * then ComputerMap, first without and then with an application inventory, which changes who is
 * named. The marker test joins receipts and trend points by day. The project tests pass small
 * local structs and hand-built records, so each expected sum can be followed by hand.
 */
#include "Computer/ComputerFixtures.hpp"

#include "Presentation/ComputerMap.hpp"
#include "Presentation/ProjectsMapPresentation.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using namespace testing;
using Kind = DiskBreakdown::Kind;
using ComputerMap::Contributor;
using records::CleanupReceipt;
using records::CleanupStatus;
using records::Date;
using records::FileURL;
using records::ProjectState;

const std::string home = "/home/me";

// Sizes are chosen so that each kind has a distinct answer. The Steam, flatpak and Trash folders
// share one parent yet belong to three different kinds, and /usr/local has no children, so it can
// only be named as a whole.
devdata::DiskMap fixtureMap()
{
    devdata::DiskMap map;
    map.roots = {
        node(home, 60 * GB,
             {node(home + "/work", 20 * GB, {node(home + "/work/a", 6 * GB), node(home + "/work/b", 0)}),
              node(home + "/.local", 12 * GB,
                   {node(home + "/.local/share", 12 * GB,
                         {node(home + "/.local/share/Steam", 6 * GB), node(home + "/.local/share/flatpak", 4 * GB),
                          node(home + "/.local/share/Trash", 2 * GB,
                               {node(home + "/.local/share/Trash/files", 2 * GB, {node(home + "/.local/share/Trash/files/old", 2 * GB)})})})}),
              node(home + "/Pictures", 8 * GB), node(home + "/Applications", 3 * GB, {node(home + "/Applications/Tool.AppImage", 3 * GB)}),
              node(home + "/Notes", 1 * GB)}),
        node("/opt", 5 * GB, {node("/opt/zed", 3 * GB), node("/opt/viewer", 2 * GB)}),
        node("/usr/local", 1 * GB),
    };
    // The two node_modules folders under work merge into one entry of 3 + 1 = 4 GB. The one inside
    // Steam is in a library folder and adds nothing to it, otherwise the entry would read 5 GB.
    map.generated = {find(home + "/work/a/node_modules", 3 * GB), find(home + "/work/b/node_modules", 1 * GB),
                     find(home + "/work/a/target", 2 * GB, "target"), find(home + "/.local/share/Steam/x/node_modules", GB)};
    return map;
}

std::vector<std::string> names(const std::vector<Contributor>& contributors)
{
    std::vector<std::string> out;
    for (const auto& contributor : contributors) out.push_back(contributor.name);
    return out;
}

TEST(ComputerMapTest, ContributorsOfEachKindComeFromTheBreakdownsFolders)
{
    const auto map = fixtureMap();
    const auto paths = ComputerPaths::forHome(home);
    // By default there is no inventory and room for ten entries, so each check below names only
    // what it varies. The three measurements cover a target with a folder, one with no bytes, and
    // one with bytes but no folder.
    auto of = [&](Kind kind, const std::optional<devdata::AppInventory>& inventory = std::nullopt, int limit = 10) {
        return ComputerMap::contributors(kind, map, {measurement("npm", {home + "/.npm"}, 2 * GB, GB), measurement("empty", {}, 0, 0),
                                                measurement("probe", {}, 3 * GB, GB)},
                                    inventory, paths, limit);
    };
    const auto rebuildable = of(Kind::rebuildable);
    EXPECT_EQ(rebuildable, (std::vector<Contributor>{{"node_modules", 4 * GB, std::nullopt}, {"target", 2 * GB, std::nullopt}}));
    // The target without bytes is dropped. The one without a folder is kept, but has no location
    // to link to.
    EXPECT_EQ(of(Kind::developer),
              (std::vector<Contributor>{{"Target probe", 3 * GB, std::nullopt}, {"Target npm", 2 * GB, FileURL::directory(home + "/.npm")}}));
    // Children of the application folders are named one by one, and a folder without children
    // stands for itself, as flatpak and local do. The order is by size: 4, 3, 3, 2 and 1 GB.
    EXPECT_EQ(names(of(Kind::apps)), (std::vector<std::string>{"flatpak", "zed", "Tool.AppImage", "viewer", "local"}));
    // Flatpak and Trash also lie in .local/share, but they are counted as apps and trash, so only
    // Steam is left here.
    EXPECT_EQ(names(of(Kind::appData)), (std::vector<std::string>{"Steam"}));
    EXPECT_EQ(names(of(Kind::documents)), (std::vector<std::string>{"work", "Notes"}));
    EXPECT_EQ(of(Kind::media), (std::vector<Contributor>{{"Pictures", 8 * GB, FileURL::directory(home + "/Pictures")}}));
    // The entry comes from inside Trash/files; naming "files" would tell the user nothing about
    // what was thrown away.
    EXPECT_EQ(names(of(Kind::trash)), (std::vector<std::string>{"old"}));
    EXPECT_TRUE(of(Kind::systemTools).empty());
    EXPECT_TRUE(of(Kind::other).empty());
    // A limit of zero gives an empty list, and a limit of two keeps the two largest.
    EXPECT_TRUE(of(Kind::documents, std::nullopt, 0).empty());
    EXPECT_EQ(names(of(Kind::apps, std::nullopt, 2)), (std::vector<std::string>{"flatpak", "zed"}));

    devdata::AppInventory inventory{.apps = {app("/opt/zed", "Zed", 3 * GB, 1 * GB), app("/opt/viewer", "Viewer", 2 * GB, 0)}};
    // The folders the breakdown counts that no application claims are named, so the card adds up.
    EXPECT_EQ(names(of(Kind::apps, inventory)),
              (std::vector<std::string>{"~/.local/share/flatpak (no app claims it)", "Zed", "Tool.AppImage (no app claims it)",
                                        "Viewer", "/usr/local (no app claims it)"}));
    // With an inventory, application data is listed by application instead of by folder. Zed's 1
    // GB appears and Viewer, with none, is left out.
    EXPECT_EQ(of(Kind::appData, inventory), (std::vector<Contributor>{{"Zed", 1 * GB, FileURL::path("/opt/zed")}}));
}

// "Apps 3.64 GB" over two applications holding under 1 MB: the rest is named, with its size.
TEST(ComputerMapTest, TheAppsCardSaysWhatTheRestIs)
{
    devdata::DiskMap map;
    // Tiny claims one child of /opt, so the other, sdk, is named alone. Local Tool lies deep
    // inside /usr/local, which has no children in the map, so its 300'000 bytes are taken off the
    // folder's 3 GB and the remainder becomes a "Rest of" entry.
    map.roots = {node("/usr/local", 3 * GB), node("/opt", 600 * MB, {node("/opt/tiny", 400'000), node("/opt/sdk", 599 * MB)})};
    const auto paths = ComputerPaths::forHome(home);
    devdata::AppInventory inventory{.apps = {app("/opt/tiny", "Tiny", 400'000, 0), app("/usr/local/share/applications/t.desktop",
                                                                                   "Local Tool", 300'000, 0)}};

    const auto listed = ComputerMap::contributors(Kind::apps, map, {}, inventory, paths, 10);

    EXPECT_EQ(listed, (std::vector<Contributor>{
                          {"Rest of /usr/local (no app claims it)", 3 * GB - 300'000, FileURL::directory("/usr/local")},
                          {"sdk (no app claims it)", 599 * MB, FileURL::directory("/opt/sdk")},
                          {"Tiny", 400'000, FileURL::path("/opt/tiny")},
                          {"Local Tool", 300'000, FileURL::path("/usr/local/share/applications/t.desktop")},
                      }));
}

TEST(ComputerMapTest, CleanupMarkersOnePerDayWithAFreeSpaceValue)
{
    // Days are plain multiples of 86'400 seconds and are written as "day N", so the result does
    // not depend on the time zone or language of the machine.
    const ComputerMap::MarkerCalendar calendar{[](Date date) { return Date{std::floor(date.secondsSinceReferenceDate / 86'400) * 86'400}; },
                                          [](Date date) { return "day " + std::to_string(static_cast<int>(date.secondsSinceReferenceDate / 86'400)); }};
    // Receipts are made one hour into their day, so they match a trend point only by day and not
    // by exact time.
    auto receipt = [](std::string project, double day, CleanupStatus status, std::uint64_t bytes) {
        CleanupReceipt out;
        out.projectID = std::move(project);
        out.createdAt = Date{day * 86'400 + 3'600};
        out.status = status;
        out.estimatedBytes = bytes;
        return out;
    };
    const std::vector<CleanupReceipt> receipts{
        receipt("cleanup:1", 10, CleanupStatus::completed, 3 * GB),     // the run of the day
        receipt("project-a", 10, CleanupStatus::completed, 1 * GB),     // part of the run
        receipt("project-b", 12, CleanupStatus::partial, 2 * GB),       // only project cleanups: all count
        receipt("project-c", 12, CleanupStatus::emptied, 1 * GB),
        receipt("project-d", 12, CleanupStatus::failed, 9 * GB),        // never counts
        receipt("project-e", 12, CleanupStatus::reverted, 9 * GB),
        receipt("project-f", 12, CleanupStatus::planned, 9 * GB),
        receipt("project-g", 12, CleanupStatus::canceled, 9 * GB),
        receipt("project-h", 14, CleanupStatus::completed, 5 * GB),     // no free-space point that day
        receipt("project-i", 14, CleanupStatus::completed, 5 * GB),
    };
    // The points are out of order on purpose. Day 10 has two, and the later one, at 50'000 seconds
    // with the value 20, is the one the marker takes. Day 11 has a point but no cleanup, so it
    // gets no marker.
    const std::vector<charts::TrendPoint> free{{Date{12 * 86'400 + 100}, 40}, {Date{10 * 86'400 + 100}, 10},
                                               {Date{10 * 86'400 + 50'000}, 20}, {Date{11 * 86'400}, 30}};
    // On day 10 the run's 3 GB stands alone, as adding project-a would count 1 GB twice. On day 12
    // the partial and emptied cleanups give 2 + 1 = 3 GB. Day 14 has receipts but no value to
    // place a marker at.
    const auto markers = ComputerMap::cleanupMarkers(receipts, free, calendar);
    EXPECT_EQ(markers, (std::vector<charts::TrendMarker>{{Date{10 * 86'400}, 20, "Cleaned 3 GB on day 10"},
                                                          {Date{12 * 86'400}, 40, "Cleaned 3 GB on day 12"}}));
    // The local calendar's wording depends on the machine, so only its presence can be checked.
    EXPECT_FALSE(ComputerMap::MarkerCalendar::local().dayText(Date{0}).empty());
}

// Holds just the members that the selection and note functions read. Those functions accept this
// local type, so they must be templates, and renaming a member here breaks their instantiation.
struct Row {
    std::string id;
    ProjectState state;
    std::uint64_t reclaimableBytes;
};

// Plays the same part for summary, which looks states up in these two maps.
struct Totals {
    std::map<ProjectState, int> stateCounts;
    std::map<ProjectState, std::uint64_t> reclaimableByState;
};

TEST(ProjectsMapPresentationTest, SummarySelectionsAndNote)
{
    const Totals totals{{{ProjectState::dormant, 2}, {ProjectState::active, 1}, {ProjectState::recent, 3}, {ProjectState::locked, 5}},
                        {{ProjectState::dormant, 7}, {ProjectState::active, 1}, {ProjectState::recent, 2}}};
    // Dormant projects give 2 and 7. Active and recent are added together, 1 + 3 = 4 projects and
    // 1 + 2 = 3 bytes, and the five locked ones enter neither pair.
    EXPECT_EQ(ProjectsMapPresentation::summary(totals), (ProjectsMapPresentation::Summary{2, 7, 4, 3}));
    // A state missing from the maps counts as zero.
    EXPECT_EQ(ProjectsMapPresentation::summary(Totals{}), ProjectsMapPresentation::Summary{});

    const std::vector<Row> rows{{"a", ProjectState::dormant, 5}, {"b", ProjectState::dormant, 0}, {"c", ProjectState::active, 5},
                                {"d", ProjectState::protected_, 5}};
    // Only a dormant project with something to reclaim starts out selected: b has no bytes, c is
    // active and d is protected.
    EXPECT_EQ(ProjectsMapPresentation::defaultSelection(rows), (std::set<std::string>{"a"}));
    // No stored choice means the default selection. A stored one is kept even when empty, so
    // clearing every tick does not bring the default back, and IDs whose rows have gone are
    // dropped.
    EXPECT_EQ(ProjectsMapPresentation::effectiveSelection(std::nullopt, rows), (std::set<std::string>{"a"}));
    EXPECT_EQ(ProjectsMapPresentation::effectiveSelection(std::set<std::string>{"c", "gone"}, rows), (std::set<std::string>{"c"}));
    EXPECT_TRUE(ProjectsMapPresentation::effectiveSelection(std::set<std::string>{}, rows).empty());

    EXPECT_EQ(ProjectsMapPresentation::note(rows), "1 changed in the last 30 days — their folders come back with the next install or build");
    // The count looks at the state alone, so recent and active rows with nothing to reclaim still
    // count.
    EXPECT_EQ(ProjectsMapPresentation::note(std::vector<Row>{{"a", ProjectState::recent, 0}, {"b", ProjectState::active, 0}}),
              "2 changed in the last 30 days — their folders come back with the next install or build");
    EXPECT_EQ(ProjectsMapPresentation::note(std::vector<Row>{{"a", ProjectState::hibernated, 0}}),
              "Build output and dependencies only. Source code and Git history stay.");
}

TEST(ProjectsMapPresentationTest, WhatGoesAndUnscannedSize)
{
    auto record = project("/home/me/p", ProjectState::dormant, 0,
                          {generated("a", 1), generated("b", 5), generated("c", 3), generated("d", 4), generated("e", 2)});
    // Items are named from the largest down, 5, 4 and 3 bytes, and the two that do not fit become
    // "+2".
    EXPECT_EQ(ProjectsMapPresentation::whatGoes(&record, 3), "b, d, c +2");
    // After the cut a, b and c remain. Excluding b leaves two names, which fit the limit, so no
    // "+" follows.
    record.generatedItems.resize(3);
    record.generatedItems[1].exclusion = records::GeneratedItemExclusion{};
    EXPECT_EQ(ProjectsMapPresentation::whatGoes(&record, 3), "c, a");
    EXPECT_EQ(ProjectsMapPresentation::whatGoes(nullptr, 3), "Build output and dependencies");

    devdata::DiskMap map;
    map.roots = {node(home, 10 * GB, {node(home + "/work", 4 * GB, {node(home + "/work/x", 1 * GB)})})};
    using Size = ProjectsMapPresentation::UnscannedSize;
    // The folder x lies inside work and is already in its 4 GB, so it is neither added nor
    // counted. The name workshop merely begins like work; it is a separate folder the map does not
    // know, hence the one unmeasured.
    EXPECT_EQ(ProjectsMapPresentation::unscannedSize({FileURL::directory(home + "/work"), FileURL::directory(home + "/work/x"),
                                                      FileURL::directory(home + "/workshop")},
                                                     map),
              (Size{4 * GB, 1, 1}));
    devdata::DiskMap bare;
    // Nested folders are dropped even when the map knows neither, so two folders give one
    // unmeasured and not two.
    EXPECT_EQ(ProjectsMapPresentation::unscannedSize({FileURL::directory(home + "/work"), FileURL::directory(home + "/work/x")}, bare),
              (Size{0, 0, 1}));
    // No folders, or no map at all, gives no size. That differs from the empty map above, which
    // still reports how many folders are unmeasured.
    EXPECT_EQ(ProjectsMapPresentation::unscannedSize({}, map), std::nullopt);
    EXPECT_EQ(ProjectsMapPresentation::unscannedSize({FileURL::directory(home)}, std::nullopt), std::nullopt);
}

} // namespace
} // namespace korvane::desktop
