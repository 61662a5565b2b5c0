#pragma once

#include "Presentation/CleanupResults.hpp"

#include <QWidget>

class QVBoxLayout;

namespace korvane::desktop {

class KVButton;

// What a run left undone and why, with Close and Review Again; where a receipt could not be
// written for a full disk, Free Space Now too.
class CleanupResultsView : public QWidget {
    Q_OBJECT

public:
    explicit CleanupResultsView(QWidget* parent = nullptr);

    void setResults(const CleanupResults& results);

    KVButton* closeButton() const { return close_; }
    KVButton* reviewAgainButton() const { return reviewAgain_; }
    KVButton* freeSpaceButton() const { return freeSpace_; }

signals:
    void closeClicked();
    void reviewAgainClicked();
    void freeSpaceClicked();

private:
    QVBoxLayout* sections_;
    KVButton* close_;
    KVButton* reviewAgain_;
    KVButton* freeSpace_;
};

} // namespace korvane::desktop
