/*
 * Exercises work run on a thread pool whose result comes back through a context object, plus
 * request tokens, hand-driven timers and Qt's own timers. Pool results and Qt timers arrive
 * through the event loop, so those tests spin it with waitUntil or processEvents, while manual
 * timers fire inside advance. Two tests delete the context midway to show that nothing reaches it
 * afterwards.
 */
#include "Controllers/BackgroundWork.hpp"
#include "Support/ManualTime.hpp"

#include <QCoreApplication>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

namespace korvane::desktop {
namespace {

using testing::ManualClock;
using testing::ManualTimerFactory;
using testing::waitUntil;

TEST(BackgroundWork, DeliversValuesAndErrorsOnTheContextThread)
{
    QObject context;
    QThreadPool pool;
    std::optional<int> value;
    std::string error;
    bool ranOffMainThread = false;
    QThread* deliveredOn = nullptr;

    runInBackground(&pool, &context, [&] {
        ranOffMainThread = QThread::currentThread() != context.thread();
        return 42;
    }, [&](BackgroundOutcome<int> outcome) {
        deliveredOn = QThread::currentThread();
        value = outcome.value;
    });
    // The explicit int return type is needed: a lambda that just throws deduces void, which would
    // not fit a callback taking BackgroundOutcome<int>.
    runInBackground(&pool, &context, []() -> int { throw std::runtime_error("disk vanished"); },
                    [&](BackgroundOutcome<int> outcome) { error = describeError(outcome.error); });

    // Both deliveries must be in before the captured locals are read, and stopping here on a
    // timeout keeps the dereference of value valid.
    ASSERT_TRUE(waitUntil([&] { return value.has_value() && !error.empty(); }));
    EXPECT_EQ(*value, 42);
    EXPECT_TRUE(ranOffMainThread);
    EXPECT_EQ(deliveredOn, context.thread());
    EXPECT_EQ(error, "disk vanished");
}

TEST(BackgroundWork, AGoneContextGetsNothing)
{
    QThreadPool pool;
    // Atomic, because the worker polls it while the test thread sets it.
    std::atomic<bool> release = false;
    bool delivered = false;
    auto* context = new QObject;
    runInBackground(&pool, context, [&] {
        while (!release) QThread::msleep(1);
    }, [&](std::exception_ptr) { delivered = true; });
    // The work is still spinning here, so the context is gone before there is a result. Releasing
    // it, draining the pool and then running the event loop gives a wrongly queued delivery its
    // chance to show.
    delete context;
    release = true;
    pool.waitForDone();
    QCoreApplication::processEvents();
    EXPECT_FALSE(delivered);
}

TEST(RequestGeneration, OnlyTheNewestRequestIsCurrent)
{
    RequestGeneration generation;
    const auto first = generation.next();
    const auto second = generation.next();
    EXPECT_FALSE(generation.isCurrent(first));
    EXPECT_TRUE(generation.isCurrent(second));
    // Makes the newest token stale without issuing another.
    generation.invalidate();
    EXPECT_FALSE(generation.isCurrent(second));
}

TEST(ManualTime, TimersFireInDueOrderAndMoveTheClock)
{
    auto clock = std::make_shared<ManualClock>(records::Date{1000});
    ManualTimerFactory timers(clock);
    QObject context;
    std::vector<std::pair<char, double>> fired;
    auto slow = timers.singleShot(5, &context, [&] { fired.emplace_back('s', clock->now().secondsSinceReferenceDate); });
    auto tick = timers.repeating(2, &context, [&] { fired.emplace_back('t', clock->now().secondsSinceReferenceDate); });
    auto cancelled = timers.singleShot(1, &context, [&] { fired.emplace_back('x', 0); });
    cancelled->cancel();

    // Moves from 1000 to 1006. Each callback sees the clock at its own due time, and the tick due
    // exactly at the end still fires.
    timers.advance(6);

    const std::vector<std::pair<char, double>> expected{{'t', 1002}, {'t', 1004}, {'s', 1005}, {'t', 1006}};
    EXPECT_EQ(fired, expected);
    EXPECT_EQ(clock->now().secondsSinceReferenceDate, 1006);
    // The repeating timer alone is pending: fired and cancelled ones no longer count, though their
    // handles are still held.
    EXPECT_EQ(timers.pendingCount(), 1u);
    tick.reset();
    EXPECT_EQ(timers.pendingCount(), 0u);
}

TEST(QtTimers, FireOnTheEventLoopAndStopWithTheirContext)
{
    auto factory = QtTimerFactory::shared();
    int count = 0;
    auto* context = new QObject;
    auto timer = factory->repeating(0.005, context, [&] { ++count; });
    ASSERT_TRUE(waitUntil([&] { return count >= 3; }));
    delete context;
    EXPECT_FALSE(timer->isActive());
    const int after = count;
    // A timer that still ran would fire before this later one, which is due once its interval is up.
    auto* marker = new QObject;
    int markers = 0;
    // Two of these 10 ms intervals leave room for about four of the old 5 ms ones.
    auto later = factory->repeating(0.010, marker, [&] { ++markers; });
    ASSERT_TRUE(waitUntil([&] { return markers >= 2; }));
    delete marker;
    EXPECT_EQ(count, after);
}

} // namespace
} // namespace korvane::desktop
