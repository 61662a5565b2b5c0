/*
 * Keeps one target's measured numbers in line with what cleaning can do: the constructor zeroes
 * the keep-in-use figure when that level runs nothing or its result is unknown. itemsFor then
 * picks the single items a level may offer, with nullopt instead of an empty list.
 */
#include "korvane/devdata/DevDataMeasurement.hpp"

namespace korvane::devdata {

DevDataMeasurement::DevDataMeasurement(DevDataTarget target, std::vector<records::FileURL> locations,
                                       std::uint64_t onDiskBytes, std::uint64_t freeableBytes, bool isPartial,
                                       records::Date measuredAt, std::optional<std::string> note,
                                       std::vector<DevDataItem> items, std::optional<std::uint64_t> keepInUseBytes)
    : target(std::move(target)), locations(std::move(locations)), onDiskBytes(onDiskBytes),
      freeableBytes(freeableBytes), isPartial(isPartial), measuredAt(measuredAt), note(std::move(note)),
      items(std::move(items)), keepInUseBytes(keepInUseBytes.value_or(freeableBytes))
{
    // The plain name would be the constructor's parameter, and a zero stored there would be lost.
    if (keepInUseIsUnknown() || keepInUseRunsNothing()) this->keepInUseBytes = 0;
}

bool DevDataMeasurement::keepInUseRunsNothing() const
{
    // The simulator runtimes' commands come from their items, not from the catalog's lists.
    if (target.probe == DevDataProbe::simulatorRuntimes) return false;
    if (target.cleaning.isInformational()) return true;
    const auto* lists = target.cleaning.toolCommandLists();
    // A target without command lists, such as one with a trash rule, answers false.
    return lists && lists->prune.empty();
}

std::optional<std::vector<DevDataItem>> DevDataMeasurement::itemsFor(DevDataCleanLevel level) const
{
    std::vector<DevDataItem> out;
    bool offersAll = false;
    if (const auto* rule = target.cleaning.trashRule()) offersAll = rule->allowsEverything;
    else if (target.probe == DevDataProbe::simulatorRuntimes) offersAll = true;
    else return std::nullopt;

    if (level == DevDataCleanLevel::keepInUse) {
        for (const auto& item : items)
            if (!item.keepReason) out.push_back(item);
    } else if (offersAll) {
        // Under a trash rule that doesn't allow everything, the list stays empty here and the full
        // level gives nullopt.
        out = items;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

} // namespace korvane::devdata
