#pragma once

namespace korvane::desktop {

// What a cleanup refused for want of room to record its receipt says, and the way out that needs
// no new receipt, which the sheets offer beside it.
struct RoomTexts {
    static constexpr const char* whatToDo = "The disk is full: free some space, then try again. Free Space Now "
                                            "empties Korvane's items from the Trash first, which needs no receipt.";
    static constexpr const char* freeSpaceNow = "Free Space Now\u2026";
};

} // namespace korvane::desktop
