#pragma once

#include <QBoxLayout>
#include <QMargins>

class QScrollArea;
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

// A scroll area as pages, inspectors and sheets use it: no frame, the content as wide as the area,
// never scrolling sideways.
QScrollArea* kvScrollArea(QWidget* parent = nullptr);

// A page's column: never wider than the design's 980 points, and centred in `scroll` when the page
// is wider, as on every page.
inline constexpr int kvPageColumnWidth = 980;
void kvCentrePageColumn(QScrollArea* scroll, QWidget* column);

} // namespace korvane::desktop
