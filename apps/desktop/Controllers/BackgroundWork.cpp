/*
 * Hands callbacks to the application object's event loop and turns captured exceptions into text.
 */
#include "Controllers/BackgroundWork.hpp"

#include <QCoreApplication>
#include <QMetaObject>

#include <stdexcept>

namespace korvane::desktop {

void deliverToMainThread(std::function<void()> action)
{
    auto* application = QCoreApplication::instance();
    if (!application) return; // quitting: nobody is left to tell
    // Queued even when the caller is already on the main thread, so the action does not run inside
    // this call.
    QMetaObject::invokeMethod(application, std::move(action), Qt::QueuedConnection);
}

std::string describeError(const std::exception_ptr& error)
{
    if (!error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& exception) {
        return exception.what();
    } catch (...) {
        return "An unknown error occurred.";
    }
}

} // namespace korvane::desktop
