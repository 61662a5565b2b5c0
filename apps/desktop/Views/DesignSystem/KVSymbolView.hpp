#pragma once

#include "Models/KVColor.hpp"

#include <QString>
#include <QWidget>

namespace korvane::desktop {

// One symbol of the design drawn in a colour token, `side` points square.
class KVSymbolView : public QWidget {
    Q_OBJECT

public:
    KVSymbolView(const QString& systemImage, const KVDynamicColor& color, qreal side, QWidget* parent = nullptr);

    const QString& systemImage() const { return systemImage_; }
    void setSymbol(const QString& systemImage, const KVDynamicColor& color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString systemImage_;
    KVDynamicColor color_;
};

} // namespace korvane::desktop
