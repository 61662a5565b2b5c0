#include "Views/Tray/KeepsRunningDialog.hpp"

#include "Models/QtText.hpp"
#include "Presentation/TrayPresentation.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVPageBackground.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/KorvaneMark.hpp"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace korvane::desktop {

KeepsRunningDialog::KeepsRunningDialog(bool watching, QWidget* parent) : QDialog(parent)
{
    using P = TrayPresentation;
    setObjectName(QStringLiteral("care-keeps-running"));
    setWindowTitle(QString::fromUtf8(P::keepsRunningTitle));
    setAccessibleName(QString::fromUtf8(P::keepsRunningTitle));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 22, 24, 18);
    column->setSpacing(14);
    auto* top = new QHBoxLayout;
    top->setSpacing(14);
    top->addWidget(new KorvaneMark(40, content), 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    headline_ = new KVText(QString::fromUtf8(watching ? P::keepsWatchingText : P::keepsRunningText), KVType::title(),
                           KVSystemColor::label, content);
    headline_->setObjectName(QStringLiteral("care-keeps-running-text"));
    headline_->setWordWrap(true);
    detail_ = new KVText(q(P::keepsRunningDetail(watching)), KVType::meta(), KVSystemColor::secondaryLabel, content);
    detail_->setObjectName(QStringLiteral("care-keeps-running-detail"));
    detail_->setWordWrap(true);
    texts->addWidget(headline_);
    texts->addWidget(detail_);
    top->addLayout(texts, 1);
    column->addLayout(top);
    column->addStretch(1);
    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(8);
    buttons->addStretch(1);
    quit_ = new KVButton(QString::fromUtf8(P::keepsRunningQuit), KVButton::Style::bordered, [this] {
        emit quitRequested();
        accept();
    });
    quit_->setObjectName(QStringLiteral("care-keeps-running-quit"));
    ok_ = new KVButton(QStringLiteral("OK"), KVButton::Style::prominent, [this] { accept(); });
    ok_->setObjectName(QStringLiteral("care-keeps-running-ok"));
    buttons->addWidget(quit_);
    buttons->addWidget(ok_);
    column->addLayout(buttons);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new KVPageBackground(content));
    setFixedWidth(460);
    ok_->setFocus();
}

QString KeepsRunningDialog::text() const { return headline_->shownText(); }

QString KeepsRunningDialog::informativeText() const { return detail_->shownText(); }

void KeepsRunningDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // OK is the default: Return takes it wherever the focus started.
    if (!focusWidget() || focusWidget() == this) ok_->setFocus(Qt::ActiveWindowFocusReason);
}

void KeepsRunningDialog::keyPressEvent(QKeyEvent* event)
{
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && event->modifiers() == Qt::NoModifier) {
        // Return on a focused button is that button's click; anywhere else it is OK's.
        if (auto* button = qobject_cast<KVButton*>(focusWidget())) button->click();
        else ok_->click();
        return;
    }
    QDialog::keyPressEvent(event);
}

} // namespace korvane::desktop
