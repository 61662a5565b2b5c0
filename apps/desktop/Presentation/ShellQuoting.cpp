#include "Presentation/ShellQuoting.hpp"

namespace korvane::desktop {

namespace {

bool isPlain(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
           c == '.' || c == '/' || c == ',' || c == ':' || c == '@' || c == '%' || c == '+' || c == '=';
}

} // namespace

std::string posixQuoted(std::string_view word)
{
    // An empty word must not count as plain: it becomes '' and so remains an argument instead of
    // vanishing from the command. This also guarantees that front() below is only read on a
    // non-empty word.
    bool plain = !word.empty();
    for (char c : word) plain = plain && isPlain(c);
    // A leading "=" or "%" is only special in some shells' first word; quoting costs nothing.
    if (plain && word.front() != '=' && word.front() != '%') return std::string(word);
    std::string quoted = "'";
    for (char c : word) {
        // Nothing can be escaped inside single quotes, so the quote is closed, an escaped one
        // added and the quote reopened: it's becomes 'it'\''s'.
        if (c == '\'') quoted += "'\\''";
        else quoted += c;
    }
    quoted += "'";
    return quoted;
}

std::string posixCommand(const std::vector<std::string>& words)
{
    std::string command;
    for (const auto& word : words) {
        // Empty only before the first word, since even an empty word is quoted to two characters.
        if (!command.empty()) command += ' ';
        command += posixQuoted(word);
    }
    return command;
}

} // namespace korvane::desktop
