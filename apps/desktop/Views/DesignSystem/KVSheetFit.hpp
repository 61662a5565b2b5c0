#pragma once

class QWidget;

namespace korvane::desktop {

// Room a sheet leaves above and below itself on its window.
inline constexpr int kvSheetMargin = 20;

// Keeps `sheet` at `designedHeight` while its parent's window has the room, and otherwise no
// taller than that window less kvSheetMargin above and below, following the window as it
// resizes. The sheet's content scrolls inside it, so its footer stays in view.
void kvFitSheetToWindow(QWidget* sheet, int designedHeight);

} // namespace korvane::desktop
