/*
 * Decides whether a folder name stands for generated data, and with what kind and tier. A fixed
 * table supplies the known names, some of which count only when a certain file lies beside the
 * folder, and names chosen by the user are tried when the table gives no match. Names are compared
 * in lower case, and the disk is never read here: the caller passes in the names of the sibling
 * entries.
 */
#include "korvane/safety/GeneratedDataRules.hpp"

#include "korvane/records/Text.hpp"

namespace korvane::safety {

using records::GeneratedItemKind;

GeneratedDataRule::GeneratedDataRule(std::string_view name, GeneratedItemKind kind, GeneratedDataTier tier,
                                     const std::set<std::string>& requiredMarkers)
    : name(records::lowercased(name)), kind(kind), tier(tier)
{
    // Markers are stored in lower case and later looked up by exact match, so a caller of rule()
    // must pass sibling names that are already lower-cased.
    for (const auto& marker : requiredMarkers) this->requiredMarkers.insert(records::lowercased(marker));
}

const std::vector<GeneratedDataRule>& GeneratedDataRules::builtIn()
{
    using K = GeneratedItemKind;
    constexpr auto A = GeneratedDataTier::dependenciesAndFrameworkCaches;
    constexpr auto B = GeneratedDataTier::buildOutputs;
    // Built on the first call and shared afterwards. Each name should appear once, since rule()
    // looks no further than the first entry that bears it.
    static const std::vector<GeneratedDataRule> rules{
        {"node_modules", K::dependencies, A},
        {".next", K::cache, A},
        {".nuxt", K::cache, A},
        {".svelte-kit", K::cache, A},
        {".turbo", K::cache, A},
        {".parcel-cache", K::cache, A},
        {".vite", K::cache, A},
        {".angular", K::cache, A},
        {"dist", K::buildOutput, B},
        {"build", K::buildOutput, B},
        {"out", K::buildOutput, B},
        {"coverage", K::buildOutput, B},
        {"storybook-static", K::buildOutput, B},
        {"tmp", K::cache, B},
        {".cache", K::cache, B},
        {"__pycache__", K::cache, A},
        {".pytest_cache", K::cache, A},
        {".mypy_cache", K::cache, A},
        {".ruff_cache", K::cache, A},
        {".tox", K::cache, A},
        {".venv", K::dependencies, B, {"pyproject.toml", "requirements.txt", "uv.lock", "pipfile", "setup.py"}},
        {"target", K::buildOutput, B, {"cargo.toml", "pom.xml"}},
        {".gradle", K::cache, A},
        {".build", K::buildOutput, A, {"package.swift"}},
        {"_build", K::buildOutput, A, {"mix.exs"}},
        {"pods", K::dependencies, B, {"podfile"}},
        {"vendor", K::dependencies, B, {"composer.json"}},
        {".terraform", K::dependencies, A},
    };
    return rules;
}

std::optional<GeneratedDataRule> GeneratedDataRules::rule(std::string_view entryName, const std::set<std::string>& siblingNames,
                                                          const std::set<std::string>& customNames)
{
    const std::string name = records::lowercased(entryName);
    for (const auto& candidate : builtIn()) {
        if (candidate.name != name) continue;
        // A rule without markers matches on the name alone. With markers, one is enough: "Target"
        // beside "cargo.toml" matches, while "target" with neither "cargo.toml" nor "pom.xml" goes
        // on to the user's names.
        if (candidate.requiredMarkers.empty()) return candidate;
        for (const auto& marker : candidate.requiredMarkers)
            if (siblingNames.count(marker)) return candidate;
        // Only the first rule of a name counts; without its markers a user name may still match.
        break;
    }
    // User names need no marker and always come back as a cache in the build output tier.
    for (const auto& custom : customNames)
        if (records::lowercased(custom) == name) return GeneratedDataRule(name, GeneratedItemKind::cache, GeneratedDataTier::buildOutputs);
    return std::nullopt;
}

} // namespace korvane::safety
