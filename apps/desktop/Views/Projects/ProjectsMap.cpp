/*
 * Shows the projects with reclaimable data as a bubble plot, a list of the chosen ones, a
 * checklist of them all and a bar with the clean button. Data comes in through setContent, which
 * stores it and calls rebuild; rebuild works out the effective choice and refills each part from
 * it. A click on a bubble, a box or a remove button goes through toggle, which stores the new
 * choice, emits pickedChanged and rebuilds, so the parts always show the same choice. The view
 * deletes nothing itself: it emits the ids to clean.
 */
#include "Views/Projects/ProjectsMap.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/KVColor.hpp"
#include "Models/ProjectStateDisplay.hpp"
#include "Models/QtText.hpp"
#include "Presentation/WorktreeScreenTexts.hpp"
#include "Views/DesignSystem/Charts/BubblePlot.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVCard.hpp"
#include "Views/DesignSystem/KVKeyedRows.hpp"
#include "Models/KVColor.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVSymbolButton.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMenu>
#include <QToolButton>
#include <QLabel>
#include <QPushButton>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace korvane::desktop {

namespace {

QLabel* label(const QString& text, const QFont& font, const KVDynamicColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    // QLabel would otherwise guess the format, and a text that looks like markup would be rendered
    // instead of shown as written.
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    kvSetColor(label, color);
    return label;
}

// A project's line: one line that gives way to the row's width instead of widening the page.
KVText* projectLine(const QString& text, const QFont& font, const KVDynamicColor& color, Qt::TextElideMode mode, QWidget* parent)
{
    auto* line = new KVText(text, font, color, parent);
    line->setElideMode(mode);
    line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    return line;
}

// A project's name over its detail, as both lists show it.
QVBoxLayout* nameOverDetail(QWidget* row, KVText*& name, KVText*& detail)
{
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    // The name is cut in the middle, so the repository at its start and the branch at its end both
    // stay readable; the detail is cut at its end. Both pointers are handed back to the caller for
    // later updates, while the row owns the widgets.
    name = projectLine({}, KVType::bodyMedium(), KVSystemColor::label, Qt::ElideMiddle, row);
    detail = projectLine({}, KVType::meta(), KVSystemColor::secondaryLabel, Qt::ElideRight, row);
    lines->addWidget(name);
    lines->addWidget(detail);
    return lines;
}

// A chosen project: its state's dot, its lines, what it frees and the button that takes it out.
class ChosenEntry final : public QWidget {
public:
    // Builds an empty entry; the texts and the colour arrive with set. The button only calls
    // onRemove, and the entry goes away when the next rebuild no longer lists its id.
    ChosenEntry(std::function<void()> onRemove, QWidget* parent) : QWidget(parent)
    {
        auto* entryLayout = new QHBoxLayout(this);
        setMinimumHeight(48);
        entryLayout->setContentsMargins(16, 4, 16, 4);
        entryLayout->setSpacing(12);
        dot_ = new QWidget(this);
        dot_->setFixedSize(10, 10);
        // There is no tint before the first set, and paintDot then leaves the dot alone. Later
        // calls colour it again from the stored tint.
        kvFollowTheme(dot_, [this] { paintDot(); });
        entryLayout->addWidget(dot_);
        auto* lines = nameOverDetail(this, name_, detail_);
        entryLayout->addLayout(lines, 1);
        bytes_ = label({}, KVType::bodyMedium(), KVSystemColor::label, this);
        entryLayout->addWidget(bytes_);
        remove_ = new KVSymbolButton(QStringLiteral("xmark"), 24, true, this);
        remove_->setObjectName("projects-map-remove");
        remove_->setColor(KVSystemColor::label);
        remove_->setToolTip(ProjectsPagePresentation::removeHelp);
        connect(remove_, &QAbstractButton::clicked, this, std::move(onRemove));
        entryLayout->addWidget(remove_);
    }

    // Fills the entry again on each rebuild, so whatever depends on the row must be set here and
    // not in the constructor.
    void set(const WorktreeRow& row, const QString& name, const QString& detail)
    {
        setToolTip(q(row.compactPath));
        // The style sheet is written only when the tint changes, since Qt has to parse it and
        // restyle the widget each time. Two states with the same tint leave it as it is.
        if (!tint_ || *tint_ != badge(row.state).tint) {
            tint_ = badge(row.state).tint;
            paintDot();
        }
        dot_->setToolTip(q(title(row.state)));
        dot_->setAccessibleName(q(title(row.state)));
        name_->setText(name);
        detail_->setText(detail);
        bytes_->setText(q(byteText(row.reclaimableBytes)));
        remove_->setAccessibleName(q(ProjectsPagePresentation::removeLabel(row.repositoryName)));
    }

private:
    void paintDot()
    {
        if (tint_) dot_->setStyleSheet(QString("background: %1; border-radius: 5px;").arg(kvColor(*tint_).name()));
    }

