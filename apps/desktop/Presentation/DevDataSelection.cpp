/*
 * Decides which measured targets may be ticked for cleaning, adds up what the ticks free, and
 * compares current sizes with stored ones to get each target's growth. `cleansWhileKeeping` is the
 * gate that both `defaultSelection` and `toggled` apply before adding an id, while `bytes` takes
 * the set as given. `deltas` builds the growth map that `weeklyGrowth` totals and `summary`
 * searches for its largest entry. Results depend on the arguments alone.
 */
#include "Presentation/DevDataSelection.hpp"

#include "korvane/records/Text.hpp"

#include <algorithm>
#include <limits>

namespace korvane::desktop {

namespace {

// Counts above the largest signed value become that value, so the cast can't turn a huge size
// negative.
std::int64_t clamped(std::uint64_t bytes)
{
    constexpr auto largest = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    return static_cast<std::int64_t>(std::min(bytes, largest));
}

} // namespace

bool DevDataSelection::cleansWhileKeeping(const devdata::DevDataMeasurement& measurement)
{
    const auto& target = measurement.target;
    if (target.cleaning.isInformational() || !measurement.offersKeepInUse()) return false;
    constexpr auto level = devdata::DevDataCleanLevel::keepInUse;
    // Simulator runtimes are judged by their items like Trash targets, even without a Trash rule;
    // other targets are judged by their commands.
    if (target.cleaning.trashRule() || target.probe == devdata::DevDataProbe::simulatorRuntimes)
        return measurement.itemsFor(level).has_value();
    return target.cleaning.commands(level).has_value();
}

std::set<std::string> DevDataSelection::defaultSelection(const std::vector<devdata::DevDataMeasurement>& measurements)
{
    std::set<std::string> ids;
    for (const auto& measurement : measurements)
        if (cleansWhileKeeping(measurement)) ids.insert(measurement.id());
    return ids;
}

std::uint64_t DevDataSelection::bytes(const std::set<std::string>& selection,
                                      const std::vector<devdata::DevDataMeasurement>& measurements)
{
    std::uint64_t sum = 0;
    for (const auto& measurement : measurements) {
        if (!selection.contains(measurement.id())) continue;
        // The addend is compared with the room left because an unsigned sum would wrap to a small
        // number: with 5 left and 10 to add, the total stays at the maximum.
        const auto add = measurement.keepInUseBytes;
        sum = add > std::numeric_limits<std::uint64_t>::max() - sum ? std::numeric_limits<std::uint64_t>::max()
                                                                     : sum + add;
    }
    return sum;
}

std::set<std::string> DevDataSelection::toggled(const std::string& id, std::set<std::string> selection,
                                                const std::vector<devdata::DevDataMeasurement>& measurements)
{
    // Unticking comes first and needs no measurement, so an id whose target is gone or no longer
    // cleanable can still be removed.
    if (selection.erase(id) > 0) return selection;
    for (const auto& measurement : measurements) {
        if (measurement.id() == id && cleansWhileKeeping(measurement)) {
            selection.insert(id);
            break;
        }
    }
    return selection;
}

std::optional<std::int64_t> DevDataSelection::weeklyGrowth(const DevDataGrowthMap& growth)
{
    if (growth.empty()) return std::nullopt;
    std::int64_t total = 0;
    // The sign is tested first so the limit test can't overflow either: max - bytes is computed
    // only for positive bytes, min - bytes only for negative ones.
    for (const auto& [id, bytes] : growth) {
        // Saturate rather than overflow on absurd figures.
        if (bytes > 0 && total > std::numeric_limits<std::int64_t>::max() - bytes)
            total = std::numeric_limits<std::int64_t>::max();
        else if (bytes < 0 && total < std::numeric_limits<std::int64_t>::min() - bytes)
            total = std::numeric_limits<std::int64_t>::min();
        else
            total += bytes;
    }
    return total;
}

DevDataGrowthMap DevDataGrowth::deltas(const std::vector<persistence::DevDataSizeRecord>& samples,
                                       const std::map<std::string, std::uint64_t>& current, records::Date now)
{
    const auto from = now.addingTimeInterval(-windowStart);
    const auto to = now.addingTimeInterval(-windowEnd);
    std::map<std::string, const persistence::DevDataSizeRecord*> baselines;
    for (const auto& sample : samples) {
        if (sample.measuredAt < from || sample.measuredAt > to) continue;
        // Samples may come in any order: `it` is the baseline so far, replaced only by a strictly
        // earlier record.
        auto [it, inserted] = baselines.try_emplace(sample.targetID, &sample);
        if (!inserted && sample.measuredAt < it->second->measuredAt) it->second = &sample;
    }
    DevDataGrowthMap growth;
    for (const auto& [id, bytes] : current) {
        // A target without a baseline is left out rather than given 0, which would read as "no
        // growth".
        auto baseline = baselines.find(id);
        if (baseline == baselines.end()) continue;
        // Both sides fit in 63 bits, so the difference cannot overflow.
        growth[id] = clamped(bytes) - clamped(baseline->second->bytes);
    }
    return growth;
}

std::optional<std::string> DevDataGrowth::summary(const DevDataGrowthMap& growth,
                                                  const std::map<std::string, std::string>& names)
{
    // The map is ordered by id, so a tie always goes to the id that sorts first.
    const DevDataGrowthMap::value_type* largest = nullptr;
    for (const auto& entry : growth)
        if (!largest || entry.second > largest->second) largest = &entry;
    // Passing the threshold also means the figure is positive, so the unsigned cast below keeps
    // its value.
    if (!largest || largest->second < static_cast<std::int64_t>(summaryThreshold)) return std::nullopt;
    auto name = names.find(largest->first);
    const std::string& shown = name != names.end() ? name->second : largest->first;
    return shown + " grew " + records::formatByteCount(static_cast<std::uint64_t>(largest->second)) + " this week.";
}

} // namespace korvane::desktop
