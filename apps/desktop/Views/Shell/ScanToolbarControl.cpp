/*
 * Shows the scan button while the workspace has no scan status, and a progress capsule with a
 * cancel button while it has one. Clicks go straight to the scan feature, and what is shown
 * changes only through signals: the status signal swaps the widgets, the root signal updates the
 * button, and a newer last-scanned date brings up the checkmark. That checkmark waits for a queued
 * check and is taken down by a one-shot timer, and both end in refreshScanButton.
 */
#include "Views/Shell/ScanToolbarControl.hpp"

#include "App/ScanFeature.hpp"
#include "App/WorkspaceFeature.hpp"
#include "Views/Cleanup/FormParts.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/ScanProgressRing.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

#include <algorithm>

namespace korvane::desktop {

// Empty means there is no share to show. With 30 of 120 measured the ring gets 0.25, and with 130
// of 120 it gets 1.0.
std::optional<double> ScanToolbarControl::ringFraction(const LiveScanStatus::Phase& phase)
{
    using Kind = LiveScanStatus::Phase::Kind;
    switch (phase.kind) {
    case Kind::discovering: return std::nullopt;
    case Kind::measuring:
        // Returning here also keeps the division below from running with a total of zero.
        if (phase.total < 1) return std::nullopt;
        return std::min(1.0, static_cast<double>(phase.done) / static_cast<double>(phase.total));
    case Kind::finishing: return 1.0;
    }
    return std::nullopt;
}

// lastScannedAt_ starts with the date the feature already has, so a scan finished before this
// control existed doesn't bring up the checkmark.
ScanToolbarControl::ScanToolbarControl(ScanFeature& scan, WorkspaceFeature& workspace, QWidget* parent)
    : QWidget(parent), scan_(scan), workspace_(workspace), lastScannedAt_(scan.lastScannedAt())
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);

    scanButton_ = new QToolButton(this);
    scanButton_->setObjectName(QStringLiteral("toolbar-scan"));
    scanButton_->setText(QStringLiteral("Scan"));
    scanButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    connect(scanButton_, &QToolButton::clicked, this, [this] { scan_.scan(); });
    layout->addWidget(scanButton_);

    capsule_ = new QWidget(this);
    capsule_->setObjectName(QStringLiteral("toolbar-scan-progress"));
    capsule_->setAccessibleName(QStringLiteral("Scanning"));
    auto* capsuleLayout = new QHBoxLayout(capsule_);
    capsuleLayout->setContentsMargins(12, 6, 12, 6);
    capsuleLayout->setSpacing(8);
    ring_ = new ScanProgressRing(std::nullopt, 16, 2.5, capsule_);
    label_ = new QLabel(capsule_);
    label_->setFont(kvSystemFont(KVTextStyle::callout, QFont::Medium));
    capsuleLayout->addWidget(ring_);
    capsuleLayout->addWidget(label_);
    layout->addWidget(capsule_);

    cancelButton_ = new QToolButton(this);
    cancelButton_->setObjectName(QStringLiteral("toolbar-cancel-scan"));
    cancelButton_->setIcon(symbolIcon(QStringLiteral("xmark")));
    cancelButton_->setFixedSize(30, 30);
    cancelButton_->setAutoRaise(true);
    cancelButton_->setAccessibleName(QStringLiteral("Cancel Scan"));
    cancelButton_->setToolTip(QStringLiteral("Stop scanning and show the previous results (Ctrl+.)"));
    connect(cancelButton_, &QToolButton::clicked, this, [this] { scan_.cancelScan(); });
    layout->addWidget(cancelButton_);

    // Starting a running timer restarts it, so a second scan that finishes while the checkmark
    // shows gives it the full time again.
    doneTimer_.setSingleShot(true);
    doneTimer_.setInterval(doneMilliseconds);
    connect(&doneTimer_, &QTimer::timeout, this, [this] {
        showsDone_ = false;
        refreshScanButton();
    });

    // Connected once all the widgets exist, because the refresh methods use them without a null
    // check.
    connect(&workspace, &WorkspaceFeature::scanStatusChanged, this, &ScanToolbarControl::refresh);
    connect(&scan, &ScanFeature::rootChanged, this, &ScanToolbarControl::refreshScanButton);
    connect(&scan, &ScanFeature::lastScannedAtChanged, this, &ScanToolbarControl::lastScannedChanged);
    refresh();
}

void ScanToolbarControl::lastScannedChanged()
{
    const auto old = lastScannedAt_;
    const auto now = scan_.lastScannedAt();
    // Stored before the early returns, so the next change is compared with the latest date even
    // when this one shows nothing. A cleared date is stored too, and the one after it is compared
    // with a default Date.
    lastScannedAt_ = now;
    if (!now) return;
    // Cancelling shows the previous results again with their own date, which never moves forward.
    if (!(*now > old.value_or(records::Date{}))) return;
    // The scan ends by setting the date and then clearing the scanning flag: judge once both are in.
    QMetaObject::invokeMethod(
        this,
        [this] {
            // A scan still running by now owns the control, so no checkmark is set for the earlier
            // one.
            if (scan_.isScanning()) return;
            showsDone_ = true;
            doneTimer_.start();
            refreshScanButton();
        },
        Qt::QueuedConnection);
}

// Reads showsDone_ and the root afresh, so it can be called at any time and in any order. Without
// a root the button is disabled and its tooltip names a general folder.
void ScanToolbarControl::refreshScanButton()
{
    const auto& root = scan_.root();
    scanButton_->setIcon(symbolIcon(showsDone_ ? QStringLiteral("checkmark") : QStringLiteral("arrow.clockwise")));
    scanButton_->setEnabled(root.has_value());
    const QString folder = root ? QString::fromStdString(root->lastPathComponent()) : QStringLiteral("the chosen folder");
    scanButton_->setToolTip(QStringLiteral("Scan %1 again (Ctrl+R)").arg(folder));
}

void ScanToolbarControl::refresh()
{
    const auto& status = workspace_.scanStatus();
    scanButton_->setVisible(!status);
    capsule_->setVisible(status.has_value());
    cancelButton_->setVisible(status.has_value());
    // Without a status the ring and texts keep their last values, which don't show because the
    // capsule is hidden.
    if (status) {
        ring_->setFraction(ringFraction(status->phase));
        label_->setText(QString::fromStdString(status->shortLabel()));
        const QString detail = QString::fromStdString(status->detail);
        capsule_->setToolTip(detail);
        capsule_->setAccessibleDescription(detail);
    }
    refreshScanButton();
}

} // namespace korvane::desktop
