/*
 * Shortens a path for display by cutting off the project folder above it, or else by falling back
 * to the home-relative form.
 */
#include "Presentation/PathNames.hpp"

#include "Models/DisplayFunctions.hpp"

namespace korvane::desktop {

std::optional<std::string> pathInsideFolder(std::string_view path, const records::FileURL& folder)
{
    std::string prefix = folder.standardized().path();
    if (!prefix.ends_with('/')) prefix += '/';
    const std::string standardized = records::FileURL::path(path).standardized().path();
    // The strict size test keeps a bare prefix from giving an empty name. With prefix "/a/b/",
    // "/a/b/c/d" gives "c/d".
    if (standardized.size() > prefix.size() && standardized.starts_with(prefix))
        return standardized.substr(prefix.size());
    return std::nullopt;
}

std::string shortItemName(std::string_view storedPath, const std::optional<records::FileURL>& projectFolder,
                          std::string_view home)
{
    if (projectFolder) {
        if (auto inside = pathInsideFolder(storedPath, *projectFolder)) return *inside;
    }
    return compactHomePath(storedPath, home);
}

} // namespace korvane::desktop
