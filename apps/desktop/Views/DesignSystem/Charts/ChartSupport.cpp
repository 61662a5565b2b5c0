/*
 * Small helpers that the charts share for label text, curve paths, looking up a selected part,
 * axis labels, animation progress and keyboard steps; none of them keeps state.
 */
#include "Views/DesignSystem/Charts/ChartSupport.hpp"

#include "Views/DesignSystem/Charts/ChartPart.hpp"
#include "Models/KVColor.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "korvane/charts/ByteText.hpp"

#include <QDateTime>
#include <QLocale>
#include <QPainter>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace korvane::desktop {

QString chartByteText(double value)
{
    return QString::fromStdString(charts::byteText(value));
}

QString monthDayText(records::Date date)
{
    // Rounds down, also before 1970: -0.0005 s becomes -1 ms, where a plain cast would give 0. The
    // day is then the one in the local time zone.
    const auto milliseconds = static_cast<qint64>(std::floor(date.unixTime() * 1000));
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(milliseconds), QStringLiteral("MMM d"));
}

QPainterPath curvePath(std::span<const charts::Point> points)
{
    QPainterPath path;
    if (points.empty()) return path;
    path.moveTo(toQt(points.front()));
    for (const charts::CubicSegment& segment : charts::monotoneCurve(points))
        path.cubicTo(toQt(segment.control1), toQt(segment.control2), toQt(segment.end));
    return path;
}

std::vector<double> partValues(std::span<const ChartPart> parts)
{
    std::vector<double> values;
    values.reserve(parts.size());
    for (const ChartPart& part : parts) values.push_back(part.value);
    return values;
}

// Tells three cases apart: no selection at all, a selected part at its index, and a selection
// whose id is not among these parts.
charts::PartSelection partSelection(std::span<const ChartPart> parts, const std::optional<QString>& selection)
{
    if (!selection) return charts::PartSelection::none();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (parts[i].id == *selection) return charts::PartSelection::of(i);
    }
    return charts::PartSelection::of(std::nullopt);
}

QFont axisFont()
{
    return KVType::caption();
}

void drawAxisLabel(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text)
{
    painter.setFont(axisFont());
    painter.setPen(kvColor(KVSystemColor::secondaryLabel));
    painter.drawText(box, alignment | Qt::TextDontClip, text);
}

double animationProgress(const QVariantAnimation& animation)
{
    // An animation that has ended or never started counts as complete, so the chart is drawn in
    // its final state.
    if (animation.state() != QAbstractAnimation::Running) return 1;
    return animation.currentValue().toDouble();
}

// Null means that the key is not a step, and the caller can pass it on. Steps stop at the ends
// without wrapping.
std::optional<std::size_t> chartKeyStep(int key, std::size_t current, std::size_t count)
{
    if (count == 0) return std::nullopt;
    // Brings an outdated position back into range: with 5 elements, 9 becomes 4, and Left then
    // gives 3.
    current = std::min(current, count - 1);
    switch (key) {
    case Qt::Key_Left:
    case Qt::Key_Up: return current > 0 ? current - 1 : current;
    case Qt::Key_Right:
    case Qt::Key_Down: return current + 1 < count ? current + 1 : current;
    case Qt::Key_Home: return std::size_t{0};
    case Qt::Key_End: return count - 1;
    default: return std::nullopt;
    }
}

} // namespace korvane::desktop
