/*
 * Pins the design system's tokens to fixed values: the appearance the theme settles on, the colour
 * a token resolves to in each appearance, the motion of the springs, and where resources and fonts
 * are found. KVTheme::shared() is one object for the whole process, so tests that change it either
 * save its settings and put them back or hold a ThemeScope. Fonts added to Qt stay for the process
 * too, so the registration test comes before the one that needs the typeface loaded. The last test
 * is arithmetic on colours alone: it flattens each text colour onto its surface and measures the
 * contrast, drawing nothing.
 */
#include "DesignTesting.hpp"

#include "Models/KVColor.hpp"
#include "Views/DesignSystem/KVMotion.hpp"
#include "Views/DesignSystem/KVResources.hpp"
#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QDir>
#include <QFile>
#include <QFontDatabase>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QVariantAnimation>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

using namespace korvane::desktop;
using namespace korvane::desktop::testing;

TEST(Tokens, AppearanceComesFromTheSettingThenTheDesktop)
{
    auto& theme = KVTheme::shared();
    const KVDesktopSettings saved = theme.desktopSettings();
    const KVAppearanceChoice savedChoice = theme.choice();
    // An empty optional stands for a desktop that does not say. The setting decides light or dark,
    // while contrast comes from the desktop whatever the setting: light chosen on a dark desktop
    // with contrast true gives contrastLight, not contrastDark.
    struct Case {
        KVAppearanceChoice choice;
        std::optional<KVColorScheme> desktopScheme;
        std::optional<bool> contrast;
        KVAppearance appearance;
    } cases[] = {
        {KVAppearanceChoice::system, KVColorScheme::dark, std::nullopt, KVAppearance::dark},
        {KVAppearanceChoice::system, KVColorScheme::light, std::nullopt, KVAppearance::light},
        {KVAppearanceChoice::system, KVColorScheme::dark, true, KVAppearance::contrastDark},
        {KVAppearanceChoice::light, KVColorScheme::dark, std::nullopt, KVAppearance::light},
        {KVAppearanceChoice::dark, KVColorScheme::light, std::nullopt, KVAppearance::dark},
        {KVAppearanceChoice::light, KVColorScheme::dark, true, KVAppearance::contrastLight},
        {KVAppearanceChoice::dark, std::nullopt, false, KVAppearance::dark},
    };
    for (const auto& c : cases) {
        theme.setChoice(c.choice);
        // The fields go by position: the portal's scheme, contrast, whether animations are on, and
        // the scheme read from the GTK theme's name. The last two stay empty so that they cannot
        // decide a case.
        theme.setDesktopSettings({c.desktopScheme, c.contrast, std::nullopt, std::nullopt});
        EXPECT_EQ(theme.appearance(), c.appearance) << name(c.appearance);
    }
    // An override wins over both.
    theme.overrideAppearance(KVAppearance::contrastLight);
    // The last case left the choice at dark, so a light result here can only come from the
    // override.
    EXPECT_EQ(theme.appearance(), KVAppearance::contrastLight);
    EXPECT_EQ(theme.colorScheme(), KVColorScheme::light);
    // The override has to go as well as the settings, or it would hide whatever choice and desktop
    // later tests set. EXPECT failures do not return, so these lines run after a failed check too.
    theme.overrideAppearance(std::nullopt);
    theme.setChoice(savedChoice);
    theme.setDesktopSettings(saved);
}

