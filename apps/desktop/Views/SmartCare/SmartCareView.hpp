#pragma once

#include "Presentation/SmartCarePresentation.hpp"

#include <QLocale>
#include <QWidget>

class QVBoxLayout;

namespace korvane::desktop {

// Everything the Smart Care page draws, copied from the settings, the controllers and the stores.
struct SmartCareState {
    records::Date now;
    bool smartScan = false;
    std::optional<records::Date> nextSmartScanAt;
    bool isMeasuring = false;
    CareRecovery::Month month;
    std::optional<VolumeStorage> volume;
    std::vector<charts::TrendPoint> free;
    // Oldest first, the current week last.
    std::vector<CareRecovery::Week> weeks;
    SmartCarePresentation::RuleInputs rules;
    std::optional<records::Date> pausedUntil;
    // Already without the ones hidden this week.
    std::vector<CareInsight> insights;
    // A whole-computer measurement or a developer-data scan runs.
    bool isLooking = false;
};

// The week bars of the recovered-space card: the user's part below Autopilot's. Hovering picks
// the week the card's readout names.
class RecoveredWeeksChart : public QWidget {
    Q_OBJECT

public:
    RecoveredWeeksChart(std::vector<CareRecovery::Week> weeks, QLocale locale, QWidget* parent = nullptr);

    const std::optional<records::Date>& selected() const { return selected_; }
    void setSelected(std::optional<records::Date> selected);
    QSize sizeHint() const override { return {600, 170}; }

signals:
    void selectedChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QRectF plotRect() const;
    SmartCarePresentation::WeekAxis axis() const;

    std::vector<CareRecovery::Week> weeks_;
    QLocale locale_;
    std::optional<records::Date> selected_;
};

// The Smart Care page: the watch card, the month and disk tiles, recovered space per week, the
// Autopilot rules and what was noticed. It draws the state it is given and asks through signals.
class SmartCareView : public QWidget {
    Q_OBJECT

public:
    SmartCareView(CareCalendar calendar, QLocale locale, QWidget* parent = nullptr);

    void setState(SmartCareState state);
    const SmartCareState& state() const { return state_; }

signals:
    void turnOnSmartScanRequested();
    void ruleChangeRequested(int rule, bool isOn);
    void resumeAutopilotRequested();
    void insightActionRequested(const QString& id);
    void insightDismissRequested(const QString& id);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void build();
    void rebuild();
    // The least width of the Noticed card that shows every insight row without cutting it.
    int noticedNeed() const;
    void fitBottom();
    QWidget* watchCard();
    QWidget* weeksCard();
    QWidget* autopilotCard();
    QWidget* noticedCard();
    QWidget* pauseLine(const std::string& pause);
    void refreshReadout();

    CareCalendar calendar_;
    QLocale locale_;
    SmartCareState state_;
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    QWidget* bottom_ = nullptr;
    bool stackedBottom_ = false;
    // The week the weeks card's pointer rests on: view state kept across redraws.
    std::optional<records::Date> selectedWeek_;
    class KVText* readout_ = nullptr;
    class KVKeyedPart* watch_ = nullptr;
    class KVKeyedPart* weeks_ = nullptr;
    class KVKeyedPart* noticed_ = nullptr;
    class KVKeyedPart* pause_ = nullptr;
    class StatTile* month_ = nullptr;
    class StatTile* disk_ = nullptr;
    class KVList* rules_ = nullptr;
    // The parts of the watch card that follow the clock.
    class QWidget* watchRing_ = nullptr;
    class KVText* watchStatus_ = nullptr;
};

} // namespace korvane::desktop
