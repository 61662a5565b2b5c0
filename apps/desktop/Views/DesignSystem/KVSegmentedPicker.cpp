/*
 * Draws a row of titled segments on a rounded track, with exactly one choice at a time, and
 * reports when that choice changes. Each segment's id in the button group is its title's position
 * in the list, and current_ and currentChanged use the same number. The group's toggle signal is
 * the path from a user's choice to current_, while setCurrent goes the other way and emits
 * nothing.
 */
#include "Views/DesignSystem/KVSegmentedPicker.hpp"

#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFontMetricsF>
#include <QHBoxLayout>
#include <QPainter>

#include <cmath>

namespace korvane::desktop {

namespace {

constexpr int pickerHeight = 22;
constexpr int inset = 2;
constexpr qreal segmentPadding = 12;

// One segment: its title only.
class Segment : public QAbstractButton {
public:
    Segment(const QString& title, QWidget* parent) : QAbstractButton(parent)
    {
        setText(title);
        setCheckable(true);
        // Read as one radio button of a set, not as a check box; the group keeps the choice.
        setAutoExclusive(true);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
        setAccessibleName(title);
    }

    QSize sizeHint() const override
    {
        const qreal width = QFontMetricsF(kvSystemFont(KVTextStyle::body)).horizontalAdvance(text());
        // A title 40.3 wide gives ceil(40.3 + 24) = 65, by 22 - 4 = 18 high; the track's inset
        // above and below makes up pickerHeight again.
        return QSize(static_cast<int>(std::ceil(width + 2 * segmentPadding)), pickerHeight - 2 * inset);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        if (isChecked()) {
            const QPainterPath shape = kvRoundedRect(QRectF(rect()), 5);
            kvDrawShadow(painter, shape, QColor(0, 0, 0, 40), 1, QPointF(0, 0.5));
            painter.fillPath(shape, kvColor(KVSystemColor::control));
        }
        painter.setFont(kvSystemFont(KVTextStyle::body, isChecked() ? QFont::Medium : QFont::Normal));
        painter.setPen(kvColor(KVSystemColor::label));
        painter.drawText(QRectF(rect()), Qt::AlignCenter, text());
        if (kvShowsFocusRing(this)) kvDrawFocusRing(painter, QRectF(rect()), 5);
    }
};

} // namespace

KVSegmentedPicker::KVSegmentedPicker(const QStringList& titles, int current, QWidget* parent)
    : QWidget(parent), current_(current), segments_(new QButtonGroup(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(0);
    for (int i = 0; i < titles.size(); ++i) {
        auto* segment = new Segment(titles[i], this);
        // Done before the connection below, so building the picker emits nothing.
        segment->setChecked(i == current_);
        segments_->addButton(segment, i);
        layout->addWidget(segment);
    }
    segments_->setExclusive(true);
    // Toggled, not clicked: a screen reader's toggle checks a segment without a click.
    connect(segments_, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // Moving from 0 to 2 toggles twice, (0, false) and (2, true); only the second passes. The
        // id test drops toggles that setCurrent caused.
        if (!checked || id == current_) return;
        current_ = id;
        emit currentChanged(current_);
    });
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kvFollowTheme(this);
}

void KVSegmentedPicker::setCurrent(int index)
{
    // Stored before the buttons change, so the lambda finds id equal to current_ and stays silent.
    current_ = index;
    // An exclusive group refuses to uncheck its checked button; the old segment is released when
    // the new one is checked.
    for (int i = 0; i < count(); ++i) segments_->button(i)->setChecked(i == index);
}

int KVSegmentedPicker::count() const { return static_cast<int>(segments_->buttons().size()); }

QAbstractButton* KVSegmentedPicker::segment(int index) const { return segments_->button(index); }

void KVSegmentedPicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(kvRoundedRect(QRectF(rect()), 7), kvColor(KVSystemColor::fill));
}

} // namespace korvane::desktop
