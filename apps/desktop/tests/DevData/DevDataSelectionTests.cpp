#include "DevData/DevDataFixtures.hpp"

#include "Presentation/DevDataSelection.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace korvane::desktop {
namespace {

using persistence::DevDataSizeRecord;
using namespace testing;
using Ids = std::set<std::string>;

std::vector<devdata::DevDataMeasurement> sample()
{
    return {
        measurement(commandTarget("npm", {{"npm", {"cache", "verify"}}}, {}), 500),
        // Large under "Clean everything", nothing at the default level.
        measurement(trashTarget("logs", true), 9'000, {}, {item("/l/a", 9'000, "Recent")}, 0),
        measurement(informationalTarget("models"), 700),
        measurement(trashTarget("old"), 300, {}, {item("/o/a", 300)}),
        // Measured like any folder, so all of it counts for the default level, yet it has no
        // keep-what's-in-use command: a default clean of it runs nothing.
        measurement(commandTarget("yarn", {}, {{"yarn", {"cache", "clean"}}}), 4'000),
    };
}

TEST(DevDataSelection, DefaultTicksBytesAndToggles)
{
    const auto measurements = sample();
    EXPECT_EQ(DevDataSelection::defaultSelection(measurements), (Ids{"npm", "old"}));
    EXPECT_EQ(DevDataSelection::bytes({"npm", "old"}, measurements), 800u);
    EXPECT_EQ(DevDataSelection::bytes({}, measurements), 0u);
    EXPECT_EQ(DevDataSelection::bytes({"npm", "gone"}, measurements), 500u);
    // The default level's bytes, not "Clean everything".
    EXPECT_EQ(DevDataSelection::bytes({"logs"}, measurements), 0u);

    EXPECT_EQ(DevDataSelection::toggled("npm", {"npm", "old"}, measurements), Ids{"old"});
    EXPECT_EQ(DevDataSelection::toggled("npm", {"old"}, measurements), (Ids{"npm", "old"}));
    EXPECT_EQ(DevDataSelection::toggled("models", {}, measurements), Ids{});
    EXPECT_EQ(DevDataSelection::toggled("logs", {}, measurements), Ids{});
    EXPECT_EQ(DevDataSelection::toggled("gone", {}, measurements), Ids{});
    EXPECT_EQ(DevDataSelection::toggled("yarn", {}, measurements), Ids{});
    // A ticked target always unticks, whatever its cleaning.
    EXPECT_EQ(DevDataSelection::toggled("models", {"models"}, measurements), Ids{});

    EXPECT_FALSE(DevDataSelection::weeklyGrowth({}));
    EXPECT_EQ(DevDataSelection::weeklyGrowth({{"a", 0}}), 0);
    EXPECT_EQ(DevDataSelection::weeklyGrowth({{"a", 5}, {"b", -7}}), -2);
}

const records::Date now{10'000'000};
const double day = 86'400;

DevDataSizeRecord record(const std::string& id, double secondsBefore, std::uint64_t bytes)
{
    return {id, now.addingTimeInterval(-secondsBefore), bytes};
}

TEST(DevDataGrowth, BaselinesInsideTheWindow)
{
    const std::vector<DevDataSizeRecord> samples{
        record("edge-near", day, 100),          // exactly one day: inside
        record("edge-far", 8 * day, 100),       // exactly eight days: inside
        record("outside", day - 1, 100),        // younger than a day
        record("outside", 8 * day + 1, 100),    // older than eight days
        record("tie", 3 * day, 10),             // same time: the first one met stays
        record("tie", 3 * day, 20),
        record("earliest", 2 * day, 50),
        record("earliest", 5 * day, 40),        // earlier, though met later
        record("gone", 3 * day, 5),             // not measured now
    };
    const std::map<std::string, std::uint64_t> current{
        {"edge-near", 150}, {"edge-far", 90},  {"outside", 500},
        {"tie", 100},       {"earliest", 100}, {"new", 1},
    };
    EXPECT_EQ(DevDataGrowth::deltas(samples, current, now),
              (DevDataGrowthMap{{"edge-near", 50}, {"edge-far", -10}, {"tie", 90}, {"earliest", 60}}));

    // Figures beyond 63 bits are clamped before subtracting.
    const auto huge = std::numeric_limits<std::uint64_t>::max();
    EXPECT_EQ(DevDataGrowth::deltas({record("x", 2 * day, huge)}, {{"x", huge}}, now), (DevDataGrowthMap{{"x", 0}}));
}

TEST(DevDataGrowth, Summary)
{
    const std::map<std::string, std::string> names{{"npm", "npm cache"}, {"docker", "Docker"}};
    EXPECT_FALSE(DevDataGrowth::summary({}, names));
    EXPECT_FALSE(DevDataGrowth::summary({{"npm", 999'999'999}}, names));
    EXPECT_FALSE(DevDataGrowth::summary({{"npm", -2'000'000'000}}, names));
    EXPECT_EQ(DevDataGrowth::summary({{"npm", 1'000'000'000}}, names), "npm cache grew 1 GB this week.");
    EXPECT_EQ(DevDataGrowth::summary({{"cargo", 2'500'000'000}}, names), "cargo grew 2.5 GB this week.");
    // A tie goes to the id that sorts first, whatever order the entries were made in.
    DevDataGrowthMap tie;
    tie["npm"] = 3'000'000'000;
    tie["docker"] = 3'000'000'000;
    tie["cargo"] = 1'000'000'000;
    EXPECT_EQ(DevDataGrowth::summary(tie, names), "Docker grew 3 GB this week.");
}

} // namespace
} // namespace korvane::desktop
