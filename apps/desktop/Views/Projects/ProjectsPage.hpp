/*
 * Declares a page that is driven from outside: its owner pushes in the snapshot, the locations and
 * the busy flags, and the page answers with signals. It keeps copies of that data so that any
 * single setter can redraw from the full state. Switching views, cleaning and changing the
 * locations are requests to the owner, not things the page does by itself.
 */
#pragma once

#include "Models/KVViewMode.hpp"
#include "Presentation/ProjectsPagePresentation.hpp"
#include "Presentation/WorkspaceSnapshot.hpp"

#include <QList>
#include <QStringList>
#include <QUrl>
#include <QWidget>

#include <optional>
#include <set>

class QLabel;
class QToolButton;
class QStackedWidget;
class QVBoxLayout;

namespace korvane::desktop {

class KVButton;
class KVList;
class KVPageHeader;
class KVViewModePicker;
class ProjectsMap;
class StatTile;
class WorktreesPage;

// The Projects screen: the map column (tiles, skipped paths, map, folders) or the worktrees
// list, and a drop target for folders over both.
class ProjectsPage final : public QWidget {
    Q_OBJECT

public:
    // The list may be null. If given, it is added to the page's stack, which becomes its parent.
    explicit ProjectsPage(WorktreesPage* list, QWidget* parent = nullptr);

    void setSnapshot(const WorkspaceSnapshot& snapshot);
    void setScanning(bool scanning);
    void setReviewBusy(bool building, bool executing);
    void setLocations(const std::vector<records::FileURL>& locations);
    void setListMode(bool list);
    void setViewMode(KVViewMode mode);
    // Replaces the home folder set at construction without redrawing; the folder lines use it from
    // the next setLocations or setScanning on.
    void setHome(const records::FileURL& home) { home_ = home; }

    ProjectsMap* map() const { return map_; }
    ProjectsPagePresentation::MainBlock mainBlock() const { return block_; }
    bool isDropTargeted() const { return dropTargeted_; }
    QWidget* foldersCard() const { return folders_; }
    QToolButton* issuesToggle() const { return issuesToggle_; }
    QLabel* issuesContent() const { return issuesContent_; }
    StatTile* idleTile() const { return idle_; }
    KVViewModePicker* modePicker() const { return picker_; }
    KVButton* headerAddFolderButton() const { return headerAdd_; }
    bool isListMode() const;
    // Unset until the map reports a first choice; an empty set is a choice of nothing.
    const std::optional<std::set<std::string>>& picked() const { return picked_; }

signals:
    void foldersDropped(const QList<QUrl>& urls);
    void viewModeChosen(KVViewMode mode);
    void cleanRequested(const QStringList& ids);
    void addFolderRequested();
    void removeLocationRequested(const QUrl& location);
    void revealRequested(const QUrl& url);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void rebuild();
    void buildFolders();
    void updateFolders();
    void showBlock();
    void followShownColumn();

    WorkspaceSnapshot snapshot_;
    std::vector<records::FileURL> locations_;
    std::optional<std::set<std::string>> picked_;
    bool scanning_ = false;
    bool building_ = false;
    bool executing_ = false;
    bool dropTargeted_ = false;
    ProjectsPagePresentation::MainBlock block_ = ProjectsPagePresentation::MainBlock::empty;
    records::FileURL home_;

    KVPageHeader* header_;
    KVViewModePicker* picker_;
    KVButton* headerAdd_;
    QStackedWidget* stack_;
    // Members are initialised in the order declared here, so column_ has to stay ahead of the
    // widgets that take it as their parent.
    QWidget* column_;
    QVBoxLayout* columnLayout_;
    QWidget* tiles_;
    StatTile* idle_;
    StatTile* working_;
    QWidget* issues_;
    QToolButton* issuesToggle_;
    QLabel* issuesContent_;
    QWidget* issuesCard_ = nullptr;
    QWidget* state_;
    QVBoxLayout* stateLayout_;
    // What state_ currently shows, compared with block_ to skip needless rebuilding. Unset until
    // the first showBlock.
    std::optional<ProjectsPagePresentation::MainBlock> shownBlock_;
    ProjectsPagePresentation::BlockTexts shownTexts_;
    ProjectsMap* map_;
    QWidget* bar_;
    QWidget* folders_;
    QVBoxLayout* foldersLayout_;
    // Null until buildFolders has run; updateFolders needs it.
    KVList* folderList_ = nullptr;
};

} // namespace korvane::desktop
