#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QDialog>
#include <QPointer>

#include "Controllers/DevDataCleaningSession.hpp"

namespace korvane::desktop {

class DevDataCleanSheet;

// The clean sheet as the window shows it: modal to the window, 600 wide, following one session.
// It closes only by asking (Cancel, Done, Close, Escape, the window's close), and never while
// the cleaning runs; whoever owns the session decides and takes the dialog down.
class DevDataCleanDialog final : public QDialog {
    Q_OBJECT

public:
    DevDataCleanDialog(DevDataCleaningSession& session, QWidget* parent);

    DevDataCleaningSession* session() const { return session_.data(); }
    DevDataCleanSheet* sheet() const { return sheet_; }

    // Escape and the window's close ask; the dialog itself stays until it is taken down.
    void reject() override;

signals:
    void dismissRequested();
    void checkAgainRequested();

protected:
    void closeEvent(QCloseEvent* event) override;
    // Return and Escape mean what the sheet's footer says, wherever the focus is.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPointer<DevDataCleaningSession> session_;
    DevDataCleanSheet* sheet_;
    bool inForward_ = false;
};

} // namespace korvane::desktop
