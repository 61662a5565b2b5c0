#pragma once

// A history on a disk with no room left for the next receipt: the disk filled to the byte and a
// receipt recorded in the room the history keeps for that, again and again until that room is spent.

#include "Controllers/HistoryStore.hpp"

#include "korvane/persistence/PersistenceError.hpp"
#include "korvane/testing/Mounts.hpp"

#include <gtest/gtest.h>

#include <future>
#include <string>

namespace korvane::desktop::testing {

// Writes off the calling thread, as the application's pool does; answers whether it was recorded.
inline bool recordReceipt(HistoryStore& history, const std::string& id)
{
    return std::async(std::launch::async, [&] {
        records::CleanupReceipt receipt;
        receipt.id = id;
        receipt.projectID = "project-" + id;
        try {
            history.insertPlannedReceipt(receipt);
            history.finalizeReceipt(id, records::CleanupStatus::completed, {}, 0);
            return true;
        } catch (const persistence::PersistenceError& error) {
            EXPECT_TRUE(error.isFull()) << error.what();
            return false;
        }
    }).get();
}

inline void leaveNoRoomForAReceipt(korvane::testing::SmallDisk& disk, HistoryStore& history)
{
    ASSERT_EQ(disk.fill(), 0u);
    ASSERT_TRUE(recordReceipt(history, "in-the-kept-room-0")) << "the history keeps room for a receipt";
    for (int round = 1; round < 16; ++round) {
        ASSERT_EQ(disk.fill(), 0u);
        if (!recordReceipt(history, "in-the-kept-room-" + std::to_string(round))) return;
    }
    FAIL() << "the disk never ran out of room for a receipt";
}

} // namespace korvane::desktop::testing
