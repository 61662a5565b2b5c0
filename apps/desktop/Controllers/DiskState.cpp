/*
 * Combines the disk figures of the scan controller, the watcher, the trends and the history behind
 * one change signal. A refresh rereads the volume and the watcher on the calling thread, then
 * leaves the Trash count to the pool. The count comes back to this object with a generation number
 * that decides whether it is kept.
 */
#include "Controllers/DiskState.hpp"

#include "Controllers/BackgroundWork.hpp"
#include "Controllers/DiskWatcher.hpp"
#include "Controllers/HistoryStore.hpp"
#include "Controllers/KorvaneTrash.hpp"
#include "Controllers/ScanController.hpp"
#include "Controllers/TrendsStore.hpp"

namespace korvane::desktop {

DiskState::DiskState(Sources sources, std::shared_ptr<Clock> clock, QThreadPool* pool, QObject* parent)
    : QObject(parent), sources_(sources), clock_(std::move(clock)), pool_(pool ? pool : QThreadPool::globalInstance())
{
    connect(&sources_.scan, &ScanController::volumeStorageChanged, this, &DiskState::changed);
    connect(&sources_.watcher, &DiskWatcher::storageChanged, this, &DiskState::changed);
}

const OptionalVolumeStorage& DiskState::volumeStorage() const { return sources_.scan.volumeStorage(); }

void DiskState::refresh(std::function<void()> done)
{
    sources_.scan.refreshVolumeStorage();
    sources_.watcher.sample();
    // Without a volume reading the trend gets no entry, rather than a false zero.
    if (const auto& storage = sources_.scan.volumeStorage())
        sources_.trends.recordFree(storage->availableBytes, clock_->now());
    recountTrash(std::move(done));
}

void DiskState::recountTrash(std::function<void()> done)
{
    // Recounts may overlap; a slower older one must not overwrite a newer figure.
    const auto generation = ++trashCountGeneration_;
    // The receipts are picked here, before the job is queued, so the worker reads its own list and
    // not the history store.
    runInBackground(
        pool_, this, [receipts = receiptsInTrash(sources_.history.receipts())] { return bytesStillInTrash(receipts); },
        [this, generation, done = std::move(done)](BackgroundOutcome<std::uint64_t> outcome) {
            // If count 2 ends before count 1, count 1 finds generation 2 and is dropped. A failed
            // count keeps the old figure.
            if (outcome.value && generation == trashCountGeneration_ && *outcome.value != trashedBytes_) {
                trashedBytes_ = *outcome.value;
                emit changed();
            }
            if (done) done();
        });
}

} // namespace korvane::desktop
