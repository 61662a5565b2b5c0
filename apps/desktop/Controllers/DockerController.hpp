#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>
#include <QThreadPool>

#include "Services/Clock.hpp"

#include "korvane/devdata/DockerInventory.hpp"
#include "korvane/records/Date.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

namespace korvane::desktop {

// Property types, named so moc can read them.
using OptionalDockerInventory = std::optional<devdata::DockerInventory>;
using OptionalBool = std::optional<bool>;
using OptionalDate = std::optional<records::Date>;
using StringSet = std::set<std::string>;

// The application's picture of Docker: the last inventory the docker command gave, whether
// Docker answered at all, and the Docker screen's unticked safe rows and ticked volumes. One
// read at a time, off the main thread; every property notifies only on a real change.
class DockerController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::OptionalDockerInventory inventory READ inventory NOTIFY inventoryChanged)
    Q_PROPERTY(korvane::desktop::OptionalBool isAvailable READ isAvailable NOTIFY isAvailableChanged)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY isLoadingChanged)
    Q_PROPERTY(korvane::desktop::OptionalDate lastLoadedAt READ lastLoadedAt NOTIFY lastLoadedAtChanged)
    Q_PROPERTY(korvane::desktop::StringSet deselected READ deselected WRITE setDeselected NOTIFY deselectedChanged)
    Q_PROPERTY(korvane::desktop::StringSet tickedVolumes READ tickedVolumes WRITE setTickedVolumes NOTIFY
                   tickedVolumesChanged)

public:
    // Runs on a pool thread; nothing when Docker is missing, fails or times out. A reader that
    // throws gave no inventory either, and its message says why.
    using Reader = std::function<std::optional<devdata::DockerInventory>()>;

    struct Environment {
        Reader reader = defaultReader();
        std::shared_ptr<Clock> clock = SystemClock::shared();
        QThreadPool* pool = QThreadPool::globalInstance();
    };

    // A read within this many seconds of the last one that gave an inventory is fresh.
    static constexpr double staleSeconds = 120;
    static constexpr double readTimeout = 90;
    static constexpr int readOutputLimit = 64 * 1024 * 1024;

    explicit DockerController(Environment environment, QObject* parent = nullptr);
    ~DockerController() override;

    // The docker command through the tool PATH, 90 s and 64 MiB per command. An answer Korvane
    // can't read throws, with the sentence that says so.
    static Reader defaultReader();

    const OptionalDockerInventory& inventory() const { return inventory_; }
    OptionalBool isAvailable() const { return isAvailable_; }
    bool isLoading() const { return isLoading_; }
    OptionalDate lastLoadedAt() const { return lastLoadedAt_; }
    const StringSet& deselected() const { return deselected_; }
    const StringSet& tickedVolumes() const { return tickedVolumes_; }
    // Why the last read gave no inventory, when the reader said.
    const std::optional<std::string>& unreadableReason() const { return unreadableReason_; }

    void setDeselected(StringSet ids);
    void setTickedVolumes(StringSet names);

    // Before Korvane removes images: the image layers the engine holds now are remembered, so
    // that once their images are gone the inventory marks what stayed behind as build cache
    // (BuildCache::ofRemovedImages), on this read and every later one while the records last.
    void rememberImageLayers();

    // Called after each read that gave an inventory, equal to the last one or not.
    std::function<void(const devdata::DockerInventory&)> onLoaded;

    // Starts a read unless one is under way (a second call is dropped, not queued).
    void refresh();
    // Starts a read unless the last one gave an inventory less than 120 s before `now`.
    void refreshIfStale(records::Date now);

signals:
    void inventoryChanged();
    void isAvailableChanged();
    void isLoadingChanged();
    void lastLoadedAtChanged();
    void deselectedChanged();
    void tickedVolumesChanged();

private:
    template <class T>
    void assign(T& field, T value, void (DockerController::*changed)());
    void finishRead(std::optional<devdata::DockerInventory> inventory, std::optional<std::string> reason);

    Environment environment_;
    OptionalDockerInventory inventory_;
    OptionalBool isAvailable_;
    bool isLoading_ = false;
    OptionalDate lastLoadedAt_;
    StringSet deselected_;
    StringSet tickedVolumes_;
    std::optional<std::string> unreadableReason_;
    // Build-cache ids that were layers of images when Korvane went to remove them.
    StringSet removedImageLayers_;
};

} // namespace korvane::desktop
