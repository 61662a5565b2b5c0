/*
 * Checks the wording, figures and clean requests of the Docker screens by feeding small hand-built
 * rows and inventories to text functions and comparing exact strings. Most tests pass rows
 * straight in, so no Docker daemon takes part. One test goes the long way: a single inventory runs
 * through the cleaning plan, the relief planner and the lanes, and the byte figure must agree at
 * each stop. Selections travel as two lists, ordinary rows first and volumes second, because
 * volumes are worded and requested separately. Changing a sentence, a rounding rule or a row kind
 * in the tested code means changing the expectations here.
 */
#include "Presentation/DockerTexts.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Presentation/DevDataCleaningPlan.hpp"
#include "Presentation/ReliefPlanner.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using devdata::DockerInventory;
using Kind = DockerLanes::Kind;
using Row = DockerLanes::Row;
using Texts = DockerPageTexts;

// Uses the id for the first two fields and leaves the third empty, so a dialog that lists rows by
// name shows the ids given here.
Row row(std::string id, std::uint64_t bytes, Kind kind)
{
    return Row{id, id, "", bytes, kind};
}

TEST(DockerPageTexts, FourStates)
{
    // No containers, images, volumes or cache at all, which is the baseline for the empty state.
    DockerInventory empty;
    DockerInventory onlyCacheOfNothing;
    // Only the entry count is set and no bytes are given, so the cache has entries but nothing to
    // reclaim. The page still counts as empty, which shows that the entry count alone does not
    // make content.
    onlyCacheOfNothing.buildCache.entries = 3;
    DockerInventory stopped;
    // A stopped container of 0 bytes is enough for the content state, so that state cannot be
    // decided from a byte total.
    stopped.containers.push_back({"c1", "db", "postgres", "exited", "Exited (0)", 0});
    using S = Texts::State;
    EXPECT_EQ(Texts::state(stopped, true), S::content);
    EXPECT_EQ(Texts::state(empty, true), S::empty);
    EXPECT_EQ(Texts::state(onlyCacheOfNothing, true), S::empty);
    // Without an inventory the second argument decides: only an explicit false means not running.
    // Unknown and true both stay at asking, since a Docker that is running may simply not have
    // delivered its inventory yet.
    EXPECT_EQ(Texts::state(std::nullopt, false), S::notRunning);
    EXPECT_EQ(Texts::state(std::nullopt, std::nullopt), S::asking);
    EXPECT_EQ(Texts::state(std::nullopt, true), S::asking);

    EXPECT_EQ(Texts::notRunningDetail(std::nullopt),
              "Start the Docker Engine or Docker Desktop, then try again. Korvane asks Docker what it holds — it never "
              "reads its disk directly.");
    // A specific reason replaces the general advice and is passed through word for word.
    EXPECT_EQ(Texts::notRunningDetail(std::string("Docker's socket /run/docker.sock doesn't let your user in.")),
              "Docker's socket /run/docker.sock doesn't let your user in.");
}

TEST(DockerPageTexts, CleanRequestKeepsBuildCacheOutOfTheImages)
{
    // The request is sorted by row kind: images give their ids, volumes their names, and the build
    // cache only sets a flag. If its row id slipped into imageIDs, it would be treated as an image
    // to remove.
    const auto request = Texts::cleanRequest(
        {row("build-cache", 5, Kind::buildCache), row("sha256:aa", 1, Kind::image)}, {row("pgdata", 2, Kind::volume)});
    EXPECT_EQ(request.imageIDs, (std::set<std::string>{"sha256:aa"}));
    EXPECT_TRUE(request.buildCache);
    EXPECT_EQ(request.volumeNames, (std::set<std::string>{"pgdata"}));
    const auto cacheOnly = Texts::cleanRequest({row("build-cache", 5, Kind::buildCache)}, {});
    EXPECT_TRUE(cacheOnly.imageIDs.empty());
    EXPECT_TRUE(cacheOnly.buildCache);
    // An image whose id happened to read "build-cache" is still an image.
    const auto oddImage = Texts::cleanRequest({row("build-cache", 5, Kind::image)}, {});
    EXPECT_EQ(oddImage.imageIDs, (std::set<std::string>{"build-cache"}));
    EXPECT_FALSE(oddImage.buildCache);
}

