#pragma once

#include <cstdint>
#include <string>

namespace korvane::persistence {

// A file of preallocated room beside the history, given back to the disk a part at a time when the
// disk is full, so the receipt of the cleanup that would free space can still be written (and the
// Trash's own small files beside it), and the disk filling again after one such cleanup still
// leaves room for the next: a tool's clean that frees space needs a receipt of its own too. Made
// whole again once the disk has room to spare.
class RoomReserve {
public:
    // Enough for opening the history afresh (its -shm and -wal files) and recording a cleanup
    // of hundreds of folders, with the Trash's entries besides.
    static constexpr std::uint64_t size = 2 * 1024 * 1024;
    // What one release gives back: room for a receipt of a few hundred folders, its log and the
    // Trash's entries.
    static constexpr std::uint64_t part = size / 4;

    explicit RoomReserve(std::string path) : path_(std::move(path)) {}

    // Free bytes on the disk that holds the reserve; nothing known counts as plenty.
    std::uint64_t freeBytes() const;
    // The disk has less free than the reserve holds: a write may fail for want of room.
    bool diskNearlyFull() const { return freeBytes() < size; }
    // Less free than one part: a write would likely fail.
    bool diskWithoutRoom() const { return freeBytes() < part; }
    // Gives one part of the room back to the disk; true when there was any to give.
    bool release();
    // Makes the reserve whole when it is missing or partly given back and the disk has room to
    // spare, so it never takes the user's last free space itself.
    void restoreIfRoom();

private:
    std::string path_;
};

} // namespace korvane::persistence
