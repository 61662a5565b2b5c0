#pragma once

#include "Views/DesignSystem/KVColor.hpp"

#include <QFont>
#include <QString>
#include <QWidget>

namespace korvane::desktop {

// One line of text in a design font and colour token, optionally with fixed-width
// digits, elided at `elideMode` when it does not fit.
class KVText : public QWidget {
    Q_OBJECT

public:
    KVText(const QString& text, const QFont& font, const KVDynamicColor& color, QWidget* parent = nullptr);

    const QString& text() const { return text_; }
    void setText(const QString& text);
    void setTabularDigits(bool tabular);
    void setElideMode(Qt::TextElideMode mode);
    void setColor(const KVDynamicColor& color);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    QFont font_;
    KVDynamicColor color_;
    bool tabular_ = false;
    Qt::TextElideMode elideMode_ = Qt::ElideRight;
};

} // namespace korvane::desktop
