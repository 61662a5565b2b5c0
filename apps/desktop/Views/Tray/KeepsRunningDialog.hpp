#pragma once

#include "Views/DesignSystem/KVAlert.hpp"

namespace korvane::desktop {

// Said when the window closes on a desktop without a tray: Korvane goes on running, how the
// window comes back, and how to quit with it. OK closes it (Return or Escape); Quit Korvane
// ends the application. A window of its own: the window it would belong to is gone.
class KeepsRunningDialog final : public KVAlert {
    Q_OBJECT

public:
    explicit KeepsRunningDialog(bool watching, QWidget* parent = nullptr);

    KVButton* okButton() const { return ok_; }
    KVButton* quitButton() const { return quit_; }

signals:
    void quitRequested();

private:
    KVButton* quit_;
    KVButton* ok_;
};

} // namespace korvane::desktop
