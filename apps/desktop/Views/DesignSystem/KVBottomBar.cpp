/*
 * Puts a page above a bar of fixed height and builds the action bar that usually fills it.
 * kvActionBar makes a KVActionBar, hands it to kvBottomBar, and that wraps it in a KVBottomBar and
 * stacks it under the page in a new container. The layouts reparent what they are given, so the
 * returned container owns page and bar, and later updates go through the KVActionBar pointer.
 */
#include "Views/DesignSystem/KVBottomBar.hpp"

#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVDivider.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QHBoxLayout>
#include <QPainter>
#include <QVBoxLayout>

namespace korvane::desktop {

KVBottomBar::KVBottomBar(QWidget* content, QWidget* parent) : QWidget(parent), content_(content)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(new KVDivider(1.0, this));
    layout->addWidget(content_);
    // Fixed in height, the bar stays at its size hint while the page above takes the remaining
    // height.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    kvFollowTheme(this);
}

void KVBottomBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), kvColor(KVSystemColor::barMaterial));
}

QWidget* kvBottomBar(QWidget* page, QWidget* content)
{
    // The container has no parent, so the caller must place it or delete it; page and content go
    // with it.
    auto* container = new QWidget();
    auto* layout = new QVBoxLayout(container);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    // The stretch of 1 gives the page all the height the bar does not need.
    layout->addWidget(page, 1);
    layout->addWidget(new KVBottomBar(content, container));
    return container;
}

KVActionBar::KVActionBar(const QString& count, const std::optional<QString>& note, const QString& title,
                         bool isEnabled, const std::optional<QKeySequence>& shortcut, std::function<void()> action,
                         QWidget* parent)
    : QWidget(parent), count_(new KVText(count, KVType::bodyMedium(), KVSystemColor::label, this)),
      note_(new KVText(note.value_or(QString()), KVType::meta(), KVSystemColor::secondaryLabel, this)),
      button_(new KVButton(title, KVButton::Style::prominent, std::move(action), this))
{
    count_->setTabularDigits(true);
    // Presence decides, not the text: a note that is present but empty stays visible, and setNote
    // follows the same rule.
    note_->setVisible(note.has_value());
    // Beside the button in a narrow window the note wraps rather than losing its end.
    note_->setWordWrap(true);

    auto* texts = new QVBoxLayout();
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(2);
    texts->addWidget(count_);
    texts->addWidget(note_);

    button_->setLabelFont(KVType::bodyMedium());
    button_->setLabelPadding(8);
    button_->setEnabled(isEnabled);
    // This has to follow the button's construction, because QAbstractButton::setText replaces the
    // shortcut with the title's mnemonic.
    if (shortcut) button_->setShortcut(*shortcut);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(24, 12, 24, 12);
    row->setSpacing(12);
    // The texts take the spare width, which gives the note room to wrap and keeps the button at
    // its own size on the right.
    row->addLayout(texts, 1);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void KVActionBar::setCount(const QString& count)
{
    count_->setText(count);
}

void KVActionBar::setNote(const std::optional<QString>& note)
{
    note_->setText(note.value_or(QString()));
    note_->setVisible(note.has_value());
}

void KVActionBar::setTitle(const QString& title)
{
    button_->setText(title);
    button_->updateGeometry();
}

void KVActionBar::setActionEnabled(bool isEnabled)
{
    button_->setEnabled(isEnabled);
}

QString KVActionBar::count() const
{
    return count_->text();
}

std::optional<QString> KVActionBar::note() const
{
    // isHidden tells whether the note itself was hidden. isVisible would also be false while the
    // page is not on screen, and a note set before the first show would be reported as missing.
    if (note_->isHidden()) return std::nullopt;
    return note_->text();
}

QWidget* kvActionBar(QWidget* page, const QString& count, const std::optional<QString>& note, const QString& title,
                     bool isEnabled, const std::optional<QKeySequence>& shortcut, std::function<void()> action,
                     KVActionBar** bar)
{
    auto* actionBar = new KVActionBar(count, note, title, isEnabled, shortcut, std::move(action));
    // The pointer stays good as long as the returned container lives, since the container comes to
    // own the bar.
    if (bar) *bar = actionBar;
    return kvBottomBar(page, actionBar);
}

} // namespace korvane::desktop
