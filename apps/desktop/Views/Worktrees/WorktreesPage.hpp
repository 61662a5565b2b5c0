#pragma once

#include "Presentation/WorkspaceSnapshot.hpp"
#include "Presentation/WorktreeScreenTexts.hpp"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <set>

class QLineEdit;
class QSplitter;
class QVBoxLayout;

namespace korvane::desktop {

class Timer;
class TimerFactory;
class WorktreeInspector;
class WorktreesStatusBar;
class WorktreesTable;
class WorktreesToolbar;

// The list form of the Projects screen: search, toolbar, the table laid out for the page's
// width (debounced), its empty states, the status bar and the inspector beside it.
class WorktreesPage final : public QWidget {
    Q_OBJECT

public:
    explicit WorktreesPage(std::shared_ptr<TimerFactory> timers = {}, QWidget* parent = nullptr);

    void setSnapshot(const WorkspaceSnapshot& snapshot);
    void setScanning(bool scanning);
    void setReviewBusy(bool building, bool executing);
    void setFilter(WorktreeFilter filter);
    void setGrouping(WorktreeGrouping grouping);
    void setInspectorPresented(bool presented);
    void setSelection(const std::set<std::string>& ids);
    void focusSearch();

    // The debounced width: applied at once the first time, later after 0.25 s of quiet.
    void scheduleLayout(double width);
    double layoutWidth() const { return layoutWidth_; }

    WorktreesTable* table() const { return table_; }
    WorktreesToolbar* toolbar() const { return toolbar_; }
    WorktreesStatusBar* statusBar() const { return status_; }
    WorktreeInspector* inspector() const { return inspector_; }
    // The inspector column's widths: it opens at the ideal one and may be dragged between the others.
    static constexpr int inspectorMinimumWidth = 270;
    static constexpr int inspectorIdealWidth = 310;
    static constexpr int inspectorMaximumWidth = 400;
    QLineEdit* searchField() const { return search_; }
    const WorktreeScreenTexts::EmptyState& emptyState() const { return empty_; }
    std::set<std::string> selection() const;

signals:
    void selectionChanged(const QStringList& ids);
    void filterChanged(WorktreeFilter filter);
    void groupingChanged(WorktreeGrouping grouping);
    void inspectorPresentedChanged(bool presented);
    void reviewRequested(const QStringList& ids);
    void wakeRequested(const QString& id);
    // Items to show selected in the file manager.
    void revealRequested(const QStringList& paths);
    // Folders to open in the file manager.
    void openFoldersRequested(const QStringList& paths);
    void openTerminalRequested(const QString& path);
    void addFolderRequested();
    void searchFocusChanged(bool focused);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void applyLayout(double width);
    void showEmptyState();

    std::shared_ptr<TimerFactory> timers_;
    std::unique_ptr<Timer> pending_;
    WorkspaceSnapshot snapshot_;
    WorktreeFilter filter_ = WorktreeFilter::all;
    WorktreeGrouping grouping_ = WorktreeGrouping::repository;
    bool scanning_ = false;
    bool building_ = false;
    bool executing_ = false;
    bool inspectorPresented_ = false;
    double layoutWidth_ = 0;
    WorktreeScreenTexts::EmptyState empty_;

    WorktreesToolbar* toolbar_;
    QLineEdit* search_;
    QSplitter* splitter_;
    QWidget* area_;
    QVBoxLayout* areaLayout_;
    WorktreesTable* table_;
    QWidget* emptyView_ = nullptr;
    WorktreesStatusBar* status_;
    WorktreeInspector* inspector_;
};

} // namespace korvane::desktop
