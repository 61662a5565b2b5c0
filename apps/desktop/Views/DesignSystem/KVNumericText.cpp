/*
 * Lays out and paints text whose digits all take cells of one width, and rolls changed characters
 * between two texts. The animated setText keeps the old text in previous_ and starts the
 * animation, whose ticks store progress_ and repaint the owner; the owner is expected to call
 * paint from its own painting. paint then blends both texts according to progress_, while
 * paintStatic draws a single text with the same metrics and no state.
 */
#include "Views/DesignSystem/KVNumericText.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QWidget>

#include <vector>

namespace korvane::desktop {

namespace {

// The widest of the ten digits sets the cell, so a proportional font also keeps its figures in
// place when a digit changes.
qreal digitCell(const QFontMetricsF& metrics)
{
    qreal widest = 0;
    for (QChar digit = u'0'; digit <= u'9'; digit = QChar(digit.unicode() + 1))
        widest = std::max(widest, metrics.horizontalAdvance(digit));
    return widest;
}

// The left edge of every character with digits in cells of one width.
std::vector<qreal> characterOffsets(const QString& text, const QFontMetricsF& metrics, qreal& width)
{
    const qreal cell = digitCell(metrics);
    std::vector<qreal> offsets;
    offsets.reserve(static_cast<std::size_t>(text.size()));
    qreal x = 0;
    for (QChar c : text) {
        offsets.push_back(x);
        // Only digits share a cell width; separators, signs and letters keep their natural
        // advance. With cells of 8 and a point of 3, "1.5" has offsets 0, 8 and 11 and a width of
        // 19.
        x += c.isDigit() ? cell : metrics.horizontalAdvance(c);
    }
    width = x;
    return offsets;
}

qreal startX(const QRectF& rect, qreal width, Qt::Alignment alignment)
{
    if (alignment & Qt::AlignRight) return rect.right() - width;
    if (alignment & Qt::AlignHCenter) return rect.center().x() - width / 2;
    return rect.left();
}

void drawCharacter(QPainter& painter, const QString& text, int index, const std::vector<qreal>& offsets,
                   const QFontMetricsF& metrics, QPointF origin)
{
    const QChar c = text.at(index);
    const qreal advance = c.isDigit() ? digitCell(metrics) : metrics.horizontalAdvance(c);
    // Centre digits in their cell.
    const qreal inset = (advance - metrics.horizontalAdvance(c)) / 2;
    painter.drawText(QPointF(origin.x() + offsets[static_cast<std::size_t>(index)] + inset, origin.y()), QString(c));
}

} // namespace

// The owner is both parent and repaint target, so it must not be null: each change calls update on
// it.
KVNumericText::KVNumericText(QWidget* owner) : QObject(owner), owner_(owner)
{
    animation_.setStartValue(0.0);
    animation_.setEndValue(1.0);
    // A child, so whatever still moves below a window can be found.
    animation_.setParent(this);
    connect(&animation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        progress_ = value.toReal();
        owner_->update();
    });
}

void KVNumericText::setText(const QString& text)
{
    // Stopped first, so that no later tick of a running roll overwrites the finished state set
    // below.
    animation_.stop();
    text_ = text;
    previous_ = text;
    progress_ = 1;
    owner_->update();
}

void KVNumericText::setText(const QString& text, Direction direction, const KVAnimation& preset)
{
    // An equal text leaves a roll already under way to finish undisturbed.
    if (text == text_) return;
    animation_.stop();
    // A roll interrupted midway starts again from its full target text, not from the half-rolled
    // picture.
    previous_ = text_;
    text_ = text;
    direction_ = direction;
    progress_ = 0;
    kvAnimation(animation_, preset);
    animation_.start();
    owner_->update();
}

qreal KVNumericText::width(const QString& text, const QFont& font)
{
    qreal width = 0;
    characterOffsets(text, QFontMetricsF(font), width);
    return width;
}

