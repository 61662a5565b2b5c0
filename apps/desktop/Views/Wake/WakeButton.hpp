#pragma once

#include <QToolButton>

namespace korvane::desktop {

// Asks for a wake of one project: reinstalling its dependencies from the lockfile, or, for a
// project without one (`exact` false), from its manifest.
class WakeButton final : public QToolButton {
    Q_OBJECT

public:
    explicit WakeButton(QWidget* parent = nullptr) : WakeButton(true, parent) {}
    explicit WakeButton(bool exact, QWidget* parent = nullptr);
};

} // namespace korvane::desktop