    // Empty until the first set. It keeps the dynamic colour, not the resolved one, so the dot can
    // be painted again under another theme.
    std::optional<KVDynamicColor> tint_;
    QWidget* dot_;
    KVText* name_;
    KVText* detail_;
    QLabel* bytes_;
    KVSymbolButton* remove_;
};

// A project of the checklist: its box, its state, its lines and what it frees; its menu shows it
// in the list or in the file manager.
class ChecklistLine final : public QWidget {
    Q_OBJECT

public:
    // Builds an empty line; set fills it and gives it the id and path its menu needs. onToggle
    // carries the project's id, so the box itself decides nothing.
    ChecklistLine(std::function<void()> onToggle, QWidget* parent) : QWidget(parent)
    {
        setObjectName("projects-map-checklist-row");
        auto* lineLayout = new QHBoxLayout(this);
        lineLayout->setContentsMargins(0, 8, 0, 8);
        lineLayout->setSpacing(12);
        box_ = new QCheckBox(this);
        // Whatever the new value, the click toggles the project in the effective choice.
        connect(box_, &QCheckBox::clicked, this, std::move(onToggle));
        state_ = label({}, KVType::caption(), KVSystemColor::label, this);
        auto* lines = nameOverDetail(this, name_, detail_);
        bytes_ = label({}, KVType::bodyMedium(), KVSystemColor::label, this);
        lineLayout->addWidget(box_);
        lineLayout->addWidget(state_);
        lineLayout->addLayout(lines, 1);
        lineLayout->addWidget(bytes_);
        // Without this policy Qt does not emit customContextMenuRequested and the menu below would
        // never open.
        setContextMenuPolicy(Qt::CustomContextMenu);
        connect(this, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
            QMenu menu(this);
            connect(menu.addAction(ProjectsPagePresentation::showInListTitle), &QAction::triggered, this,
                    [this, id = id_] { emit showInListRequested(id); });
            connect(menu.addAction(q(WorktreeScreenTexts::revealTitle())), &QAction::triggered, this,
                    [this, path = path_] { emit revealRequested(path); });
            // The position comes in the line's own coordinates, while exec expects screen
            // coordinates.
            menu.exec(mapToGlobal(at));
        });
    }

    void set(const WorktreeRow& row, bool checked, const QString& name, const QString& detail)
    {
        id_ = q(row.id);
        path_ = q(row.path.path());
        setToolTip(q(row.compactPath));
        // setChecked does not emit clicked, which is the signal onToggle listens to. A rebuild can
        // therefore set the boxes without toggling projects and starting another rebuild.
        box_->setChecked(checked);
        box_->setAccessibleName(name);
        state_->setText(q(title(row.state)));
        state_->setToolTip(q(title(row.state)));
        kvSetColor(state_, badge(row.state).tint);
        name_->setText(name);
        detail_->setText(detail);
        bytes_->setText(q(byteText(row.reclaimableBytes)));
    }

    QCheckBox* box() const { return box_; }

signals:
    // These signals need Q_OBJECT in a source file, so the moc output has to be included at the
    // end of this one.
    void showInListRequested(const QString& id);
    void revealRequested(const QString& path);

private:
    QString id_;
    QString path_;
    QCheckBox* box_;
    QLabel* state_;
    KVText* name_;
    KVText* detail_;
    QLabel* bytes_;
};

} // namespace

