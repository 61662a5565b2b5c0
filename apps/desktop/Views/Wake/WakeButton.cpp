/*
 * Builds a tool button whose text and tooltip are picked once, in the constructor, from the exact
 * flag; clicks are left to the code that owns the button.
 */
#include "Views/Wake/WakeButton.hpp"

#include "Presentation/WorktreeScreenTexts.hpp"
#include "Models/KVColor.hpp"
#include "Views/DesignSystem/KVPainting.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QPainter>

namespace korvane::desktop {

WakeButton::WakeButton(bool exact, QWidget* parent) : QToolButton(parent)
{
    setObjectName("wake-button");
    // The flag is not stored, so a button that should change wording has to be built anew.
    setText(QString::fromStdString(exact ? WakeSheetPresentation::wakeButtonTitle()
                                         : WakeSheetPresentation::plainInstallButtonTitle()));
    setToolTip(QString::fromStdString(exact ? WakeSheetPresentation::wakeButtonHelp()
                                            : WakeSheetPresentation::plainInstallButtonHelp()));
    setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    setIcon(kvSymbolIcon(QStringLiteral("sunrise"), KVSystemColor::label, 2.0 / 28, 28));
}

} // namespace korvane::desktop
