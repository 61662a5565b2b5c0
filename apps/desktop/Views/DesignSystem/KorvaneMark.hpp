#pragma once

#include <QImage>
#include <QWidget>

#include <optional>

namespace korvane::desktop {

// The application's mark, `size` points square: the resource image KorvaneIcon.png when
// the build ships one, otherwise the accent rounded square with a white branch symbol.
class KorvaneMark : public QWidget {
    Q_OBJECT

public:
    explicit KorvaneMark(qreal size, QWidget* parent = nullptr);

    // Loaded once per run; absent when the file is missing or unreadable.
    static const std::optional<QImage>& image();

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace korvane::desktop
