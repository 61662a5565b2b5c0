#pragma once

#include "Presentation/TrayPresentation.hpp"
#include "Presentation/ScanStatus.hpp"

#include <QAbstractButton>
#include <QLocale>
#include <QStringList>
#include <QSystemTrayIcon>
#include <QWidget>

#include <optional>

class QVBoxLayout;

namespace korvane::desktop {

class KVText;

// Everything the tray popup draws.
struct TrayState {
    records::Date now;
    // The watcher's reading, else the scan controller's.
    std::optional<VolumeStorage> storage;
    advisor::DiskLevel level = advisor::DiskLevel::ok;
    std::optional<advisor::BurnRate> burnRate;
    bool pinsFreeSpace = false;
    // The bytes of the whole-computer plan's default selection, and the ids of that selection:
    // Clean Up runs exactly these.
    std::uint64_t readyBytes = 0;
    std::vector<std::string> readyItemIDs;
    bool isMeasured = false;
    bool isMeasuring = false;
    // A cleanup, Put Back or free-space run is under way: Clean Up waits.
    bool isBusy = false;
    // The daily free-space series.
    std::vector<charts::TrendPoint> free;
    std::vector<ReliefSuggestion> reliefSuggestions;
    std::vector<CareInsight> insights;
    TrayPresentation::AutopilotInputs autopilot;
    std::optional<std::pair<std::uint64_t, records::Date>> lastAutoPrune;
    bool showsWorktrees = false;
    bool hasProjectsFolder = false;
    std::uint64_t worktreeBytes = 0;
    bool isScanning = false;
    std::optional<records::Date> lastScannedAt;
    // The project scan's progress, while one runs: a small ring in the header.
    std::optional<LiveScanStatus> scanStatus;
};

// The free-space ring of the popup: used, the ready part of it and free, the free bytes inside.
class FreeRing : public QWidget {
    Q_OBJECT

public:
    FreeRing(const VolumeStorage& storage, std::uint64_t readyBytes, const KVDynamicColor& color,
             QWidget* parent = nullptr);
    QSize sizeHint() const override { return {92, 92}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double used_;
    double ready_;
    KVDynamicColor color_;
};

// A quick-action tile: a symbol over a short title on a soft rounded fill.
class QuickAction : public QAbstractButton {
    Q_OBJECT

public:
    QuickAction(const TrayPresentation::Tile& tile, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {100, 58}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
};

// The popup of the tray icon, 360 points wide. It draws the state it is given and asks through
// its signals; the shell shows it from the tray icon or from its Window menu.
class TrayPopup : public QWidget {
    Q_OBJECT

public:
    TrayPopup(CareCalendar calendar, QLocale locale, QWidget* parent = nullptr);

    void setState(TrayState state);
    const TrayState& state() const { return state_; }

signals:
    // The ids of the default selection whose bytes the button shows.
    void cleanUpRequested(const QStringList& itemIDs);
    void freeSpaceRequested();
    void measureRequested();
    void openRequested();
    // True to pause Autopilot for an hour, false to resume it.
    void pauseRequested(bool pause);
    void insightRequested(const QString& id);
    void smartCareRequested();
    void scanRequested();
    void settingsRequested();
    void quitRequested();

private:
    void rebuild();
    QWidget* sparkline();
    void refreshSparklineHeader();

    CareCalendar calendar_;
    QLocale locale_;
    TrayState state_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    // The date under the pointer on the sparkline: view state kept across redraws.
    std::optional<records::Date> hovered_;
    std::vector<charts::TrendPoint> week_;
    KVText* sparklineReadout_ = nullptr;
};

// The tray icon: its picture follows the disk level and the pin, its tooltip the label's texts,
// and a click opens the popup beside it. Where no tray host runs, the shell opens `popup()`
// from its Window menu instead.
class TrayExtra : public QObject {
    Q_OBJECT

public:
    TrayExtra(CareCalendar calendar, QLocale locale, QObject* parent = nullptr);
    ~TrayExtra() override;

    static bool isAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }
    // The icon and tooltip follow at once; the popup is built from the state only while it shows,
    // and from the latest one when it opens.
    void setState(const TrayState& state);
    TrayPopup* popup() const { return popup_; }
    QSystemTrayIcon* trayIcon() const { return tray_; }
    // Shows the popup near `anchor` (global), kept on the screen.
    void showPopup(QPoint anchor);
    // The picture of the icon, for tests and for a Window-menu item.
    static QIcon iconFor(const TrayPresentation::Icon& look);

private:
    TrayPopup* popup_;
    QSystemTrayIcon* tray_;
    std::optional<TrayState> pending_;
};

} // namespace korvane::desktop
