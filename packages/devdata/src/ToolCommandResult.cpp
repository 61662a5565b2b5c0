/*
 * Picks one explanation for a failed command from its result. failureReason() goes from the surest
 * sign to the weakest: the timeout, the exit code, npm's own error lines, the last line of output
 * and at last the bare exit code.
 */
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

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

// npm ends a failure with where its log went and how to see more; what went wrong is in the
// error lines before that. Older npm marks them "npm ERR!", and puts the log's path on a line of
// its own.
std::string npmErrorLines(std::string_view output)
{
    std::string lines;
    bool logPathNext = false;
    while (!output.empty()) {
        const auto feed = output.find('\n');
        // After the last newline feed is npos: substr then takes all that is left, and the next
        // step empties output, which ends the loop.
        std::string_view line = output.substr(0, feed);
        output.remove_prefix(feed == std::string_view::npos ? output.size() : feed + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view said;
        if (startsWith(line, "npm error")) said = line.substr(9);
        else if (startsWith(line, "npm ERR!")) said = line.substr(8);
        else continue;
        said = trimmedBlanks(said);
        // Worked out before the flag is cleared, since the flag holds for the next npm line only.
        // Lines without npm's mark are passed over earlier and leave it set.
        const bool pathOnly = logPathNext && !said.empty() && said.front() == '/';
        logPathNext = false;
        if (said.empty() || pathOnly) continue;
        if (startsWith(said, "A complete log of this run can be found in")) {
            // A colon at the end means that the path follows on its own line; otherwise it stands
            // on this one and nothing more is to be skipped.
            logPathNext = said.back() == ':';
            continue;
        }
        if (startsWith(said, "Log files were not written") || startsWith(said, "You can rerun the command with"))
            continue;
        if (!lines.empty()) lines += '\n';
        // The line is kept with its npm mark; said serves only to decide.
        lines += trimmedBlanks(line);
    }
    return lines;
}

} // namespace

std::optional<std::string> ToolCommandResult::failureReason() const
{
    // Asked before the exit code, as ToolCommandRunner reports a stopped command with the status
    // -1, which would otherwise be explained by its last output.
    if (timedOut) return "It took too long and was stopped.";
    if (exitStatus == 0) return std::nullopt;
    // ToolCommandRunner also gives 127 for a tool it didn't find, the code shells use for that.
    if (exitStatus == 127) return "The tool isn't installed, or isn't on your shell's PATH.";
    if (auto npm = npmErrorLines(output); !npm.empty()) return npm;
    auto line = trimmedBlanks(lastNonEmptyLine(output));
    if (!line.empty()) return std::string(line);
    return "It stopped with exit code " + std::to_string(exitStatus) + ".";
}

} // namespace korvane::devdata
