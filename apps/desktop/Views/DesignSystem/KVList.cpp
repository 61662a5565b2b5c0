#include "Views/DesignSystem/KVList.hpp"

#include "Views/DesignSystem/KVDivider.hpp"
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

void KVList::addRow(QWidget* row)
{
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
