/*
 * Builds cleaning plans from made-up measurements, catalog targets and Docker lists, and compares
 * what each plan says and would do; no command is run and no file is moved. A measurement goes in
 * with a clean level and a clock, and out comes a plan with its title, its commands or Trash
 * items, its estimate, its way of counting freed bytes and its list of what stays untouched. An
 * empty result means there is nothing to clean at that level. Docker images, volumes and build
 * cache have factories of their own, which take lists or options instead of a measurement.
 */
#include "DevData/DevDataFixtures.hpp"

#include "Presentation/DevDataCleaningPlan.hpp"

#include "korvane/devdata/DevDataCatalog.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using devdata::DevDataCleanLevel;
using devdata::DockerInventory;
using devdata::ToolCommand;
using FreedMeasure = devdata::DevDataCleaner::FreedMeasure;
using namespace testing;

// One fixed time serves for measuring and for planning, so the age of a figure is exact to the
// second and does not depend on the real clock.
const records::Date now{1'000'000};

// Joins the lines of one kind of plan with the shared ones. The order counts: untouched is
// compared as a whole vector, so the plan's own lines have to come before the shared ones.
std::vector<std::string> with(std::vector<std::string> first, const std::vector<std::string>& rest)
{
    first.insert(first.end(), rest.begin(), rest.end());
    return first;
}

TEST(DevDataCleaningPlan, TrashTargetsMoveTheirItems)
{
    const auto target = trashTarget("logs");
    // The entry marked "Newest" is held back, so the plan takes one item and 100 of the 300 bytes
    // measured. The title counts what will move, not what was found.
    const auto one = measurement(target, 300, now, {item("/t/a", 100), item("/t/b", 200, "Newest")}, 100);
    auto plan = DevDataCleaningPlan::target(one, DevDataCleanLevel::keepInUse, now);
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->title, "Move 1 item of logs data to the Trash");
    EXPECT_EQ(plan->receiptID, "logs");
    EXPECT_EQ(plan->name, "logs data");
    EXPECT_EQ(plan->estimatedBytes, 100u);
    ASSERT_EQ(plan->trashItems.size(), 1u);
    EXPECT_EQ(plan->trashItems[0].id, "/t/a");
    EXPECT_TRUE(plan->commands.empty());
    EXPECT_EQ(plan->untouched,
              with({"Anything changed recently, or kept as the newest"}, DevDataCleaningPlan::projectsAndSettings()));
    EXPECT_EQ(plan->locations, one.locations);
    EXPECT_EQ(plan->guardNames, std::vector<std::string>{"logs"});
    // A Trash plan has no commands, so its per-command figures are an empty list.
    EXPECT_EQ(plan->freed, FreedMeasure::perCommand({}));
    EXPECT_FALSE(plan->isDocker);
    EXPECT_EQ(plan->remeasureTargetID, "logs");
    EXPECT_EQ(plan->whySafe, "Old entries.");
    EXPECT_EQ(plan->restore, "Put them back from the Trash.");

    const auto two = measurement(target, 300, now, {item("/t/a", 100), item("/t/b", 200)});
    EXPECT_EQ(DevDataCleaningPlan::target(two, DevDataCleanLevel::keepInUse, now)->title,
              "Move 2 items of logs data to the Trash");

    // Every entry kept: nothing at keepInUse; a rule without "everything": nothing there either.
    const auto kept = measurement(target, 300, now, {item("/t/a", 100, "Recent"), item("/t/b", 200, "Newest")}, 0);
    EXPECT_FALSE(DevDataCleaningPlan::target(kept, DevDataCleanLevel::keepInUse, now));
    EXPECT_FALSE(DevDataCleaningPlan::target(kept, DevDataCleanLevel::everything, now));

    // With the flag set on the target, the entry held back as "Recent" goes too, and a plan exists
    // although the measurement is made with 0 as its last figure. The line about recently changed
    // entries then has to leave the untouched list, because it would no longer be true.
    const auto allowed = measurement(trashTarget("logs", true), 300, now, {item("/t/a", 100, "Recent")}, 0);
    auto everything = DevDataCleaningPlan::target(allowed, DevDataCleanLevel::everything, now);
    ASSERT_TRUE(everything);
    EXPECT_EQ(everything->untouched, DevDataCleaningPlan::projectsAndSettings());
}

