#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>

#include "Services/Clock.hpp"

#include "korvane/devdata/DockerInventory.hpp"
#include "korvane/records/Date.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace korvane::desktop {

class DeveloperDataController;
class DockerController;
class ReliefFeature;
class ScanController;

// The Docker page: the engine's inventory and its lanes' ticks, and the clean-up of the ticked
// build cache, images and volumes as Free Space Now steps. Main thread only.
class DockerFeature final : public QObject {
    Q_OBJECT

public:
    struct Controllers {
        DockerController& docker;
        DeveloperDataController& developerData;
        ScanController& scanController;
    };
    // What lives in other areas of the application.
    struct Hooks {
        std::function<void(std::string message)> raiseAlert;
        // After a clean-up ran: the launcher badge follows what is left.
        std::function<void()> updateLauncherBadge;
    };

    struct Dependencies {
        Controllers controllers;
        ReliefFeature& relief;
        std::shared_ptr<Clock> clock;
        Hooks hooks;
    };

    explicit DockerFeature(Dependencies dependencies, QObject* parent = nullptr);

    // What the page shows, as the Docker controller keeps it.
    const std::optional<devdata::DockerInventory>& inventory() const;
    std::optional<bool> isAvailable() const;
    bool isLoading() const;
    const std::set<std::string>& deselected() const;
    void setDeselected(std::set<std::string> ids);
    const std::set<std::string>& tickedVolumes() const;
    void setTickedVolumes(std::set<std::string> names);
    void refresh();
    void refreshIfStale(records::Date now);
    // Why Docker did not answer: as the developer-data scan put it on the Docker engine target (a
    // socket that refuses this user says how to get in), else the reader's own reason.
    std::optional<std::string> engineNote() const;
    // The ticked build cache (entries unused for a week), the cache removed images left, images
    // and volumes as up to four steps of a Free Space Now run. A run refused because one is busy
    // says so and keeps the ticks.
    void cleanUp(const std::set<std::string>& imageIDs, bool buildCache, const std::set<std::string>& volumeNames,
                 bool cacheOfRemovedImages = false);

signals:
    void inventoryChanged();
    void isAvailableChanged();
    void isLoadingChanged();
    void deselectedChanged();
    void tickedVolumesChanged();
    // The engine note may have changed.
    void engineNoteChanged();

private:
    DockerController& docker_;
    DeveloperDataController& developerData_;
    ScanController& scanController_;
    ReliefFeature& relief_;
    std::shared_ptr<Clock> clock_;
    Hooks hooks_;
};

} // namespace korvane::desktop
