#pragma once

#include "korvane/records/GeneratedItem.hpp"
#include "korvane/records/RawValue.hpp"

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace korvane::safety {

// How strongly a rule match must be confirmed before the folder may be cleaned.
enum class GeneratedDataTier {
    // Eligible once the local checks pass, unless Git tracks files inside.
    dependenciesAndFrameworkCaches,
    // Eligible only at the top level of a working tree, untracked and ignored by Git.
    buildOutputs,
};

// A folder name that holds rebuildable data. Name and markers are lowercased.
struct GeneratedDataRule {
    GeneratedDataRule(std::string_view name, records::GeneratedItemKind kind, GeneratedDataTier tier,
                      const std::set<std::string>& requiredMarkers = {});

    std::string name;
    records::GeneratedItemKind kind;
    GeneratedDataTier tier;
    // Empty: no condition. Otherwise one of these must be among the folder's siblings.
    std::set<std::string> requiredMarkers;

    bool operator==(const GeneratedDataRule&) const = default;
};

struct GeneratedDataRules {
    GeneratedDataRules() = delete;

    // The built-in rules in their fixed order (the order lists are shown in and looked up by).
    static const std::vector<GeneratedDataRule>& builtIn();

    // The first built-in rule named like the entry whose markers are present among
    // `siblingNames` (lowercased); failing that, a user name equal to the entry's name
    // gives a cache rule of tier buildOutputs. Reads nothing from disk.
    static std::optional<GeneratedDataRule> rule(std::string_view entryName, const std::set<std::string>& siblingNames,
                                                 const std::set<std::string>& customNames);
};

} // namespace korvane::safety

template <>
struct korvane::records::RawValues<korvane::safety::GeneratedDataTier> {
    using T = korvane::safety::GeneratedDataTier;
    static constexpr std::array<std::pair<T, std::string_view>, 2> table{{
        {T::dependenciesAndFrameworkCaches, "dependenciesAndFrameworkCaches"},
        {T::buildOutputs, "buildOutputs"},
    }};
};
