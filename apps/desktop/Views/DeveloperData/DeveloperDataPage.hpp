#pragma once

#include <QWidget>

#include "Models/KVViewMode.hpp"
#include "Presentation/DevDataTexts.hpp"
#include "Views/DeveloperData/DevDataMap.hpp"

#include <optional>
#include <set>
#include <string>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace korvane::desktop {

class DevDataInspector;
class DevDataLegend;
class DevDataList;
class KVActionBar;
class KVAlert;
class KVButton;
class KVSymbolView;
class KVText;
class KVViewModePicker;
class StatTile;

using OptionalTargetIDSet = std::optional<std::set<std::string>>;
using OptionalTarget = std::optional<std::string>;

// The Developer Data page: the figures, the locations as a map or a list, the notes, the
// inspector of one location and the bar that cleans the ticked ones. It draws what it is
// given and says what the user asked; the ticks, the mode and the inspected location stay
// with whoever binds it (the developer-data controller).
class DeveloperDataPage : public QWidget {
    Q_OBJECT

public:
    explicit DeveloperDataPage(QWidget* parent = nullptr);

    void setMeasurements(std::vector<devdata::DevDataMeasurement> measurements);
    void setScanning(bool isScanning, std::optional<records::Date> lastScannedAt);
    void setGrowth(DevDataGrowthMap growth);
    // The user's ticks; none stands for the default ticks.
    void setCleanChoice(OptionalTargetIDSet choice);
    void setSelection(OptionalTarget id);
    void setViewMode(KVViewMode mode);
    void setInspectorPresented(bool presented);
    void setMemory(std::optional<devdata::SystemMemorySnapshot> memory);
    void setTrash(std::uint64_t trashedBytes, bool isEmptying);
    // A free-space-now run in progress: Clean waits for it.
    void setReliefRunning(bool running);
    // The time the row buttons judge their plans by.
    void setNow(records::Date now);

    // The ticks in force: the choice (or the default) limited to what can be ticked.
    std::set<std::string> cleanSelection() const;
    KVViewMode viewMode() const { return mode_; }

    DevDataMap* map() const { return map_; }
    DevDataLegend* legend() const { return legend_; }
    DevDataList* list() const { return list_; }
    DevDataInspector* inspector() const { return inspector_; }
    KVActionBar* bar() const { return bar_; }
    KVButton* measureAgainButton() const { return measureAgain_; }
    KVViewModePicker* modePicker() const { return picker_; }
    std::vector<StatTile*> tiles() const;
    QWidget* measuringBlock() const { return measuring_; }
    QWidget* emptyBlock() const { return empty_; }
    // Each note's card while it shows, else null.
    QWidget* memoryCard() const { return memoryCard_->isHidden() ? nullptr : memoryCard_; }
    QWidget* trashCard() const { return trashCard_->isHidden() ? nullptr : trashCard_; }
    KVAlert* trashConfirmation() const { return confirm_; }
    // Asked before Clean runs a tool's command, which removes for good.
    KVAlert* cleanConfirmation() const { return cleanConfirm_; }

signals:
    // A tick flipped: the user's new explicit choice.
    void cleanChoiceRequested(const std::set<std::string>& choice);
    void selectionRequested(const std::string& id);
    void inspectorRequested();
    void viewModeRequested(KVViewMode mode);
    void refreshRequested();
    void cleanRequested(const std::set<std::string>& ids);
    void reviewRequested(const std::string& id, devdata::DevDataCleanLevel level);
    void showInFileManagerRequested(const QStringList& paths);
    void emptyTrashRequested();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void buildNotes();
    void updateNotes();
    void updateFigures();
    void updateBar();
    void toggle(const std::string& id);
    void showDetails(const std::string& id);
    void revealTarget(const std::string& id);
    const devdata::DevDataMeasurement* find(const std::string& id) const;

    void askBeforeCleaning(const std::set<std::string>& ticked);

    std::vector<devdata::DevDataMeasurement> measurements_;
    bool isScanning_ = false;
    std::optional<records::Date> lastScannedAt_;
    DevDataGrowthMap growth_;
    OptionalTargetIDSet choice_;
    OptionalTarget selection_;
    KVViewMode mode_ = KVViewMode::map;
    std::optional<devdata::SystemMemorySnapshot> memory_;
    std::uint64_t trashedBytes_ = 0;
    bool isEmptying_ = false;
    bool reliefRunning_ = false;
    records::Date now_ = records::Date::now();

    KVViewModePicker* picker_;
    KVButton* measureAgain_;
    QScrollArea* scroll_;
    QWidget* column_;
    QVBoxLayout* columnLayout_;
    StatTile* onDisk_;
    StatTile* cleanable_;
    StatTile* growthTile_;
    QWidget* notes_;
    QVBoxLayout* notesLayout_;
    QWidget* memoryCard_ = nullptr;
    KVSymbolView* memorySymbol_ = nullptr;
    KVText* memoryTitle_ = nullptr;
    KVText* memoryDetail_ = nullptr;
    KVText* memoryApps_ = nullptr;
    QWidget* trashCard_ = nullptr;
    KVText* trashTitle_ = nullptr;
    KVButton* trashButton_ = nullptr;
    KVAlert* confirm_ = nullptr;
    KVAlert* cleanConfirm_ = nullptr;
    DevDataMap* map_;
    DevDataLegend* legend_;
    DevDataList* list_;
    std::vector<QWidget*> shownBlocks_;
    QWidget* measuring_;
    QWidget* empty_;
    QWidget* barHolder_;
    KVActionBar* bar_;
    DevDataInspector* inspector_;
};

} // namespace korvane::desktop
