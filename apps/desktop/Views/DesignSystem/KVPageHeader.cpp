#include "Views/DesignSystem/KVPageHeader.hpp"

#include <QEvent>
#include <QHBoxLayout>

#include <algorithm>

namespace korvane::desktop {

KVPageHeader::KVPageHeader(QWidget* parent) : QWidget(parent), row_(new QWidget(this)), rowLayout_(new QHBoxLayout(row_))
{
    rowLayout_->setContentsMargins(0, 0, 0, 0);
    // The row is placed by hand, not by a layout of the bar: its margins follow the column and must
    // never hold the window wider than the controls need.
    row_->installEventFilter(this);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void KVPageHeader::followColumn(QWidget* column, QMargins inset)
{
    if (column_) {
        column_->removeEventFilter(this);
        disconnect(column_, &QObject::destroyed, this, nullptr);
    }
    column_ = column;
    inset_ = inset;
    if (column_) {
        column_->installEventFilter(this);
        // A page that rebuilds its column: the controls go back to the bar's width until the next.
        connect(column_, &QObject::destroyed, this, [this] { QMetaObject::invokeMethod(this, [this] { place(); }, Qt::QueuedConnection); });
    }
    updateGeometry();
    place();
}

QSize KVPageHeader::sizeHint() const
{
    const QSize row = row_->sizeHint();
    return {row.width() + inset_.left() + inset_.right(), row.height() + inset_.top() + inset_.bottom()};
}

QSize KVPageHeader::minimumSizeHint() const
{
    const QSize row = row_->minimumSizeHint();
    return {row.width(), row.height() + inset_.top() + inset_.bottom()};
}

bool KVPageHeader::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    if (event->type() == QEvent::Resize || event->type() == QEvent::Move || event->type() == QEvent::Show) place();
    return handled;
}

bool KVPageHeader::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == row_ && event->type() == QEvent::LayoutRequest) {
        // A control changed its size: the bar's height may follow.
        updateGeometry();
        place();
    } else if (watched == column_ && (event->type() == QEvent::Resize || event->type() == QEvent::Move ||
                                      event->type() == QEvent::Show || event->type() == QEvent::Hide)) {
        place();
    }
    return QWidget::eventFilter(watched, event);
}

void KVPageHeader::place()
{
    int left = 0;
    int right = width();
    if (column_ && column_->isVisible() && column_->window() == window()) {
        // The column's edges in the bar's coordinates; the two sit in different parents.
        const int from = column_->mapTo(window(), QPoint(0, 0)).x() - mapTo(window(), QPoint(0, 0)).x();
        left = std::clamp(from, 0, width());
        right = std::clamp(from + column_->width(), left, width());
    }
    left += inset_.left();
    right -= inset_.right();
    // Too narrow a column: the controls keep their room, growing to the left.
    const int needed = row_->minimumSizeHint().width();
    if (right - left < needed) left = std::max(0, right - needed);
    row_->setGeometry(left, inset_.top(), std::max(right - left, needed), row_->sizeHint().height());
}

} // namespace korvane::desktop
