/*
 * Feeds hand-made CareInputs to CareInsights::make and checks which insights come out, in what
 * order and with what wording. Each rule reads its own part of the inputs, such as free space,
 * cache history, growth, plan or receipts, so a test fills in just the parts it needs. Limits are
 * tested on both sides, and everything is measured from one fixed moment. The last test covers
 * dismissals, which filter finished insights by id.
 */
#include "Care/CareFixtures.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Presentation/CareInsights.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using records::CleanupStatus;
using records::Date;
using testing::careReceipt;
using testing::ScopedTimeZone;
using Kind = CareInsight::Kind;

constexpr double day = 86'400;
// 2026-03-11 12:00 UTC, a Wednesday.
const Date now = Date::fromUnix(1'773'230'400);

// Three daily points in a straight line that ends at last today. With last at 30.5e9 and the
// default loss they are 32.5, 31.5 and 30.5 GB.
std::vector<charts::TrendPoint> falling(double last, double lossPerDay = 1e9)
{
    return {{now.addingTimeInterval(-2 * day), last + 2 * lossPerDay},
            {now.addingTimeInterval(-day), last + lossPerDay},
            {now, last}};
}

// Sets nothing but the time, so an insight in a result comes from what the test itself added.
CareInputs inputs()
{
    CareInputs in;
    in.now = now;
    return in;
}

std::vector<std::string> ids(const std::vector<CareInsight>& insights)
{
    std::vector<std::string> result;
    for (const auto& insight : insights) result.push_back(insight.id);
    return result;
}

std::optional<CareInsight> find(const std::vector<CareInsight>& insights, const std::string& id)
{
    for (const auto& insight : insights)
        if (insight.id == id) return insight;
    return std::nullopt;
}

TEST(CareInsights, DiskFillingFollowsTheForecastUpToThirtyDays)
{
    struct Case {
        double last;
        std::optional<std::string> title;
    };
    // At 1 GB a day the days left are rounded down: 30.5 GB gives 30, still within the limit, and
    // 31.5 GB gives 31, which is beyond it. 1.5 GB takes the singular, and 0.5 GB rounds to zero
    // days and has its own wording.
    const Case cases[] = {
        {30.5e9, "Your disk is full in 30 days at this pace"},
        {31.5e9, std::nullopt},
        {1.5e9, "Your disk is full in 1 day at this pace"},
        {0.5e9, "Your disk is full at this pace today"},
    };
    for (const auto& c : cases) {
        auto in = inputs();
        in.free = falling(c.last);
        auto insight = find(CareInsights::make(in), "disk-filling");
        // Must stop on a mismatch, since the title is dereferenced below whenever there is an
        // insight.
        ASSERT_EQ(insight.has_value(), c.title.has_value()) << c.last;
        if (!insight) continue;
        EXPECT_EQ(insight->title, *c.title);
        EXPECT_EQ(insight->detail, "Free space shrinks about 1 GB a day");
        EXPECT_EQ(insight->size, byteText(static_cast<std::uint64_t>(c.last)) + " left");
        EXPECT_EQ(insight->action, CareInsight::Action{CareInsight::Action::FreeSpace{}});
    }
    auto in = inputs();
    // A single point has no slope, so there is no forecast however little space is left.
    in.free = {{now, 5e9}};
    EXPECT_FALSE(find(CareInsights::make(in), "disk-filling"));
}

TEST(CareInsights, ReadyAndDockerCacheThresholds)
{
    auto in = inputs();
    // One byte under the limit of 1,000,000,000, which is itself enough.
    in.readyBytes = 999'999'999;
    EXPECT_FALSE(find(CareInsights::make(in), "ready"));
    in.readyBytes = 1'000'000'000;
    auto ready = find(CareInsights::make(in), "ready");
    ASSERT_TRUE(ready);
    EXPECT_EQ(ready->size, "1 GB");
    EXPECT_EQ(ready->action, CareInsight::Action{CareInsight::Action::MyComputer{}});

    // The detail names days in local time, so the zone has to be fixed for "Today" and "Monday" to
    // hold on every machine.
    ScopedTimeZone zone("UTC");
    in = inputs();
    // Monday, then today.
    in.dockerCache = {{now, 2.5e9}, {now.addingTimeInterval(-2 * day), 2e9}};
    // The points were given newest first, yet the growth is still 2.5 - 2.0 = 0.5 GB: their order
    // in the input does not matter.
    auto docker = find(CareInsights::make(in), "docker-cache");
    ASSERT_TRUE(docker);
    EXPECT_EQ(docker->detail, "Today, since Monday");
    EXPECT_EQ(docker->size, "+500 MB");
    EXPECT_EQ(docker->action, CareInsight::Action{CareInsight::Action::Plan{CarePlanAction{CarePlanAction::Docker{}}}});

    // Growth of 499,999,999 bytes, one short of what is reported.
    in.dockerCache = {{now, 2.5e9 - 1}, {now.addingTimeInterval(-2 * day), 2e9}};
    EXPECT_FALSE(find(CareInsights::make(in), "docker-cache"));
    // However large, a jump recorded yesterday says nothing about today.
    in.dockerCache = {{now.addingTimeInterval(-day), 90e9}, {now.addingTimeInterval(-2 * day), 1e9}};
    EXPECT_FALSE(find(CareInsights::make(in), "docker-cache"));
}

TEST(CareInsights, GrowthKeepsTheThreeLargestWithTiesByID)
{
    auto in = inputs();
    // The largest comes first, then four entries tie at 2 GB and the ids decide: b and c get in, d
    // and e do not.
    in.growth = {{"e", 2'000'000'000}, {"d", 2'000'000'000}, {"c", 2'000'000'000},
                 {"b", 2'000'000'000}, {"a", 3'000'000'000}, {"small", 999'999'999}};
    // There is no name for c, so its title falls back to the id.
    in.names = {{"a", "npm"}, {"b", "pip"}};
    auto insights = CareInsights::make(in);
    EXPECT_EQ(ids(insights), (std::vector<std::string>{"grew-a", "grew-b", "grew-c"}));
    EXPECT_EQ(insights[0].title, "npm grew this week");
    EXPECT_EQ(insights[0].size, "+3 GB");
    EXPECT_EQ(insights[2].title, "c grew this week");
    // The action carries the id, not the display name.
    EXPECT_EQ(insights[2].action,
              CareInsight::Action{CareInsight::Action::Plan{CarePlanAction{CarePlanAction::ShowDeveloperData{"c"}}}});
    // The same map read again (or built in another order) names the same three.
    in.growth = {{"b", 2'000'000'000}, {"a", 3'000'000'000}, {"d", 2'000'000'000}, {"c", 2'000'000'000}};
    EXPECT_EQ(ids(CareInsights::make(in)), (std::vector<std::string>{"grew-a", "grew-b", "grew-c"}));
}

TEST(CareInsights, AutopilotSummarisesRecentPrunesThatGaveSpaceBack)
{
    auto in = inputs();
    // To count, a receipt needs the "devdata:auto:" prefix, a status that gave space back and an
    // age within seven days. Four pass. The brew receipt is eight days old, and the last one was
    // cleaned by hand and lacks the prefix.
    in.receipts = {
        careReceipt("devdata:auto:npm", CleanupStatus::completed, now.addingTimeInterval(-day), 2'000'000'000, "npm"),
        careReceipt("devdata:auto:pip", CleanupStatus::partial, now.addingTimeInterval(-2 * day), 500'000'000, "pip"),
        careReceipt("devdata:auto:go", CleanupStatus::emptied, now.addingTimeInterval(-3 * day), 1'000'000, "Go"),
        careReceipt("devdata:auto:uv", CleanupStatus::completed, now.addingTimeInterval(-4 * day), 1, "uv"),
        // Neither of these gave anything back.
        careReceipt("devdata:auto:bun", CleanupStatus::reverted, now.addingTimeInterval(-day), 9'000'000'000, "bun"),
        careReceipt("devdata:auto:yarn", CleanupStatus::failed, now.addingTimeInterval(-day), 9'000'000'000, "yarn"),
        careReceipt("devdata:auto:pnpm", CleanupStatus::planned, now.addingTimeInterval(-day), 9'000'000'000, "pnpm"),
        careReceipt("devdata:auto:brew", CleanupStatus::completed, now.addingTimeInterval(-8 * day), 9'000'000'000,
                    "brew"),
        careReceipt("devdata:npm", CleanupStatus::completed, now, 9'000'000'000, "by hand"),
    };
    auto insight = CareInsights::autopilotRun(in);
    ASSERT_TRUE(insight);
    // Four names qualify but the title takes three, in alphabetical order and not by size or date,
    // so uv is left out.
    EXPECT_EQ(insight->title, "Autopilot pruned Go, npm, pip");
    // The total is about 2,501,000,000 bytes. The sign is the Unicode minus, not a hyphen, so a
    // comparison with a typed "-" would fail.
    EXPECT_EQ(insight->size, "\u22122.5 GB");
    EXPECT_EQ(insight->action, CareInsight::Action{CareInsight::Action::Activity{}});
    EXPECT_EQ(CareInsights::make(in).back().id, "autopilot");

    // The receipt has no repository name, so the title falls back to a general word.
    in.receipts = {careReceipt("devdata:auto:npm", CleanupStatus::completed, now.addingTimeInterval(-day), 5)};
    EXPECT_EQ(CareInsights::autopilotRun(in)->title, "Autopilot pruned caches");
    // The first receipt is recent but was reverted; the second gave space back but is one second
    // older than seven days.
    in.receipts = {careReceipt("devdata:auto:npm", CleanupStatus::reverted, now.addingTimeInterval(-day), 5, "npm"),
                   careReceipt("devdata:auto:pip", CleanupStatus::completed, now.addingTimeInterval(-7 * day - 1), 5)};
    EXPECT_FALSE(CareInsights::autopilotRun(in));
}

TEST(CareInsights, EveryRuleInItsOrder)
{
    ScopedTimeZone zone("UTC");
    auto in = inputs();
    in.free = falling(10e9);
    in.readyBytes = 5'000'000'000;
    // Growth of 1 GB between yesterday and today, this time with the oldest point first.
    in.dockerCache = {{now.addingTimeInterval(-day), 1e9}, {now, 2e9}};
    in.growth = {{"npm", 4'000'000'000}};
    // Listed in a different order from the one expected below: idle projects come before
    // installers whatever the plan's order. The "other" item yields no insight.
    in.plan = {{"apps-installers", "Installers", "In Downloads", 3'000'000'000},
               {"other", "Other", "", 1},
               {"projects-idle", "Idle projects", "Dependencies", 7'000'000'000}};
    in.receipts = {careReceipt("devdata:auto:npm", CleanupStatus::completed, now, 1'000'000)};
    auto insights = CareInsights::make(in);
    EXPECT_EQ(ids(insights), (std::vector<std::string>{"disk-filling", "ready", "docker-cache", "grew-npm",
                                                       "projects-idle", "apps-installers", "autopilot"}));
    auto idle = *find(insights, "projects-idle");
    EXPECT_EQ(idle.kind, Kind::idleProjects);
    EXPECT_EQ(idle.title, "Idle projects");
    EXPECT_EQ(idle.detail, "Dependencies");
    EXPECT_EQ(idle.size, "7 GB");
    // The button's text depends on the plan item: this one says "Review", the installers say
    // "Show".
    EXPECT_EQ(idle.actionTitle, "Review");
    EXPECT_EQ(idle.action,
              CareInsight::Action{CareInsight::Action::Plan{CarePlanAction{CarePlanAction::PlanItem{"projects-idle"}}}});
    EXPECT_EQ(find(insights, "apps-installers")->actionTitle, "Show");
}

TEST(CareDismissals, HideForAWeekAndForgetOldOnes)
{
    CareInsight a;
    a.id = "a";
    CareInsight b;
    b.id = "b";
    // Six days ago still hides an insight; exactly seven days ago no longer does, so b is visible
    // again.
    const std::map<std::string, Date> dismissed{{"a", now.addingTimeInterval(-6 * day)},
                                                {"b", now.addingTimeInterval(-7 * day)}};
    EXPECT_EQ(ids(CareDismissals::visible({a, b}, dismissed, now)), std::vector<std::string>{"b"});
    EXPECT_EQ(ids(CareDismissals::visible({a, b}, {}, now)), (std::vector<std::string>{"a", "b"}));

    // Returns a new map with c added and the expired b dropped, so old entries do not pile up. The
    // six-day-old entry keeps its date.
    auto next = CareDismissals::dismissing("c", dismissed, now);
    EXPECT_EQ(next, (std::map<std::string, Date>{{"a", now.addingTimeInterval(-6 * day)}, {"c", now}}));
    // Dismissing an insight again restarts its week.
    EXPECT_EQ(CareDismissals::dismissing("a", dismissed, now).at("a"), now);
}

} // namespace
} // namespace korvane::desktop
