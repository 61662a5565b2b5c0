#include "korvane/charts/ByteText.hpp"

#include "korvane/records/Text.hpp"

#include <algorithm>
#include <cstdint>

namespace korvane::charts {

std::string byteText(double value)
{
    // The largest double below 2^64, so the conversion stays defined.
    constexpr double largest = 18446744073709549568.0;
    if (!(value >= 1)) return "0 KB";
    return records::formatByteCount(static_cast<std::uint64_t>(std::min(value, largest)));
}

} // namespace korvane::charts
