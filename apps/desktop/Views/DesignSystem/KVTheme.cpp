/*
 * Works out the appearance and motion settings that views draw with, from three layers: an
 * override, the application's own choice, then what the desktop reports. The constructor reads the
 * desktop's settings over D-Bus and then subscribes to their changes, which arrive in the same
 * shape and go through the same folding. The getters compute their answers from the stored layers
 * on each call. Changes made after construction go through update(), which emits changed() only
 * when a resolved value differs.
 */
#include "Views/DesignSystem/KVTheme.hpp"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QPalette>

#include <tuple>

namespace korvane::desktop {

namespace {

const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString portalPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString settingsInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString appearanceGroup = QStringLiteral("org.freedesktop.appearance");
const QString gnomeInterfaceGroup = QStringLiteral("org.gnome.desktop.interface");
const QString gnomeAccessibilityGroup = QStringLiteral("org.gnome.desktop.a11y.interface");

// Older portals wrap the answer of Read in one more variant.
QVariant unwrapped(QVariant value)
{
    while (value.metaType() == QMetaType::fromType<QDBusVariant>()) value = qvariant_cast<QDBusVariant>(value).variant();
    return value;
}

// Folds one desktop setting into `settings`; keys we do not use change nothing.
void fold(KVDesktopSettings& settings, const QString& group, const QString& key, const QVariant& value)
{
    // Group and key must both match, since the same key name could occur in another group.
    if (group == appearanceGroup && key == QLatin1String("color-scheme")) {
        // 0 no preference, 1 prefer dark, 2 prefer light.
        switch (value.toUInt()) {
        case 1: settings.colorScheme = KVColorScheme::dark; break;
        case 2: settings.colorScheme = KVColorScheme::light; break;
        // Clearing the field, instead of picking light, lets colorScheme() go on to the theme name
        // and then the palette.
        default: settings.colorScheme.reset(); break;
        }
    } else if (group == appearanceGroup && key == QLatin1String("contrast")) {
        // Shares its field with the high-contrast key below, so whichever of the two is folded
        // last wins.
        settings.increasedContrast = value.toUInt() == 1;
    } else if (group == gnomeAccessibilityGroup && key == QLatin1String("high-contrast")) {
        settings.increasedContrast = value.toBool();
    } else if (group == gnomeInterfaceGroup && key == QLatin1String("enable-animations")) {
        settings.animationsEnabled = value.toBool();
    } else if (group == gnomeInterfaceGroup && key == QLatin1String("gtk-theme")) {
        // GTK_THEME, when set, is what GTK applications draw with, so it outranks the stored name.
        if (!qEnvironmentVariableIsSet("GTK_THEME")) settings.themeNameScheme = kvColorSchemeOfThemeName(value.toString());
    }
}

} // namespace

std::optional<KVColorScheme> kvColorSchemeOfThemeName(const QString& name)
{
    // Only the ending counts, and it needs a separator: "Breeze-Dark" becomes "breeze-dark" and
    // matches, while "Nodark" gives no answer.
    const QString lower = name.trimmed().toLower();
    if (lower.endsWith(QLatin1String(":dark")) || lower.endsWith(QLatin1String("-dark")) ||
        lower.endsWith(QLatin1String("_dark")) || lower.endsWith(QLatin1String(" dark")))
        return KVColorScheme::dark;
    return std::nullopt;
}

KVTheme& KVTheme::shared()
{
    // Never deleted, so the reference stays valid until the process ends, even while other statics
    // are being destroyed.
    static KVTheme* theme = new KVTheme();
    return *theme;
}

KVTheme::KVTheme()
{
    // Lightness runs from 0 to 255, so 128 splits it in half. Without an application object the
    // flag stays false and the last fallback is light.
    if (qGuiApp) paletteIsDark_ = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
    // Has to be set apart from the portal's answers, because fold() leaves themeNameScheme alone
    // while GTK_THEME is set.
    desktop_.themeNameScheme = kvColorSchemeOfThemeName(qEnvironmentVariable("GTK_THEME"));
    readDesktop();
}

void KVTheme::readDesktop()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    // Returning here also skips the subscription below, so later desktop changes are not followed
    // and the fallbacks stay in force.
    if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(portalService)) return;

    // The order matters for contrast: the portal's own key comes after the GNOME one, so its
    // answer replaces the GNOME answer when both exist.
    const std::pair<QString, QString> keys[] = {
        {gnomeAccessibilityGroup, QStringLiteral("high-contrast")},
        {appearanceGroup, QStringLiteral("color-scheme")},
        {appearanceGroup, QStringLiteral("contrast")},
        {gnomeInterfaceGroup, QStringLiteral("enable-animations")},
        {gnomeInterfaceGroup, QStringLiteral("gtk-theme")},
    };
    // Starts from desktop_ to keep the scheme already taken from GTK_THEME.
    KVDesktopSettings settings = desktop_;
    // Each key is a separate blocking call, so five timeouts of 500 ms add up to 2.5 s at worst. A
    // key that fails leaves its field as it was.
    for (const auto& [group, key] : keys) {
        QDBusMessage call = QDBusMessage::createMethodCall(portalService, portalPath, settingsInterface,
                                                           QStringLiteral("Read"));
        call << group << key;
        // A portal that hangs must not hold up the first window.
        QDBusMessage reply = bus.call(call, QDBus::Block, 500);
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            fold(settings, group, key, unwrapped(reply.arguments().constFirst()));
    }
    // Assigned directly, without update(): this runs inside the constructor, when nobody can be
    // connected to changed() yet.
    desktop_ = settings;
    // The slot is found by its signature at run time, so its parameter types must stay in line
    // with the signal's two strings and a variant.
    bus.connect(portalService, portalPath, settingsInterface, QStringLiteral("SettingChanged"), this,
                SLOT(desktopSettingChanged(QString, QString, QDBusVariant)));
}

