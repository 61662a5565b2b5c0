#pragma once

#include <QWidget>

namespace korvane::desktop {

// A one-point horizontal separator line across the full width.
class KVDivider : public QWidget {
    Q_OBJECT

public:
    explicit KVDivider(qreal opacity = 1.0, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    qreal opacity_;
};

} // namespace korvane::desktop
