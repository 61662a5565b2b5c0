#pragma once

class QWidget;

namespace korvane::desktop {

// Room a sheet leaves above and below itself on its window.
inline constexpr int kvSheetMargin = 20;

// Keeps `sheet` at `designedHeight` while its parent's window has the room, and otherwise no
// taller and no wider than that window's area under its menu bar less kvSheetMargin on each side;
// places it inside that area, centred across it, and follows the window as it moves and resizes.
// The sheet's content scrolls inside it, so its footer stays in view.
void kvFitSheetToWindow(QWidget* sheet, int designedHeight);

} // namespace korvane::desktop
