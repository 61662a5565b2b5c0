/*
 * Runs DiskWatcher on free space set by the test, with a clock, timers and a wake source that are
 * moved by hand. A sample, taken by the loop, on wake or by a direct sample(), reads the space,
 * works out the level and goes out through readingEvaluated, which the fixture collects. A level
 * gets worse at its threshold but better only at 1.25 times that threshold, which keeps it from
 * flickering around the limit. The level then sets the wait until the loop's next sample, and the
 * kept samples give the burn rate.
 */
#include "Controllers/DiskWatcher.hpp"
#include "Support/FakeWakeSource.hpp"
#include "Support/ManualTime.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using advisor::DiskLevel;
using testing::FakeWakeSource;
using testing::ManualClock;
using testing::ManualTimerFactory;
using testing::waitUntil;

// Decimal gigabytes, the unit the threshold setters count in as well: setCriticalGB(10) gives 10 *
// GB.
constexpr std::uint64_t GB = 1'000'000'000;
// Large enough that the 10 % and 4 % caps leave the default 20 GB and 8 GB thresholds alone
// (low 20 GB, critical 8 GB, emergency 3 GB).
constexpr std::uint64_t total = 1'000 * GB;

struct DiskWatcherTest : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualTimerFactory> timers = std::make_shared<ManualTimerFactory>(clock);
    std::shared_ptr<FakeWakeSource> wake = std::make_shared<FakeWakeSource>();
    // Tests change this between samples; empty plays a volume that can't be read.
    std::optional<std::uint64_t> available = 100 * GB;
    int reads = 0;
    std::vector<DiskReading> readings;
    // The watcher stands last because it takes the members above, and its reader uses them through
    // this. The count goes up before the check, so failed reads are counted too.
    DiskWatcher watcher{[this]() -> std::optional<VolumeSpace> {
                            ++reads;
                            if (!available) return std::nullopt;
                            return VolumeSpace{total, *available};
                        },
                        clock, timers, wake};

    void SetUp() override
    {
        // The connection has no context object and lasts as long as the watcher, which is
        // destroyed before the vector it writes to.
        QObject::connect(&watcher, &DiskWatcher::readingEvaluated, [this](const DiskReading& reading) { readings.push_back(reading); });
    }
};

TEST_F(DiskWatcherTest, SamplesAtOnceThenOnAPeriodThatFollowsTheLevel)
{
    watcher.start();
    EXPECT_EQ(reads, 0) << "the first sample waits for the loop's first turn";
    // The first sample is a timer with no delay, so advancing by zero runs it.
    timers->advance(0);
    ASSERT_EQ(readings.size(), 1U);
    EXPECT_EQ(watcher.level(), DiskLevel::ok);
    EXPECT_EQ(timers->pendingDelays(), std::vector<double>{300});

    // Each step: free space read at the next turn, the level it gives and the wait after it.
    struct Step {
        std::uint64_t available;
        DiskLevel level;
        double period;
    };
    const std::vector<Step> steps = {
        {15 * GB, DiskLevel::low, 60},
        {5 * GB, DiskLevel::critical, 20},
        {2 * GB, DiskLevel::emergency, 20},
        {6 * GB, DiskLevel::critical, 20},   // above emergency's 3.75 GB margin, below critical
        {22 * GB, DiskLevel::low, 60},       // raw ok, but leaving low needs 25 GB
        {24 * GB, DiskLevel::low, 60},
        {25 * GB, DiskLevel::ok, 300},
    };
    for (const auto& step : steps) {
        available = step.available;
        // The wait belongs to the level before the step, and has to be read first because firing
        // the timer replaces it. The first step waits ok's 300 s, finds 15 GB and leaves 60 s for
        // the second. The last shows that exactly 20 × 1.25 = 25 GB is enough to leave low.
        const double wait = timers->pendingDelays().front();
        const std::size_t before = readings.size();
        timers->advance(wait);
        ASSERT_EQ(readings.size(), before + 1) << step.available;
        EXPECT_EQ(watcher.level(), step.level) << step.available;
        EXPECT_EQ(timers->pendingDelays(), std::vector<double>{step.period}) << step.available;
    }
}

