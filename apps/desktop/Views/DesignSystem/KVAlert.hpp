#pragma once

#include <QDialog>
#include <QList>
#include <QString>

class QHBoxLayout;
class QKeyEvent;
class QVBoxLayout;

namespace korvane::desktop {

class KVButton;
class KVText;

// A question or a notice in the design's own look, where the platform's message box would be
// drawn by the style: the mark, a headline, the message under it and a row of capsule buttons,
// all painted from the theme. The default button has the focus when it shows, so Return takes
// it; Return on another focused button is that button's; Escape is the cancel button's (or
// closes it when there is none); Tab goes round every button. A screen reader meets it as an
// alert named by its title, the message its description.
class KVAlert : public QDialog {
    Q_OBJECT

public:
    enum class Role {
        action,
        // Irreversible: its title in the danger colour.
        destructive,
        // What Escape does; the dialog ends rejected.
        cancel,
    };

    // The title names the window and is the headline until setText gives another.
    explicit KVAlert(const QString& title, QWidget* parent = nullptr);

    void setText(const QString& headline);
    void setInformativeText(const QString& message);
    // As shown: the headline and the message.
    QString text() const;
    QString informativeText() const;
    // Shown under the message, above the buttons: what the question is about, a list of names.
    void setDetail(QWidget* detail);

    // Buttons sit left to right in the order they are added. The default is the one marked so,
    // else the last added that is not destructive (a destructive one only when it is the first);
    // it is filled with the accent colour.
    KVButton* addButton(const QString& title, Role role, bool isDefault = false);
    QList<KVButton*> buttons() const { return buttons_; }
    KVButton* defaultButton() const;
    // The first button of the cancel role, if any.
    KVButton* cancelButton() const;
    // What ended the dialog the last time it showed; none after Escape with no cancel button or
    // a close by the window.
    KVButton* clickedButton() const { return clicked_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:

    QVBoxLayout* column_;
    KVText* headline_;
    KVText* message_;
    QHBoxLayout* buttonRow_;
    QList<KVButton*> buttons_;
    QList<Role> roles_;
    KVButton* default_ = nullptr;
    bool defaultMarked_ = false;
    KVButton* clicked_ = nullptr;
};

} // namespace korvane::desktop
