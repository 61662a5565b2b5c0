/*
 * Decides which plan items can be ticked, and filters or totals the items by selection or by tier.
 * Selections are sets of item ids, and every lookup by selection goes through isSelectable again.
 */
#include "Presentation/MacPlan.hpp"

namespace korvane::desktop {

bool MacPlanItem::isSelectable() const
{
    if (action.is<MacPlanAction::CleanDeveloperData>() || action.is<MacPlanAction::Apps>()) return true;
    // Worktree and Docker actions also occur on items that are only opened, so just one id of each
    // can be ticked.
    if (action.is<MacPlanAction::Worktrees>()) return id == "projects-idle";
    if (action.is<MacPlanAction::Docker>()) return id == "docker-cleanable";
    return false;
}

std::set<std::string> MacPlan::defaultSelection() const
{
    std::set<std::string> out;
    for (const auto& item : items)
        if (item.tier == MacPlanTier::safe && item.isSelectable()) out.insert(item.id);
    return out;
}

// Ids that are unknown or not selectable are ignored, and the result keeps the plan's order.
std::vector<MacPlanItem> MacPlan::selectedItems(const std::set<std::string>& ids) const
{
    std::vector<MacPlanItem> out;
    for (const auto& item : items)
        if (item.isSelectable() && ids.count(item.id) > 0) out.push_back(item);
    return out;
}

std::uint64_t MacPlan::selectedBytes(const std::set<std::string>& ids) const
{
    std::uint64_t total = 0;
    for (const auto& item : items)
        if (item.isSelectable() && ids.count(item.id) > 0) total += item.bytes;
    return total;
}

std::vector<MacPlanItem> MacPlan::itemsIn(MacPlanTier tier) const
{
    std::vector<MacPlanItem> out;
    for (const auto& item : items)
        if (item.tier == tier) out.push_back(item);
    return out;
}

// Counts unselectable items too, so a tier can total more than can be selected from it.
std::uint64_t MacPlan::bytesIn(MacPlanTier tier) const
{
    std::uint64_t total = 0;
    for (const auto& item : items)
        if (item.tier == tier) total += item.bytes;
    return total;
}

} // namespace korvane::desktop
