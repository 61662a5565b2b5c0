/*
 * Builds a cleanup step from a cleaning plan, and sums up the row statuses of a run as a receipt
 * status, a duration text and a closing note. The step only carries the caller's operation;
 * nothing here runs it. The summary functions work from their arguments alone and keep no state
 * between calls.
 */
#include "Presentation/ReliefSteps.hpp"

#include "Models/DisplayFunctions.hpp"

#include <korvane/devdata/DevDataCatalog.hpp>
#include <korvane/platform/Paths.hpp>

#include <algorithm>
#include <cmath>

namespace korvane::desktop {

ReliefStep reliefStep(const DevDataCleaningPlan& plan, std::string id, ReliefStep::Run run, std::string home)
{
    if (home.empty()) home = platform::homeDirectory();
    std::vector<std::string> texts;
    for (const auto& command : plan.commands) texts.push_back(command.display());

    ReliefStep step;
    step.id = std::move(id);
    step.title = plan.name;
    // Trash entries take precedence: when there are any, the plan's locations and commands add
    // nothing to the row's texts.
    if (!plan.trashItems.empty()) {
        for (const auto& item : plan.trashItems) step.items.push_back({item.name, item.freeableBytes});
        step.how = "In the Trash \u00b7 Put Back works";
        step.doing = "Moving to the Trash\u2026";
    } else {
        if (!plan.locations.empty()) {
            for (const auto& location : plan.locations)
                step.items.push_back({compactHomePath(location.path(), home), std::nullopt});
        } else {
            // Without locations the plan itself is the single item, and an estimate of 0 is stored
            // as no size rather than as zero bytes.
            step.items.push_back(
                {plan.title, plan.estimatedBytes == 0 ? std::nullopt : std::optional<std::uint64_t>(plan.estimatedBytes)});
        }
        std::string how;
        for (const auto& text : texts) how += (how.empty() ? "" : " \u00b7 ") + text;
        step.how = how;
        // Only the first command becomes the running text; without commands it stays unset.
        if (!texts.empty()) step.doing = texts.front() + "\u2026";
    }
    if (plan.isDocker) {
        step.category = devdata::DevDataCategory::containers;
    } else if (const auto* target = devdata::DevDataCatalog::target(plan.receiptID)) {
        // An id the catalog doesn't know leaves the category unset.
        step.category = target->category;
    }
    step.tool = cleaningTool(plan);
    step.run = std::move(run);
    return step;
}

std::string cleaningTool(const DevDataCleaningPlan& plan)
{
    if (plan.isDocker) return "docker";
    std::string tool = plan.receiptID;
    // Erases the five characters of the prefix, so "auto:abc" and "abc" give the same key.
    if (tool.starts_with("auto:")) tool.erase(0, 5);
    return tool;
}

namespace {

// A partly done row doesn't count here; the callers that care about it test for it separately.
bool succeeded(const ReliefRowStatus& status)
{
    return status.is<ReliefRowStatus::Done>() || status.is<ReliefRowStatus::Moved>();
}

} // namespace

records::CleanupStatus CleanUpSummary::status(const std::vector<ReliefRowStatus>& statuses)
{
    const auto full = std::count_if(statuses.begin(), statuses.end(), succeeded);
    const auto partly = std::count_if(statuses.begin(), statuses.end(),
                                      [](const auto& s) { return s.template is<ReliefRowStatus::Partial>(); });
    // Tested first, so an empty list (0 of 0) is completed rather than failed. One done and one
    // failed row give partial.
    if (static_cast<std::size_t>(full) == statuses.size()) return records::CleanupStatus::completed;
    if (full + partly == 0) return records::CleanupStatus::failed;
    return records::CleanupStatus::partial;
}

std::string CleanUpSummary::duration(double seconds)
{
    double rounded = std::round(seconds);
    // NaN, infinite and negative input becomes 0, and the cap keeps the cast within range of long
    // long. Rounding comes before the units are chosen, so 59.6 reads "1 min", not "60 s".
    long long s = std::isfinite(rounded) && rounded > 0 ? static_cast<long long>(std::min(rounded, 9.0e15)) : 0;
    if (s < 60) return std::to_string(s) + " s";
    if (s < 3'600) {
        long long m = s / 60;
        long long r = s % 60;
        return r == 0 ? std::to_string(m) + " min" : std::to_string(m) + " min " + std::to_string(r) + " s";
    }
    long long h = s / 3'600;
    long long rest = s % 3'600;
    // From an hour up, leftover seconds are dropped: 7,325 leaves 125 after two hours and reads "2
    // h 2 min", while 7,230 reads "2 h".
    if (rest <= 59) return std::to_string(h) + " h";
    return std::to_string(h) + " h " + std::to_string(rest / 60) + " min";
}

std::optional<std::string> CleanUpSummary::note(const std::vector<ReliefRowStatus>& statuses)
{
    bool freed = false;
    bool moved = false;
    for (const auto& status : statuses) {
        if (status.is<ReliefRowStatus::Done>()) freed = true;
        if (status.is<ReliefRowStatus::Moved>()) moved = true;
        // A partial row counts only if it gave back bytes, and its flag decides which of the two
        // sentences it brings in.
        if (const auto* partial = std::get_if<ReliefRowStatus::Partial>(&status.value); partial && partial->bytes > 0)
            (partial->movedToTrash ? moved : freed) = true;
    }
    if (!freed && !moved) return std::nullopt;
    std::string text;
    if (freed) text += "Caches and build folders come back on the next install or build. ";
    if (moved) text += "What moved to the Trash is still there \u2014 Put Back restores it. ";
    return text + "Nothing in your documents or source code was touched.";
}

} // namespace korvane::desktop
