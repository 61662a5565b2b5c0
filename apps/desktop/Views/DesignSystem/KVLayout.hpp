#pragma once

#include <QBoxLayout>
#include <QMargins>

class QWidget;

namespace korvane::desktop {

// Box layouts set on `owner` with the given spacing and margins (none unless asked), the way
// every screen builds its columns and rows.
inline QVBoxLayout* vbox(QWidget* owner, int spacing, QMargins margins = {})
{
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

inline QHBoxLayout* hbox(QWidget* owner, int spacing, QMargins margins = {})
{
    auto* layout = new QHBoxLayout(owner);
    layout->setContentsMargins(margins);
    layout->setSpacing(spacing);
    return layout;
}

} // namespace korvane::desktop
