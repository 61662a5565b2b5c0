/*
 * Declares a toolbar widget that takes its state through setters, reports the user's choices
 * through signals, and keeps no state beyond what its controls show.
 */
#pragma once

#include "Presentation/WorktreeListOptions.hpp"

#include <QWidget>

class QToolButton;
class QPushButton;
class QActionGroup;

namespace korvane::desktop {

// The worktrees page's toolbar: the Filter menu (show and group), Review Cleanup and the
// inspector toggle.
class WorktreesToolbar final : public QWidget {
    Q_OBJECT

public:
    explicit WorktreesToolbar(QWidget* parent = nullptr);

    void setFilter(WorktreeFilter filter);
    void setGrouping(WorktreeGrouping grouping);
    void setInspectorPresented(bool presented);
    // `enabled` can only hold the button back: with a count of 0 it stays disabled either way.
    void setReview(std::size_t count, bool enabled);

    QToolButton* filterButton() const { return filter_; }
    QPushButton* reviewButton() const { return review_; }
    QToolButton* inspectorButton() const { return inspector_; }

signals:
    void filterChosen(WorktreeFilter filter);
    void groupingChosen(WorktreeGrouping grouping);
    void inspectorToggled();
    void reviewRequested();

private:
    // Owned by this widget as their Qt parent; the getters lend these pointers out.
    QToolButton* filter_;
    QPushButton* review_;
    QToolButton* inspector_;
    QActionGroup* filters_;
    QActionGroup* groupings_;
};

} // namespace korvane::desktop
