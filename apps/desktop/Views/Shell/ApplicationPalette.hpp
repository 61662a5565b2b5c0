#pragma once

#include <QPalette>

namespace korvane::desktop {

// The standard widgets' palette in the theme's current colours.
QPalette kvApplicationPalette();
// Installs the design's style (KVStyle) and this palette on the application, and the palette
// again whenever the theme changes.
void kvFollowThemeWithApplicationPalette();

} // namespace korvane::desktop
