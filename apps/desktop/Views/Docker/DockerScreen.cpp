#include "Views/Shell/Screens.hpp"

#include "App/CareFeature.hpp"
#include "App/DeveloperDataFeature.hpp"
#include "App/ReliefFeature.hpp"
#include "Views/DeveloperData/DevDataWidgets.hpp"
#include "Views/Docker/DockerPage.hpp"

namespace korvane::desktop {

QWidget* makeDockerScreen(DeveloperDataFeature& docker, ReliefFeature& relief, CareFeature& care, QWidget* parent)
{
    auto* page = new DockerPage(parent);

    auto feedInventory = [page, &docker] {
        page->setNow(SystemClock::shared()->now());
        page->setInventory(docker.dockerInventory(), docker.isDockerAvailable(), docker.isDockerLoading());
    };
    auto feedTicks = [page, &docker] { page->setTicks(docker.dockerDeselected(), docker.dockerTickedVolumes()); };
    auto feedCache = [page, &care] { page->setCacheHistory(care.dockerCacheHistory()); };
    auto feedRelief = [page, &relief] { page->setReliefRunning(relief.isBusy()); };
    auto feedNote = [page, &docker] { page->setEngineNote(docker.dockerEngineNote()); };

    using F = DeveloperDataFeature;
    QObject::connect(&docker, &F::dockerInventoryChanged, page, feedInventory);
    QObject::connect(&docker, &F::dockerAvailableChanged, page, feedInventory);
    QObject::connect(&docker, &F::dockerLoadingChanged, page, feedInventory);
    QObject::connect(&docker, &F::dockerDeselectedChanged, page, feedTicks);
    QObject::connect(&docker, &F::dockerTickedVolumesChanged, page, feedTicks);
    QObject::connect(&care, &CareFeature::dockerCacheHistoryChanged, page, feedCache);
    QObject::connect(&relief, &ReliefFeature::isBusyChanged, page, feedRelief);
    QObject::connect(&docker, &F::dockerEngineNoteChanged, page, feedNote);

    QObject::connect(page, &DockerPage::deselectedRequested, &docker, &F::setDockerDeselected);
    QObject::connect(page, &DockerPage::tickedVolumesRequested, &docker, &F::setDockerTickedVolumes);
    QObject::connect(page, &DockerPage::refreshRequested, &docker, &F::refreshDocker);
    QObject::connect(page, &DockerPage::cleanUpDockerRequested, &docker, &F::cleanUpDocker);

    // Docker is asked again when the page comes on screen and the last answer is stale.
    onAppearance(page, [&docker] { docker.refreshDockerIfStale(SystemClock::shared()->now()); });

    feedNote();
    feedCache();
    feedRelief();
    feedTicks();
    feedInventory();
    return page;
}

} // namespace korvane::desktop
