#pragma once

#include "Presentation/CleanupResults.hpp"

#include <QWidget>

class QVBoxLayout;

namespace korvane::desktop {

class KVButton;

// What a run left undone and why, with Close and Review Again.
class CleanupResultsView : public QWidget {
    Q_OBJECT

public:
    explicit CleanupResultsView(QWidget* parent = nullptr);

    void setResults(const CleanupResults& results);

    KVButton* closeButton() const { return close_; }
    KVButton* reviewAgainButton() const { return reviewAgain_; }

signals:
    void closeClicked();
    void reviewAgainClicked();

private:
    QVBoxLayout* sections_;
    KVButton* close_;
    KVButton* reviewAgain_;
};

} // namespace korvane::desktop
