#pragma once

#include "Controllers/ScanController.hpp"
#include "korvane/records/Cancellation.hpp"

#include <QThread>

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korvane::desktop::testing {

// A project record with the fields the scan workflow looks at.
inline records::ProjectRecord project(const std::string& id, const std::string& path,
                                     records::ProjectState state = records::ProjectState::active,
                                     std::uint64_t reclaimable = 0, std::uint64_t total = 0)
{
    records::ProjectRecord record;
    record.id = id;
    record.repositoryName = "repo";
    record.branchName = "main";
    record.path = records::FileURL::directory(path);
    record.state = state;
    record.reclaimableBytes = reclaimable;
    record.totalBytes = total ? total : reclaimable;
    return record;
}

inline scanner::ScanProgress progress(scanner::ScanProgress::Phase phase, std::int64_t discovered = 0,
                                      std::optional<records::ProjectRecord> latest = std::nullopt)
{
    scanner::ScanProgress report;
    report.phase = phase;
    report.discoveredRepositories = discovered;
    report.latestProject = std::move(latest);
    return report;
}

// Per-location work run on the pool, one script per call in call order: reports its progress,
// optionally waits for the test to release it (stopping with the cancellation error when the
// scan is stopped meanwhile), then returns its output or throws its error.
class FakeScanWork {
public:
    struct Script {
        std::vector<scanner::ScanProgress> reports;
        bool holds = false;
        // Goes on after being stopped, as an engine slow to notice would.
        bool ignoresCancellation = false;
        ScanWork::Output output;
        std::function<void()> fail;

        std::atomic<int> reported{0};
        std::atomic<bool> released{false};
        std::atomic<bool> finished{false};
        std::vector<scanner::ScanProgress> reportsAfterRelease;
    };

    // Scripts must all be added before the first scan starts.
    Script& add()
    {
        return scripts_.emplace_back();
    }

    ScanWork::Work work()
    {
        return [this](const records::FileURL& location, const ScanWork::CancellationQuery& isCancelled,
                      const ScanWork::ProgressSink& sink) {
            const auto index = next_.fetch_add(1);
            // Scans nobody scripted find nothing.
            if (index >= scripts_.size()) return ScanWork::Output{{location, {}, {}, {}, {}}, {}};
            auto& script = scripts_[index];
            for (const auto& report : script.reports) {
                sink(report);
                ++script.reported;
            }
            struct Done {
                Script& script;
                ~Done() { script.finished = true; }
            } done{script};
            if (script.holds) {
                while (!script.released) {
                    if (!script.ignoresCancellation && isCancelled()) throw records::CancellationError();
                    QThread::msleep(1);
                }
            }
            for (const auto& report : script.reportsAfterRelease) sink(report);
            if (script.fail) script.fail();
            return script.output;
        };
    }

    Script& operator[](std::size_t index) { return scripts_[index]; }
    std::size_t calls() const { return next_.load(); }
    // Only once no scan runs any more.
    void reset()
    {
        scripts_.clear();
        next_ = 0;
    }
    void releaseAll()
    {
        for (auto& script : scripts_) script.released = true;
    }

private:
    std::deque<Script> scripts_;
    std::atomic<std::size_t> next_{0};
};

inline ScanWork::Output output(const std::string& root, std::vector<records::ProjectRecord> projects,
                                         records::Date scannedAt = records::Date{1000},
                                         std::vector<records::RepositoryRecord> repositories = {},
                                         std::vector<records::ScanIssue> issues = {})
{
    ScanWork::Output out;
    out.result.root = records::FileURL::directory(root);
    out.result.scannedAt = scannedAt;
    out.result.projects = std::move(projects);
    out.result.repositories = std::move(repositories);
    out.result.issues = std::move(issues);
    return out;
}

} // namespace korvane::desktop::testing
