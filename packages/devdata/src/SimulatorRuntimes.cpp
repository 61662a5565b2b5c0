/*
 * Turns the JSON that simctl prints about simulator runtimes into a list of deletable items,
 * largest first, each with a reason to keep it where one applies. read() runs the two listing
 * commands and hands their output to items(), which marks the runtimes that have devices and then
 * the newest of each platform. The first reason given to an item stays, as later steps fill only
 * empty ones. Nothing is deleted here: deleteCommand() only builds the command from an item's id.
 */
#include "korvane/devdata/SimulatorRuntimes.hpp"

#include "DockerSizeText.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <map>
#include <set>

namespace korvane::devdata {

namespace {

using Json = nlohmann::json;
using docker_text::fixedDigits;

constexpr const char* usedBySimulator = "A simulator uses it";
constexpr const char* newestKept = "The newest one is kept";
constexpr const char* devicesUnlisted = "Simulators couldn't be listed";

std::optional<Json> parsed(std::string_view text)
{
    // Json::parse throws on malformed text; here that becomes nullopt, so that callers treat bad
    // output as a missing answer.
    try {
        return Json::parse(text);
    } catch (const Json::exception&) {
        return std::nullopt;
    }
}

// A missing key and a value of another type both give an empty string, so get() is not reached
// with a type it would throw on.
std::string stringField(const Json& object, const char* key)
{
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

std::uint64_t byteCount(const Json& object, const char* key)
{
    auto found = object.find(key);
    if (found == object.end()) return 0;
    if (found->is_number_unsigned()) return found->get<std::uint64_t>();
    // The library also counts unsigned values as integers, so those were taken above, where values
    // too large for int64 stay right. What is left here is signed, and a negative size becomes 0.
    if (found->is_number_integer()) return std::max<std::int64_t>(found->get<std::int64_t>(), 0);
    if (found->is_number_float()) {
        double value = found->get<double>();
        // The limit is 2 to the power of 64, the first value that doesn't fit. Converting a double
        // outside the range, or one that isn't finite, is undefined behaviour, so these give 0
        // before the cast.
        if (!std::isfinite(value) || value <= 0 || value >= 18446744073709551616.0) return 0;
        return static_cast<std::uint64_t>(value);
    }
    return 0;
}

// The internet date and time form: 2024-01-15T10:20:30Z or with an offset such as +02:00.
std::optional<records::Date> internetDate(std::string_view text)
{
    // The shortest form has 20 characters, 19 for date and time and one for "Z". Checking the size
    // first makes the fixed positions here and below valid to index.
    if (text.size() < 20 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    auto year = fixedDigits(text, 0, 4), month = fixedDigits(text, 5, 2), day = fixedDigits(text, 8, 2);
    auto hour = fixedDigits(text, 11, 2), minute = fixedDigits(text, 14, 2), second = fixedDigits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    int offset = 0;
    auto zone = text.substr(19);
    if (zone != "Z") {
        if (zone.size() != 6 || (zone[0] != '+' && zone[0] != '-') || zone[3] != ':') return std::nullopt;
        auto hours = fixedDigits(zone, 1, 2), minutes = fixedDigits(zone, 4, 2);
        if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
        // Seconds, with the sign of the zone: "+02:00" gives 7200 and "-05:30" gives -19800.
        offset = (*hours * 3600 + *minutes * 60) * (zone[0] == '-' ? -1 : 1);
    }
    return docker_text::civilDate(*year, *month, *day, *hour, *minute, *second, offset);
}

// Numbers instead of text, so that 17.10 ranks above 17.9: {17, 10} is greater than {17, 9}. A
// piece that isn't wholly a number is skipped, so "17.x.2" gives {17, 2}.
std::vector<long long> versionParts(std::string_view version)
{
    std::vector<long long> parts;
    for (auto piece : docker_text::split(version, '.')) {
        long long value = 0;
        auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
        if (error == std::errc() && end == piece.data() + piece.size()) parts.push_back(value);
    }
    return parts;
}

// Runtime identifiers mapped to their devices; empty for anything but {"devices": {...}}.
std::set<std::string> runtimesWithDevices(std::string_view devicesJSON)
{
    std::set<std::string> used;
    auto root = parsed(devicesJSON);
    if (!root || !root->is_object()) return used;
    auto devices = root->find("devices");
    if (devices == root->end() || !devices->is_object()) return used;
    for (const auto& [runtime, list] : devices->items())
        if (list.is_array() && !list.empty()) used.insert(runtime);
    return used;
}

// An item with the two values that decide which runtime is the newest of its platform; they are
// dropped once that is settled.
struct Runtime {
    DevDataItem item;
    std::string platform;
    std::vector<long long> version;
};

} // namespace

// Takes the last dotted piece up to its first dash: "com.apple.CoreSimulator.SimRuntime.iOS-17-2"
// gives "iOS".
std::string SimulatorRuntimes::platformName(std::string_view runtimeIdentifier)
{
    auto pieces = docker_text::split(runtimeIdentifier, '.');
    if (pieces.empty()) return std::string(runtimeIdentifier);
    auto names = docker_text::split(pieces.back(), '-');
    return names.empty() ? std::string(pieces.back()) : std::string(names.front());
}

std::optional<std::vector<DevDataItem>> SimulatorRuntimes::items(std::string_view runtimesJSON,
                                                                  std::string_view devicesJSON)
{
    auto root = parsed(runtimesJSON);
    if (!root || !root->is_object()) return std::nullopt;
    // One value of the wrong shape rejects the whole answer, so a caller gets nullopt instead of a
    // partial list. The loop below can then call find() on each value as an object.
    for (const auto& [key, value] : root->items())
        if (!value.is_object()) return std::nullopt;

    const auto used = runtimesWithDevices(devicesJSON);
    std::vector<Runtime> runtimes;
    for (const auto& [key, object] : root->items()) {
        auto deletable = object.find("deletable");
        auto identifier = object.find("identifier");
        // An entry skipped here also takes no part in the choice of the newest below, which is
        // made among the listed runtimes only.
        if (deletable == object.end() || !deletable->is_boolean() || !deletable->get<bool>()) continue;
        if (identifier == object.end() || !identifier->is_string()) continue;
        // The delete command takes the identifier as its last argument, where simctl would read it as an option.
        if (identifier->get<std::string>().starts_with('-')) continue;

        const auto runtimeIdentifier = stringField(object, "runtimeIdentifier");
        const auto version = stringField(object, "version");
        Runtime runtime;
        runtime.item.id = identifier->get<std::string>();
        runtime.item.name = platformName(runtimeIdentifier) + " " + version;
        runtime.item.freeableBytes = byteCount(object, "sizeBytes");
        runtime.item.lastModified = internetDate(stringField(object, "lastUsedAt"));
        // The devices are grouped by runtimeIdentifier, not by the identifier that serves as the
        // item's id and in the delete command, so the lookup needs the former.
        if (used.count(runtimeIdentifier)) runtime.item.keepReason = usedBySimulator;
        auto platform = object.find("platformIdentifier");
        runtime.platform = platform != object.end() && platform->is_string() ? platform->get<std::string>()
                                                                             : platformName(runtimeIdentifier);
        runtime.version = versionParts(version);
        runtimes.push_back(std::move(runtime));
    }

    // Maps each platform to the index of its newest runtime. The indices point into runtimes,
    // which must not be reordered before the reasons are set.
    std::map<std::string, std::size_t> newest;
    for (std::size_t i = 0; i < runtimes.size(); ++i) {
        auto [at, inserted] = newest.emplace(runtimes[i].platform, i);
        // Strictly greater, so of two equal versions the first one stays. Vectors compare piece by
        // piece and a longer one wins when the start is equal: {17, 2, 1} beats {17, 2}.
        if (!inserted && runtimes[i].version > runtimes[at->second].version) at->second = i;
    }
    for (const auto& [platform, index] : newest)
        if (!runtimes[index].item.keepReason) runtimes[index].item.keepReason = newestKept;

    std::vector<DevDataItem> out;
    for (auto& runtime : runtimes) out.push_back(std::move(runtime.item));
    // Stable, so items of equal size keep the order in which they were read and the list doesn't
    // shift between readings of the same data.
    std::stable_sort(out.begin(), out.end(),
                     [](const DevDataItem& a, const DevDataItem& b) { return a.freeableBytes > b.freeableBytes; });
    return out;
}

std::optional<std::vector<DevDataItem>> SimulatorRuntimes::read(const Run& run)
{
    auto runtimes = run(ToolCommand{"xcrun", {"simctl", "runtime", "list", "-j"}});
    if (!runtimes.succeeded()) return std::nullopt;
    auto devices = run(ToolCommand{"xcrun", {"simctl", "list", "devices", "-j"}});
    if (devices.succeeded()) return items(runtimes.output, devices.output);

    auto listed = items(runtimes.output, "");
    if (!listed) return std::nullopt;
    // Without the devices nothing shows that a runtime is unused, so each item still without a
    // reason gets one. The newest ones keep theirs.
    for (auto& item : *listed)
        if (!item.keepReason) item.keepReason = devicesUnlisted;
    return listed;
}

std::optional<std::vector<DevDataItem>> SimulatorRuntimes::read(const ToolCommandRunner& runner)
{
    return read([&](const ToolCommand& command) { return runner.run(command); });
}

ToolCommand SimulatorRuntimes::deleteCommand(const DevDataItem& item)
{
    return ToolCommand{"xcrun", {"simctl", "runtime", "delete", item.id}};
}

} // namespace korvane::devdata
