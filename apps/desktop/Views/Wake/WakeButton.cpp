#include "Views/Wake/WakeButton.hpp"

#include "Presentation/WorktreeScreenTexts.hpp"
#include "Models/KVColor.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QPainter>

namespace korvane::desktop {

WakeButton::WakeButton(QWidget* parent) : QToolButton(parent)
{
    setObjectName("wake-button");
    setText(QString::fromStdString(WakeSheetPresentation::wakeButtonTitle()));
    setToolTip(QString::fromStdString(WakeSheetPresentation::wakeButtonHelp()));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    QPixmap pixmap(28, 28);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    kvDrawSymbol(painter, QRectF(2, 2, 24, 24), "sunrise", kvColor(KVSystemColor::label));
    painter.end();
    setIcon(QIcon(pixmap));
}

} // namespace korvane::desktop
