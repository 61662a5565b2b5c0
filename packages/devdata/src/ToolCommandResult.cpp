#include "korvane/devdata/ToolCommandResult.hpp"

#include <string_view>

namespace korvane::devdata {

namespace {

std::string_view lastNonEmptyLine(std::string_view text)
{
    while (!text.empty() && text.back() == '\n') text.remove_suffix(1);
    auto feed = text.rfind('\n');
    return feed == std::string_view::npos ? text : text.substr(feed + 1);
}

std::string_view trimmedBlanks(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

} // namespace

std::optional<std::string> ToolCommandResult::failureReason() const
{
    if (timedOut) return "It took too long and was stopped.";
    if (exitStatus == 0) return std::nullopt;
    if (exitStatus == 127) return "The tool isn't installed, or isn't on your shell's PATH.";
    auto line = trimmedBlanks(lastNonEmptyLine(output));
    if (!line.empty()) return std::string(line);
    return "It stopped with exit code " + std::to_string(exitStatus) + ".";
}

} // namespace korvane::devdata
