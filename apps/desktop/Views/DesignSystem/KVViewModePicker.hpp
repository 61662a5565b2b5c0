#pragma once

#include "Models/KVViewMode.hpp"

#include <QWidget>

class QButtonGroup;

namespace korvane::desktop {

// The segmented "View" control that switches a page between its map and its list.
// The page owns the mode: it sets it here and hears the user's choice in modeChanged.
class KVViewModePicker : public QWidget {
    Q_OBJECT

public:
    explicit KVViewModePicker(KVViewMode mode, QWidget* parent = nullptr);

    KVViewMode mode() const { return mode_; }
    void setMode(KVViewMode mode);

signals:
    void modeChanged(KVViewMode mode);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KVViewMode mode_;
    QButtonGroup* segments_;
};

} // namespace korvane::desktop
