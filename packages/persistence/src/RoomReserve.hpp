#pragma once

#include <cstdint>
#include <string>

namespace korvane::persistence {

// A file of preallocated room beside the history, given back to the disk when the disk is full,
// so the receipt of the cleanup that would free space can still be written (and the Trash's
// own small files beside it). Made again once the disk has room to spare.
class RoomReserve {
public:
    // Enough for opening the history afresh (its -shm and -wal files) and recording a cleanup
    // of hundreds of folders, with the Trash's entries besides.
    static constexpr std::uint64_t size = 2 * 1024 * 1024;

    explicit RoomReserve(std::string path) : path_(std::move(path)) {}

    // Free bytes on the disk that holds the reserve; nothing known counts as plenty.
    std::uint64_t freeBytes() const;
    // The disk has less free than the reserve holds: a write may fail for want of room.
    bool diskNearlyFull() const { return freeBytes() < size; }
    // Gives the room back to the disk; true when there was any to give.
    bool release();
    // Makes the reserve when it is missing and the disk has room to spare, so it never takes
    // the user's last free space itself.
    void restoreIfRoom();

private:
    std::string path_;
};

} // namespace korvane::persistence
