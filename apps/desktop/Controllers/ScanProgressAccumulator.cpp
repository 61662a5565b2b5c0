/*
 * Passes scan progress between threads under one mutex: record numbers and keeps each report while
 * queuing changed projects, and drain swaps that queue out in constant time, so the recording
 * thread is held up only briefly.
 */
#include "Controllers/ScanProgressAccumulator.hpp"

#include <utility>

namespace korvane::desktop {

void ScanCancellationFlag::set()
{
    std::lock_guard guard(lock_);
    flag_ = true;
}

bool ScanCancellationFlag::isSet() const
{
    std::lock_guard guard(lock_);
    return flag_;
}

void ScanProgressAccumulator::record(const scanner::ScanProgress& progress)
{
    std::lock_guard guard(lock_);
    state_.sequence += 1;
    state_.latest = progress;
    if (progress.latestProject && progress.latestProject != state_.lastRecordedProject) {
        state_.pendingProjects.push_back(*progress.latestProject);
        state_.lastRecordedProject = progress.latestProject;
    }
}

ScanProgressAccumulator::Drain ScanProgressAccumulator::drain(std::int64_t lastSequence)
{
    Drain batch;
    {
        std::lock_guard guard(lock_);
        batch.projects.swap(state_.pendingProjects);
        // After three reports, a caller passing 2 gets the third, and one passing 3 gets none.
        if (state_.sequence > lastSequence) batch.progress = state_.latest;
        batch.sequence = state_.sequence;
    }
    return batch;
}

} // namespace korvane::desktop
