/*
 * Decides which plan rows can be ticked and adds up the bytes of a selection or a tier. The
 * selection queries all pass through isSelectable(), so an id that matches no row, or a row that
 * cannot be ticked, is ignored. Both totals leave out rows whose freed amount is unknown.
 */
#include "Presentation/ComputerPlan.hpp"

namespace korvane::desktop {

bool ComputerPlanItem::isSelectable() const
{
    if (action.is<ComputerPlanAction::CleanDeveloperData>() || action.is<ComputerPlanAction::Apps>()) return true;
    // Worktrees and Docker actions carry no data to tell their rows apart, so the id decides.
    // Whoever builds the rows must keep these two ids, or the rows can no longer be ticked.
    if (action.is<ComputerPlanAction::Worktrees>()) return id == "projects-idle";
    if (action.is<ComputerPlanAction::Docker>()) return id == "docker-cleanable";
    return false;
}

std::set<std::string> ComputerPlan::defaultSelection() const
{
    std::set<std::string> out;
    for (const auto& item : items)
        if (item.tier == ComputerPlanTier::safe && item.isSelectable()) out.insert(item.id);
    return out;
}

std::vector<ComputerPlanItem> ComputerPlan::selectedItems(const std::set<std::string>& ids) const
{
    std::vector<ComputerPlanItem> out;
    for (const auto& item : items)
        if (item.isSelectable() && ids.count(item.id) > 0) out.push_back(item);
    return out;
}

std::uint64_t ComputerPlan::selectedBytes(const std::set<std::string>& ids) const
{
    std::uint64_t total = 0;
    for (const auto& item : items)
        if (item.isSelectable() && !item.freesUnknown && ids.count(item.id) > 0) total += item.bytes;
    return total;
}

std::vector<ComputerPlanItem> ComputerPlan::itemsIn(ComputerPlanTier tier) const
{
    std::vector<ComputerPlanItem> out;
    for (const auto& item : items)
        if (item.tier == tier) out.push_back(item);
    return out;
}

std::uint64_t ComputerPlan::bytesIn(ComputerPlanTier tier) const
{
    std::uint64_t total = 0;
    for (const auto& item : items)
        if (item.tier == tier && !item.freesUnknown) total += item.bytes;
    return total;
}

} // namespace korvane::desktop
