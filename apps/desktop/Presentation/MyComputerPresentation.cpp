/*
 * Turns the clean-up plan, the disk breakdown and the free-space history into the texts, colours,
 * amounts and selections of the computer page. A selection is a set of item ids; cleanUpAmounts
 * resolves it through the plan and splits the bytes into space freed at once and space that first
 * moves to the Trash. That pair then feeds the action bar, the contributors of the free part, the
 * Trash note and the Clean Up button. Functions that change a selection return a new set and leave
 * the given one alone.
 */
#include "Presentation/MyComputerPresentation.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/PlatformWords.hpp"
#include "Presentation/Forecast.hpp"

#include <korvane/advisor/DiskThresholds.hpp>

#include <algorithm>
#include <cmath>

namespace korvane::desktop::MyComputer {

namespace {

using Kind = DiskBreakdown::Kind;

std::string grouped(std::uint64_t value)
{
    std::string digits = std::to_string(value);
    // Commas go in from the right, so the positions still to come don't shift: 1234567 becomes
    // 1234,567 and then 1,234,567. Stopping at position 0 keeps 123 from turning into ",123".
    for (int position = static_cast<int>(digits.size()) - 3; position > 0; position -= 3)
        digits.insert(static_cast<std::size_t>(position), ",");
    return digits;
}

std::string capitalized(std::string text)
{
    // Only a plain a to z letter is changed; a digit or the first byte of a multi-byte character
    // stays as it is.
    if (!text.empty() && text.front() >= 'a' && text.front() <= 'z') text.front() = static_cast<char>(text.front() - 'a' + 'A');
    return text;
}

// The pointer leads into the caller's vector and is valid only while that vector lives unchanged.
// It is null when no measurement has the id.
const devdata::DevDataMeasurement* measurementOf(const std::vector<devdata::DevDataMeasurement>& measurements,
                                                 const std::string& id)
{
    for (const auto& measurement : measurements)
        if (measurement.id() == id) return &measurement;
    return nullptr;
}

} // namespace

// A missing setting and one that viewMode doesn't recognise both end at the map.
KVViewMode storedMode(const std::optional<std::string>& raw)
{
    if (!raw) return KVViewMode::map;
    return viewMode(*raw).value_or(KVViewMode::map);
}

std::string diskShare(std::uint64_t part, std::uint64_t total)
{
    if (part == 0 || total == 0) return "0%";
    const double percent = static_cast<double>(part) / static_cast<double>(total) * 100.0;
    // A part that exists but is tiny reads "<1%", so "0%" is kept for nothing at all or an unknown
    // total. From 1 upwards the share is rounded: 3 of 8 is 37.5 and reads "38%".
    if (percent < 1) return "<1%";
    return std::to_string(static_cast<std::uint64_t>(std::round(percent))) + "%";
}

CleanUpAmounts cleanUpAmounts(const ComputerPlan& plan, const std::set<std::string>& selection,
                              const std::vector<devdata::DevDataMeasurement>& measurements)
{
    CleanUpAmounts out;
    for (const auto& item : plan.selectedItems(selection)) {
        // An item whose effect on free space is unknown enters neither sum, so it doesn't raise
        // the total on the button either.
        if (item.freesUnknown) continue;
        // Moving to the Trash is the default; an item must prove that it frees space at once.
        bool frees = false;
        if (const auto* clean = item.action.as<ComputerPlanAction::CleanDeveloperData>()) {
            const auto* measurement = measurementOf(measurements, clean->targetID);
            // Without its measurement the clean's kind is unknown; counting it as freed would promise space.
            frees = measurement && measurement->target.cleaning.isPermanent();
        } else if (item.action.is<ComputerPlanAction::Docker>()) {
            // Docker removals bypass the Trash, so their bytes count as freed.
            frees = true;
        }
        // Applications, their data, installers and the idle projects' folders move to the Trash.
        (frees ? out.freed : out.moved) += item.bytes;
    }
    return out;
}

// Starts in lower case because freeTrashNote puts it after "Clean Up"; actionBar capitalises it
// when it opens the note.
std::string trashMoveText(std::uint64_t bytes) { return "moves " + byteText(bytes) + " to the Trash"; }

ActionBarTexts actionBar(const CleanUpAmounts& ready, std::optional<std::uint64_t> availableBytes, bool isRunning)
{
    ActionBarTexts out;
    const auto total = ready.total();
    out.count = total > 0 ? byteText(total) + " ready to clean" : "Nothing selected";
    std::vector<std::string> phrases;
    // Only the freed bytes are added to the free space. With 10 GB available, 4 GB freed and 6 GB
    // moved, the note promises 14 GB, not 20. Without a known free space this phrase is dropped
    // and the Trash phrase can still stand alone.
    if (ready.freed > 0 && availableBytes) phrases.push_back("Afterwards " + byteText(*availableBytes + ready.freed) + " free");
    if (ready.moved > 0) phrases.push_back(trashMoveText(ready.moved));
    if (!phrases.empty()) out.note = capitalized(joined(phrases, " · "));
    // The running title comes first, so the button says "Cleaning…" even if the selection changes
    // or empties meanwhile.
    out.title = isRunning ? "Cleaning…" : total == 0 ? "Clean Up" : "Clean Up " + byteText(total);
    out.isEnabled = total > 0 && !isRunning;
    return out;
}

std::string smartCarePillText(bool smartScan, bool isScanning, std::optional<records::Date> lastScannedAt, records::Date now)
{
    // The order of the checks sets what wins: switched off hides everything else, and a scan in
    // progress hides the time of the last one.
    if (!smartScan) return "Smart Care off";
    if (isScanning) return "Smart Care on · measuring…";
    if (!lastScannedAt) return "Smart Care on";
    // The cast cuts off the fraction, so 59 seconds count as 0 minutes and 90 seconds as 1. A last
    // scan that lies in the future gives a zero or negative number and also reads "just now".
    const auto minutes = static_cast<std::int64_t>(now.timeIntervalSince(*lastScannedAt) / 60.0);
    std::string phrase;
    if (minutes <= 0)
        phrase = "just now";
    else if (minutes < 60)
        phrase = std::to_string(minutes) + " min ago";
    else
        phrase = korvaneActivity(*lastScannedAt, now);
    return "Smart Care on · scanned " + phrase;
}

std::string smartCarePillHelp(bool smartScan)
{
    return smartScan ? "Korvane measures your computer in the background every 6 hours. Click to open Smart Care."
                     : "Background measuring is off. Click to open Smart Care.";
}

// An absent kind stands for the free space, which is not one of the breakdown's kinds but is drawn
// and picked like one.
DiskPart kindPart(std::optional<Kind> kind, std::uint64_t bytes)
{
    DiskPart part;
    part.bytes = bytes;
    if (!kind) {
        part = {"free", std::nullopt, "Free", "Free", ColorToken::free, "checkmark", bytes};
        return part;
    }
    part.kind = kind;
    // The id is the kind's raw value; currentPart matches a stored selection against it.
    part.id = std::string(records::rawValue(*kind));
    switch (*kind) {
    case Kind::rebuildable: part.label = "Project builds", part.chip = "Builds", part.color = ColorToken::builds, part.symbol = "hammer.fill"; break;
    case Kind::developer: part.label = "Developer tools", part.chip = "Dev tools", part.color = ColorToken::devTools, part.symbol = "wrench.and.screwdriver.fill"; break;
    case Kind::apps: part.label = "Apps", part.chip = "Apps", part.color = ColorToken::apps, part.symbol = "square.grid.2x2.fill"; break;
    case Kind::appData: part.label = "App data", part.chip = "App data", part.color = ColorToken::appData, part.symbol = "tray.full.fill"; break;
    case Kind::documents: part.label = "Documents", part.chip = "Docs", part.color = ColorToken::documents, part.symbol = "doc.fill"; break;
    case Kind::media: part.label = "Music & photos", part.chip = "Media", part.color = ColorToken::media, part.symbol = "music.note"; break;
    case Kind::trash: part.label = "Trash", part.chip = "Trash", part.color = ColorToken::systemGray, part.symbol = "trash.fill"; break;
    case Kind::systemTools: part.label = "Homebrew & libraries", part.chip = "Homebrew", part.color = ColorToken::homebrew, part.symbol = "shippingbox.fill"; break;
    case Kind::other: part.label = "The system & other", part.chip = "System", part.color = ColorToken::system, part.symbol = "desktopcomputer"; break;
    }
    return part;
}

std::vector<DiskPart> diskParts(const DiskBreakdown& breakdown, std::uint64_t availableBytes)
{
    std::vector<DiskPart> out;
    for (const auto& part : breakdown.parts)
        if (part.bytes > 0) out.push_back(kindPart(part.kind, part.bytes));
    // Kinds of 0 bytes are left out above, but the free part is added even at 0. The list
    // therefore always has an entry, which currentPart depends on.
    out.push_back(kindPart(std::nullopt, availableBytes));
    return out;
}

// Returns a reference into `parts`, which must not be empty and must outlive the result. A
// selected id that is no longer in the list, for example because its kind shrank to 0 bytes, falls
// back to the first part.
const DiskPart& currentPart(const std::vector<DiskPart>& parts, const std::optional<std::string>& selected)
{
    if (selected)
        for (const auto& part : parts)
            if (part.id == *selected) return part;
    return parts.front();
}

std::string placeholderText(const std::optional<devdata::DiskMapProgress>& progress)
{
    if (!progress) return "Measuring your computer…";
    return "Measuring… " + byteText(progress->bytes) + " in " + grouped(progress->files) + " files";
}

std::string centerShareText(std::uint64_t bytes, std::uint64_t total) { return diskShare(bytes, total) + " of disk"; }

std::string kindHeaderLine(std::uint64_t bytes, std::uint64_t total) { return byteText(bytes) + " · " + diskShare(bytes, total); }

std::vector<ComputerMap::Contributor> freeContributors(std::uint64_t availableBytes, const CleanUpAmounts& ready)
{
    std::vector<ComputerMap::Contributor> out{{"Available now", availableBytes, std::nullopt}};
    // Counts only what is freed at once. Bytes that go to the Trash still take up the disk, and
    // freeTrashNote explains them.
    if (ready.freed > 0) out.push_back({"After Clean Up", availableBytes + ready.freed, std::nullopt});
    return out;
}

std::optional<std::string> freeTrashNote(const CleanUpAmounts& ready)
{
    if (ready.moved == 0) return std::nullopt;
    return "Clean Up " + trashMoveText(ready.moved) + ". That space comes back when you empty the Trash.";
}

std::string emptyContributorsText(std::optional<Kind> kind)
{
    // An absent kind doesn't equal `other`, so the free part gets the general text.
    if (kind == Kind::other) return "The system itself, other users, reserved space and snapshots. The system manages this space.";
    return "Nothing big measured here.";
}

// Scales against the largest entry: 50 of 200 at a width of 100 gives 25. A bar is never narrower
// than 3, so small entries stay visible, and a largest of 0 is replaced by 1 to avoid dividing by
// zero.
double contributorBarWidth(std::uint64_t bytes, std::uint64_t largest, double width)
{
    const double scale = largest == 0 ? 1.0 : static_cast<double>(largest);
    return std::max(3.0, static_cast<double>(bytes) * width / scale);
}

KindAction kindAction(std::optional<Kind> kind, const std::vector<ComputerMap::Contributor>& contributors, bool hasHomebrew,
                      const std::string& home, const CleanUpAmounts& ready, bool isRunning)
{
    using Run = KindAction::Run;
    // Shared by the kinds that have no page of their own. It points at the first contributor's
    // path, or at the home folder when there are no contributors or the first has no location.
    const auto reveal = [&] {
        KindAction action{"Show in File Manager", false, Run::reveal, home};
        if (!contributors.empty() && contributors.front().url) action.revealPath = contributors.front().url->path();
        return action;
    };
    // The free part carries the Clean Up button itself, with the same total as the action bar.
    if (!kind) {
        const auto total = ready.total();
        if (total == 0) return {"Clean Up", true, Run::none};
        // While a clean runs the label keeps its amount but the action becomes none, so a click
        // can't start a second one.
        return {"Clean Up " + byteText(total), true, isRunning ? Run::none : Run::cleanUp};
    }
    switch (*kind) {
    case Kind::rebuildable: return {"Review project builds", true, Run::worktrees};
    case Kind::developer: return {"Open Developer Data", true, Run::developerData};
    case Kind::apps: return {"Review unused apps", false, Run::unusedApps};
    case Kind::appData: return {"Review leftovers", false, Run::leftovers};
    case Kind::trash: return {"Open Trash", false, Run::openTrash};
    case Kind::systemTools:
        // The brew command is offered only where Homebrew exists; otherwise the button shows the
        // folder.
        if (hasHomebrew) return {"Run brew cleanup", false, Run::cleanHomebrew};
        return reveal();
    case Kind::documents:
    case Kind::media: return reveal();
    case Kind::other: break;
    }
    return {"Managed by the system", false, Run::none};
}

// The first match wins, so the order matters. Ids are tested before symbols: an item whose id
// starts with "docker" gets the Docker colour even if its symbol is "shippingbox", which by itself
// would give the Homebrew one. Anything unmatched takes the developer tools colour.
ColorToken planItemColor(const ComputerPlanItem& item)
{
    const auto& id = item.id;
    const auto& symbol = item.symbol;
    if (id.starts_with("projects")) return ColorToken::builds;
    if (id.starts_with("docker")) return ColorToken::docker;
    if (id == "trash") return ColorToken::danger;
    if (id.starts_with("app")) return ColorToken::apps;
    if (id.starts_with("folder")) return ColorToken::documents;
    if (symbol == "hammer") return ColorToken::apps;
    if (symbol == "shippingbox") return ColorToken::homebrew;
    if (symbol == "cube" || symbol == "chevron.left.forwardslash.chevron.right") return ColorToken::docker;
    if (symbol == "wrench.and.screwdriver") return ColorToken::system;
    if (symbol == "safari") return ColorToken::systemCyan;
    if (symbol == "brain") return ColorToken::appData;
    if (symbol == "cpu") return ColorToken::ai;
    if (symbol == "globe") return ColorToken::documents;
    return ColorToken::devTools;
}

std::string FreeSpaceCard::header(const std::optional<std::string>& hoverLabel) const
{
    return hoverLabel ? *hoverLabel : "Last 30 days";
}

double warningLevel(double lowGB, double criticalGB, std::uint64_t totalBytes)
{
    // Both limits are needed to build the thresholds, but only the low one is drawn as the warning
    // level.
    return static_cast<double>(advisor::DiskThresholds(lowGB, criticalGB, totalBytes).low);
}

FreeSpaceCard freeSpaceCard(std::vector<charts::TrendPoint> series, records::Date now)
{
    // `series` is the function's own copy, so sorting doesn't disturb the caller. The stable sort
    // keeps points of the same date in the order they came.
    std::stable_sort(series.begin(), series.end(), [](const auto& a, const auto& b) { return a.date < b.date; });
    FreeSpaceCard out;
    // 2,592,000 seconds are 30 days of 86,400, matching the "Last 30 days" header. A point exactly
    // on the limit is kept.
    const auto since = now.addingTimeInterval(-2'592'000);
    for (const auto& point : series)
        if (point.date >= since) out.history.push_back(point);
    // The forecast gets the whole series, not the trimmed history, and looks at its newest 14
    // points. The line reaches at most 30 days ahead, while the day count below has no such
    // horizon and can name a later day.
    out.forecast = Forecast::line(series, 14, 30);
    out.daysUntilFull = Forecast::daysUntilFull(series, 14);
    // Fewer than 7 points count as still collecting. A forecast needs only 3, so both can be
    // present at once.
    out.collecting = series.size() < 7;
    return out;
}

std::vector<LegendItem> freeSpaceLegend(std::optional<int> daysUntilFull, bool hasMarkers, bool hasWarningLevel)
{
    std::vector<LegendItem> out{{"━", "Free", ColorToken::free}};
    // The forecast entry exists only when a day count does. One reads "1 day", while 0 and the
    // rest read "days".
    if (daysUntilFull)
        out.push_back({"┅", "Forecast · full in " + std::to_string(*daysUntilFull) + (*daysUntilFull == 1 ? " day" : " days"),
                       ColorToken::warning});
    if (hasMarkers) out.push_back({"●", "Clean Up", ColorToken::accent});
    if (hasWarningLevel) out.push_back({"┅", "Warning level", ColorToken::danger});
    return out;
}

std::string tierTitle(ComputerPlanTier tier)
{
    switch (tier) {
    case ComputerPlanTier::safe: return "Safe to clean";
    case ComputerPlanTier::review: return "Worth a look";
    case ComputerPlanTier::apps: break;
    }
    return "Apps you may not need";
}

std::string tierExplanation(ComputerPlanTier tier)
{
    switch (tier) {
    case ComputerPlanTier::safe: return "Rebuilds or downloads again by itself. Nothing of yours is lost.";
    case ComputerPlanTier::review: return "May hold history, work or files you want. Open it and decide.";
    case ComputerPlanTier::apps: break;
    }
    return "Apps you haven't used in a while, leftovers from removed apps, and old installers.";
}

std::string itemCount(std::size_t count) { return std::to_string(count) + (count == 1 ? " item" : " items"); }

std::string reviewLinkText(std::size_t count) { return itemCount(count) + " · Review →"; }

// An item with a remove command has to be removed in a terminal, so it gets no tick even if the
// plan calls it selectable.
bool isTickable(const ComputerPlanItem& item) { return item.isSelectable() && !item.removeCommand; }

std::vector<std::string> tickableIDs(const std::vector<ComputerPlanItem>& items)
{
    std::vector<std::string> out;
    for (const auto& item : items)
        if (isTickable(item)) out.push_back(item.id);
    return out;
}

bool allTicked(const std::vector<ComputerPlanItem>& items, const std::set<std::string>& selection)
{
    const auto ids = tickableIDs(items);
    // The test for emptiness is needed because all_of is true for an empty range; without it a
    // tier with nothing to tick would offer "Deselect All".
    return !ids.empty() && std::all_of(ids.begin(), ids.end(), [&](const auto& id) { return selection.count(id) > 0; });
}

std::string selectAllTitle(const std::vector<ComputerPlanItem>& items, const std::set<std::string>& selection)
{
    return allTicked(items, selection) ? "Deselect All" : "Select All";
}

// A partly ticked tier is filled first and cleared on the next use: with a and b tickable and only
// a selected, the result holds both, and a second call removes both. Ids from other tiers stay
// untouched.
std::set<std::string> toggledTier(const std::vector<ComputerPlanItem>& items, const std::set<std::string>& selection)
{
    auto out = selection;
    // Decided once before the loop, from the selection as given, so all items move in the same
    // direction.
    const bool untick = allTicked(items, selection);
    for (const auto& id : tickableIDs(items)) {
        if (untick)
            out.erase(id);
        else
            out.insert(id);
    }
    return out;
}

std::set<std::string> toggledItem(const std::set<std::string>& selection, const std::string& id)
{
    auto out = selection;
    // Erase returns 0 when the id wasn't there, and that is the case in which it has to be added.
    if (!out.erase(id)) out.insert(id);
    return out;
}

// Has to agree with showMoreTitle: both treat a list of exactly `collapsedRows` as fitting, so no
// button appears with nothing behind it.
std::size_t visibleRowCount(std::size_t itemCount, bool showsAll)
{
    return showsAll || itemCount <= collapsedRows ? itemCount : collapsedRows;
}

std::optional<std::string> showMoreTitle(std::size_t itemCount, bool showsAll)
{
    // Leaving early also keeps the subtraction below from wrapping around.
    if (itemCount <= collapsedRows) return std::nullopt;
    return showsAll ? "Show Less" : "Show " + std::to_string(itemCount - collapsedRows) + " More";
}

std::optional<std::string> safeSelectedLine(const ComputerPlan& plan, const std::set<std::string>& selection)
{
    const auto selected = plan.selectedBytes(selection);
    // Compares byte totals, not ids. The line is left out when the selection adds up to the same
    // size as the safe tier, since it would repeat that tier's figure.
    if (selected == plan.bytesIn(ComputerPlanTier::safe)) return std::nullopt;
    return byteText(selected) + " selected for Clean Up";
}

AppsFilter appsLinkFilter(const std::vector<ComputerPlanItem>& appsTier)
{
    // A single item that stands for an app is enough to open the list of unused apps; with only
    // leftovers or installers in the tier the link opens everything.
    for (const auto& item : appsTier)
        if (const auto* apps = item.action.as<ComputerPlanAction::Apps>(); apps && apps->filter.kind == AppsFilter::Case::app)
            return AppsFilter::unused();
    return AppsFilter::all();
}

std::string rowToggleHelp(bool isSelected) { return isSelected ? "Included in Clean Up" : "Not included in Clean Up"; }

std::string removeCommandHelp(const std::string& command)
{
    return "Your package manager installed it. Copy the command and run it in a terminal: " + command;
}

EmptyPlanTexts emptyPlan(bool measuring)
{
    if (measuring) return {"Still measuring…", "What can be cleaned shows here once everything is measured."};
    return {"Nothing to clean right now", "Caches, builds and leftovers are all small. Korvane keeps an eye on them."};
}

// Lists what the selected app items would move to the Trash, or returns nothing when no line
// results, in which case there is nothing to confirm. Developer data, Docker and project items
// don't appear here.
std::optional<CleanUpConfirmation> cleanUpConfirmation(const ComputerPlan& plan, const std::set<std::string>& selection,
                                                       const std::optional<devdata::AppInventory>& inventory)
{
    CleanUpConfirmation out;
    std::uint64_t bytes = 0;
    std::size_t count = 0;
    for (const auto& item : plan.selectedItems(selection)) {
        const auto* apps = item.action.as<ComputerPlanAction::Apps>();
        if (!apps || item.removeCommand) continue;
        // The size comes from the plan item, even where the lines below are taken one by one from
        // the inventory.
        bytes += item.bytes;
        const auto filter = apps->filter.kind;
        // One plan item can stand for many leftovers, so it is opened up into a line for each.
        // `count` follows the lines, not the plan items: one app and three leftovers make "4
        // items".
        if (filter == AppsFilter::Case::leftovers && inventory) {
            for (const auto& leftover : inventory->leftovers) {
                out.lines.push_back(leftover.url.lastPathComponent() + " · " + byteText(leftover.bytes));
                ++count;
            }
        } else if (filter == AppsFilter::Case::installers && inventory) {
            for (const auto& installer : inventory->installers) {
                out.lines.push_back(installer.url.lastPathComponent() + " · " + byteText(installer.bytes));
                ++count;
            }
        } else {
            // A single app, or a group whose inventory isn't loaded yet, appears as one line under
            // its own title.
            out.lines.push_back(item.title + " · " + byteText(item.bytes));
            ++count;
        }
    }
    if (out.lines.empty()) return std::nullopt;
    out.title = "Move " + std::to_string(count) + (count == 1 ? " item" : " items") + " (" + byteText(bytes) + ") to the Trash?";
    out.message = "Apps go with the data they keep in " + std::string(platform_words::yourDataFolders) +
                  ". Everything goes to the Trash, so you can restore it from the Trash in your file manager. "
                  "The space comes back when you empty the Trash.";
    return out;
}

// Each skipped path yields one name, except those inside the library folders, which are left out
// and summed up once at the end.
std::string accessBannerNames(const std::vector<std::string>& skipped, const ComputerPaths& paths)
{
    std::vector<std::string> names;
    for (const auto& path : skipped) {
        // The Trash is tested before the library folders, so it keeps its own name even if it lies
        // inside one of them. An empty Trash path is never matched.
        if (!paths.trash.empty() && isInside(path, paths.trash)) {
            names.push_back("the Trash");
            continue;
        }
        const bool inData = std::any_of(paths.libraryFolders.begin(), paths.libraryFolders.end(),
                                        [&](const std::string& folder) { return isInside(path, folder); });
        if (inData) continue;
        // The extra 1 drops the slash after the home folder: with the home /home/user,
        // /home/user/Music becomes "Music". A path outside the home is shown whole.
        names.push_back(isBelow(path, paths.home) ? path.substr(paths.home.size() + 1) : path);
    }
    // Fewer names than paths means that some were left out as library data. Five paths with two of
    // them in library folders give three names and then "other apps' data".
    if (names.size() < skipped.size()) names.push_back("other apps' data");
    // Reached only when no path was skipped, because a skipped path has by now produced at least
    // one entry.
    if (names.empty()) return "some folders";
    std::string out = names.front();
    // The last name is joined with "and", the others with commas: "Music, Videos and the Trash".
    for (std::size_t index = 1; index < names.size(); ++index) out += (index + 1 == names.size() ? " and " : ", ") + names[index];
    return out;
}

bool showsAccessBanner(const std::optional<devdata::DiskMap>&, bool) { return false; }

std::string mapSubtitle(const devdata::DiskMap& map, records::Date now)
{
    std::string out = grouped(map.fileCount) + " files, measured " + korvaneActivity(map.scannedAt, now) + ".";
    // The second sentence is added only when some folders couldn't be read.
    if (map.unreadableCount > 0)
        out += " " + countedText(static_cast<std::size_t>(map.unreadableCount), "folder") + " couldn't be read.";
    return out;
}

double shareFraction(std::uint64_t bytes, std::uint64_t parentBytes)
{
    // An empty parent gives 0 instead of a division by zero. The clamp keeps a child that measures
    // larger than its parent at a full bar.
    if (parentBytes == 0) return 0;
    const double fraction = static_cast<double>(bytes) / static_cast<double>(parentBytes);
    return std::clamp(fraction, 0.0, 1.0);
}

std::string mapRowName(const devdata::DiskMapNode& node, int depth, const std::string& home)
{
    // The root has no parent row to give it context, so it shows its path; deeper rows show just
    // their name.
    return depth == 0 ? compactHomePath(node.path, home) : node.name;
}

std::string mapRootSymbol(const devdata::DiskMapNode& node)
{
    // The slash in "/Applications" makes the whole last folder name match, so a folder called
    // MyApplications keeps the drive symbol.
    return node.path == "/opt" || node.path.ends_with("/Applications") ? "square.grid.2x2.fill" : "internaldrive.fill";
}

} // namespace korvane::desktop::MyComputer
