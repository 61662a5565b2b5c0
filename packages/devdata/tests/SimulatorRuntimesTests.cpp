/*
 * Checks which simulator runtimes are offered for deletion and why the others are kept. The first
 * tests hand the JSON text of the runtime and device lists straight to the parser, from captured
 * fixtures or built by the helpers below. The fixture class at the end goes through a fake xcrun,
 * which also shows the order of the two calls and what a failed one leads to. Results are compared
 * as pairs of a name and a reason to keep, in order.
 */
#include "korvane/devdata/SimulatorRuntimes.hpp"

#include "DevDataScannerTestSupport.hpp"
#include "DockerInventoryFakeTool.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <algorithm>

using namespace korvane::devdata;
using korvane::devdata::testing::FakeTool;
using korvane::devdata::testing::fixture;
using korvane::devdata::testing::fixturePath;
using korvane::devdata::testing::Seen;
using korvane::devdata::testing::seen;
using korvane::testing::TemporaryFolder;

namespace {

// The reasons a runtime is kept, as the user reads them; none marks one that may be deleted.
const std::optional<std::string> none;
const std::optional<std::string> used = "A simulator uses it";
const std::optional<std::string> newest = "The newest one is kept";
const std::optional<std::string> unlisted = "Simulators couldn't be listed";

// One member of the runtime list without the outer braces, so that the cases can join several with
// commas. `extra` replaces its default as a whole: a caller that passes something else must name
// "deletable" itself if the entry is to have it.
std::string runtime(const std::string& id, const std::string& platform, const std::string& version,
                    std::uint64_t size, const std::string& extra = "\"deletable\": true")
{
    // The identifier writes the version with dashes: iOS 17.2 becomes "iOS-17-2", the form the
    // device list uses as its key.
    auto dashed = version;
    std::replace(dashed.begin(), dashed.end(), '.', '-');
    return "\"" + id + "\": {\"identifier\": \"" + id + "\", \"runtimeIdentifier\": \"com.apple.CoreSimulator.SimRuntime." +
           platform + "-" + dashed + "\", \"version\": \"" + version + "\", \"sizeBytes\": " + std::to_string(size) +
           ", " + extra + "}";
}

std::string devices(const std::string& runtimeIdentifier)
{
    return R"({"devices": {")" + runtimeIdentifier + R"(": [{"name": "iPhone 16", "state": "Booted"}]}})";
}

} // namespace

