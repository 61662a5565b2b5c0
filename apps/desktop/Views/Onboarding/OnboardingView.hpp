#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QWidget>

#include "Models/SuggestedLocation.hpp"


#include <vector>

class QPushButton;

namespace korvane::desktop {

class ScanFeature;

// The first-run screen: what Korvane does, its three promises, and the way to the first scan
// folder. Every way forward opens the scan controller's folder chooser.
class OnboardingView : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingView(ScanFeature& scan, QWidget* parent = nullptr);

    QPushButton* chooseButton() const { return choose_; }
    const std::vector<SuggestedLocation>& locations() const { return locations_; }

private:
    ScanFeature& scan_;
    std::vector<SuggestedLocation> locations_;
    QPushButton* choose_;
};

} // namespace korvane::desktop
