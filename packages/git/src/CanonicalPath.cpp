/*
 * Makes a URL comparable by its path: it is standardized first, then its symbolic links are
 * resolved, keeping its folder flag.
 */
#include "korvane/git/CanonicalPath.hpp"

#include "korvane/platform/FileInfo.hpp"

namespace korvane::git::CanonicalPath {

records::FileURL of(const records::FileURL& url)
{
    auto standardized = url.standardized();
    return records::FileURL::path(platform::resolvingSymbolicLinks(standardized.path()), standardized.isDirectory());
}

} // namespace korvane::git::CanonicalPath
