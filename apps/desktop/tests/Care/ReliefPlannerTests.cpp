/*
 * Checks which suggestions ReliefPlanner::plan makes from hand-built inputs, in what order and
 * wording, and how many bytes a selection of them would free. Small builders produce targets,
 * projects and Docker images; the tests pack these into ReliefInputs, call plan, and compare the
 * ids or single fields of the result. defaultSelection and selectedBytes work on a finished plan,
 * so their test calls plan first. Sizes are decimal, 100 MB being 100'000'000 bytes, and many
 * cases sit exactly on a limit or one byte under it.
 */
#include "DevData/DevDataFixtures.hpp"

#include "Presentation/ReliefPlanner.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using namespace desktop::testing;
using Kind = ReliefSuggestion::Kind;
using advisor::DiskLevel;
using devdata::DevDataMeasurement;
using devdata::DevDataProbe;
using devdata::DockerInventory;
using records::ProjectState;

// The prune- cases depend on this flag: t1 to t4, built without it and with empty command lists,
// come out as look- suggestions instead.
devdata::DevDataTarget automatable(const std::string& id)
{
    auto target = commandTarget(id, {{"tool", {"prune"}}}, {{"tool", {"clean"}}});
    target.automatable = true;
    return target;
}

// Takes the target by value, so a builder's result can be wrapped inline. The probe decides which
// rule applies: an automatable target of 9 GB with the docker probe gives no prune, while an
// informational one with simulatorRuntimes can give simulator-runtimes.
devdata::DevDataTarget withProbe(devdata::DevDataTarget target, DevDataProbe probe)
{
    target.probe = probe;
    return target;
}

records::ProjectRecord project(const std::string& id, ProjectState state, std::uint64_t reclaimable)
{
    records::ProjectRecord record;
    record.id = id;
    record.repositoryName = "repo-" + id;
    record.state = state;
    record.reclaimableBytes = reclaimable;
    return record;
}

// One figure fills both size arguments, so these tests cannot tell which of the two the planner
// reads. A containers value of 0 makes the image unused.
DockerInventory::Image image(const std::string& id, std::int64_t containers, std::uint64_t unique)
{
    return DockerInventory::Image(id, "app", id, containers, unique, unique, std::nullopt, "");
}

// Keeps the plan's order, so comparing against a vector checks the ranking as well as which
// suggestions are there.
std::vector<std::string> ids(const std::vector<ReliefSuggestion>& suggestions)
{
    std::vector<std::string> result;
    for (const auto& s : suggestions) result.push_back(s.id);
    return result;
}

