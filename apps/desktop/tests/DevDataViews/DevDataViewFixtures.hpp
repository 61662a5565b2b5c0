#pragma once

#include "DevData/DevDataFixtures.hpp"

#include "Views/DesignSystem/KVRowList.hpp"

#include "korvane/devdata/DevDataCatalog.hpp"

#include <QTest>

#include <vector>

namespace korvane::desktop::testing {

// Every catalog target measured: sizes that differ, a few idle (nothing to free while keeping
// what's in use), the shown-only ones as the catalog has them, Trash targets with entries.
inline std::vector<devdata::DevDataMeasurement> catalogMeasurements()
{
    std::vector<devdata::DevDataMeasurement> out;
    std::uint64_t i = 0;
    for (const auto& target : devdata::DevDataCatalog::targets()) {
        ++i;
        const std::uint64_t onDisk = (56 - i) * 120'000'000;
        const std::uint64_t freeable = onDisk / 2;
        std::uint64_t keep = target.cleaning.isInformational() || i % 7 == 0 ? 0 : freeable / 2;
        std::vector<devdata::DevDataItem> items;
        if (target.cleaning.trashRule() && keep > 0)
            items = {item("/home/user/." + target.id + "/old", keep), item("/home/user/." + target.id + "/new", 1, "Recent")};
        devdata::DevDataMeasurement m(target, {records::FileURL::directory("/home/user/." + target.id)}, onDisk, freeable,
                                      false, records::Date{0}, std::nullopt, items, keep);
        out.push_back(std::move(m));
    }
    return out;
}

} // namespace korvane::desktop::testing

namespace korvane::desktop {

// A click on a painted row's box, or on its button, where a user's pointer would land.
inline void clickTick(KVRowList* list, const std::string& id)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->tickRect(id).center());
}

inline void clickAction(KVRowList* list, const std::string& id)
{
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->actionRect(id).center());
}

} // namespace korvane::desktop
