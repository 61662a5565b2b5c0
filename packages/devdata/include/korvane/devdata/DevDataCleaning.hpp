#pragma once

#include "korvane/devdata/DevDataCleanLevel.hpp"
#include "korvane/devdata/DevDataTrashRule.hpp"
#include "korvane/devdata/ToolCommand.hpp"

#include <optional>
#include <variant>
#include <vector>

namespace korvane::devdata {

// How a target is cleaned: by its tool's own commands, by moving entries to the Trash, or not at all.
struct DevDataCleaning {
    struct ToolCommands {
        // Run for keepInUse; empty when the tool offers no command for that level.
        std::vector<ToolCommand> prune;
        // Run for everything.
        std::vector<ToolCommand> full;
        // The prune removes only what nothing refers to (a verify, a prune of unused entries,
        // one of several folders): what it frees is unknown until it has run.
        bool pruneFreesUnknown = false;
        bool operator==(const ToolCommands&) const = default;
    };
    struct Trash {
        DevDataTrashRule rule;
        bool operator==(const Trash&) const = default;
    };
    struct Informational {
        bool operator==(const Informational&) const = default;
    };

    std::variant<ToolCommands, Trash, Informational> kind = Informational{};

    static DevDataCleaning toolCommands(std::vector<ToolCommand> prune, std::vector<ToolCommand> full);
    // A one-element list for each command given, an empty list for each one absent.
    static DevDataCleaning toolCommand(std::optional<ToolCommand> prune, std::optional<ToolCommand> full);
    // As toolCommand, with a prune that frees an unknown part of the target.
    static DevDataCleaning collectingCommand(ToolCommand prune, std::optional<ToolCommand> full);
    static DevDataCleaning trash(DevDataTrashRule rule);
    static DevDataCleaning informational();

    // The commands of a level; nothing when that list is empty or the cleaning runs no commands.
    std::optional<std::vector<ToolCommand>> commands(DevDataCleanLevel level) const;
    // The first prune command, else the first full command.
    std::optional<ToolCommand> suggestedCommand() const;
    // A tool's own clean deletes for good; the Trash can be put back.
    bool isPermanent() const;

    const ToolCommands* toolCommandLists() const { return std::get_if<ToolCommands>(&kind); }
    const DevDataTrashRule* trashRule() const;
    bool isInformational() const { return std::holds_alternative<Informational>(kind); }
    // What the keepInUse level frees is known only once its commands have run.
    bool pruneFreesUnknown() const
    {
        const auto* lists = toolCommandLists();
        return lists && lists->pruneFreesUnknown && !lists->prune.empty();
    }

    bool operator==(const DevDataCleaning&) const = default;
};

} // namespace korvane::devdata
