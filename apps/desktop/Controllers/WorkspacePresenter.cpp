/*
 * Turns scan events into what the workspace shows: a live status, a badge and a versioned snapshot
 * of the controller's data. ingest() sorts the events; progress goes through requestSnapshot(),
 * which spaces out publishing during a scan, while the start and the end of a scan publish at
 * once. At most one trailing timer is pending, and an immediate publish cancels it first.
 */
#include "Controllers/WorkspacePresenter.hpp"

#include "Controllers/ScanController.hpp"

#include <algorithm>

namespace korvane::desktop {

namespace ev = scan_events;

WorkspacePresenter::WorkspacePresenter(ScanController* scanController, UIRefreshThrottle throttle, std::shared_ptr<Clock> clock,
                                       std::shared_ptr<TimerFactory> timers, QObject* parent)
    : QObject(parent),
      scanController_(scanController),
      throttle_(std::move(throttle)),
      clock_(std::move(clock)),
      timers_(std::move(timers)),
      snapshot_(WorkspaceSnapshot::empty())
{
}

void WorkspacePresenter::ingest(const ScanEvent& event, const std::string& detail)
{
    std::visit(
        [&](const auto& happened) {
            using T = std::decay_t<decltype(happened)>;
            if constexpr (std::is_same_v<T, ev::Started>) {
                setStatus(LiveScanStatus{LiveScanStatus::Phase::discovering(0), detail, 0});
                cancelTrailingPublish();
                publishSnapshot();
            } else if constexpr (std::is_same_v<T, ev::Progressed>) {
                setStatus(LiveScanStatus::from(happened.progress, detail));
                requestSnapshot();
            } else if constexpr (std::is_same_v<T, ev::Completed> || std::is_same_v<T, ev::Cancelled> ||
                                 std::is_same_v<T, ev::Failed>) {
                setStatus(std::nullopt);
                publishBoundary();
            } else if constexpr (std::is_same_v<T, ev::BroadRoot>) {
                setStatus(LiveScanStatus{LiveScanStatus::Phase::discovering(0), detail, 0});
            } else if constexpr (std::is_same_v<T, ev::UsageRefreshed>) {
                requestSnapshot();
            } else if constexpr (std::is_same_v<T, ev::RootSelected>) {
                setBadge(0);
            }
        },
        event);
}

void WorkspacePresenter::publishBoundary()
{
    cancelTrailingPublish();
    publishSnapshot();
    // The badge keeps its value while the controller still reports a scan; without a controller it
    // is set from the last snapshot.
    if (!scanController_ || !scanController_->isScanning()) setBadge(snapshot_.totals.dormantReclaimableCount);
}

void WorkspacePresenter::setStatus(OptionalLiveScanStatus status)
{
    if (scanStatus_ == status) return;
    scanStatus_ = std::move(status);
    emit scanStatusChanged();
}

void WorkspacePresenter::setBadge(qint64 badge)
{
    if (sidebarBadge_ == badge) return;
    sidebarBadge_ = badge;
    emit sidebarBadgeChanged();
}

void WorkspacePresenter::cancelTrailingPublish()
{
    if (trailingPublish_) trailingPublish_->cancel();
    trailingPublish_.reset();
}

void WorkspacePresenter::requestSnapshot()
{
    const auto now = clock_->now();
    // Throttling applies only during a scan and after a first publish; otherwise the request
    // publishes at once.
    if (scanController_ && scanController_->isScanning() && throttle_.lastPublish) {
        const double elapsed = now.timeIntervalSince(*throttle_.lastPublish);
        if (elapsed < throttle_.interval) {
            // A pending timer is kept and not restarted, or a steady run of events would push the
            // publish back again and again.
            if (trailingPublish_ && trailingPublish_->isActive()) return;
            // Never longer than one interval, whatever the clock did.
            const double remainder = std::clamp(throttle_.interval - elapsed, 0.0, throttle_.interval);
            // With an interval of 1 s and 0.4 s elapsed the timer runs for 0.6 s. A clock set back
            // by 5 s would give 6 s, which is cut to 1 s.
            trailingPublish_ = timers_->singleShot(remainder, this, [this] {
                trailingPublish_.reset();
                publishSnapshot();
            });
            return;
        }
    }
    cancelTrailingPublish();
    publishSnapshot();
}

void WorkspacePresenter::publishSnapshot()
{
    // Set even when nothing turns out to have changed, so the interval counts from the last
    // attempt and not from the last visible change.
    throttle_.lastPublish = clock_->now();
    if (!scanController_) return;
    auto candidate = WorkspaceSnapshot::make(scanController_->projects(), scanController_->repositories(), scanController_->projectUsage(),
                                             scanController_->scanIssues());
    if (candidate == snapshot_) return;
    // The version goes up by one for each snapshot that replaces another; an equal candidate
    // leaves it alone.
    candidate.version = snapshot_.version + 1;
    snapshot_ = std::move(candidate);
    emit snapshotChanged();
}

} // namespace korvane::desktop
