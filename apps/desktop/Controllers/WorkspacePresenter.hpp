#pragma once

#include "Controllers/ScanEvent.hpp"
#include "Presentation/ScanStatus.hpp"
#include "Presentation/WorkspaceSnapshot.hpp"
#include "Services/Clock.hpp"

#include <QObject>
#include <QPointer>

#include <memory>
#include <optional>
#include <string>

namespace korvane::desktop {

class ScanController;

// At most one publish per interval while a scan runs; `lastPublish` is the latest attempt.
struct UIRefreshThrottle {
    double interval = 0.5;
    std::optional<records::Date> lastPublish;
};

// Turns the scan controller's events into what the screens draw: the workspace snapshot, rebuilt
// at most once per throttle interval while scanning and at once when a scan starts and ends; the
// live scan status; and the Worktrees sidebar badge. Main thread only.
class WorkspacePresenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(korvane::desktop::WorkspaceSnapshot snapshot READ snapshot NOTIFY snapshotChanged)
    Q_PROPERTY(korvane::desktop::OptionalLiveScanStatus scanStatus READ scanStatus NOTIFY scanStatusChanged)
    Q_PROPERTY(qint64 sidebarBadge READ sidebarBadge NOTIFY sidebarBadgeChanged)

public:
    // `clock` measures elapsed time only (a steady clock in production).
    WorkspacePresenter(ScanController* scanController, UIRefreshThrottle throttle,
                       std::shared_ptr<Clock> clock = SteadyClock::shared(),
                       std::shared_ptr<TimerFactory> timers = QtTimerFactory::shared(), QObject* parent = nullptr);

    const WorkspaceSnapshot& snapshot() const { return snapshot_; }
    const OptionalLiveScanStatus& scanStatus() const { return scanStatus_; }
    qint64 sidebarBadge() const { return sidebarBadge_; }
    const UIRefreshThrottle& throttle() const { return throttle_; }

    // `detail` is the caller's current status line.
    void ingest(const ScanEvent& event, const std::string& detail);
    // Publishes at once and refreshes the badge when no scan runs.
    void publishBoundary();

signals:
    void snapshotChanged();
    void scanStatusChanged();
    void sidebarBadgeChanged();

private:
    void setStatus(OptionalLiveScanStatus status);
    void setBadge(qint64 badge);
    void requestSnapshot();
    void publishSnapshot();
    void cancelTrailingPublish();

    QPointer<ScanController> scanController_;
    UIRefreshThrottle throttle_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<TimerFactory> timers_;
    WorkspaceSnapshot snapshot_;
    OptionalLiveScanStatus scanStatus_;
    qint64 sidebarBadge_ = 0;
    std::unique_ptr<Timer> trailingPublish_;
};

} // namespace korvane::desktop
