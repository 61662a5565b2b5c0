#pragma once

// The feature objects the window and its screens are built over, by reference; the model that owns
// them outlives every window.

#include <functional>
#include <memory>

class QObject;

namespace korvane::desktop {

class AppSettings;
class AppsFeature;
class AutopilotFeature;
class CareFeature;
class CleanupFeature;
class Clock;
class ComputerFeature;
class DevDataCleaningFeature;
class DeveloperDataFeature;
class DockerFeature;
class FeedbackFeature;
class MenuCommands;
class NavigationFeature;
class ReliefFeature;
class ScanFeature;
class TimerFactory;
class WakeFeature;
class WorkspaceFeature;

struct AppFeatures {
    AppSettings& settings;
    NavigationFeature& navigation;
    FeedbackFeature& feedback;
    ScanFeature& scan;
    WorkspaceFeature& workspace;
    WakeFeature& wake;
    CleanupFeature& cleanup;
    ReliefFeature& relief;
    DeveloperDataFeature& developerData;
    DockerFeature& docker;
    DevDataCleaningFeature& devDataCleaning;
    ComputerFeature& computer;
    AppsFeature& apps;
    CareFeature& care;
    AutopilotFeature& autopilot;
    // The menus' actions over the same model, for a window given none.
    std::function<MenuCommands*(QObject* parent)> makeCommands;
    // The model's time, which screens read relative dates against and time their texts by.
    std::shared_ptr<Clock> clock;
    std::shared_ptr<TimerFactory> timers;
};

} // namespace korvane::desktop
