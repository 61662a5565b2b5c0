#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QObject>
#include <QThreadPool>

#include "Presentation/ScanReadings.hpp"
#include "Services/Clock.hpp"

#include <cstdint>
#include <functional>
#include <memory>

namespace korvane::desktop {

class DiskWatcher;
class HistoryStore;
class ScanController;
class TrendsStore;

// What Korvane knows of the disk right now: the volume's reading (the scan controller keeps it),
// the disk watcher's input, the free-space trend and the bytes of Korvane's items still in the
// Trash. Whatever changes the disk asks it to refresh; whoever shows the disk listens to `changed`.
// Main thread only; the Trash is counted on the pool.
class DiskState final : public QObject {
    Q_OBJECT
    Q_PROPERTY(quint64 trashedBytes READ trashedBytes NOTIFY changed)

public:
    struct Sources {
        ScanController& scan;
        DiskWatcher& watcher;
        TrendsStore& trends;
        HistoryStore& history;
    };

    DiskState(Sources sources, std::shared_ptr<Clock> clock, QThreadPool* pool, QObject* parent = nullptr);

    // Reads the volume and the disk watcher again, records the free space in its trend and
    // recounts the Trash; `done` once the count is in.
    void refresh(std::function<void()> done = {});
    // Counts the bytes of Korvane's items still in the Trash, off the main thread; `done` once the
    // count is in. Of overlapping counts only the newest is kept.
    void recountTrash(std::function<void()> done = {});

    const OptionalVolumeStorage& volumeStorage() const;
    std::uint64_t trashedBytes() const { return trashedBytes_; }

signals:
    // The volume's reading, the watcher's or the Trash count changed.
    void changed();

private:
    Sources sources_;
    std::shared_ptr<Clock> clock_;
    QThreadPool* pool_;
    std::uint64_t trashedBytes_ = 0;
    std::uint64_t trashCountGeneration_ = 0;
};

} // namespace korvane::desktop
