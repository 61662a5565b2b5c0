#pragma once

#include <QString>
#include <QWidget>

#include <functional>

#include "Models/KVColor.hpp"

#include "Presentation/DevDataTexts.hpp"

class QFont;

// Small pieces the developer-data and Docker screens share.
namespace korvane::desktop {

class KVButton;

// A label and a value at the trailing edge, the value with fixed-width digits.
QWidget* valueRow(const QString& label, const QString& value, QWidget* parent = nullptr);
// A symbol before a wrapping line of text, both in `color`.
QWidget* symbolLine(const QString& symbol, const QString& text, const KVDynamicColor& color, const QFont& font,
                    QWidget* parent, const QString& objectName = {}, bool marksCommands = false);

// One command in the path font with a Copy button. Copy puts `copied` on the clipboard as
// plain text, not the shortened line the row shows.
class CommandRow : public QWidget {
    Q_OBJECT

public:
    CommandRow(const QString& shown, const QString& copied, QWidget* parent = nullptr);
    const QString& copied() const { return copied_; }
    KVButton* copyButton() const { return copy_; }

private:
    QString copied_;
    KVButton* copy_;
};

// Takes a widget off the screen and deletes it once control is back in the event loop: it
// may be the one whose click is being handled.
void retire(QWidget* widget);

// Runs `appeared` each time `widget` comes on screen (its page is chosen, its window shown).
void onAppearance(QWidget* widget, std::function<void()> appeared);

// The fill of a developer-data category in the map and its key.
KVDynamicColor categoryColor(devdata::DevDataCategory category);

} // namespace korvane::desktop
