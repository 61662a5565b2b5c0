#include "Views/DesignSystem/KVViewModePicker.hpp"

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

// One segment: its title only (the modes' symbols are not drawn).
class Segment : public QAbstractButton {
public:
    Segment(const QString& title, QWidget* parent) : QAbstractButton(parent)
    {
        setText(title);
        setCheckable(true);
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override
    {
        const qreal width = QFontMetricsF(kvSystemFont(KVTextStyle::body)).horizontalAdvance(text());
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
    }
};

} // namespace

KVViewModePicker::KVViewModePicker(KVViewMode mode, QWidget* parent)
    : QWidget(parent), mode_(mode), segments_(new QButtonGroup(this))
{
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->setSpacing(0);
    for (std::size_t i = 0; i < allViewModes.size(); ++i) {
        const KVViewMode each = allViewModes[i];
        auto* segment = new Segment(QString::fromUtf8(title(each).data(), static_cast<qsizetype>(title(each).size())), this);
        segment->setChecked(each == mode_);
        segments_->addButton(segment, static_cast<int>(i));
        layout->addWidget(segment);
    }
    segments_->setExclusive(true);
    connect(segments_, &QButtonGroup::idClicked, this, [this](int id) {
        const KVViewMode chosen = allViewModes[static_cast<std::size_t>(id)];
        if (chosen == mode_) return;
        mode_ = chosen;
        emit modeChanged(mode_);
    });
    setAccessibleName(QStringLiteral("View"));
    setToolTip(QStringLiteral("Switch between the map and the list"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    kvFollowTheme(this);
}

void KVViewModePicker::setMode(KVViewMode mode)
{
    mode_ = mode;
    for (std::size_t i = 0; i < allViewModes.size(); ++i)
        segments_->button(static_cast<int>(i))->setChecked(allViewModes[i] == mode);
}

void KVViewModePicker::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(kvRoundedRect(QRectF(rect()), 7), kvColor(KVSystemColor::fill));
}

} // namespace korvane::desktop