TEST(DockerPageTexts, BarNoteCountAndTitle)
{
    using Bar = Texts::Bar;
    // Sizes are in decimal units, so 1'000'000 bytes read as 1 MB and the image and cache together
    // as 3 MB.
    const auto image = row("sha256:aa", 1'000'000, Kind::image);
    const auto cache = row("build-cache", 2'000'000, Kind::buildCache);
    const auto volume = row("pgdata", 0, Kind::volume);
    const std::string both = "Runs docker image rm for exactly these images, and docker builder prune for build cache "
                             "no build used in 7 days.";
    // With nothing selected the bar still explains both commands, but it is disabled and its title
    // carries no figure.
    EXPECT_EQ(Texts::bar({}, {}, false), (Bar{"Nothing selected", both, "Clean", false}));
    EXPECT_EQ(Texts::bar({cache}, {}, false),
              (Bar{"1 selected", "Runs docker builder prune for build cache no build used in 7 days.", "Clean 2 MB",
                   true}));
    EXPECT_EQ(Texts::bar({image}, {}, false), (Bar{"1 selected", "Runs docker image rm for exactly these.", "Clean 1 MB", true}));
    EXPECT_EQ(Texts::bar({image, cache}, {}, false), (Bar{"2 selected", both, "Clean 3 MB", true}));
    // Once a volume is selected its warning takes the place of the command note, even with an
    // image selected beside it.
    EXPECT_EQ(Texts::bar({image}, {volume}, false).note,
              "1 volume included — volumes are deleted, not moved to the Trash.");
    // The same row passed twice counts as two: the note counts rows and does not merge equal ids.
    EXPECT_EQ(Texts::bar({}, {volume, volume}, false).note,
              "2 volumes included — volumes are deleted, not moved to the Trash.");
    // A total of 0 bytes drops the figure, giving "Clean" rather than "Clean 0 KB".
    EXPECT_EQ(Texts::bar({}, {volume}, false).title, "Clean");
    // The third argument disables the bar although a row is selected.
    EXPECT_FALSE(Texts::bar({image}, {}, true).isEnabled);
}

// The cache removed images left is its own prune: never an image, never the week-old prune, and
// the bar and the confirmation say what runs on it.
TEST(DockerPageTexts, TheCacheRemovedImagesLeftIsAPruneOfItsOwn)
{
    const auto left = row("removed-image-cache", 3'000'000, Kind::removedImageCache);
    const auto image = row("sha256:aa", 1'000'000, Kind::image);
    const auto cache = row("build-cache", 2'000'000, Kind::buildCache);
    const auto request = Texts::cleanRequest({left}, {});
    EXPECT_TRUE(request.cacheOfRemovedImages);
    EXPECT_FALSE(request.buildCache);
    EXPECT_TRUE(request.imageIDs.empty());
    EXPECT_FALSE(Texts::cleanRequest({cache, image}, {}).cacheOfRemovedImages);

    EXPECT_EQ(Texts::bar({left}, {}, false),
              (Texts::Bar{"1 selected", "Runs docker builder prune for the cache removed images left.", "Clean 3 MB", true}));
    // The note has a fixed order, images, then the removed images' cache, then the week-old cache,
    // whatever order the rows were selected in.
    EXPECT_EQ(Texts::bar({cache, left, image}, {}, false).note,
              "Runs docker image rm for exactly these images, and docker builder prune for the cache removed images "
              "left and build cache no build used in 7 days.");
    const auto dialog = Texts::removalDialog({left});
    EXPECT_EQ(dialog.title, "Remove the Docker build cache for good?");
    EXPECT_EQ(dialog.confirm, "Remove 3 MB");
    EXPECT_TRUE(dialog.message.starts_with("build cache of removed images. ")) << dialog.message;
    // Two rows are passed but the title counts one image: cache rows are named apart and stay out
    // of the image count.
    EXPECT_EQ(Texts::removalDialog({image, left}).title, "Remove 1 Docker image and the build cache for good?");
    EXPECT_FALSE(DockerLaneTexts::isMonospaced(DockerLaneTexts::Lane::safe, left));

    // Before images go, the confirmation says how much of them may stay as build cache.
    EXPECT_EQ(Texts::removalDialog({image, left}, 0), Texts::removalDialog({image, left}));
    EXPECT_TRUE(Texts::removalDialog({image, left}, 400'000).message.ends_with(
        " Up to 400 KB of them may stay as build cache: Docker keeps the layers BuildKit built, and Safe to remove "
        "offers them once the images are gone."));
    // What may stay is capped at the size of the selected images. 9 MB of layers against a 1 MB
    // image reads as 1 MB, since an image cannot leave behind more than it holds.
    EXPECT_TRUE(Texts::removalDialog({image}, 9'000'000).message.find("Up to 1 MB of them") != std::string::npos);
    EXPECT_EQ(Texts::removalDialog({left}, 9'000'000), dialog) << "no image, nothing stays";
}

