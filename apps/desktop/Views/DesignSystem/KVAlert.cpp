/*
 * Lays out an alert dialog and turns each way of answering it into a button click or a plain
 * reject. Buttons added by the caller share one click handler, which records the button and ends
 * the dialog; Return and Escape go through click() as well, so keyboard and mouse leave the same
 * result in clicked_. Adding a button also settles which one is the default, and each showing
 * clears the last answer and puts the focus back on that default.
 */
#include "Views/DesignSystem/KVAlert.hpp"

#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVPageBackground.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/KorvaneMark.hpp"

#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

#include <mutex>

namespace korvane::desktop {

namespace {

// Read as an alert, as the platform's message box is, so a screen reader speaks it when it shows.
class AccessibleAlert : public QAccessibleWidget {
public:
    explicit AccessibleAlert(KVAlert* alert) : QAccessibleWidget(alert, QAccessible::AlertMessage) {}

    QString text(QAccessible::Text t) const override
    {
        auto* alert = static_cast<KVAlert*>(widget());
        if (t == QAccessible::Name) return alert->accessibleName();
        // The description is taken from the message as it stands at the request, so a text changed
        // after the alert was built is the one read.
        if (t == QAccessible::Description) return alert->informativeText();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* alertFactory(const QString& className, QObject* object)
{
    // The name comes from the meta-object, so it carries the namespace just as Qt passes it to
    // factories.
    if (className == QLatin1String(KVAlert::staticMetaObject.className()) && object && object->isWidgetType())
        return new AccessibleAlert(static_cast<KVAlert*>(object));
    return nullptr;
}

} // namespace

KVAlert::KVAlert(const QString& title, QWidget* parent) : QDialog(parent)
{
    static std::once_flag installed;
    std::call_once(installed, [] { QAccessible::installFactory(alertFactory); });
    setWindowTitle(title);
    setAccessibleName(title);

    auto* content = new QWidget;
    auto* column = column_ = new QVBoxLayout(content);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);
    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(new KorvaneMark(40, content), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    headline_ = new KVText(title, KVType::title(), KVSystemColor::label, content);
    headline_->setObjectName(QStringLiteral("alert-headline"));
    headline_->setWordWrap(true);
    message_ = new KVText(QString(), KVType::meta(), KVSystemColor::secondaryLabel, content);
    message_->setObjectName(QStringLiteral("alert-message"));
    message_->setWordWrap(true);
    // A hidden widget takes no room in the layout, so an alert without a message has no gap under
    // its headline; setInformativeText keeps to the same rule.
    message_->hide();
    texts->addWidget(headline_);
    texts->addWidget(message_);
    top->addLayout(texts, 1);
    column->addLayout(top);
    // The column now holds the texts at 0 and this stretch at 1, with the button row to follow at
    // 2. setDetail relies on these positions.
    column->addStretch(1);
    buttonRow_ = new QHBoxLayout;
    buttonRow_->setSpacing(8);
    // The stretch comes first in the row, which pushes the buttons to the right edge.
    buttonRow_->addStretch(1);
    column->addLayout(buttonRow_);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new KVPageBackground(content));
    setFixedWidth(460);
}

void KVAlert::setText(const QString& headline) { headline_->setText(headline); }

void KVAlert::setInformativeText(const QString& message)
{
    message_->setText(message);
    message_->setVisible(!message.isEmpty());
}

void KVAlert::setDetail(QWidget* detail)
{
    // After the texts' row, before the stretch and the buttons.
    column_->insertWidget(1, detail);
}

QString KVAlert::text() const { return headline_->shownText(); }

QString KVAlert::informativeText() const { return message_->shownText(); }

KVButton* KVAlert::addButton(const QString& title, Role role, bool isDefault)
{
    // No action is handed to KVButton: its constructor would connect it ahead of the handler
    // below, and it would run while the dialog was still open.
    auto* button = new KVButton(title, KVButton::Style::bordered, {}, this);
    button->setDestructive(role == Role::destructive);
    // Ends the dialog before the caller's own handler of the click runs.
    connect(button, &QAbstractButton::clicked, this, [this, button, role] {
        clicked_ = button;
        if (role == Role::cancel) reject();
        else accept();
    });
    // The two lists grow together, so one index gives a button and its role; cancelButton depends
    // on that.
    buttons_.append(button);
    roles_.append(role);
    buttonRow_->addWidget(button);
    // An irreversible button is never the default unless marked so: Return alone must not delete.
    if (isDefault || (!defaultMarked_ && (role != Role::destructive || !default_))) {
        // The former default loses its filled look first, so no more than one button is prominent.
        if (default_) default_->setStyle(KVButton::Style::bordered);
        default_ = button;
        defaultMarked_ = isDefault;
        button->setStyle(KVButton::Style::prominent);
        button->setFocus();
    }
    return button;
}

KVButton* KVAlert::defaultButton() const { return default_; }

KVButton* KVAlert::cancelButton() const
{
    for (int i = 0; i < buttons_.size(); ++i)
        if (roles_[i] == Role::cancel) return buttons_[i];
    return nullptr;
}

void KVAlert::showEvent(QShowEvent* event)
{
    // Cleared at each showing; otherwise a close by the window would still report the button
    // clicked the time before.
    clicked_ = nullptr;
    QDialog::showEvent(event);
    // Each showing starts on the default, wherever the keyboard left the focus the time before.
    if (default_) default_->setFocus(Qt::ActiveWindowFocusReason);
}

void KVAlert::keyPressEvent(QKeyEvent* event)
{
    // Enter on the number pad arrives with KeypadModifier, so it counts as a plain key.
    // Combinations such as Ctrl+Return go on to QDialog.
    if (event->modifiers() == Qt::NoModifier || event->modifiers() == Qt::KeypadModifier) {
        if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
            // Return on a focused button is that button's click; anywhere else it is the default's.
            if (auto* button = qobject_cast<KVButton*>(focusWidget()); button && buttons_.contains(button)) button->click();
            else if (default_) default_->click();
            return;
        }
        if (event->key() == Qt::Key_Escape) {
            // Going through the cancel button records it in clicked_ and runs the caller's
            // handler; a bare reject leaves clicked_ null.
            if (auto* cancel = cancelButton()) cancel->click();
            else reject();
            return;
        }
    }
    QDialog::keyPressEvent(event);
}

} // namespace korvane::desktop
