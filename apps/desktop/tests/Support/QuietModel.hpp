#pragma once

// An application model for screen and road tests that reads nothing of the machine beyond the
// home it is given: no developer data to measure, a disk with room, no Docker, no terminal, no
// login item, no appearance change and a wake source of its own. Tests set what they need on top.
#include "App/AppModel.hpp"
#include "Services/FolderChooser.hpp"
#include "Services/SettingsStore.hpp"
#include "Support/FakeWakeSource.hpp"
#include "Support/ManualTime.hpp"
#include "Support/NoLoginItem.hpp"
#include "Support/RoomyDisk.hpp"

#include <QThreadPool>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvane::desktop::testing {

inline DeveloperDataController::Measuring nothingToMeasure()
{
    DeveloperDataController::Measuring measuring;
    measuring.detect = [] { return std::vector<DeveloperDataController::Job>{}; };
    measuring.measure = [](const DeveloperDataController::Job&, const auto&) -> devdata::DevDataMeasurement {
        throw std::runtime_error("nothing to measure");
    };
    measuring.remeasure = [](const devdata::DevDataTarget&) { return std::optional<devdata::DevDataMeasurement>(); };
    return measuring;
}

inline AppModel::Environment quietModelEnvironment(const std::string& home, QThreadPool* pool = nullptr)
{
    AppModel::Environment environment;
    environment.diskReader = roomyDisk();
    environment.developerDataMeasuring = nothingToMeasure();
    environment.defaults = std::make_shared<InMemorySettingsStore>();
    environment.home = records::FileURL::directory(home);
    environment.pool = pool;
    environment.wakeSource = std::make_shared<FakeWakeSource>();
    environment.folderChooser = std::make_shared<FakeFolderChooser>();
    environment.loginItem = std::make_shared<NoLoginItem>();
    environment.applyAppearance = [](AppSettings::Appearance) {};
    environment.terminalLookup = [](const std::string&) { return std::optional<std::string>(); };
    environment.dockerReader = [] { return std::optional<devdata::DockerInventory>(); };
    // The smart scan's first run waits for the test (smartScanTimers), never 15 real seconds.
    environment.computerOverview.timers = std::make_shared<ManualTimerFactory>(std::make_shared<ManualClock>());
    return environment;
}

// The timers the smart scan of a quiet model waits on; advancing them by
// ComputerOverviewController::smartScanFirstAfter runs its first scan.
inline std::shared_ptr<ManualTimerFactory> smartScanTimers(const AppModel::Environment& environment)
{
    return std::dynamic_pointer_cast<ManualTimerFactory>(environment.computerOverview.timers);
}

// Ends a window over a model in the order their work needs: the window first, then the model once a
// scan in flight has finished, then whatever the pool still runs.
template <class Window>
void endWindowOverModel(std::unique_ptr<Window>& window, std::unique_ptr<AppModel>& model, QThreadPool& pool)
{
    window.reset();
    if (model) {
        waitUntil([&] { return !model->scanController().isScanning(); }, 30'000);
        model.reset();
    }
    pool.waitForDone();
}

} // namespace korvane::desktop::testing