qreal KVNumericText::height(const QFont& font)
{
    return QFontMetricsF(font).height();
}

void KVNumericText::paintStatic(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                                const QColor& color, Qt::Alignment alignment)
{
    const QFontMetricsF metrics(font);
    qreal width = 0;
    const auto offsets = characterOffsets(text, metrics, width);
    // Centres the line's height on the rectangle. With an ascent of 12 and a descent of 4 the
    // baseline lies 4 below the centre, so the text reaches 8 to either side.
    const QPointF origin(startX(rect, width, alignment), rect.center().y() + (metrics.ascent() - metrics.descent()) / 2);
    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    for (int i = 0; i < text.size(); ++i) drawCharacter(painter, text, i, offsets, metrics, origin);
    painter.restore();
}

void KVNumericText::paint(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& color,
                          Qt::Alignment alignment) const
{
    const QFontMetricsF metrics(font);
    qreal newWidth = 0;
    qreal oldWidth = 0;
    const auto newOffsets = characterOffsets(text_, metrics, newWidth);
    const auto oldOffsets = characterOffsets(previous_, metrics, oldWidth);
    const qreal baseline = rect.center().y() + (metrics.ascent() - metrics.descent()) / 2;
    const QPointF newOrigin(startX(rect, newWidth, alignment), baseline);
    const QPointF oldOrigin(startX(rect, oldWidth, alignment), baseline);
    // One line height, positive for up: y grows downwards, so new characters start below the
    // baseline and old ones leave above it.
    const qreal travel = metrics.height() * (direction_ == Direction::up ? 1 : -1);

    painter.save();
    painter.setFont(font);
    painter.setPen(color);
    // The top and bottom edges cut off characters as they roll in or out, and the sides leave 2
    // units for glyphs that overhang. Intersecting keeps a clip the caller has already set.
    painter.setClipRect(rect.adjusted(-2, 0, 2, 0), Qt::IntersectClip);
    const qreal baseOpacity = painter.opacity();
    const int newCount = static_cast<int>(text_.size());
    const int oldCount = static_cast<int>(previous_.size());
    // Characters are paired from the right, where the units and lowest digits are.
    for (int fromRight = 0; fromRight < std::max(newCount, oldCount); ++fromRight) {
        const int newIndex = newCount - 1 - fromRight;
        const int oldIndex = oldCount - 1 - fromRight;
        // Equal characters stay still only if both texts are equally wide, since otherwise their
        // positions may differ. From "128" to "129" only the last digit rolls; from "99" to "100"
        // every character does.
        const bool same = newIndex >= 0 && oldIndex >= 0 && text_.at(newIndex) == previous_.at(oldIndex) &&
                          newWidth == oldWidth;
        // A spring that overshoots gives a progress above 1, which also lands here, so the
        // overshoot is drawn as the resting text.
        if (progress_ >= 1 || same) {
            if (newIndex >= 0) drawCharacter(painter, text_, newIndex, newOffsets, metrics, newOrigin);
            continue;
        }
        // The longer text has characters without a partner, whose other index is negative; they
        // only fade out or only roll in.
        if (oldIndex >= 0) {
            // Scaled from the painter's own opacity, so a figure painted inside a faded widget
            // stays faded.
            painter.setOpacity(baseOpacity * (1 - progress_));
            drawCharacter(painter, previous_, oldIndex, oldOffsets, metrics, oldOrigin - QPointF(0, travel * progress_));
        }
        if (newIndex >= 0) {
            painter.setOpacity(baseOpacity * std::min<qreal>(1, progress_));
            drawCharacter(painter, text_, newIndex, newOffsets, metrics,
                          newOrigin + QPointF(0, travel * (1 - progress_)));
        }
        // Restored for the next pair, which may be an unchanged one drawn without setting an
        // opacity.
        painter.setOpacity(baseOpacity);
    }
    painter.restore();
}

} // namespace korvane::desktop