TEST_F(DiskWatcherTest, LevelGetsWorseAtOnceButBetterOnlyWithTheMargin)
{
    available = 2 * GB;
    watcher.sample();
    EXPECT_EQ(watcher.level(), DiskLevel::emergency);
    EXPECT_EQ(watcher.property("level").value<DiskLevel>(), DiskLevel::emergency);
    EXPECT_EQ(watcher.property("storage").value<OptionalVolumeSpace>(), (VolumeSpace{total, 2 * GB}));
    // 3.5 GB is above the emergency threshold but under its 1.25 margin.
    available = 3'500'000'000;
    watcher.sample();
    EXPECT_EQ(watcher.level(), DiskLevel::emergency);
    // Plenty of space again: one step at a time while the margin holds, all the way to ok.
    available = 30 * GB;
    watcher.sample();
    EXPECT_EQ(watcher.level(), DiskLevel::ok);
    ASSERT_EQ(readings.size(), 3U);
    EXPECT_EQ(readings[2].previousLevel, DiskLevel::emergency);
    EXPECT_EQ(readings[2].level, DiskLevel::ok);
}

TEST_F(DiskWatcherTest, SamplesAgainOnWakeAndOnlyWhileRunning)
{
    watcher.start();
    // A second start must add neither a wake registration nor a timer, or the disk would be
    // sampled twice per period.
    watcher.start();
    EXPECT_EQ(wake->activeCount(), 1U);
    EXPECT_EQ(timers->pendingCount(), 1U);
    timers->advance(0);
    ASSERT_EQ(reads, 1);

    wake->wake();
    ASSERT_TRUE(waitUntil([&] { return reads == 2; }));
    EXPECT_EQ(readings.size(), 2U);
    // The loop keeps its own period.
    EXPECT_EQ(timers->pendingDelays(), std::vector<double>{300});

    // The spy is made after the start, so it counts just the stop; the second stop changes nothing
    // and signals nothing.
    QSignalSpy running(&watcher, &DiskWatcher::isRunningChanged);
    watcher.stop();
    watcher.stop();
    EXPECT_EQ(running.count(), 1);
    EXPECT_FALSE(watcher.isRunning());
    EXPECT_EQ(wake->activeCount(), 0U);
    EXPECT_EQ(timers->pendingCount(), 0U);
    // Neither a wake nor an hour of timers may cause a read once stopped. The turn of the event
    // loop lets a queued sample show itself before the count is checked.
    wake->wake();
    timers->advance(3'600);
    QCoreApplication::processEvents();
    EXPECT_EQ(reads, 2);

    watcher.start();
    // Registrations are counted over the whole test, active ones at this moment: the restart
    // registered anew and the old one stayed released.
    EXPECT_EQ(wake->registeredCount(), 2U);
    EXPECT_EQ(wake->activeCount(), 1U);
    timers->advance(0);
    EXPECT_EQ(reads, 3);
    EXPECT_EQ(watcher.samples().size(), 1U) << "the samples of more than 2,100 s ago are gone";
}

TEST_F(DiskWatcherTest, ACallbackThatStopsTheWatcherEndsTheLoop)
{
    // The stop comes from inside the sample that the loop is running, so the loop has to look
    // again after the signal before it sets its next timer.
    QObject::connect(&watcher, &DiskWatcher::readingEvaluated, [this](const DiskReading&) { watcher.stop(); });
    watcher.start();
    timers->advance(0);
    EXPECT_EQ(reads, 1);
    EXPECT_EQ(timers->pendingCount(), 0U);
    timers->advance(600);
    EXPECT_EQ(reads, 1);
}

TEST_F(DiskWatcherTest, AnUnreadableVolumeChangesNothing)
{
    available = 5 * GB;
    watcher.sample();
    const auto samples = watcher.samples();
    const auto storage = watcher.storage();
    QSignalSpy changed(&watcher, &DiskWatcher::samplesChanged);

    // A failed read adds no sample and sends no reading, though time has passed. 5 GB was
    // critical, so that level stays.
    available.reset();
    clock->advance(60);
    watcher.sample();
    EXPECT_EQ(watcher.samples(), samples);
    EXPECT_EQ(watcher.storage(), storage);
    EXPECT_EQ(watcher.level(), DiskLevel::critical);
    EXPECT_EQ(readings.size(), 1U);
    EXPECT_EQ(changed.count(), 0);

    // A running loop keeps the period of the unchanged level.
    watcher.start();
    timers->advance(0);
    EXPECT_EQ(timers->pendingDelays(), std::vector<double>{20});
}

TEST_F(DiskWatcherTest, KeepsSamplesOfTheLast2100SecondsAndRatesTheLast1800)
{
    const records::Date start = clock->now();
    available = 50 * GB;
    // When the third sample is taken the first is 2,150 s old and is dropped, while the second, at
    // exactly 2,100 s, is kept. It is too old for the 1,800 s of the rate, which leaves one sample
    // there and so no rate.
    watcher.sample();  // will be 2,150 s old
    clock->set(start.addingTimeInterval(50));
    watcher.sample();  // will be 2,100 s old
    clock->set(start.addingTimeInterval(2'150));
    watcher.sample();
    ASSERT_EQ(watcher.samples().size(), 2U);
    EXPECT_EQ(watcher.samples()[0].date, start.addingTimeInterval(50));
    EXPECT_FALSE(watcher.burnRate());
}

TEST_F(DiskWatcherTest, BurnRateFromTheThirdSampleSpanning300Seconds)
{
    // A low disk losing 1 GB a minute, sampled every 60 s.
    available = 19 * GB;
    watcher.start();
    timers->advance(0);
    // Before the fifth turn the samples span 240 s, too short for a rate. After it six samples
    // span 300 s and have lost 5 GB, which is 60 GB an hour. From 19 down to 14 GB the level stays
    // low, so the 60 s steps match the loop's period.
    for (int turn = 1; turn <= 5; ++turn) {
        EXPECT_FALSE(watcher.burnRate()) << turn;
        available = *available - GB;
        timers->advance(60);
    }
    ASSERT_EQ(readings.size(), 6U);
    ASSERT_TRUE(watcher.burnRate());
    EXPECT_NEAR(watcher.burnRate()->bytesPerHour, 60.0 * GB, 1e3);
    EXPECT_EQ(watcher.burnRate()->availableBytes, 14 * GB);
    EXPECT_EQ(readings.back().burnRate, watcher.burnRate());
}

TEST_F(DiskWatcherTest, ThresholdChangesReEvaluateOnlyWhenTheyChange)
{
    // Without a reading only the threshold changes.
    watcher.setCriticalGB(10);
    EXPECT_TRUE(readings.empty());
    EXPECT_EQ(watcher.thresholds().critical, 10 * GB);

    available = 9 * GB;
    watcher.sample();
    ASSERT_EQ(readings.size(), 1U);
    EXPECT_EQ(watcher.level(), DiskLevel::critical);

    QSignalSpy changed(&watcher, &DiskWatcher::criticalGBChanged);
    watcher.setCriticalGB(10);
    EXPECT_EQ(readings.size(), 1U);
    EXPECT_EQ(changed.count(), 0);

    // A changed threshold evaluates the last space again without a new sample. Leaving critical
    // now takes 8 × 1.25 = 10 GB, so 9 GB is not enough.
    watcher.setCriticalGB(8);
    EXPECT_EQ(changed.count(), 1);
    ASSERT_EQ(readings.size(), 2U);
    EXPECT_EQ(readings[1].previousLevel, DiskLevel::critical);
    // 9 GB is above the new critical threshold but under its margin of 10 GB.
    EXPECT_EQ(readings[1].level, DiskLevel::critical);

    // Low drops below the critical setting of 8, and the critical threshold is pulled down to 5 GB
    // with it.
    watcher.setLowGB(5);
    ASSERT_EQ(readings.size(), 3U);
    EXPECT_EQ(watcher.thresholds().low, 5 * GB);
    EXPECT_EQ(watcher.thresholds().critical, 5 * GB) << "critical is never above low";
}

TEST_F(DiskWatcherTest, AnUnchangedLevelStillReportsAndNotifiesNoChange)
{
    watcher.sample();
    // The spies are made after the first sample, so the changes it made are not counted. The
    // reading itself goes out again even when nothing differs.
    QSignalSpy level(&watcher, &DiskWatcher::levelChanged);
    QSignalSpy storage(&watcher, &DiskWatcher::storageChanged);
    watcher.sample();
    ASSERT_EQ(readings.size(), 2U);
    EXPECT_EQ(readings[1].level, DiskLevel::ok);
    EXPECT_EQ(readings[1].previousLevel, DiskLevel::ok);
    EXPECT_EQ(level.count(), 0);
    EXPECT_EQ(storage.count(), 0);
}

TEST(DiskWatcherPeriods, TableByLevel)
{
    EXPECT_EQ(DiskWatcher::sleepPeriod(DiskLevel::ok), 300);
    EXPECT_EQ(DiskWatcher::sleepPeriod(DiskLevel::low), 60);
    EXPECT_EQ(DiskWatcher::sleepPeriod(DiskLevel::critical), 20);
    EXPECT_EQ(DiskWatcher::sleepPeriod(DiskLevel::emergency), 20);
}

} // namespace
} // namespace korvane::desktop
