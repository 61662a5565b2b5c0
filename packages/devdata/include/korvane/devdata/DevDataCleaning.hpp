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

    bool operator==(const DevDataCleaning&) const = default;
};

} // namespace korvane::devdata
