#include "Views/Projects/ProjectsMap.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/ProjectStateDisplay.hpp"
#include "Views/DesignSystem/Charts/BubblePlot.hpp"
#include "Views/DesignSystem/KVCard.hpp"
#include "Views/DesignSystem/KVColor.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "korvane/platform/Paths.hpp"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace korvane::desktop {

namespace {

QString q(const std::string& text) { return QString::fromStdString(text); }

QLabel* label(const QString& text, const QFont& font, const KVDynamicColor& color, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setTextFormat(Qt::PlainText);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, kvColor(color));
    label->setPalette(palette);
    return label;
}

} // namespace

ProjectsMap::ProjectsMap(QWidget* parent)
    : QWidget(parent), home_(models::FileURL::directory(platform::homeDirectory()))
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
    titles->addWidget(label(q(ProjectsMapPresentation::plotTitle()), KVType::title(), KVSystemColor::label, card));
    subtitle_ = label({}, KVType::meta(), KVSystemColor::secondaryLabel, card);
    subtitle_->setObjectName("projects-map-subtitle");
    titles->addWidget(subtitle_);
    header->addLayout(titles);
    header->addStretch(1);
    selectIdle_ = new QPushButton("Select all idle", card);
    clear_ = new QPushButton("Clear", card);
    header->addWidget(selectIdle_);
    header->addWidget(clear_);
    cardLayout->addLayout(header);
    plot_ = new BubblePlot({}, ProjectsMapPresentation::idleDays, q(ProjectsMapPresentation::zoneLabel()), 340,
                           [this](const QString& id) { toggle(id.toStdString()); }, card);
    plot_->setObjectName("projects-map-plot");
    plot_->setAccessibleName("Projects by size and last change");
    plot_->setAccessibleDescription("Use the list of all projects below to select by keyboard");
    cardLayout->addWidget(plot_);
    auto* legend = new QHBoxLayout;
    legend->setSpacing(14);
    for (const auto& text : ProjectsMapPresentation::legend())
        legend->addWidget(label(q(text), KVType::caption(), KVSystemColor::secondaryLabel, card));
    legend->addStretch(1);
    cardLayout->addLayout(legend);
    column->addWidget(kvCard(card, 24, 18));

    selectedList_ = new QWidget(this);
    selectedList_->setObjectName("projects-map-selected");
    selectedList_->setAccessibleName("Selected projects");
    selectedLayout_ = new QVBoxLayout(selectedList_);
    column->addWidget(selectedList_);

    auto* bar = new QWidget(this);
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
    clean_ = new QPushButton(bar);
    clean_->setObjectName("projects-map-clean");
    barLayout->addWidget(clean_);
    column->addWidget(bar);

    connect(selectIdle_, &QPushButton::clicked, this, [this] {
        picked_ = ProjectsMapPresentation::defaultSelection(snapshot_.largestReclaimable);
        emit pickedChanged(*picked_);
        rebuild();
    });
    connect(clear_, &QPushButton::clicked, this, [this] {
        picked_ = std::set<std::string>{};
        emit pickedChanged(*picked_);
        rebuild();
    });
    connect(clean_, &QPushButton::clicked, this, [this] {
        QStringList ids;
        for (const auto& row : snapshot_.largestReclaimable)
            if (selected_.contains(row.id) && snapshot_.projectsByID.contains(row.id)) ids << q(row.id);
        emit cleanRequested(ids);
    });
}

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

void ProjectsMap::keyPressEvent(QKeyEvent* event)
{
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && (event->modifiers() & Qt::ControlModifier)) {
        if (clean_->isEnabled()) clean_->click();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ProjectsMap::toggle(const std::string& id)
{
    picked_ = ProjectsMapPresentation::toggled(id, selected_);
    emit pickedChanged(*picked_);
    rebuild();
}

void ProjectsMap::rebuild()
{
    const auto& shown = snapshot_.largestReclaimable;
    selected_ = ProjectsMapPresentation::effectiveSelection(picked_, shown);
    const auto defaults = ProjectsMapPresentation::defaultSelection(shown);
    const auto now = now_ ? now_() : models::Date::now();
    subtitle_->setText(q(ProjectsMapPresentation::plotSubtitle(shown.size(), snapshot_.totals.projectCount)));
    selectIdle_->setEnabled(ProjectsMapPresentation::canSelectAllIdle(defaults, selected_));
    clear_->setEnabled(!selected_.empty());

    std::vector<BubblePoint> points;
    for (const auto& bubble : ProjectsMapPresentation::bubbles(snapshot_, selected_, now, home_)) {
        QStringList detail;
        for (const auto& line : bubble.detail) detail << q(line);
        points.push_back({q(bubble.id), bubble.x, bubble.y, badge(bubble.state).tint, bubble.isSelected, q(bubble.label), detail});
    }
    plot_->setPoints(std::move(points));

    while (auto* item = selectedLayout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    std::vector<WorktreeRow> selectedRows;
    std::uint64_t bytes = 0;
    for (const auto& row : shown) {
        if (!selected_.contains(row.id)) continue;
        selectedRows.push_back(row);
        bytes += row.reclaimableBytes;
        auto* entry = new QWidget(selectedList_);
        entry->setToolTip(q(row.compactPath));
        auto* entryLayout = new QHBoxLayout(entry);
        entryLayout->setContentsMargins(16, 4, 16, 4);
        entryLayout->setSpacing(12);
        auto* lines = new QVBoxLayout;
        lines->setSpacing(1);
        lines->addWidget(label(q(row.repositoryName + " \u00B7 " + ProjectsMapPresentation::branchLabel(snapshot_, row, home_)),
                               KVType::bodyMedium(), KVSystemColor::label, entry));
        auto project = snapshot_.projectsByID.find(row.id);
        lines->addWidget(label(q(ProjectsMapPresentation::whatGoes(project == snapshot_.projectsByID.end() ? nullptr : &project->second, 3) +
                                 " \u00B7 " + korvaneActivity(row.lastActivity, now)),
                               KVType::meta(), KVSystemColor::secondaryLabel, entry));
        entryLayout->addLayout(lines, 1);
        entryLayout->addWidget(label(q(byteText(row.reclaimableBytes)), KVType::bodyMedium(), KVSystemColor::label, entry));
        auto* remove = new QPushButton(QString::fromUtf8("\u2715"), entry);
        remove->setAccessibleName(q("Remove " + row.repositoryName + " from selection"));
        remove->setToolTip("Remove from selection");
        remove->setFlat(true);
        connect(remove, &QPushButton::clicked, this, [this, id = row.id] { toggle(id); });
        entryLayout->addWidget(remove);
        selectedLayout_->addWidget(entry);
    }
    selectedList_->setVisible(!selectedRows.empty());
    count_->setText(q(ProjectsMapPresentation::selectedCount(selectedRows.size())));
    note_->setText(q(ProjectsMapPresentation::actionNote(scanning_, selectedRows)));
    clean_->setText(q(ProjectsMapPresentation::cleanTitle(building_, bytes)));
    clean_->setEnabled(ProjectsMapPresentation::cleanEnabled(selectedRows.size(), scanning_, building_, executing_));
}

} // namespace korvane::desktop
