#pragma once

#include <cstdint>
#include <functional>
#include <numeric>

namespace korvane::devdata {

// The sum of the `bytes` of every record in a list.
template <typename Items>
std::uint64_t sumOfBytes(const Items& items)
{
    return std::transform_reduce(items.begin(), items.end(), std::uint64_t{0}, std::plus<>(),
                                 [](const auto& item) { return item.bytes; });
}

} // namespace korvane::devdata
