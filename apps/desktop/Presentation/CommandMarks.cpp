/*
 * Splits text at pairs of backticks into plain and command runs and drops the marks. Joining those
 * runs gives the unmarked text, so both public functions follow the same pairing rules.
 */
#include "Presentation/CommandMarks.hpp"

namespace korvane::desktop {

namespace {

void append(std::vector<TextRun>& runs, std::string_view text, bool isCommand)
{
    if (text.empty()) return;
    // Neighbours of the same kind merge: "a``b" becomes one plain run, and "`a``b`" one command
    // run "ab".
    if (!runs.empty() && runs.back().isCommand == isCommand) {
        runs.back().text += text;
        return;
    }
    runs.push_back({std::string(text), isCommand});
}

} // namespace

std::vector<TextRun> commandRuns(std::string_view text)
{
    std::vector<TextRun> runs;
    std::size_t at = 0;
    while (at < text.size()) {
        const auto open = text.find('`', at);
        if (open == std::string_view::npos) break;
        const auto close = text.find('`', open + 1);
        // A backtick without a partner ends the search and stays in the text as plain.
        if (close == std::string_view::npos) break;
        if (close == open + 1) {
            // "``" marks nothing: both stay.
            append(runs, text.substr(at, close + 1 - at), false);
            at = close + 1;
            continue;
        }
        append(runs, text.substr(at, open - at), false);
        append(runs, text.substr(open + 1, close - open - 1), true);
        at = close + 1;
    }
    // When the text ends with a mark, the rest is empty and append drops it.
    append(runs, text.substr(at), false);
    return runs;
}

std::string withoutCommandMarks(std::string_view text)
{
    std::string out;
    for (const auto& run : commandRuns(text)) out += run.text;
    return out;
}

} // namespace korvane::desktop
