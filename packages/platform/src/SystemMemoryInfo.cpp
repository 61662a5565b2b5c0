/*
 * Parses the memory totals, swap areas and memory pressure that Linux publishes as text under
 * proc. Each reader loads its file whole, splits lines into words and converts them with strict
 * helpers that reject trailing characters. The words are views into the loaded text, so that text
 * must outlive them. An unreadable file gives an unfilled MemoryInfo but an absent result from the
 * other two readers.
 */
#include "korvane/platform/SystemMemoryInfo.hpp"

#include "TextFile.hpp"

#include <charconv>

namespace korvane::platform {

namespace {

std::vector<std::string_view> words(std::string_view line)
{
    std::vector<std::string_view> out;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        auto start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        if (i > start) out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::optional<std::uint64_t> number(std::string_view text)
{
    std::uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::optional<std::uint64_t> kibibytes(std::string_view text)
{
    auto value = number(text);
    // The bound is the largest value that can be multiplied by 1024 without losing high bits;
    // anything above is refused, not wrapped. 4 gives 4096.
    if (!value || *value > (UINT64_MAX >> 10)) return std::nullopt;
    return *value << 10;
}

std::optional<double> decimal(std::string_view text)
{
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

std::string decodedOctalEscapes(std::string_view text)
{
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\\' && i + 3 < text.size()) {
            auto d = text.substr(i + 1, 3);
            // Three octal digits make one byte, so the first stops at 3: \377 is 255. "\040" gives
            // 0 * 64 + 4 * 8 + 0 = 32, a space.
            if (d[0] >= '0' && d[0] <= '3' && d[1] >= '0' && d[1] <= '7' && d[2] >= '0' && d[2] <= '7') {
                out.push_back(static_cast<char>((d[0] - '0') * 64 + (d[1] - '0') * 8 + (d[2] - '0')));
                i += 3;
                continue;
            }
        }
        out.push_back(text[i]);
    }
    return out;
}

} // namespace

MemoryInfo readMemoryInfo(const std::string& procRoot)
{
    MemoryInfo info;
    auto text = readTextFile(procRoot + "/meminfo");
    if (!text) return info;
    for (auto line : nonEmptyLines(*text)) {
        auto parts = words(line);
        // Lines without a unit, such as plain counts, have two words and are passed over.
        if (parts.size() != 3 || parts[2] != "kB") continue;
        if (parts[0] == "MemTotal:") info.totalBytes = kibibytes(parts[1]);
        else if (parts[0] == "SwapTotal:") info.swapTotalBytes = kibibytes(parts[1]);
        else if (parts[0] == "SwapFree:") info.swapFreeBytes = kibibytes(parts[1]);
    }
    return info;
}

std::optional<std::vector<SwapArea>> readSwapAreas(const std::string& procRoot)
{
    auto text = readTextFile(procRoot + "/swaps");
    // Absent means the file couldn't be read; an empty list means no swap area was found in it.
    if (!text) return std::nullopt;
    std::vector<SwapArea> out;
    bool header = true;
    for (auto line : nonEmptyLines(*text)) {
        // The first line holds column titles, not an area.
        if (header) {
            header = false;
            continue;
        }
        auto parts = words(line);
        if (parts.size() < 4) continue;
        auto size = kibibytes(parts[2]);
        auto used = kibibytes(parts[3]);
        if (!size || !used) continue;
        // The path is decoded only now, after splitting: an escaped space turned back earlier
        // would have broken it into two words.
        out.push_back(SwapArea{.path = decodedOctalEscapes(parts[0]), .type = std::string(parts[1]), .sizeBytes = *size,
                               .usedBytes = *used});
    }
    return out;
}

std::optional<PressureStall> readMemoryPressure(const std::string& procRoot)
{
    auto text = readTextFile(procRoot + "/pressure/memory");
    if (!text) return std::nullopt;
    std::optional<PressureStall::Averages> some;
    std::optional<PressureStall::Averages> full;
    for (auto line : nonEmptyLines(*text)) {
        auto parts = words(line);
        if (parts.empty() || (parts[0] != "some" && parts[0] != "full")) continue;
        PressureStall::Averages averages;
        int found = 0;
        for (std::size_t i = 1; i < parts.size(); ++i) {
            auto equals = parts[i].find('=');
            if (equals == std::string_view::npos) continue;
            auto key = parts[i].substr(0, equals);
            auto value = decimal(parts[i].substr(equals + 1));
            if (!value) continue;
            if (key == "avg10") averages.avg10 = *value, ++found;
            else if (key == "avg60") averages.avg60 = *value, ++found;
            else if (key == "avg300") averages.avg300 = *value, ++found;
        }
        // A line counts only with its three averages, so a missing one can't pass for a real zero.
        // Other keys, such as total, add nothing to the count.
        if (found != 3) continue;
        (parts[0] == "some" ? some : full) = averages;
    }
    // The "some" line is required, while "full" may be missing and is then passed on as absent.
    if (!some) return std::nullopt;
    return PressureStall{.some = *some, .full = full};
}

} // namespace korvane::platform
