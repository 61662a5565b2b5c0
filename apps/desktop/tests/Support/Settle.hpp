#pragma once

#include <QCoreApplication>
#include <QEvent>

namespace korvane::desktop::testing {

// Lets a rebuilt screen finish: posted events delivered, then the widgets it set aside deleted,
// so only what is shown is found.
inline void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace korvane::desktop::testing
