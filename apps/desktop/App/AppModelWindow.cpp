// Actions of the window, the menus and the menu-bar item: the worktree commands and what shows.
#include "App/AppModel.hpp"

namespace korvane::desktop {

bool AppModel::showsMenuBarItem() const
{
    if (settings_->showsMenuBarExtra()) return true;
    if (!settings_->watchesDisk()) return false;
    if (diskWatcher_->level() != advisor::DiskLevel::ok) return true;
    return settings_->pinsFreeSpaceInMenuBar();
}

} // namespace korvane::desktop
