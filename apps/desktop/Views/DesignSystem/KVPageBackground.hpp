#pragma once

#include <QWidget>

namespace korvane::desktop {

// What full pages put behind their content: the window background and, unless Reduce
// Transparency is on, a faint accent glow from 70 % across the top edge.
class KVPageBackground : public QWidget {
    Q_OBJECT

public:
    explicit KVPageBackground(QWidget* content = nullptr, QWidget* parent = nullptr);

    // The glow's opacity at its centre: 0.16 in a dark scheme, 0.07 otherwise; 0 without glow.
    static qreal glowOpacity();

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace korvane::desktop
