/*
 * Draws the line around a project: which paths lie below its root, where a generated folder may
 * sit, and which paths must not be touched. Containment and protection are judged from path
 * components alone, while the location check also looks at the disk to make sure the folders on
 * the way are real directories and that the parent is a project folder. The root is stored with
 * its links resolved, so paths to be tested need resolving too.
 */
#include "korvane/safety/ProjectBoundary.hpp"

#include "korvane/records/Text.hpp"
#include "korvane/platform/FileInfo.hpp"
#include "korvane/safety/GeneratedDataRules.hpp"
#include "korvane/safety/ProjectMarkers.hpp"

#include <sys/stat.h>

namespace korvane::safety {

namespace {

bool startsWith(std::string_view text, std::string_view prefix) { return text.substr(0, prefix.size()) == prefix; }

bool endsWith(std::string_view text, std::string_view suffix)
{
    return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

enum class Protection { none, gitMetadata, environment, lockfile, projectFile };

// A ".git" component anywhere protects everything beneath it, while the other cases look only at
// the last component. ".env.local" counts as an environment file, but ".envrc" doesn't, because
// the prefix ends in a dot.
Protection protectionOf(const records::FileURL& url)
{
    auto components = url.pathComponents();
    for (const auto& component : components)
        if (records::lowercased(component) == ".git") return Protection::gitMetadata;
    const std::string last = records::lowercased(url.lastPathComponent());
    if (last == ".env" || startsWith(last, ".env.")) return Protection::environment;
    // The suffix covers names such as "cargo.lock", and the "bun.lock" prefix also takes in
    // "bun.lockb".
    if (endsWith(last, ".lock") || last == "package-lock.json" || last == "pnpm-lock.yaml" || last == "yarn.lock" ||
        startsWith(last, "bun.lock"))
        return Protection::lockfile;
    if (last == "project.yml" || last == "project.pbxproj" || last == "korvane.json") return Protection::projectFile;
    return Protection::none;
}

} // namespace

ProjectBoundary ProjectBoundary::forProject(const records::FileURL& projectRoot)
{
    auto resolved = platform::resolvingSymbolicLinks(projectRoot.standardized().path());
    return ProjectBoundary(records::FileURL::directory(resolved).standardized());
}

const std::set<std::string>& ProjectBoundary::neverDescendNames()
{
    // Holds the rule names, already in lower case, plus version control and tool folders. Lookups
    // must therefore lower-case the name first.
    static const std::set<std::string> names = [] {
        std::set<std::string> out;
        for (const auto& rule : GeneratedDataRules::builtIn()) out.insert(rule.name);
        out.insert({".git", ".svn", ".hg", "deriveddata", ".idea", ".vscode"});
        return out;
    }();
    return names;
}

// The root itself isn't contained, only what lies below it. The size check also guarantees that
// std::equal has enough components to read.
bool ProjectBoundary::contains(const records::FileURL& url) const
{
    auto rootComponents = root.pathComponents();
    auto components = url.pathComponents();
    if (components.size() <= rootComponents.size()) return false;
    return std::equal(rootComponents.begin(), rootComponents.end(), components.begin());
}

bool ProjectBoundary::isGeneratedEntryLocation(const records::FileURL& url) const
{
    if (!contains(url)) return false;
    auto rootComponents = root.pathComponents();
    auto components = url.pathComponents();
    std::vector<std::string> relative(components.begin() + static_cast<std::ptrdiff_t>(rootComponents.size()), components.end());
    if (relative.size() == 1) return true;
    // A direct child of the root passes without further checks. Deeper entries may have at most
    // four components below the root, so "a/b/c/dist" is still considered and "a/b/c/d/dist"
    // isn't.
    if (relative.size() > 4) return false;

    records::FileURL folder = root;
    // Visits the folders between root and entry, leaving out the entry itself.
    // "node_modules/x/dist" fails at its first component, and because lstat doesn't follow links,
    // a linked folder on the way fails as well.
    for (std::size_t i = 0; i + 1 < relative.size(); ++i) {
        if (neverDescendNames().count(records::lowercased(relative[i]))) return false;
        folder = folder.appending(relative[i], true);
        struct stat info {};
        if (lstat(folder.path().c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
    }
    // Only the direct parent needs a project marker: "packages/web/dist" requires one in
    // "packages/web", not in "packages".
    return ProjectMarkers::isProjectFolder(folder);
}

bool ProjectBoundary::isProtected(const records::FileURL& url) const { return protectionOf(url) != Protection::none; }

std::string ProjectBoundary::protectionReason(const records::FileURL& url) const
{
    switch (protectionOf(url)) {
    case Protection::gitMetadata: return "Git history and worktree metadata are never modified.";
    case Protection::environment: return "Environment files are never modified.";
    case Protection::lockfile: return "Lockfiles are required to restore dependencies.";
    // An unprotected path gets the same general text as a project file, so call isProtected()
    // first to tell them apart.
    case Protection::projectFile:
    case Protection::none: break;
    }
    return "Source code and project configuration are never modified.";
}

} // namespace korvane::safety
