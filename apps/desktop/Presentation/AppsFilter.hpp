#pragma once

#include <cstddef>
#include <functional>
#include <string>

namespace korvane::desktop {

// A part of the application inventory: what a plan row, a request of the Apps screen or the apps step
// of a clean-up designates.
struct AppsFilter {
    enum class Case { all, unused, leftovers, installers, app };

    Case kind = Case::all;
    // The location path of the one application of `app`; empty for the other cases.
    std::string path{};

    static AppsFilter all() { return {}; }
    static AppsFilter unused() { return {Case::unused, {}}; }
    static AppsFilter leftovers() { return {Case::leftovers, {}}; }
    static AppsFilter installers() { return {Case::installers, {}}; }
    static AppsFilter app(std::string path) { return {Case::app, std::move(path)}; }

    // The path counts only for `app`.
    bool operator==(const AppsFilter& other) const
    {
        return kind == other.kind && (kind != Case::app || path == other.path);
    }
};

} // namespace korvane::desktop

template <>
struct std::hash<korvane::desktop::AppsFilter> {
    std::size_t operator()(const korvane::desktop::AppsFilter& filter) const noexcept
    {
        const auto position = static_cast<std::size_t>(filter.kind);
        if (filter.kind != korvane::desktop::AppsFilter::Case::app) return position;
        return position ^ (std::hash<std::string>{}(filter.path) << 1);
    }
};
