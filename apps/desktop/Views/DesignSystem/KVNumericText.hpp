#pragma once

#include "Views/DesignSystem/KVMotion.hpp"

#include <QColor>
#include <QFont>
#include <QObject>
#include <QRectF>
#include <QString>
#include <QVariantAnimation>

class QPainter;
class QWidget;

namespace korvane::desktop {

// A figure drawn with fixed-width digits, so changing numbers do not jitter, whose
// changed characters roll in when the text changes (the numeric-text transition).
// Owned by the widget that paints it; repaints that widget while it rolls.
class KVNumericText : public QObject {
    Q_OBJECT

public:
    enum class Direction { up, down };

    explicit KVNumericText(QWidget* owner);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    // Rolls the characters that differ from the previous text, new ones coming from
    // below when `direction` is up; `preset` falls back to the reduced one under Reduce Motion.
    void setText(const QString& text, Direction direction, const KVAnimation& preset);

    static qreal width(const QString& text, const QFont& font);
    // `text` with fixed-width digits, without any transition.
    static void paintStatic(QPainter& painter, const QRectF& rect, const QString& text, const QFont& font,
                            const QColor& color, Qt::Alignment alignment);
    static qreal height(const QFont& font);
    void paint(QPainter& painter, const QRectF& rect, const QFont& font, const QColor& color,
               Qt::Alignment alignment) const;

private:
    QWidget* owner_;
    QString text_;
    QString previous_;
    Direction direction_ = Direction::up;
    qreal progress_ = 1;
    QVariantAnimation animation_;
};

} // namespace korvane::desktop
