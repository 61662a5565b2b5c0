#pragma once

#include "Presentation/ComputerPlan.hpp"

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Turns what is known of the whole computer into its cleanup plan. Pure and cheap: the plan is rebuilt on
// every read, touches no disk and runs nothing.
namespace korvane::desktop::ComputerCleanupPlanner {

// Items below this many bytes are left out of every plan.
inline constexpr std::uint64_t minimumItemBytes = 100'000'000;
// Developer data that is only shown needs this much to be listed.
inline constexpr std::uint64_t minimumShownDeveloperBytes = 1'000'000'000;
// A first-level folder of the home folder, and what of it nothing else counts, needs this much.
inline constexpr std::uint64_t minimumHomeFolderBytes = 2'000'000'000;
// An application with its data needs this much, idle this many days, to be offered.
inline constexpr std::uint64_t minimumUnusedAppBytes = 300'000'000;
inline constexpr std::int64_t unusedAppIdleDays = 30;
inline constexpr std::size_t maximumUnusedApps = 10;

ComputerPlan plan(const ComputerPlanInputs& inputs);

std::vector<ComputerPlanItem> projectItems(const ComputerPlanInputs& inputs);
std::vector<ComputerPlanItem> developerDataItems(const ComputerPlanInputs& inputs);
std::vector<ComputerPlanItem> dockerItems(const ComputerPlanInputs& inputs);
std::vector<ComputerPlanItem> trashItems(const ComputerPlanInputs& inputs);
std::vector<ComputerPlanItem> folderItems(const ComputerPlanInputs& inputs);
std::vector<ComputerPlanItem> appItems(const ComputerPlanInputs& inputs);

// The project folders a user would add as scan locations for these generated folders, largest first.
std::vector<std::pair<records::FileURL, std::uint64_t>> projectFolders(const std::vector<devdata::GeneratedFolderFind>& finds,
                                                                     const records::FileURL& home);
std::vector<std::string> coveredPaths(const ComputerPlanInputs& inputs);
std::uint64_t coveredBytes(std::string_view path, const ComputerPlanInputs& inputs);

struct FolderKind {
    std::string title;
    std::string detail;
    std::string symbol;
};
// By the folder's place in the table (downloads, media, documents), else by its name.
FolderKind folderKind(std::string_view path, std::string_view name, const ComputerPaths& paths);

std::vector<devdata::InstalledApp> unusedApps(const ComputerPlanInputs& inputs);

// Data their own applications manage.
const std::set<std::string>& managedByTheirApp();

} // namespace korvane::desktop::ComputerCleanupPlanner
