/*
 * Builds the value that says how a target is cleaned (tool commands, a trash rule or information
 * only) and answers questions by looking at which alternative it holds. The command factories fill
 * two lists, prune and full; an empty list means that level has nothing to run. Asked about a kind
 * it doesn't hold, a query gives nullopt or null rather than failing.
 */
#include "korvane/devdata/DevDataCleaning.hpp"

namespace korvane::devdata {

DevDataCleaning DevDataCleaning::toolCommands(std::vector<ToolCommand> prune, std::vector<ToolCommand> full)
{
    return DevDataCleaning{ToolCommands{std::move(prune), std::move(full)}};
}

DevDataCleaning DevDataCleaning::toolCommand(std::optional<ToolCommand> prune, std::optional<ToolCommand> full)
{
    ToolCommands lists;
    if (prune) lists.prune.push_back(std::move(*prune));
    if (full) lists.full.push_back(std::move(*full));
    return DevDataCleaning{std::move(lists)};
}

DevDataCleaning DevDataCleaning::collectingCommand(ToolCommand prune, std::optional<ToolCommand> full)
{
    auto cleaning = toolCommand(std::move(prune), std::move(full));
    // std::get throws on any other alternative; toolCommand has just stored ToolCommands, so it
    // can't here.
    std::get<ToolCommands>(cleaning.kind).pruneFreesUnknown = true;
    return cleaning;
}

DevDataCleaning DevDataCleaning::trash(DevDataTrashRule rule) { return DevDataCleaning{Trash{rule}}; }

DevDataCleaning DevDataCleaning::informational() { return DevDataCleaning{Informational{}}; }

std::optional<std::vector<ToolCommand>> DevDataCleaning::commands(DevDataCleanLevel level) const
{
    const auto* lists = toolCommandLists();
    if (!lists) return std::nullopt;
    const auto& chosen = level == DevDataCleanLevel::keepInUse ? lists->prune : lists->full;
    if (chosen.empty()) return std::nullopt;
    return chosen;
}

std::optional<ToolCommand> DevDataCleaning::suggestedCommand() const
{
    const auto* lists = toolCommandLists();
    if (!lists) return std::nullopt;
    if (!lists->prune.empty()) return lists->prune.front();
    if (!lists->full.empty()) return lists->full.front();
    return std::nullopt;
}

bool DevDataCleaning::isPermanent() const { return toolCommandLists() != nullptr; }

// The pointer reaches into this object's own variant, so it must not be used after the object is
// gone or its kind changes.
const DevDataTrashRule* DevDataCleaning::trashRule() const
{
    const auto* trash = std::get_if<Trash>(&kind);
    return trash ? &trash->rule : nullptr;
}

} // namespace korvane::devdata
