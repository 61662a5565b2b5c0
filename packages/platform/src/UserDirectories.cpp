#include "korvane/platform/UserDirectories.hpp"

#include <fstream>

namespace korvane::platform {

namespace {

std::string withoutTrailingSlashes(std::string path)
{
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

} // namespace

std::optional<std::string> userDirectory(std::string_view name, const std::string& home, const std::string& configHome)
{
    std::ifstream file(configHome + "/user-dirs.dirs");
    if (!file) return std::nullopt;
    const std::string key = "XDG_" + std::string(name) + "_DIR=";
    std::string line;
    std::optional<std::string> found;
    while (std::getline(file, line)) {
        auto start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, key.size(), key) != 0) continue;
        std::string_view value(line);
        value.remove_prefix(start + key.size());
        if (value.size() < 2 || value.front() != '"') continue;
        auto close = value.find('"', 1);
        while (close != std::string_view::npos && value[close - 1] == '\\') close = value.find('"', close + 1);
        if (close == std::string_view::npos) continue;
        std::string text;
        for (std::size_t i = 1; i < close; ++i) {
            if (value[i] == '\\' && i + 1 < close) ++i;
            text.push_back(value[i]);
        }
        constexpr std::string_view homePrefix = "$HOME";
        if (text.compare(0, homePrefix.size(), homePrefix) == 0 &&
            (text.size() == homePrefix.size() || text[homePrefix.size()] == '/'))
            found = withoutTrailingSlashes(home + text.substr(homePrefix.size()));
        else if (!text.empty() && text.front() == '/')
            found = withoutTrailingSlashes(text);
    }
    return found;
}

std::string downloadDirectory(const std::string& home, const std::string& configHome)
{
    if (auto folder = userDirectory("DOWNLOAD", home, configHome)) return *folder;
    return home == "/" ? std::string("/Downloads") : home + "/Downloads";
}

} // namespace korvane::platform
