/*
 * Displays text that can wrap, elide, use tabular digits or set embedded commands in a code font.
 * The raw string stays in text_; readMarks derives from it shown_, the string that is measured and
 * drawn, and commands_, the font ranges over it. Setters that can affect size go through
 * changed(), which refreshes both before layouts ask for new hints. An empty commands_ selects the
 * plain font-metrics path, a filled one the QTextLayout path, in measuring and painting alike.
 * Free functions at the end draw and measure one marked line without a widget.
 */
#include "Views/DesignSystem/KVText.hpp"

#include "Presentation/CommandMarks.hpp"
#include "Views/DesignSystem/KVNumericText.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLine>

#include <cmath>

namespace korvane::desktop {

namespace {

// Wide enough for a short sentence before a layout gives the text its width.
constexpr int preferredWrapWidth = 320;

} // namespace

KVText::KVText(const QString& text, const QFont& font, const KVDynamicColor& color, QWidget* parent)
    : QWidget(parent), text_(text), shown_(text), font_(font), color_(color)
{
    setAccessibleName(shown_);
    kvFollowTheme(this);
    changed();
}

// Rebuilds shown_ and commands_ from text_, so marking can be switched on or off later without
// losing the original string. With marking off, the text is shown verbatim and commands_ stays
// empty.
void KVText::readMarks()
{
    shown_ = text_;
    commands_.clear();
    if (marksCommands_) {
        shown_.clear();
        for (const auto& run : commandRuns(text_.toStdString())) {
            const QString part = QString::fromStdString(run.text);
            if (run.isCommand) {
                QTextLayout::FormatRange range;
                // Offsets count QString units in the text assembled so far, not bytes of the
                // std::string that was parsed. After the run "Run ", a command "git pull" gets
                // start 4 and length 8.
                range.start = static_cast<int>(shown_.size());
                range.length = static_cast<int>(part.size());
                range.format.setFont(kvCodeFont(font_));
                commands_.append(range);
            }
            shown_ += part;
        }
    }
    setAccessibleName(shown_);
}

// The marks are read first because updateGeometry makes layouts query size hints, which depend on
// shown_ and commands_. The height-for-width flag has to follow wrap_, or a layout would not ask
// heightForWidth for the wrapped height.
void KVText::changed()
{
    readMarks();
    QSizePolicy policy(QSizePolicy::Preferred, wrap_ ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wrap_);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

void KVText::setText(const QString& text)
{
    text_ = text;
    changed();
}

void KVText::setMarksCommands(bool marks)
{
    marksCommands_ = marks;
    changed();
}

// Fills the caller's layout and returns the total height of its lines. Each line is placed at the
// sum of the heights before it: two lines of 18 sit at 0 and 18 and give 36.
qreal KVText::layOut(QTextLayout& layout, qreal width, bool wrap) const
{
    layout.setText(shown_);
    layout.setFont(font_);
    layout.setFormats(commands_);
    // Unwrapped text is laid out on a line far wider than the widget, where centring would push it
    // out of view, so it stays left-aligned and paintWithCommands shifts it instead.
    QTextOption option(wrap ? (alignment_ & Qt::AlignHorizontal_Mask) : Qt::AlignLeft);
    option.setWrapMode(wrap ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        // A widget may still have zero width here; the floor of 1 keeps the line width positive.
        line.setLineWidth(std::max<qreal>(1, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    return height;
}

void KVText::paintWithCommands(QPainter& painter, const QRectF& bounds, const QColor& color) const
{
    painter.setPen(color);
    QTextLayout layout;
    if (wrap_) {
        layOut(layout, bounds.width(), true);
        layout.draw(&painter, bounds.topLeft());
        return;
    }
    const qreal height = layOut(layout, 1e6, false);
    qreal natural = layout.lineCount() ? layout.lineAt(0).naturalTextWidth() : 0;
    if (natural > bounds.width() && elideMode_ != Qt::ElideNone && layout.lineCount()) {
        // Cut at the end, the commands keeping their font up to the cut.
        const QString ellipsis = QStringLiteral("\u2026");
        const qreal room = bounds.width() - QFontMetricsF(font_).horizontalAdvance(ellipsis);
        // Number of leading characters that fit once the ellipsis has its room; it is 0 when the
        // bounds are narrower than the ellipsis.
        const int kept = std::max(0, layout.lineAt(0).xToCursor(std::max<qreal>(0, room), QTextLine::CursorOnCharacter));
        QList<QTextLayout::FormatRange> ranges;
        for (auto range : commands_) {
            // Ranges must stay inside the shortened text. With kept at 7, a command at start 4 of
            // length 8 shrinks to 3, and one starting at 7 or later is dropped, so the ellipsis
            // keeps the base font.
            if (range.start >= kept) continue;
            range.length = std::min(range.length, kept - range.start);
            ranges.append(range);
        }
        QTextLayout cut(shown_.left(kept) + ellipsis, font_);
        cut.setFormats(ranges);
        cut.beginLayout();
        QTextLine line = cut.createLine();
        if (line.isValid()) line.setLineWidth(1e6);
        cut.endLayout();
        cut.draw(&painter, QPointF(bounds.left(), bounds.top() + (bounds.height() - height) / 2));
        return;
    }
    qreal x = bounds.left();
    if (alignment_ & Qt::AlignHCenter) x += (bounds.width() - natural) / 2;
    else if (alignment_ & Qt::AlignRight) x += bounds.width() - natural;
    layout.draw(&painter, QPointF(x, bounds.top() + (bounds.height() - height) / 2));
}

void KVText::setTabularDigits(bool tabular)
{
    tabular_ = tabular;
    changed();
}

void KVText::setElideMode(Qt::TextElideMode mode)
{
    elideMode_ = mode;
    changed();
}

void KVText::setWordWrap(bool wrap)
{
    wrap_ = wrap;
    changed();
}

// Alignment moves the text without changing its size, so a repaint is enough and changed() is not
// needed.
void KVText::setAlignment(Qt::Alignment alignment)
{
    alignment_ = alignment;
    update();
}

void KVText::setColor(const KVDynamicColor& color)
{
    color_ = color;
    update();
}

QSize KVText::sizeHint() const
{
    if (!commands_.isEmpty()) {
        QTextLayout layout;
        const qreal height = layOut(layout, 1e6, false);
        const qreal width = layout.lineCount() ? layout.lineAt(0).naturalTextWidth() : 0;
        if (wrap_) {
            // Short text asks for its own width and longer text for at most preferredWrapWidth:
            // 200.4 gives 201, 500 gives 320. The height is then computed for that same width.
            const int wrapWidth = std::min(preferredWrapWidth, static_cast<int>(std::ceil(width)));
            return QSize(wrapWidth, heightForWidth(wrapWidth));
        }
        return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height)));
    }
    const QFontMetricsF metrics(font_);
    const qreal width = tabular_ ? KVNumericText::width(shown_, font_) : metrics.horizontalAdvance(shown_);
    if (wrap_) {
        const int wrapWidth = std::min(preferredWrapWidth, static_cast<int>(std::ceil(width)));
        return QSize(wrapWidth, heightForWidth(wrapWidth));
    }
    return QSize(static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(metrics.height())));
}

// Wrapping or eliding text may be squeezed to zero width by a layout but keeps at least one line
// of height. With eliding off, the full size is the minimum, as nothing can be shortened.
QSize KVText::minimumSizeHint() const
{
    if (wrap_) return QSize(0, static_cast<int>(std::ceil(QFontMetricsF(font_).height())));
    if (elideMode_ == Qt::ElideNone) return sizeHint();
    return QSize(0, sizeHint().height());
}

int KVText::heightForWidth(int width) const
{
    // -1 is QWidget's own answer for a height that does not depend on width.
    if (!wrap_) return -1;
    if (!commands_.isEmpty()) {
        QTextLayout layout;
        return static_cast<int>(std::ceil(layOut(layout, std::max(1, width), true)));
    }
    const QRectF bounds = QFontMetricsF(font_).boundingRect(QRectF(0, 0, std::max(1, width), 100000),
                                                            Qt::TextWordWrap | alignment_, shown_);
    return static_cast<int>(std::ceil(bounds.height()));
}

QString KVText::shownText() const
{
    if (wrap_ || elideMode_ == Qt::ElideNone) return shown_;
    // Tabular text is measured by KVNumericText, as in paintEvent, so both agree on whether it
    // fits whole.
    if (tabular_ && KVNumericText::width(shown_, font_) <= width()) return shown_;
    return kvElided(shown_, font_, width(), elideMode_);
}

// The order of the branches sets precedence: commands first, then wrapping, then tabular digits.
// Tabular drawing applies only when the whole text fits; otherwise the text is elided and drawn in
// the plain font.
void KVText::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QRectF bounds(rect());
    const QColor color = kvColor(color_);
    if (!commands_.isEmpty()) {
        paintWithCommands(painter, bounds, color);
        return;
    }
    if (wrap_) {
        painter.setFont(font_);
        painter.setPen(color);
        painter.drawText(bounds, Qt::TextWordWrap | alignment_ | Qt::AlignTop, shown_);
        return;
    }
    if (tabular_ && KVNumericText::width(shown_, font_) <= bounds.width()) {
        KVNumericText::paintStatic(painter, bounds, shown_, font_, color, alignment_);
        return;
    }
    painter.setFont(font_);
    painter.setPen(color);
    const QString shown = elideMode_ == Qt::ElideNone ? shown_ : kvElided(shown_, font_, bounds.width(), elideMode_);
    painter.drawText(bounds, alignment_ | Qt::AlignVCenter, shown);
}

