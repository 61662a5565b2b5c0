#pragma once

#include "App/AppSettings.hpp"

#include <QPalette>

namespace korvane::desktop {

// The standard widgets' palette in the theme's current colours.
QPalette kvApplicationPalette();
// Installs the design's style (KVStyle) and this palette on the application, and the palette
// again whenever the theme changes.
void kvFollowThemeWithApplicationPalette();
// Makes the settings' appearance the theme's choice; the application gives it to its settings.
void kvApplyAppearanceToTheme(AppSettings::Appearance appearance);

} // namespace korvane::desktop
