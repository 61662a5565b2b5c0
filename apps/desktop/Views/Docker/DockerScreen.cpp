#include "Views/Shell/Screens.hpp"

#include "App/AppModel.hpp"
#include "Views/DeveloperData/DevDataWidgets.hpp"
#include "Views/Docker/DockerPage.hpp"

namespace korvane::desktop {

namespace {

// Why Docker did not answer, as the developer-data scan put it on the Docker engine target
// (a socket that refuses this user says how to get in).
std::optional<std::string> engineNote(const DeveloperDataController& devdata)
{
    for (const auto& measurement : devdata.measurements())
        if (measurement.target.probe == devdata::DevDataProbe::docker && measurement.note) return measurement.note;
    return std::nullopt;
}

} // namespace

QWidget* makeDockerScreen(AppModel& model, QWidget* parent)
{
    auto* page = new DockerPage(parent);
    auto& docker = model.docker();
    auto& devdata = model.developerData();
    auto& relief = model.relief();
    auto& trends = model.trends();

    auto feedInventory = [page, &docker] {
        page->setNow(SystemClock::shared()->now());
        page->setInventory(docker.inventory(), docker.isAvailable(), docker.isLoading());
    };
    auto feedTicks = [page, &docker] { page->setTicks(docker.deselected(), docker.tickedVolumes()); };
    auto feedCache = [page, &trends] { page->setCacheHistory(trends.dockerCache()); };
    auto feedRelief = [page, &relief] { page->setReliefRunning(relief.isBusy()); };
    auto feedNote = [page, &devdata, &docker] {
        auto note = engineNote(devdata);
        if (!note) note = docker.unreadableReason();
        page->setEngineNote(note);
    };

    QObject::connect(&docker, &DockerController::inventoryChanged, page, feedInventory);
    QObject::connect(&docker, &DockerController::isAvailableChanged, page, feedInventory);
    QObject::connect(&docker, &DockerController::isLoadingChanged, page, feedInventory);
    QObject::connect(&docker, &DockerController::deselectedChanged, page, feedTicks);
    QObject::connect(&docker, &DockerController::tickedVolumesChanged, page, feedTicks);
    QObject::connect(&trends, &TrendsStore::dockerCacheChanged, page, feedCache);
    QObject::connect(&relief, &ReliefController::isBusyChanged, page, feedRelief);
    QObject::connect(&devdata, &DeveloperDataController::measurementsChanged, page, feedNote);
    QObject::connect(&docker, &DockerController::isAvailableChanged, page, feedNote);
    QObject::connect(&docker, &DockerController::lastLoadedAtChanged, page, feedNote);

    QObject::connect(page, &DockerPage::deselectedRequested, &docker, &DockerController::setDeselected);
    QObject::connect(page, &DockerPage::tickedVolumesRequested, &docker, &DockerController::setTickedVolumes);
    QObject::connect(page, &DockerPage::refreshRequested, &docker, &DockerController::refresh);
    QObject::connect(page, &DockerPage::cleanUpDockerRequested, &model, &AppModel::cleanUpDocker);

    // Docker is asked again when the page comes on screen and the last answer is stale.
    onAppearance(page, [&docker] { docker.refreshIfStale(SystemClock::shared()->now()); });

    feedNote();
    feedCache();
    feedRelief();
    feedTicks();
    feedInventory();
    return page;
}

} // namespace korvane::desktop
