#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QWidget>

#include "Models/SuggestedLocation.hpp"


#include <vector>

class QPushButton;

namespace korvane::desktop {

class AppModel;

// The first-run screen: what Korvane does, its three promises, and the way to the first scan
// folder. Every way forward opens the scan controller's folder chooser.
class OnboardingView : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingView(AppModel& model, QWidget* parent = nullptr);

    QPushButton* chooseButton() const { return choose_; }
    const std::vector<SuggestedLocation>& locations() const { return locations_; }

private:
    AppModel& model_;
    std::vector<SuggestedLocation> locations_;
    QPushButton* choose_;
};

} // namespace korvane::desktop
