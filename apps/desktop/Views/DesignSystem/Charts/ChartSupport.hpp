#pragma once

#include "korvane/charts/Geometry.hpp"
#include "korvane/charts/MonotoneCurve.hpp"
#include "korvane/charts/PartSelection.hpp"
#include "Models/DisplayFunctions.hpp"

#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <optional>
#include <span>
#include <vector>

class QFont;
class QPainter;
class QVariantAnimation;

// Small bridges between the chart geometry and Qt painting.
namespace korvane::desktop {

struct ChartPart;

inline QPointF toQt(charts::Point p) { return {p.x, p.y}; }
inline QRectF toQt(const charts::Rect& r) { return {r.x, r.y, r.width, r.height}; }
inline charts::Point fromQt(QPointF p) { return {p.x(), p.y()}; }
inline charts::Rect fromQt(const QRectF& r) { return {r.x(), r.y(), r.width(), r.height()}; }

// A chart value as a byte count: "0 KB" for 0 or less, the file style otherwise.
QString chartByteText(double value);

// Abbreviated month and day of the month in the user's locale ("Mar 4").
QString monthDayText(records::Date date);

// The monotone curve through `points`, starting with a move to the first.
QPainterPath curvePath(std::span<const charts::Point> points);

// The values of `parts`, and the selection as the geometry sees it.
std::vector<double> partValues(std::span<const ChartPart> parts);
charts::PartSelection partSelection(std::span<const ChartPart> parts, const std::optional<QString>& selection);

// A caption-sized axis label, in the secondary text colour.
void drawAxisLabel(QPainter& painter, const QRectF& box, Qt::Alignment alignment, const QString& text);
QFont axisFont();

// Where an arrow key, Home or End moves the keyboard's place among `count` elements in their
// keyboard order (Left and Up back, Right and Down on); nothing for another key or no elements.
std::optional<std::size_t> chartKeyStep(int key, std::size_t current, std::size_t count);

// 0 → 1 of an animation whose value runs between those ends; 1 when it is not running.
double animationProgress(const QVariantAnimation& animation);

} // namespace korvane::desktop
