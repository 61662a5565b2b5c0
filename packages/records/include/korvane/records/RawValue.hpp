/*
 * Converts enumerations to and from their stored texts by searching the table in each RawValues
 * specialization. One table serves both directions, so writing and reading cannot drift apart.
 */
#pragma once

#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace korvane::records {

// Each raw-value enumeration specializes RawValues with its cases in declared order.
template <typename E>
struct RawValues;

template <typename E>
constexpr std::string_view rawValue(E value)
{
    for (const auto& [e, raw] : RawValues<E>::table)
        if (e == value) return raw;
    // Reached when the table lacks the value; the empty view is not an error signal.
    return {};
}

// Matches the whole text exactly, case included: "NPM" does not find "npm". An unlisted text gives
// nullopt, which decodeRaw turns into a DecodingError.
template <typename E>
constexpr std::optional<E> fromRawValue(std::string_view raw)
{
    for (const auto& [e, text] : RawValues<E>::table)
        if (text == raw) return e;
    return std::nullopt;
}

template <typename E>
constexpr auto allCases()
{
    std::array<E, RawValues<E>::table.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) out[i] = RawValues<E>::table[i].first;
    return out;
}

} // namespace korvane::records
