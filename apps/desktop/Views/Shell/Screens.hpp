#pragma once

// Each screen's binding to the features it shows: the page is built here, fed from their state and
// its requests sent to them. Pages read state and call actions, nothing else.

#include <functional>
#include <memory>

class QMainWindow;
class QWidget;

namespace korvane::desktop {

class AppSettings;
class AppsFeature;
class AutopilotFeature;
class Clock;
struct AppFeatures;
class CareFeature;
class CleanupFeature;
class ComputerFeature;
class DevDataCleaningFeature;
class DeveloperDataFeature;
class DockerFeature;
class FeedbackFeature;
class NavigationFeature;
class ReliefFeature;
class ProjectsPage;
class ScanFeature;
class WakeFeature;
class WorkspaceFeature;

// `clock` is the model's: pages judge dates against it.
QWidget* makeMyComputerScreen(ComputerFeature& computer, ReliefFeature& relief, NavigationFeature& navigation,
                              CleanupFeature& cleanup, AppSettings& settings, std::shared_ptr<Clock> clock,
                              QWidget* parent);
QWidget* makeSmartCareScreen(CareFeature& care, AutopilotFeature& autopilot, ComputerFeature& computer,
                             ReliefFeature& relief, NavigationFeature& navigation, AppSettings& settings,
                             std::shared_ptr<Clock> clock, QWidget* parent);
// The Projects page, which also shows the Worktrees table.
ProjectsPage* makeProjectsScreen(NavigationFeature& navigation, ScanFeature& scan, WorkspaceFeature& workspace,
                                 QWidget* parent);
QWidget* makeDeveloperDataScreen(DeveloperDataFeature& devdata, CleanupFeature& cleanup, NavigationFeature& navigation,
                                 std::shared_ptr<Clock> clock, QWidget* parent);
QWidget* makeDockerScreen(DockerFeature& docker, ReliefFeature& relief, CareFeature& care, std::shared_ptr<Clock> clock,
                          QWidget* parent);
QWidget* makeAppsScreen(AppsFeature& apps, NavigationFeature& navigation, QWidget* parent);
QWidget* makeActivityScreen(NavigationFeature& navigation, WorkspaceFeature& workspace, CleanupFeature& cleanup,
                            std::shared_ptr<Clock> clock, QWidget* parent);

// What the window presents over its pages: sheets, the toast overlay, the tray extra.
// The cleanup review and results sheet and the cleanup toast.
void installCleanupBinding(const AppFeatures& features, QMainWindow& window);
// The wake sheet of a project.
void installWakeBinding(WakeFeature& wake, QMainWindow& window);
// The developer-data clean sheet.
void installDeveloperDataBinding(DevDataCleaningFeature& cleaning, QMainWindow& window);
// The Free Space Now sheet and the tray extra; the popup's Settings… calls `openSettings`.
void installCareBinding(const AppFeatures& features, QMainWindow& window, std::function<void()> openSettings);

} // namespace korvane::desktop
