// Opening a terminal.
#include "App/AppModel.hpp"


namespace korvane::desktop {

void AppModel::openTerminal(const models::ProjectRecord& project)
{
    const auto terminal = settings_->resolvedTerminal();
    if (!terminal) {
        setErrorMessage(std::string("Korvane couldn't find a terminal app installed on this computer."));
        return;
    }
    if (auto message = workspace_->openTerminal(project, {terminal->displayName, terminal->program}))
        setErrorMessage(std::move(message));
}

} // namespace korvane::desktop
