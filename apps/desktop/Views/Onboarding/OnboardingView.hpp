#pragma once

// Qt first: moc parses the standard library's concepts only once Qt's headers have set it up.
#include <QWidget>

#include "Models/SuggestedLocation.hpp"


#include <vector>

namespace korvane::desktop {

class KVButton;
class ScanFeature;

// The first-run screen: what Korvane does, its three promises, and the way to the first scan
// folder. Every way forward opens the scan controller's folder chooser.
class OnboardingView : public QWidget {
    Q_OBJECT

public:
    explicit OnboardingView(ScanFeature& scan, QWidget* parent = nullptr);

    KVButton* chooseButton() const { return choose_; }
    const std::vector<SuggestedLocation>& locations() const { return locations_; }

private:
    ScanFeature& scan_;
    std::vector<SuggestedLocation> locations_;
    KVButton* choose_;
};

} // namespace korvane::desktop
