#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane::desktop {

// Texts written for the screens mark a command a user can type with backticks:
// "Use `nvm uninstall <version>`." Screens show the command in the code font, without the marks.
struct TextRun {
    std::string text;
    bool isCommand = false;
    bool operator==(const TextRun&) const = default;
};

// The runs of `text` in order, plain and command; neighbouring runs never share a kind and
// none is empty. A backtick without its closing one, or around nothing, stays as written.
std::vector<TextRun> commandRuns(std::string_view text);
// What a listener hears and a tooltip shows: the text without the marks.
std::string withoutCommandMarks(std::string_view text);

} // namespace korvane::desktop
