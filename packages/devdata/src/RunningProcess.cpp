/*
 * Derives an application's name from where its executable lies: a Flatpak folder first, then a
 * folder in /opt, then an AppImage's file name, and nullopt for other paths.
 */
#include "korvane/devdata/RunningProcess.hpp"

#include "korvane/platform/FileInfo.hpp"

#include <vector>

namespace korvane::devdata {

namespace {

bool endsWithIgnoringCase(std::string_view text, std::string_view suffix)
{
    if (text.size() < suffix.size()) return false;
    auto tail = text.substr(text.size() - suffix.size());
    for (std::size_t i = 0; i < suffix.size(); ++i) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
        if (lower(tail[i]) != lower(suffix[i])) return false;
    }
    return true;
}

// "Obsidian-1.5.3.AppImage" and "Cursor_0.42-x86_64.AppImage" name "Obsidian" and "Cursor".
std::string appImageName(std::string_view fileName)
{
    // The caller has checked that the name ends with the suffix and is longer; otherwise the
    // unsigned subtraction could wrap.
    auto name = fileName.substr(0, fileName.size() - std::string_view(".AppImage").size());
    // Starting at 1 keeps the result from being empty. "Foo-Bar-2.1" is cut at its second dash, as
    // no digit follows the first, and gives "Foo-Bar".
    for (std::size_t i = 1; i + 1 < name.size(); ++i)
        if ((name[i] == '-' || name[i] == '_') && name[i + 1] >= '0' && name[i + 1] <= '9')
            return std::string(name.substr(0, i));
    return std::string(name);
}

} // namespace

std::optional<std::string> RunningProcess::applicationName(std::string_view executablePath)
{
    auto parts = platform::splitComponents(executablePath);
    for (std::size_t i = 0; i + 2 < parts.size(); ++i)
        if (parts[i] == "flatpak" && parts[i + 1] == "app") return std::string(parts[i + 2]);
    // With three parts or more there is a folder below /opt: "/opt/tool/run" gives "tool", while
    // "/opt/run" doesn't count.
    if (parts.size() >= 3 && parts[0] == "opt") return std::string(parts[1]);
    if (!parts.empty() && endsWithIgnoringCase(parts.back(), ".AppImage") && parts.back().size() > 9)
        return appImageName(parts.back());
    return std::nullopt;
}

} // namespace korvane::devdata
