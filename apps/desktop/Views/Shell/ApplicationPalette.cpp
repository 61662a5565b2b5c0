#include "Views/Shell/ApplicationPalette.hpp"

#include "Views/DesignSystem/KVTheme.hpp"

#include <QApplication>

namespace korvane::desktop {

QPalette kvApplicationPalette()
{
    QPalette palette;
    const QColor window = kvColor(KVSystemColor::windowBackground);
    const QColor text = kvColor(KVSystemColor::label);
    const QColor control = kvColor(KVSystemColor::control);
    const QColor accent = kvColor(KVColor::accent);
    const bool dark = KVTheme::shared().colorScheme() == KVColorScheme::dark;
    palette.setColor(QPalette::Window, window);
    palette.setColor(QPalette::WindowText, text);
    palette.setColor(QPalette::Base, dark ? window.darker(115) : QColor(Qt::white));
    palette.setColor(QPalette::AlternateBase, kvColor(KVSystemColor::quaternaryFill));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, control);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, Qt::white);
    palette.setColor(QPalette::ToolTipBase, control);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, kvColor(KVSystemColor::tertiaryLabel));
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::Disabled, QPalette::Text, kvColor(KVSystemColor::tertiaryLabel));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, kvColor(KVSystemColor::tertiaryLabel));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, kvColor(KVSystemColor::tertiaryLabel));
    return palette;
}

void kvFollowThemeWithApplicationPalette()
{
    QApplication::setPalette(kvApplicationPalette());
    QObject::connect(&KVTheme::shared(), &KVTheme::changed, qApp, [] { QApplication::setPalette(kvApplicationPalette()); });
}

void kvApplyAppearanceToTheme(AppSettings::Appearance appearance)
{
    switch (appearance) {
    case AppSettings::Appearance::system: KVTheme::shared().setChoice(KVAppearanceChoice::system); break;
    case AppSettings::Appearance::light: KVTheme::shared().setChoice(KVAppearanceChoice::light); break;
    case AppSettings::Appearance::dark: KVTheme::shared().setChoice(KVAppearanceChoice::dark); break;
    }
}

} // namespace korvane::desktop
