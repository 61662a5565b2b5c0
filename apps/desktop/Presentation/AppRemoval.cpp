/*
 * Works out which package manager command removes an application, from where it lies and, failing
 * that, from the package that owns it. Each name must pass the check for its package manager
 * before it is joined to a command, since the text is meant to be pasted into a shell.
 */
#include "Presentation/AppRemoval.hpp"

#include <algorithm>
#include <cctype>

namespace korvane::desktop {

namespace {

// all_of is true for an empty range, so empty text has to be refused separately.
bool allOf(std::string_view text, bool (*allowed)(char))
{
    return !text.empty() && std::all_of(text.begin(), text.end(), allowed);
}

// isalnum is undefined for negative values other than EOF, which a plain char can hold.
bool isAsciiAlnum(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

} // namespace

// The count of dots is tested before front() and back(), so an empty id is refused without reading
// a character.
bool isFlatpakID(std::string_view id)
{
    // Reverse-DNS with at least two dots: letters, digits, "_" and "-" between them.
    if (id.size() > 255 || std::count(id.begin(), id.end(), '.') < 2 || id.front() == '.' || id.back() == '.' ||
        id.find("..") != std::string_view::npos)
        return false;
    return allOf(id, [](char c) { return isAsciiAlnum(c) || c == '.' || c == '_' || c == '-'; });
}

bool isSnapName(std::string_view name)
{
    if (name.size() > 40 || name.front() == '-' || name.back() == '-') return false;
    return allOf(name, [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-'; });
}

bool isDebianPackageName(std::string_view name)
{
    if (name.size() < 2 || !((name.front() >= 'a' && name.front() <= 'z') || (name.front() >= '0' && name.front() <= '9')))
        return false;
    return allOf(name, [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    });
}

std::optional<std::string> packageRemoveCommand(std::string_view location, const ComputerPaths& paths,
                                                const std::optional<std::string>& packageName)
{
    const std::string path = standardizedPath(location);
    if (auto id = paths.flatpakID(path)) {
        // A Flatpak path with an unusable id ends here; it doesn't go on to be tried as a snap or
        // a Debian package.
        if (isFlatpakID(*id)) return "flatpak uninstall " + *id;
        return std::nullopt;
    }
    if (auto name = paths.snapName(path)) {
        if (isSnapName(*name)) return "snap remove " + *name;
        return std::nullopt;
    }
    if (packageName && isDebianPackageName(*packageName)) return "apt remove " + *packageName;
    return std::nullopt;
}

} // namespace korvane::desktop
