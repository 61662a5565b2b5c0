/*
 * Works out a project's package manager from the names in its folder. Both public functions first
 * reduce the entries to a set of lower-case last components, so full paths, trailing slashes and
 * letter case make no difference.
 */
#include "korvane/records/PackageManager.hpp"

#include "korvane/records/Text.hpp"

#include <unordered_set>

namespace korvane::records {

namespace {

// "/work/App/Yarn.lock/" becomes "yarn.lock". An entry of slashes alone is cut to a single "/".
std::unordered_set<std::string> lastComponents(const std::vector<std::string>& entryNames)
{
    std::unordered_set<std::string> names;
    for (const auto& entry : entryNames) {
        std::string_view text = entry;
        while (text.size() > 1 && text.back() == '/') text.remove_suffix(1);
        auto slash = text.rfind('/');
        if (slash != std::string_view::npos && text.size() > 1) text = text.substr(slash + 1);
        names.insert(lowercased(text));
    }
    return names;
}

// Compared with lowered names, so entries must be lower case. Keep them in step with the lockfiles
// tested in inferPackageManager, or the manager and the lockfile answer can disagree.
constexpr const char* lockfileNames[] = {"pnpm-lock.yaml", "yarn.lock", "bun.lockb", "bun.lock", "package-lock.json",
                                         "npm-shrinkwrap.json"};

} // namespace

bool containsLockfile(const std::vector<std::string>& entryNames)
{
    const auto names = lastComponents(entryNames);
    for (const char* name : lockfileNames)
        if (names.count(name) > 0) return true;
    return false;
}

// The first match wins, so the order settles folders with several lockfiles: "yarn.lock" beside
// "package-lock.json" gives yarn. A bare "package.json" gives npm although containsLockfile is
// false for it.
PackageManager inferPackageManager(const std::vector<std::string>& entryNames)
{
    const auto names = lastComponents(entryNames);
    auto has = [&](const char* name) { return names.count(name) > 0; };
    if (has("pnpm-lock.yaml")) return PackageManager::pnpm;
    if (has("yarn.lock")) return PackageManager::yarn;
    if (has("bun.lockb") || has("bun.lock")) return PackageManager::bun;
    if (has("package-lock.json") || has("npm-shrinkwrap.json")) return PackageManager::npm;
    if (has("package.json")) return PackageManager::npm;
    return PackageManager::unknown;
}

} // namespace korvane::records
