/*
 * Describes a generated item of a project by relative path, kind and size, with an optional
 * exclusion whose presence alone makes it ineligible. The RawValues tables tie the enum values to
 * their texts, and both structs declare a JSON form.
 */
#pragma once

#include "korvane/records/JSONCoding.hpp"
#include "korvane/records/RawValue.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane::records {

enum class GeneratedItemKind { dependencies, buildOutput, cache };

template <>
struct RawValues<GeneratedItemKind> {
    // The size is written by hand: a new enumerator needs its own row and a higher count. Raising
    // the count alone compiles and adds a row pairing the first enumerator with an empty text.
    static constexpr std::array<std::pair<GeneratedItemKind, std::string_view>, 3> table{{
        {GeneratedItemKind::dependencies, "dependencies"},
        {GeneratedItemKind::buildOutput, "buildOutput"},
        {GeneratedItemKind::cache, "cache"},
    }};
};

struct GeneratedItemExclusion {
    enum class Code {
        trackedByGit,
        notIgnoredByGit,
        nestedRepository,
        notADirectory,
        symbolicLink,
        outsideProject,
        protectedName,
        unverified,
    };

    // Has no default value, so set it whenever an exclusion is built.
    Code code;
    std::string message;

    bool operator==(const GeneratedItemExclusion&) const = default;

    json::Json toJSON() const;
    static GeneratedItemExclusion fromJSON(const json::Json& value);
};

template <>
struct RawValues<GeneratedItemExclusion::Code> {
    using C = GeneratedItemExclusion::Code;
    static constexpr std::array<std::pair<C, std::string_view>, 8> table{{
        {C::trackedByGit, "trackedByGit"},
        {C::notIgnoredByGit, "notIgnoredByGit"},
        {C::nestedRepository, "nestedRepository"},
        {C::notADirectory, "notADirectory"},
        {C::symbolicLink, "symbolicLink"},
        {C::outsideProject, "outsideProject"},
        {C::protectedName, "protectedName"},
        {C::unverified, "unverified"},
    }};
};

struct GeneratedItem {
    std::string relativePath;
    GeneratedItemKind kind = GeneratedItemKind::cache;
    std::uint64_t bytes = 0;
    bool isDirectory = false;
    std::optional<GeneratedItemExclusion> exclusion;

    // Refers to the item's own string, so it is valid only while the item lives.
    const std::string& id() const { return relativePath; }
    // Size plays no part: an item of 0 bytes is eligible too.
    bool isEligible() const { return !exclusion.has_value(); }

    bool operator==(const GeneratedItem&) const = default;

    json::Json toJSON() const;
    static GeneratedItem fromJSON(const json::Json& value);
};

} // namespace korvane::records
