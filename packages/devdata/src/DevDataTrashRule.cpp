/*
 * Marks the items that have to stay by writing a reason into keepReason. One pass keeps the newest
 * items of each group, a second keeps those changed recently, and a setting of zero or less turns
 * its pass off. The items come back in the order they were given, with none removed.
 */
#include "korvane/devdata/DevDataTrashRule.hpp"

#include <algorithm>
#include <map>

namespace korvane::devdata {

namespace {

// An item without a date sorts behind dated ones and never counts as recently changed.
records::Date dateOrDistantPast(const DevDataItem& item)
{
    return item.lastModified.value_or(records::Date::distantPast());
}

// "chromium-1148" and "chromium-1140" share the name "chromium".
std::string withoutVersionSuffix(const std::string& name)
{
    std::size_t end = name.size();
    std::size_t digits = end;
    while (digits > 0 && name[digits - 1] >= '0' && name[digits - 1] <= '9') --digits;
    // The digits must exist and follow a hyphen: "node18" and "1148" come back whole.
    if (digits == end || digits == 0 || name[digits - 1] != '-') return name;
    return name.substr(0, digits - 1);
}

} // namespace

DevDataTrashRule::DevDataTrashRule(int depth, int olderThanDays, int keepNewest, bool newestPerName,
                                   bool allowsEverything)
    : depth(std::max(depth, 1)), olderThanDays(olderThanDays), keepNewest(keepNewest), newestPerName(newestPerName),
      allowsEverything(allowsEverything)
{
}

std::string DevDataTrashRule::group(const DevDataItem& item) const
{
    records::FileURL url = item.url.value_or(records::FileURL());
    // Depth 1 groups by the parent folder, and each further step groups one folder higher up.
    for (int i = 0; i < depth; ++i) url = url.deletingLastPathComponent();
    if (!newestPerName) return url.path();
    return url.path() + "/" + withoutVersionSuffix(item.name);
}

std::vector<DevDataItem> DevDataTrashRule::marked(std::vector<DevDataItem> items, records::Date now) const
{
    if (keepNewest > 0) {
        std::map<std::string, std::vector<std::size_t>> groups;
        for (std::size_t i = 0; i < items.size(); ++i) groups[group(items[i])].push_back(i);
        for (auto& [key, positions] : groups) {
            // Positions are sorted instead of the items, which keeps their order. Among equal
            // dates the item given first wins.
            std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
                return dateOrDistantPast(items[a]) > dateOrDistantPast(items[b]);
            });
            const auto kept = std::min(positions.size(), static_cast<std::size_t>(keepNewest));
            // This replaces a reason the item already had, whereas the pass by age leaves existing
            // reasons alone.
            for (std::size_t k = 0; k < kept; ++k) items[positions[k]].keepReason = "The newest one is kept";
        }
    }
    if (olderThanDays > 0) {
        // For 7 days the cutoff lies 604800 seconds back; an item dated exactly there is not kept.
        const auto cutoff = now.addingTimeInterval(-static_cast<double>(olderThanDays) * 86400.0);
        const auto reason = "Changed in the last " + std::to_string(olderThanDays) + " days";
        for (auto& item : items)
            if (!item.keepReason && dateOrDistantPast(item) > cutoff) item.keepReason = reason;
    }
    return items;
}

} // namespace korvane::devdata
