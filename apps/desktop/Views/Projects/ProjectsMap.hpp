#pragma once

#include "Presentation/ProjectsPagePresentation.hpp"
#include "Presentation/WorkspaceSnapshot.hpp"
#include "Views/DesignSystem/KVButton.hpp"

#include <QStringList>
#include <QWidget>

#include <memory>
#include <optional>
#include <set>

class QCheckBox;
class QLabel;
class QToolButton;
class QPushButton;
class QAbstractButton;
class QVBoxLayout;

namespace korvane::desktop {

class BubblePlot;
class KVKeyedRows;

// The working block of the map: bubbles by idle time and size, the chosen projects, the
// checklist of all on the map and the Clean bar. The explicit choice is the page's.
class ProjectsMap final : public QWidget {
    Q_OBJECT

public:
    explicit ProjectsMap(QWidget* parent = nullptr);
    ~ProjectsMap() override;

    void setContent(const WorkspaceSnapshot& snapshot, const std::optional<std::set<std::string>>& picked,
                    bool isScanning, bool isBuilding, bool isExecuting);
    void setNow(std::function<records::Date()> now) { now_ = std::move(now); }
    void setHome(const records::FileURL& home) { home_ = home; }

    std::set<std::string> selectedIDs() const { return selected_; }
    BubblePlot* plot() const { return plot_; }
    QAbstractButton* cleanButton() const { return clean_; }
    // The Clean bar, which the page pins under its scrolling column.
    QWidget* actionBar() const { return bar_; }
    QLabel* note() const { return note_; }
    QLabel* subtitle() const { return subtitle_; }
    QAbstractButton* selectAllIdleButton() const { return selectIdle_; }
    QAbstractButton* clearButton() const { return clear_; }
    QToolButton* checklistToggle() const { return checklistToggle_; }
    // The checklist's boxes, in the map's order.
    QList<QCheckBox*> checklistBoxes() const;

signals:
    void pickedChanged(const std::set<std::string>& picked);
    void cleanRequested(const QStringList& ids);
    // "Show in List": the worktrees table with this project alone selected and the inspector open.
    void showInListRequested(const QString& id);
    void revealRequested(const QString& path);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void rebuild();
    void toggle(const std::string& id);

    WorkspaceSnapshot snapshot_;
    std::optional<std::set<std::string>> picked_;
    std::set<std::string> selected_;
    bool scanning_ = false;
    bool building_ = false;
    bool executing_ = false;
    std::function<records::Date()> now_;
    records::FileURL home_;

    QLabel* subtitle_;
    KVButton* selectIdle_;
    KVButton* clear_;
    BubblePlot* plot_;
    QWidget* selectedList_;
    QWidget* selectedCard_;
    QWidget* bar_;
    QToolButton* checklistToggle_;
    QWidget* checklist_;
    QVBoxLayout* checklistLayout_;
    std::unique_ptr<KVKeyedRows> checklistRows_;
    bool showsChecklist_ = false;
    QVBoxLayout* selectedLayout_;
    std::unique_ptr<KVKeyedRows> selectedRows_;
    QLabel* count_;
    QLabel* note_;
    KVButton* clean_;
};

} // namespace korvane::desktop
