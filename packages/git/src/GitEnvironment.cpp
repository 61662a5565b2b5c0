/*
 * Builds a child's environment from a short list of inherited names plus fixed values, so
 * variables such as GIT_DIR are left behind.
 */
#include "korvane/git/GitEnvironment.hpp"

#include <unistd.h>

#include <array>
#include <string_view>

extern char** environ;

namespace korvane::git::GitEnvironment {

Environment make(const Environment& parent)
{
    static constexpr std::array<std::string_view, 5> kept{"HOME", "USER", "LOGNAME", "TMPDIR", "XDG_CONFIG_HOME"};
    Environment child;
    for (auto name : kept)
        if (auto found = parent.find(std::string(name)); found != parent.end()) child.insert(*found);
    child["PATH"] = "/usr/bin:/bin:/usr/sbin:/sbin";
    // Keeps Git's messages untranslated, whatever the user's language.
    child["LC_ALL"] = "C";
    child["GIT_OPTIONAL_LOCKS"] = "0";
    child["GIT_TERMINAL_PROMPT"] = "0";
    child["GIT_NO_LAZY_FETCH"] = "1";
    return child;
}

// Splits at the first equals sign, so "A=b=c" gives "b=c" for A; for a repeated name the first
// entry wins.
Environment current()
{
    Environment environment;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string_view text(*entry);
        auto equals = text.find('=');
        if (equals == std::string_view::npos || equals == 0) continue;
        environment.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
    return environment;
}

} // namespace korvane::git::GitEnvironment
