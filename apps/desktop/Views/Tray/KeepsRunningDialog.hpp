#pragma once

#include <QDialog>
#include <QString>

class QKeyEvent;

namespace korvane::desktop {

class KVButton;
class KVText;

// Said when the window closes on a desktop without a tray: Korvane goes on running, how the
// window comes back, and how to quit with it. OK closes it (Return or Escape); Quit Korvane
// ends the application. A window of its own: the window it would belong to is gone.
class KeepsRunningDialog final : public QDialog {
    Q_OBJECT

public:
    explicit KeepsRunningDialog(bool watching, QWidget* parent = nullptr);

    // The headline and the explanation under it.
    QString text() const;
    QString informativeText() const;
    KVButton* okButton() const { return ok_; }
    KVButton* quitButton() const { return quit_; }

signals:
    void quitRequested();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    KVText* headline_;
    KVText* detail_;
    KVButton* quit_;
    KVButton* ok_;
};

} // namespace korvane::desktop
