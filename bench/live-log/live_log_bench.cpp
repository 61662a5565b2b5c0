// The longest wait of the main thread while a flooding tool's output streams into the clean
// sheet's live log: a real tool run (sh) through the session and the runner, the sheet shown, and
// a zero-interval timer as the heartbeat. Prints one line per flood:
//   <flood>: longest stall <ms> ms, ended in <s> s
// Usage: korvane_live_log_bench [flood name ...]   (no names: every flood)
#include "Controllers/DevDataCleaningSession.hpp"
#include "Controllers/HistoryStore.hpp"
#include "Views/DeveloperData/DevDataCleanSheet.hpp"
#include "Support/ToolFloods.hpp"

#include "korvane/devdata/ProcRunningProcesses.hpp"
#include "korvane/devdata/ToolCommandRunner.hpp"

#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

using namespace korvane;
using namespace korvane::desktop;

namespace {

using korvane::desktop::testing::ToolFlood;

// The floods of the stall test, and a tool's gigabyte of ordinary lines.
std::vector<ToolFlood> floods()
{
    const auto& shared = korvane::desktop::testing::toolFloods;
    std::vector<ToolFlood> all(std::begin(shared), std::end(shared));
    all.push_back({"1 GB of short lines",
                   "yes 'npm http fetch GET 200 https://registry.npmjs.org/left-pad 12ms' | head -c 1000000000"});
    return all;
}

DevDataCleaningPlan planFor(const ToolFlood& flood)
{
    DevDataCleaningPlan plan;
    plan.receiptID = "flood";
    plan.name = "flood";
    plan.title = "Clean the flood";
    plan.commands = {{"sh", {"-c", flood.script}}};
    plan.whySafe = "It is a benchmark.";
    plan.guardNames = {"flood-bench-nothing-runs-by-this-name"};
    plan.freed = devdata::DevDataCleaner::FreedMeasure::perCommand({0});
    return plan;
}

void measure(const ToolFlood& flood, HistoryStore& history)
{
    const auto plan = planFor(flood);
    DevDataCleaningSession::Environment environment;
    environment.makeCleaner = [](DevDataCleaningSession::StopTest isStopped) {
        auto run = [isStopped](const devdata::ToolCommand& command, const devdata::OutputSink& sink) {
            return devdata::ToolCommandRunner::runBlocking(command, "/usr/bin:/bin", 600, 1 << 20, sink,
                                                           std::chrono::milliseconds(500), isStopped);
        };
        return devdata::DevDataCleaner(devdata::InUseGuard(std::make_shared<devdata::ProcRunningProcesses>()), run);
    };
    environment.history = &history;
    DevDataCleaningSession session(plan, std::nullopt, environment);
    DevDataCleanSheet sheet(plan);
    QObject::connect(&session, &DevDataCleaningSession::stateChanged, &sheet, [&] {
        sheet.setLog(session.log());
        sheet.setState(session.state());
    });
    QObject::connect(&session, &DevDataCleaningSession::logChanged, &sheet, [&] { sheet.setLog(session.log()); });
    sheet.resize(600, 500);
    sheet.show();

    korvane::desktop::testing::StallMeter meter;
    QElapsedTimer total;
    total.start();
    if (!session.run()) {
        std::printf("%s: did not start\n", flood.name);
        return;
    }
    meter.start();
    while (!session.state().isFinal() || !sheet.isLogShown()) QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    meter.stop();
    std::printf("%s: longest stall %lld ms, ended in %.2f s\n", flood.name, meter.longestMs(), total.elapsed() / 1000.0);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? "offscreen" : qgetenv("QT_QPA_PLATFORM"));
    // A history and a runtime folder of the run's own, gone when it ends.
    char pattern[] = "/tmp/korvane-live-log-XXXXXX";
    const char* folder = ::mkdtemp(pattern);
    if (!folder) return 1;
    const std::string root = folder;
    std::filesystem::create_directories(root + "/share");
    ::setenv("XDG_DATA_HOME", (root + "/share").c_str(), 1);
    ::setenv("XDG_RUNTIME_DIR", root.c_str(), 1);
    QApplication application(argc, argv);
    std::vector<std::string> wanted(argv + 1, argv + argc);
    {
        HistoryStore history(nullptr, HistoryStore::Opener{}, false);
        for (const auto& flood : floods())
            if (wanted.empty() || std::find(wanted.begin(), wanted.end(), flood.name) != wanted.end())
                measure(flood, history);
    }
    std::filesystem::remove_all(root);
    return 0;
}
