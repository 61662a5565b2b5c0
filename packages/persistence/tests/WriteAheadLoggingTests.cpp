/*
 * Tests the retry loop and the journal mode check behind the switch to WAL, without a database or
 * real waiting. Each retry test passes `retryWhileBusy` an operation that answers busy, succeeds
 * or throws, together with a FakeTime whose clock and sleeper share one `now`.
 */
#include "WriteAheadLogging.hpp"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

using namespace korvane::persistence;

namespace {

// A clock that moves only when the retry loop sleeps.
struct FakeTime {
    wal::Clock::time_point now{};
    std::vector<double> sleeps;

    auto clock()
    {
        // Both lambdas hold `this`, so the FakeTime must outlive the retry call and stay where it
        // is.
        return [this] { return now; };
    }
    auto sleeper()
    {
        return [this](wal::Seconds delay) {
            sleeps.push_back(delay.count());
            // Moving `now` by the requested delay is what brings the deadline closer; otherwise
            // the operation that stays busy would be retried forever.
            now += std::chrono::duration_cast<wal::Clock::duration>(delay);
        };
    }
};

} // namespace

TEST(WalSwitch, BusyAnswersBeforeTheDeadlineWaitLongerEachTimeUpToATenth)
{
    FakeTime time;
    int attempts = 0;
    wal::retryWhileBusy(
        [&]() -> std::optional<wal::SQLiteBusyError> {
            // Twelve busy answers and a success on the 13th call make twelve sleeps, 0.75 seconds
            // in all, well before the deadline.
            if (++attempts <= 12) return wal::SQLiteBusyError{"database is locked"};
            return std::nullopt;
        },
        time.clock(), time.sleeper());

    EXPECT_EQ(attempts, 13);
    std::vector<double> expected{0.01, 0.02, 0.03, 0.04, 0.05, 0.06, 0.07, 0.08, 0.09, 0.1, 0.1, 0.1};
    ASSERT_EQ(time.sleeps.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_DOUBLE_EQ(time.sleeps[i], expected[i]) << i;
}

TEST(WalSwitch, TheFirstBusyAnswerAtTheDeadlineFailsTheOpen)
{
    FakeTime time;
    try {
        wal::retryWhileBusy([] { return std::optional<wal::SQLiteBusyError>{{"database is locked"}}; }, time.clock(),
                            time.sleeper());
        FAIL() << "a store that stays busy opened";
    } catch (const PersistenceError& error) {
        EXPECT_EQ(error.kind(), PersistenceError::Kind::openFailed);
        EXPECT_EQ(error.message(), "could not switch storage to WAL journal mode: database is locked");
    }
    // With the delays of the test above, ten sleeps add up to 0.55 s and 45 more of 0.1 s reach
    // 5.05 s, so the last sleep may overshoot five seconds by less than a tenth.
    EXPECT_GE(time.now - wal::Clock::time_point{}, std::chrono::seconds(5));
    EXPECT_LT(time.now - wal::Clock::time_point{}, std::chrono::milliseconds(5100));
}

TEST(WalSwitch, OtherFailuresPassThroughWithoutRetrying)
{
    FakeTime time;
    EXPECT_THROW(wal::retryWhileBusy(
                     []() -> std::optional<wal::SQLiteBusyError> {
                         throw PersistenceError::statementFailed("file is not a database");
                     },
                     time.clock(), time.sleeper()),
                 PersistenceError);
    // No sleep shows that the exception left the loop on the first attempt.
    EXPECT_TRUE(time.sleeps.empty());
}

TEST(WalSwitch, OnlyTheWalModeInAnyCaseCountsAsSwitched)
{
    for (const char* mode : {"wal", "WAL", "Wal"}) EXPECT_NO_THROW(wal::requireWalMode(mode)) << mode;
    for (const char* mode : {"delete", "memory", ""}) {
        try {
            wal::requireWalMode(mode);
            // Doesn't end the test, so the remaining modes are still checked.
            ADD_FAILURE() << mode << " counted as WAL";
        } catch (const PersistenceError& error) {
            EXPECT_EQ(error.kind(), PersistenceError::Kind::openFailed);
            EXPECT_EQ(error.message(), std::string("could not switch storage to WAL journal mode (got \"") + mode + "\")");
        }
    }
}
