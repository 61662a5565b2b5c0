/*
 * Gives the views their shared helpers: design colours for presentation colour names, makers for
 * texts and layouts, two clickable rows and a way to empty a layout before it is filled again. The
 * rows paint only a faint fill and, for RowButton, the focus ring. ClickRow keeps its own hover
 * flag and answers only the mouse, while RowButton leaves presses, focus and keys to
 * QAbstractButton.
 */
#include "Views/MyComputer/ViewSupport.hpp"

#include "Models/QtText.hpp"
#include "Views/DesignSystem/KVLayout.hpp"
#include "Views/DesignSystem/KVPainting.hpp"

#include "Views/DesignSystem/KVText.hpp"

#include "Views/DesignSystem/KVTheme.hpp"

#include <QLayoutItem>
#include <QMouseEvent>
#include <QPainter>

namespace korvane::desktop {

KVDynamicColor tokenColor(ColorToken token)
{
    switch (token) {
    case ColorToken::builds: return KVKindColor::builds;
    case ColorToken::devTools: return KVKindColor::devTools;
    case ColorToken::apps: return KVKindColor::apps;
    case ColorToken::appData: return KVKindColor::appData;
    case ColorToken::documents: return KVKindColor::documents;
    case ColorToken::media: return KVKindColor::media;
    case ColorToken::homebrew: return KVKindColor::homebrew;
    case ColorToken::system: return KVKindColor::system;
    case ColorToken::free: return KVKindColor::free;
    case ColorToken::docker: return KVKindColor::docker;
    case ColorToken::ai: return KVKindColor::ai;
    case ColorToken::warning: return KVKindColor::warning;
    case ColorToken::danger: return KVKindColor::danger;
    case ColorToken::accent: return KVColor::accent;
    case ColorToken::systemGray: return KVSystemColor::gray;
    case ColorToken::systemCyan: return KVSystemColor::cyan;
    // There is no default case, so a compiler can warn about a token added later. This token, and
    // a value outside the enum, end at the return below.
    case ColorToken::secondary: break;
    }
    return KVSystemColor::secondaryLabel;
}

KVText* makeText(const std::string& text, const QFont& font, const KVDynamicColor& color, QWidget* parent)
{
    auto* label = new KVText(q(text), font, color, parent);
    label->setAccessibleName(q(text));
    return label;
}

QVBoxLayout* column(QWidget* owner, int spacing, const QMargins& margins) { return vbox(owner, spacing, margins); }

QHBoxLayout* row(QWidget* owner, int spacing, const QMargins& margins) { return hbox(owner, spacing, margins); }

ClickRow::ClickRow(std::function<void()> onClick, QWidget* parent) : QWidget(parent), onClick_(std::move(onClick))
{
    setAttribute(Qt::WA_Hover);
}

void ClickRow::paintEvent(QPaintEvent*)
{
    if (!hovered_) return;
    QPainter painter(this);
    painter.fillRect(rect(), kvColor(KVSystemColor::label, 0.04));
}

void ClickRow::enterEvent(QEnterEvent*)
{
    hovered_ = true;
    update();
}

void ClickRow::leaveEvent(QEvent*)
{
    hovered_ = false;
    update();
}

void ClickRow::mouseReleaseEvent(QMouseEvent* event)
{
    // Qt sends the release to the widget that was pressed even when the pointer has left it, so
    // the bounds test lets the user drag off the row to cancel.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onClick_) onClick_();
}

RowButton::RowButton(const QString& accessibleName, std::function<void()> onClick, QWidget* parent) : QAbstractButton(parent)
{
    // WA_Hover has Qt repaint on enter and leave, which paintEvent needs because it reads
    // underMouse() and keeps no flag.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setAccessibleName(accessibleName);
    if (onClick) connect(this, &QAbstractButton::clicked, this, [onClick = std::move(onClick)] { onClick(); });
}

void RowButton::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    if (isDown() || underMouse()) painter.fillRect(rect(), kvColor(KVSystemColor::label, isDown() ? 0.06 : 0.04));
    if (kvShowsFocusRing(this)) kvDrawFocusRing(painter, QRectF(rect()), 8);
}


void clearLayout(QLayout* layout)
{
    while (auto* item = layout->takeAt(0)) {
        // Deleted later: the click that asked for the rebuild may still be running in one of them.
        if (auto* widget = item->widget()) {
            widget->hide();
            widget->deleteLater();
        }
        // Widgets in a nested layout belong to their parent widget, not to the layout, so deleting
        // the item alone would leave them on screen.
        if (auto* inner = item->layout()) clearLayout(inner);
        delete item;
    }
}

} // namespace korvane::desktop
