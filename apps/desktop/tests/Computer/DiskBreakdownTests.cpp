#include "Computer/ComputerFixtures.hpp"

#include "Presentation/DiskBreakdown.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using namespace testing;
using Kind = DiskBreakdown::Kind;

const std::string home = "/home/me";

std::vector<std::uint64_t> partBytes(const DiskBreakdown& breakdown)
{
    std::vector<std::uint64_t> out;
    for (const auto& part : breakdown.parts) out.push_back(part.bytes);
    return out;
}

// A home folder with the Library's folders, the Trash and a Flatpak installation inside the data folder,
// media, AppImages, projects with generated folders, developer data, and the system's own roots.
devdata::DiskMap fixtureMap()
{
    devdata::DiskMap map;
    map.roots = {
        node(home, 100 * GB,
             {node(home + "/work", 30 * GB, {node(home + "/work/a", 9 * GB), node(home + "/work/b", 2 * GB)}),
              node(home + "/.local", 20 * GB,
                   {node(home + "/.local/share", 18 * GB,
                         {node(home + "/.local/share/flatpak", 5 * GB), node(home + "/.local/share/Trash", 3 * GB)}),
                    node(home + "/.local/state", 1 * GB)}),
              node(home + "/Documents", 12 * GB), node(home + "/Music", 10 * GB), node(home + "/.cache", 4 * GB),
              node(home + "/Applications", 2 * GB), node(home + "/.npm", 2 * GB), node(home + "/.config", 1 * GB)}),
        node("/var/lib/docker", 7 * GB),
        node("/opt", 3 * GB),
        node("/usr/local", 1 * GB),
    };
    map.generated = {find(home + "/work/a/node_modules", 8 * GB), find(home + "/work/a/node_modules/inner/node_modules", 1 * GB),
                     find(home + "/Documents/p/target", 2 * GB, "target"), find(home + "/work/b/venv/node_modules", GB / 2),
                     find(home + "/.local/share/flatpak/x/node_modules", GB)};
    return map;
}

std::vector<devdata::DevDataMeasurement> fixtureMeasurements()
{
    return {measurement("pip", {home + "/.cache/pip"}, 1 * GB, GB),
            measurement("npm", {home + "/.npm"}, 2 * GB, GB),
            measurement("venvs", {home + "/work/b/venv"}, 1'500 * MB, GB),
            measurement("docker", {}, 6 * GB, GB, std::nullopt, false, devdata::DevDataProbe::docker),
            measurement("far", {"/srv/data"}, 5 * GB, GB),
            measurement("none", {}, 4 * GB, GB)};
}

TEST(DiskBreakdownTest, EachByteCountsInOneKindAndThePartsAddUpToTheUsedBytes)
{
    const auto map = fixtureMap();
    const auto breakdown = DiskBreakdown::make(map, fixtureMeasurements(), 120 * GB, records::FileURL::directory(home));
    const std::vector<std::uint64_t> expected{
        10 * GB,      // rebuildable: work/a/node_modules and Documents/p/target; the nested and the venv's not again
        10'500 * MB,  // developer: pip, npm, venvs and the Docker probe; /srv and no location count nowhere
        11 * GB,      // apps: /opt, /usr/local, the user's Flatpak installation, ~/Applications
        15 * GB,      // appData: share less the Trash and Flatpak, state, .cache less pip, .config
        50'500 * MB,  // documents: the rest of the home folder
        10 * GB,      // media
        3 * GB,       // trash
        1 * GB,       // systemTools: Docker's folder less what the probe counted
        9 * GB,       // other
    };
    EXPECT_EQ(partBytes(breakdown), expected);
    EXPECT_EQ(breakdown.usedBytes, 120 * GB);

    // Every byte of the map is in exactly one of the first eight kinds, and the nine give the used bytes.
    std::uint64_t eight = 0, nine = 0;
    for (const auto& part : breakdown.parts) {
        nine += part.bytes;
        if (part.kind != Kind::other) eight += part.bytes;
    }
    EXPECT_EQ(eight, map.totalBytes());
    EXPECT_EQ(nine, 120 * GB);
}

TEST(DiskBreakdownTest, NineKindsInOrderEvenWhenTheMapKnowsNothing)
{
    const auto breakdown = DiskBreakdown::make(devdata::DiskMap{}, {measurement("npm", {home + "/.npm"}, 2 * GB, GB)}, 10 * GB,
                                               records::FileURL::directory(home));
    ASSERT_EQ(breakdown.parts.size(), 9u);
    const auto kinds = records::allCases<Kind>();
    for (std::size_t index = 0; index < kinds.size(); ++index) EXPECT_EQ(breakdown.parts[index].kind, kinds[index]);
    EXPECT_EQ(partBytes(breakdown), (std::vector<std::uint64_t>{0, 2 * GB, 0, 0, 0, 0, 0, 0, 8 * GB}));
    EXPECT_EQ(records::fromRawValue<Kind>("appData"), Kind::appData);
    EXPECT_FALSE(records::fromRawValue<Kind>("library").has_value());
}

TEST(DiskBreakdownTest, SubtractionsFloorAtZero)
{
    devdata::DiskMap map;
    map.roots = {node(home, 10 * GB, {node(home + "/.cache", 1 * GB)})};
    map.generated = {find(home + "/node_modules", 1 * GB)};
    // Developer data in the cache folder itself, larger than the folder; and more than the home folder holds.
    const auto breakdown = DiskBreakdown::make(
        map, {measurement("cache", {home + "/.cache"}, 3 * GB, GB), measurement("home", {home}, 20 * GB, GB)}, 5 * GB,
        records::FileURL::directory(home));
    EXPECT_EQ(breakdown.bytes(Kind::appData), 0u);
    EXPECT_EQ(breakdown.bytes(Kind::documents), 0u);
    EXPECT_EQ(breakdown.bytes(Kind::other), 0u);
    // A generated folder at the home path itself is rebuildable, unless developer data holds it.
    EXPECT_EQ(breakdown.bytes(Kind::rebuildable), 0u);
    devdata::DiskMap bare;
    bare.roots = {node(home, 2 * GB)};
    bare.generated = {find(home, 1 * GB)};
    EXPECT_EQ(DiskBreakdown::make(bare, {}, 2 * GB, records::FileURL::directory(home)).bytes(Kind::rebuildable), 1 * GB);
}

TEST(DiskBreakdownTest, RootlessDockerDataComesOutOfTheDataFolder)
{
    devdata::DiskMap map;
    map.roots = {node(home, 10 * GB, {node(home + "/.local", 6 * GB, {node(home + "/.local/share", 6 * GB,
                                                                          {node(home + "/.local/share/docker", 4 * GB)})})})};
    const auto breakdown =
        DiskBreakdown::make(map, {measurement("docker", {}, 4 * GB, GB, std::nullopt, false, devdata::DevDataProbe::docker)},
                            10 * GB, records::FileURL::directory(home));
    EXPECT_EQ(breakdown.bytes(Kind::developer), 4 * GB);
    EXPECT_EQ(breakdown.bytes(Kind::appData), 2 * GB);
    EXPECT_EQ(breakdown.bytes(Kind::documents), 4 * GB);
    EXPECT_EQ(breakdown.bytes(Kind::other), 0u);
}

} // namespace
} // namespace korvane::desktop
