/*
 * Fills a KVAlert with the wording for the watching or the plain running case and gives it two
 * buttons; the quit button only passes its click on as quitRequested, so whoever receives that
 * signal has to end the application.
 */
#include "Views/Tray/KeepsRunningDialog.hpp"

#include "Models/QtText.hpp"
#include "Presentation/TrayPresentation.hpp"
#include "Views/DesignSystem/KVButton.hpp"

namespace korvane::desktop {

KeepsRunningDialog::KeepsRunningDialog(bool watching, QWidget* parent)
    : KVAlert(QString::fromUtf8(TrayPresentation::keepsRunningTitle), parent)
{
    using P = TrayPresentation;
    setObjectName(QStringLiteral("care-keeps-running"));
    setText(QString::fromUtf8(watching ? P::keepsWatchingText : P::keepsRunningText));
    setInformativeText(q(P::keepsRunningDetail(watching)));
    quit_ = addButton(QString::fromUtf8(P::keepsRunningQuit), Role::action);
    quit_->setObjectName(QStringLiteral("care-keeps-running-quit"));
    // A click emits the signal and changes nothing else in this class.
    connect(quit_, &QAbstractButton::clicked, this, &KeepsRunningDialog::quitRequested);
    ok_ = addButton(QStringLiteral("OK"), Role::action, true);
    ok_->setObjectName(QStringLiteral("care-keeps-running-ok"));
}

} // namespace korvane::desktop