// A figure equal to the limit counts. One byte short of 100 MB is too little for prunes, Docker,
// runtimes, trash moves and trashed bytes; a single active project needs 1 GB, and an
// informational target 5 GB.
TEST(ReliefPlanner, ThresholdsOfEveryRule)
{
    struct Case {
        const char* name;
        // Filled by position: measurements, Docker inventory, projects, bytes already in the
        // Trash, a value left empty here, then the disk level. Members left out at the end keep
        // their defaults, so reordering the struct would change what the cases mean.
        ReliefInputs inputs;
        std::vector<std::string> expected;
    };
    // With sha:a counted once and sha:c left out because a container uses it, the images add up to
    // 60 + 40 = 100 MB.
    DockerInventory docker;
    docker.buildCache.reclaimableBytes = 100'000'000;
    docker.images = {image("sha:a", 0, 60'000'000), image("sha:a", 0, 60'000'000), image("sha:b", 0, 40'000'000),
                     image("sha:c", 1, 900'000'000)};
    // Build cache and images are each one byte short but come to almost 200 MB together, so the
    // empty result shows that they are judged separately.
    DockerInventory small;
    small.buildCache.reclaimableBytes = 99'999'999;
    small.images = {image("sha:a", 0, 99'999'999)};
    // Of the 500 MB measured, the 200 MB runtime is in use, which leaves 300 MB reclaimable as the
    // last argument.
    auto runtimes = measurement(withProbe(informationalTarget("runtimes"), DevDataProbe::simulatorRuntimes), 500'000'000, {},
                                {item("/r/iOS 17", 300'000'000), item("/r/iOS 18", 200'000'000, "In use")},
                                300'000'000);
    auto smallRuntimes = measurement(withProbe(informationalTarget("runtimes"), DevDataProbe::simulatorRuntimes), 99'999'999,
                                     {}, {}, 99'999'999);

    // With smallRuntimes in front, the larger measurement behind it is not tried, so nothing is
    // suggested. Idle folders are pooled into one suggestion, here b and e with 50 + 60 = 110 MB,
    // while active projects get one each, and only at critical or emergency: at low, even 2 GB
    // gives nothing. A trash move brings empty-trash along although no bytes are in the Trash yet.
    const Case cases[] = {
        {"prune at 100 MB", {{measurement(automatable("npm"), 100'000'000)}}, {"prune-npm"}},
        {"no prune below", {{measurement(automatable("npm"), 99'999'999)}}, {}},
        {"probe never prunes", {{measurement(withProbe(automatable("docker"), DevDataProbe::docker), 9'000'000'000)}}, {}},
        {"not automatable, small", {{measurement(commandTarget("gradle", {}, {}), 900'000'000)}}, {}},
        {"docker", {{}, docker}, {"docker-build-cache", "docker-images"}},
        {"docker below", {{}, small}, {}},
        {"trash brings empty-trash", {{measurement(trashTarget("cache"), 900'000'000, {}, {}, 150'000'000)}},
         {"trash-cache", "empty-trash"}},
        {"trash below", {{measurement(trashTarget("cache"), 900'000'000, {}, {}, 99'999'999)}}, {}},
        {"runtimes: the first only", {{smallRuntimes, runtimes}}, {}},
        {"runtimes", {{runtimes}}, {"simulator-runtimes"}},
        {"idle projects",
         {{}, {}, {project("a", ProjectState::recent, 60'000'000), project("b", ProjectState::dormant, 50'000'000),
                   project("e", ProjectState::dormant, 60'000'000),
                   project("c", ProjectState::protected_, 900'000'000), project("d", ProjectState::active, 900'000'000)}},
         {"folders-idle"}},
        // Idle means what the Projects page counts as dormant: a recent project is still worked on.
        {"recent is not idle", {{}, {}, {project("a", ProjectState::recent, 2'000'000'000)}}, {}},
        {"active at ok", {{}, {}, {project("a", ProjectState::active, 2'000'000'000)}, 0, {}, DiskLevel::low}, {}},
        {"active at critical",
         {{}, {}, {project("a", ProjectState::active, 2'000'000'000), project("b", ProjectState::active, 999'999'999)},
          0, {}, DiskLevel::critical},
         {"folders-active-a"}},
        {"active at emergency", {{}, {}, {project("a", ProjectState::active, 1'000'000'000)}, 0, {}, DiskLevel::emergency},
         {"folders-active-a"}},
        {"trashed bytes", {{}, {}, {}, 100'000'000}, {"empty-trash"}},
        {"trashed bytes below", {{}, {}, {}, 99'999'999}, {}},
        {"look at four tools",
         {{measurement(commandTarget("t1", {}, {}), 1'000'000'000), measurement(commandTarget("t2", {}, {}), 4'000'000'000),
           measurement(commandTarget("t3", {}, {}), 3'000'000'000), measurement(commandTarget("t4", {}, {}), 2'000'000'000)}},
         {"look-t2", "look-t3", "look-t4"}},
        {"informational", {{measurement(informationalTarget("vm"), 5'000'000'000),
                            measurement(informationalTarget("photos"), 4'999'999'999)}},
         {"look-vm"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ids(ReliefPlanner::plan(c.inputs)), c.expected) << c.name;
}

TEST(ReliefPlanner, SuggestionTexts)
{
    DockerInventory docker;
    docker.images = {image("sha:a", 0, 60'000'000), image("sha:a", 0, 60'000'000), image("sha:b", 0, 40'000'000)};
    // The recent project's 70 MB must stay out of the idle total: 60 + 50 = 110 MB, not 180.
    // Trashed bytes are 0, so empty-trash appears only because of the cache's move to the Trash,
    // and shows 0 bytes itself.
    ReliefInputs inputs{{measurement(automatable("npm"), 200'000'000),
                         measurement(trashTarget("cache"), 900'000'000, {}, {}, 150'000'000)},
                        docker,
                        {project("a", ProjectState::dormant, 60'000'000), project("b", ProjectState::dormant, 50'000'000),
                         project("c", ProjectState::recent, 70'000'000)},
                        0};
    auto plan = ReliefPlanner::plan(inputs);
    auto find = [&](const std::string& id) { return *std::find_if(plan.begin(), plan.end(), [&](auto& s) { return s.id == id; }); };

    auto prune = find("prune-npm");
    EXPECT_EQ(prune.title, "Prune the npm cache");
    EXPECT_EQ(prune.detail, "Rebuilt on demand.");
    EXPECT_TRUE(prune.isUpperBound);
    EXPECT_TRUE(prune.isPermanent);
    EXPECT_EQ(prune.kind, Kind{Kind::Prune{"npm"}});

    auto images = find("docker-images");
    EXPECT_EQ(images.title, "2 unused Docker images");
    EXPECT_EQ(images.kind, Kind{Kind::DockerImages{2}});

    auto idle = find("folders-idle");
    EXPECT_EQ(idle.title, "Rebuildable folders in 2 idle projects");
    EXPECT_EQ(idle.bytes, 110'000'000u);
    EXPECT_EQ(idle.kind, (Kind{Kind::Folders{{"a", "b"}}}));

    auto empty = find("empty-trash");
    EXPECT_EQ(empty.bytes, 0u);
    EXPECT_EQ(empty.caution, "Put Back won't be possible afterwards.");
    EXPECT_EQ(find("trash-cache").title, "Old cache data");
    EXPECT_FALSE(find("trash-cache").isPermanent);
}

TEST(ReliefPlanner, ActionsComeBeforeLooksEachLargestFirst)
{
    // The 50 GB look comes last despite its size. npm and uv tie at 200 MB; their expected order
    // is both the input order and the alphabetical one.
    ReliefInputs inputs{{measurement(informationalTarget("vm"), 50'000'000'000),
                         measurement(automatable("npm"), 200'000'000), measurement(automatable("pip"), 300'000'000),
                         measurement(automatable("uv"), 200'000'000)}};
    EXPECT_EQ(ids(ReliefPlanner::plan(inputs)), (std::vector<std::string>{"prune-pip", "prune-npm", "prune-uv", "look-vm"}));
}

TEST(ReliefPlanner, DefaultTicksAndSelectedBytes)
{
    DockerInventory docker;
    docker.buildCache.reclaimableBytes = 400'000'000;
    docker.images = {image("sha:a", 0, 500'000'000)};
    auto runtimes = measurement(withProbe(informationalTarget("runtimes"), DevDataProbe::simulatorRuntimes), 700'000'000, {},
                                {item("/r/iOS 17", 700'000'000)}, 700'000'000);
    ReliefInputs inputs{{measurement(automatable("npm"), 200'000'000),
                         measurement(trashTarget("cache"), 900'000'000, {}, {}, 150'000'000), runtimes,
                         measurement(commandTarget("gradle", {}, {}), 3'000'000'000)},
                        docker,
                        {project("a", ProjectState::dormant, 800'000'000)},
                        20'000'000};
    auto plan = ReliefPlanner::plan(inputs);
    // What stays unticked is the runtimes, the idle folders, both Trash entries and the look.
    EXPECT_EQ(ReliefPlanner::defaultSelection(plan),
              (std::set<std::string>{"prune-npm", "docker-build-cache", "docker-images"}));
    // Index 1 follows from the sizes: idle folders 800 MB, runtimes 700, images 500, build cache
    // 400, and so on down. gradle's 3 GB does not lead, because looks come after actions.
    EXPECT_EQ(plan[1].title, "Unused simulator runtimes (iOS 17)");
    EXPECT_EQ(plan[1].caution, "Xcode downloads a runtime again if you need it.");

    struct Case {
        std::set<std::string> selection;
        std::uint64_t bytes;
    };
    // The ticked defaults give 200 + 400 + 500 = 1'100 MB. With empty-trash selected, the 150 MB
    // moved now joins the 20 MB already there. In the last case only the runtimes count: idle
    // folders and looks add nothing.
    const Case cases[] = {
        {{}, 0},
        {{"prune-npm", "docker-build-cache", "docker-images"}, 1'100'000'000},
        // Moving to the Trash frees nothing until the Trash is emptied too.
        {{"trash-cache"}, 0},
        {{"trash-cache", "empty-trash"}, 170'000'000},
        {{"simulator-runtimes", "folders-idle", "look-gradle"}, 700'000'000},
    };
    for (const auto& c : cases) EXPECT_EQ(ReliefPlanner::selectedBytes(plan, c.selection), c.bytes);
}

} // namespace
} // namespace korvane::desktop
