#include "korvane/git/CanonicalPath.hpp"

#include "korvane/platform/FileInfo.hpp"

namespace korvane::git::CanonicalPath {

models::FileURL of(const models::FileURL& url)
{
    auto standardized = url.standardized();
    return models::FileURL::path(platform::resolvingSymbolicLinks(standardized.path()), standardized.isDirectory());
}

} // namespace korvane::git::CanonicalPath
