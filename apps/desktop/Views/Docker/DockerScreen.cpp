#include "Views/Shell/Screens.hpp"

#include "App/AppModel.hpp"
#include "Views/Docker/DockerPage.hpp"

namespace korvane::desktop {

QWidget* makeDockerScreen(AppModel& model, QWidget* parent)
{
    auto* page = new DockerPage(parent);
    auto& docker = model.docker();
    auto feed = [page, &docker] { page->setInventory(docker.inventory(), docker.isAvailable(), docker.isLoading()); };
    QObject::connect(&docker, &DockerController::inventoryChanged, page, feed);
    QObject::connect(&docker, &DockerController::isAvailableChanged, page, feed);
    QObject::connect(&docker, &DockerController::isLoadingChanged, page, feed);
    feed();
    return page;
}

} // namespace korvane::desktop