// Two unused images and one in use, with more or less of the images' layers in the build cache:
// Free Space Now's suggestion, the Docker page's Clean and its confirmation all show what the
// images' plan promises, which is only what surely goes.
TEST(DockerFigures, TheSameImagesShowOneFigureEverywhere)
{
    const auto now = records::Date::fromUnix(1'773'230'400);
    DockerInventory inventory;
    // The two unused images add up to 300 MB + 100 MB = 400 MB. The 500 MB image is in use and
    // must not appear in any figure below.
    inventory.images = {DockerInventory::Image("sha256:aaa", "api", "1", 0, 300'000'000, 300'000'000, std::nullopt, ""),
                        DockerInventory::Image("sha256:bbb", "web", "1", 0, 100'000'000, 100'000'000, std::nullopt, ""),
                        DockerInventory::Image("sha256:ccc", "db", "1", 1, 500'000'000, 500'000'000, std::nullopt, "")};
    struct Case {
        std::uint64_t layersInCache;
        std::uint64_t promised;
    };
    // The promise is 400 MB less the layers in the cache, stopping at zero: 150 MB of layers leave
    // 250 MB, and 900 MB leave 0. The sizes are unsigned, so a plain subtraction would wrap round
    // to a huge number in the last case.
    for (const auto& [layers, promised] : std::vector<Case>{{0, 400'000'000},
                                                            {150'000'000, 250'000'000},
                                                            {400'000'000, 0},
                                                            {900'000'000, 0}}) {
        // The relief planner gets the layer size through the inventory, while the plan, bar and
        // dialog take it as an argument. Both must carry the same value or the figures compared
        // below would differ.
        inventory.buildCache.imageLayerBytes = layers;
        const auto plan = DevDataCleaningPlan::dockerImages(inventory.allNames(inventory.unusedImages()), layers);
        // A plan exists even when it promises 0 bytes. The assertion stops the test before the
        // plan is dereferenced.
        ASSERT_TRUE(plan);
        EXPECT_EQ(plan->estimatedBytes, promised) << layers;

        ReliefInputs inputs;
        inputs.docker = inventory;
        const auto suggestions = ReliefPlanner::plan(inputs);
        const auto suggestion = std::find_if(suggestions.begin(), suggestions.end(),
                                             [](const auto& s) { return s.id == "docker-images"; });
        // A figure below the sheet's floor is no suggestion, none the images would not keep.
        if (promised >= ReliefPlanner::actionThreshold) {
            // Must be fatal, because the next line dereferences the iterator.
            ASSERT_NE(suggestion, suggestions.end()) << layers;
            EXPECT_EQ(suggestion->bytes, promised) << "Free Space Now, with " << layers << " in the cache";
        } else {
            EXPECT_EQ(suggestion, suggestions.end()) << "a suggestion of what stays as build cache: " << layers;
        }

        const DockerLanes lanes(inventory, now);
        // An empty set still yields both unused images, so safe rows are selected from the start.
        // The image in use is left out.
        const auto safe = lanes.selected({});
        ASSERT_EQ(safe.size(), 2u);
        // Mirrors the rule that a zero promise leaves the button with its verb alone.
        const auto figure = promised > 0 ? " " + byteText(promised) : std::string();
        EXPECT_EQ(Texts::bar(safe, {}, false, layers).title, "Clean" + figure) << layers;
        EXPECT_EQ(Texts::removalDialog(safe, layers).confirm, "Remove" + figure) << layers;
        EXPECT_EQ(Texts::cleanBytes(safe, {}, layers), plan->estimatedBytes);
    }

    // With the build-cache row ticked too, the cache counts whole beside the images' promise.
    const auto cache = row("build-cache", 2'000'000, Kind::buildCache);
    const auto image = row("sha256:aa", 5'000'000, Kind::image);
    // The 5 MB image less 3 MB of layers promises 2 MB, and the cache row adds its full 2 MB,
    // giving 4 MB.
    EXPECT_EQ(Texts::bar({cache, image}, {}, false, 3'000'000).title, "Clean 4 MB");
    EXPECT_EQ(Texts::removalDialog({cache, image}, 3'000'000).confirm, "Remove 4 MB");
    // The volume adds its 1 MB untouched by the layer deduction: 2 + 2 + 1 = 5 MB.
    EXPECT_EQ(Texts::cleanBytes({cache, image}, {row("pgdata", 1'000'000, Kind::volume)}, 3'000'000), 5'000'000u);
}

TEST(DockerPageTexts, VolumeDialogAndList)
{
    std::vector<Row> five;
    for (const char* name : {"a", "b", "c", "d", "e"}) five.push_back(row(name, 0, Kind::volume));
    const auto dialog = Texts::volumeDialog(five);
    EXPECT_EQ(dialog.title, "Remove 5 Docker volumes for good?");
    // Unlike the bar's title, this button keeps its figure when the total is zero.
    EXPECT_EQ(dialog.confirm, "Remove 0 KB of Volumes");
    // Three names are spelled out and the rest counted, so five volumes give "and 2 more".
    EXPECT_EQ(dialog.message, "a, b, c and 2 more. Volumes can hold databases and uploads. They don't go to the Trash, so "
                              "Put Back can't bring them back. Docker refuses any volume a container is using.");
    EXPECT_EQ(Texts::volumeDialog({row("x", 3'000'000, Kind::volume)}).title, "Remove 1 Docker volume for good?");
    EXPECT_EQ(Texts::list({}), "");
    // Exactly three names fit without a remainder.
    EXPECT_EQ(Texts::list({"a", "b", "c"}), "a, b, c");
}

TEST(DockerLaneTexts, LanesAndShowAll)
{
    EXPECT_EQ(DockerLaneTexts::config(DockerLaneTexts::Lane::safe).title, "Safe to remove");
    EXPECT_TRUE(DockerLaneTexts::config(DockerLaneTexts::Lane::safe).accented);
    EXPECT_FALSE(DockerLaneTexts::config(DockerLaneTexts::Lane::safe).symbol);
    EXPECT_TRUE(DockerLaneTexts::config(DockerLaneTexts::Lane::check).tinted);
    EXPECT_EQ(DockerLaneTexts::config(DockerLaneTexts::Lane::kept).symbol, "lock.fill");
    // Eight rows fit without a button, and the ninth brings it in. Its number is the full count,
    // not the number of hidden rows.
    EXPECT_EQ(DockerLaneTexts::showAllTitle(8, false), std::nullopt);
    EXPECT_EQ(DockerLaneTexts::showAllTitle(9, false), "Show all 9");
    EXPECT_EQ(DockerLaneTexts::showAllTitle(9, true), "Show fewer");
    // Of the rows tried here only the image, whose text is an id, is set in monospace. The cache
    // and kept rows read as ordinary words.
    EXPECT_FALSE(DockerLaneTexts::isMonospaced(DockerLaneTexts::Lane::safe, row("build-cache", 0, Kind::buildCache)));
    EXPECT_TRUE(DockerLaneTexts::isMonospaced(DockerLaneTexts::Lane::safe, row("sha256:a", 0, Kind::image)));
    EXPECT_FALSE(DockerLaneTexts::isMonospaced(DockerLaneTexts::Lane::kept, row("running", 0, Kind::kept)));

    // Returns the resulting set: true adds the id, false takes it out.
    EXPECT_EQ(withTick({"a"}, "b", true), (std::set<std::string>{"a", "b"}));
    EXPECT_EQ(withTick({"a"}, "a", false), (std::set<std::string>{}));
}

TEST(DockerEveryItemTexts, TicksAndTitles)
{
    DockerEveryItem::Item safe{"sha256:a", "a", "", DockerEveryItem::Status::unused, 0, DockerEveryItem::Tick::safe, true};
    auto volume = safe;
    volume.id = "pg";
    volume.tick = DockerEveryItem::Tick::volume;
    auto locked = safe;
    locked.tick = DockerEveryItem::Tick::locked;
    // The two sets mean opposite things. The first holds safe items the user has unticked, so a
    // safe item missing from it is ticked, while the second holds volumes the user has ticked, so
    // a volume starts unticked.
    EXPECT_TRUE(DockerEveryItemTexts::isTicked(safe, {}, {}));
    EXPECT_FALSE(DockerEveryItemTexts::isTicked(safe, {"sha256:a"}, {}));
    EXPECT_FALSE(DockerEveryItemTexts::isTicked(volume, {}, {}));
    EXPECT_TRUE(DockerEveryItemTexts::isTicked(volume, {}, {"pg"}));
    // A locked item stays unticked even when its id is in the set of ticked volumes.
    EXPECT_FALSE(DockerEveryItemTexts::isTicked(locked, {}, {"sha256:a"}));
    EXPECT_EQ(DockerEveryItemTexts::tabTitle(DockerEveryItem::Tab::buildCache), "Build cache");
    EXPECT_EQ(DockerEveryItemTexts::statusTitle(DockerEveryItem::Status::inUse), "In use");
    // With no samples there is nothing to read out, and a single sample is described as the
    // present size.
    EXPECT_EQ(DockerCardTexts::readOut({}), "");
    EXPECT_EQ(DockerCardTexts::readOut({{records::Date{0}, 2'000'000}}), "2 MB now");
}

} // namespace
} // namespace korvane::desktop
