#pragma once

#include "Models/KVViewMode.hpp"
#include "Presentation/ColorToken.hpp"
#include "Presentation/DiskBreakdown.hpp"
#include "Presentation/ComputerMap.hpp"
#include "Presentation/ComputerPlan.hpp"

#include <korvane/devdata/AppInventory.hpp>
#include <korvane/devdata/DevDataMeasurement.hpp>
#include <korvane/devdata/DiskMap.hpp>
#include <korvane/records/Date.hpp>

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// What the My Computer screen shows: its rules and texts as plain values, so the widgets only draw them.
namespace korvane::desktop::MyComputer {

// The settings key of the page's mode; its value is the mode's raw value.
inline constexpr std::string_view modeKey = "Korvane.myMacMode";
// The stored mode, or the map when nothing valid is stored.
KVViewMode storedMode(const std::optional<std::string>& raw);
// The wait between the free-space-now sheet closing and the idle projects' review opening.
inline constexpr int idleReviewDelayMs = 350;
// The Smart Care pill's text is redrawn this often while background measuring is on.
inline constexpr int pillRefreshMs = 60'000;

// The share of the disk as a percent text: "0%", "<1%", or whole percents rounded half away from zero.
std::string diskShare(std::uint64_t part, std::uint64_t total);

// A clean-up frees what a tool deletes; what moves to the Trash still takes space until the Trash is
// emptied, so the two are told apart.
struct CleanUpAmounts {
    std::uint64_t freed = 0;
    std::uint64_t moved = 0;
    std::uint64_t total() const { return freed + moved; }
    bool operator==(const CleanUpAmounts&) const = default;
};
CleanUpAmounts cleanUpAmounts(const ComputerPlan& plan, const std::set<std::string>& selection,
                              const std::vector<devdata::DevDataMeasurement>& measurements);
// "moves <bytes> to the Trash".
std::string trashMoveText(std::uint64_t bytes);

// The bottom bar of the page.
struct ActionBarTexts {
    std::string count;
    std::optional<std::string> note;
    std::string title;
    bool isEnabled = false;
    bool operator==(const ActionBarTexts&) const = default;
};
ActionBarTexts actionBar(const CleanUpAmounts& ready, std::optional<std::uint64_t> availableBytes, bool isRunning);

// The Smart Care pill.
std::string smartCarePillText(bool smartScan, bool isScanning, std::optional<records::Date> lastScannedAt, records::Date now);
std::string smartCarePillHelp(bool smartScan);
inline constexpr std::string_view measureAgainTitle = "Measure Again";
inline constexpr std::string_view measureAgainHelp = "Measure the whole disk again, with apps, Developer Data and Docker";

// One part of the disk ring: a measured kind, or the free space (id "free", no kind).
struct DiskPart {
    std::string id;
    std::optional<DiskBreakdown::Kind> kind;
    std::string label;
    std::string chip;
    ColorToken color = ColorToken::free;
    std::string symbol;
    std::uint64_t bytes = 0;
    bool operator==(const DiskPart&) const = default;
};
DiskPart kindPart(std::optional<DiskBreakdown::Kind> kind, std::uint64_t bytes);
// The measured kinds above 0 bytes in kind order, then the free part, always.
std::vector<DiskPart> diskParts(const DiskBreakdown& breakdown, std::uint64_t availableBytes);
// The part whose id is `selected`, else the first.
const DiskPart& currentPart(const std::vector<DiskPart>& parts, const std::optional<std::string>& selected);
std::string placeholderText(const std::optional<devdata::DiskMapProgress>& progress);
// The centre of the ring: bytes, label, "<share> of disk".
std::string centerShareText(std::uint64_t bytes, std::uint64_t total);
std::string kindHeaderLine(std::uint64_t bytes, std::uint64_t total);

// The free part's rows: what is free now and what is free after Clean Up (only what it frees).
std::vector<ComputerMap::Contributor> freeContributors(std::uint64_t availableBytes, const CleanUpAmounts& ready);
// Under the free part's rows when Clean Up moves something to the Trash.
std::optional<std::string> freeTrashNote(const CleanUpAmounts& ready);
// Without contributors.
std::string emptyContributorsText(std::optional<DiskBreakdown::Kind> kind);
// The width of a contributor's bar in a track `width` wide.
double contributorBarWidth(std::uint64_t bytes, std::uint64_t largest, double width);

struct KindAction {
    enum class Run { none, worktrees, developerData, unusedApps, leftovers, openTrash, cleanHomebrew, reveal, cleanUp };
    std::string title;
    bool prominent = false;
    Run run = Run::none;
    // For reveal: the first contributor's location, else the home folder.
    std::string revealPath{};
    bool isEnabled() const { return run != Run::none; }
    bool operator==(const KindAction&) const = default;
};
KindAction kindAction(std::optional<DiskBreakdown::Kind> kind, const std::vector<ComputerMap::Contributor>& contributors,
                      bool hasHomebrew, const std::string& home, const CleanUpAmounts& ready, bool isRunning);

// The colour of a plan item, by its id first, then its symbol.
ColorToken planItemColor(const ComputerPlanItem& item);

// The free-space history card.
struct FreeSpaceCard {
    std::vector<charts::TrendPoint> history;
    std::vector<charts::TrendPoint> forecast;
    std::optional<int> daysUntilFull;
    bool collecting = false;
    std::string header(const std::optional<std::string>& hoverLabel) const;
};
inline constexpr std::string_view collectingText =
    "Collecting history… Korvane notes your free space once a day, so this fills in over the next days.";
FreeSpaceCard freeSpaceCard(std::vector<charts::TrendPoint> series, records::Date now);
// Where the free-space chart draws its warning line: the low-space threshold for this volume, in bytes.
double warningLevel(double lowGB, double criticalGB, std::uint64_t totalBytes);
struct LegendItem {
    std::string glyph;
    std::string text;
    ColorToken color = ColorToken::free;
    bool operator==(const LegendItem&) const = default;
};
std::vector<LegendItem> freeSpaceLegend(std::optional<int> daysUntilFull, bool hasMarkers, bool hasWarningLevel);

// Plan tiers.
std::string tierTitle(ComputerPlanTier tier);
std::string tierExplanation(ComputerPlanTier tier);
std::string itemCount(std::size_t count);
std::string reviewLinkText(std::size_t count);
// An item is ticked for Clean Up only when the plan can run it and it is no package manager's install,
// which leaves through its own remove command.
bool isTickable(const ComputerPlanItem& item);
std::vector<std::string> tickableIDs(const std::vector<ComputerPlanItem>& items);
bool allTicked(const std::vector<ComputerPlanItem>& items, const std::set<std::string>& selection);
std::string selectAllTitle(const std::vector<ComputerPlanItem>& items, const std::set<std::string>& selection);
// Select All ticks the rest of the tier, Deselect All unticks only the tier.
std::set<std::string> toggledTier(const std::vector<ComputerPlanItem>& items, const std::set<std::string>& selection);
std::set<std::string> toggledItem(const std::set<std::string>& selection, const std::string& id);
inline constexpr std::size_t collapsedRows = 5;
std::size_t visibleRowCount(std::size_t itemCount, bool showsAll);
// None when the tier has fewer than 6 items.
std::optional<std::string> showMoreTitle(std::size_t itemCount, bool showsAll);
std::optional<std::string> safeSelectedLine(const ComputerPlan& plan, const std::set<std::string>& selection);
AppsFilter appsLinkFilter(const std::vector<ComputerPlanItem>& appsTier);
inline constexpr std::string_view cleanUpHelp =
    "Runs what's selected (Ctrl+Return). Only what rebuilds by itself is selected unless you change it in the list.";
std::string rowToggleHelp(bool isSelected);
inline constexpr std::string_view rowChevronHelp = "See exactly what this would clean";
inline constexpr std::string_view copyRemoveCommandTitle = "Copy Remove Command";
std::string removeCommandHelp(const std::string& command);
struct EmptyPlanTexts {
    std::string title;
    std::string sentence;
};
EmptyPlanTexts emptyPlan(bool measuring);

// Moving applications, their data and installers from the plan asks first, naming what goes.
struct CleanUpConfirmation {
    std::string title;
    std::vector<std::string> lines;
    std::string message;
    bool operator==(const CleanUpConfirmation&) const = default;
};
std::optional<CleanUpConfirmation> cleanUpConfirmation(const ComputerPlan& plan, const std::set<std::string>& selection,
                                                       const std::optional<devdata::AppInventory>& inventory);

// The readable list of folders a map left out; "the Trash" for the Trash, "other apps' data" for the data folders.
// The data folders play the part of the "Library" there.
std::string accessBannerNames(const std::vector<std::string>& skipped, const ComputerPaths& paths);
// No permission guards the user's files on this system, so the banner never shows.
bool showsAccessBanner(const std::optional<devdata::DiskMap>& map, bool hasFullDiskAccess);

// The disk map section.
inline constexpr std::string_view mapTitle = "Every folder, by size";
std::string mapSubtitle(const devdata::DiskMap& map, records::Date now);
double shareFraction(std::uint64_t bytes, std::uint64_t parentBytes);
std::string mapRowName(const devdata::DiskMapNode& node, int depth, const std::string& home);
std::string mapRootSymbol(const devdata::DiskMapNode& node);

} // namespace korvane::desktop::MyComputer
