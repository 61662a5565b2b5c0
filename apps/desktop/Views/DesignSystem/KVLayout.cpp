/*
 * Builds a frameless scroll area that resizes its content to the viewport and has no horizontal
 * bar, after running the accessibility installer.
 */
#include "Views/DesignSystem/KVLayout.hpp"

#include "Views/DesignSystem/KVAccessible.hpp"

#include <QScrollArea>

namespace korvane::desktop {

QScrollArea* kvScrollArea(QWidget* parent)
{
    kvInstallStandardAccessibility();
    auto* scroll = new QScrollArea(parent);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return scroll;
}

} // namespace korvane::desktop