// Creates the fixed parts once and connects them. Counts, notes, button titles and rows stay empty
// until setContent runs the first rebuild.
ProjectsMap::ProjectsMap(QWidget* parent)
    : QWidget(parent), home_(homeFolderURL())
{
    setObjectName("projects-map");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(18);

    auto* card = new QWidget(this);
    auto* cardLayout = new QVBoxLayout(card);
    cardLayout->setSpacing(12);
    auto* header = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->setSpacing(2);
    titles->addWidget(label(q(ProjectsPagePresentation::plotTitle()), KVType::title(), KVSystemColor::label, card));
    subtitle_ = label({}, KVType::meta(), KVSystemColor::secondaryLabel, card);
    subtitle_->setObjectName("projects-map-subtitle");
    titles->addWidget(subtitle_);
    header->addLayout(titles);
    header->addStretch(1);
    selectIdle_ = new KVButton(ProjectsPagePresentation::selectAllIdleTitle, KVButton::Style::bordered, {}, card);
    clear_ = new KVButton(ProjectsPagePresentation::clearTitle, KVButton::Style::bordered, {}, card);
    header->addWidget(selectIdle_);
    header->addWidget(clear_);
    cardLayout->addLayout(header);
    // Starts without points. A click hands back the id that rebuild gave the bubble, which is the
    // row's id, so it toggles the project just as its box does.
    plot_ = new BubblePlot({}, ProjectsPagePresentation::idleDays, q(ProjectsPagePresentation::zoneLabel()), 340,
                           [this](const QString& id) { toggle(id.toStdString()); }, card);
    plot_->setObjectName("projects-map-plot");
    plot_->setAccessibleName(ProjectsPagePresentation::plotLabel);
    plot_->setAccessibleDescription(ProjectsPagePresentation::plotHint);
    cardLayout->addWidget(plot_);
    auto* legend = new QHBoxLayout;
    legend->setSpacing(14);
    const auto legendTexts = ProjectsPagePresentation::legend();
    // Matched to the legend texts by position, so the order here must follow the order of the
    // texts.
    const std::vector<KVDynamicColor> dots{KVColor::active, KVColor::recent, KVColor::accent};
    for (std::size_t i = 0; i < legendTexts.size(); ++i) {
        if (i < dots.size()) {
            auto* dot = new QWidget(card);
            dot->setFixedSize(9, 9);
            dot->setObjectName("projects-map-legend-dot");
            kvFollowTheme(dot, [dot, color = dots[i]] {
                dot->setStyleSheet(QString("background: %1; border-radius: 4px;").arg(kvColor(color).name()));
            });
            legend->addWidget(dot);
            // Takes 8 back from the layout's spacing of 14, so a dot sits 6 from its own text
            // while the pairs stay 14 apart.
            legend->addSpacing(-8);
        }
        if (i < dots.size()) {
            legend->addWidget(label(q(legendTexts[i]), KVType::caption(), KVSystemColor::secondaryLabel, card));
            continue;
        }
        // The explanation after the dots takes the rest of the line and wraps in a narrow window.
        auto* explanation = new KVText(q(legendTexts[i]), KVType::caption(), KVSystemColor::secondaryLabel, card);
        explanation->setObjectName("projects-map-legend-note");
        explanation->setWordWrap(true);
        legend->addWidget(explanation, 1);
    }
    // With three texts or fewer no explanation takes the spare width, so a stretch keeps the
    // entries to the left. With a fourth, the explanation does that itself.
    if (legendTexts.size() <= dots.size()) legend->addStretch(1);
    cardLayout->addLayout(legend);
    column->addWidget(kvCard(card, 24, 18));

    selectedList_ = new QWidget(this);
    selectedList_->setObjectName("projects-map-selected");
    selectedList_->setAccessibleName(ProjectsPagePresentation::selectedListLabel);
    selectedLayout_ = new QVBoxLayout(selectedList_);
    selectedLayout_->setContentsMargins(0, 0, 0, 0);
    selectedLayout_->setSpacing(0);
    // Keeps one widget per project id in this layout; rebuild passes it the ids to show.
    selectedRows_ = std::make_unique<KVKeyedRows>(selectedLayout_);
    selectedCard_ = kvCard(selectedList_, 24, 0);
    column->addWidget(selectedCard_);

    checklistToggle_ = new QToolButton(this);
    checklistToggle_->setObjectName("projects-map-checklist-toggle");
    checklistToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    checklistToggle_->setArrowType(Qt::RightArrow);
    checklistToggle_->setAutoRaise(true);
    checklistToggle_->setFont(KVType::bodyMedium());
    checklist_ = new QWidget(this);
    checklist_->setObjectName("projects-map-checklist");
    checklistLayout_ = new QVBoxLayout(checklist_);
    checklistLayout_->setContentsMargins(14, 0, 14, 0);
    checklistLayout_->setSpacing(0);
    checklist_->hide();
    checklistRows_ = std::make_unique<KVKeyedRows>(checklistLayout_);
    // Only shows or hides the list. Its rows are kept up to date while it is closed, so opening it
    // needs no rebuild.
    connect(checklistToggle_, &QToolButton::clicked, this, [this] {
        showsChecklist_ = !showsChecklist_;
        checklistToggle_->setArrowType(showsChecklist_ ? Qt::DownArrow : Qt::RightArrow);
        checklist_->setVisible(showsChecklist_);
    });
    column->addWidget(checklistToggle_);
    column->addWidget(checklist_);

    bar_ = new QWidget(this);
    auto* bar = bar_;
    bar->setObjectName("projects-map-action-bar");
    auto* barLayout = new QHBoxLayout(bar);
    auto* texts = new QVBoxLayout;
    count_ = label({}, KVType::bodyMedium(), KVSystemColor::label, bar);
    note_ = label({}, KVType::meta(), KVSystemColor::secondaryLabel, bar);
    note_->setObjectName("projects-map-note");
    note_->setWordWrap(true);
    texts->addWidget(count_);
    texts->addWidget(note_);
    barLayout->addLayout(texts, 1);
    clean_ = new KVButton(QString(), KVButton::Style::prominent, {}, bar);
    clean_->setObjectName("projects-map-clean");
    barLayout->addWidget(clean_);
    column->addWidget(bar);

    connect(selectIdle_, &QAbstractButton::clicked, this, [this] {
        // Stores the default choice as an explicit pick, taken from the projects shown now.
        picked_ = ProjectsMapPresentation::defaultSelection(snapshot_.largestReclaimable);
        emit pickedChanged(*picked_);
        rebuild();
    });
    connect(clear_, &QAbstractButton::clicked, this, [this] {
        // An empty set, not an empty optional: it says that nothing is chosen, whereas no value
        // says that no choice has been made.
        picked_ = std::set<std::string>{};
        emit pickedChanged(*picked_);
        rebuild();
    });
    connect(clean_, &QAbstractButton::clicked, this, [this] {
        QStringList ids;
        // Goes through the rows and not the set, so the ids leave in the order shown. A chosen row
        // without an entry in projectsByID is left out.
        for (const auto& row : snapshot_.largestReclaimable)
            if (selected_.contains(row.id) && snapshot_.projectsByID.contains(row.id)) ids << q(row.id);
        emit cleanRequested(ids);
    });
}

