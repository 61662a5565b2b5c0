#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>

#include "Models/KVViewMode.hpp"
#include "Presentation/DevDataCleaningPlan.hpp"
#include "Presentation/DevDataSelection.hpp"
#include "Services/Clock.hpp"
#include "Services/ItemRevealer.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace korvane::desktop {

class DevDataCleaningFeature;
class DeveloperDataController;
class ReliefFeature;
class ScanController;

// The Developer Data page: its measurements and choices, its clean as Free Space Now steps, and
// the review of one target on the clean sheet. Main thread only.
class DeveloperDataFeature final : public QObject {
    Q_OBJECT

public:
    struct Controllers {
        DeveloperDataController& developerData;
        ScanController& scanController;
    };
    struct Environment {
        std::shared_ptr<Clock> clock;
        std::shared_ptr<ItemRevealer> revealer;
    };
    // What lives in other areas of the application.
    struct Hooks {
        // Shows the Developer Data page.
        std::function<void()> showDeveloperDataPage;
        std::function<void(std::string message)> raiseAlert;
        // After a clean ran: the launcher badge follows what is left.
        std::function<void()> updateLauncherBadge;
    };

    struct Dependencies {
        Controllers controllers;
        ReliefFeature& relief;
        DevDataCleaningFeature& cleaning;
        Environment environment;
        Hooks hooks;
    };

    explicit DeveloperDataFeature(Dependencies dependencies, QObject* parent = nullptr);

    // Shows the Developer Data page with one target selected.
    void openDeveloperData(const std::string& target);
    // Opens the clean sheet's session for `plan`, in review with the in-use check's reason;
    // ignored while a session runs.
    void reviewDeveloperDataCleanup(const DevDataCleaningPlan& plan);
    // The same for one measured target at `level`, planned now; nothing when the target is not measured
    // or has nothing to clean at that level.
    void reviewDeveloperDataCleanup(const std::string& targetID, devdata::DevDataCleanLevel level);
    // Whether the clean sheet's cleaning runs now.
    bool isCleaning() const;
    // The Developer Data page's Clean: the ticked targets at their keep-what's-in-use level as one
    // Free Space Now run, the user's ticks cleared once it ran. Nothing when no step results; a run
    // refused because one is busy says so and keeps the ticks.
    void cleanDeveloperData(const std::set<std::string>& ids);
    // Shows the items selected in the file manager, in one window.
    void showInFileManager(const std::vector<std::string>& paths);

    // What the Developer Data page shows, as the developer-data controller keeps it; any change
    // of it is one `readingsChanged`.
    DeveloperDataReadings readings() const;
    void setSelection(OptionalTargetID id);
    void setCleanChoice(OptionalTargetIDs choice);
    void setViewMode(KVViewMode mode);
    void refresh();
    void refreshIfStale(records::Date now);
    // Whether a Free Space Now run is on, which the page's Clean waits for.
    bool isReliefBusy() const;

signals:
    void readingsChanged();
    void reliefBusyChanged();

private:
    DeveloperDataController& developerData_;
    ScanController& scanController_;
    ReliefFeature& relief_;
    DevDataCleaningFeature& cleaning_;
    Environment environment_;
    Hooks hooks_;
};

} // namespace korvane::desktop
