// Opening the Developer Data page on one target.
#include "App/AppModel.hpp"

namespace korvane::desktop {

void AppModel::openDeveloperData(const std::string& target)
{
    // A busy Free Space Now run keeps its sheet.
    if (!relief_->isBusy() && relief_->isPresented()) relief_->setPresented(false);
    setSidebarSelection(NavigationItem::developerData);
    developerData_->setSelection(target);
}

} // namespace korvane::desktop
