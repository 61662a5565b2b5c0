#pragma once

#include <QPalette>

namespace korvane::desktop {

// The standard widgets' palette in the theme's current colours.
QPalette kvApplicationPalette();
// Sets it on the application now and again whenever the theme changes.
void kvFollowThemeWithApplicationPalette();

} // namespace korvane::desktop
