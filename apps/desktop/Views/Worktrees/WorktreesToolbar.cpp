/*
 * Builds a row with a filter menu, a review button and an inspector toggle, and shows the state
 * its owner passes in. Clicks are reported through signals, and the setters write checks, texts
 * and icons back. The actions are wired to triggered and the buttons to clicked, which Qt doesn't
 * emit on setChecked, so an owner may answer a signal by calling the matching setter without
 * starting a loop.
 */
#include "Views/Worktrees/WorktreesToolbar.hpp"

#include "Models/KVColor.hpp"
#include "Models/QtText.hpp"
#include "Presentation/WorktreeScreenTexts.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QActionGroup>
#include <QHBoxLayout>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QToolButton>

namespace korvane::desktop {

namespace {

QIcon symbolIcon(const std::string& name)
{
    return kvSymbolIcon(q(name), KVSystemColor::label, 2.0 / 32);
}

} // namespace

WorktreesToolbar::WorktreesToolbar(QWidget* parent)
    : QWidget(parent), filter_(new QToolButton(this)), review_(new QPushButton(this)), inspector_(new QToolButton(this)),
      filters_(new QActionGroup(this)), groupings_(new QActionGroup(this))
{
    setObjectName("worktrees-toolbar");
    filter_->setObjectName("worktrees-filter");
    filter_->setText(WorktreeScreenTexts::filterMenuTitle);
    filter_->setAccessibleName(WorktreeScreenTexts::filterMenuTitle);
    filter_->setPopupMode(QToolButton::InstantPopup);
    filter_->setToolButtonStyle(Qt::ToolButtonIconOnly);
    auto* menu = new QMenu(filter_);
    menu->addSection(WorktreeScreenTexts::showPickerTitle);
    for (auto filter : allWorktreeFilters()) {
        auto* action = menu->addAction(symbolIcon(WorktreeScreenTexts::filterSymbol(filter)), q(WorktreeScreenTexts::filterTitle(filter)));
        action->setCheckable(true);
        // setFilter compares this number with its own filter to find the entry to check, so both
        // sides must cast the same enum.
        action->setData(static_cast<int>(filter));
        // An action group is exclusive by default, so checking one filter unchecks the one before
        // it. Groupings have a group of their own, or choosing one would clear the filter's check.
        filters_->addAction(action);
        connect(action, &QAction::triggered, this, [this, filter] { emit filterChosen(filter); });
    }
    menu->addSection(WorktreeScreenTexts::groupPickerTitle);
    for (auto grouping : {WorktreeGrouping::repository, WorktreeGrouping::none}) {
        auto* action = menu->addAction(q(WorktreeScreenTexts::groupingTitle(grouping)));
        action->setCheckable(true);
        action->setData(static_cast<int>(grouping));
        groupings_->addAction(action);
        connect(action, &QAction::triggered, this, [this, grouping] { emit groupingChosen(grouping); });
    }
    filter_->setMenu(menu);

    review_->setObjectName("worktrees-review");
    connect(review_, &QPushButton::clicked, this, &WorktreesToolbar::reviewRequested);
    inspector_->setObjectName("worktrees-inspector-toggle");
    inspector_->setText(WorktreeScreenTexts::inspectorTitle);
    inspector_->setAccessibleName(WorktreeScreenTexts::inspectorTitle);
    inspector_->setIcon(symbolIcon("sidebar.trailing"));
    inspector_->setCheckable(true);
    // A click has already flipped the button's check when this goes out; setInspectorPresented
    // then sets it to what is really shown.
    connect(inspector_, &QToolButton::clicked, this, [this] { emit inspectorToggled(); });

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(filter_);
    layout->addWidget(review_);
    layout->addSpacing(12);
    layout->addWidget(inspector_);
    // Comes last, as the setters walk the action groups and touch the widgets built above.
    setFilter(WorktreeFilter::all);
    setGrouping(WorktreeGrouping::repository);
    setInspectorPresented(false);
    setReview(0, false);
}

void WorktreesToolbar::setFilter(WorktreeFilter filter)
{
    filter_->setIcon(symbolIcon(WorktreeScreenTexts::filterMenuSymbol(filter)));
    // An icon can't be asked for its symbol's name, so the name is kept beside it as a property.
    filter_->setProperty("systemImage", q(WorktreeScreenTexts::filterMenuSymbol(filter)));
    filter_->setToolTip(q(WorktreeScreenTexts::filterHelp(filter)));
    for (auto* action : filters_->actions()) action->setChecked(action->data().toInt() == static_cast<int>(filter));
}

void WorktreesToolbar::setGrouping(WorktreeGrouping grouping)
{
    for (auto* action : groupings_->actions()) action->setChecked(action->data().toInt() == static_cast<int>(grouping));
}

void WorktreesToolbar::setInspectorPresented(bool presented)
{
    inspector_->setChecked(presented);
    inspector_->setToolTip(q(WorktreeScreenTexts::inspectorHelp(presented)));
}

void WorktreesToolbar::setReview(std::size_t count, bool enabled)
{
    review_->setText(q(WorktreeScreenTexts::reviewTitle(count)));
    // The capsule's round ends eat the style's side margins: the label keeps clear of them.
    const int side = review_->sizeHint().height() / 2 + 4;
    // The text must be set before this, as it is measured here. With a height hint of 32, side is
    // 32 / 2 + 4 = 20, so a label 100 wide gets a minimum of 140.
    review_->setMinimumWidth(review_->fontMetrics().horizontalAdvance(review_->text()) + 2 * side);
    // A count of 0 keeps the button disabled even when `enabled` is true.
    review_->setEnabled(count > 0 && enabled);
}

} // namespace korvane::desktop
