#include "DevData/DockerFakeTool.hpp"

#include "Presentation/DockerLanes.hpp"

#include <gtest/gtest.h>

#include <algorithm>


namespace korvane::desktop {
namespace {

using devdata::DockerInventory;
using Row = DockerLanes::Row;
using Kind = DockerLanes::Kind;
using Item = DockerEveryItem::Item;
using Tab = DockerEveryItem::Tab;
using Status = DockerEveryItem::Status;
using Tick = DockerEveryItem::Tick;

const std::string nodeID = "sha256:9c1e7a2b3d4f5e6a7b8c9d0e1f2a3b4c5d6e7f8091a2b3c4d5e6f7a8b9c0d1e2";
const std::string untaggedID = "sha256:5e8d1f0a9b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6";
const std::string apiID = "sha256:c0ffee00aabbccddeeff00112233445566778899aabbccddeeff001122334455";
const std::string postgresID = "sha256:3b4f2d8e1c5a6f7089b1c2d3e4f5061728394a5b6c7d8e9f0a1b2c3d4e5f6071";
const std::string anonymous = "4f9a1c2e7b3d5a6f8e0c1b2d3a4f5e6c7b8a9d0e1f2a3b4c5d6e7f8a9b0c1d2e";

DockerInventory recordedInventory()
{
    korvane::testing::TemporaryFolder temp{korvane::testing::testProgramFolder()};
    testing::FakeTool docker{temp, "docker"};
    testing::answerInventory(docker);
    auto inventory = DockerInventory::read(docker.run());
    if (!inventory) throw std::runtime_error("the fake docker gave no inventory");
    return *inventory;
}

// 2026-01-01: every dated build-cache entry of the recording is years old.
const records::Date recordedNow = records::Date::fromUnix(1767225600);

TEST(DockerLanes, GoldenLanesFromRecordedDocker)
{
    KORVANE_SKIP_UNLESS_TOOLS_RUN();
    const auto inventory = recordedInventory();
    const DockerLanes lanes(inventory, recordedNow);
    EXPECT_EQ(lanes.safe, (std::vector<Row>{
                              {"build-cache", "Build cache · 7+ days", "2 entries no build used in a week", 600'000'000,
                               Kind::buildCache},
                              {nodeID, "node:20-bookworm", "Image · created 3 years ago", 1'019'000'000, Kind::image},
                              {untaggedID, "Untagged image", "Image · created 3 years ago", 734'000'000, Kind::image},
                              {apiID, "ghcr.io/acme/api:2.3.1", "Image · created 2 years ago", 251'700'000, Kind::image},
                          }));
    EXPECT_EQ(lanes.check, (std::vector<Row>{{anonymous, "4f9a…1d2e", "Anonymous volume · no container attached",
                                              3'146'000, Kind::volume}}));
    EXPECT_EQ(lanes.kept, (std::vector<Row>{
                              {"running", "1 running container", "db", 65'500},
                              {"stopped", "1 stopped container", "Kept with the changes made inside them", 12'400'000},
                              {"images", "Images in use", "postgres:16, postgres:latest", 438'320'000},
                              {"cache", "Build cache in use", "Builds reference it", 1'250'000},
                              {"volumes", "1 attached volume", "pgdata", 48'230'000},
                          }));
    // Docker's own summary.
    EXPECT_EQ(lanes.totalBytes, 2'443'000'000u + 12'470'000 + 51'380'000 + 601'300'000);
    EXPECT_EQ(lanes.safeBytes, 2'604'700'000u);
    EXPECT_EQ(lanes.checkBytes, 3'146'000u);
    EXPECT_EQ(lanes.inUseBytes, 500'265'500u);

    // The build-cache row is a safe row, but never one of the image ids a removal gets.
    EXPECT_EQ(lanes.selected({}).size(), 4u);
    EXPECT_EQ(lanes.selectedImageIDs({}), (std::vector<std::string>{nodeID, untaggedID, apiID}));
    EXPECT_TRUE(lanes.selectsBuildCache({}));
    EXPECT_FALSE(lanes.selectsBuildCache({"build-cache"}));
    EXPECT_EQ(lanes.selectedImageIDs({nodeID, "build-cache"}), (std::vector<std::string>{untaggedID, apiID}));
    // Volumes are ticked by their full name only.
    EXPECT_TRUE(lanes.selectedVolumes({}).empty());
    EXPECT_EQ(lanes.selectedVolumes({anonymous}).size(), 1u);
    EXPECT_TRUE(lanes.selectedVolumes({"4f9a…1d2e"}).empty());

    // A week later nothing in the cache has changed: the rows are the same.
    EXPECT_EQ(DockerLanes(inventory, recordedNow.addingTimeInterval(7 * 86400.0)).safe, lanes.safe);
}

// Two families of images, two of them in use: the kept images row holds the layers those two
// use, each once; the layers only unused images share are a row of their own, and neither they
// nor recent build cache count as in use.
TEST(DockerLanes, ImagesInUseHoldTheirLayersOnce)
{
    DockerInventory inventory;
    auto image = [](std::string id, std::string name, std::int64_t containers, std::uint64_t size,
                    std::uint64_t unique) {
        return DockerInventory::Image{std::move(id), std::move(name), "1", containers, size, unique, std::nullopt, ""};
    };
    // Base a (100) with children b (+20, in use) and c (+30); base x (200) with y (+5, in use)
    // and z (+7); w (+40) on top of c, unused: c's layer is shared by unused images only.
    inventory.images = {image("sha256:b", "b", 1, 120, 20), image("sha256:c", "c", 0, 130, 0),
                        image("sha256:w", "w", 0, 170, 40), image("sha256:y", "y", 2, 205, 5),
                        image("sha256:z", "z", 0, 207, 7)};
    inventory.sharedBytes = 200;
    inventory.totals = DockerInventory::Totals{402, 0, 0, 60};
    inventory.inUseLayerBytes = 100 + 20 + 200 + 5;
    inventory.buildCache.totalBytes = 60;
    inventory.buildCache.reclaimableBytes = 60;
    inventory.buildCache.reclaimable = {{recordedNow, 60}};

    const DockerLanes lanes(inventory, recordedNow);
    auto row = [&](const std::string& id) -> std::optional<Row> {
        for (const auto& kept : lanes.kept)
            if (kept.id == id) return kept;
        return std::nullopt;
    };
    ASSERT_TRUE(row("images"));
    EXPECT_EQ(row("images")->bytes, 325u);
    ASSERT_TRUE(row("shared-layers"));
    EXPECT_EQ(row("shared-layers")->bytes, 402u - 325 - (40 + 7)) << "c's 30 bytes, held by c and w";
    EXPECT_EQ(lanes.totalBytes, 462u);
    EXPECT_EQ(lanes.inUseBytes, 325u) << "recent build cache and layers only unused images share are not in use";

    // An attached anonymous volume is named short in the kept row, as in the check lane.
    inventory.volumes = {{anonymous, 1, 10}, {"pgdata", 2, 20}};
    const DockerLanes withVolumes(inventory, recordedNow);
    ASSERT_EQ(withVolumes.kept.back().id, "volumes");
    EXPECT_EQ(withVolumes.kept.back().detail, "4f9a…1d2e, pgdata");
    inventory.volumes.clear();

    // Never more than the images' total, whatever the layer lists said.
    inventory.inUseLayerBytes = 5'000;
    EXPECT_EQ(DockerLanes(inventory, recordedNow).kept.front().bytes, 402u);
}

TEST(DockerLanes, GoldenEveryItemTabs)
{
    KORVANE_SKIP_UNLESS_TOOLS_RUN();
    const auto inventory = recordedInventory();
    const DockerLanes lanes(inventory, recordedNow);
    const auto images = DockerEveryItem::items(Tab::images, inventory, lanes);
    ASSERT_EQ(images.size(), 4u);
    EXPECT_EQ(images[0], (Item{nodeID, "node:20-bookworm", "Image · created 3 years ago", Status::unused,
                               1'019'000'000, Tick::safe, true}));
    // The image list's second name for the image in use is on its row too.
    EXPECT_EQ(images[3], (Item{postgresID, "postgres:16, postgres:latest", "1 container", Status::inUse, 360'200'000,
                               Tick::locked, true}));
    for (const auto& image : images) EXPECT_NE(image.id, "build-cache");

    EXPECT_EQ(DockerEveryItem::items(Tab::containers, inventory, lanes),
              (std::vector<Item>{
                  {"e1d2c3b4a5968778695a4b3c2d1e0f9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c4d3e", "db", "postgres:16 · Up 3 hours",
                   Status::running, 65'500, Tick::locked, true},
                  {"7a6b5c4d3e2f1a0b9c8d7e6f5a4b3c2d1e0f9a8b7c6d5e4f3a2b1c0d9e8f7a6b", "old_builder",
                   "node:20-bookworm · Exited (0) 5 weeks ago", Status::stopped, 12'400'000, Tick::locked, true},
              }));
    EXPECT_EQ(DockerEveryItem::items(Tab::volumes, inventory, lanes),
              (std::vector<Item>{
                  {anonymous, "4f9a…1d2e", "Anonymous volume · no container attached", Status::unattached, 3'146'000,
                   Tick::volume, true},
                  {"pgdata", "pgdata", "Used by 1 container", Status::inUse, 48'230'000, Tick::locked, true},
              }));
    EXPECT_EQ(DockerEveryItem::items(Tab::buildCache, inventory, lanes),
              (std::vector<Item>{
                  {"build-cache", "Build cache · 7+ days", "2 entries no build used in a week", Status::unused,
                   600'000'000, Tick::safe, false},
                  {"cache", "Build cache in use", "Builds reference it", Status::inUse, 1'250'000, Tick::locked, false},
              }));
}

DockerInventory::Image image(const std::string& id, const std::string& repository, std::int64_t containers,
                             std::uint64_t unique)
{
    return DockerInventory::Image(id, repository, "1", containers, unique, unique, std::nullopt, "");
}

DockerInventory::Container container(const std::string& name, bool running, std::uint64_t bytes = 1)
{
    return {"id-" + name, name, "img", running ? "running" : "exited", running ? "Up" : "Exited", bytes};
}

TEST(DockerLanes, NamesCountsAndTotals)
{
    DockerInventory inventory;
    inventory.images = {image("sha256:a", "a", 0, 100), image("sha256:a", "a2", 0, 100), image("sha256:b", "b", 0, 50),
                        image("sha256:b", "b2", 0, 50), image("sha256:b", "b3", 0, 50)};
    inventory.containers = {container("d", true), container("b", true), container("a", true), container("c", true),
                            container("z", false)};
    inventory.volumes = {{"small", 0, 5}, {"big", 0, 9}, {"same", 0, 5}};
    // Recent reclaimable cache only.
    inventory.buildCache.totalBytes = 40;
    inventory.buildCache.reclaimableBytes = 40;
    inventory.buildCache.reclaimable = {{recordedNow.addingTimeInterval(-60), 40}};
    const DockerLanes lanes(inventory, recordedNow);

    ASSERT_EQ(lanes.safe.size(), 2u);
    // Every name of an image is on its row: a removal by those names takes nothing unseen.
    EXPECT_EQ(lanes.safe[0].name, "a:1, a2:1");
    EXPECT_EQ(lanes.safe[1].name, "b:1, b2:1, b3:1");
    EXPECT_EQ(lanes.safe[1].detail, "Image");
    // Largest first, equal sizes in inventory order.
    ASSERT_EQ(lanes.check.size(), 3u);
    EXPECT_EQ(lanes.check[0].id, "big");
    EXPECT_EQ(lanes.check[1].id, "small");
    EXPECT_EQ(lanes.check[2].id, "same");
    EXPECT_EQ(lanes.check[1].detail, "Named volume · no container attached");
    ASSERT_GE(lanes.kept.size(), 2u);
    EXPECT_EQ(lanes.kept[0].name, "4 running containers");
    EXPECT_EQ(lanes.kept[0].detail, "d, b, a and 1 more");
    EXPECT_EQ(lanes.kept[1].name, "1 stopped container");
    EXPECT_EQ(lanes.kept.back().id, "recent-cache");
    EXPECT_EQ(lanes.kept.back().detail, "Used in the last 7 days");
    EXPECT_EQ(lanes.kept.back().bytes, 40u);

    // No old cache: no build-cache row, and the tab shows only the kept rows.
    const auto cacheTab = DockerEveryItem::items(Tab::buildCache, inventory, lanes);
    ASSERT_EQ(cacheTab.size(), 1u);
    EXPECT_EQ(cacheTab[0].status, Status::recent);

    // Containers: running first, then by name.
    const auto containers = DockerEveryItem::items(Tab::containers, inventory, lanes);
    std::vector<std::string> order;
    for (const auto& item : containers) order.push_back(item.name);
    EXPECT_EQ(order, (std::vector<std::string>{"a", "b", "c", "d", "z"}));

    // Three running containers are listed whole.
    inventory.containers = {container("x", true), container("y", true), container("z", true)};
    EXPECT_EQ(DockerLanes(inventory, recordedNow).kept[0].detail, "x, y, z");

    // More to clean than Docker holds: nothing counts as in use.
    DockerInventory odd;
    odd.images = {image("sha256:a", "a", 0, 100)};
    odd.volumes = {{"v", 0, 50}};
    odd.sharedBytes = 0;
    DockerLanes oddLanes(odd, recordedNow);
    EXPECT_EQ(oddLanes.totalBytes, 150u);
    EXPECT_EQ(oddLanes.inUseBytes, 0u);
}

// The layers removed images left are recent cache nothing uses: offered in Safe to remove as a
// row of their own, no longer in the untickable recent row, and counted once, apart from the
// week-old prune's entries, which keep their row.
TEST(DockerLanes, CacheRemovedImagesLeftIsSafeToRemove)
{
    DockerInventory inventory;
    inventory.images = {image("sha256:a", "a", 0, 100)};
    auto& cache = inventory.buildCache;
    cache.reclaimable = {{recordedNow.addingTimeInterval(-60), 30, "left1"},
                         {std::nullopt, 5, "left2"},
                         {recordedNow.addingTimeInterval(-60), 7, "recent"},
                         {recordedNow.addingTimeInterval(-30 * 86'400), 11, "leftlongago"}};
    cache.totalBytes = cache.reclaimableBytes = 53;
    cache.ofRemovedImages = {"left1", "left2", "leftlongago"};
    const DockerLanes lanes(inventory, recordedNow);

    ASSERT_EQ(lanes.safe.size(), 3u);
    EXPECT_EQ(lanes.safe[0], (Row{"build-cache", "Build cache · 7+ days", "1 entry no build used in a week", 11,
                                  Kind::buildCache}));
    EXPECT_EQ(lanes.safe[1], (Row{"removed-image-cache", "Removed images' cache",
                                  "2 entries Docker kept when their images went", 35, Kind::removedImageCache}));
    EXPECT_EQ(lanes.safe[2].kind, Kind::image);
    const auto recent = std::find_if(lanes.kept.begin(), lanes.kept.end(), [](const Row& row) { return row.id == "recent-cache"; });
    ASSERT_NE(recent, lanes.kept.end());
    EXPECT_EQ(recent->bytes, 7u);
    EXPECT_EQ(lanes.safeBytes, 100u + 11 + 35);
    EXPECT_TRUE(lanes.selectsCacheOfRemovedImages({}));
    EXPECT_FALSE(lanes.selectsCacheOfRemovedImages({"removed-image-cache"}));
    EXPECT_TRUE(lanes.selectsBuildCache({"removed-image-cache"})) << "one row is never taken for the other";
    EXPECT_EQ(lanes.selectedImageIDs({}), std::vector<std::string>{"sha256:a"});

    const auto cacheTab = DockerEveryItem::items(Tab::buildCache, inventory, lanes);
    ASSERT_EQ(cacheTab.size(), 3u);
    EXPECT_EQ(cacheTab[1].id, "removed-image-cache");
    EXPECT_EQ(cacheTab[1].tick, Tick::safe);
    EXPECT_EQ(cacheTab[2].status, Status::recent);

    // Unmarked, the same records are recent and old cache, as before.
    cache.ofRemovedImages.clear();
    const DockerLanes plain(inventory, recordedNow);
    EXPECT_EQ(plain.safe.size(), 2u);
    EXPECT_EQ(plain.kept.back().bytes, 42u);
}

// Text from Docker passes through unchanged; views show it as plain text.
TEST(DockerLanes, DockerTextStaysAsGiven)
{
    DockerInventory inventory;
    inventory.containers = {container("<b>web</b>", true)};
    const DockerLanes lanes(inventory, recordedNow);
    EXPECT_EQ(lanes.kept[0].detail, "<b>web</b>");
}

TEST(DockerLanes, ChartFunctions)
{
    const ActivityCalendar utc{"UTC", "en_US"};
    const auto day = [](int n) { return records::Date::fromUnix(1767225600 + n * 86400.0 + 3600); };
    const auto now = day(0).addingTimeInterval(3600);
    using charts::TrendPoint;
    EXPECT_EQ(DockerLanes::todayChange({{day(-1), 10}, {day(-1), 30}, {day(0), 100}}, now, utc), 70);
    EXPECT_FALSE(DockerLanes::todayChange({{day(-2), 10}, {day(-1), 30}}, now, utc));
    EXPECT_FALSE(DockerLanes::todayChange({{day(-2), 10}, {day(0), 30}}, now, utc));

    const std::vector<TrendPoint> points{{day(-14), 1}, {day(-13), 2}, {day(0), 3}};
    EXPECT_EQ(DockerLanes::lastTwoWeeks(points, now, utc), (std::vector<TrendPoint>{{day(-13), 2}, {day(0), 3}}));

    EXPECT_EQ(DockerLanes::axisStart(day(-13), now, utc), "2 weeks ago");
    EXPECT_EQ(DockerLanes::axisStart(day(-12), now, utc), "12 days ago");
    EXPECT_EQ(DockerLanes::axisStart(day(-1), now, utc), "Yesterday");
    EXPECT_EQ(DockerLanes::axisStart(day(0), now, utc), "Today");
    EXPECT_EQ(DockerLanes::axisStart(std::nullopt, now, utc), "Today");

    EXPECT_EQ(DockerLanes::changeText(999'999), "No change today");
    EXPECT_EQ(DockerLanes::changeText(-999'999), "No change today");
    EXPECT_EQ(DockerLanes::changeText(-2'000'000), "\u22122 MB today");
    EXPECT_EQ(DockerLanes::changeText(1'500'000'000), "+1.5 GB today");
}

} // namespace
} // namespace korvane::desktop
