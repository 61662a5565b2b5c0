/*
 * Turns the theme's colours into the palette that standard Qt widgets paint with, and keeps the
 * application's palette in step with the theme. The palette is built afresh from the current
 * scheme each time, so a theme change needs only another call. The settings' appearance is passed
 * to the theme by a separate function; the palette follows the theme's changed signal, not the
 * setting itself.
 */
#include "Views/Shell/ApplicationPalette.hpp"

#include "Views/DesignSystem/KVPainting.hpp"

#include "Views/DesignSystem/KVStyle.hpp"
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
    // darker(115) divides the brightness by 1.15, so in the dark scheme text fields sit slightly
    // below the window colour; otherwise they are plain white.
    palette.setColor(QPalette::Base, dark ? window.darker(115) : QColor(Qt::white));
    palette.setColor(QPalette::AlternateBase, kvColor(KVSystemColor::quaternaryFill));
    palette.setColor(QPalette::Text, text);
    palette.setColor(QPalette::Button, control);
    palette.setColor(QPalette::ButtonText, text);
    palette.setColor(QPalette::Highlight, accent);
    palette.setColor(QPalette::HighlightedText, kvInkOn(accent));
    palette.setColor(QPalette::ToolTipBase, control);
    palette.setColor(QPalette::ToolTipText, text);
    palette.setColor(QPalette::PlaceholderText, kvColor(KVSystemColor::tertiaryLabel));
    palette.setColor(QPalette::Link, accent);
    palette.setColor(QPalette::LinkVisited, accent);
    palette.setColor(QPalette::BrightText, dark ? QColor(Qt::white) : QColor(Qt::black));
    // The bevel shades Fusion still draws frames and separators with, from the window's own colour.
    palette.setColor(QPalette::Light, dark ? window.lighter(150) : QColor(Qt::white));
    palette.setColor(QPalette::Midlight, dark ? window.lighter(125) : window.lighter(105));
    palette.setColor(QPalette::Mid, dark ? window.lighter(170) : window.darker(130));
    palette.setColor(QPalette::Dark, dark ? window.darker(140) : window.darker(160));
    palette.setColor(QPalette::Shadow, QColor(Qt::black));
    // The disabled colours come last because setColor without a group writes the active, inactive
    // and disabled groups alike; set earlier, they would be overwritten by the calls above.
    palette.setColor(QPalette::Disabled, QPalette::Highlight, kvColor(KVSystemColor::fill));
    palette.setColor(QPalette::Disabled, QPalette::HighlightedText, kvColor(KVSystemColor::tertiaryLabel));
    palette.setColor(QPalette::Disabled, QPalette::Text, kvColor(KVSystemColor::tertiaryLabel));
    palette.setColor(QPalette::Disabled, QPalette::ButtonText, kvColor(KVSystemColor::tertiaryLabel));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, kvColor(KVSystemColor::tertiaryLabel));
    return palette;
}

void kvFollowThemeWithApplicationPalette()
{
    // The style first: installing one resets the palette to its own.
    if (!qobject_cast<KVStyle*>(QApplication::style())) QApplication::setStyle(new KVStyle());
    QApplication::setPalette(kvApplicationPalette());
    // Kept across calls, so a repeated call sets the palette again but adds no second connection
    // to the theme.
    static bool follows = false;
    if (follows) return;
    follows = true;
    QObject::connect(&KVTheme::shared(), &KVTheme::changed, qApp, [] { QApplication::setPalette(kvApplicationPalette()); });
}

void kvApplyAppearanceToTheme(AppSettings::Appearance appearance)
{
    // There is no default, so a compiler that checks enum switches can point out a new appearance
    // left without a theme choice.
    switch (appearance) {
    case AppSettings::Appearance::system: KVTheme::shared().setChoice(KVAppearanceChoice::system); break;
    case AppSettings::Appearance::light: KVTheme::shared().setChoice(KVAppearanceChoice::light); break;
    case AppSettings::Appearance::dark: KVTheme::shared().setChoice(KVAppearanceChoice::dark); break;
    }
}

} // namespace korvane::desktop
