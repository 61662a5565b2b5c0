/*
 * Creates the Docker page and binds it to the features behind it. State comes down when a
 * feature's change signal runs a small feeder that reads the present values and hands them to a
 * page setter. Ticks, refreshes and cleanups go up as page signals to the Docker feature, and a
 * changed tick reaches the page again through that feature's own signals.
 */
#include "Views/Shell/Screens.hpp"

#include "App/CareFeature.hpp"
#include "App/DockerFeature.hpp"
#include "App/ReliefFeature.hpp"
#include "Views/DeveloperData/DevDataWidgets.hpp"
#include "Views/Docker/DockerPage.hpp"

namespace korvane::desktop {

QWidget* makeDockerScreen(DockerFeature& docker, ReliefFeature& relief, CareFeature& care, std::shared_ptr<Clock> clock,
                          QWidget* parent)
{
    auto* page = new DockerPage(parent);

    // The time goes in before the inventory, so the page already has the present moment when it
    // takes new items.
    auto feedInventory = [page, &docker, clock] {
        page->setNow(clock->now());
        page->setInventory(docker.inventory(), docker.isAvailable(), docker.isLoading());
    };
    auto feedTicks = [page, &docker] { page->setTicks(docker.deselected(), docker.tickedVolumes()); };
    auto feedCache = [page, &care] { page->setCacheHistory(care.dockerCacheHistory()); };
    auto feedRelief = [page, &relief] { page->setReliefRunning(relief.isBusy()); };
    auto feedNote = [page, &docker] { page->setEngineNote(docker.engineNote()); };

    using F = DockerFeature;
    // With the page as context object, these connections end when it is destroyed, and no feeder
    // runs on a dead page.
    QObject::connect(&docker, &F::inventoryChanged, page, feedInventory);
    QObject::connect(&docker, &F::isAvailableChanged, page, feedInventory);
    QObject::connect(&docker, &F::isLoadingChanged, page, feedInventory);
    QObject::connect(&docker, &F::deselectedChanged, page, feedTicks);
    QObject::connect(&docker, &F::tickedVolumesChanged, page, feedTicks);
    QObject::connect(&care, &CareFeature::dockerCacheHistoryChanged, page, feedCache);
    QObject::connect(&relief, &ReliefFeature::isBusyChanged, page, feedRelief);
    QObject::connect(&docker, &F::engineNoteChanged, page, feedNote);

    QObject::connect(page, &DockerPage::deselectedRequested, &docker, &F::setDeselected);
    QObject::connect(page, &DockerPage::tickedVolumesRequested, &docker, &F::setTickedVolumes);
    QObject::connect(page, &DockerPage::refreshRequested, &docker, &F::refresh);
    QObject::connect(page, &DockerPage::cleanUpDockerRequested, &docker, &F::cleanUp);

    // Docker is asked again when the page comes on screen and the last answer is stale.
    onAppearance(page, [&docker, clock] { docker.refreshIfStale(clock->now()); });

    // The signals report later changes, so the first values are pushed by hand, the inventory
    // last, once the note, history, busy state and ticks are in place.
    feedNote();
    feedCache();
    feedRelief();
    feedTicks();
    feedInventory();
    return page;
}

} // namespace korvane::desktop
