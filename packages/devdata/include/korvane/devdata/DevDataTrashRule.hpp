#pragma once

#include "korvane/devdata/DevDataItem.hpp"
#include "korvane/records/Date.hpp"

#include <string>
#include <vector>

namespace korvane::devdata {

// Which entries of a Trash-cleaned target are offered and which are kept.
struct DevDataTrashRule {
    // The level below each location at which entries count as one item (1 = direct children).
    int depth = 1;
    // Above 0: items changed within that many days are kept.
    int olderThanDays = 0;
    // Above 0: that many of the newest items of each group are kept.
    int keepNewest = 0;
    // Groups are formed per item name without its trailing "-<digits>" version.
    bool newestPerName = false;
    // The level everything may move kept items too; without it that level offers nothing.
    bool allowsEverything = false;

    DevDataTrashRule() = default;
    DevDataTrashRule(int depth, int olderThanDays, int keepNewest, bool newestPerName, bool allowsEverything);

    // The same items in the same order, with keepReason set on the kept ones.
    std::vector<DevDataItem> marked(std::vector<DevDataItem> items, records::Date now) const;

    // The key of the item's group for the keep-newest test.
    std::string group(const DevDataItem& item) const;

    bool operator==(const DevDataTrashRule&) const = default;
};

} // namespace korvane::devdata
