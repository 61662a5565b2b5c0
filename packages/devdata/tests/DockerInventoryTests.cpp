/*
 * Checks how the text printed by the docker command line becomes a DockerInventory and which sums,
 * names and commands are derived from it. The plain tests feed text or hand-built values straight
 * to single functions; the DockerReading ones let read() run a fake docker from a temporary
 * folder, and the last asks a real engine if one answers. read() cannot do without the verbose
 * disk usage, while names, engine, summary and layer sizes come from further commands whose
 * failure still leaves an inventory. The same captured figures recur, so sums can be followed from
 * test to test.
 */
#include "korvane/devdata/DevDataScannerDocker.hpp"
#include "korvane/devdata/DockerInventory.hpp"
#include "korvane/devdata/DockerUsage.hpp"
#include "korvane/devdata/ShellEnvironment.hpp"

#include "DockerInventoryFakeTool.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace korvane::devdata;
using korvane::devdata::testing::FakeTool;
using korvane::devdata::testing::fixture;
using korvane::devdata::testing::fixturePath;
using korvane::testing::TemporaryFolder;
using korvane::records::Date;
using Image = DockerInventory::Image;

namespace {

const std::string postgresID = "sha256:3b4f2d8e1c5a6f7089b1c2d3e4f5061728394a5b6c7d8e9f0a1b2c3d4e5f6071";
const std::string nodeID = "sha256:9c1e7a2b3d4f5e6a7b8c9d0e1f2a3b4c5d6e7f8091a2b3c4d5e6f7a8b9c0d1e2";
const std::string untaggedID = "sha256:5e8d1f0a9b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6";
const std::string apiID = "sha256:c0ffee00aabbccddeeff00112233445566778899aabbccddeeff001122334455";

// Each string is a whole call with its arguments joined by spaces, so a changed flag or a changed
// order shows up as a different call. The two system df calls differ only in -v: one gives the
// records, the other Docker's own summary.
const std::string dfArguments = "system df -v --format {{json .}}";
const std::string lsArguments = "image ls --no-trunc --format {{.ID}}\t{{.Repository}}:{{.Tag}}";
const std::string infoArguments = "info --format {{.OperatingSystem}}|{{.Name}}";
const std::string totalsArguments = "system df --format {{json .}}";
const std::string inspectArguments = "image inspect --format {{.Id}}{{range .RootFS.Layers}} {{.}}{{end}} -- " + postgresID;
const std::string historyArguments = "history --no-trunc --human=false --format {{.Size}} -- " + postgresID;

// The order of the calls is left open, but a call made twice still shows, which a plain set would
// hide.
std::multiset<std::string> asSet(const std::vector<std::string>& calls) { return {calls.begin(), calls.end()}; }

Date utc(double unixSeconds) { return Date::fromUnix(unixSeconds); }

DockerInventory captured()
{
    auto inventory = DockerInventory::parse(fixture("docker/system-df-v.json"));
    if (!inventory) throw std::runtime_error("the captured disk usage did not parse");
    return *inventory;
}

// Size and unique bytes get the same figure, so these images share nothing.
Image image(std::string id, std::string repository, std::string tag, std::int64_t containers, std::uint64_t unique)
{
    return Image(std::move(id), std::move(repository), std::move(tag), containers, unique, unique, std::nullopt, "");
}

} // namespace

