/*
 * Checks how backticks in a text become command runs, and how the same text reads once the marks
 * are dropped. Both functions get every sample, so the runs and the plain string are held to one
 * reading of which backticks count as marks. The second test puts the summary, whySafe and restore
 * texts of the real catalog through the same two functions.
 */
#include "Presentation/CommandMarks.hpp"

#include "korvane/devdata/DevDataCatalog.hpp"

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

TEST(CommandMarks, BackticksMarkCommandsAndLeaveTheRestPlain)
{
    struct Case {
        std::string text;
        std::vector<TextRun> runs;
        std::string plain;
    };
    // Commands that touch come back as one run: a and b, each marked and with nothing between
    // them, give a single command run "ab". An empty text gives no runs at all, not one empty run.
    const std::vector<Case> cases{
        {"", {}, ""},
        {"No command here.", {{"No command here.", false}}, "No command here."},
        {"It's a download cache; `npm cache verify` removes what nothing needs.",
         {{"It's a download cache; ", false}, {"npm cache verify", true}, {" removes what nothing needs.", false}},
         "It's a download cache; npm cache verify removes what nothing needs."},
        {"`docker pull` or rebuild an image when you need it again.",
         {{"docker pull", true}, {" or rebuild an image when you need it again.", false}},
         "docker pull or rebuild an image when you need it again."},
        {"Use `uv python uninstall <version>`.",
         {{"Use ", false}, {"uv python uninstall <version>", true}, {".", false}}, "Use uv python uninstall <version>."},
        {"`a` and `b`", {{"a", true}, {" and ", false}, {"b", true}}, "a and b"},
        {"`a``b`", {{"ab", true}}, "ab"},
        // A mark without its pair, or around nothing, is a character of the text.
        {"half `open", {{"half `open", false}}, "half `open"},
        {"`one` and `half", {{"one", true}, {" and `half", false}}, "one and `half"},
        {"empty `` marks", {{"empty `` marks", false}}, "empty `` marks"},
    };
    for (const auto& test : cases) {
        EXPECT_EQ(commandRuns(test.text), test.runs) << test.text;
        EXPECT_EQ(withoutCommandMarks(test.text), test.plain) << test.text;
    }
}

// Every text of the catalog that marks a command closes its marks, so none shows a backtick.
TEST(CommandMarks, TheCatalogsTextsShowNoBacktick)
{
    std::size_t commands = 0;
    for (const auto& target : devdata::DevDataCatalog::targets())
        for (const auto* text : {&target.summary, &target.whySafe, &target.restore}) {
            EXPECT_EQ(withoutCommandMarks(*text).find('`'), std::string::npos) << target.id << ": " << *text;
            for (const auto& run : commandRuns(*text)) commands += run.isCommand ? 1 : 0;
        }
    // Without this floor the loop above would pass just as well on a catalog that marks no
    // command.
    EXPECT_GE(commands, 5u) << "the catalog names the commands it leaves to the user";
}

} // namespace
} // namespace korvane::desktop
