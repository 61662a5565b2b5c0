#pragma once

#include "Models/KVViewMode.hpp"
#include "Views/DesignSystem/KVSegmentedPicker.hpp"

namespace korvane::desktop {

// The segmented "View" control that switches a page between its map and its list.
// The page owns the mode: it sets it here and hears the user's choice in modeChanged.
class KVViewModePicker : public KVSegmentedPicker {
    Q_OBJECT

public:
    explicit KVViewModePicker(KVViewMode mode, QWidget* parent = nullptr);

    KVViewMode mode() const { return mode_; }
    void setMode(KVViewMode mode);

signals:
    void modeChanged(KVViewMode mode);

private:
    KVViewMode mode_;
};

} // namespace korvane::desktop
