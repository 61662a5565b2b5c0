#pragma once

#include "korvane/records/FileURL.hpp"

#include <set>
#include <string>

namespace korvane::safety {

// What lies inside one project, where a generated folder may sit, and which names are never touched.
struct ProjectBoundary {
    // `root` is taken as given; use forProject to resolve links first.
    explicit ProjectBoundary(records::FileURL root) : root(std::move(root)) {}

    // The boundary of a project root with symbolic links resolved, then standardized.
    static ProjectBoundary forProject(const records::FileURL& projectRoot);

    // The rule names and version-control and editor folders: never walked into, never
    // an intermediate folder of a generated-entry location.
    static const std::set<std::string>& neverDescendNames();

    // Strictly below the root, comparing path components exactly.
    bool contains(const records::FileURL& url) const;

    // Directly below the root, or at most four levels below it inside real folders of no
    // never-descend name whose last one is a project folder. Checks the disk with lstat.
    bool isGeneratedEntryLocation(const records::FileURL& url) const;

    // Git metadata, environment files, lockfiles and project files, by name.
    bool isProtected(const records::FileURL& url) const;
    std::string protectionReason(const records::FileURL& url) const;

    records::FileURL root;

    bool operator==(const ProjectBoundary&) const = default;
};

} // namespace korvane::safety
