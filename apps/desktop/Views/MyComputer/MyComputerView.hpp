#pragma once

#include <QWidget>

#include "Models/KVViewMode.hpp"
#include "Models/VolumeStorage.hpp"
#include "Presentation/ComputerPaths.hpp"
#include "Presentation/DiskBreakdown.hpp"
#include "Presentation/ComputerPlan.hpp"
#include "Presentation/MyComputerPresentation.hpp"

#include <korvane/charts/TrendLayout.hpp>

#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace korvane::desktop {

class KVActionBar;
class KVViewModePicker;
class KVButton;
class StatusPill;

// Everything the My Computer screen shows, as the app model hands it over.
struct MyComputerInputs {
    ComputerPlan plan{};
    std::set<std::string> selection{};
    std::vector<devdata::DevDataMeasurement> measurements{};
    std::optional<VolumeStorage> volume{};
    std::optional<DiskBreakdown> breakdown{};
    std::optional<devdata::DiskMap> map{};
    std::optional<devdata::AppInventory> inventory{};
    std::optional<devdata::DiskMapProgress> progress{};
    bool isScanning = false;
    bool isMeasuringDeveloperData = false;
    bool isCleanUpRunning = false;
    bool smartScan = true;
    std::optional<records::Date> lastScannedAt{};
    std::vector<charts::TrendPoint> freeSeries{};
    std::vector<charts::TrendMarker> markers{};
    std::optional<double> warningLevel{};
    ComputerPaths paths{};
    bool hasHomebrew = false;
    bool hasFullDiskAccess = true;
};

// The My Computer screen: the disk card, the free-space history and the plan cards in map mode, the plan's
// tiers and the folder map in list mode, a Clean Up bar. It draws what it is given and says what the user asks.
class MyComputerView final : public QWidget {
    Q_OBJECT

public:
    explicit MyComputerView(KVViewMode mode = KVViewMode::map, QWidget* parent = nullptr);

    void setInputs(MyComputerInputs inputs);
    const MyComputerInputs& inputs() const { return inputs_; }
    KVViewMode mode() const { return mode_; }
    // The stored form of the mode, under MyComputer::modeKey.
    QString modeRawValue() const;
    void setMode(KVViewMode mode);
    void setNow(std::function<records::Date()> now);

    KVActionBar* actionBar() const { return bar_; }
    bool refreshesPillEachMinute() const;
    // Whether the free-space-now sheet is shown, and whether a Clean Up left the idle projects' review
    // pending: when the sheet closes with it pending, the review is asked for a moment later.
    void setReliefPresented(bool presented, bool pendingProjectReview);

signals:
    void modeChanged(korvane::desktop::KVViewMode mode);
    void smartCareRequested();
    void measureAgainRequested();
    // Clean Up, after the confirmation when it moves applications or their data.
    void cleanUpRequested();
    void itemToggled(const QString& id);
    void tierToggled(korvane::desktop::ComputerPlanTier tier);
    void actionRequested(const korvane::desktop::ComputerPlanAction& action);
    void developerDataRequested();
    void revealRequested(const QString& path);
    void copyRequested(const QString& text);
    // The page came into view, starting afresh: what is stale can be measured again.
    void appeared();
    void idleProjectsReviewRequested();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void refreshBar();
    void refreshToolbar();
    void askCleanUp();
    QWidget* diskCard();
    QWidget* kindCard(const MyComputer::DiskPart& part, std::uint64_t total);
    QWidget* freeSpaceCard();
    QWidget* planCards();
    QWidget* tierSection(ComputerPlanTier tier, const std::vector<ComputerPlanItem>& items);
    QWidget* planRow(const ComputerPlanItem& item);
    QWidget* emptyPlan();
    QWidget* spaceMapSection();

    MyComputerInputs inputs_;
    KVViewMode mode_;
    std::function<records::Date()> now_;
    // What the user opened and picked: drawn state only.
    std::optional<std::string> selectedPart_;
    std::map<ComputerPlanTier, bool> showsAll_;
    bool mapExpanded_ = false;
    std::set<std::string> expandedNodes_;
    bool expandedNodesStarted_ = false;

    bool reliefPresented_ = false;
    QTimer* pillTimer_ = nullptr;
    QWidget* pillButton_ = nullptr;
    StatusPill* pill_ = nullptr;
    KVViewModePicker* picker_ = nullptr;
    KVButton* measureAgain_ = nullptr;
    QScrollArea* scroll_ = nullptr;
    QWidget* content_ = nullptr;
    QVBoxLayout* column_ = nullptr;
    KVActionBar* bar_ = nullptr;
};

} // namespace korvane::desktop