TEST(DockerInventory, ParsesTheCapturedDiskUsage)
{
    auto inventory = captured();

    ASSERT_EQ(inventory.images.size(), 4u);
    const auto& postgres = inventory.images[0];
    EXPECT_EQ(postgres.imageID, postgresID);
    EXPECT_EQ(postgres.repository, "postgres");
    EXPECT_EQ(postgres.tag, "16");
    EXPECT_EQ(postgres.containers, 1);
    EXPECT_EQ(postgres.sizeBytes, 438'000'000u);
    // Size is roughly unique plus shared bytes: 360.2 MB and 78.12 MB make 438.32 MB, which the
    // listing gives as 438 MB. The image total therefore adds up the unique bytes and adds the
    // shared ones once.
    EXPECT_EQ(postgres.uniqueBytes, 360'200'000u);
    EXPECT_EQ(postgres.createdAt, utc(1704801600));
    EXPECT_EQ(postgres.createdSince, "2 years ago");
    EXPECT_EQ(postgres.names, std::vector<std::string>{"postgres:16"});
    const auto& untagged = inventory.images[2];
    EXPECT_EQ(untagged.repository, "<none>");
    EXPECT_TRUE(untagged.names.empty());
    EXPECT_EQ(untagged.displayName(), "Untagged image");
    EXPECT_TRUE(untagged.isDangling());
    EXPECT_EQ(inventory.images[1].uniqueBytes, 1'019'000'000u);
    EXPECT_EQ(inventory.sharedBytes, 78'120'000u);

    ASSERT_EQ(inventory.containers.size(), 2u);
    EXPECT_EQ(inventory.containers[0],
              (DockerInventory::Container{"e1d2c3b4a5968778695a4b3c2d1e0f9a8b7c6d5e4f3a2b1c0d9e8f7a6b5c4d3e", "db",
                                          "postgres:16", "running", "Up 3 hours", 65'500}));
    EXPECT_TRUE(inventory.containers[0].isRunning());
    EXPECT_FALSE(inventory.containers[1].isRunning());

    ASSERT_EQ(inventory.volumes.size(), 2u);
    EXPECT_EQ(inventory.volumes[0], (DockerInventory::Volume{"pgdata", 1, 48'230'000}));
    EXPECT_TRUE(inventory.volumes[0].isInUse());
    EXPECT_FALSE(inventory.volumes[0].isAnonymous());
    EXPECT_TRUE(inventory.volumes[1].isAnonymous());
    EXPECT_FALSE(inventory.volumes[1].isInUse());

    // In use (the one Docker marks with "*") counts in the total only; a shared record is an
    // image layer, counted under the images, and in the number of records alone.
    const auto& cache = inventory.buildCache;
    EXPECT_EQ(cache.entries, 4);
    EXPECT_EQ(cache.totalBytes, 188'000'000u + 412'000'000u + 1'250'000u);
    EXPECT_EQ(cache.reclaimable, (std::vector<DockerInventory::BuildCache::Entry>{
                                     {utc(1703781900), 188'000'000, "m0n9b8v7c6x5z4l3k2j1h0g9f"},
                                     {utc(1704474191), 412'000'000, "k3x9m2n8p4q7r1s6t5u0v2w8y"}}));
    EXPECT_EQ(cache.imageLayers, std::vector<std::string>{"z1y2x3w4v5u6t7s8r9q0p1o2n"});
    EXPECT_TRUE(cache.ofRemovedImages.empty()) << "the engine marks nothing as left by a removal";
    EXPECT_EQ(cache.reclaimableBytes, 600'000'000u);
    EXPECT_FALSE(inventory.engine);

    EXPECT_EQ(DockerInventory::uniqueBytes(inventory.images), 2'364'900'000u);
    EXPECT_EQ(inventory.unusedImageBytes(), 2'004'700'000u);
    EXPECT_EQ(inventory.totalImageBytes(), 2'364'900'000u + 78'120'000u);
    EXPECT_EQ(inventory.totalBytes(), 2'443'020'000u + 65'500u + 12'400'000u + 48'230'000u + 3'146'000u + 601'250'000u);
    // Unused images and reclaimable build cache only, 2,004,700,000 + 600,000,000. The unused
    // volume of 3,146,000 bytes is reported as reclaimable by DockerUsage below but kept out of
    // this sum, and the container that is not running adds nothing to either.
    EXPECT_EQ(inventory.cleanableBytes(), 2'604'700'000u);
    std::vector<std::string> unused;
    for (const auto& i : inventory.unusedImages()) unused.push_back(i.imageID);
    EXPECT_EQ(unused, (std::vector<std::string>{nodeID, untaggedID, apiID}));

    DockerUsage usage(inventory);
    EXPECT_EQ(usage.imagesReclaimable, 2'004'700'000u);
    EXPECT_EQ(usage.buildCacheReclaimable, 600'000'000u);
    EXPECT_EQ(usage.containersReclaimable, 0u);
    EXPECT_EQ(usage.volumesReclaimable, 3'146'000u);
    // This is the untagged image alone and already part of imagesReclaimable, so the two must not
    // be added.
    EXPECT_EQ(usage.danglingImagesReclaimable, 734'000'000u);
    EXPECT_EQ(usage.totalBytes, inventory.totalBytes());
    EXPECT_EQ(DockerUsage(inventory).cleanableBytes(), 2'604'700'000u);
    EXPECT_EQ(DockerUsage(DockerInventory{}), DockerUsage{});
}

// The runner merges standard error into the output, before or after the JSON object.
TEST(DockerInventory, MergedWarningsAroundTheObject)
{
    const auto json = fixture("docker/system-df-v.json");
    const auto expected = captured();
    // A brace does not prove the start of the listing: a warning can hold one before the object or
    // after it, and the parser has to get past both. The result must then equal the one from the
    // bare text, so nothing of a warning may leak into the inventory. An object inside an array is
    // refused, although the listing in it is complete.
    const struct {
        std::string name;
        std::string output;
        bool parses;
    } cases[] = {
        {"warning line before", "WARNING: Error loading config file: /root/.docker/config.json\n" + json, true},
        {"warning after, on the same line", json + "WARNING: API is accessible on http://0.0.0.0:2375\n", true},
        {"warning lines after", json + "\nWARNING: a\nWARNING: b {not json}\n", true},
        {"indented object", "  \t" + json, true},
        {"braces in a warning before", "WARNING: {\"half\": \n" + json, true},
        {"top-level array", "[" + json + "]", false},
        {"no brace", "Cannot connect to the Docker daemon.\n", false},
        {"empty", "", false},
        {"broken object", "{\"Images\": [\n", false},
        // An answer that is an object but no usage listing is no inventory, not an empty one.
        {"an error object", "{\"message\":\"client version 1.52 is too new\"}\n", false},
        {"no Images key", "{\"Containers\":[],\"Volumes\":[],\"BuildCache\":[]}", false},
        {"Images not a list", "{\"Images\":\"none\",\"Containers\":[]}", false},
    };
    for (const auto& c : cases) {
        auto parsed = DockerInventory::parse(c.output);
        EXPECT_EQ(parsed.has_value(), c.parses) << c.name;
        if (parsed && c.parses) {
            EXPECT_EQ(*parsed, expected) << c.name;
        }
    }
}

TEST(DockerInventory, MalformedFieldsBecomeEmptyValues)
{
    // A field of the wrong type or with unreadable text falls back to an empty or zero value and
    // does not spoil the record around it. An entry that is no object at all, such as the bare 3,
    // is dropped, which leaves three images.
    auto parsed = DockerInventory::parse(R"({"Images":[{"ID":7,"Containers":"1x","Size":"big","SharedSize":"50B",)"
                                         R"("CreatedAt":"yesterday"},{"SharedSize":"80B"},{"SharedSize":"80B"},3],)"
                                         R"("Volumes":[{"Name":"v","Links":"-2"}],"Containers":"none",)"
                                         R"("BuildCache":[{"Size":"1kB","InUse":"True","Shared":"TRUE",)"
                                         R"("LastUsedAt":".5 x y","CreatedAt":"2024-01-15 10:20:30.123456 +0000 UTC"},)"
                                         R"({"Size":"2kB","InUse":true,"CreatedAt":"2024-01-15"}]})");
    ASSERT_TRUE(parsed);
    ASSERT_EQ(parsed->images.size(), 3u);
    EXPECT_EQ(parsed->images[0].imageID, "");
    EXPECT_EQ(parsed->images[0].containers, 0);
    EXPECT_EQ(parsed->images[0].sizeBytes, 0u);
    EXPECT_FALSE(parsed->images[0].createdAt);
    // The largest shared size is taken, not the sum: of 50, 80 and 80 bytes it is 80. Images may
    // share the same layers, so adding would count them repeatedly.
    EXPECT_EQ(parsed->sharedBytes, 80u);
    EXPECT_TRUE(parsed->containers.empty());
    EXPECT_EQ(parsed->volumes, (std::vector<DockerInventory::Volume>{{"v", -2, 0}}));
    // Only the lower-case text "true" keeps a record out; dates fall back to the creation date.
    EXPECT_EQ(parsed->buildCache.entries, 2);
    // The first record's last use cannot be read, so its creation date serves, cut to whole
    // seconds. The second has a day without a time, which is not taken as a date, and it stays
    // undated but reclaimable.
    EXPECT_EQ(parsed->buildCache.reclaimable, (std::vector<DockerInventory::BuildCache::Entry>{
                                                  {utc(1705314030), 1'000}, {std::nullopt, 2'000}}));
}

TEST(DockerInventory, ImageNamesFromTheImageList)
{
    auto inventory = captured();
    // Set beforehand to show that withNames() returns an inventory without an engine name, so the
    // engine has to be filled in after the names.
    inventory.engine = "OrbStack";
    // The extra lines are an unknown image, a second mention of postgres:16, a line without a tab
    // and one without an id. None may add a name.
    auto named = inventory.withNames(fixture("docker/image-ls.txt") + "sha256:abc\t<none>:<none>\n" + postgresID +
                                     "\tpostgres:16\nbroken line\n\tnameless\n");
    EXPECT_FALSE(named.engine);
    EXPECT_EQ(named.images[0].names, (std::vector<std::string>{"postgres:16", "postgres:latest"}));
    EXPECT_EQ(named.images[0].otherNames(), std::vector<std::string>{"postgres:latest"});
    EXPECT_EQ(named.images[1].names, std::vector<std::string>{"node:20-bookworm"});
    EXPECT_TRUE(named.images[2].names.empty());
    EXPECT_EQ(named.images[3].names, std::vector<std::string>{"ghcr.io/acme/api:2.3.1"});
    EXPECT_EQ(named.containers, inventory.containers);
    EXPECT_EQ(named.buildCache, inventory.buildCache);
}

TEST(DockerInventory, EngineNames)
{
    // The text is the operating system, a bar and the host name. For Colima and Rancher Desktop
    // the first part shows only a Linux distribution, so the host name has to give them away. An
    // empty first part gives no name even when the host name would, and white space around the
    // text is ignored.
    const struct {
        std::string info;
        std::optional<std::string> name;
    } cases[] = {
        {"Docker Desktop|docker-desktop", "Docker Desktop"},
        {"OrbStack|orbstack", "OrbStack"},
        {"Ubuntu 22.04|colima", "Colima"},
        {"Alpine|lima-rancher-desktop", "Rancher Desktop"},
        {"Ubuntu|my-host", std::nullopt},
        {"  \nDocker Desktop|docker-desktop\n", "Docker Desktop"},
        {"|colima", std::nullopt},
        {"", std::nullopt},
        {fixture("docker/info-engine.txt"), std::nullopt},
        {fixture("docker/info-desktop.txt"), "Docker Desktop"},
    };
    for (const auto& c : cases) EXPECT_EQ(DockerInventory::engineName(c.info), c.name) << c.info;
}

TEST(DockerInventory, ImageValues)
{
    auto tagged = image(postgresID, "postgres", "16", 1, 10);
    // The id joins the image id and the name, because one image can appear in several records that
    // differ only by tag.
    EXPECT_EQ(tagged.id(), postgresID + " postgres:16");
    EXPECT_EQ(tagged.displayName(), "postgres:16");
    EXPECT_EQ(tagged.shortID(), "3b4f2d8e1c5a");
    EXPECT_EQ(tagged.reference(), "postgres:16");
    EXPECT_TRUE(tagged.isInUse());
    auto untaggedTag = image("sha256:ab", "cache", "<none>", 0, 1);
    EXPECT_EQ(untaggedTag.displayName(), "cache");
    EXPECT_FALSE(untaggedTag.reference());
    EXPECT_EQ(untaggedTag.shortID(), "ab");
    untaggedTag.names = {"cache:old"};
    EXPECT_EQ(untaggedTag.otherNames(), std::vector<std::string>{"cache:old"});

    // Docker names a volume created without a name with 64 hexadecimal digits. One digit fewer or
    // a single g makes it a chosen name; upper case still counts as hexadecimal.
    const struct {
        std::string name;
        bool anonymous;
    } volumes[] = {
        {std::string(64, 'a'), true},
        {"4f9a1c2e7b3d5a6f8e0c1b2d3a4f5e6c7b8a9d0e1f2a3b4c5d6e7f8a9b0c1D2E", true},
        {std::string(63, 'a'), false},
        {std::string(63, 'a') + "g", false},
        {"pgdata", false},
    };
    for (const auto& v : volumes) EXPECT_EQ((DockerInventory::Volume{v.name, 0, 0}).isAnonymous(), v.anonymous) << v.name;
}

TEST(DockerInventory, UniqueBytesAndAllNames)
{
    auto first = image("sha256:1", "app", "1", 0, 100);
    auto second = image("sha256:1", "app", "latest", 0, 100);
    auto other = image("sha256:2", "db", "1", 0, 7);
    // Both records have the same image id, so the 100 bytes exist once on disk and count once.
    EXPECT_EQ(DockerInventory::uniqueBytes({first, second}), 100u);
    EXPECT_EQ(DockerInventory::uniqueBytes({first, second, other}), 107u);
    DockerInventory inventory;
    inventory.images = {first, other, second};
    // Asking for one record returns each record with its id, in the order of the inventory.
    EXPECT_EQ(inventory.allNames({second}), (std::vector<Image>{first, second}));
    EXPECT_EQ(inventory.unusedImageBytes(), 107u);
}

TEST(DockerInventory, RemovalCommands)
{
    auto single = image("sha256:aaa", "web", "1", 0, 1);
    auto tagOne = image("sha256:bbb", "app", "1", 0, 1);
    auto tagTwo = image("sha256:bbb", "app", "2", 0, 1);
    auto dangling = image("sha256:ccc", "<none>", "<none>", 0, 1);
    auto used = image("sha256:ddd", "db", "16", 2, 1);
    auto twoNames = image("sha256:eee", "api", "1", 0, 1);
    twoNames.names.push_back("ghcr.io/acme/api:1");
    auto tagLike = image("-f", "-f", "x", 0, 1);

    // docker image rm refuses to remove an image with several names by its id unless forced, so
    // such an image is removed name by name; one name or none allows the id. Names are gathered
    // across records, as app:1 and app:2 are. The double dash ends the options, so an id such as
    // --force is read as a name.
    const struct {
        std::string name;
        std::vector<Image> images;
        std::optional<std::vector<std::string>> arguments;
    } cases[] = {
        {"one name: by id", {single}, std::vector<std::string>{"image", "rm", "--", "sha256:aaa"}},
        {"two records of one id: by both names", {tagOne, tagTwo},
         std::vector<std::string>{"image", "rm", "--", "app:1", "app:2"}},
        {"two names on one record", {twoNames}, std::vector<std::string>{"image", "rm", "--", "api:1", "ghcr.io/acme/api:1"}},
        {"no name: by id", {dangling}, std::vector<std::string>{"image", "rm", "--", "sha256:ccc"}},
        {"images in use are left out", {used, single}, std::vector<std::string>{"image", "rm", "--", "sha256:aaa"}},
        {"an id or name that looks like an option stays a name", {image("--force", "<none>", "<none>", 0, 1), tagLike},
         std::vector<std::string>{"image", "rm", "--", "--force", "-f"}},
        {"all in use", {used}, std::nullopt},
        {"none", {}, std::nullopt},
    };
    for (const auto& c : cases) {
        auto command = DockerInventory::removeCommand(c.images);
        ASSERT_EQ(command.has_value(), c.arguments.has_value()) << c.name;
        if (!command) continue;
        EXPECT_EQ(command->executable, "docker") << c.name;
        EXPECT_EQ(command->arguments, *c.arguments) << c.name;
    }
}

TEST(DockerInventory, FreedByARemoval)
{
    auto inventory = captured();
    const auto output = fixture("docker/image-rm.txt");
    // Deleted lines name images by id, and the unique bytes of the matching images are added up:
    // 1,019,000,000 for node. A shortened id without its prefix matches too. Untagged lines free
    // nothing, and the word Deleted must have its capital.
    EXPECT_EQ(DockerInventory::freed(output, inventory.images), 1'019'000'000u);
    EXPECT_EQ(DockerInventory::freed("Deleted: 9c1e7a2b3d4f\n", inventory.images), 1'019'000'000u);
    EXPECT_EQ(DockerInventory::freed("  Deleted: " + nodeID + "\t\nDeleted: " + apiID + "\n", inventory.images),
              1'019'000'000u + 251'700'000u);
    EXPECT_EQ(DockerInventory::freed("Untagged: node:20-bookworm\ndeleted: " + nodeID + "\n", inventory.images), 0u);
    EXPECT_EQ(DockerInventory::freed(output, {}), 0u);
}

TEST(DockerInventory, BuildCacheUnusedForAWeek)
{
    DockerInventory::BuildCache cache;
    const auto now = utc(1'750'000'000);
    const double week = 604'800;
    // Unused for exactly a week is enough, one second less is not. A record without a date is not
    // offered, as its age is unknown.
    cache.reclaimable = {{now.addingTimeInterval(-week), 1}, {now.addingTimeInterval(-week + 1), 2}, {std::nullopt, 3},
                         {now.addingTimeInterval(-10 * week), 4}};
    EXPECT_EQ(cache.reclaimableUnusedFor(week, now),
              (std::vector<DockerInventory::BuildCache::Entry>{cache.reclaimable[0], cache.reclaimable[3]}));
}

// The records a removal left are the marked ones no build used for a week; older ones are the
// week-old prune's, and a record without a date is recent, as it never counts as old.
TEST(DockerInventory, CacheRemovedImagesLeft)
{
    DockerInventory::BuildCache cache;
    const auto now = utc(1'750'000'000);
    const double week = 604'800;
    // Only left1 and left3 remain: left2 is already old enough for the weekly prune, other was not
    // marked, and the last has no id to be matched by. The marked id gone has no record and adds
    // nothing. The two lists checked below share no entry, so adding them counts no record twice.
    cache.reclaimable = {{now.addingTimeInterval(-60), 1, "left1"},
                         {now.addingTimeInterval(-2 * week), 2, "left2"},
                         {std::nullopt, 4, "left3"},
                         {now.addingTimeInterval(-60), 8, "other"},
                         {now.addingTimeInterval(-60), 16, ""}};
    cache.ofRemovedImages = {"left1", "left2", "left3", "gone"};
    EXPECT_EQ(cache.leftByRemovedImages(week, now),
              (std::vector<DockerInventory::BuildCache::Entry>{cache.reclaimable[0], cache.reclaimable[2]}));
    EXPECT_EQ(cache.reclaimableUnusedFor(week, now), std::vector<DockerInventory::BuildCache::Entry>{cache.reclaimable[1]});
}

// Docker reads the id filter as a pattern that may match anywhere: the prune is anchored to the
// whole id, and an id that would be more than letters and digits prunes nothing at all.
TEST(DockerInventory, PruningOneCacheRecord)
{
    EXPECT_EQ(DockerInventory::pruneCacheEntryCommand("k3x9m2n8p4q7r1s6t5u0v2w8y"),
              (ToolCommand{"docker", {"builder", "prune", "-f", "--filter", "id=^k3x9m2n8p4q7r1s6t5u0v2w8y$"}}));
    // The id becomes part of a filter expression, so each of these is refused as a whole and not
    // trimmed or escaped. A newline at the end of an otherwise complete id is a foreign character
    // too.
    for (const char* id : {"", ".", ".*", "a8b7c6d5e4f3g2h1i0j9k8l7m*", "abc|.", "-a", "abc def", "abc\n", "ab,id=c",
                           "^abc$", "k3x9m2n8p4q7r1s6t5u0v2w8y\n"})
        EXPECT_FALSE(DockerInventory::pruneCacheEntryCommand(id)) << id;
}

class DockerReading : public ::testing::Test {
protected:
    // Members are built in this order and destroyed in reverse, so the folder exists before the
    // fake tool is given it and outlives the tool.
    TemporaryFolder temp{korvane::testing::testProgramFolder()};
    FakeTool docker{temp, "docker"};
};

TEST_F(DockerReading, TheCommandsThroughTheTool)
{
    // The summary call fits both system df patterns and the verbose one only the shorter, so the
    // longer pattern is registered first.
    docker.answer("system df --format", fixturePath("docker/system-df.json"))
        .answer("system df", fixturePath("docker/system-df-v.json"))
        .answer("image ls", fixturePath("docker/image-ls.txt"))
        .answer("image inspect", fixturePath("docker/image-inspect-layers.txt"))
        .answer("history", fixturePath("docker/history-postgres.txt"))
        .answer("info", fixturePath("docker/info-desktop.txt"));
    auto inventory = DockerInventory::read(docker.run());
    ASSERT_TRUE(inventory);
    // The layer lists only of the image a container uses.
    EXPECT_EQ(asSet(docker.calls()), (std::multiset<std::string>{dfArguments, totalsArguments, lsArguments,
                                                                  infoArguments, inspectArguments, historyArguments}));
    EXPECT_EQ(inventory->engine, "Docker Desktop");
    EXPECT_EQ(inventory->images[0].names, (std::vector<std::string>{"postgres:16", "postgres:latest"}));
    EXPECT_EQ(DockerUsage(*inventory).imagesReclaimable, 2'004'700'000u);
    EXPECT_EQ(inventory->totals, (DockerInventory::Totals{2'443'000'000, 12'470'000, 51'380'000, 601'300'000}));
    // Docker's summary wins once it is there: 2,443,000,000 and not the 2,443,020,000 added up
    // from the records, which carry the rounding of each printed size.
    EXPECT_EQ(inventory->totalImageBytes(), 2'443'000'000u);
    EXPECT_EQ(inventory->totalBytes(), 2'443'000'000u + 12'470'000 + 51'380'000 + 601'300'000);
    // Added up from the layer sizes in the image's history, and so a little above the 438,000,000
    // printed as its size.
    EXPECT_EQ(inventory->inUseImageBytes(), 360'200'000u + 78'120'000u);
}

// Docker's summary: every kind or no figure at all.
TEST(DockerInventory, TotalsFromTheSummary)
{
    const auto recorded = fixture("docker/system-df.json");
    EXPECT_EQ(DockerInventory::parseTotals(recorded),
              (DockerInventory::Totals{2'443'000'000, 12'470'000, 51'380'000, 601'300'000}));
    EXPECT_EQ(DockerInventory::parseTotals("WARNING: something\n" + recorded)->images, 2'443'000'000u);
    // Without the build cache row no totals come back, even if other figures can be read, as a
    // partial sum could pass for a complete one.
    std::string withoutCache = recorded.substr(0, recorded.find("{\"Active\":\"1\",\"Reclaimable\":\"600MB\""));
    EXPECT_FALSE(DockerInventory::parseTotals(withoutCache));
    std::string unreadable = recorded;
    // The closing quote is put back, so the line remains valid JSON and only the figure is
    // unreadable.
    unreadable.replace(unreadable.find("2.443GB\""), 8, "lots\"");
    EXPECT_FALSE(DockerInventory::parseTotals(unreadable));
    EXPECT_FALSE(DockerInventory::parseTotals(fixture("docker/system-df-v.json")));
    EXPECT_FALSE(DockerInventory::parseTotals(""));
}

// A layer counts once however many images hold it, and only on the same layers below it.
TEST(DockerInventory, LayersCountedOnce)
{
    using Stack = DockerInventory::LayerStack;
    // Layers run from the base upwards, each with its size at the same position. Two stacks share
    // a layer only if everything below it is the same: with a, b and a, c the 100 of a counts
    // once, giving 100 + 20 + 30 = 150, whereas c on a and c on x are two layers of 30.
    struct Case {
        const char* name;
        std::vector<Stack> stacks;
        std::uint64_t bytes;
    };
    const std::vector<Case> cases{
        {"one image", {{{"a", "b"}, {100, 20}}}, 120},
        {"two children of one base", {{{"a", "b"}, {100, 20}}, {{"a", "c"}, {100, 30}}}, 150},
        {"two bases", {{{"a", "b"}, {100, 20}}, {{"x", "y"}, {200, 5}}, {{"x", "z"}, {200, 7}}}, 332},
        {"a child and its grandchild", {{{"a", "b"}, {100, 20}}, {{"a", "b", "c"}, {100, 20, 9}}}, 129},
        // The same diff on another base is another layer on disk.
        {"the same diff on two bases", {{{"a", "c"}, {100, 30}}, {{"x", "c"}, {200, 30}}}, 360},
        {"the same image twice", {{{"a"}, {100}}, {{"a"}, {100}}}, 100},
    };
    for (const auto& c : cases) EXPECT_EQ(DockerInventory::layerBytes(c.stacks), c.bytes) << c.name;

    // History is newest first and has entries that add no layer.
    EXPECT_EQ(DockerInventory::layerStack("l1 l2", "360200000\n0\n0\n78120000\n"),
              (Stack{{"l1", "l2"}, {78'120'000, 360'200'000}}));
    // Here there are as many sizes as layers, so the 0 belongs to a real, empty layer on top. In
    // the case before, four entries face two layers, and the zeros are the ones dropped.
    EXPECT_EQ(DockerInventory::layerStack("l1 l2 l3", "0\n5\n7\n"), (Stack{{"l1", "l2", "l3"}, {7, 5, 0}}));
    EXPECT_FALSE(DockerInventory::layerStack("l1", "5\n7\n")) << "more sizes than layers";
    EXPECT_FALSE(DockerInventory::layerStack("l1 l2", "5MB\n7\n")) << "a size that isn't bytes";
    EXPECT_FALSE(DockerInventory::layerStack("", "5\n"));
}

TEST_F(DockerReading, AWarningAfterTheJSONOnStandardError)
{
    docker.answer("system df", fixturePath("docker/system-df-v.json"), 0,
                  "WARNING: No blkio throttle.read_bps_device support\n")
        .answer("image ls", fixturePath("docker/image-ls.txt"))
        .answer("info", fixturePath("docker/info-engine.txt"));
    auto inventory = DockerInventory::read(docker.run());
    ASSERT_TRUE(inventory);
    EXPECT_EQ(inventory->images.size(), 4u);
    EXPECT_FALSE(inventory->engine);
}

TEST_F(DockerReading, FailuresOfEachCommand)
{
    docker.answer("system df", fixturePath("docker/daemon-down.txt"), 1);
    EXPECT_FALSE(DockerInventory::read(docker.run()));

    TemporaryFolder other{korvane::testing::testProgramFolder()};
    FakeTool failingNames(other, "docker");
    // The same answer goes to the summary call, where a verbose listing is no summary, so totals
    // stays empty. The info text would name an engine, but its exit status of 1 makes it void.
    failingNames.answer("system df", fixturePath("docker/system-df-v.json"))
        .answer("image ls", fixturePath("docker/daemon-down.txt"), 1)
        .answer("info", fixturePath("docker/info-desktop.txt"), 1);
    auto inventory = DockerInventory::read(failingNames.run());
    ASSERT_TRUE(inventory);
    EXPECT_EQ(inventory->images[0].names, std::vector<std::string>{"postgres:16"});
    EXPECT_FALSE(inventory->engine);
    // Without Docker's summary or the layer lists, the sums are the records' own.
    EXPECT_FALSE(inventory->totals);
    EXPECT_FALSE(inventory->inUseLayerBytes);
    EXPECT_EQ(inventory->totalImageBytes(), 2'364'900'000u + 78'120'000u);
    // Without layer sizes the figure rests on unique plus shared bytes, 438,320,000, capped at the
    // image's size of 438,000,000.
    EXPECT_EQ(inventory->inUseImageBytes(), 438'000'000u) << "no more than the image's own size";

    TemporaryFolder third{korvane::testing::testProgramFolder()};
    FakeTool unparsable(third, "docker");
    unparsable.answer("system df", fixturePath("docker/image-ls.txt"));
    EXPECT_FALSE(DockerInventory::read(unparsable.run()));
}

// The same reading against an engine of this machine, when one answers.
TEST(DockerRealEngine, ReadsWhatTheEngineHolds)
{
    auto environment = processEnvironment();
    auto home = korvane::records::FileURL::directory(environment.count("HOME") ? environment["HOME"] : "/");
    auto socket = DockerEngineSocket::find(environment, home);
    const auto path = environment.count("PATH") ? environment["PATH"] : std::string("/usr/bin:/bin");
    // A socket file alone proves little, as it stays behind when an engine stops; it must answer,
    // and the docker command must be found on the same path that the runner gets.
    if (!socket || socket->access != DockerEngineSocket::Access::answering || !DockerEngineSocket::cliIsOnPath(path))
        GTEST_SKIP() << "no Docker engine answers here";
    auto inventory = DockerInventory::read([&](const ToolCommand& command) {
        return ToolCommandRunner::runBlocking(command, path, 90, 0x4000000);
    });
    ASSERT_TRUE(inventory);
    // What the machine holds is unknown, so only relations are checked that should hold for any
    // engine: a part cannot exceed its whole.
    EXPECT_GE(inventory->totalBytes(), inventory->cleanableBytes());
    EXPECT_GE(inventory->buildCache.totalBytes, inventory->buildCache.reclaimableBytes);
}
