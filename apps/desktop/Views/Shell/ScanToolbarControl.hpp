#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QTimer>
#include <QWidget>

#include "Presentation/ScanStatus.hpp"

#include "Models/DisplayFunctions.hpp"


#include <optional>

class QLabel;
class QToolButton;

namespace korvane::desktop {

class ScanFeature;
class WorkspaceFeature;
class ScanProgressRing;

// The toolbar's scan control: the Scan button while idle, the progress capsule and a cancel
// button while a scan runs, and a checkmark on the button for a moment after a scan finished.
class ScanToolbarControl : public QWidget {
    Q_OBJECT

public:
    ScanToolbarControl(ScanFeature& scan, WorkspaceFeature& workspace, QWidget* parent = nullptr);

    // How long the checkmark stays after a finished scan.
    static constexpr int doneMilliseconds = 1400;

    // The ring's fraction: none while discovering or when nothing is counted yet, capped at 1.
    static std::optional<double> ringFraction(const LiveScanStatus::Phase& phase);

    bool showsDone() const { return showsDone_; }
    QToolButton* scanButton() const { return scanButton_; }
    QToolButton* cancelButton() const { return cancelButton_; }
    QWidget* capsule() const { return capsule_; }
    ScanProgressRing* ring() const { return ring_; }
    QLabel* statusLabel() const { return label_; }

private:
    void refresh();
    void refreshScanButton();
    void lastScannedChanged();

    ScanFeature& scan_;
    WorkspaceFeature& workspace_;
    QToolButton* scanButton_;
    QWidget* capsule_;
    ScanProgressRing* ring_;
    QLabel* label_;
    QToolButton* cancelButton_;
    bool showsDone_ = false;
    std::optional<records::Date> lastScannedAt_;
    QTimer doneTimer_;
};

} // namespace korvane::desktop
