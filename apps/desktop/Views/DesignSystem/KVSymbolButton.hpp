#pragma once

#include "Models/KVColor.hpp"

#include <QAbstractButton>

class QMenu;

namespace korvane::desktop {

// A button that is one symbol of the design, drawn at paint time in `color`, `side` points square.
// `circled` sets it on a round faint fill (a remove ×); otherwise only the symbol shows, and a
// faint round fill appears while it is hovered or pressed. With a menu it opens that menu below
// itself when pressed, by pointer or keyboard, and draws no menu arrow.
class KVSymbolButton : public QAbstractButton {
    Q_OBJECT

public:
    KVSymbolButton(const QString& systemImage, qreal side, bool circled, QWidget* parent = nullptr);

    const QString& systemImage() const { return systemImage_; }
    void setColor(const KVDynamicColor& color);
    void setMenu(QMenu* menu);
    QMenu* menu() const { return menu_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    void openMenu();

    QString systemImage_;
    qreal side_;
    bool circled_;
    KVDynamicColor color_ = KVSystemColor::secondaryLabel;
    QMenu* menu_ = nullptr;
};

} // namespace korvane::desktop
