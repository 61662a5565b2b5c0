#pragma once

#include "Presentation/WorktreeScreenTexts.hpp"

#include <QWidget>

class QLabel;
class QProgressBar;

namespace korvane::desktop {

class SizeLabel;

// The 28-point line under the table: shown or selected count, the bytes they give back,
// and the review being prepared.
class WorktreesStatusBar final : public QWidget {
    Q_OBJECT

public:
    explicit WorktreesStatusBar(QWidget* parent = nullptr);

    void setLine(const WorktreeScreenTexts::StatusLine& line);
    QString text() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLabel* count_;
    SizeLabel* bytes_;
    QLabel* preparing_;
    QProgressBar* spinner_;
};

} // namespace korvane::desktop
