/*
 * Checks how reliefStep turns a DevDataCleaningPlan into a step with its texts, items, category
 * and tool, and how CleanUpSummary condenses row statuses into one overall status and an optional
 * note, and seconds into a short text. The step test starts from one minimal plan and adds
 * commands, Trash items, an estimate or the Docker flag to reach each form. The summary test needs
 * no run, since it passes in statuses built by hand.
 */
#include "DevData/DevDataFixtures.hpp"

#include "Presentation/ReliefSteps.hpp"

#include <korvane/devdata/DevDataCatalog.hpp>

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using Item = ReliefStep::Item;
using S = ReliefRowStatus;
using records::CleanupStatus;
using records::FileURL;
using testing::item;

// Has no commands, locations, Trash items or estimate, so it is also the bare case in which a step
// falls back to the plan's title.
DevDataCleaningPlan plan()
{
    DevDataCleaningPlan p;
    p.receiptID = "npm";
    p.name = "npm cache";
    p.title = "Clean the npm cache";
    return p;
}

TEST(ReliefSteps, StepOfAPlan)
{
    bool ran = false;
    auto commands = plan();
    commands.commands = {{"npm", {"cache", "verify"}}, {"npm", {"cache", "clean", "--force"}}};
    commands.locations = {FileURL::directory("/home/ana/.npm"), FileURL::directory("/home/anabel/x"),
                          FileURL::directory("/home/ana"), FileURL::directory("/opt/cache")};
    // The step is titled with the plan's name, not its title. All commands are joined in how,
    // while doing shows only the first. The callback must be stored and not called here, as ran
    // turns true through step.run.
    auto step = reliefStep(commands, "devdata-npm", [&](auto) { ran = true; }, "/home/ana");
    EXPECT_EQ(step.id, "devdata-npm");
    EXPECT_EQ(step.title, "npm cache");
    EXPECT_EQ(step.how, "npm cache verify \u00b7 npm cache clean --force");
    EXPECT_EQ(step.doing, "npm cache verify\u2026");
    // A sibling that only shares the text of the home folder stays whole.
    EXPECT_EQ(step.items, (std::vector<Item>{{"~/.npm", std::nullopt}, {"/home/anabel/x", std::nullopt},
                                             {"~", std::nullopt}, {"/opt/cache", std::nullopt}}));
    EXPECT_EQ(step.category, devdata::DevDataCatalog::target("npm")->category);
    EXPECT_EQ(step.tool, "npm");
    EXPECT_FALSE(step.needsRunReceipt);
    step.run([](auto) {});
    EXPECT_TRUE(ran);

    // Trash entries win over commands.
    auto trash = commands;
    // The copy still carries its commands and locations, so both kinds compete. Items show just
    // the last path component, and a size of 0 stays a known 0 instead of becoming empty.
    trash.trashItems = {item("/home/ana/.cache/old", 300), item("/home/ana/.cache/older", 0)};
    step = reliefStep(trash, "t", {}, "/home/ana");
    EXPECT_EQ(step.items, (std::vector<Item>{{"old", 300}, {"older", 0}}));
    EXPECT_EQ(step.how, "In the Trash \u00b7 Put Back works");
    EXPECT_EQ(step.doing, "Moving to the Trash\u2026");

    // Nothing to list: the plan's title, with its estimate when it has one.
    auto bare = plan();
    // This prefixed id yields no category, yet the tool is still npm.
    bare.receiptID = "auto:npm";
    step = reliefStep(bare, "auto-npm", {}, "/home/ana");
    EXPECT_EQ(step.items, (std::vector<Item>{{"Clean the npm cache", std::nullopt}}));
    EXPECT_EQ(step.how, "");
    EXPECT_FALSE(step.doing);
    EXPECT_FALSE(step.category);
    EXPECT_EQ(step.tool, "npm");
    bare.estimatedBytes = 5;
    EXPECT_EQ(reliefStep(bare, "x", {}, "/home/ana").items, (std::vector<Item>{{"Clean the npm cache", 5}}));

    auto docker = plan();
    // The same id gave npm's category and tool above, so this shows that isDocker takes precedence
    // over it.
    docker.receiptID = "npm";
    docker.isDocker = true;
    step = reliefStep(docker, "docker-images", {}, "/home/ana");
    EXPECT_EQ(step.category, devdata::DevDataCategory::containers);
    EXPECT_EQ(step.tool, "docker");
}

TEST(CleanUpSummary, StatusDurationAndNote)
{
    const S done{S::Done{1}}, moved{S::Moved{1}}, skipped{S::Skipped{"x"}}, failed{S::Failed{"y"}};
    const S partly{S::Partial{5, false, 1, 2, "z"}}, partlyMoved{S::Partial{5, true, 1, 2, ""}};
    // Nothing was freed or moved here, so this partial row earns no note, unlike the two above.
    // Between those, the second value picks the wording: false gives the caches sentence, true the
    // Trash one.
    const S nothingYet{S::Partial{0, false, 0, 2, ""}};
    struct StatusCase {
        std::vector<S> statuses;
        CleanupStatus expected;
    };
    // An empty run counts as completed, but rows that never finished count as failed. One success
    // beside a skipped row makes the whole partial.
    const StatusCase statuses[] = {
        {{}, CleanupStatus::completed},
        {{done, skipped}, CleanupStatus::partial},
        {{skipped, failed}, CleanupStatus::failed},
        {{moved, done}, CleanupStatus::completed},
        {{S{S::Waiting{}}, S{S::Running{}}}, CleanupStatus::failed},
        // A partly done step is never a success, and never nothing.
        {{partly}, CleanupStatus::partial},
        {{done, partly}, CleanupStatus::partial},
    };
    for (const auto& c : statuses) EXPECT_EQ(CleanUpSummary::status(c.statuses), c.expected);

    // Rounding comes before the split into units, so 59.5 becomes 60 and reads 1 min. From an hour
    // up, seconds are dropped, not rounded: 3'659 is 1 h 0 min 59 s and reads 1 h. Zero parts are
    // left out, and negative input reads 0 s.
    const std::pair<double, const char*> durations[] = {
        {42.4, "42 s"}, {59.5, "1 min"},  {125, "2 min 5 s"}, {7'230, "2 h"}, {7'320, "2 h 2 min"}, {0.4, "0 s"},
        {-3, "0 s"},    {60, "1 min"},    {3'659, "1 h"},     {3'660, "1 h 1 min"},
    };
    for (const auto& [seconds, text] : durations) EXPECT_EQ(CleanUpSummary::duration(seconds), text) << seconds;

    const std::string caches = "Caches and build folders come back on the next install or build.";
    const std::string trash = "What moved to the Trash is still there \u2014 Put Back restores it.";
    const std::string closing = "Nothing in your documents or source code was touched.";
    EXPECT_FALSE(CleanUpSummary::note({skipped}));
    EXPECT_FALSE(CleanUpSummary::note({nothingYet}));
    EXPECT_EQ(CleanUpSummary::note({moved}), trash + " " + closing);
    // The order is fixed as caches, Trash, closing, and the failed row adds no sentence.
    EXPECT_EQ(CleanUpSummary::note({done, moved, failed}), caches + " " + trash + " " + closing);
    EXPECT_EQ(CleanUpSummary::note({partly}), caches + " " + closing);
    EXPECT_EQ(CleanUpSummary::note({partlyMoved}), trash + " " + closing);
}

} // namespace
} // namespace korvane::desktop
