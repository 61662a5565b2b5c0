#pragma once

#include "Presentation/DevDataCleaningPlan.hpp"
#include "Presentation/DevDataSelection.hpp"

#include "korvane/devdata/DevDataCategory.hpp"
#include "korvane/devdata/DevDataCleanLevel.hpp"
#include "korvane/devdata/DevDataMeasurement.hpp"
#include "korvane/devdata/SystemMemorySnapshot.hpp"
#include "korvane/devdata/ToolCommand.hpp"
#include "korvane/records/Date.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

// What the Developer Data screen and its clean sheet say and decide; the widgets only draw it.
namespace korvane::desktop {

// The three kinds of cleaning a clean sheet can show, tested in this order.
enum class DevDataPlanKind { trash, docker, tool };

struct DevDataSheetTexts {
    DevDataSheetTexts() = delete;

    static constexpr std::size_t listedTrashItems = 12;
    static constexpr const char* emptyLog = "The tool's output appears here.";
    static constexpr const char* nothingRunning = "Nothing that uses it is running right now.";
    static constexpr const char* checkingRunning = "Checking what's running…";

    static DevDataPlanKind kind(const DevDataCleaningPlan& plan);
    // Freed bytes counted per command, which only changes the consequence line.
    static bool isPerCommand(const DevDataCleaningPlan& plan);

    static std::string estimateLine(const DevDataCleaningPlan& plan);
    // "and <n> more" past the first twelve Trash entries.
    static std::optional<std::string> moreItemsLine(const DevDataCleaningPlan& plan);
    struct Consequence {
        std::string text;
        std::string symbol;
        bool operator==(const Consequence&) const = default;
    };
    static Consequence consequence(const DevDataCleaningPlan& plan);
    static std::string runTitle(const DevDataCleaningPlan& plan);
    static std::string runningLine(const DevDataCleaningPlan& plan);

    // The one-line form of a command in the review: image digests cut to 12 characters, long
    // argument lists cut after 8.
    static std::string shortened(const devdata::ToolCommand& command);
    // What Copy puts on the clipboard: the whole command, each word quoted for a POSIX shell
    // where it needs it, so a pasted line runs exactly these arguments.
    static std::string copiedText(const devdata::ToolCommand& command);
    static std::string posixQuoted(const std::string& word);

    struct Result {
        std::string headline;
        std::string detail;
        // The header shows a warning, not a success: part of the cleaning failed.
        bool warning = false;
        bool operator==(const Result&) const = default;
    };
    // A Trash plan finishes only after something moved, so its headline says so even when
    // the moved entries were estimated at 0 bytes. A run that finished with a problem says so in
    // its headline too: the header follows the worst of what happened.
    static Result finished(const DevDataCleaningPlan& plan, std::uint64_t freedBytes, bool problem = false);
};

// The label classes of a map cell, smallest first.
enum class DevDataBlockText { none, small, medium, large };

// How a map cell or list row behaves: shown only, cleanable (tickable) or idle.
enum class DevDataCellKind { shownOnly, cleanable, idle };

struct DevDataMapTexts {
    DevDataMapTexts() = delete;

    static DevDataCellKind cellKind(const devdata::DevDataMeasurement& measurement);
    static DevDataBlockText blockText(double width, double height);
    static double cornerRadius(double width, double height);
    // The map's cells, largest on disk first; equal sizes keep their order; empty ones drop.
    static std::vector<devdata::DevDataMeasurement> cells(const std::vector<devdata::DevDataMeasurement>& measurements);
    // "frees about N", or, for a prune whose figure comes afterwards, says so.
    static std::string freesText(const devdata::DevDataMeasurement& measurement);
    static std::string helpText(const devdata::DevDataMeasurement& measurement, bool isSelected);
    static std::string accessibilityText(const devdata::DevDataMeasurement& measurement);
    // One entry per category present, in the categories' order.
    static std::vector<devdata::DevDataCategory> legend(const std::vector<devdata::DevDataMeasurement>& measurements);
    static bool showsStripedKey(const std::vector<devdata::DevDataMeasurement>& measurements);
    static constexpr const char* stripedKey = "Striped = your data, shown only";
    static constexpr const char* hint = "Adds it to, or removes it from, what Clean runs";
};

// The list mode's sections and rows and the inspector's rows.
struct DevDataListTexts {
    DevDataListTexts() = delete;

