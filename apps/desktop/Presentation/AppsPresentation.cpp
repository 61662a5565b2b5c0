/*
 * Holds the rules and wording of the Apps screen as functions of the inventory, the ticked ids and
 * the current time. segmentOf() sorts each application by its last use, and parts(), shownApps()
 * and the row warnings build on it, so bar, list and rows agree. Ticks for applications, leftovers
 * and installers share one set of ids; selection() turns that set into the items to move, and the
 * bar and the confirmation read only its result. Applications with a package manager command are
 * kept out of the selection, so removeCommands() has to run first.
 */
#include "Presentation/AppsPresentation.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/PlatformWords.hpp"
#include "Presentation/AppRemoval.hpp"
#include "Presentation/SpokenText.hpp"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace korvane::desktop {

namespace {
// Serves both directions of the conversion, so a name written by rawValue() is read back by
// appsSegment(). The order of the rows is also the order in which parts() returns its parts.
constexpr std::array<std::pair<AppsSegment, std::string_view>, 6> segmentNames{{
    {AppsSegment::week, "week"},
    {AppsSegment::month, "month"},
    {AppsSegment::idle, "idle"},
    {AppsSegment::leftovers, "leftovers"},
    {AppsSegment::installers, "installers"},
    {AppsSegment::other, "other"},
}};
} // namespace

std::string_view rawValue(AppsSegment segment)
{
    for (const auto& [value, name] : segmentNames)
        if (value == segment) return name;
    // Reached only by a value that has no row in the table.
    return "other";
}

std::optional<AppsSegment> appsSegment(std::string_view raw)
{
    for (const auto& [value, name] : segmentNames)
        if (name == raw) return value;
    return std::nullopt;
}

} // namespace korvane::desktop

