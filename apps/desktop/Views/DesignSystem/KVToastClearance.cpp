/*
 * Tells listeners when the room beside marked widgets may have changed. The mark is a dynamic
 * property on the widget itself, and one shared event filter turns the widget's geometry and
 * visibility events into changed().
 */
#include "Views/DesignSystem/KVToastClearance.hpp"

#include <QEvent>
#include <QVariant>
#include <QWidget>

namespace korvane::desktop {

namespace {

constexpr const char* mark = "kvKeepsClearOfToasts";

} // namespace

KVToastClearance& KVToastClearance::shared()
{
    static KVToastClearance* hub = new KVToastClearance();
    return *hub;
}

void KVToastClearance::keepClear(QWidget* widget)
{
    // Marking twice does nothing, so changed() is not emitted again.
    if (!widget || keepsClear(widget)) return;
    widget->setProperty(mark, true);
    widget->installEventFilter(this);
    emit changed();
}

bool KVToastClearance::keepsClear(const QWidget* widget)
{
    return widget && widget->property(mark).toBool();
}

bool KVToastClearance::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
    case QEvent::Hide:
    case QEvent::Move:
    case QEvent::Resize: emit changed(); break;
    default: break;
    }
    // Only watches: the base class returns false, so the widget still receives the event.
    return QObject::eventFilter(watched, event);
}

} // namespace korvane::desktop
