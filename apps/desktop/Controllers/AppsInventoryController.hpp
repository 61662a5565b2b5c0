#pragma once

#include <QObject>
#include <QThreadPool>

#include "Presentation/AppsFilter.hpp"
#include "Presentation/ComputerPaths.hpp"
#include "Presentation/ComputerReadings.hpp"

#include <korvane/devdata/AppInventory.hpp>
#include <korvane/devdata/RunningProcess.hpp>
#include <korvane/records/FileURL.hpp>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace korvane::desktop {

// The applications of the Apps screen: the inventory read in the background, which of them run, the
// user's ticks and a request from another page; moving applications, their leftovers and installers to
// the Trash. Main thread only.
class AppsInventoryController final : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::OptionalAppInventory inventory READ inventory NOTIFY inventoryChanged)
    Q_PROPERTY(bool isReadingApps READ isReadingApps NOTIFY isReadingAppsChanged)
    Q_PROPERTY(korvane::desktop::PathSet runningApps READ runningApps NOTIFY runningAppsChanged)
    Q_PROPERTY(korvane::desktop::AppsFilter appsFilter READ appsFilter WRITE setAppsFilter NOTIFY appsFilterChanged)
    Q_PROPERTY(korvane::desktop::PathSet appSelection READ appSelection WRITE setAppSelection NOTIFY appSelectionChanged)

public:
    // Reads the applications; a cancelled read may stop early.
    using AppScanner = std::function<devdata::AppInventory(const FileURLs& allowed, const std::function<bool()>& isCancelled)>;
    // Moves one item to the Trash; throws with a sentence for the user.
    using Trasher = std::function<void(const records::FileURL&)>;
    // The distribution package that owns a path, when one does.
    using PackageOwner = std::function<std::optional<std::string>(const std::string& path)>;

    // Every service is given: the whole-computer controller fills in its defaults.
    struct Services {
        AppScanner appScanner;
        std::shared_ptr<const devdata::RunningProcessSource> processes;
        Trasher trash;
        PackageOwner packageOwner;
        ComputerPaths paths;
        QThreadPool* pool = nullptr;
    };

    // Texts of items that stay where they are.
    static constexpr const char* openText = "It's open. Quit it first.";
    static constexpr const char* processesUnknownText = "Korvane couldn't check which apps are running, so it won't change anything.";
    static constexpr const char* notOwnText = "Korvane only moves apps you installed yourself, their data and installers.";
    static constexpr const char* otherUserText = "It belongs to another user, so Korvane leaves it where it is.";
    static constexpr const char* goneText = "It's no longer there.";
    static constexpr const char* packageManagedText = "Your package manager installed it. Remove it with: ";
    static constexpr const char* packageManagedWithoutCommandText = "Your package manager installed it, so remove it there.";

    // Starts no work.
    explicit AppsInventoryController(Services services, QObject* parent = nullptr);
    ~AppsInventoryController() override;

    // The home folder's applications, leftovers and installers, outside the folders kept private.
    static AppScanner defaultAppScanner();

    // A new application read, replacing one under way.
    void refresh();
    void refreshRunningApps();

    struct TrashOutcome {
        FileURLs moved;
        std::vector<std::pair<records::FileURL, std::string>> failed;
        bool operator==(const TrashOutcome&) const = default;
    };
    // Moves each location to the Trash in turn, in the background, and hands both lists to `done` on the
    // main thread. Only what the user installed or keeps is moved; a package manager's install is refused
    // with its remove command, a running application with openText.
    void moveToTrash(FileURLs locations, std::function<void(TrashOutcome)> done);
    // Drops the moved items from the inventory and the selection at once.
    void forget(const FileURLs& locations);

    const OptionalAppInventory& inventory() const { return inventory_; }
    bool isReadingApps() const { return isReadingApps_; }
    const PathSet& runningApps() const { return runningApps_; }
    const AppsFilter& appsFilter() const { return appsFilter_; }
    const PathSet& appSelection() const { return appSelection_; }

    void setAppsFilter(const AppsFilter& filter);
    void setAppSelection(const PathSet& selection);
    // The folders the user chose to scan, which the read may enter though they are kept private.
    void setAllowedLocations(const FileURLs& locations) { allowedLocations_ = locations; }
signals:
    // After every application read that ends, with what it read.
    void appsRead(const korvane::devdata::AppInventory& inventory);
    void inventoryChanged();
    void isReadingAppsChanged();
    void runningAppsChanged();
    void appsFilterChanged();
    void appSelectionChanged();

private:
    struct TrashRun;
    using Flag = std::shared_ptr<std::atomic<bool>>;

    void setInventory(OptionalAppInventory inventory);
    void setIsReadingApps(bool value);
    void setRunningApps(PathSet apps);
    void updateRunningApps();
    void trashNext(const std::shared_ptr<TrashRun>& run);

    Services services_;
    OptionalAppInventory inventory_;
    bool isReadingApps_ = false;
    PathSet runningApps_;
    // Standardized executables of the user's processes at the last reading; none when /proc was unreadable.
    std::optional<std::vector<std::string>> executables_;
    AppsFilter appsFilter_;
    PathSet appSelection_;
    FileURLs allowedLocations_;

    std::uint64_t generation_ = 0;
    // Set to stop a read that a newer one replaced, so it does not run on to its end.
    Flag cancelled_;
};

} // namespace korvane::desktop
