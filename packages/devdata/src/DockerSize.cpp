/*
 * Reads the sizes Docker prints, such as "1.019GB", into byte counts. The unit is cut off and
 * becomes a power of ten, the number before it is scaled as a string of digits, and the totals in
 * a longer output are found by their line prefix and added up. Text that cannot be read counts as
 * 0, so a caller cannot tell it from a real zero.
 */
#include "korvane/devdata/DockerSize.hpp"

#include "DockerSizeText.hpp"

#include <array>
#include <limits>
#include <string>
#include <utility>

namespace korvane::devdata {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The decimal number `text` times 10^`scale`, fraction dropped. Worked on the digits
// themselves, so "1.019GB" is 1,019,000,000 bytes and not one less, as a double would give.
std::uint64_t scaledDecimal(std::string_view text, int scale)
{
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';

    std::string digits;
    int fractionDigits = 0;
    bool sawDigit = false;
    while (at < text.size() && isDigit(text[at])) {
        digits += text[at++];
        sawDigit = true;
    }
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && isDigit(text[at])) {
            digits += text[at++];
            ++fractionDigits;
            sawDigit = true;
        }
    }
    if (!sawDigit) return 0;

    long exponent = 0;
    if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
        ++at;
        bool negativeExponent = false;
        if (at < text.size() && (text[at] == '+' || text[at] == '-')) negativeExponent = text[at++] == '-';
        // An exponent mark needs digits after it. "5EB" matches only the unit "B", which leaves
        // "5E", and that ends here as 0 instead of 5.
        if (at == text.size() || !isDigit(text[at])) return 0;
        while (at < text.size() && isDigit(text[at])) {
            // Past this bound every value is 0 or beyond 64 bits anyway.
            if (exponent < 100000) exponent = exponent * 10 + (text[at] - '0');
            ++at;
        }
        if (negativeExponent) exponent = -exponent;
    }
    if (at != text.size()) return 0;

    // Leading zeros go first, because the length checks below take the digit count as the size of
    // the number.
    auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) return 0;
    if (negative) return 0;
    digits.erase(0, first);

    // Moves the decimal point without arithmetic on the value: "1.019GB" has digits 1019, 3 of
    // them fractional, and scale 9, so 6 zeros are appended. "1.5B" gives -1, so the last digit is
    // dropped and 1 remains.
    long shift = exponent - fractionDigits + scale;
    if (shift < 0) {
        auto drop = static_cast<std::size_t>(-shift);
        if (drop >= digits.size()) return 0;
        digits.resize(digits.size() - drop);
    } else {
        if (digits.size() + static_cast<std::size_t>(shift) > 20) return 0;
        digits.append(static_cast<std::size_t>(shift), '0');
    }
    unsigned __int128 value = 0;
    for (char c : digits) value = value * 10 + static_cast<unsigned>(c - '0');
    // No disk holds an exabyte: such a figure is a misreading, and summed it would saturate.
    if (value > DockerSize::largestBelievable) return 0;
    return static_cast<std::uint64_t>(value);
}

} // namespace

std::uint64_t DockerSize::bytes(std::string_view text)
{
    // Only the first word is read, so a share printed after the size, as in "1.2GB (50%)", is
    // ignored.
    auto pieces = docker_text::split(text, ' ');
    std::string_view size = pieces.empty() ? text : pieces.front();

    static constexpr std::array<std::pair<std::string_view, int>, 6> units{{
        {"TB", 12}, {"GB", 9}, {"MB", 6}, {"kB", 3}, {"KB", 3}, {"B", 0},
    }};
    // "B" has to stay last: the other units end in it too, and "5MB" would otherwise be cut to
    // "5M" and read as 0.
    for (const auto& [suffix, scale] : units) {
        if (!size.ends_with(suffix)) continue;
        return scaledDecimal(size.substr(0, size.size() - suffix.size()), scale);
    }
    return 0;
}

std::uint64_t DockerSize::reclaimed(std::string_view output)
{
    static constexpr std::string_view reclaimedPrefix = "Total reclaimed space:";
    static constexpr std::string_view totalPrefix = "Total:";
    std::uint64_t sum = 0;
    for (auto line : docker_text::split(output, '\n')) {
        line = docker_text::trimmedBlanks(line);
        std::string_view rest;
        if (line.starts_with(reclaimedPrefix)) rest = line.substr(reclaimedPrefix.size());
        else if (line.starts_with(totalPrefix)) rest = line.substr(totalPrefix.size());
        else continue;
        sum = docker_text::saturatingAdd(sum, bytes(docker_text::trimmedBlanks(rest)));
    }
    return sum;
}

} // namespace korvane::devdata