TEST(DevDataCleaningPlan, CommandTargetsAndTheAgeOfTheirFigure)
{
    // Each level has a command of its own, so the command in the plan shows which level was used.
    const ToolCommand prune{"npm", {"cache", "verify"}};
    const ToolCommand full{"npm", {"cache", "clean", "--force"}};
    const auto target = commandTarget("npm", {prune}, {full});

    // At 599 seconds the figure still counts as current, so the freed bytes are measured against
    // the 5,000 known before the run.
    auto fresh = DevDataCleaningPlan::target(measurement(target, 5'000, now.addingTimeInterval(-599)),
                                             DevDataCleanLevel::keepInUse, now);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->title, "Keep what's in use: npm cache");
    EXPECT_EQ(fresh->commands, std::vector<ToolCommand>{prune});
    EXPECT_EQ(fresh->estimatedBytes, 5'000u);
    EXPECT_EQ(fresh->untouched, DevDataCleaningPlan::projectsAndSettings());
    EXPECT_EQ(fresh->remeasureTargetID, "npm");
    ASSERT_EQ(fresh->locations.size(), 1u);
    EXPECT_EQ(fresh->freed, FreedMeasure::measure(target, fresh->locations, 5'000));

    // One second more, at exactly 600, the old figure is no longer used as the starting point: the
    // measure gets no earlier size. The limit itself therefore belongs to the stale side.
    auto stale = DevDataCleaningPlan::target(measurement(target, 5'000, now.addingTimeInterval(-600)),
                                             DevDataCleanLevel::everything, now);
    ASSERT_TRUE(stale);
    EXPECT_EQ(stale->title, "Clean everything: npm cache");
    EXPECT_EQ(stale->commands, std::vector<ToolCommand>{full});
    EXPECT_EQ(stale->freed, FreedMeasure::measure(target, stale->locations, std::nullopt));

    // A tool with a full clean only.
    const auto fullOnly = commandTarget("go", {}, {full});
    // A level without a command gives no plan. It does not fall back to the full clean, which
    // would remove more than the user asked for.
    EXPECT_FALSE(DevDataCleaningPlan::target(measurement(fullOnly, 10, now), DevDataCleanLevel::keepInUse, now));
    EXPECT_TRUE(DevDataCleaningPlan::target(measurement(fullOnly, 10, now), DevDataCleanLevel::everything, now));

    // An informational target is only shown, so neither level gives a plan even though 10 bytes
    // were measured.
    const auto shown = measurement(informationalTarget("models"), 10, now);
    EXPECT_FALSE(DevDataCleaningPlan::target(shown, DevDataCleanLevel::keepInUse, now));
    EXPECT_FALSE(DevDataCleaningPlan::target(shown, DevDataCleanLevel::everything, now));
}

TEST(DevDataCleaningPlan, DockerAndSimulatorTargets)
{
    // These two targets come from the real catalog, so their IDs must stay as they are there. The
    // assertion on the pointer ends the test before a missing target is dereferenced.
    const auto* docker = devdata::DevDataCatalog::target("docker-desktop");
    ASSERT_TRUE(docker);
    auto plan = DevDataCleaningPlan::target(measurement(*docker, 9'000, now), DevDataCleanLevel::keepInUse, now);
    ASSERT_TRUE(plan);
    EXPECT_TRUE(plan->isDocker);
    EXPECT_TRUE(plan->locations.empty());
    EXPECT_FALSE(plan->remeasureTargetID);
    // Docker's image prune prints less than it frees: the engine's totals count it.
    EXPECT_EQ(plan->freed, FreedMeasure::engineTotalsOfSteps());
    EXPECT_EQ(plan->untouched, with(DevDataCleaningPlan::dockerKeeps(), DevDataCleaningPlan::projectsAndSettings()));

    const auto* simulators = devdata::DevDataCatalog::target("simulator-runtimes");
    ASSERT_TRUE(simulators);
    // The measured total is 0 while the runtimes hold 7, 5 and 3, so the estimate can only come
    // from the items. Keeping the newest leaves 5 + 3 = 8, with one delete command for each
    // runtime that goes.
    auto runtimes = measurement(*simulators, 0, now,
                                {item("/r/ios-17", 7, "Newest"), item("/r/ios-16", 5), item("/r/ios-15", 3)});
    // The title uses an item's name and the delete command its ID, so the two are given different
    // values here.
    runtimes.items[1].name = "iOS 16";
    runtimes.items[2].name = "iOS 15";
    auto keep = DevDataCleaningPlan::target(runtimes, DevDataCleanLevel::keepInUse, now);
    ASSERT_TRUE(keep);
    EXPECT_EQ(keep->title, "Delete iOS 16, iOS 15");
    ASSERT_EQ(keep->commands.size(), 2u);
    EXPECT_EQ(keep->commands[0], (ToolCommand{"xcrun", {"simctl", "runtime", "delete", "/r/ios-16"}}));
    // The figures stand in the order of the commands, so that a run which stops halfway can count
    // just the commands that succeeded.
    EXPECT_EQ(keep->freed, FreedMeasure::perCommand({5, 3}));
    EXPECT_EQ(keep->estimatedBytes, 8u);
    EXPECT_TRUE(keep->locations.empty());
    EXPECT_TRUE(keep->trashItems.empty());
    EXPECT_EQ(keep->untouched,
              (std::vector<std::string>{"Your simulators and their apps' data", "The newest runtime of each platform"}));
    auto all = DevDataCleaningPlan::target(runtimes, DevDataCleanLevel::everything, now);
    ASSERT_TRUE(all);
    EXPECT_EQ(all->commands.size(), 3u);
    // At this level the newest runtime goes as well, so the promise to keep it is gone from the
    // list.
    EXPECT_EQ(all->untouched, std::vector<std::string>{"Your simulators and their apps' data"});
}

TEST(DevDataCleaningPlan, BuildCache)
{
    struct Case {
        bool everything;
        std::optional<int> days;
        std::vector<std::string> arguments;
        std::string title;
        std::string whySafe;
    };
    // Days become hours in Docker's filter: 7 days give 168h and 3 days give 72h, and no days
    // means no filter at all. The everything flag adds -a and settles the title and the reason, so
    // the 7 days of the first case show only in the arguments.
    const std::vector<Case> cases{
        {true, 7, {"builder", "prune", "-a", "-f", "--filter", "until=168h"}, "Clean all build cache",
         "Builds recreate their cache; the next build of each image takes longer."},
        {true, std::nullopt, {"builder", "prune", "-a", "-f"}, "Clean all build cache",
         "Builds recreate their cache; the next build of each image takes longer."},
        {false, std::nullopt, {"builder", "prune", "-f"}, "Clean unused build cache",
         "Only cache no build references is removed."},
        {false, 3, {"builder", "prune", "-f", "--filter", "until=72h"}, "Clean build cache unused for 3 days",
         "Only cache no build references, and none used in the last 3 days, is removed."},
    };
    for (const auto& c : cases) {
        const auto plan = DevDataCleaningPlan::dockerBuildCache(c.everything, c.days, 42);
        ASSERT_EQ(plan.commands.size(), 1u);
        EXPECT_EQ(plan.commands[0], (ToolCommand{"docker", c.arguments}));
        EXPECT_EQ(plan.title, c.title);
        EXPECT_EQ(plan.whySafe, c.whySafe);
        EXPECT_EQ(plan.receiptID, "docker-build-cache");
        EXPECT_EQ(plan.name, "Docker build cache");
        EXPECT_EQ(plan.estimatedBytes, 42u);
        EXPECT_EQ(plan.freed, FreedMeasure::dockerReported());
        EXPECT_TRUE(plan.isDocker);
        // Only the first line and the number of lines are compared, so a change in the wording of
        // the other four does not fail here.
        EXPECT_EQ(plan.untouched.front(), "Images and the cache builds are using");
        EXPECT_EQ(plan.untouched.size(), 5u);
    }
}

// Gives an image the tag "latest" and the same figure for both sizes. A container count above 0
// marks it as in use, which keeps it out of a removal plan.
DockerInventory::Image image(const std::string& id, const std::string& repository, std::int64_t containers,
                             std::uint64_t unique)
{
    return DockerInventory::Image(id, repository, "latest", containers, unique, unique, std::nullopt, "2 weeks ago");
}

TEST(DevDataCleaningPlan, DockerImagesAndVolumes)
{
    // Two tags of one unused image count once and are removed by name.
    auto api = image("sha256:aaa", "api", 0, 500);
    auto apiTwo = image("sha256:aaa", "api-two", 0, 500);
    auto db = image("sha256:bbb", "db", 1, 900);
    // api and api-two share an ID, so they make one command and count 500 bytes once, not 1,000.
    // db has a container, so neither its name nor its 900 bytes appear.
    auto plan = DevDataCleaningPlan::dockerImages({api, apiTwo, db});
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->title, "Remove 1 unused image");
    EXPECT_EQ(plan->whySafe,
              "No container uses it. Layers other images share stay. An image with more than one name is removed by "
              "every name.");
    EXPECT_EQ(plan->estimatedBytes, 500u);
    ASSERT_EQ(plan->commands.size(), 1u);
    // Docker refuses to remove an image by ID without force while several repositories name it, so
    // an image with more than one name is removed through its names. Below, the same image with a
    // single name is removed by ID.
    EXPECT_EQ(plan->commands[0], (ToolCommand{"docker", {"image", "rm", "--", "api:latest", "api-two:latest"}}));
    // What Docker gives back is read from its totals: layers may stay as build cache.
    EXPECT_EQ(plan->freed, FreedMeasure::engineTotals());
    EXPECT_EQ(plan->commandItems, std::vector<std::string>{"api:latest, api-two:latest"});
    // One image, one volume: the step and its receipt are named as the item.
    EXPECT_EQ(plan->name, "Docker image api:latest, api-two:latest");
    // A name of 64 hexadecimal digits is what Docker gives a volume nobody named. It is cut to its
    // first and last four characters, while a short name such as "x" is left whole.
    const std::string anonymous(64, 'a');
    EXPECT_EQ(DevDataCleaningPlan::dockerVolumes({{anonymous, 0, 1}})->name, "Docker volume aaaa…aaaa");
    EXPECT_EQ(DevDataCleaningPlan::dockerVolumes({{"x", 0, 1}, {"y", 0, 1}})->name, "Docker volumes");
    EXPECT_EQ(plan->receiptID, "docker-images");

    // One removal per image, each under the name the user knows it by.
    auto other = image("sha256:ccc", "web", 0, 100);
    // With no repository or tag to show, the label takes the first 12 digits of the ID after
    // "sha256:". The command still uses the whole ID.
    auto untagged = DockerInventory::Image("sha256:0123456789abcdef", "<none>", "<none>", 0, 7, 7, std::nullopt, "");
    auto two = DevDataCleaningPlan::dockerImages({api, other, untagged});
    ASSERT_TRUE(two);
    EXPECT_EQ(two->commands, (std::vector<ToolCommand>{{"docker", {"image", "rm", "--", "sha256:aaa"}},
                                                       {"docker", {"image", "rm", "--", "sha256:ccc"}},
                                                       {"docker", {"image", "rm", "--", "sha256:0123456789abcdef"}}}));
    EXPECT_EQ(two->commandItems,
              (std::vector<std::string>{"api:latest", "web:latest", "Untagged image 0123456789ab"}));
    EXPECT_EQ(DevDataCleaningPlan::dockerImages({api, other})->title, "Remove 2 unused images");
    EXPECT_EQ(DevDataCleaningPlan::dockerImages({api, other})->name, "Docker images");
    two = DevDataCleaningPlan::dockerImages({api, other});
    EXPECT_EQ(two->whySafe, "No container uses them. Layers other images share stay.");
    // When the only image is in use there is nothing to remove, and no plan is made rather than
    // one without commands.
    EXPECT_FALSE(DevDataCleaningPlan::dockerImages({db}));

    // pgdata is attached to a container and drops out, which leaves 20 + 30 = 50 bytes and two
    // commands in the order of the list.
    const std::vector<DockerInventory::Volume> volumes{{"pgdata", 1, 10}, {"--force", 0, 20}, {"cache", 0, 30}};
    auto removal = DevDataCleaningPlan::dockerVolumes(volumes);
    ASSERT_TRUE(removal);
    EXPECT_EQ(removal->title, "Remove 2 volumes");
    // A name that looks like an option stays a name.
    EXPECT_EQ(removal->commands, (std::vector<ToolCommand>{{"docker", {"volume", "rm", "--", "--force"}},
                                                           {"docker", {"volume", "rm", "--", "cache"}}}));
    EXPECT_EQ(removal->estimatedBytes, 50u);
    // Each volume is its own removal: one refused, the next is still tried.
    EXPECT_EQ(removal->freed, FreedMeasure::perItem({20, 30}));
    EXPECT_EQ(removal->whySafe, "No container is attached to them. You chose them yourself.");
    EXPECT_EQ(removal->untouched,
              with({"Volumes a container is attached to", "Containers — running or stopped — and their data"},
                   DevDataCleaningPlan::projectsAndSettings()));
    EXPECT_EQ(DevDataCleaningPlan::dockerVolumes({{"x", 0, 1}})->whySafe,
              "No container is attached to it. You chose it yourself.");
    EXPECT_EQ(DevDataCleaningPlan::dockerVolumes({{"x", 0, 1}})->title, "Remove 1 volume");
    EXPECT_FALSE(DevDataCleaningPlan::dockerVolumes({{"pgdata", 1, 10}}));
}

// Layers BuildKit built stay as build cache when their image goes: only what the engine gives
// back for good is promised, and the rest is said; without such layers the images' own bytes.
TEST(DevDataCleaningPlan, DockerImagesPromiseWhatTheEngineGivesBack)
{
    // The two images hold 4,000,000 bytes together, the total from which the layers that stay as
    // cache are taken.
    const std::vector<DockerInventory::Image> images{image("sha256:aaa", "api", 0, 3'000'000),
                                                     image("sha256:bbb", "web", 0, 1'000'000)};
    struct Case {
        std::uint64_t layersInCache;
        std::uint64_t promised;
        std::optional<std::string> said;
    };
    const std::string kept = " Up to 4 MB of them may stay as build cache: Docker keeps the layers BuildKit built, and "
                             "Safe to remove offers them once the images are gone.";
    // The promise is the total less the cached layers and stops at 0: 4,000,000 - 1,500,000 leaves
    // 2,500,000, while 9,000,000 gives 0 instead of wrapping round in unsigned arithmetic. The
    // amount in the text is capped as well, so 9,000,000 still reads as 4 MB, no more than the
    // images hold. Without cached layers the sentence is left out.
    for (const auto& [layers, promised, said] : std::vector<Case>{
             {0, 4'000'000, std::nullopt},
             {1'500'000, 2'500'000, " Up to 1.5 MB of them may stay as build cache: Docker keeps the layers BuildKit "
                                    "built, and Safe to remove offers them once the images are gone."},
             {4'000'000, 0, kept},
             {9'000'000, 0, kept}}) {
        const auto plan = DevDataCleaningPlan::dockerImages(images, layers);
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->estimatedBytes, promised) << layers;
        EXPECT_EQ(plan->whySafe, "No container uses them. Layers other images share stay." + said.value_or(""))
            << layers;
        EXPECT_TRUE(plan->removesDockerImages);
    }
}

} // namespace
} // namespace korvane::desktop
