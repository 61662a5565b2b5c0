#pragma once

#include "korvane/records/ProjectRecord.hpp"
#include "korvane/scanner/ScanProgress.hpp"

#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

namespace korvane::desktop {

// Set once by the main thread when a scan stops; polled by the engine's thread. Each scan has its own.
class ScanCancellationFlag {
public:
    void set();
    bool isSet() const;

private:
    mutable std::mutex lock_;
    bool flag_ = false;
};

// Carries a scan's progress from the engine's thread to the main thread: every report is
// recorded, and the main thread takes one batch of new projects and the latest report at a time.
class ScanProgressAccumulator {
public:
    struct Drain {
        // Queued since the previous drain, in report order.
        std::vector<records::ProjectRecord> projects;
        // The latest report, only when it is newer than what the caller has applied.
        std::optional<scanner::ScanProgress> progress;
        std::int64_t sequence = 0;
    };

    void record(const scanner::ScanProgress& progress);
    // `lastSequence` is the sequence the caller applied last (0 before the first batch).
    Drain drain(std::int64_t lastSequence);

private:
    struct State {
        std::vector<records::ProjectRecord> pendingProjects;
        // Survives a drain, so a project reported again unchanged is not queued twice.
        std::optional<records::ProjectRecord> lastRecordedProject;
        std::optional<scanner::ScanProgress> latest;
        std::int64_t sequence = 0;
    };

    std::mutex lock_;
    State state_;
};

} // namespace korvane::desktop