namespace korvane::desktop::AppsPage {

namespace {

std::string restoreSentence() { return std::string(platform_words::putBackInFileManager) + "."; }

} // namespace

// An Apple application from the App Store was installed by the user, so it doesn't count as part
// of the system.
bool comesWithSystem(const devdata::InstalledApp& app) { return app.isApple && !app.isAppStore; }

// The tests run from the strongest reason to the weakest: a system or small application is "other"
// whatever its last use. For the rest, 6 idle days give week, 7 to 29 give month, and 30 or more
// give idle. Leftovers and installers are never returned, since they aren't applications.
AppsSegment segmentOf(const devdata::InstalledApp& app, records::Date now)
{
    if (comesWithSystem(app)) return AppsSegment::other;
    if (app.totalBytes() < smallAppBytes) return AppsSegment::other;
    const auto idle = app.idleDays(now);
    // No known use at all counts as unused, in line with "Never seen in use" in lastUsedText().
    if (!idle) return AppsSegment::idle;
    // Dated from only part of its data: nothing shows it unused.
    if (*idle >= 30) return app.lastUsedIsLowerBound ? AppsSegment::other : AppsSegment::idle;
    if (*idle >= 7) return AppsSegment::month;
    return AppsSegment::week;
}

std::vector<Part> parts(const devdata::AppInventory& inventory, records::Date now)
{
    std::map<AppsSegment, std::uint64_t> totals;
    std::map<AppsSegment, std::size_t> counts;
    // These two totals come straight from the inventory. The loop below can't add to them, because
    // segmentOf() returns neither segment.
    totals[AppsSegment::leftovers] = inventory.leftoverBytes();
    totals[AppsSegment::installers] = inventory.installerBytes();
    for (const auto& app : inventory.apps) {
        const auto segment = segmentOf(app, now);
        totals[segment] += app.totalBytes();
        ++counts[segment];
    }
    std::vector<Part> out;
    for (const auto& [segment, name] : segmentNames) {
        const bool files = segment == AppsSegment::leftovers || segment == AppsSegment::installers;
        // Leftovers and installers keep their part even at zero bytes, while a group of
        // applications disappears when it has no member or no size. Reading a missing key creates
        // a zero, which is the right value here.
        if (!files && (counts[segment] == 0 || totals[segment] == 0)) continue;
        // The first value is the segment's raw name, the same text that choosing() parses when a
        // part is clicked.
        Part part{std::string(name), "", totals[segment], ColorToken::system};
        switch (segment) {
        case AppsSegment::week: part.label = "Used this week", part.color = ColorToken::free; break;
        case AppsSegment::month: part.label = "Used this month", part.color = ColorToken::apps; break;
        case AppsSegment::idle: part.label = "Not used 30+ days", part.color = ColorToken::warning; break;
        case AppsSegment::leftovers: part.label = "Leftovers", part.color = ColorToken::devTools; break;
        case AppsSegment::installers: part.label = "Installers", part.color = ColorToken::homebrew; break;
        case AppsSegment::other:
            part.label = std::to_string(counts[segment]) + (counts[segment] == 1 ? " other app" : " other apps");
            part.color = ColorToken::system;
            break;
        }
        out.push_back(std::move(part));
    }
    return out;
}

std::string lastUsedText(const devdata::InstalledApp& app, records::Date now)
{
    const auto idle = app.idleDays(now);
    if (!idle) return "Never seen in use";
    std::string out = "Last used ";
    // Goes in before the day is added, giving "Last used about 5 days ago" for an estimated date.
    if (app.lastUsedIsEstimate) out += "about ";
    if (*idle == 0) return out + "today";
    if (*idle == 1) return out + "yesterday";
    return out + std::to_string(*idle) + " days ago";
}

// Counts the days of use in twelve weeks, the oldest first. A week here is seven days back from
// today, not a calendar week: 0 to 6 days back fall in slot 11, 7 to 13 in slot 10, and 77 to 83
// in slot 0. Each entry of the set adds one, so it should hold one date per day.
std::array<int, 12> weeklyDays(const std::set<records::Date>& days, records::Date now,
                               const std::function<records::Date(records::Date)>& startOfDay)
{
    std::array<int, 12> out{};
    const auto today = startOfDay(now);
    for (const auto& date : days) {
        // Rounded, so a day that a clock change made 23 or 25 hours long still counts as one.
        const auto back = static_cast<std::int64_t>(std::llround(today.timeIntervalSince(startOfDay(date)) / 86'400.0));
        // Drops dates after today and those twelve weeks or more back. It also keeps the index
        // valid: 84 days back would give 11 - 12, which is below zero.
        if (back < 0 || back >= 84) continue;
        ++out[static_cast<std::size_t>(11 - back / 7)];
    }
    return out;
}

// Gives the segment selected after a click on a part. No part clears the selection, and a second
// click on the selected part clears it too.
std::optional<AppsSegment> choosing(const std::optional<AppsSegment>& current, const std::optional<std::string>& partID)
{
    if (!partID) return std::nullopt;
    const auto chosen = appsSegment(*partID);
    // "Other" can't be selected and neither can an unknown name, so both leave the selection as it
    // was.
    if (!chosen || *chosen == AppsSegment::other) return current;
    if (current == chosen) return std::nullopt;
    return chosen;
}

FilterRequest open(const AppsFilter& filter)
{
    switch (filter.kind) {
    case AppsFilter::Case::all: return {};
    case AppsFilter::Case::unused: return {true, AppsSegment::idle, std::nullopt};
    case AppsFilter::Case::leftovers: return {true, AppsSegment::leftovers, std::nullopt};
    case AppsFilter::Case::installers: return {true, AppsSegment::installers, std::nullopt};
    // The one case that carries a path; it asks for that application and sets no segment, so the
    // list isn't narrowed around it.
    case AppsFilter::Case::app: break;
    }
    return {true, std::nullopt, filter.path};
}

std::vector<devdata::InstalledApp> shownApps(const std::optional<devdata::AppInventory>& inventory,
                                             const std::optional<AppsSegment>& segment, records::Date now)
{
    std::vector<devdata::InstalledApp> out;
    if (!inventory) return out;
    // Without a segment every application is listed. With leftovers or installers the list stays
    // empty, as no application belongs to either.
    for (const auto& app : inventory->apps)
        if (!segment || segmentOf(app, now) == *segment) out.push_back(app);
    // Largest first; the stable sort keeps the inventory's order among equal sizes, so rows don't
    // change places between calls.
    std::stable_sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.totalBytes() > b.totalBytes(); });
    return out;
}

std::string appsCardTitle(const std::optional<AppsSegment>& segment)
{
    if (!segment) return "All apps";
    switch (*segment) {
    case AppsSegment::week: return "Used this week";
    case AppsSegment::month: return "Used this month";
    case AppsSegment::idle: return "Not used 30+ days";
    // Leftovers, installers and "other" have no title of their own here and share the one for the
    // full list.
    default: break;
    }
    return "All apps";
}

// A selected leftovers or installers segment shows its own card alone, even when that card is
// empty. Otherwise the applications are shown, and each of the two file cards joins them only when
// it has something to list. An unset segment equals neither value, so it takes the second path.
CardsShown cardsShown(const devdata::AppInventory& inventory, const std::optional<AppsSegment>& segment)
{
    const bool leftovers = segment == AppsSegment::leftovers;
    const bool installers = segment == AppsSegment::installers;
    return {!leftovers && !installers, leftovers || (!installers && !inventory.leftovers.empty()),
            installers || (!leftovers && !inventory.installers.empty())};
}

std::string recencyTitle(std::uint64_t total) { return byteText(total) + ", by when you last used it"; }

std::string chipTitle(const Part& part) { return part.label + "  " + byteText(part.bytes); }

std::string chipSpokenTitle(const Part& part) { return spokenText({part.label, byteText(part.bytes)}); }

std::string otherChipHelp()
{
    return "Apps that come with the system and apps under " + byteText(smallAppBytes) + ". \"All as a list\" shows them.";
}

std::string allAsListTitle(std::size_t appCount) { return "All " + std::to_string(appCount) + " as a list"; }

// Maps application ids to the command that removes them. An application missing from the map has
// no such command, which appRow() and selection() read as a reason to allow moving it to the
// Trash.
RemoveCommands removeCommands(const devdata::AppInventory& inventory, const ComputerPaths& paths,
                              const std::function<std::optional<std::string>(const std::string&)>& packageOwner)
{
    RemoveCommands out;
    for (const auto& app : inventory.apps) {
        const auto& path = app.url.path();
        std::optional<std::string> package;
        const bool store = paths.flatpakID(path) || paths.snapName(path);
        // The owner is asked for only when the path belongs to neither store, and only when a
        // lookup was given at all; an empty std::function would throw if called.
        if (!store && packageOwner) package = packageOwner(path);
        if (!store && !package) continue;
        if (auto command = packageRemoveCommand(path, paths, package)) out[app.id()] = *command;
    }
    return out;
}

AppRow appRow(const devdata::InstalledApp& app, bool isRunning, bool isTicked, const std::optional<std::string>& removeCommand,
              records::Date now)
{
    AppRow row;
    row.removeCommand = removeCommand;
    // Must stay in step with the test in selection(), or a row could be ticked without being
    // moved.
    row.selectable = !comesWithSystem(app) && !removeCommand;
    // The cases are ordered by what the user has to know first: a running application is reported
    // as open even if a package manager installed it or it belongs to the system.
    if (isRunning)
        row.note = "Open now — quit it first";
    else if (removeCommand)
        row.note = "Your package manager installed it · " + lastUsedText(app, now);
    else if (!comesWithSystem(app))
        row.note = lastUsedText(app, now);
    else
        row.note = "Part of the system — not offered";
    // System applications fall under "other", so they don't get the warning, and a running one is
    // left out because its note speaks of quitting.
    row.noteIsWarning = !isRunning && segmentOf(app, now) == AppsSegment::idle;
    // An application may be opened after it was ticked. Its box then stays usable so that it can
    // be unticked, which barEnabled() requires before anything can move.
    row.tickEnabled = row.selectable && (!isRunning || isTicked);
    if (isRunning)
        row.tickHelp = "Quit " + app.name + " first.";
    else if (comesWithSystem(app))
        row.tickHelp = "Apps that come with the system aren't offered.";
    // Built last because it reads out the note chosen above.
    row.accessibleName = app.name + ", " + row.note + ", " + byteText(app.totalBytes());
    return row;
}

// Scales both pieces of a row's bar against the largest row. With 300 for the application, 100 for
// its data, 400 as the largest and a width of 200, the pieces are 150 and 50. A piece with any
// bytes gets at least 2 so that it can be seen, and one without bytes gets 0.
SplitWidths splitWidths(std::uint64_t app, std::uint64_t data, std::uint64_t largest, double width)
{
    // A largest value of 0 would divide by zero.
    const double whole = static_cast<double>(largest == 0 ? 1 : largest);
    SplitWidths out;
    out.first = std::max(static_cast<double>(app) * width / whole, app > 0 ? 2.0 : 0.0);
    if (data > 0) out.second = std::max(static_cast<double>(data) * width / whole, 2.0);
    return out;
}

// Applications come first, then leftovers, then installers, the same order that confirmLines()
// shows to the user.
std::vector<records::FileURL> Selection::locations() const
{
    std::vector<records::FileURL> out;
    for (const auto& app : apps) out.push_back(app.url);
    for (const auto& leftover : leftovers) out.push_back(leftover.url);
    for (const auto& installer : installers) out.push_back(installer.url);
    return out;
}

// Starts from the inventory and not from the ticks, so an id that is ticked but no longer listed
// adds neither an item nor bytes.
Selection selection(const std::optional<devdata::AppInventory>& inventory, const std::set<std::string>& ticked,
                    const std::set<std::string>& runningApps, const RemoveCommands& commands)
{
    Selection out;
    if (!inventory) return out;
    for (const auto& app : inventory->apps) {
        // Tested again although such rows can't be selected: a tick may date from before the
        // command for the application was known.
        if (!ticked.count(app.id()) || comesWithSystem(app) || commands.count(app.id())) continue;
        out.apps.push_back(app);
        out.bytes += app.totalBytes();
        // Running applications are matched by standardized path, not by id as the ticks and
        // commands are. The application stays in the selection, and the flag alone blocks the
        // move.
        if (runningApps.count(app.url.standardized().path())) out.runningSelected = true;
    }
    for (const auto& leftover : inventory->leftovers)
        if (ticked.count(leftover.id())) out.leftovers.push_back(leftover), out.bytes += leftover.bytes;
    for (const auto& installer : inventory->installers)
        if (ticked.count(installer.id())) out.installers.push_back(installer), out.bytes += installer.bytes;
    return out;
}

std::string barCount(const Selection& selection) { return std::to_string(selection.count()) + " selected"; }

std::string barNote()
{
    return "Apps go to the Trash with the data they keep in " + std::string(platform_words::yourDataFolders) + ". " +
           restoreSentence();
}

std::string barTitle(const Selection& selection) { return "Move to Trash · " + byteText(selection.bytes); }

// One running application holds back the whole selection, not just itself.
bool barEnabled(const Selection& selection) { return selection.count() >= 1 && !selection.runningSelected; }

std::string confirmTitle(const Selection& selection)
{
    const auto n = selection.count();
    return "Move " + std::to_string(n) + (n == 1 ? " item (" : " items (") + byteText(selection.bytes) + ") to the Trash?";
}

// Each kind of item gets a paragraph only if some of it is selected, while the closing one about
// the Trash is added every time. Applications are listed by name, the other items by the last part
// of their path.
std::string confirmMessage(const Selection& selection)
{
    std::vector<std::string> paragraphs;
    if (!selection.apps.empty()) {
        std::vector<std::string> names;
        for (const auto& app : selection.apps) names.push_back(app.name);
        paragraphs.push_back("Apps: " + joined(names, ", ") + ", with the data they keep in " +
                             std::string(platform_words::yourDataFolders) + " (settings, caches, containers).");
    }
    if (!selection.leftovers.empty()) {
        std::vector<std::string> names;
        for (const auto& leftover : selection.leftovers) names.push_back(leftover.url.lastPathComponent());
        paragraphs.push_back("Folders: " + joined(names, ", ") + ".");
    }
    if (!selection.installers.empty()) {
        std::vector<std::string> names;
        for (const auto& installer : selection.installers) names.push_back(installer.url.lastPathComponent());
        paragraphs.push_back("Installers: " + joined(names, ", ") + ".");
    }
    paragraphs.push_back("Everything goes to the Trash, so you can restore it from the Trash in your " +
                         std::string(platform_words::fileManager) + ". The space comes back when you empty the Trash.");
    return joined(paragraphs, "\n\n");
}

// One line per item with its size; the sizes add up to the total in confirmTitle(), as selection()
// sums the same values.
std::vector<std::string> confirmLines(const Selection& selection)
{
    std::vector<std::string> out;
    for (const auto& app : selection.apps) out.push_back(app.name + " · " + byteText(app.totalBytes()));
    for (const auto& leftover : selection.leftovers)
        out.push_back(leftover.url.lastPathComponent() + " · " + byteText(leftover.bytes));
    for (const auto& installer : selection.installers)
        out.push_back(installer.url.lastPathComponent() + " · " + byteText(installer.bytes));
    return out;
}

std::string leftoversSubtitle()
{
    return "Folders in " + std::string(platform_words::yourDataFolders) + " no installed app claims. They go to the Trash, and you can restore them.";
}

std::string leftoversEmptyText()
{
    return "Every big folder in " + std::string(platform_words::yourDataFolders) + " belongs to an app that's installed.";
}

std::string installersSubtitle(std::size_t count)
{
    const std::string package(platform_words::installerPackage);
    // Handled first, because the text after it about installers taking up space makes sense only
    // when there are some.
    if (count == 0) return "No " + package + "s in Downloads.";
    return std::to_string(count) + " " + package + (count == 1 ? "" : "s") +
           " in Downloads. Once an app is installed, its installer only takes space.";
}

// Several kinds share a title, so "Caches" and "Cache" read the same. A kind not named here is
// shown as it is. groups() tests the same strings, so a new kind may need a place in both.
std::string dataLocationTitle(const std::string& kind)
{
    if (kind == "Application Support" || kind == "Data") return std::string(platform_words::dataFolderTitle);
    if (kind == "Caches" || kind == "Cache") return std::string(platform_words::cacheFolderTitle);
    if (kind == "Preferences" || kind == "Configuration") return std::string(platform_words::settingsFolderTitle);
    if (kind == "Saved State") return std::string(platform_words::stateFolderTitle);
    if (kind == "Container" || kind == "Group Container") return std::string(platform_words::sandboxFolderTitle);
    return kind;
}

std::string leftoverDetail(const devdata::AppLeftover& leftover, records::Date now)
{
    // Collected as a list so that the separator stands only between two phrases, not next to a
    // missing one.
    std::vector<std::string> phrases;
    if (!leftover.kind.empty()) phrases.push_back(dataLocationTitle(leftover.kind));
    if (leftover.lastModified) phrases.push_back("changed " + korvaneActivity(*leftover.lastModified, now));
    return joined(phrases, " · ");
}

std::string installerDetail(const devdata::DownloadedInstaller& installer, records::Date now)
{
    if (!installer.downloadedAt) return "In Downloads";
    return "Downloaded " + korvaneActivity(*installer.downloadedAt, now);
}

// all_of is true for an empty list; the first test keeps "Deselect All" from being offered when
// there is nothing to deselect.
bool allInstallersTicked(const devdata::AppInventory& inventory, const std::set<std::string>& ticked)
{
    return !inventory.installers.empty() &&
           std::all_of(inventory.installers.begin(), inventory.installers.end(),
                       [&](const auto& installer) { return ticked.count(installer.id()) > 0; });
}

std::string installersSelectAllTitle(const devdata::AppInventory& inventory, const std::set<std::string>& ticked)
{
    return allInstallersTicked(inventory, ticked) ? "Deselect All" : "Select All";
}

std::set<std::string> toggledInstallers(const devdata::AppInventory& inventory, const std::set<std::string>& ticked)
{
    auto out = ticked;
    // Decided once from the ticks passed in, not from the copy that the loop changes. With 2 of 3
    // installers ticked, all 3 end up ticked; with all 3 ticked, none does. Ticks of applications
    // and leftovers stay as they were.
    const bool untick = allInstallersTicked(inventory, ticked);
    for (const auto& installer : inventory.installers) {
        if (untick)
            out.erase(installer.id());
        else
            out.insert(installer.id());
    }
    return out;
}

// Returns a changed copy and leaves the given set alone. Ticking an id twice, or unticking one
// that isn't there, changes nothing.
std::set<std::string> toggled(const std::set<std::string>& ticked, const std::string& id, bool on)
{
    auto out = ticked;
    if (on)
        out.insert(id);
    else
        out.erase(id);
    return out;
}

// Adds up an application's data folders under four headings, which come back in the order of the
// titles and not in that of the folders.
std::vector<SizeGroup> groups(const std::vector<devdata::AppDataLocation>& locations)
{
    static const std::array<std::string, 4> titles{std::string(platform_words::dataAndCachesTitle),
                                                   std::string(platform_words::sandboxFolderTitle),
                                                   std::string(platform_words::settingsTitle), "Logs & other"};
    // An unset sum means that no folder fell under the heading, which is then left out. A folder
    // of zero bytes sets the sum, so its heading still appears with 0.
    std::array<std::optional<std::uint64_t>, 4> sums{};
    for (const auto& location : locations) {
        const auto& kind = location.kind;
        // The last heading takes every kind not tested below, "Saved State" for instance.
        std::size_t index = 3;
        if (kind == "Application Support" || kind == "Caches" || kind == "Data" || kind == "Cache")
            index = 0;
        else if (kind == "Container" || kind == "Group Container")
            index = 1;
        else if (kind == "Preferences" || kind == "Configuration")
            index = 2;
        sums[index] = sums[index].value_or(0) + location.bytes;
    }
    std::vector<SizeGroup> out;
    for (std::size_t index = 0; index < titles.size(); ++index)
        if (sums[index]) out.push_back({titles[index], *sums[index]});
    return out;
}

// The first reason that applies wins: open now, part of the system, installed by a package
// manager. Only an application that can be moved gets as far as the texts about the Trash.
std::string inspectorNote(const devdata::InstalledApp& app, bool isRunning, const std::array<int, 12>& weeks, bool hasHistory,
                          const std::optional<std::string>& removeCommand)
{
    const int total = std::accumulate(weeks.begin(), weeks.end(), 0);
    if (isRunning) return app.name + " is open now. Quit it before moving it to the Trash.";
    if (comesWithSystem(app)) return app.name + " comes with the system, so Korvane doesn't offer to remove it.";
    if (removeCommand) return "Your package manager installed " + app.name + ". Remove it with: " + *removeCommand;
    // A low count means little when the records are short, so without enough history the neutral
    // text is used; three or more days of use lead to it as well.
    if (!hasHistory || total >= 3)
        return "Moving it to the Trash takes the app and every folder below. You can restore them from the Trash in your " +
               std::string(platform_words::fileManager) + ".";
    // Only totals below 3 get here, so after 0 and 1 the remaining case is 2.
    const std::string days = total == 0 ? "no day" : total == 1 ? "1 day" : "2 days";
    return "Opened on " + days + " in 12 weeks. Moving it to the Trash takes the app and its data; you can restore both.";
}

// Enough history means that the oldest date lies at least 1,209,600 seconds back, which is 14 days
// of 86,400 seconds. The dates may come in any order, and an empty list has no minimum to read, so
// it is answered first.
bool hasHistory(const std::vector<records::Date>& freeSeriesDates, records::Date now)
{
    if (freeSeriesDates.empty()) return false;
    const auto earliest = *std::min_element(freeSeriesDates.begin(), freeSeriesDates.end());
    return now.timeIntervalSince(earliest) >= 1'209'600;
}

std::string usageTotal(const std::array<int, 12>& weeks)
{
    const int total = std::accumulate(weeks.begin(), weeks.end(), 0);
    return total == 1 ? "1 day" : std::to_string(total) + " days";
}

std::string usageBarHelp(std::size_t index, int count)
{
    // The index is a slot of weeklyDays(): 11 reads "This week", 10 "1 week ago" and 0 "11 weeks
    // ago".
    const auto back = 11 - static_cast<int>(index);
    const std::string when = back == 0 ? "This week" : std::to_string(back) + (back == 1 ? " week ago" : " weeks ago");
    return when + ": " + std::to_string(count) + " of 7 days";
}

std::string usageAccessibleName(const std::array<int, 12>& weeks)
{
    const int total = std::accumulate(weeks.begin(), weeks.end(), 0);
    return "Opened on " + std::to_string(total) + (total == 1 ? " day" : " days") + " in the last 12 weeks";
}

// Each day adds 8, so a full week of 7 reaches 56. A week without use keeps a stub of 3, which
// leaves its bar visible.
double usageBarHeight(int count) { return std::max(static_cast<double>(count) / 7.0 * 56.0, 3.0); }

std::optional<devdata::InstalledApp> focusedApp(const std::optional<devdata::AppInventory>& inventory,
                                                const std::optional<std::string>& focusedID,
                                                const std::optional<AppsSegment>& segment, records::Date now)
{
    if (!inventory) return std::nullopt;
    // Looks through the whole inventory, so a focused application stays in the inspector even when
    // the selected segment hides its row. An id that isn't found falls through to the default
    // below.
    if (focusedID)
        for (const auto& app : inventory->apps)
            if (app.id() == *focusedID) return app;
    if (segment == AppsSegment::leftovers || segment == AppsSegment::installers) return std::nullopt;
    const auto shown = shownApps(inventory, segment, now);
    if (shown.empty()) return std::nullopt;
    // The list is sorted by size, so this is the largest application shown.
    return shown.front();
}

// Three outcomes have their own wording: all moved, some moved, and nothing moved. The last is
// recognised by zero moved bytes together with at least one failure.
std::string trashToastTitle(std::uint64_t movedBytes, const TrashFailures& failures)
{
    if (failures.empty())
        return "Moved " + byteText(movedBytes) + " to the Trash. " + std::string(platform_words::putBackInFileManager) +
               "; the space comes back when you empty it.";
    std::string lines;
    // At most three failures are spelled out to keep the message short; the count in the text
    // below still covers all of them, so five failures read "5 stayed" above three lines.
    for (std::size_t index = 0; index < failures.size() && index < 3; ++index) {
        // Only the last extension goes: "Tool.app" becomes "Tool", and "tool.tar.gz" becomes
        // "tool.tar".
        auto name = failures[index].first.lastPathComponent();
        // A leading dot names a hidden file, not an extension.
        if (const auto dot = name.rfind('.'); dot != std::string::npos && dot > 0) name.erase(dot);
        lines += "\n" + name + ": " + failures[index].second;
    }
    if (movedBytes > 0) return "Moved " + byteText(movedBytes) + "; " + std::to_string(failures.size()) + " stayed." + lines;
    return "Nothing moved." + lines;
}

} // namespace korvane::desktop::AppsPage
