#pragma once

#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Readers and writers for the records' stored JSON forms. A failed read throws
// DecodingError and yields no partial value.
namespace korvane::records::json {

using Json = nlohmann::json;

struct DecodingError : std::runtime_error {
    enum class Kind { keyNotFound, valueNotFound, typeMismatch, dataCorrupted };
    DecodingError(Kind kind, const std::string& message) : std::runtime_error(message), kind(kind) {}
    Kind kind;
};

inline constexpr std::string_view invalidNumberOfKeys = "Invalid number of keys found, expected one.";

// The value under `key`; throws when it is absent (keyNotFound) or null (valueNotFound).
const Json& require(const Json& object, std::string_view key);
// The value under `key`, or nullptr when it is absent or null.
const Json* optional(const Json& object, std::string_view key);

void requireObject(const Json& value, std::string_view what);
std::string decodeString(const Json& value);
bool decodeBool(const Json& value);
std::uint64_t decodeUInt64(const Json& value);
std::int64_t decodeInt64(const Json& value);
double decodeDouble(const Json& value);
FileURL decodeURL(const Json& value);
Date decodeDate(const Json& value);
std::vector<FileURL> decodeURLs(const Json& value);
std::vector<std::string> decodeStrings(const Json& value);

// A raw-value enumeration: a string naming no case is corrupted data.
template <typename Enum, typename FromRaw>
Enum decodeRaw(const Json& value, FromRaw fromRaw)
{
    auto raw = decodeString(value);
    std::optional<Enum> decoded = fromRaw(raw);
    if (!decoded) throw DecodingError(DecodingError::Kind::dataCorrupted, "Cannot initialize from invalid raw value " + raw);
    return *decoded;
}

template <typename T, typename Decode>
std::vector<T> decodeArray(const Json& value, Decode decode)
{
    if (!value.is_array()) throw DecodingError(DecodingError::Kind::typeMismatch, "Expected to decode Array but found another type.");
    std::vector<T> out;
    out.reserve(value.size());
    for (const auto& element : value) out.push_back(decode(element));
    return out;
}

// An enumeration with payload: exactly one of the object's keys must be a case
// name. Returns that case name and its payload object.
struct PayloadCase {
    std::string name;
    const Json* payload;
};
PayloadCase decodePayloadCase(const Json& value, std::initializer_list<std::string_view> caseNames);

inline Json encodeURL(const FileURL& url) { return url.absoluteString(); }
inline Json encodeDate(Date date) { return date.secondsSinceReferenceDate; }
Json encodeURLs(const std::vector<FileURL>& urls);

} // namespace korvane::records::json
