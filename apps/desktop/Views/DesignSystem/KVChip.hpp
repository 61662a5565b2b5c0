#pragma once

#include "Models/KVColor.hpp"

#include <QAbstractButton>

#include <functional>
#include <optional>

namespace korvane::desktop {

// The toggle chip of filter rows. Its owner keeps the selection: a click runs `action`
// and only the owner's setOn changes the look.
class KVChip : public QAbstractButton {
    Q_OBJECT

public:
    KVChip(const QString& title, const std::optional<KVDynamicColor>& color, bool isOn,
           std::function<void()> action, QWidget* parent = nullptr);

    bool isOn() const { return isChecked(); }
    void setOn(bool isOn) { setChecked(isOn); }
    void setColor(const std::optional<KVDynamicColor>& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void nextCheckState() override {}

private:
    std::optional<KVDynamicColor> color_;
    std::function<void()> action_;
};

} // namespace korvane::desktop
