#pragma once

#include "Presentation/ComputerPaths.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace korvane::desktop {

// The command that removes an application its package manager installed, for the user to copy and run:
// "flatpak uninstall <id>" for a Flatpak installation, "snap remove <name>" for a snap, "apt remove <pkg>"
// for a distribution package. None for anything else, and none when the name holds a character its
// package manager never uses, so a folder name cannot smuggle shell syntax into a copied command.
std::optional<std::string> packageRemoveCommand(std::string_view location, const ComputerPaths& paths,
                                                const std::optional<std::string>& packageName = std::nullopt);

// Names as each package manager allows them.
bool isFlatpakID(std::string_view id);
bool isSnapName(std::string_view name);
bool isDebianPackageName(std::string_view name);

} // namespace korvane::desktop