TEST(SimulatorRuntimes, CapturedLists)
{
    auto items = SimulatorRuntimes::items(fixture("simctl/runtime-list.json"), fixture("simctl/devices.json"));
    ASSERT_TRUE(items);
    EXPECT_EQ(seen(items), (std::vector<Seen>{{"iOS 18.0", used}, {"iOS 17.2", none}, {"iOS 17.10", none},
                                              {"watchOS 10.2", newest}}));
    // Relies on the order checked just above, in which iOS 17.2 comes second.
    const auto& ios172 = (*items)[1];
    EXPECT_EQ(ios172.id, "0B1C5E3A-7D42-4F1E-9A8B-2C6D7E8F9A01");
    EXPECT_EQ(ios172.freeableBytes, 7'289'987'643u);
    // 2024-01-15 10:20:30 UTC.
    EXPECT_EQ(ios172.lastModified, korvane::records::Date::fromUnix(1705314030));
    EXPECT_FALSE(ios172.url);
    EXPECT_FALSE((*items)[3].lastModified);
    // The command names the runtime by its own id, not by the runtimeIdentifier that devices refer
    // to.
    EXPECT_EQ(SimulatorRuntimes::deleteCommand(ios172),
              (ToolCommand{"xcrun", {"simctl", "runtime", "delete", "0B1C5E3A-7D42-4F1E-9A8B-2C6D7E8F9A01"}}));

    // Without devices 18.0 is merely the newest, and 17.10 is newer than 17.2.
    EXPECT_EQ(seen(SimulatorRuntimes::items(fixture("simctl/runtime-list.json"), "")),
              (std::vector<Seen>{{"iOS 18.0", newest}, {"iOS 17.2", none}, {"iOS 17.10", none}, {"watchOS 10.2", newest}}));
}

TEST(SimulatorRuntimes, KeepReasons)
{
    // The sizes fall from 300 to 50, and the expected lists below run from larger to smaller.
    const auto ios17 = runtime("A", "iOS", "17.2", 300);
    const auto ios18 = runtime("B", "iOS", "18.0", 200);
    const auto ios1710 = runtime("C", "iOS", "17.10", 100);
    const auto watch = runtime("D", "watchOS", "10.0", 50);
    // Being in use outranks being the newest, and when the newest is in use the next one down
    // isn't kept in its place. The newest is found for each platform apart, comparing versions
    // number by number: 17.10 beats 17.2 because 10 is more than 2, though as text it would sort
    // before it. Device output that can't be read counts here as no devices, and so does an empty
    // array under a runtime. "deletable" has to be the JSON value true; false, the string "true"
    // or no such field leaves the runtime out.
    const struct {
        std::string name;
        std::string runtimes;
        std::string devices;
        std::vector<Seen> expected;
    } cases[] = {
        {"newest kept", "{" + ios17 + "," + ios18 + "}", "", {{"iOS 17.2", none}, {"iOS 18.0", newest}}},
        {"newest in use passes nothing on", "{" + ios17 + "," + ios18 + "}",
         devices("com.apple.CoreSimulator.SimRuntime.iOS-18-0"), {{"iOS 17.2", none}, {"iOS 18.0", used}}},
        {"older in use", "{" + ios17 + "," + ios18 + "}", devices("com.apple.CoreSimulator.SimRuntime.iOS-17-2"),
         {{"iOS 17.2", used}, {"iOS 18.0", newest}}},
        {"platforms apart", "{" + ios18 + "," + watch + "}", "", {{"iOS 18.0", newest}, {"watchOS 10.0", newest}}},
        {"17.10 is newer than 17.2", "{" + ios17 + "," + ios1710 + "}", "", {{"iOS 17.2", none}, {"iOS 17.10", newest}}},
        {"devices not JSON", "{" + ios17 + "," + ios18 + "}", "xcrun: error", {{"iOS 17.2", none}, {"iOS 18.0", newest}}},
        {"devices of another shape", "{" + ios17 + "}", R"({"devices": []})", {{"iOS 17.2", newest}}},
        {"empty device list", "{" + ios17 + "}", R"({"devices": {"com.apple.CoreSimulator.SimRuntime.iOS-17-2": []}})",
         {{"iOS 17.2", newest}}},
        {"not deletable or missing", "{" + runtime("E", "iOS", "16.4", 9, "\"deletable\": false") + "," +
                                         runtime("F", "iOS", "16.0", 9, "\"state\": \"Ready\"") + "," +
                                         runtime("G", "iOS", "15.0", 9, "\"deletable\": \"true\"") + "}",
         "", {}},
        {"an identifier that reads as an option is never offered",
         "{" + runtime("--dry-run", "iOS", "16.0", 900) + "," + ios17 + "}", "", {{"iOS 17.2", newest}}},
    };
    for (const auto& c : cases) EXPECT_EQ(seen(SimulatorRuntimes::items(c.runtimes, c.devices)), c.expected) << c.name;
}

TEST(SimulatorRuntimes, ShapesAndFields)
{
    // One value that isn't an object spoils the whole list, as "b" does in the fifth text.
    for (const auto* text : {"", "[]", "[{}]", "{\"a\": 1}", "{\"a\": {}, \"b\": []}", "not json"})
        EXPECT_FALSE(SimulatorRuntimes::items(text, "")) << text;
    // An empty object is a good answer that lists nothing, unlike the unreadable texts above.
    EXPECT_EQ(SimulatorRuntimes::items("{}", ""), std::vector<DevDataItem>{});

    // A bad field costs only that field and not the entry: a size given as a string becomes 0, and
    // a number for runtimeIdentifier is tolerated. With neither platform nor version the name is
    // just the blank that joins them. The time with a fraction of a second gives no date, while
    // 12:20:30+02:00 is read as 10:20:30 UTC.
    auto items = SimulatorRuntimes::items(R"({"x": {"identifier": "X", "deletable": true, "sizeBytes": "12",)"
                                          R"( "lastUsedAt": "2024-01-15T10:20:30.5Z"},)"
                                          R"( "y": {"identifier": "Y", "deletable": true, "sizeBytes": -4,)"
                                          R"( "runtimeIdentifier": 7, "lastUsedAt": "2024-01-15T12:20:30+02:00"}})",
                                          "");
    ASSERT_TRUE(items);
    ASSERT_EQ(items->size(), 2u);
    EXPECT_EQ((*items)[0].name, " ");
    EXPECT_EQ((*items)[0].freeableBytes, 0u);
    EXPECT_FALSE((*items)[0].lastModified);
    EXPECT_EQ((*items)[1].lastModified, korvane::records::Date::fromUnix(1705314030));
}

TEST(SimulatorRuntimes, PlatformNames)
{
    const struct {
        const char* identifier;
        const char* platform;
    } cases[] = {
        {"com.apple.CoreSimulator.SimRuntime.iOS-17-2", "iOS"},
        {"com.apple.CoreSimulator.SimRuntime.watchOS-10-0", "watchOS"},
        {"com.apple.CoreSimulator.SimRuntime.xrOS-1-0", "xrOS"},
        {"tvOS", "tvOS"},
        {"", ""},
    };
    // The platform stands after the last dot and before the first dash; a text with neither comes
    // back whole.
    for (const auto& c : cases) EXPECT_EQ(SimulatorRuntimes::platformName(c.identifier), c.platform) << c.identifier;
}

class SimulatorReading : public ::testing::Test {
protected:
    // Has to be declared before xcrun, which is built from it, as members are initialised in order
    // of declaration.
    TemporaryFolder temp{korvane::testing::testProgramFolder()};
    FakeTool xcrun{temp, "xcrun"};
};

TEST_F(SimulatorReading, BothListsThroughTheTool)
{
    xcrun.answer("simctl runtime list -j", fixturePath("simctl/runtime-list.json"))
        .answer("simctl list devices -j", fixturePath("simctl/devices.json"));
    EXPECT_EQ(seen(SimulatorRuntimes::read(xcrun.run())),
              (std::vector<Seen>{{"iOS 18.0", used}, {"iOS 17.2", none}, {"iOS 17.10", none}, {"watchOS 10.2", newest}}));
    // The runtimes are asked for first, and each list once.
    EXPECT_EQ(xcrun.calls(), (std::vector<std::string>{"simctl runtime list -j", "simctl list devices -j"}));
}

TEST_F(SimulatorReading, DevicesUnlistedKeepAllButTheNewest)
{
    // The full device list is printed, but exit code 72 makes it count for nothing. Since a
    // simulator might be using any of the older runtimes, none of them is offered, unlike when the
    // parser is given empty device text directly.
    xcrun.answer("simctl runtime list -j", fixturePath("simctl/runtime-list.json"))
        .answer("simctl list devices -j", fixturePath("simctl/devices.json"), 72, "xcrun: error: unable to find utility");
    EXPECT_EQ(seen(SimulatorRuntimes::read(xcrun.run())), (std::vector<Seen>{{"iOS 18.0", newest},
                                                                           {"iOS 17.2", unlisted},
                                                                           {"iOS 17.10", unlisted},
                                                                           {"watchOS 10.2", newest}}));
}

TEST_F(SimulatorReading, RuntimesUnlisted)
{
    // The output is good, but exit code 1 alone fails the reading, and the devices are then not
    // asked for.
    xcrun.answer("simctl runtime list -j", fixturePath("simctl/runtime-list.json"), 1);
    EXPECT_FALSE(SimulatorRuntimes::read(xcrun.run()));
    EXPECT_EQ(xcrun.calls(), std::vector<std::string>{"simctl runtime list -j"});

    // A folder of its own, since this second tool is also called xcrun.
    TemporaryFolder other{korvane::testing::testProgramFolder()};
    FakeTool garbled(other, "xcrun");
    garbled.answer("simctl runtime list -j", fixturePath("docker/image-ls.txt"));
    EXPECT_FALSE(SimulatorRuntimes::read(garbled.run()));
}
