/*
 * Joins executable and arguments with spaces, unquoted, so an argument containing a space looks
 * like two.
 */
#include "korvane/devdata/ToolCommand.hpp"

namespace korvane::devdata {

std::string ToolCommand::display() const
{
    std::string out = executable;
    for (const auto& argument : arguments) {
        out += ' ';
        out += argument;
    }
    return out;
}

} // namespace korvane::devdata
