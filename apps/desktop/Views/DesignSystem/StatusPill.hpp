#pragma once

#include "Models/KVColor.hpp"

#include <QString>
#include <QWidget>

namespace korvane::desktop {

// A status pill: a dot and the text in `color`, on a capsule of the same colour at 0.14.
class StatusPill : public QWidget {
    Q_OBJECT

public:
    StatusPill(const QString& text, const KVDynamicColor& color, QWidget* parent = nullptr);

    void setText(const QString& text);
    void setColor(const KVDynamicColor& color);
    const QString& text() const { return text_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
    KVDynamicColor color_;
};

// A small grey tag in the caption face on a faint rounded fill.
class KVTag : public QWidget {
    Q_OBJECT

public:
    explicit KVTag(const QString& text, QWidget* parent = nullptr);

    void setText(const QString& text);
    const QString& text() const { return text_; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString text_;
};

} // namespace korvane::desktop
