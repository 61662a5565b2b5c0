#include "LossyUTF8.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using korvane::devdata::decodeLossyUTF8;
using korvane::devdata::StreamingUTF8Decoder;

const std::string replaced = "\xEF\xBF\xBD";

struct Case {
    std::string name;
    std::string bytes;
    std::string text;
};

// Each maximal invalid subpart becomes one U+FFFD; valid text, however long its runs, passes as it is.
const std::vector<Case> cases{
    {"plain", "npm verify\ndone\n", "npm verify\ndone\n"},
    {"valid of every length", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
    {"a stray byte", "a\xFF" "b", "a" + replaced + "b"},
    {"a lone continuation", "\x80x", replaced + "x"},
    {"a sequence cut short, then text", "\xE2\x82z", replaced + "z"},
    {"overlong", "\xC0\xAF", replaced + replaced},
    {"a surrogate", "\xED\xA0\x80", replaced + replaced + replaced},
    {"past the last code point", "\xF4\x90\x80\x80", replaced + replaced + replaced + replaced},
    {"cut at the very end", "ok\xF0\x9F\x98", "ok" + replaced},
    {"invalid between long runs", std::string(70'000, 'a') + "\xFE" + std::string(70'000, 'b'),
     std::string(70'000, 'a') + replaced + std::string(70'000, 'b')},
};

TEST(LossyUTF8, EachInvalidSubpartBecomesOneReplacement)
{
    for (const auto& c : cases) EXPECT_EQ(decodeLossyUTF8(c.bytes), c.text) << c.name;
}

// Split at every place, the stream decodes as the whole does: a character cut by a read is held
// back, never replaced.
TEST(LossyUTF8, AStreamSplitAnywhereDecodesAsTheWhole)
{
    for (const auto& c : cases) {
        if (c.bytes.size() > 64) continue;
        for (std::size_t split = 0; split <= c.bytes.size(); ++split) {
            StreamingUTF8Decoder stream;
            std::string text = stream.decode(std::string_view(c.bytes).substr(0, split));
            text += stream.decode(std::string_view(c.bytes).substr(split));
            text += stream.finish();
            EXPECT_EQ(text, c.text) << c.name << " split at " << split;
        }
    }
}

} // namespace
