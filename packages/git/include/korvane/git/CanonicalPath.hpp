#pragma once

#include "korvane/records/FileURL.hpp"
#include "korvane/records/Text.hpp"

#include <string>
#include <string_view>

namespace korvane::git {

namespace CanonicalPath {

// The standardized path with the links of its longest existing leading part resolved;
// the part that does not exist yet is kept as written.
records::FileURL of(const records::FileURL& url);

} // namespace CanonicalPath

namespace StableID {

// Repository, worktree and project identifiers: FNV-1a of the path text.
inline std::string make(std::string_view text) { return records::stableIdentifier(text); }

} // namespace StableID

} // namespace korvane::git
