#pragma once

#include "Models/KVColor.hpp"

#include <QWidget>

namespace korvane::desktop {

// A filled circle of one colour, as legends and status lines use.
class KVDot : public QWidget {
public:
    KVDot(const KVDynamicColor& color, int side, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    KVDynamicColor color_;
};

} // namespace korvane::desktop
