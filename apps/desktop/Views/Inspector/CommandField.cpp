/*
 * Shows a command as wrapped, selectable text beside a copy button on a rounded background. A
 * press runs copy(), which puts the text on the clipboard or calls the owner's callback, then
 * marks the field as copied and starts a timer that leads back to the idle look. Both changes go
 * through setCopied, so the flag, title and icon agree.
 */
#include "Views/Inspector/CommandField.hpp"

#include "Models/KVColor.hpp"
#include "Models/QtText.hpp"
#include "Presentation/WorktreeScreenTexts.hpp"
#include "Services/Clock.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

namespace korvane::desktop {

namespace {

QIcon symbolIcon(const QString& name)
{
    return kvSymbolIcon(name, KVSystemColor::label, 2.0 / 28, 28);
}

} // namespace

CommandField::CommandField(const QString& command, const QString& copyText, std::function<void()> onCopy,
                           std::shared_ptr<TimerFactory> timers, QWidget* parent)
    : QWidget(parent), text_(new QLabel(command, this)), button_(new QToolButton(this)), copyText_(copyText),
      onCopy_(std::move(onCopy)), timers_(timers ? std::move(timers) : QtTimerFactory::shared())
{
    setObjectName("command-field");
    text_->setObjectName("command-field-text");
    // Plain text keeps characters such as < and & in a command as typed, where QLabel could
    // otherwise take them for markup.
    text_->setTextFormat(Qt::PlainText);
    text_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    text_->setWordWrap(true);
    text_->setFont(kvPathFont());
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    button_->setObjectName("command-field-copy");
    button_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    button_->setToolTip(q(CommandFieldTexts::help()));
    connect(button_, &QToolButton::clicked, this, &CommandField::copy);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(8);
    layout->addWidget(text_, 1, Qt::AlignTop);
    layout->addWidget(button_, 0, Qt::AlignTop);
    // Gives the button its first title and icon, which nothing above has set.
    setCopied(false);
}

QString CommandField::command() const { return text_->text(); }

void CommandField::copy()
{
    // A given callback takes over the whole copy: the clipboard is not touched here and copyText_
    // goes unused.
    if (onCopy_) {
        onCopy_();
    } else {
        QApplication::clipboard()->clear();
        QApplication::clipboard()->setText(copyText_);
    }
    setCopied(true);
    // Each press resets on its own timer; an earlier one is neither cancelled nor replaced.
    resets_.push_back(timers_->singleShot(CommandFieldTexts::copiedSeconds, this, [this] { setCopied(false); }));
}

void CommandField::setCopied(bool copied)
{
    copied_ = copied;
    button_->setText(q(CommandFieldTexts::copyTitle(copied)));
    button_->setIcon(symbolIcon(q(CommandFieldTexts::copySymbol(copied))));
    // The symbol's name stays readable on the button as a dynamic property, since the icon itself
    // is just a picture.
    button_->setProperty("systemImage", q(CommandFieldTexts::copySymbol(copied)));
}

// Qt paints child widgets after their parent, so the text and the button lie on top of this fill.
void CommandField::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(kvRoundedRect(QRectF(rect()), 7), kvColor(KVSystemColor::quaternaryFill));
}

} // namespace korvane::desktop
