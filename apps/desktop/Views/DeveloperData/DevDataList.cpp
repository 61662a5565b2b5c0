#include "Views/DeveloperData/DevDataList.hpp"

#include "Models/QtText.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVList.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/SizeLabel.hpp"
#include "Views/DeveloperData/DevDataWidgets.hpp"

#include "Models/PlatformWords.hpp"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace korvane::desktop {

using devdata::DevDataCleanLevel;
using devdata::DevDataMeasurement;
using List = DevDataListTexts;

namespace {
} // namespace

DevDataRow::DevDataRow(const DevDataMeasurement& m, bool isTicked, bool isInspected, const DevDataGrowthMap& growth,
                       records::Date now, QWidget* parent)
    : QWidget(parent), id_(m.id()), inspected_(isInspected)
{
    setObjectName(q("devdata-row-" + m.id()));
    setAccessibleName(q(m.target.name));
    const auto kind = DevDataMapTexts::cellKind(m);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(6, 2 + 6, 6, 2 + 6);
    row->setSpacing(12);

    auto* tickColumn = new QWidget(this);
    tickColumn->setFixedWidth(18);
    auto* tickLayout = new QHBoxLayout(tickColumn);
    tickLayout->setContentsMargins(0, 0, 0, 0);
    if (kind == DevDataCellKind::cleanable) {
        tick_ = new QCheckBox(tickColumn);
        tick_->setObjectName(q("devdata-tick-" + m.id()));
        tick_->setChecked(isTicked);
        tick_->setAccessibleName(q(List::tickName(m)));
        tick_->setToolTip(q(List::tickHelp(isTicked)));
        // The box shows the ticks it is given; a click only asks for the change.
        connect(tick_, &QCheckBox::clicked, this, [this, isTicked] {
            tick_->setChecked(isTicked);
            emit toggleRequested(id_);
        });
        tickLayout->addWidget(tick_, 0, Qt::AlignCenter);
    } else if (const auto why = List::untickableHelp(m)) {
        tickColumn->setToolTip(q(*why));
        setAccessibleDescription(q(*why));
    }
    row->addWidget(tickColumn);

    auto* names = new QVBoxLayout();
    names->setSpacing(2);
    auto* name = new KVText(q(m.target.name), KVType::bodyMedium(), KVSystemColor::label, this);
    names->addWidget(name);
    auto* summary = new KVText(q(m.target.summary), kvSystemFont(KVTextStyle::subheadline),
                               KVSystemColor::secondaryLabel, this);
    summary->setMarksCommands(true);
    names->addWidget(summary);
    row->addLayout(names, 1);
    row->addSpacing(12);

    auto* sizes = new QVBoxLayout();
    sizes->setSpacing(2);
    auto* size = new SizeLabel(m.freeableBytes, SizeLabel::Role::total, this);
    size->setObjectName("devdata-row-size");
    size->setForeground(kind == DevDataCellKind::shownOnly ? KVSystemColor::secondaryLabel : KVColor::accent);
    sizes->addWidget(size, 0, Qt::AlignRight);
    caption_ = new KVText(q(List::caption(m, growth)), KVType::caption(), KVSystemColor::secondaryLabel, this);
    caption_->setObjectName("devdata-row-caption");
    caption_->setAlignment(Qt::AlignRight);
    sizes->addWidget(caption_, 0, Qt::AlignRight);
    row->addLayout(sizes);

    auto* action = new QWidget(this);
    action->setFixedWidth(70);
    auto* actionLayout = new QHBoxLayout(action);
    actionLayout->setContentsMargins(0, 0, 0, 0);
    actionLayout->addStretch(1);
    if (kind == DevDataCellKind::shownOnly) {
        auto* reveal = new KVButton("Show", KVButton::Style::bordered, [this] { emit showInFileManagerRequested(id_); },
                                    action);
        reveal->setObjectName("devdata-row-reveal");
        reveal->setToolTip(q(std::string(platform_words::showInFileManager)));
        reveal->setAccessibleName(q(std::string(platform_words::showInFileManager)));
        actionLayout->addWidget(reveal);
    } else {
        clean_ = new KVButton("Clean…", KVButton::Style::bordered,
                              [this, level = List::rowCleanLevel(m)] { emit reviewRequested(id_, level); }, action);
        clean_->setObjectName("devdata-row-clean");
        clean_->setToolTip(List::cleanHelp);
        clean_->setEnabled(List::cleanEnabled(m, now));
        actionLayout->addWidget(clean_);
    }
    row->addWidget(action);
}

void DevDataRow::mouseReleaseEvent(QMouseEvent* event)
{
    QWidget::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton) emit selectRequested(id_);
}

void DevDataRow::paintEvent(QPaintEvent*)
{
    if (!inspected_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kvColor(KVColor::accent, 0.12));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
}

DevDataList::DevDataList(QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this))
{
    setObjectName("devdata-list");
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(18);
}

void DevDataList::show(const std::vector<DevDataMeasurement>& measurements, const std::set<std::string>& ticked,
                       const std::optional<std::string>& inspected, const DevDataGrowthMap& growth, records::Date now)
{
    while (auto* item = layout_->takeAt(0)) {
        retire(item->widget());
        delete item;
    }
    rows_.clear();
    sectionTitles_.clear();
    for (const auto& section : List::sections(measurements)) {
        auto* header = new QWidget(this);
        auto* headerRow = new QHBoxLayout(header);
        headerRow->setContentsMargins(4, 0, 0, 0);
        headerRow->setSpacing(6);
        const auto title = q(DevDataPageTexts::sectionHeader(section.category));
        headerRow->addWidget(
            new KVSymbolView(q(std::string(devdata::symbol(section.category))), KVSystemColor::secondaryLabel, 14, header));
        headerRow->addWidget(new KVText(title, KVType::bodyMedium(), KVSystemColor::secondaryLabel, header), 1);
        header->setAccessibleName(title);
        sectionTitles_ << title;
        auto* box = new QWidget(this);
        auto* boxLayout = new QVBoxLayout(box);
        boxLayout->setContentsMargins(0, 0, 0, 0);
        boxLayout->setSpacing(6);
        boxLayout->addWidget(header);
        auto* list = new KVList({}, box);
        for (const auto& m : section.rows) {
            auto* row = new DevDataRow(m, ticked.contains(m.id()), inspected == m.id(), growth, now);
            connect(row, &DevDataRow::toggleRequested, this, &DevDataList::toggleRequested);
            connect(row, &DevDataRow::selectRequested, this, &DevDataList::selectRequested);
            connect(row, &DevDataRow::reviewRequested, this, &DevDataList::reviewRequested);
            connect(row, &DevDataRow::showInFileManagerRequested, this, &DevDataList::showInFileManagerRequested);
            list->addRow(row);
            rows_.push_back(row);
        }
        boxLayout->addWidget(list);
        layout_->addWidget(box);
    }
}

DevDataRow* DevDataList::row(const std::string& id) const
{
    for (auto* row : rows_)
        if (row->id() == id) return row;
    return nullptr;
}

} // namespace korvane::desktop
