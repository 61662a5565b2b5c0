/*
 * Turns cleaning plans, measurements and growth figures into the wording and small display choices
 * of the clean sheet, the block map, the list rows, the inspector, the page bar and the notes.
 * Each area first sorts its input, with `kind` for plans, `cellKind` for map blocks and `cleaning`
 * for the inspector, and picks its words from the answer. What can be ticked comes from
 * `DevDataSelection`, so the map, the bar and the default ticks agree. Nothing here runs a command
 * or moves an item; the functions only compute values from their arguments.
 */
#include "Presentation/DevDataTexts.hpp"

#include "Presentation/CommandMarks.hpp"
#include "Presentation/ShellQuoting.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/PlatformWords.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

namespace korvane::desktop {

using devdata::DevDataCategory;
using devdata::DevDataCleanLevel;
using devdata::DevDataItem;
using devdata::DevDataMeasurement;
using devdata::DevDataProbe;
using devdata::ToolCommand;

namespace {


bool isDockerProbe(const DevDataMeasurement& m)
{
    return m.target.probe == DevDataProbe::docker;
}

bool isSimulatorProbe(const DevDataMeasurement& m)
{
    return m.target.probe == DevDataProbe::simulatorRuntimes;
}

} // namespace

// ---- Clean sheet

DevDataPlanKind DevDataSheetTexts::kind(const DevDataCleaningPlan& plan)
{
    // Trash items are tested first because a plan that has them never runs its commands, so they
    // outweigh `isDocker`.
    if (!plan.trashItems.empty()) return DevDataPlanKind::trash;
    if (plan.isDocker) return DevDataPlanKind::docker;
    return DevDataPlanKind::tool;
}

bool DevDataSheetTexts::isPerCommand(const DevDataCleaningPlan& plan)
{
    // `get_if` gives null when the measure is of another kind. A per-command measure without
    // figures counts as not per command, which sends `consequence` to its general text.
    const auto* per = std::get_if<devdata::DevDataCleaner::FreedMeasure::PerCommand>(&plan.freed.kind);
    return per && !per->figures.empty();
}

std::string DevDataSheetTexts::estimateLine(const DevDataCleaningPlan& plan)
{
    const auto size = byteText(plan.estimatedBytes);
    switch (kind(plan)) {
    case DevDataPlanKind::trash: return size + " moves to the Trash. The space comes back once it's deleted from there.";
    case DevDataPlanKind::docker: return "Up to " + size + " could come back.";
    case DevDataPlanKind::tool: break;
    }
    return "Up to " + size + " could come back — what the tool keeps stays.";
}

std::optional<std::string> DevDataSheetTexts::moreItemsLine(const DevDataCleaningPlan& plan)
{
    // The early return also keeps the unsigned subtraction below from wrapping. Three items beyond
    // the listed ones give "and 3 more".
    if (plan.trashItems.size() <= listedTrashItems) return std::nullopt;
    return "and " + std::to_string(plan.trashItems.size() - listedTrashItems) + " more";
}

DevDataSheetTexts::Consequence DevDataSheetTexts::consequence(const DevDataCleaningPlan& plan)
{
    switch (kind(plan)) {
    case DevDataPlanKind::trash: return {"Goes to the Trash, with Put Back.", "trash"};
    case DevDataPlanKind::docker:
        return {"Permanent: pull or rebuild an image to get it back.", "arrow.down.circle"};
    case DevDataPlanKind::tool: break;
    }
    // The plan's own restore text continues the sentence after "Permanent: ", so it has to read
    // well in that place.
    if (isPerCommand(plan)) return {"Permanent: " + plan.restore, "arrow.down.circle"};
    return {"Permanent: it downloads again when a project needs it.", "arrow.down.circle"};
}

std::string DevDataSheetTexts::runTitle(const DevDataCleaningPlan& plan)
{
    if (kind(plan) == DevDataPlanKind::trash) return "Move to Trash";
    if (plan.commands.size() == 1) {
        const auto& command = plan.commands.front();
        // A single command is spelled out on the button only up to four arguments; a longer one
        // leaves just "Run".
        return command.arguments.size() > 4 ? "Run" : "Run " + command.display();
    }
    return "Run " + std::to_string(plan.commands.size()) + " Commands";
}

std::string DevDataSheetTexts::runningLine(const DevDataCleaningPlan& plan)
{
    return "Cleaning " + plan.name + "…";
}

std::string DevDataSheetTexts::shortened(const ToolCommand& command)
{
    static constexpr std::string_view digest = "sha256:";
    std::string text = command.executable;
    // Up to 10 arguments are shown in full. With 11, the first 8 are shown and the text ends in
    // "and 3 more", so the closing words never stand for just one or two arguments.
    const std::size_t shown = command.arguments.size() > 10 ? 8 : command.arguments.size();
    for (std::size_t i = 0; i < shown; ++i) {
        const auto& argument = command.arguments[i];
        text += ' ';
        // A digest loses its prefix and keeps at most 12 characters, which makes the result fit
        // for display only. `copiedText` is the form that keeps every argument whole.
        if (argument.starts_with(digest)) text += argument.substr(digest.size(), 12);
        else text += argument;
    }
    if (shown < command.arguments.size())
        text += " … and " + std::to_string(command.arguments.size() - shown) + " more";
    return text;
}

std::string DevDataSheetTexts::posixQuoted(const std::string& word)
{
    // The namespace qualifier is needed: a plain `posixQuoted(word)` would find this member first
    // and call itself without end.
    return desktop::posixQuoted(word);
}

std::string DevDataSheetTexts::copiedText(const ToolCommand& command)
{
    // The executable goes in as the first word, so it passes through `posixCommand` together with
    // its arguments.
    std::vector<std::string> words{command.executable};
    words.insert(words.end(), command.arguments.begin(), command.arguments.end());
    return posixCommand(words);
}

DevDataSheetTexts::Result DevDataSheetTexts::finished(const DevDataCleaningPlan& plan, std::uint64_t freedBytes,
                                                      bool problem)
{
    // The order of the tests matters: Trash plans are answered first, then a problem, then a run
    // that freed nothing, and only then the two kinds of success. In the problem results the third
    // value is true, and a figure is named only when some bytes were freed or moved.
    const auto planKind = kind(plan);
    if (planKind == DevDataPlanKind::trash) {
        const std::string putBack =
            "The space comes back once it's deleted from the Trash. Put Back from Activity if you need any of it.";
        if (problem)
            return {freedBytes > 0 ? "Moved " + byteText(freedBytes) + ", not all of it" : std::string("Not all of it moved"),
                    putBack, true};
        return {freedBytes > 0 ? "Moved " + byteText(freedBytes) + " to the Trash" : std::string("Moved to the Trash"), putBack};
    }
    if (problem) {
        const std::string told = "What went wrong is below; Show log has the tool's whole output.";
        return {freedBytes > 0 ? "Freed " + byteText(freedBytes) + ", part failed" : std::string("Part of it failed"), told, true};
    }
    // A problem has already returned above, so zero bytes here means a run without trouble that
    // found nothing to remove, not a failure.
    if (freedBytes == 0) return {"Nothing needed cleaning", plan.name + " had nothing that could be removed."};
    if (planKind == DevDataPlanKind::docker)
        return {"Freed " + byteText(freedBytes), "Pull or rebuild an image when you need it again."};
    return {"Freed " + byteText(freedBytes),
            plan.name + " is lighter. What projects need downloads again when they need it."};
}

// ---- Map

DevDataCellKind DevDataMapTexts::cellKind(const DevDataMeasurement& measurement)
{
    // `cleansWhileKeeping` is false for information targets too, so they must be picked out first
    // or they would show as idle.
    if (measurement.target.cleaning.isInformational()) return DevDataCellKind::shownOnly;
    return DevDataSelection::cleansWhileKeeping(measurement) ? DevDataCellKind::cleanable : DevDataCellKind::idle;
}

DevDataBlockText DevDataMapTexts::blockText(double width, double height)
{
    // Both sides have to reach a step's minimum, and the larger steps are tried first. A block of
    // 200 by 70 is too low for large and becomes medium; one of 300 by 50 is only small, and one
    // of 300 by 30 gets no text.
    if (width < 60 || height < 38) return DevDataBlockText::none;
    if (width >= 180 && height >= 120) return DevDataBlockText::large;
    if (width >= 110 && height >= 64) return DevDataBlockText::medium;
    return DevDataBlockText::small;
}

double DevDataMapTexts::cornerRadius(double width, double height)
{
    // The radius is a quarter of the shorter side, up to 12, a limit reached at 48. A block of 20
    // by 100 gets 5.
    return std::min(std::min(width, height) * 0.25, 12.0);
}

std::vector<DevDataMeasurement> DevDataMapTexts::cells(const std::vector<DevDataMeasurement>& measurements)
{
    std::vector<DevDataMeasurement> out;
    for (const auto& m : measurements)
        if (m.onDiskBytes > 0) out.push_back(m);
    // The stable sort keeps targets of equal size in measurement order, so the same readings give
    // the same sequence of blocks.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.onDiskBytes > b.onDiskBytes; });
    return out;
}

namespace {

// Begins in lower case and has no full stop because it is set into longer sentences. `caption`
// uses it alone and overwrites its first letter with a capital F, so a new wording that starts
// with another letter needs a change there too.
constexpr std::string_view freesUnknown = "frees what nothing uses, measured once it has run";

} // namespace

std::string DevDataMapTexts::freesText(const DevDataMeasurement& m)
{
    // The unknown case is asked first so that `keepInUseBytes` isn't presented as an estimate when
    // there is none.
    if (m.keepInUseIsUnknown()) return std::string(freesUnknown);
    return "frees about " + byteText(m.keepInUseBytes);
}

std::string DevDataMapTexts::helpText(const DevDataMeasurement& m, bool isSelected)
{
    std::string text = m.target.name + " · " + byteText(m.onDiskBytes);
    switch (cellKind(m)) {
    case DevDataCellKind::cleanable:
        return text + " · " + freesText(m) + " — " +
               (isSelected ? "selected, click to leave it" : "click to include");
    case DevDataCellKind::shownOnly: return text + " — Your data — shown only";
    case DevDataCellKind::idle: break;
    }
    // An idle block explains itself with the measurement's note when it has one, and with the
    // general sentence otherwise.
    return text + " — " + m.note.value_or("Nothing to clean while keeping what's in use");
}

std::string DevDataMapTexts::accessibilityText(const DevDataMeasurement& m)
{
    // Built with commas instead of the dots and dashes of `helpText`. It leaves out whether the
    // block is selected and, for idle blocks, the note.
    std::string text = m.target.name + ", " + byteText(m.onDiskBytes);
    switch (cellKind(m)) {
    case DevDataCellKind::cleanable: return text + " on disk, cleaning " + freesText(m);
    case DevDataCellKind::shownOnly: return text + ", your data, shown only";
    case DevDataCellKind::idle: break;
    }
    return text + ", nothing to clean right now";
}

std::vector<DevDataCategory> DevDataMapTexts::legend(const std::vector<DevDataMeasurement>& measurements)
{
    // The set drops repeated categories and puts them in the category's own order, so the legend
    // doesn't change when the measurements come in another order.
    std::set<DevDataCategory> present;
    for (const auto& m : measurements) present.insert(m.target.category);
    return {present.begin(), present.end()};
}

bool DevDataMapTexts::showsStripedKey(const std::vector<DevDataMeasurement>& measurements)
{
    return std::any_of(measurements.begin(), measurements.end(),
                       [](const auto& m) { return m.target.cleaning.isInformational(); });
}

// ---- List rows

std::vector<DevDataListTexts::Section> DevDataListTexts::sections(const std::vector<DevDataMeasurement>& measurements)
{
    // The map fixes the order of the sections by category, whatever the measurements' order. The
    // loop below takes `rows` by non-const reference so that they can be sorted in place and then
    // moved out.
    std::map<DevDataCategory, std::vector<DevDataMeasurement>> grouped;
    for (const auto& m : measurements) grouped[m.target.category].push_back(m);
    std::vector<Section> out;
    for (auto& [category, rows] : grouped) {
        std::stable_sort(rows.begin(), rows.end(),
                         [](const auto& a, const auto& b) { return a.freeableBytes > b.freeableBytes; });
        out.push_back({category, std::move(rows)});
    }
    return out;
}

bool DevDataListTexts::isUpperBound(const DevDataMeasurement& m)
{
    // With 10 GB freeable and 4 GB of it freed while keeping what's in use, the row says "up to 10
    // GB". When both figures are equal the size stands alone, and so it does for a target without
    // a keep-in-use cleaning.
    return m.offersKeepInUse() && (m.keepInUseIsUnknown() || m.keepInUseBytes < m.freeableBytes);
}

std::string DevDataListTexts::sizeText(const DevDataMeasurement& m)
{
    return (isUpperBound(m) ? "up to " : "") + byteText(m.freeableBytes);
}

std::string DevDataListTexts::caption(const DevDataMeasurement& m, const DevDataGrowthMap& growth)
{
    // The first line that applies wins. A note speaks only when there is nothing to free, and
    // notable growth comes before any description of how the target is cleaned.
    if (m.note && m.freeableBytes == 0) return *m.note;
    if (auto grew = growth.find(m.id());
        grew != growth.end() && grew->second >= static_cast<std::int64_t>(growthLineBytes))
        return "+" + byteText(static_cast<std::uint64_t>(grew->second)) + " this week";
    if (m.keepInUseIsUnknown() && m.offersKeepInUse()) {
        std::string text(freesUnknown);
        text[0] = 'F';
        return text;
    }
    // Decided by the probe, ahead of the tests on the cleaning itself, so these rows name simctl
    // whichever kind of cleaning the target carries.
    if (isSimulatorProbe(m)) return "Unused ones deleted with simctl";
    // Each command marked, to show in the code font.
    if (const auto commands = onlyCommandsCleaningAll(m); !commands.empty())
        return "`" + joined(commands, "`, `") + "` removes all " + byteText(m.freeableBytes) + " · Clean… reviews it";
    if (m.target.cleaning.toolCommandLists()) return "Its own clean command";
    if (m.target.cleaning.trashRule()) return "To the Trash, with Put Back";
    return "Your data · shown only";
}

std::string DevDataListTexts::tickName(const DevDataMeasurement& m)
{
    return "Clean " + m.target.name;
}

std::string DevDataListTexts::rowAccessibleName(const DevDataMeasurement& m, const DevDataGrowthMap& growth,
                                                std::optional<bool> isTicked)
{
    // The caption may hold backticks meant for the code font, so it goes through
    // `withoutCommandMarks` before it joins a plain-text name.
    std::string text = m.target.name + ", " + sizeText(m) + ", " + withoutCommandMarks(caption(m, growth));
    // Without a value the name says nothing about a tick; "not ticked" is said only when the value
    // is false.
    if (isTicked) text += *isTicked ? ", ticked" : ", not ticked";
    return text;
}

std::string DevDataListTexts::tickHelp(bool isSelected)
{
    return isSelected ? "Selected — untick to leave it" : "Tick to include it in Clean";
}

std::vector<std::string> DevDataListTexts::onlyCommandsCleaningAll(const DevDataMeasurement& m)
{
    const auto& cleaning = m.target.cleaning;
    // The result is filled only for a target that has command lists, has none for keeping what's
    // in use, and has something to free. Callers read an empty list as "not such a target", so all
    // the early exits return the same thing.
    if (!cleaning.toolCommandLists() || cleaning.commands(DevDataCleanLevel::keepInUse) || m.freeableBytes == 0) return {};
    const auto commands = cleaning.commands(DevDataCleanLevel::everything);
    if (!commands) return {};
    std::vector<std::string> shown;
    for (const auto& command : *commands) shown.push_back(command.display());
    return shown;
}

std::optional<std::string> DevDataListTexts::onlyCommandCleaningAll(const DevDataMeasurement& m)
{
    const auto commands = onlyCommandsCleaningAll(m);
    if (commands.empty()) return std::nullopt;
    return joined(commands, ", ");
}

std::optional<std::string> DevDataListTexts::untickableHelp(const DevDataMeasurement& m)
{
    // A value here means the row has no tick because a keep-in-use run of it would do nothing; any
    // other target gets no such help text.
    const auto command = onlyCommandCleaningAll(m);
    if (!command) return std::nullopt;
    return "Not ticked with the others: its only command, " + *command +
           ", removes all of it, what's in use too. Clean… on this row reviews it on its own.";
}

DevDataCleanLevel DevDataListTexts::rowCleanLevel(const DevDataMeasurement& m)
{
    // The full level is chosen only when the tool offers nothing gentler and has bytes to free.
    // The same tool measured at 0 bytes falls back to `keepInUse`.
    return onlyCommandCleaningAll(m) ? DevDataCleanLevel::everything : DevDataCleanLevel::keepInUse;
}

bool DevDataListTexts::cleanEnabled(const DevDataMeasurement& m, records::Date now)
{
    if (!m.offersKeepInUse() && m.freeableBytes == 0) return false;
    // The plan is built only to see whether there is one, at the level `rowCleanLevel` gives, so
    // the button isn't enabled for a row with nothing to run at that level.
    return DevDataCleaningPlan::target(m, rowCleanLevel(m), now).has_value();
}

std::string DevDataListTexts::levelTitle(DevDataCleanLevel level)
{
    return std::string(devdata::title(level));
}

std::string DevDataListTexts::commandLevelTitle(const DevDataMeasurement& m, DevDataCleanLevel level)
{
    const auto& cleaning = m.target.cleaning;
    const auto commands = cleaning.commands(level);
    // With one command and no keep-in-use level there is no choice to name, so the button just
    // says "Clean". Two commands, or a second level, bring back the level's title.
    if (commands && commands->size() == 1 && !cleaning.commands(DevDataCleanLevel::keepInUse)) return "Clean";
    return levelTitle(level);
}

std::string DevDataListTexts::itemsLevelTitle(const DevDataMeasurement& m, DevDataCleanLevel level)
{
    // Without items for the full level there is only one way to clean, so the level isn't named.
    if (!m.itemsFor(DevDataCleanLevel::everything)) return "Clean";
    return levelTitle(level);
}

std::string DevDataListTexts::itemsLevelDetail(const std::vector<DevDataItem>& items)
{
    std::uint64_t bytes = 0;
    for (const auto& item : items) bytes += item.freeableBytes;
    return countedText(items.size(), "item") + " · " + byteText(bytes);
}

bool DevDataListTexts::levelRunEnabled(const DevDataMeasurement& m, bool isScanning)
{
    // Blocked only while a scan runs and the figure is still 0. A rescan of a target that already
    // shows bytes leaves the button enabled, and so does a finished scan that found nothing.
    return !(isScanning && m.freeableBytes == 0);
}

std::string DevDataListTexts::itemsListTitle(std::size_t count)
{
    return "What's inside (" + std::to_string(count) + ")";
}

std::optional<std::string> DevDataListTexts::itemsListClosing(std::size_t count, std::size_t shown)
{
    // Returning early keeps the unsigned difference from wrapping. With 12 items and 8 shown it
    // reads "and 4 smaller ones", which holds only if the caller lists the largest first.
    if (count <= shown) return std::nullopt;
    return "and " + std::to_string(count - shown) + " smaller ones";
}

std::string DevDataListTexts::itemState(const DevDataItem& item)
{
    return item.keepReason ? "Kept · " + *item.keepReason : std::string("Goes");
}

// ---- Inspector

std::optional<std::string> DevDataInspectorTexts::keepInUseNote(const DevDataMeasurement& m)
{
    if (!m.keepInUseIsUnknown() || !m.offersKeepInUse()) return std::nullopt;
    return "Keeping what's in use " + std::string(freesUnknown) + ".";
}

std::string DevDataInspectorTexts::sizeLabel(const DevDataMeasurement& m)
{
    return isDockerProbe(m) ? "Inside Docker's disk" : "On disk";
}

std::optional<std::string> DevDataInspectorTexts::sharedBlocksNote(const DevDataMeasurement& m)
{
    // The on-disk size must exceed the freeable bytes by more than the margin; a gap of exactly
    // the margin gives no note. The test against `UINT64_MAX` comes before the addition so that
    // freeable + margin can't wrap and bring up the note wrongly.
    if (isDockerProbe(m) || m.freeableBytes > UINT64_MAX - sharedBlocksMargin ||
        m.onDiskBytes <= m.freeableBytes + sharedBlocksMargin)
        return std::nullopt;
    return "Some of it shares disk blocks with copies elsewhere (" + std::string(platform_words::cloneSharing) +
           "), so removing it frees less than its size.";
}

DevDataInspectorTexts::Cleaning DevDataInspectorTexts::cleaning(const DevDataMeasurement& m)
{
    // Information targets are settled first. Simulator runtimes count as items although they don't
    // go to the Trash, which is why `cleaningFooter` has to tell the two apart again.
    const auto& cleaning = m.target.cleaning;
    if (cleaning.isInformational()) return Cleaning::informational;
    if (cleaning.trashRule() || isSimulatorProbe(m)) return Cleaning::items;
    return Cleaning::commands;
}

std::string DevDataInspectorTexts::cleaningHeader(const DevDataMeasurement& m)
{
    return cleaning(m) == Cleaning::informational ? "Why Korvane doesn't clean it" : "How to clean";
}

std::optional<std::string> DevDataInspectorTexts::cleaningFooter(const DevDataMeasurement& m)
{
    switch (cleaning(m)) {
    case Cleaning::informational: return std::nullopt;
    case Cleaning::items:
        // `cleaning` gives items for a Trash rule or for simulator runtimes, so without the rule
        // only the runtimes are left and the Xcode sentence fits.
        if (m.target.cleaning.trashRule())
            return "Items go to the Trash, with Put Back. The space comes back once they're deleted from the Trash.";
        return "Permanent. Xcode downloads a runtime again when you need it.";
    case Cleaning::commands: break;
    }
    return "Permanent — it downloads again when needed. You can also copy the commands and run them in a terminal.";
}

// ---- Page

std::set<std::string> DevDataPageTexts::cleanSelection(const std::optional<std::set<std::string>>& choice,
                                                       const std::vector<DevDataMeasurement>& measurements)
{
    const auto tickable = DevDataSelection::defaultSelection(measurements);
    // No choice means the user hasn't decided, so everything tickable is on. An empty set is a
    // choice too: everything was unticked, and it stays that way.
    if (!choice) return tickable;
    std::set<std::string> out;
    // Drops chosen ids that can no longer be ticked, such as a target with nothing left to free.
    // `set_intersection` needs both ranges sorted alike, which the two sets provide.
    std::set_intersection(choice->begin(), choice->end(), tickable.begin(), tickable.end(),
                          std::inserter(out, out.end()));
    return out;
}

DevDataPageTexts::Bar DevDataPageTexts::bar(const std::set<std::string>& ticked,
                                            const std::vector<DevDataMeasurement>& measurements, bool isListMode,
                                            bool isScanning, bool reliefRunning)
{
    Bar bar;
    bar.count = std::to_string(ticked.size()) + " selected";
    bar.note = isListMode ? "Tick a row to add or remove it" : "Click a block to add or remove it";
    // Prunes whose figure is known only afterwards add nothing to the total.
    const auto bytes = DevDataSelection::bytes(ticked, measurements);
    bar.title = bytes == 0 ? std::string("Clean") : "Clean " + byteText(bytes);
    // The byte total plays no part here: ticked prunes with an unknown figure can leave the title
    // at plain "Clean", and they must still be able to run.
    bar.isEnabled = !ticked.empty() && !isScanning && !reliefRunning;
    return bar;
}

std::optional<DevDataPageTexts::PermanentRemoval> DevDataPageTexts::permanentRemoval(
    const std::vector<DevDataCleaningPlan>& plans)
{
    // Holds pointers into `plans`, which outlives this call. If none is permanent the result is
    // empty, so there is nothing to confirm.
    std::vector<const DevDataCleaningPlan*> permanent;
    std::uint64_t bytes = 0;
    for (const auto& plan : plans) {
        if (!plan.isPermanent()) continue;
        permanent.push_back(&plan);
        bytes += plan.estimatedBytes;
    }
    if (permanent.empty()) return std::nullopt;
    std::string names;
    // The last name is joined with "and", the ones between with commas: "A", "A and B", "A, B and
    // C".
    for (std::size_t i = 0; i < permanent.size(); ++i)
        names += (i == 0 ? "" : i + 1 == permanent.size() ? " and " : ", ") + permanent[i]->name;
    const bool one = permanent.size() == 1;
    std::string message = "Korvane runs the tool's own clean for " + names + ". " + (one ? "It doesn't" : "They don't") +
                          " go to the Trash, so Put Back can't bring " + (one ? "it" : "them") +
                          " back; the tools download or rebuild what they need again.";
    // Fewer permanent plans than plans in all means that at least one has Trash items.
    if (permanent.size() < plans.size()) message += " The rest goes to the Trash.";
    return PermanentRemoval{one ? "Remove " + permanent.front()->name + " for good?"
                                : "Remove " + std::to_string(permanent.size()) + " caches for good?",
                            std::move(message), bytes > 0 ? "Remove " + byteText(bytes) : std::string("Remove")};
}

std::optional<DevDataPageTexts::Growth> DevDataPageTexts::growthTile(const DevDataGrowthMap& growth)
{
    const auto g = DevDataSelection::weeklyGrowth(growth);
    if (!g) return std::nullopt;
    // Zero is shown under "Grew this week" as well, but its last value is false, as it is for a
    // shrinking week.
    if (*g >= 0) return Growth{"Grew this week", "+" + byteText(static_cast<std::uint64_t>(*g)), *g > 0};
    // Negating the smallest 64-bit value directly would overflow, so 1 is added before the sign
    // change and again after the cast. For -5 this goes -4, 4, 5.
    const auto shrank = static_cast<std::uint64_t>(-(*g + 1)) + 1;
    return Growth{"Shrank this week", "\u2212" + byteText(shrank), false};
}

std::string DevDataPageTexts::onDiskFootnote(bool isScanning)
{
    return isScanning ? "Measuring…" : "Outside your projects";
}

bool DevDataPageTexts::showsMeasuring(bool isScanning, std::optional<records::Date> lastScannedAt)
{
    // Before the first scan there is no date, and the page shows measuring then too, rather than
    // an empty result.
    return isScanning || !lastScannedAt;
}

std::string DevDataPageTexts::sectionHeader(DevDataCategory category)
{
    return std::string(devdata::displayName(category));
}

// ---- Notes

bool DevDataNotesTexts::showsMemoryCard(const std::optional<devdata::SystemMemorySnapshot>& memory)
{
    return memory && memory->onDiskBytes() >= memoryCardBytes;
}

std::string DevDataNotesTexts::memoryTitle(const devdata::SystemMemorySnapshot& memory)
{
    return byteText(memory.onDiskBytes()) + " of memory is on your disk";
}

std::string DevDataNotesTexts::memoryDetail(const devdata::SystemMemorySnapshot& memory)
{
    using P = devdata::SystemMemorySnapshot::Pressure;
    // A negative count is raised to 0 before the cast, which would otherwise turn it into an
    // enormous number.
    const auto n = static_cast<std::size_t>(std::max(memory.swapFileCount, 0));
    std::string text = "When apps need more than your " + memoryText(memory.physicalMemoryBytes) +
                       " of memory, Linux moves what they use least to " + countedText(n, "swap file") + ". ";
    switch (memory.pressure) {
    case P::normal: return text + "Memory pressure is low: apps rarely wait for memory.";
    case P::warning: return text + "Memory pressure is raised: apps sometimes wait for memory.";
    case P::critical: return text + "Memory pressure is high: apps often wait for memory.";
    case P::unknown: break;
    }
    return text + "Memory pressure couldn't be read.";
}

std::optional<std::string> DevDataNotesTexts::memoryApps(const devdata::SystemMemorySnapshot& memory)
{
    if (memory.topApps.empty()) return std::nullopt;
    std::string text = "Using the most memory: ";
    // Takes at most the first four in the order given; nothing is sorted here, so the snapshot's
    // order decides which apps are named.
    const std::size_t shown = std::min<std::size_t>(memory.topApps.size(), 4);
    for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) text += " · ";
        text += memory.topApps[i].name + " " + byteText(memory.topApps[i].residentBytes);
    }
    return text;
}

