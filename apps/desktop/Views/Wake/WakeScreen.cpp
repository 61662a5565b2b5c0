/*
 * Keeps at most one live sheet in step with the feature's session ID: each sessionChanged signal
 * runs present, which retires a sheet of another session and opens one for the current session, if
 * any. Closing the sheet calls wake.close(), so the feature stays the one owner of the session.
 */
#include "Views/Shell/Screens.hpp"

#include "App/WakeFeature.hpp"
#include "Views/Wake/WakeSheet.hpp"

#include <QMainWindow>
#include <QPointer>

#include <memory>

namespace korvane::desktop {

void installWakeBinding(WakeFeature& wake, QMainWindow& window)
{
    struct Shown {
        QPointer<WakeSheet> sheet;
        std::string sessionID;
    };
    // The lambda is copied into the connection, so the state is shared through a pointer that each
    // copy holds.
    auto shown = std::make_shared<Shown>();
    auto present = [&wake, &window, shown] {
        const auto sessionID = wake.sessionID();
        if (shown->sheet && shown->sessionID == sessionID) return;
        // A sheet whose session was replaced or closed goes without touching that session again.
        if (shown->sheet) {
            auto* old = shown->sheet.data();
            // Cuts finished from wake.close(), which would otherwise end the new session; the next
            // line stops updates to a sheet awaiting deletion.
            QObject::disconnect(old, nullptr, &wake, nullptr);
            QObject::disconnect(&wake, nullptr, old, nullptr);
            old->hide();
            // Deferred, because this can run inside the old sheet's own finished signal.
            old->deleteLater();
        }
        shown->sheet = nullptr;
        shown->sessionID = sessionID;
        if (sessionID.empty()) return;
        auto* sheet = new WakeSheet(wake, &window);
        sheet->setObjectName("wake-sheet");
        sheet->setWindowModality(Qt::WindowModal);
        sheet->setAttribute(Qt::WA_DeleteOnClose, false);
        shown->sheet = sheet;
        // Closing the sheet (Cancel, Close, Done, Escape) clears the feature's session.
        QObject::connect(sheet, &QDialog::finished, &wake, [&wake] { wake.close(); });
        sheet->open();
    };
    QObject::connect(&wake, &WakeFeature::sessionChanged, &window, present);
    // Covers a session that was already open before the connection was made.
    present();
}

} // namespace korvane::desktop
