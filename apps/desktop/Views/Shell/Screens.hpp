#pragma once

// Each screen's binding to the model: the page is built here, fed from the model's state and its
// requests sent to the model. Pages read state and call the model, nothing else.

#include <functional>

class QMainWindow;
class QWidget;

namespace korvane::desktop {

class AppModel;
class CareFeature;
class DeveloperDataFeature;
class ReliefFeature;
class ProjectsPage;

QWidget* makeMyComputerScreen(AppModel& model, QWidget* parent);
QWidget* makeSmartCareScreen(AppModel& model, QWidget* parent);
// The Projects page, which also shows the Worktrees table.
ProjectsPage* makeProjectsScreen(AppModel& model, QWidget* parent);
QWidget* makeDeveloperDataScreen(AppModel& model, QWidget* parent);
QWidget* makeDockerScreen(DeveloperDataFeature& docker, ReliefFeature& relief, CareFeature& care, QWidget* parent);
QWidget* makeAppsScreen(AppModel& model, QWidget* parent);
QWidget* makeActivityScreen(AppModel& model, QWidget* parent);

// What the window presents over its pages: sheets, the toast overlay, the tray extra.
// The cleanup review and results sheet and the cleanup toast.
void installCleanupPresentation(AppModel& model, QMainWindow& window);
// The wake sheet of a project.
void installWakePresentation(AppModel& model, QMainWindow& window);
// The developer-data clean sheet.
void installDeveloperDataPresentation(AppModel& model, QMainWindow& window);
// The Free Space Now sheet and the tray extra; the popup's Settings… calls `openSettings`.
void installCarePresentation(AppModel& model, QMainWindow& window, std::function<void()> openSettings);

} // namespace korvane::desktop