bool DevDataNotesTexts::memoryIsCalm(const devdata::SystemMemorySnapshot& memory)
{
    // An unknown pressure doesn't count as calm; only a reading of normal does.
    return memory.pressure == devdata::SystemMemorySnapshot::Pressure::normal;
}

std::string DevDataNotesTexts::trashTitle(std::uint64_t trashedBytes)
{
    return byteText(trashedBytes) + " from Korvane cleanups is still in the Trash";
}

std::string DevDataNotesTexts::trashButton(bool isEmptying)
{
    return isEmptying ? "Deleting…" : "Delete from Trash…";
}

std::string DevDataNotesTexts::trashConfirm(std::uint64_t trashedBytes)
{
    return "Delete " + byteText(trashedBytes);
}

std::string memoryText(std::uint64_t bytes)
{
    static constexpr const char* units[] = {"bytes", "KB", "MB", "GB", "TB", "PB"};
    double value = static_cast<double>(bytes);
    std::size_t unit = 0;
    // Divides by 1024 per step and stops at the last unit however large the value is.
    // 17,179,869,184 bytes take three steps and give "16 GB".
    while (value >= 1024 && unit + 1 < std::size(units)) {
        value /= 1024;
        ++unit;
    }
    if (unit == 0) return std::to_string(bytes) + " bytes";
    char text[32];
    // Rounding to a tenth comes before the whole-number test, so 2.04 becomes 2.0 and prints as
    // "2" rather than "2.0", while 1,536 bytes print as "1.5 KB".
    const double rounded = std::round(value * 10) / 10;
    if (rounded == std::floor(rounded)) std::snprintf(text, sizeof text, "%.0f %s", rounded, units[unit]);
    else std::snprintf(text, sizeof text, "%.1f %s", rounded, units[unit]);
    return text;
}

} // namespace korvane::desktop