    static constexpr std::uint64_t growthLineBytes = 500'000'000;

    struct Section {
        devdata::DevDataCategory category;
        std::vector<devdata::DevDataMeasurement> rows;
        bool operator==(const Section&) const = default;
    };
    // Categories in their order; rows largest freeable first, equal ones in measurement order.
    static std::vector<Section> sections(const std::vector<devdata::DevDataMeasurement>& measurements);

    // What could come back from the location: its freeable bytes, "up to" them when keeping
    // what's in use frees less or a part known only once it has run, as the whole-computer plan
    // says it.
    static bool isUpperBound(const devdata::DevDataMeasurement& measurement);
    static std::string sizeText(const devdata::DevDataMeasurement& measurement);
    // The commands it names are marked with backticks (see CommandMarks).
    static std::string caption(const devdata::DevDataMeasurement& measurement, const DevDataGrowthMap& growth);
    static std::string tickName(const devdata::DevDataMeasurement& measurement);
    // What a listener hears for one row: the name, what it frees, the caption, and the tick when
    // the location has one.
    static std::string rowAccessibleName(const devdata::DevDataMeasurement& measurement, const DevDataGrowthMap& growth,
                                         std::optional<bool> isTicked);
    static std::string tickHelp(bool isSelected);
    // A tool whose only command cleans everything (yarn cache clean, pip cache purge) is never ticked
    // with the others; the row says what that command removes and reviews it on its own. Its
    // command as shown, none for any other location.
    static std::optional<std::string> onlyCommandCleaningAll(const devdata::DevDataMeasurement& measurement);
    // The same commands one by one, none for any other location.
    static std::vector<std::string> onlyCommandsCleaningAll(const devdata::DevDataMeasurement& measurement);
    // Why such a row has no tick, and how its command is run.
    static std::optional<std::string> untickableHelp(const devdata::DevDataMeasurement& measurement);
    // The level the row's "Clean…" reviews: everything for such a tool, else keep what's in use.
    static devdata::DevDataCleanLevel rowCleanLevel(const devdata::DevDataMeasurement& measurement);
    // "Clean…" only when the plan of the row's level has something to run.
    static bool cleanEnabled(const devdata::DevDataMeasurement& measurement, records::Date now);
    static constexpr const char* cleanHelp = "Review exactly what this cleans, then run it";

    static std::string levelTitle(devdata::DevDataCleanLevel level);
    static std::string commandLevelTitle(const devdata::DevDataMeasurement& measurement,
                                         devdata::DevDataCleanLevel level);
    static std::string itemsLevelTitle(const devdata::DevDataMeasurement& measurement,
                                       devdata::DevDataCleanLevel level);
    static std::string itemsLevelDetail(const std::vector<devdata::DevDataItem>& items);
    static bool levelRunEnabled(const devdata::DevDataMeasurement& measurement, bool isScanning);
    static std::string itemsListTitle(std::size_t count);
    static std::optional<std::string> itemsListClosing(std::size_t count, std::size_t shown);
    static std::string itemState(const devdata::DevDataItem& item);
};

// The inspector of one location.
struct DevDataInspectorTexts {
    DevDataInspectorTexts() = delete;

    static constexpr std::uint64_t sharedBlocksMargin = 50'000'000;
    static std::string sizeLabel(const devdata::DevDataMeasurement& measurement);
    static std::optional<std::string> sharedBlocksNote(const devdata::DevDataMeasurement& measurement);
    // Keeping what's in use removes only what nothing needs: how much is known only afterwards.
    static std::optional<std::string> keepInUseNote(const devdata::DevDataMeasurement& measurement);
    static constexpr const char* partialNote = "Some folders inside couldn't be read, so these figures may be low.";

