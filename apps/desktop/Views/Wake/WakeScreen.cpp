#include "Views/Shell/Screens.hpp"

#include "App/AppModel.hpp"

namespace korvane::desktop {

void installWakePresentation(AppModel&, QMainWindow&) {}

} // namespace korvane::desktop