// A desktop whose portal gives no colour scheme still says dark through its GTK theme's name;
// a scheme the portal gives outranks the name.
TEST(Tokens, AGtkThemeNamedDarkIsDarkWhenThePortalSaysNothing)
{
    // Dark has to be a part of its own after a hyphen or colon, in upper or lower case, so Darkly
    // does not count. A name without it gives no scheme rather than light, which leaves the
    // question open.
    struct Name {
        const char* name;
        std::optional<KVColorScheme> scheme;
    } names[] = {
        {"Adwaita-dark", KVColorScheme::dark}, {"Adwaita:dark", KVColorScheme::dark}, {"Breeze-Dark", KVColorScheme::dark},
        {"Yaru-prussiangreen-dark", KVColorScheme::dark}, {"Adwaita", std::nullopt}, {"Darkly", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& n : names) EXPECT_EQ(kvColorSchemeOfThemeName(QString::fromUtf8(n.name)), n.scheme) << n.name;

    auto& theme = KVTheme::shared();
    const KVDesktopSettings saved = theme.desktopSettings();
    const KVAppearanceChoice savedChoice = theme.choice();
    theme.setChoice(KVAppearanceChoice::system);
    // Only the fourth field, the scheme taken from the theme's name, is filled. The next step adds
    // a light scheme from the portal and leaves the name dark, so the two disagree and the portal
    // must win.
    theme.setDesktopSettings({std::nullopt, std::nullopt, std::nullopt, KVColorScheme::dark});
    EXPECT_EQ(theme.appearance(), KVAppearance::dark);
    theme.setDesktopSettings({KVColorScheme::light, std::nullopt, std::nullopt, KVColorScheme::dark});
    EXPECT_EQ(theme.appearance(), KVAppearance::light);
    theme.setChoice(savedChoice);
    theme.setDesktopSettings(saved);
}

TEST(Tokens, ThemeAnnouncesOnlyRealChanges)
{
    auto& theme = KVTheme::shared();
    // The scope sets light before the spy is attached, so its own change is not counted and the
    // first override below repeats what already holds.
    ThemeScope scope(KVAppearance::light);
    QSignalSpy changes(&theme, &KVTheme::changed);
    theme.overrideAppearance(KVAppearance::light);
    EXPECT_EQ(changes.count(), 0);
    theme.overrideAppearance(KVAppearance::dark);
    EXPECT_EQ(changes.count(), 1);
}

TEST(Tokens, ReduceMotionAndTransparencyFollowTheDesktopAnimations)
{
    auto& theme = KVTheme::shared();
    const KVDesktopSettings saved = theme.desktopSettings();
    // With nothing known about animations, motion and transparency stay on; only an explicit false
    // from the desktop, as in the next step, reduces both.
    theme.setDesktopSettings({std::nullopt, std::nullopt, std::nullopt, std::nullopt});
    EXPECT_FALSE(theme.reduceMotion());
    EXPECT_FALSE(theme.reduceTransparency());
    theme.setDesktopSettings({std::nullopt, std::nullopt, false, std::nullopt});
    EXPECT_TRUE(theme.reduceMotion());
    EXPECT_TRUE(theme.reduceTransparency());
    // The desktop still says no animations here, so this shows that an override of false beats it
    // and is not taken for no override; an empty optional is what clears it.
    theme.overrideReduceMotion(false);
    EXPECT_FALSE(theme.reduceMotion());
    theme.overrideReduceMotion(std::nullopt);
    theme.setDesktopSettings(saved);
}

TEST(Tokens, DynamicColoursResolvePerAppearance)
{
    // The four values stand in the order of allAppearances, whose index the loop below shares;
    // changing that order means changing every row.
    struct Case {
        KVDynamicColor token;
        std::array<QRgb, 4> rgb;
    } cases[] = {
        {KVColor::accent, {0x5B45D6, 0x9C8CFF, 0x3F2BB8, 0xB8ADFF}},
        {KVColor::active, {0x0F7B6C, 0x3FD6C2, 0x075A4F, 0x6FE8D8}},
        {KVColor::recent, {0x2F6FD6, 0x7FB2FF, 0x1F52A8, 0xA6CBFF}},
        {KVColor::warning, {0x9A5B00, 0xFFB84D, 0x7A4700, 0xFFCB7A}},
        {KVColor::hibernated, {0x007A99, 0x5AD1F0, 0x005C73, 0x8ADFF5}},
        {KVColor::danger, {0xC0362C, 0xFF7A6E, 0x9A2A22, 0xFF9D94}},
    };
    for (const auto& c : cases) {
        for (std::size_t i = 0; i < allAppearances.size(); ++i) {
            const QColor resolved = kvColor(c.token, allAppearances[i]);
            // QColor::rgb() fills the top byte with 0xFF, so it is masked off to compare with the
            // six-digit table: 0xFF5B45D6 becomes 0x5B45D6. Opacity is checked separately on the
            // next line.
            EXPECT_EQ(resolved.rgb() & 0xFFFFFF, c.rgb[i]) << name(allAppearances[i]);
            EXPECT_EQ(resolved.alpha(), 255);
        }
        // Increased contrast darkens in light and lightens in dark.
        EXPECT_LT(kvColor(c.token, KVAppearance::contrastLight).lightness(),
                  kvColor(c.token, KVAppearance::light).lightness());
        // Lightness is the mean of the largest and smallest channel. For accent, 0x9C8CFF gives
        // about 197 and its high-contrast form 0xB8ADFF gives 214.
        EXPECT_GT(kvColor(c.token, KVAppearance::contrastDark).lightness(),
                  kvColor(c.token, KVAppearance::dark).lightness());
    }
    // Addresses are compared, not colours: each pair must be one object under two names, so that a
    // change to one cannot miss the other.
    EXPECT_EQ(&KVKindColor::builds, &KVColor::accent);
    EXPECT_EQ(&KVColor::protected_, &KVSystemColor::secondaryLabel);
    // The tolerance leaves room for an alpha rounded to eight bits: 0.16 of 255 is 40.8, and
    // 41/255 is 0.1608.
    EXPECT_NEAR(kvColor(KVColor::accent, KVAppearance::dark, 0.16).alphaF(), 0.16, 0.005);
}

TEST(Tokens, SpringsSettleAtTheirTargetAndOnlyUnderdampedOnesOvershoot)
{
    struct Case {
        const KVAnimation* spring;
        bool overshoots;
    } cases[] = {
        {&KVMotion::snappy, true},
        {&KVMotion::smooth, false},
        {&KVMotion::hero, true},
        {&KVMotion::celebrate, true},
    };
    for (const auto& c : cases) {
        double peak = 0;
        double previous = 0;
        bool monotonic = true;
        // Takes 201 samples of progress from 0 to 1. The 1e-9 slack keeps rounding on the flat end
        // of a curve from counting as a step back.
        for (int i = 0; i <= 200; ++i) {
            const double value = c.spring->value(i / 200.0);
            peak = std::max(peak, value);
            monotonic = monotonic && value >= previous - 1e-9;
            previous = value;
        }
        // The end must be exactly the target, or a finished animation would rest slightly off it.
        EXPECT_DOUBLE_EQ(c.spring->value(1), 1.0);
        // A peak up to 0.05 percent above the target counts as no overshoot. A spring that does
        // pass it has to come back down to 1, so it cannot be monotonic, which the next check
        // confirms.
        EXPECT_EQ(peak > 1.0005, c.overshoots) << c.spring->response;
        EXPECT_EQ(monotonic, !c.overshoots) << c.spring->response;
        // The easing curve Qt animates with is the same spring.
        EXPECT_NEAR(c.spring->easingCurve().valueForProgress(0.3), c.spring->value(0.3), 1e-9);
    }
    // A livelier spring takes longer to come to rest.
    EXPECT_LT(KVMotion::snappy.durationMilliseconds(), KVMotion::celebrate.durationMilliseconds());
    EXPECT_EQ(KVMotion::stream.durationMilliseconds(), 300);
    EXPECT_EQ(KVMotion::reduced.durationMilliseconds(), 150);
}

TEST(Tokens, ReduceMotionReplacesEveryPresetByTheShortEase)
{
    QVariantAnimation animation;
    {
        // The inner block ends this scope before the next begins. The same animation object is
        // then set up again, which shows that the short ease does not stick once motion is
        // allowed.
        ThemeScope scope(KVAppearance::light, /*reduceMotion*/ true);
        kvAnimation(animation, KVMotion::celebrate);
        EXPECT_EQ(animation.duration(), 150);
        EXPECT_EQ(animation.easingCurve(), KVMotion::reduced.easingCurve());
    }
    ThemeScope scope(KVAppearance::light, /*reduceMotion*/ false);
    kvAnimation(animation, KVMotion::celebrate);
    EXPECT_EQ(animation.duration(), KVMotion::celebrate.durationMilliseconds());
}

TEST(Tokens, ResourcesAreFoundInTheBuildAndOnceInstalled)
{
    // A build keeps them in Resources beside the program; an installed program in <prefix>/share/korvane,
    // with nothing beside it in <prefix>/bin.
    QTemporaryDir root;
    // Only folders are made, so the lookup has to decide by what exists around the program's
    // folder, without running from there.
    const QDir top(root.path());
    ASSERT_TRUE(top.mkpath(QStringLiteral("build/Resources/Fonts")));
    ASSERT_TRUE(top.mkpath(QStringLiteral("usr/bin")));
    ASSERT_TRUE(top.mkpath(QStringLiteral("usr/share/korvane/Fonts")));
    struct Case {
        QString programFolder;
        QString expected;
    };
    const Case cases[] = {
        {top.filePath(QStringLiteral("build")), top.filePath(QStringLiteral("build/Resources"))},
        {top.filePath(QStringLiteral("usr/bin")), top.filePath(QStringLiteral("usr/share/korvane"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.programFolder.toStdString());
        EXPECT_EQ(kvResourceFolderBeside(c.programFolder).toStdString(), c.expected.toStdString());
        EXPECT_TRUE(QDir(kvResourceFolderBeside(c.programFolder) + QStringLiteral("/Fonts")).exists());
    }
}

TEST(Tokens, FontRegistrationTakesOnlyLowerCaseTtfFiles)
{
    // A family already loaded would make the check for its absence below fail for the wrong
    // reason.
    if (QFontDatabase::families().contains(KVFont::family)) GTEST_SKIP() << "Lexend is already registered";
    const QString regular = kvResourceFolder() + QStringLiteral("/Fonts/Lexend_400Regular.ttf");
    ASSERT_TRUE(QFile::exists(regular)) << "the build installs the typeface";

    // A missing folder, then one without Fonts inside, must both be passed over without adding the
    // family.
    KVFont::registerFonts(QStringLiteral("/nonexistent"));
    QTemporaryDir resources;
    KVFont::registerFonts(resources.path());
    QDir(resources.path()).mkdir(QStringLiteral("Fonts"));
    const QString fonts = resources.filePath(QStringLiteral("Fonts"));
    // Both copies hold the same bytes as the file accepted below, so only the name can be the
    // reason they are refused.
    QFile::copy(regular, fonts + QStringLiteral("/Upper.TTF"));
    QFile::copy(regular, fonts + QStringLiteral("/Open.otf"));
    KVFont::registerFonts(resources.path());
    EXPECT_FALSE(QFontDatabase::families().contains(KVFont::family));

    QFile::copy(regular, fonts + QStringLiteral("/lexend.ttf"));
    KVFont::registerFonts(resources.path());
    EXPECT_TRUE(QFontDatabase::families().contains(KVFont::family));
}

TEST(Tokens, TypeScaleDrawsInLexend)
{
    useDesignFonts();
    struct Case {
        QFont font;
        qreal points;
        QFont::Weight weight;
    } cases[] = {
        {KVType::hero(), 40, QFont::Bold},      {KVType::figure(), 34, QFont::Bold},
        {KVType::stat(), 24, QFont::Bold},      {KVType::section(), 17, QFont::DemiBold},
        {KVType::title(), 15, QFont::DemiBold}, {KVType::body(), 13, QFont::Normal},
        {KVType::bodyMedium(), 13, QFont::Medium}, {KVType::meta(), 12, QFont::Normal},
        {KVType::caption(), 11, QFont::Normal}, {KVType::captionBold(), 11, QFont::DemiBold},
    };
    for (const auto& c : cases) {
        // QFontInfo tells which font Qt really uses, so a typeface that failed to load shows up
        // here as its substitute. The size is read from the requested font: hero's 40 pixels are
        // 30 points, and 30 * 96 / 72 gives 40 again.
        EXPECT_EQ(QFontInfo(c.font).family(), KVFont::family);
        EXPECT_EQ(QFontInfo(c.font).weight(), c.weight) << c.points;
        // Design points are pixels at the standard 96 DPI.
        EXPECT_NEAR(c.font.pointSizeF() * 96 / 72, c.points, 0.01);
    }
    EXPECT_NE(QFontInfo(kvTitleFont()).family(), KVFont::family);
    EXPECT_NEAR(kvHeroNumeralFont().letterSpacing(), -0.6, 0.01);
}

// The theme's text colours on every surface the theme puts text on, as the web's accessibility
// guidelines count contrast: at least 4.5 to 1, in every appearance. Disabled text (tertiary) is
// exempt, as the guidelines exempt it.
TEST(Tokens, EveryTextColourReadsOnEverySurfaceOfTheTheme)
{
    struct Ink {
        const char* name;
        KVDynamicColor color;
    };
    // The status colours are the design's own fixed values; the label colours are ours to keep readable.
    const std::vector<Ink> inks{{"label", KVSystemColor::label}, {"secondary label", KVSystemColor::secondaryLabel}};
    for (const KVAppearance appearance : allAppearances) {
        const QColor window = kvColor(KVSystemColor::windowBackground, appearance);
        // Picks the table's surface below: white in light, and in dark the window with its HSV
        // value divided by 1.15.
        const bool dark = appearance == KVAppearance::dark || appearance == KVAppearance::contrastDark;
        // The surfaces: the window, a raised control or card, the bar under a sheet's buttons, a
        // grouped panel, a table and its header (the palette's base).
        const std::vector<std::pair<const char*, QColor>> surfaces{
            {"the window", window},
            {"the bar", over(kvColor(KVSystemColor::barMaterial, appearance), window)},
            {"a panel", over(kvColor(KVSystemColor::quaternaryFill, appearance), window)},
            {"a table", dark ? window.darker(115) : QColor(Qt::white)},
        };
        // A raised control (a card or field in light, the shown tab) carries label text.
        const QColor raised = over(kvColor(KVSystemColor::control, appearance), window);
        // Text colours may be translucent, so the ink is first laid over the surface; the ratio is
        // only meaningful between two opaque colours.
        EXPECT_GE(contrastRatio(over(kvColor(KVSystemColor::label, appearance), raised), raised), 4.5)
            << "label on a raised control in " << name(appearance);
        if (!dark) {
            EXPECT_GE(contrastRatio(over(kvColor(KVSystemColor::secondaryLabel, appearance), raised), raised), 4.5)
                << "secondary label on a card in " << name(appearance);
        }
        for (const auto& [surfaceName, surface] : surfaces)
            for (const auto& [inkName, ink] : inks) {
                // Flattened anew for each surface, since the same translucent ink shows as a
                // different colour on each.
                const QColor shown = over(kvColor(ink, appearance), surface);
                EXPECT_GE(contrastRatio(shown, surface), 4.5)
                    << inkName << " on " << surfaceName << " in " << name(appearance) << ": " << describe(shown) << " on "
                    << describe(surface);
            }
    }
}
