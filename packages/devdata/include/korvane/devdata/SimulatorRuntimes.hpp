#pragma once

#include "korvane/devdata/DevDataItem.hpp"
#include "korvane/devdata/ToolCommand.hpp"
#include "korvane/devdata/ToolCommandResult.hpp"
#include "korvane/devdata/ToolCommandRunner.hpp"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::devdata {

// The installed simulator runtimes that Xcode's tools allow to delete, as items with their
// reasons to keep. Xcode does not exist on Linux: the scanner never detects the target here,
// but the reading and the choice of what to keep are the same.
struct SimulatorRuntimes {
    SimulatorRuntimes() = delete;

    using Run = std::function<ToolCommandResult(const ToolCommand&)>;

    // Nothing when the runtimes cannot be listed. When the devices cannot be listed, every
    // runtime but the newest of each platform is kept, since any of them may be in use.
    static std::optional<std::vector<DevDataItem>> read(const Run& run);
    static std::optional<std::vector<DevDataItem>> read(const ToolCommandRunner& runner);

    // Largest first; nothing when the runtimes text is not an object of objects.
    static std::optional<std::vector<DevDataItem>> items(std::string_view runtimesJSON, std::string_view devicesJSON);

    static ToolCommand deleteCommand(const DevDataItem& item);

    // "com.apple.CoreSimulator.SimRuntime.iOS-17-2" gives "iOS".
    static std::string platformName(std::string_view runtimeIdentifier);
};

} // namespace korvane::devdata
