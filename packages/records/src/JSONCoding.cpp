/*
 * Checks the JSON type of each value before converting it and reports failures as DecodingError,
 * so callers need not handle the library's own type exceptions. Record readers fetch a field with
 * require() or optional() and pass it to a decode function; arrays go through decodeArray with one
 * of these functions per element. The error kind separates a missing key, a null, a wrong type and
 * a value of the right type that cannot be used.
 */
#include "korvane/records/JSONCoding.hpp"

#include <cmath>
#include <limits>

namespace korvane::records::json {

namespace {

// Marked noreturn so that the number readers can end in a call to it without a return value.
[[noreturn]] void mismatch(std::string_view expected)
{
    throw DecodingError(DecodingError::Kind::typeMismatch,
                        "Expected to decode " + std::string(expected) + " but found another type.");
}

} // namespace

// The reference points into the object, so it must not outlive it.
const Json& require(const Json& object, std::string_view key)
{
    requireObject(object, "Dictionary");
    auto it = object.find(key);
    if (it == object.end())
        throw DecodingError(DecodingError::Kind::keyNotFound, "No value associated with key \"" + std::string(key) + "\".");
    if (it->is_null())
        throw DecodingError(DecodingError::Kind::valueNotFound, "Expected a value for key \"" + std::string(key) + "\" but found null.");
    return *it;
}

// Absent and null are treated alike, but a value that is not an object still throws.
const Json* optional(const Json& object, std::string_view key)
{
    requireObject(object, "Dictionary");
    auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

void requireObject(const Json& value, std::string_view what)
{
    if (!value.is_object()) mismatch(what);
}

std::string decodeString(const Json& value)
{
    if (!value.is_string()) mismatch("String");
    return value.get<std::string>();
}

bool decodeBool(const Json& value)
{
    if (!value.is_boolean()) mismatch("Bool");
    return value.get<bool>();
}

// Accepts each form in which the library may hold a whole number: 3 and 3.0 both give 3. Negative,
// fractional and too large numbers fall through to dataCorrupted, and anything but a number is a
// type mismatch.
std::uint64_t decodeUInt64(const Json& value)
{
    if (value.is_number_unsigned()) return value.get<std::uint64_t>();
    if (value.is_number_integer()) {
        auto signedValue = value.get<std::int64_t>();
        if (signedValue >= 0) return static_cast<std::uint64_t>(signedValue);
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        // The bound is 2^64, and it is exclusive because the largest UInt64 has no exact double.
        // Casting a double outside the range would be undefined behavior; NaN fails the first
        // comparison.
        if (d >= 0 && d == std::floor(d) && d < 18446744073709551616.0) return static_cast<std::uint64_t>(d);
    }
    if (value.is_number())
        throw DecodingError(DecodingError::Kind::dataCorrupted, "Number does not fit in UInt64.");
    mismatch("UInt64");
}

std::int64_t decodeInt64(const Json& value)
{
    // The library counts unsigned values as integers too, so they are excluded here and get their
    // own range check below.
    if (value.is_number_integer() && !value.is_number_unsigned()) return value.get<std::int64_t>();
    if (value.is_number_unsigned()) {
        auto u = value.get<std::uint64_t>();
        if (u <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return static_cast<std::int64_t>(u);
    }
    if (value.is_number_float()) {
        double d = value.get<double>();
        // -2^63 is exactly representable and allowed; 2^63 is one past the largest Int64 and is
        // not.
        if (d == std::floor(d) && d >= -9223372036854775808.0 && d < 9223372036854775808.0) return static_cast<std::int64_t>(d);
    }
    if (value.is_number())
        throw DecodingError(DecodingError::Kind::dataCorrupted, "Number does not fit in Int64.");
    mismatch("Int64");
}

// Takes integers as well, so a date stored as 0 reads like 0.0.
double decodeDouble(const Json& value)
{
    if (!value.is_number()) mismatch("Double");
    return value.get<double>();
}

FileURL decodeURL(const Json& value)
{
    auto text = decodeString(value);
    auto url = FileURL::parse(text);
    if (!url) throw DecodingError(DecodingError::Kind::dataCorrupted, "Invalid URL string.");
    return *url;
}

Date decodeDate(const Json& value) { return Date{decodeDouble(value)}; }

std::vector<FileURL> decodeURLs(const Json& value) { return decodeArray<FileURL>(value, decodeURL); }

std::vector<std::string> decodeStrings(const Json& value) { return decodeArray<std::string>(value, decodeString); }

// Keys that are no case name are ignored: {"clean": {}, "x": 1} yields "clean", while {"clean":
// {}, "dirty": {}} counts two and throws. The payload pointer refers into the value passed in,
// which must stay alive while it is used.
PayloadCase decodePayloadCase(const Json& value, std::initializer_list<std::string_view> caseNames)
{
    requireObject(value, "Dictionary");
    const Json* payload = nullptr;
    std::string name;
    int found = 0;
    for (auto it = value.begin(); it != value.end(); ++it) {
        for (auto caseName : caseNames) {
            if (it.key() == caseName) {
                ++found;
                name = it.key();
                payload = &it.value();
            }
        }
    }
    // Also protects the next line, since the payload is still null when nothing was found.
    if (found != 1) throw DecodingError(DecodingError::Kind::typeMismatch, std::string(invalidNumberOfKeys));
    if (!payload->is_object()) mismatch("Dictionary");
    return {name, payload};
}

Json encodeURLs(const std::vector<FileURL>& urls)
{
    // Starts as an explicit array because a default Json is null, and decodeURLs would reject null
    // for an empty list.
    Json out = Json::array();
    for (const auto& url : urls) out.push_back(url.absoluteString());
    return out;
}

} // namespace korvane::records::json
