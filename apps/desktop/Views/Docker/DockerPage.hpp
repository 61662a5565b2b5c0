#pragma once

#include <QWidget>

#include "Presentation/DockerScreen.hpp"
#include "Presentation/ReceiptPresentation.hpp"
#include "Models/KVColor.hpp"

#include <array>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QCheckBox;
class QMessageBox;
class QScrollArea;
class QVBoxLayout;

namespace korvane::desktop {

class KVActionBar;
class KVButton;
class KVText;

using DockerIDSet = std::set<std::string>;

// One Docker row: an optional checkbox, the name (cut in the middle) over its detail, and
// the bytes. The box shows the tick it is given; a click asks for the other one.
class DockerRow : public QWidget {
    Q_OBJECT

public:
    enum class Box { none, enabled, locked };
    DockerRow(const std::string& id, const QString& name, const QString& detail, std::uint64_t bytes, bool monospaced,
              Box box, bool isTicked, QWidget* parent = nullptr);
    const std::string& id() const { return id_; }
    QCheckBox* checkBox() const { return check_; }
    // A status capsule before the size (the every-item list).
    void setStatus(const QString& title, const KVDynamicColor& color);

signals:
    void tickRequested(const std::string& id, bool ticked);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::string id_;
    QCheckBox* check_ = nullptr;
    bool ticked_;
};

// One lane card: header, rows (eight until shown all), footer.
class DockerLaneCard : public QWidget {
    Q_OBJECT

public:
    DockerLaneCard(DockerLaneTexts::Lane lane, const std::vector<DockerLanes::Row>& rows, bool showsAll,
                   const DockerIDSet& deselected, const DockerIDSet& tickedVolumes, QWidget* parent = nullptr);
    std::vector<DockerRow*> rows() const { return rows_; }
    KVButton* showAllButton() const { return showAll_; }
    DockerLaneTexts::Lane lane() const { return lane_; }

signals:
    void tickRequested(const std::string& id, bool ticked);
    void showAllToggled();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DockerLaneTexts::Lane lane_;
    std::vector<DockerRow*> rows_;
    KVButton* showAll_ = nullptr;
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
    std::vector<DockerRow*> itemRows() const { return itemRows_; }
    KVActionBar* bar() const { return bar_; }
    KVButton* everyItemButton() const { return everyItem_; }
    KVButton* refreshButton() const { return refresh_; }
    QWidget* content() const { return content_; }
    QMessageBox* volumeConfirmation() const { return confirm_; }
    // Clean as the bar's button runs it: at once, or through the volume confirmation.
    void clean();

signals:
    void deselectedRequested(const std::set<std::string>& deselected);
    void tickedVolumesRequested(const std::set<std::string>& tickedVolumes);
    void refreshRequested();
    void cleanUpDockerRequested(const std::set<std::string>& imageIDs, bool buildCache,
                                const std::set<std::string>& volumeNames);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void forgetScroll();
    int laneColumns() const;
    QWidget* cards();
    QWidget* laneGrid();
    QWidget* everyItemList();
    void tick(const std::string& id, bool ticked, bool isVolume);
    void updateBar();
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
    // Where a rebuilt page is to open again, until its column is laid out.
    std::optional<int> pendingScroll_;
    DockerEveryItem::Tab tab_ = DockerEveryItem::Tab::images;
    std::array<bool, 3> expanded_{};
    int shownColumns_ = 0;
    DockerLanes lanes_;

    KVButton* everyItem_;
    KVButton* refresh_;
    QVBoxLayout* body_;
    QWidget* content_ = nullptr;
    QWidget* barHolder_;
    KVActionBar* bar_;
    QMessageBox* confirm_ = nullptr;
    std::vector<DockerLaneCard*> laneCards_;
    std::vector<DockerRow*> itemRows_;
};

} // namespace korvane::desktop
