/*
 * Pins the built-in rule table and the lookup that picks a rule from an entry's name, the names
 * beside it and the user's own names. Folder names match in any case, while sibling names must
 * already be in lower case. A built-in rule whose marker is present wins over a user's name;
 * without the marker, the user's name still yields a cache rule.
 */
#include "korvane/safety/GeneratedDataRules.hpp"

#include <gtest/gtest.h>

namespace {

using korvane::records::GeneratedItemKind;
using korvane::records::fromRawValue;
using korvane::records::rawValue;
using korvane::safety::GeneratedDataRule;
using korvane::safety::GeneratedDataRules;
using korvane::safety::GeneratedDataTier;

TEST(GeneratedDataRules, BuiltInTableHoldsTwentyEightRulesInTwoTiers)
{
    const auto& rules = GeneratedDataRules::builtIn();
    ASSERT_EQ(rules.size(), 28u);
    int tierA = 0;
    // Each comparison adds 0 or 1, so the sum is the number of rules in that tier; 17 of 28 leaves
    // 11 for the other.
    for (const auto& rule : rules) tierA += rule.tier == GeneratedDataTier::dependenciesAndFrameworkCaches;
    EXPECT_EQ(tierA, 17);
    EXPECT_EQ(rules.front(), GeneratedDataRule("node_modules", GeneratedItemKind::dependencies, GeneratedDataTier::dependenciesAndFrameworkCaches));
    EXPECT_EQ(rules[20], GeneratedDataRule(".venv", GeneratedItemKind::dependencies, GeneratedDataTier::buildOutputs,
                                           {"pyproject.toml", "requirements.txt", "uv.lock", "pipfile", "setup.py"}));
    EXPECT_EQ(rules.back().name, ".terraform");
    // The constructor lower-cases markers, so "Podfile" is stored as "podfile" and can match a
    // lower-cased listing.
    EXPECT_EQ(GeneratedDataRule("Pods", GeneratedItemKind::dependencies, GeneratedDataTier::buildOutputs, {"Podfile"}).requiredMarkers,
              std::set<std::string>{"podfile"});
}

TEST(GeneratedDataRules, TierRawValuesAreTheCaseNames)
{
    EXPECT_EQ(rawValue(GeneratedDataTier::buildOutputs), "buildOutputs");
    EXPECT_EQ(fromRawValue<GeneratedDataTier>("dependenciesAndFrameworkCaches"), GeneratedDataTier::dependenciesAndFrameworkCaches);
    // Raw values are matched with exact case, unlike folder names.
    EXPECT_EQ(fromRawValue<GeneratedDataTier>("BuildOutputs"), std::nullopt);
}

TEST(GeneratedDataRules, LookupHonoursMarkersAndUserNames)
{
    struct Case {
        std::string entry;
        std::set<std::string> siblings;
        std::set<std::string> custom;
        // Empty when no rule is expected; kind and tier are then not compared.
        std::optional<std::string> rule;
        GeneratedItemKind kind = GeneratedItemKind::cache;
        GeneratedDataTier tier = GeneratedDataTier::buildOutputs;
    };
    using K = GeneratedItemKind;
    constexpr auto A = GeneratedDataTier::dependenciesAndFrameworkCaches;
    constexpr auto B = GeneratedDataTier::buildOutputs;
    // The target rows show the precedence: pom.xml beside it gives buildOutput even with a custom
    // name, readme.md alone gives nothing, and readme.md with the custom name "Target" gives
    // cache. In the last row "Package.swift" fails to match because siblings are not lower-cased
    // here.
    const Case cases[]{
        {"Node_Modules", {}, {}, "node_modules", K::dependencies, A},
        {"target", {"cargo.toml", "src"}, {}, "target", K::buildOutput, B},
        {"target", {"readme.md"}, {}, std::nullopt},
        {"target", {"readme.md"}, {"Target"}, "target", K::cache, B},
        {"target", {"pom.xml"}, {"target"}, "target", K::buildOutput, B},
        {".venv", {"setup.py"}, {}, ".venv", K::dependencies, B},
        {".venv", {"readme.md"}, {}, std::nullopt},
        {"Pods", {"podfile"}, {}, "pods", K::dependencies, B},
        {"artifacts", {}, {"Artifacts"}, "artifacts", K::cache, B},
        {"src", {}, {}, std::nullopt},
        {".build", {"Package.swift"}, {}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entry);
        auto rule = GeneratedDataRules::rule(c.entry, c.siblings, c.custom);
        // Must stop the test on a mismatch, since the expected name is dereferenced below.
        ASSERT_EQ(rule.has_value(), c.rule.has_value());
        if (!rule) continue;
        EXPECT_EQ(rule->name, *c.rule);
        EXPECT_EQ(rule->kind, c.kind);
        EXPECT_EQ(rule->tier, c.tier);
        // Selects the rows where the rule came from a user's name; such a rule must not demand any
        // marker.
        if (c.kind == K::cache && !c.custom.empty()) {
            EXPECT_TRUE(rule->requiredMarkers.empty());
        }
    }
}

} // namespace
