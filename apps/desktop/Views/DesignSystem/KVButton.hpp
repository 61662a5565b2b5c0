#pragma once

#include <QAbstractButton>
#include <QFont>

#include <functional>

namespace korvane::desktop {

// A capsule push button drawn the same in every appearance: `prominent` is filled with
// the accent colour (large size), `bordered` sits on a faint fill (regular size), `borderless`
// is its accent-coloured title alone, a faint fill showing only while pressed.
class KVButton : public QAbstractButton {
    Q_OBJECT

public:
    enum class Style { prominent, bordered, borderless };

    KVButton(const QString& title, Style style, std::function<void()> action = {}, QWidget* parent = nullptr);

    // Extra space on each side of the title, within the button's own margins.
    void setLabelPadding(qreal padding);
    void setLabelFont(const QFont& font);
    // A choice that can't be taken back: the title (or, prominent, the fill) in the danger colour.
    void setDestructive(bool destructive);
    bool isDestructive() const { return destructive_; }

    Style style() const { return style_; }
    // Also sets the style's own label font.
    void setStyle(Style style);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    Style style_;
    std::function<void()> action_;
    qreal labelPadding_ = 0;
    bool destructive_ = false;
    QFont font_;
};

} // namespace korvane::desktop