// Defined here, where KVKeyedRows is a complete type, because the unique_ptr members need that to
// delete it.
ProjectsMap::~ProjectsMap() = default;

// Replaces all the input at once and rebuilds, even if nothing has changed. The snapshot is
// copied, so the caller may drop its own. A picked without a value means that the user has not
// chosen yet; the three flags affect only the note and the clean button.
void ProjectsMap::setContent(const WorkspaceSnapshot& snapshot, const std::optional<std::set<std::string>>& picked,
                             bool isScanning, bool isBuilding, bool isExecuting)
{
    snapshot_ = snapshot;
    picked_ = picked;
    scanning_ = isScanning;
    building_ = isBuilding;
    executing_ = isExecuting;
    rebuild();
}

QList<QCheckBox*> ProjectsMap::checklistBoxes() const
{
    QList<QCheckBox*> boxes;
    // The cast holds because rebuild puts only ChecklistLine widgets into checklistRows_. The
    // boxes come in row order, also while the checklist is closed.
    for (auto* line : checklistRows_->rows()) boxes << static_cast<ChecklistLine*>(line)->box();
    return boxes;
}

void ProjectsMap::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    // Control with Return or Enter, which is Command on macOS, presses the clean button. While the
    // button is disabled the keys are still consumed here and do not reach the parent widget.
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        if (clean_->isEnabled()) clean_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProjectsMap::toggle(const std::string& id)
{
    // Starts from the effective choice, not from picked_, so the first click changes what the user
    // sees ticked. If A and B are ticked by default, a click on B leaves A and not B alone. The id
    // may be a string held by the clicked row's own callback, so it must not be read after
    // rebuild, which may drop that row.
    picked_ = ProjectsPagePresentation::toggled(id, selected_);
    emit pickedChanged(*picked_);
    rebuild();
}

