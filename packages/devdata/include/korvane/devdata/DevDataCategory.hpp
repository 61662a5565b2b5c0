#pragma once

#include "korvane/records/RawValue.hpp"

#include <array>
#include <string_view>
#include <utility>

namespace korvane::devdata {

// Declaration order is the order of the application's sections.
enum class DevDataCategory { packageCaches, xcode, containers, toolchains, testBrowsers, mlModels, agentData, editors, appCaches };

std::string_view displayName(DevDataCategory category);

// An SF Symbols name; the application maps it to its own icon set.
std::string_view symbol(DevDataCategory category);

} // namespace korvane::devdata

template <>
struct korvane::records::RawValues<korvane::devdata::DevDataCategory> {
    using C = korvane::devdata::DevDataCategory;
    static constexpr std::array<std::pair<C, std::string_view>, 9> table{{
        {C::packageCaches, "packageCaches"},
        {C::xcode, "xcode"},
        {C::containers, "containers"},
        {C::toolchains, "toolchains"},
        {C::testBrowsers, "testBrowsers"},
        {C::mlModels, "mlModels"},
        {C::agentData, "agentData"},
        {C::editors, "editors"},
        {C::appCaches, "appCaches"},
    }};
};