// Elides in the middle so both ends of the path stay visible, with the full path in the tooltip.
// The parent owns the returned widget; without one, the caller does.
KVText* kvPath(const QString& path, QWidget* parent)
{
    auto* text = new KVText(path, kvPathFont(), KVSystemColor::label, parent);
    text->setElideMode(Qt::ElideMiddle);
    text->setToolTip(path);
    return text;
}

// Draws on one line, centred vertically in bounds, and cuts it with an ellipsis if it is too wide.
// The painter's state is saved and must be restored on every return, since the pen is changed.
void kvDrawMarkedLine(QPainter& painter, const QRectF& bounds, const QString& marked, const QFont& font, const QColor& color,
                      Qt::Alignment alignment)
{
    QString shown;
    QList<QTextLayout::FormatRange> commands;
    for (const auto& run : commandRuns(marked.toStdString())) {
        const QString part = QString::fromStdString(run.text);
        if (run.isCommand) {
            QTextLayout::FormatRange range;
            range.start = static_cast<int>(shown.size());
            range.length = static_cast<int>(part.size());
            range.format.setFont(kvCodeFont(font));
            commands.append(range);
        }
        shown += part;
    }
    // The returned line refers to data inside the layout passed in, so that layout must stay alive
    // while the line is used.
    const auto layOut = [&](QTextLayout& layout, const QString& text, const QList<QTextLayout::FormatRange>& ranges) {
        layout.setText(text);
        layout.setFont(font);
        layout.setFormats(ranges);
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::NoWrap);
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        if (line.isValid()) line.setLineWidth(1e6);
        layout.endLayout();
        return line.isValid() ? line : QTextLine();
    };
    painter.save();
    painter.setPen(color);
    QTextLayout layout;
    QTextLine line = layOut(layout, shown, commands);
    if (!line.isValid()) {
        painter.restore();
        return;
    }
    const qreal height = line.height();
    const QPointF at(bounds.left(), bounds.top() + (bounds.height() - height) / 2);
    if (line.naturalTextWidth() <= bounds.width()) {
        const qreal free = bounds.width() - line.naturalTextWidth();
        // Spare width is distributed by alignment: with 200 available and 120 used, centred text
        // shifts by 40 and right-aligned text by 80.
        const qreal shift = (alignment & Qt::AlignRight) ? free : (alignment & Qt::AlignHCenter) ? free / 2 : 0;
        layout.draw(&painter, at + QPointF(shift, 0));
        painter.restore();
        return;
    }
    // Cut at the end, the commands keeping their font up to the cut.
    const QString ellipsis = QStringLiteral("\u2026");
    const qreal room = bounds.width() - QFontMetricsF(font).horizontalAdvance(ellipsis);
    const int kept = std::max(0, line.xToCursor(std::max<qreal>(0, room), QTextLine::CursorOnCharacter));
    QList<QTextLayout::FormatRange> ranges;
    for (auto range : commands) {
        if (range.start >= kept) continue;
        range.length = std::min(range.length, kept - range.start);
        ranges.append(range);
    }
    QTextLayout cut;
    layOut(cut, shown.left(kept) + ellipsis, ranges);
    cut.draw(&painter, at);
    painter.restore();
}

// Adds up the runs, each measured in the font it is drawn with, because a command in the code font
// can differ in width from the same text in the base font.
qreal kvMarkedLineWidth(const QString& marked, const QFont& font)
{
    qreal width = 0;
    for (const auto& run : commandRuns(marked.toStdString()))
        width += QFontMetricsF(run.isCommand ? kvCodeFont(font) : font).horizontalAdvance(QString::fromStdString(run.text));
    return width;
}

} // namespace korvane::desktop
