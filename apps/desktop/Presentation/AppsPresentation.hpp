#pragma once

#include "Presentation/AppsFilter.hpp"
#include "Presentation/ColorToken.hpp"
#include "Presentation/ComputerPaths.hpp"

#include <korvane/devdata/AppInventory.hpp>
#include <korvane/records/Date.hpp>
#include <korvane/records/FileURL.hpp>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane::desktop {

// The parts of the Apps screen: applications by how recently they were used, then the other two kinds of item.
enum class AppsSegment { week, month, idle, leftovers, installers, other };

std::string_view rawValue(AppsSegment segment);
std::optional<AppsSegment> appsSegment(std::string_view raw);

// What moving applications, their data, leftovers and installers to the Trash did.
struct AppsTrashOutcome {
    std::uint64_t movedBytes = 0;
    // In the order they happened.
    std::vector<std::pair<records::FileURL, std::string>> failures;
    bool operator==(const AppsTrashOutcome&) const = default;
};

// A Free Space Now step of applications finds no inventory read yet.
inline constexpr const char* appsNotReadText = "Apps weren't read yet.";

} // namespace korvane::desktop

// What the Apps screen shows: its rules and texts as plain values, so the widgets only draw them.
namespace korvane::desktop::AppsPage {

// Applications smaller than this, with their data, count as "other".
inline constexpr std::uint64_t smallAppBytes = 300'000'000;

// Comes with the system: never offered for the Trash.
bool comesWithSystem(const devdata::InstalledApp& app);
AppsSegment segmentOf(const devdata::InstalledApp& app, records::Date now);

struct Part {
    std::string id;
    std::string label;
    std::uint64_t bytes = 0;
    ColorToken color = ColorToken::system;
    bool operator==(const Part&) const = default;
};
std::vector<Part> parts(const devdata::AppInventory& inventory, records::Date now);
std::string lastUsedText(const devdata::InstalledApp& app, records::Date now);
// Days opened in each of the last 12 weeks, oldest first; `startOfDay` is the calendar's.
std::array<int, 12> weeklyDays(const std::set<records::Date>& days, records::Date now,
                               const std::function<records::Date(records::Date)>& startOfDay);

// The segment a chosen part id gives: "other" is never chosen; the chosen part again clears it.
std::optional<AppsSegment> choosing(const std::optional<AppsSegment>& current, const std::optional<std::string>& partID);
// What a request from elsewhere does to the page.
struct FilterRequest {
    bool applies = false;
    std::optional<AppsSegment> segment;
    std::optional<std::string> focusedID;
};
FilterRequest open(const AppsFilter& filter);

// The applications of a segment (all with none), largest first, equal totals in the inventory's order.
std::vector<devdata::InstalledApp> shownApps(const std::optional<devdata::AppInventory>& inventory,
                                             const std::optional<AppsSegment>& segment, records::Date now);
std::string appsCardTitle(const std::optional<AppsSegment>& segment);
struct CardsShown {
    bool apps = false;
    bool leftovers = false;
    bool installers = false;
    bool operator==(const CardsShown&) const = default;
};
CardsShown cardsShown(const devdata::AppInventory& inventory, const std::optional<AppsSegment>& segment);
std::string recencyTitle(std::uint64_t total);
inline constexpr std::string_view recencyHint = "Click a part to see what is in it";
std::string chipTitle(const Part& part);
// The chip as a screen reader says it: the wide gap drawn between label and size is a pause.
std::string chipSpokenTitle(const Part& part);
std::string otherChipHelp();
std::string allAsListTitle(std::size_t appCount);

// The removal of each application a package manager installed, for the user to copy; by application id.
using RemoveCommands = std::map<std::string, std::string>;
RemoveCommands removeCommands(const devdata::AppInventory& inventory, const ComputerPaths& paths,
                              const std::function<std::optional<std::string>(const std::string&)>& packageOwner = {});

// One application row.
struct AppRow {
    std::string note;
    bool noteIsWarning = false;
    // Offered for the Trash at all.
    bool selectable = false;
    bool tickEnabled = false;
    std::string tickHelp;
    std::optional<std::string> removeCommand;
    std::string accessibleName;
    bool operator==(const AppRow&) const = default;
};
// A running application cannot be ticked, but one ticked before it started can still be unticked.
AppRow appRow(const devdata::InstalledApp& app, bool isRunning, bool isTicked, const std::optional<std::string>& removeCommand,
              records::Date now);
inline constexpr std::string_view copyCommandTitle = "Copy Remove Command";

// The width of each part of a size bar.
struct SplitWidths {
    double first = 0;
    double second = 0;
    bool operator==(const SplitWidths&) const = default;
};
SplitWidths splitWidths(std::uint64_t app, std::uint64_t data, std::uint64_t largest, double width);

// What is ticked, as the bar and the confirmation count it.
struct Selection {
    std::vector<devdata::InstalledApp> apps;
    std::vector<devdata::AppLeftover> leftovers;
    std::vector<devdata::DownloadedInstaller> installers;
    std::uint64_t bytes = 0;
    bool runningSelected = false;
    std::size_t count() const { return apps.size() + leftovers.size() + installers.size(); }
    // The locations to move, in the order apps, leftovers, installers.
    std::vector<records::FileURL> locations() const;
};
// Applications of the system and those a package manager installed never join it.
Selection selection(const std::optional<devdata::AppInventory>& inventory, const std::set<std::string>& ticked,
                    const std::set<std::string>& runningApps, const RemoveCommands& commands = {});
std::string barCount(const Selection& selection);
std::string barNote();
std::string barTitle(const Selection& selection);
bool barEnabled(const Selection& selection);
std::string confirmTitle(const Selection& selection);
std::string confirmMessage(const Selection& selection);
// The lines of the confirmation's list of what goes.
std::vector<std::string> confirmLines(const Selection& selection);

// Leftovers, installers and their rows.
inline constexpr std::string_view leftoversTitle = "Leftovers";
std::string leftoversSubtitle();
std::string leftoversEmptyText();
std::string installersSubtitle(std::size_t count);
std::string leftoverDetail(const devdata::AppLeftover& leftover, records::Date now);
std::string installerDetail(const devdata::DownloadedInstaller& installer, records::Date now);
bool allInstallersTicked(const devdata::AppInventory& inventory, const std::set<std::string>& ticked);
std::string installersSelectAllTitle(const devdata::AppInventory& inventory, const std::set<std::string>& ticked);
std::set<std::string> toggledInstallers(const devdata::AppInventory& inventory, const std::set<std::string>& ticked);
std::set<std::string> toggled(const std::set<std::string>& ticked, const std::string& id, bool on);

// The application's inspector.
struct SizeGroup {
    std::string title;
    std::uint64_t bytes = 0;
    bool operator==(const SizeGroup&) const = default;
};
std::vector<SizeGroup> groups(const std::vector<devdata::AppDataLocation>& locations);
// The folder of a data location as this system names it, from the inventory's kind.
std::string dataLocationTitle(const std::string& kind);
std::string inspectorNote(const devdata::InstalledApp& app, bool isRunning, const std::array<int, 12>& weeks, bool hasHistory,
                          const std::optional<std::string>& removeCommand = std::nullopt);
bool hasHistory(const std::vector<records::Date>& freeSeriesDates, records::Date now);
std::string usageTotal(const std::array<int, 12>& weeks);
std::string usageBarHelp(std::size_t index, int count);
std::string usageAccessibleName(const std::array<int, 12>& weeks);
double usageBarHeight(int count);
inline constexpr std::string_view estimateCaption =
    "The system didn't record when this app was opened, so this is when its data last changed.";
inline constexpr std::string_view collectingUsageText =
    "Collecting history — Korvane notes the last-used day each time it reads your apps.";
inline constexpr std::string_view noSelectionTitle = "No Selection";
inline constexpr std::string_view noSelectionText = "Select an app to see how often you open it and where it keeps data.";
// The application the inspector shows.
std::optional<devdata::InstalledApp> focusedApp(const std::optional<devdata::AppInventory>& inventory,
                                                const std::optional<std::string>& focusedID,
                                                const std::optional<AppsSegment>& segment, records::Date now);

// The toast after the page's items went to the Trash: what moved, or the count of what stayed and the first
// three reasons, each item named by its file name without the extension.
using TrashFailures = std::vector<std::pair<records::FileURL, std::string>>;
std::string trashToastTitle(std::uint64_t movedBytes, const TrashFailures& failures);

} // namespace korvane::desktop::AppsPage
