#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::desktop {

// The pages of the main window. `worktrees` has no sidebar row: it stands for the Projects page as a list.
enum class NavigationItem { myComputer, smartCare, overview, worktrees, developerData, docker, apps, activity };

struct NavigationGroup {
    // Empty for the section shown without a header.
    std::string title;
    std::vector<NavigationItem> items;

    bool operator==(const NavigationGroup&) const = default;
};

namespace navigation {

// Every item, in declaration order.
const std::vector<NavigationItem>& allCases();
// The sidebar's sections, in order; built once.
const std::vector<NavigationGroup>& groups();
// The items of the sections, flattened: Ctrl+1 is the first.
std::vector<NavigationItem> shortcutOrder();
// The digit of the item's Ctrl shortcut, nothing for `worktrees`.
std::optional<int> shortcutDigit(NavigationItem item);

std::string_view rawValue(NavigationItem item);
// Exactly one of the raw values, case-sensitive.
std::optional<NavigationItem> fromRawValue(std::string_view raw);
std::string_view title(NavigationItem item);
// The design's symbol name, drawn through the icon table.
std::string_view systemImage(NavigationItem item);
// The sidebar row's object name: "sidebar-" and the raw value.
std::string accessibilityIdentifier(NavigationItem item);

} // namespace navigation

} // namespace korvane::desktop
