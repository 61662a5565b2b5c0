/*
 * Maps each page to its fixed texts and derives the sidebar's sections and Ctrl digits. Texts come
 * from one table indexed by the enumerator's value, while sections are a separate list from which
 * the shortcut order is flattened. Moving an item between or within sections therefore changes its
 * digit but not its texts.
 */
#include "App/NavigationItem.hpp"

#include "Models/PlatformWords.hpp"

#include <array>

namespace korvane::desktop::navigation {

namespace {

struct Row {
    NavigationItem item;
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
};

// Rows must stay in the enum's order, because row() uses the enumerator as an index: overview is 2
// and reads the third row.
constexpr std::array<Row, 8> rows{{
    {NavigationItem::myComputer, "myMac", platform_words::myComputer, "laptopcomputer"},
    {NavigationItem::smartCare, "smartCare", "Smart Care", "checkmark.shield"},
    {NavigationItem::overview, "overview", "Projects", "chart.pie"},
    {NavigationItem::worktrees, "worktrees", "Worktrees", "arrow.triangle.branch"},
    {NavigationItem::developerData, "developerData", "Developer Data", "internaldrive"},
    {NavigationItem::docker, "docker", "Docker", "shippingbox"},
    {NavigationItem::apps, "apps", "Apps", "square.grid.2x2"},
    {NavigationItem::activity, "activity", "Activity", "clock.arrow.circlepath"},
}};

const Row& row(NavigationItem item) { return rows[static_cast<std::size_t>(item)]; }

} // namespace

const std::vector<NavigationItem>& allCases()
{
    static const std::vector<NavigationItem> items = [] {
        std::vector<NavigationItem> out;
        for (const auto& entry : rows) out.push_back(entry.item);
        return out;
    }();
    return items;
}

const std::vector<NavigationGroup>& groups()
{
    // An item left out here, as worktrees is, gets no digit either.
    static const std::vector<NavigationGroup> value{
        {"", {NavigationItem::myComputer, NavigationItem::smartCare}},
        {"Clean up",
         {NavigationItem::overview, NavigationItem::developerData, NavigationItem::docker, NavigationItem::apps}},
        {"History", {NavigationItem::activity}},
    };
    return value;
}

std::vector<NavigationItem> shortcutOrder()
{
    std::vector<NavigationItem> out;
    for (const auto& group : groups()) out.insert(out.end(), group.items.begin(), group.items.end());
    return out;
}

std::optional<int> shortcutDigit(NavigationItem item)
{
    const auto order = shortcutOrder();
    // Digits are the position plus one: developerData sits at index 3 and gets 4, activity at
    // index 6 gets 7.
    for (std::size_t i = 0; i < order.size(); ++i)
        if (order[i] == item) return static_cast<int>(i) + 1;
    return std::nullopt;
}

std::string_view rawValue(NavigationItem item) { return row(item).raw; }

// Matches the raw column, not the enumerator's name: "myMac" gives myComputer, while "myComputer"
// gives nothing.
std::optional<NavigationItem> fromRawValue(std::string_view raw)
{
    for (const auto& entry : rows)
        if (entry.raw == raw) return entry.item;
    return std::nullopt;
}

std::string_view title(NavigationItem item) { return row(item).title; }

std::string_view systemImage(NavigationItem item) { return row(item).symbol; }

std::string accessibilityIdentifier(NavigationItem item) { return "sidebar-" + std::string(rawValue(item)); }

} // namespace korvane::desktop::navigation
