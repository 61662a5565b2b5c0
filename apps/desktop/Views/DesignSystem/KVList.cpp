/*
 * Stacks rows in a column without spacing, each wrapped in an inset widget that gives the side
 * padding, over a rounded background. Rows arrive one at a time through addRow or as a keyed set
 * through syncRows, which leaves the work on the same layout to KVKeyedRows. Either way rows_
 * holds the callers' own widgets, not the insets around them.
 */
#include "Views/DesignSystem/KVList.hpp"

#include "Views/DesignSystem/KVDivider.hpp"
#include "Views/DesignSystem/KVKeyedRows.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QPainter>
#include <QVBoxLayout>

namespace korvane::desktop {

namespace {

constexpr int rowInset = 14;
constexpr qreal dividerOpacity = 0.6;

} // namespace

KVList::KVList(const std::vector<QWidget*>& rows, QWidget* parent) : QWidget(parent), layout_(new QVBoxLayout(this))
{
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    for (QWidget* row : rows) addRow(row);
    kvFollowTheme(this);
}

// Defined here, where KVKeyedRows is complete: the header only declares it, and unique_ptr needs
// the full type to delete it.
KVList::~KVList() = default;

void KVList::syncRows(const std::vector<std::string>& ids, const std::function<QWidget*(const std::string& id)>& make,
                      const std::function<void(QWidget* row, std::size_t index)>& update)
{
    // Dividers are parented to the list itself, because dividerCount searches direct children
    // only.
    if (!keyed_) keyed_ = std::make_unique<KVKeyedRows>(layout_, [this] { return new KVDivider(dividerOpacity, this); });
    // Each row sits in an inset of its own; the kept thing is the inset, the caller's is the row in it.
    const auto rowIn = [](QWidget* inset) { return inset->layout()->itemAt(0)->widget(); };
    keyed_->sync(
        ids,
        [&](const std::string& id) {
            auto* inset = new QWidget(this);
            auto* insetLayout = new QVBoxLayout(inset);
            insetLayout->setContentsMargins(rowInset, 0, rowInset, 0);
            insetLayout->addWidget(make(id));
            return inset;
        },
        [&](QWidget* inset, std::size_t index) { update(rowIn(inset), index); });
    rows_.clear();
    for (auto* inset : keyed_->rows()) rows_.push_back(rowIn(inset));
}

void KVList::addRow(QWidget* row)
{
    // Tested before the new row is recorded, so the first row gets no divider and three rows get
    // two.
    if (!rows_.empty()) layout_->addWidget(new KVDivider(dividerOpacity, this));
    auto* inset = new QWidget(this);
    auto* insetLayout = new QVBoxLayout(inset);
    insetLayout->setContentsMargins(rowInset, 0, rowInset, 0);
    insetLayout->addWidget(row);
    layout_->addWidget(inset);
    rows_.push_back(row);
}

void KVList::clear()
{
    // takeAt only detaches an item, so the widget and the item are deleted separately; an inset
    // takes the row inside it along.
    while (QLayoutItem* item = layout_->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    rows_.clear();
}

int KVList::dividerCount() const
{
    return static_cast<int>(findChildren<KVDivider*>(Qt::FindDirectChildrenOnly).size());
}

void KVList::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(kvRoundedRect(QRectF(rect()), 14), kvColor(KVSystemColor::quaternaryFill));
}

} // namespace korvane::desktop
