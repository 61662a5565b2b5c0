/*
 * Recognises a project folder by the presence of at least one well-known manifest or lockfile
 * directly inside it, ignoring case.
 */
#include "korvane/safety/ProjectMarkers.hpp"

#include "korvane/records/Text.hpp"
#include "korvane/platform/DirectoryWalker.hpp"

namespace korvane::safety {

const std::set<std::string>& ProjectMarkers::files()
{
    // Entries must be written in lower case, because names from disk are lower-cased before the
    // lookup.
    static const std::set<std::string> names{
        "package.json", "package-lock.json", "pnpm-lock.yaml", "yarn.lock",  "bun.lock",         "bun.lockb",
        "cargo.toml",   "pyproject.toml",    "requirements.txt", "uv.lock", "package.swift",    "build.gradle",
        "build.gradle.kts", "pom.xml",       "podfile",        "composer.json", "mix.exs",
    };
    return names;
}

bool ProjectMarkers::isProjectFolder(const records::FileURL& folder)
{
    auto names = platform::directoryEntryNames(folder.path());
    // A folder that can't be listed counts as no project, so callers get a refusal rather than an
    // error.
    if (!names) return false;
    for (const auto& name : *names)
        if (files().count(records::lowercased(name))) return true;
    return false;
}

} // namespace korvane::safety
