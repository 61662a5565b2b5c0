#include "Controllers/ScanProgressAccumulator.hpp"
#include "Support/FakeScanWork.hpp"

#include <gtest/gtest.h>

#include <thread>

namespace korvane::desktop {
namespace {

using Phase = scanner::ScanProgress::Phase;
using testing::progress;
using testing::project;

std::vector<std::string> ids(const std::vector<records::ProjectRecord>& projects)
{
    std::vector<std::string> out;
    for (const auto& p : projects) out.push_back(p.id);
    return out;
}

TEST(ScanProgressAccumulator, HandsOverEachReportOnceAndOnlyTheNewest)
{
    ScanProgressAccumulator accumulator;
    auto empty = accumulator.drain(0);
    EXPECT_TRUE(empty.projects.empty());
    EXPECT_FALSE(empty.progress);
    EXPECT_EQ(empty.sequence, 0);

    accumulator.record(progress(Phase::discovering, 1));
    accumulator.record(progress(Phase::discovering, 2));
    auto first = accumulator.drain(0);
    EXPECT_TRUE(first.projects.empty()); // reports without a project queue nothing
    ASSERT_TRUE(first.progress);
    EXPECT_EQ(first.progress->discoveredRepositories, 2);
    EXPECT_EQ(first.sequence, 2);

    // Nothing new since the applied sequence: no progress even though the latest is kept.
    auto again = accumulator.drain(first.sequence);
    EXPECT_FALSE(again.progress);
    EXPECT_EQ(again.sequence, 2);
    // A caller that applied less gets the latest again.
    EXPECT_TRUE(accumulator.drain(1).progress);
}

TEST(ScanProgressAccumulator, QueuesAProjectOncePerChange)
{
    ScanProgressAccumulator accumulator;
    auto a = project("a", "/w/a");
    auto changedA = a;
    changedA.reclaimableBytes = 7;
    auto b = project("b", "/w/b");

    accumulator.record(progress(Phase::measuring, 0, a));
    accumulator.record(progress(Phase::measuring, 0, a)); // unchanged, in a row: once
    accumulator.record(progress(Phase::measuring, 0, changedA)); // a field changed: again
    accumulator.record(progress(Phase::measuring, 0, b));
    accumulator.record(progress(Phase::measuring, 0, changedA)); // after another project: again
    auto batch = accumulator.drain(0);
    EXPECT_EQ(ids(batch.projects), (std::vector<std::string>{"a", "a", "b", "a"}));
    EXPECT_EQ(batch.projects[1].reclaimableBytes, 7u);
    EXPECT_EQ(batch.sequence, 5);

    // The last queued record survives the drain, so the same record reported again is not queued.
    accumulator.record(progress(Phase::measuring, 0, changedA));
    auto next = accumulator.drain(batch.sequence);
    EXPECT_TRUE(next.projects.empty());
    EXPECT_TRUE(next.progress);
}

TEST(ScanProgressAccumulator, RecordsFromAnotherThreadArriveWhole)
{
    ScanProgressAccumulator accumulator;
    std::thread engine([&] {
        for (int i = 0; i < 2000; ++i) accumulator.record(progress(Phase::measuring, i, project(std::to_string(i), "/w")));
    });
    std::vector<std::string> seen;
    std::int64_t last = 0;
    while (last < 2000) {
        auto batch = accumulator.drain(last);
        for (const auto& p : batch.projects) seen.push_back(p.id);
        last = batch.sequence;
    }
    engine.join();
    ASSERT_EQ(seen.size(), 2000u);
    for (int i = 0; i < 2000; ++i) EXPECT_EQ(seen[static_cast<std::size_t>(i)], std::to_string(i));
}

TEST(ScanCancellationFlag, StaysSetOnceSet)
{
    ScanCancellationFlag flag;
    EXPECT_FALSE(flag.isSet());
    flag.set();
    EXPECT_TRUE(flag.isSet());
    flag.set();
    EXPECT_TRUE(flag.isSet());
}

} // namespace
} // namespace korvane::desktop
