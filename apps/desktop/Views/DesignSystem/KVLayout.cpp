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

void kvCentrePageColumn(QScrollArea* scroll, QWidget* column)
{
    column->setMaximumWidth(kvPageColumnWidth);
    scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
}

} // namespace korvane::desktop
