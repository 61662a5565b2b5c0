#pragma once

#include "Models/KVColor.hpp"

#include <QColor>
#include <QDBusVariant>
#include <QObject>

#include <functional>
#include <optional>

namespace korvane::desktop {

enum class KVColorScheme { light, dark };

// The application's own appearance setting; `system` follows the desktop.
enum class KVAppearanceChoice { system, light, dark };

// What the desktop says, each answer absent when it could not be read.
struct KVDesktopSettings {
    std::optional<KVColorScheme> colorScheme;
    std::optional<bool> increasedContrast;
    std::optional<bool> animationsEnabled;
    // What the GTK theme's name says, for a desktop whose portal offers no colour scheme.
    std::optional<KVColorScheme> themeNameScheme;

    bool operator==(const KVDesktopSettings&) const = default;
};

// "Adwaita-dark", "Yaru-dark", "Breeze-Dark" and GTK_THEME's "Adwaita:dark" are dark; a name that
// says nothing of darkness is no answer.
std::optional<KVColorScheme> kvColorSchemeOfThemeName(const QString& name);

// The appearance and accessibility settings every design-system view draws with.
// Reads the desktop once when first used and follows its changes; tests override.
class KVTheme : public QObject {
    Q_OBJECT

public:
    static KVTheme& shared();

    KVAppearance appearance() const;
    KVColorScheme colorScheme() const;
    bool increasedContrast() const;
    bool reduceMotion() const;
    bool reduceTransparency() const;

    KVAppearanceChoice choice() const { return choice_; }
    void setChoice(KVAppearanceChoice choice);

    void setDesktopSettings(const KVDesktopSettings& settings);
    const KVDesktopSettings& desktopSettings() const { return desktop_; }

    // For tests and previews: a value here wins over the setting and the desktop.
    void overrideAppearance(std::optional<KVAppearance> appearance);
    void overrideReduceMotion(std::optional<bool> reduceMotion);
    void overrideReduceTransparency(std::optional<bool> reduceTransparency);

signals:
    void changed();

private slots:
    void desktopSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    KVTheme();
    void readDesktop();
    void update(const std::function<void()>& change);

    KVAppearanceChoice choice_ = KVAppearanceChoice::system;
    KVDesktopSettings desktop_;
    // The palette's lightness as the desktop set it, before anyone installed another palette.
    bool paletteIsDark_ = false;
    std::optional<KVAppearance> appearanceOverride_;
    std::optional<bool> reduceMotionOverride_;
    std::optional<bool> reduceTransparencyOverride_;
};

// A token resolved for the current appearance, its alpha multiplied by `opacity`.
QColor kvColor(const KVDynamicColor& color, qreal opacity = 1.0);
QColor kvColor(const KVDynamicColor& color, KVAppearance appearance, qreal opacity = 1.0);

} // namespace korvane::desktop
