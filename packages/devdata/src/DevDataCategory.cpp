/*
 * Maps categories and clean levels to the fixed texts and icon names the interface shows, with one
 * switch per function and no shared state.
 */
#include "korvane/devdata/DevDataCategory.hpp"
#include "korvane/devdata/DevDataCleanLevel.hpp"

namespace korvane::devdata {

// The views point at string literals, so they never expire and callers may keep them.
std::string_view displayName(DevDataCategory category)
{
    switch (category) {
    case DevDataCategory::packageCaches: return "Package caches";
    case DevDataCategory::xcode: return "Xcode";
    case DevDataCategory::containers: return "Containers";
    case DevDataCategory::toolchains: return "Toolchains";
    case DevDataCategory::testBrowsers: return "Test browsers";
    case DevDataCategory::mlModels: return "AI models";
    case DevDataCategory::agentData: return "AI agent data";
    case DevDataCategory::editors: return "Editors";
    case DevDataCategory::appCaches: return "Browser & app caches";
    }
    // Reached only by a value that isn't a named enumerator. With no default case above, compilers
    // can warn when a new category lacks a text.
    return {};
}

// These are SF Symbols names, to be looked up as icons, not shown or translated.
std::string_view symbol(DevDataCategory category)
{
    switch (category) {
    case DevDataCategory::packageCaches: return "shippingbox";
    case DevDataCategory::xcode: return "hammer";
    case DevDataCategory::containers: return "cube";
    case DevDataCategory::toolchains: return "wrench.and.screwdriver";
    case DevDataCategory::testBrowsers: return "safari";
    case DevDataCategory::mlModels: return "brain";
    case DevDataCategory::agentData: return "cpu";
    case DevDataCategory::editors: return "chevron.left.forwardslash.chevron.right";
    case DevDataCategory::appCaches: return "globe";
    }
    return {};
}

// The level titles reappear in the wording of some catalog texts, such as "Keeping what's in use",
// so reword them together.
std::string_view title(DevDataCleanLevel level)
{
    switch (level) {
    case DevDataCleanLevel::keepInUse: return "Keep what's in use";
    case DevDataCleanLevel::everything: return "Clean everything";
    }
    return {};
}

} // namespace korvane::devdata
