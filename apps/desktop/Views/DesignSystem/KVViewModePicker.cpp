/*
 * Maps the segment positions of a KVSegmentedPicker to view modes and back. Both directions rely
 * on the order of allViewModes, which also sets the order of the titles.
 */
#include "Views/DesignSystem/KVViewModePicker.hpp"

#include <algorithm>

namespace korvane::desktop {

namespace {

QStringList titles()
{
    // The titles have a data pointer and a length, so the size is passed explicitly.
    QStringList list;
    // The segments show their titles only (the modes' symbols are not drawn).
    for (const KVViewMode each : allViewModes)
        list << QString::fromUtf8(title(each).data(), static_cast<qsizetype>(title(each).size()));
    return list;
}

int indexOf(KVViewMode mode)
{
    return static_cast<int>(std::find(allViewModes.begin(), allViewModes.end(), mode) - allViewModes.begin());
}

} // namespace

KVViewModePicker::KVViewModePicker(KVViewMode mode, QWidget* parent)
    : KVSegmentedPicker(titles(), indexOf(mode), parent), mode_(mode)
{
    connect(this, &KVSegmentedPicker::currentChanged, this, [this](int index) {
        mode_ = allViewModes[static_cast<std::size_t>(index)];
        emit modeChanged(mode_);
    });
    setAccessibleName(QStringLiteral("View"));
    setToolTip(QStringLiteral("Switch between the map and the list"));
}

void KVViewModePicker::setMode(KVViewMode mode)
{
    // Stored here as well, so mode() is right whether or not setCurrent() emits currentChanged.
    mode_ = mode;
    setCurrent(indexOf(mode));
}

} // namespace korvane::desktop