// Refills the whole view from the snapshot, the pick and the flags. selected_ is worked out first
// because everything below reads it. It emits nothing, so it can run after any change without a
// loop.
void ProjectsMap::rebuild()
{
    const auto& shown = snapshot_.largestReclaimable;
    selected_ = ProjectsMapPresentation::effectiveSelection(picked_, shown);
    const auto defaults = ProjectsMapPresentation::defaultSelection(shown);
    // The time is taken once, so the bubbles and both lists measure activity from the same moment.
    // now_ replaces the clock when it is set.
    const auto now = now_ ? now_() : records::Date::now();
    subtitle_->setText(q(ProjectsPagePresentation::plotSubtitle(shown.size(), snapshot_.totals.projectCount)));
    // Compares the default choice with the current one, while Clear is open as soon as anything is
    // chosen.
    selectIdle_->setEnabled(ProjectsPagePresentation::canSelectAllIdle(defaults, selected_));
    clear_->setEnabled(!selected_.empty());

    std::vector<BubblePoint> points;
    for (const auto& bubble : ProjectsPagePresentation::bubbles(snapshot_, selected_, now, home_)) {
        QStringList detail;
        for (const auto& line : bubble.detail) detail << q(line);
        points.push_back({q(bubble.id), bubble.x, bubble.y, badge(bubble.state).tint, bubble.isSelected, q(bubble.label), detail});
    }
    plot_->setPoints(std::move(points));

    // Filled together, so an index in selectedIDs means the same project in selectedRows. Both
    // keep the order of the snapshot, and bytes adds up what the chosen rows free: rows of 200 and
    // 300 bytes give 500 for the button's title.
    std::vector<WorktreeRow> selectedRows;
    std::vector<std::string> selectedIDs;
    std::uint64_t bytes = 0;
    for (const auto& row : shown) {
        if (!selected_.contains(row.id)) continue;
        selectedRows.push_back(row);
        selectedIDs.push_back(row.id);
        bytes += row.reclaimableBytes;
    }
    const auto lineTexts = [&](const WorktreeRow& row) {
        // A row may have no project entry. whatGoes then gets a null pointer instead of the end
        // iterator being dereferenced.
        auto project = snapshot_.projectsByID.find(row.id);
        return std::pair{q(row.repositoryName + " \u00B7 " + ProjectsPagePresentation::branchLabel(snapshot_, row, home_)),
                         q(ProjectsMapPresentation::whatGoes(project == snapshot_.projectsByID.end() ? nullptr : &project->second, 3) +
                           " \u00B7 " + korvaneActivity(row.lastActivity, now))};
    };
    // The first callback makes the entry for an id and the second fills the entry at an index. The
    // maker captures only the id, because an entry can outlast the snapshot it was made from. The
    // filler refers to locals of this method and is good only during the call.
    selectedRows_->sync(
        selectedIDs, [this](const std::string& id) { return new ChosenEntry([this, id] { toggle(id); }, selectedList_); },
        [&](QWidget* widget, std::size_t i) {
            const auto& row = selectedRows[i];
            const auto [name, detail] = lineTexts(row);
            static_cast<ChosenEntry*>(widget)->set(row, name, detail);
        });
    // Hides the whole card, not just the list in it, so an empty choice leaves no blank frame.
    selectedCard_->setVisible(!selectedRows.empty());

    checklistToggle_->setText(q(ProjectsPagePresentation::checklistTitle(shown.size())));
    std::vector<std::string> shownIDs;
    for (const auto& row : shown) shownIDs.push_back(row.id);
    checklistRows_->sync(
        shownIDs,
        [this](const std::string& id) {
            // The signals are connected where the line is made, once for its lifetime. Connecting
            // them in the filler below would add another connection on each rebuild, and one menu
            // click would be passed on several times.
            auto* line = new ChecklistLine([this, id] { toggle(id); }, checklist_);
            connect(line, &ChecklistLine::showInListRequested, this, &ProjectsMap::showInListRequested);
            connect(line, &ChecklistLine::revealRequested, this, &ProjectsMap::revealRequested);
            return line;
        },
        [&](QWidget* widget, std::size_t i) {
            // shownIDs was built from shown in the same order, so the index fits both.
            const auto& row = shown[i];
            const auto [name, detail] = lineTexts(row);
            static_cast<ChecklistLine*>(widget)->set(row, selected_.contains(row.id), name, detail);
        });
    count_->setText(q(ProjectsPagePresentation::selectedCount(selectedRows.size())));
    note_->setText(q(ProjectsPagePresentation::actionNote(scanning_, selectedRows)));
    clean_->setText(q(ProjectsPagePresentation::cleanTitle(building_, bytes)));
    // Depends on the number of chosen rows and on all three flags, so a change to any of them
    // needs a rebuild. The keyboard shortcut checks this same enabled state.
    clean_->setEnabled(ProjectsPagePresentation::cleanEnabled(selectedRows.size(), scanning_, building_, executing_));
}

} // namespace korvane::desktop

#include "ProjectsMap.moc"
