#pragma once

#include <QString>

namespace korvane::desktop {

// The application's resource folder, "Resources" beside the executable; the build
// puts the typeface (Fonts), the icons (Icons) and the mark there.
QString kvResourceFolder();

} // namespace korvane::desktop
