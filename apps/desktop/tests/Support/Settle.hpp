#pragma once

#include "Support/ManualTime.hpp"

#include <QAbstractAnimation>
#include <QLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QWidget>

namespace korvane::desktop::testing {

// Lets a rebuilt screen finish: posted events delivered, then the widgets it set aside deleted,
// so only what is shown is found.
inline void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// Delivers what is queued on the main thread, and what that queues in turn, a bounded number of
// hops deep: for asserting that something did not happen once the work it could start has run.
inline void drainEvents(int hops = 50)
{
    for (int hop = 0; hop < hops; ++hop) settle();
}

// Whether nothing below `root` still animates (the design system's animations are children of the
// widgets they move).
inline bool isStill(const QObject& root)
{
    for (const auto* animation : root.findChildren<QAbstractAnimation*>())
        if (animation->state() == QAbstractAnimation::Running) return false;
    return true;
}

// Until `widget` is laid out and nothing in it moves any more: what a picture of it should wait for.
inline bool waitUntilStill(QWidget& widget, int timeoutMs = 10'000)
{
    return waitUntil(
        [&] {
            if (auto* layout = widget.layout()) layout->activate();
            settle();
            return isStill(widget);
        },
        timeoutMs);
}

} // namespace korvane::desktop::testing