    enum class Cleaning { items, commands, informational };
    static Cleaning cleaning(const devdata::DevDataMeasurement& measurement);
    static std::string cleaningHeader(const devdata::DevDataMeasurement& measurement);
    static std::optional<std::string> cleaningFooter(const devdata::DevDataMeasurement& measurement);
    static constexpr const char* informationalText =
        "It holds your data or another app manages it. Clean it with the tool or app that owns it.";
    static constexpr const char* nothingToGo = "Nothing needs to go right now.";
    static constexpr std::size_t shownItems = 50;
};

// The page's figures, bar and empty states.
struct DevDataPageTexts {
    DevDataPageTexts() = delete;

    // The user's ticks (none: the default) limited to what can be ticked.
    static std::set<std::string> cleanSelection(const std::optional<std::set<std::string>>& choice,
                                                const std::vector<devdata::DevDataMeasurement>& measurements);

    struct Bar {
        std::string count;
        std::string note;
        std::string title;
        bool isEnabled = false;
        bool operator==(const Bar&) const = default;
    };
    // Clean asks once before a tool's command removes anything for good: what goes, and that it
    // skips the Trash. Nothing when every ticked row goes to the Trash.
    struct PermanentRemoval {
        std::string title;
        std::string message;
        std::string confirm;
        bool operator==(const PermanentRemoval&) const = default;
    };
    static std::optional<PermanentRemoval> permanentRemoval(const std::vector<DevDataCleaningPlan>& plans);
    static constexpr const char* permanentCancel = "Cancel";

    // A relief run in progress disables Clean, as a measurement does.
    static Bar bar(const std::set<std::string>& ticked, const std::vector<devdata::DevDataMeasurement>& measurements,
                   bool isListMode, bool isScanning, bool reliefRunning);

    struct Growth {
        std::string label;
        std::string value;
        bool isWarning = false;
        bool operator==(const Growth&) const = default;
    };
    static std::optional<Growth> growthTile(const DevDataGrowthMap& growth);
    static std::string onDiskFootnote(bool isScanning);
    // Measuring (or never measured) shows the measuring block, else the nothing-found block.
    static bool showsMeasuring(bool isScanning, std::optional<records::Date> lastScannedAt);
    static std::string sectionHeader(devdata::DevDataCategory category);
};

// The notes under the figures: memory on disk and Korvane's items still in the Trash.
struct DevDataNotesTexts {
    DevDataNotesTexts() = delete;

    static constexpr std::uint64_t memoryCardBytes = 1'000'000'000;
    static bool showsMemoryCard(const std::optional<devdata::SystemMemorySnapshot>& memory);
    static std::string memoryTitle(const devdata::SystemMemorySnapshot& memory);
    // What swap and the kernel's pressure stall figures show; Linux swap does not shrink on a
    // restart, so no restart is suggested.
    static std::string memoryDetail(const devdata::SystemMemorySnapshot& memory);
    static std::optional<std::string> memoryApps(const devdata::SystemMemorySnapshot& memory);
    static bool memoryIsCalm(const devdata::SystemMemorySnapshot& memory);

    static std::string trashTitle(std::uint64_t trashedBytes);
    static constexpr const char* trashDetail =
        "The space comes back once it's deleted. Only Korvane's own folders are removed — the rest of your Trash stays.";
    static std::string trashButton(bool isEmptying);
    static constexpr const char* trashQuestion = "Delete Korvane's folders from the Trash?";
    static std::string trashConfirm(std::uint64_t trashedBytes);
    static constexpr const char* trashCancel = "Cancel";
    static constexpr const char* trashMessage =
        "This frees the space now. Put Back won't be possible for these cleanups afterwards; dependencies can still be "
        "reinstalled from each receipt's command.";
};

// The memory size in 1024-based units ("16 GB" for 16 GiB), as memory is sold.
std::string memoryText(std::uint64_t bytes);

} // namespace korvane::desktop