void KVTheme::desktopSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    // Folds into a copy, because update() must still see the old desktop_ when it takes its
    // "before" values.
    KVDesktopSettings settings = desktop_;
    fold(settings, group, key, unwrapped(value.variant()));
    setDesktopSettings(settings);
}

KVColorScheme KVTheme::colorScheme() const
{
    // The first layer that has an answer decides: override, choice, portal scheme, theme name,
    // palette.
    if (appearanceOverride_) {
        auto a = *appearanceOverride_;
        return a == KVAppearance::dark || a == KVAppearance::contrastDark ? KVColorScheme::dark : KVColorScheme::light;
    }
    switch (choice_) {
    case KVAppearanceChoice::light: return KVColorScheme::light;
    case KVAppearanceChoice::dark: return KVColorScheme::dark;
    case KVAppearanceChoice::system: break;
    }
    if (desktop_.colorScheme) return *desktop_.colorScheme;
    if (desktop_.themeNameScheme) return *desktop_.themeNameScheme;
    return paletteIsDark_ ? KVColorScheme::dark : KVColorScheme::light;
}

bool KVTheme::increasedContrast() const
{
    if (appearanceOverride_)
        return *appearanceOverride_ == KVAppearance::contrastLight || *appearanceOverride_ == KVAppearance::contrastDark;
    // The application's own choice has no say in contrast, and an unread setting counts as normal
    // contrast.
    return desktop_.increasedContrast.value_or(false);
}

KVAppearance KVTheme::appearance() const
{
    if (appearanceOverride_) return *appearanceOverride_;
    const bool dark = colorScheme() == KVColorScheme::dark;
    // Scheme and contrast are resolved separately and combined here: a choice of dark on a
    // high-contrast desktop gives contrastDark.
    if (increasedContrast()) return dark ? KVAppearance::contrastDark : KVAppearance::contrastLight;
    return dark ? KVAppearance::dark : KVAppearance::light;
}

bool KVTheme::reduceMotion() const
{
    if (reduceMotionOverride_) return *reduceMotionOverride_;
    // An unread setting counts as animations on, so motion is reduced only when the desktop says
    // so.
    return !desktop_.animationsEnabled.value_or(true);
}

bool KVTheme::reduceTransparency() const
{
    if (reduceTransparencyOverride_) return *reduceTransparencyOverride_;
    // Follows the animation setting as well, as KVDesktopSettings has no field for transparency.
    return !desktop_.animationsEnabled.value_or(true);
}

void KVTheme::update(const std::function<void()>& change)
{
    // Compares resolved values, not stored ones: choosing dark while the desktop is already dark
    // emits nothing. They must be taken before `change` runs.
    const auto before = std::make_tuple(appearance(), reduceMotion(), reduceTransparency());
    change();
    if (std::make_tuple(appearance(), reduceMotion(), reduceTransparency()) != before) emit changed();
}

void KVTheme::setChoice(KVAppearanceChoice choice)
{
    update([&] { choice_ = choice; });
}

void KVTheme::setDesktopSettings(const KVDesktopSettings& settings)
{
    update([&] { desktop_ = settings; });
}

void KVTheme::overrideAppearance(std::optional<KVAppearance> appearance)
{
    // An empty value removes the override, and the choice and the desktop decide again.
    update([&] { appearanceOverride_ = appearance; });
}

void KVTheme::overrideReduceMotion(std::optional<bool> reduceMotion)
{
    update([&] { reduceMotionOverride_ = reduceMotion; });
}

void KVTheme::overrideReduceTransparency(std::optional<bool> reduceTransparency)
{
    update([&] { reduceTransparencyOverride_ = reduceTransparency; });
}

QColor kvColor(const KVDynamicColor& color, KVAppearance appearance, qreal opacity)
{
    // fromRgba keeps the token's own alpha, which fromRgb would drop.
    QColor resolved = QColor::fromRgba(color.argb(appearance));
    // The two multiply: a half-transparent token drawn at opacity 0.5 ends up at about 0.25.
    resolved.setAlphaF(static_cast<float>(resolved.alphaF() * opacity));
    return resolved;
}

QColor kvColor(const KVDynamicColor& color, qreal opacity)
{
    return kvColor(color, KVTheme::shared().appearance(), opacity);
}

} // namespace korvane::desktop
