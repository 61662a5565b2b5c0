#pragma once

#include <QTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <optional>

namespace korvane::desktop {

// The circular scan progress: a ring filling clockwise from the top, or, with progress
// unknown, an arc turning once every 1.6 s (standing at the top under Reduce Motion).
class ScanProgressRing : public QWidget {
    Q_OBJECT

public:
    ScanProgressRing(std::optional<double> fraction, qreal size, qreal lineWidth, QWidget* parent = nullptr);

    std::optional<double> fraction() const { return fraction_; }
    void setFraction(std::optional<double> fraction);

    // The accessibility value: "In progress", or the whole percent truncated ("99 percent" for 0.999).
    static QString progressValue(std::optional<double> fraction);

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    bool spins() const;
    void updateSpinning();

    std::optional<double> fraction_;
    double shownFraction_ = 0;
    qreal lineWidth_;
    QVariantAnimation progress_;
    QTimer frames_;
};

} // namespace korvane::desktop
