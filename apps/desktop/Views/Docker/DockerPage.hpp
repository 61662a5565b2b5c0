#pragma once

#include <QWidget>

#include "Presentation/DockerTexts.hpp"
#include "Presentation/ReceiptPresentation.hpp"
#include "Models/KVColor.hpp"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QScrollArea;
class QVBoxLayout;

namespace korvane::desktop {

class KVActionBar;
class KVAlert;
class KVRowList;
class KVSegmentedPicker;
class KVButton;
class KVPageHeader;
class KVText;

using DockerIDSet = std::set<std::string>;

// One lane card: header, rows (eight until shown all), footer. The rows are a painted list
// that takes each new set of rows as a change, so a tick keeps the place and the focus.
class DockerLaneCard : public QWidget {
    Q_OBJECT

public:
    explicit DockerLaneCard(DockerLaneTexts::Lane lane, QWidget* parent = nullptr);
    void setRows(const std::vector<DockerLanes::Row>& rows, bool showsAll, const DockerIDSet& deselected,
                 const DockerIDSet& tickedVolumes);
    KVRowList* list() const { return list_; }
    // Absent while the lane has no more rows than it shows collapsed.
    KVButton* showAllButton() const;
    DockerLaneTexts::Lane lane() const { return lane_; }

signals:
    void tickRequested(const std::string& id, bool ticked);
    void showAllToggled();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DockerLaneTexts::Lane lane_;
    KVRowList* list_;
    QWidget* empty_;
    QWidget* showAllHolder_;
    KVButton* showAll_;
};

// The Docker page: usage and build-cache cards over three lanes, or every item as a list,
// and the bar that cleans the ticked rows. The ticks stay with whoever binds it (the Docker
// controller); the page keeps only what it draws (the mode, the tab, expanded lanes).
class DockerPage : public QWidget {
    Q_OBJECT

public:
    explicit DockerPage(QWidget* parent = nullptr);

    void setInventory(std::optional<devdata::DockerInventory> inventory, std::optional<bool> isAvailable,
                      bool isLoading);
    // The engine's note for a Docker it cannot reach (a socket that refuses this user).
    void setEngineNote(std::optional<std::string> note);
    void setTicks(DockerIDSet deselected, DockerIDSet tickedVolumes);
    void setCacheHistory(std::vector<charts::TrendPoint> points);
    void setReliefRunning(bool running);
    void setNow(records::Date now);
    void setCalendar(ActivityCalendar calendar);

    void setShowsEveryItem(bool shows);
    bool showsEveryItem() const { return showsEveryItem_; }
    void setTab(DockerEveryItem::Tab tab);
    DockerEveryItem::Tab tab() const { return tab_; }

    DockerPageTexts::State state() const;
    const DockerLanes& lanes() const { return lanes_; }
    std::vector<DockerLaneCard*> laneCards() const;
    // The every-item list, while the page shows its content.
    KVRowList* itemList() const { return itemList_; }
    KVActionBar* bar() const { return bar_; }
    KVButton* everyItemButton() const { return everyItem_; }
    KVButton* refreshButton() const { return refresh_; }
    QWidget* content() const { return content_; }
    // Asked before any removal; the volumes' own texts when volumes are ticked.
    KVAlert* volumeConfirmation() const { return confirm_; }
    // Clean as the bar's button runs it: at once, or through the volume confirmation.
    void clean();

signals:
    void deselectedRequested(const std::set<std::string>& deselected);
    void tickedVolumesRequested(const std::set<std::string>& tickedVolumes);
    void refreshRequested();
    void cleanUpDockerRequested(const std::set<std::string>& imageIDs, bool buildCache,
                                const std::set<std::string>& volumeNames, bool cacheOfRemovedImages);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void forgetScroll();
    int laneColumns() const;
    QWidget* cards();
    QWidget* buildContent();
    void refreshContent();
    void placeLanes();
    void fitCards();
    void tick(const std::string& id, bool ticked, bool isVolume);
    void updateBar();
    // The image layers the build cache holds: up to that much of removed images stays behind.
    std::uint64_t layersInCache() const;
    void send(const std::vector<DockerLanes::Row>& safe, const std::vector<DockerLanes::Row>& volumes);

    std::optional<devdata::DockerInventory> inventory_;
    std::optional<bool> isAvailable_;
    bool isLoading_ = false;
    std::optional<std::string> engineNote_;
    DockerIDSet deselected_;
    DockerIDSet tickedVolumes_;
    std::vector<charts::TrendPoint> cache_;
    bool reliefRunning_ = false;
    records::Date now_ = records::Date::now();
    ActivityCalendar calendar_;
    bool showsEveryItem_ = false;
    // The usage and build-cache cards are built again only when what they show changed.
    bool cardsStale_ = true;
    DockerEveryItem::Tab tab_ = DockerEveryItem::Tab::images;
    std::array<bool, 3> expanded_{};
    int shownColumns_ = 0;
    DockerLanes lanes_;

    KVButton* everyItem_;
    KVButton* refresh_;
    QVBoxLayout* body_;
    QWidget* content_ = nullptr;
    KVPageHeader* toolbar_;
    QWidget* barHolder_;
    KVActionBar* bar_;
    KVAlert* confirm_ = nullptr;
    // The content, built once and then changed in place.
    QScrollArea* scroll_ = nullptr;
    QVBoxLayout* cardsSlot_ = nullptr;
    QWidget* cards_ = nullptr;
    bool stackedCards_ = false;
    QWidget* laneGrid_ = nullptr;
    QWidget* everyBox_ = nullptr;
    KVSegmentedPicker* picker_ = nullptr;
    QWidget* nothingHere_ = nullptr;
    KVRowList* itemList_ = nullptr;
    std::vector<DockerLaneCard*> laneCards_;
};

} // namespace korvane::desktop
