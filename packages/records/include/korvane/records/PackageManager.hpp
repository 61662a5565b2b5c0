#pragma once

#include "korvane/records/RawValue.hpp"

#include <string>
#include <vector>

namespace korvane::records {

enum class PackageManager { npm, pnpm, yarn, bun, unknown };

template <>
struct RawValues<PackageManager> {
    static constexpr std::array<std::pair<PackageManager, std::string_view>, 5> table{{
        {PackageManager::npm, "npm"},
        {PackageManager::pnpm, "pnpm"},
        {PackageManager::yarn, "yarn"},
        {PackageManager::bun, "bun"},
        {PackageManager::unknown, "unknown"},
    }};
};

// From the names (or paths) of the entries directly inside a project folder;
// a lockfile wins over the manifest.
PackageManager inferPackageManager(const std::vector<std::string>& entryNames);

// Whether those entries hold a lockfile of any JavaScript package manager.
bool containsLockfile(const std::vector<std::string>& entryNames);

} // namespace korvane::records
