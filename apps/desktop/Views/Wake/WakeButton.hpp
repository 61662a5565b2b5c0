#pragma once

#include <QToolButton>

namespace korvane::desktop {

// Asks for a wake of one project: reinstalling its dependencies from the lockfile.
class WakeButton final : public QToolButton {
    Q_OBJECT

public:
    explicit WakeButton(QWidget* parent = nullptr);
};

} // namespace korvane::desktop
