#pragma once

#include <QString>

namespace korvane::desktop {

// The application's resource folder, holding the typeface (Fonts), the icons (Icons) and the mark:
// "Resources" beside the executable in a build, the program's data folder once installed.
QString kvResourceFolder();

// The resource folder of a program in programFolder: the build's "Resources" beside it when present,
// else the installed data folder reached from the program's bin folder.
QString kvResourceFolderBeside(const QString& programFolder);

} // namespace korvane::desktop
