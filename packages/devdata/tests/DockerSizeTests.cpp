/*
 * Runs tables of Docker output through two static parsers and compares exact byte counts.
 * DockerSize::bytes reads a single size text, while DockerSize::reclaimed finds the total lines in
 * a whole command output and adds them up. Both answer 0 when there is nothing usable, so a
 * rejected text looks the same as a true zero.
 */
#include "korvane/devdata/DockerSize.hpp"

#include "DockerInventoryFakeTool.hpp"

#include <gtest/gtest.h>

using namespace korvane::devdata;
using korvane::devdata::testing::fixture;

TEST(DockerSize, SizeTexts)
{
    // Units are decimal and case matters: kB and KB both mean 1000, but gb is rejected, as is a
    // space before the unit. Fractions of a byte are cut off, not rounded: 1.0005kB is 1000.5
    // bytes and gives 1000.
    const struct {
        const char* text;
        std::uint64_t bytes;
    } cases[] = {
        {"1.2GB", 1'200'000'000},
        {"512kB", 512'000},
        {"512KB", 512'000},
        {"3TB", 3'000'000'000'000},
        {"17B", 17},
        {"0B", 0},
        {"12.5MB (10%)", 12'500'000},
        {"1.5kB", 1'500},
        {"1.0005kB", 1'000},
        // A double would give one byte less.
        {"1.019GB", 1'019'000'000},
        {"4.1MB", 4'100'000},
        {"+5kB", 5'000},
        {".5kB", 500},
        {"2e3B", 2'000},
        {"1.5E-3GB", 1'500'000},
        {"1.5GiB", 0},
        {"abc", 0},
        {"", 0},
        {"5 GB", 0},
        {"-3MB", 0},
        {"N/A", 0},
        {"1.2gb", 0},
        {"infGB", 0},
        {"nanGB", 0},
        {"0x10B", 0},
        {"1.2.3GB", 0},
        {"e5B", 0},
        // 2^64 bytes and more have no value; nor has anything past 1 EB, which no disk holds
        // and whose sums would saturate to 16 EiB on the page.
        {"1000000TB", 1'000'000'000'000'000'000ULL},
        {"1000000.000001TB", 0},
        {"9000000TB", 0},
        {"18446744073709551615B", 0},
        {"18446744073709551616B", 0},
        {"20000000TB", 0},
        {"1e400B", 0},
        {"1e-400TB", 0},
    };
    for (const auto& c : cases) EXPECT_EQ(DockerSize::bytes(c.text), c.bytes) << c.text;
}

TEST(DockerSize, ReclaimedTotals)
{
    // Several totals in one output add up: 1.2GB and 300MB give 1'500'000'000. Blanks and tabs
    // around a line are ignored, but its label must match in case.
    const struct {
        std::string output;
        std::uint64_t bytes;
    } cases[] = {
        {"Deleted build cache objects:\nk3x9m2n8p4q7\nTotal reclaimed space: 1.2GB\nTotal: 300MB\n", 1'500'000'000},
        {"  \tTotal reclaimed space:\t 2kB \n", 2'000},
        {"total reclaimed space: 1GB\nTOTAL: 1GB\n", 0},
        {"Deleted Images:\nuntagged: x\n", 0},
        {"", 0},
        // Both prunes of a keep-in-use clean in one output.
        {fixture("docker/builder-prune-legacy.txt") + fixture("docker/image-prune.txt"), 600'500'000 + 734'000'000},
        {fixture("docker/builder-prune-buildx.txt"), 600'500'000},
        {fixture("docker/daemon-down.txt"), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(DockerSize::reclaimed(c.output), c.bytes) << c.output;
}
