#pragma once

#include <cstdint>
#include <string_view>

namespace korvane::devdata {

// Docker's decimal size texts ("1.2GB", "512kB") and the totals its prunes print.
struct DockerSize {
    DockerSize() = delete;

    // 1 EB: no disk Docker runs on holds more, so a larger figure is not believed.
    static constexpr std::uint64_t largestBelievable = 1'000'000'000'000'000'000;

    // Only the first space-separated piece is read, so "2.3GB (45%)" is 2.3 GB. Units are
    // decimal and case-sensitive; anything unreadable, negative or above 1 EB gives 0.
    static std::uint64_t bytes(std::string_view text);

    // The sum of the "Total reclaimed space:" and "Total:" lines, so several prunes in one
    // output add up.
    static std::uint64_t reclaimed(std::string_view output);
};

} // namespace korvane::devdata
