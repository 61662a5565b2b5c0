/*
 * Pins the exact output of the text helpers, mostly at rounding borders and on input that is not
 * plain ASCII.
 */
#include "korvane/records/Text.hpp"

#include <gtest/gtest.h>

using namespace korvane::records;

TEST(Text, ByteCountInFileStyle)
{
    // Neighbouring rows sit on both sides of a border. 999,950,000 rounds to 1000.0 MB and
    // therefore prints as 1 GB, and the largest 64-bit count shows that the scaled product does
    // not overflow.
    struct Case {
        std::uint64_t bytes;
        const char* text;
    } cases[] = {
        {0, "Zero KB"},
        {1, "1 byte"},
        {2, "2 bytes"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'500, "1 MB"},
        {1'500'000, "1.5 MB"},
        {2'000'000, "2 MB"},
        {1'550'000, "1.6 MB"},
        {999'950'000, "1 GB"},
        {1'230'000'000, "1.23 GB"},
        {1'234'567'890, "1.23 GB"},
        {1'200'000'000, "1.2 GB"},
        {5'000'000'000'000, "5 TB"},
        {18'446'744'073'709'551'615ULL, "18.45 EB"},
    };
    for (const auto& c : cases) EXPECT_EQ(formatByteCount(c.bytes), c.text) << c.bytes;
}

TEST(Text, StableIdentifierIsFnv1aInLowerHex)
{
    EXPECT_EQ(stableIdentifier(""), "cbf29ce484222325");
    // Identifiers that were stored earlier match only while these values hold.
    EXPECT_EQ(stableIdentifier("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(stableIdentifier("foobar"), "85944171f73967e8");
}

TEST(Text, LowercasingIsFullUnicodeAndCanonical)
{
    EXPECT_EQ(lowercased("Node_Modules"), "node_modules");
    EXPECT_EQ(lowercased("\xC3\x89T\xC3\x89"), "\xC3\xA9t\xC3\xA9");            // ÉTÉ
    EXPECT_EQ(lowercased("E\xCC\x81"), "\xC3\xA9");                            // E + combining acute → é
    EXPECT_EQ(lowercased("\xC4\xB0"), "i\xCC\x87");                            // İ maps to i + combining dot
    // The invalid byte selects the byte path, which lowers ASCII letters and keeps the rest.
    EXPECT_EQ(lowercased("RAW\xFF"), "raw\xFF");
    EXPECT_EQ(trimmedDescription("  Disk full!.\n"), "Disk full");
}
