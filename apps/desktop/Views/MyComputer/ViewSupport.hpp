#pragma once

#include "Models/KVColor.hpp"
#include "Models/QtText.hpp"
#include "Presentation/ColorToken.hpp"

#include <QAbstractButton>
#include <QFont>
#include <QHBoxLayout>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <string>

namespace korvane::desktop {

class KVText;

// The design colour of a presentation colour name.
KVDynamicColor tokenColor(ColorToken token);

// A text in a design font and colour; outside text (names, paths) is drawn as plain text by KVText.
KVText* makeText(const std::string& text, const QFont& font, const KVDynamicColor& color = KVSystemColor::label,
                 QWidget* parent = nullptr);

QVBoxLayout* column(QWidget* owner, int spacing, const QMargins& margins = {});
QHBoxLayout* row(QWidget* owner, int spacing, const QMargins& margins = {});

// A row that reacts to the pointer (a faint fill while hovered) and runs `onClick` on a click, when given.
class ClickRow : public QWidget {
    Q_OBJECT
public:
    explicit ClickRow(std::function<void()> onClick = {}, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onClick_;
    bool hovered_ = false;
};

// A row of texts that is one push button: a faint fill while hovered or pressed, the focus ring
// when the keyboard brings the focus, Space (or, as every button, Return) presses it. Its texts
// take no clicks.
class RowButton : public QAbstractButton {
    Q_OBJECT
public:
    RowButton(const QString& accessibleName, std::function<void()> onClick, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// Removes every item of `layout`; its widgets are hidden and deleted once control returns to the event loop.
void clearLayout(QLayout* layout);

} // namespace korvane::desktop
