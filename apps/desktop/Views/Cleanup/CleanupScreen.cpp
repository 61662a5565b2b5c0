#include "Views/Shell/Screens.hpp"

#include "App/AppModel.hpp"

namespace korvane::desktop {

void installCleanupPresentation(AppModel&, QMainWindow&) {}

} // namespace korvane::desktop
