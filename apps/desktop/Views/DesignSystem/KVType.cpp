/*
 * Builds the fonts of the design system from sizes given in design points. Most of them pass
 * through sized(), which converts the size to Qt's points and sets the weight; the code font
 * instead scales the font it is given. Lexend fonts are looked up by family name, so
 * registerFonts() has to run first where the system has no Lexend installed.
 */
#include "Views/DesignSystem/KVType.hpp"

#include <algorithm>

#include <QDir>
#include <QFontDatabase>
#include <QGuiApplication>

namespace korvane::desktop {

namespace {

// Qt's points are 1/72 inch at 96 DPI; the design's points are pixels.
constexpr qreal qtPointsPerDesignPoint = 72.0 / 96.0;

// Takes the font by value, so family and other attributes carry over and the caller's font is
// untouched. 40 design points become 40 × 0.75 = 30 Qt points.
QFont sized(QFont font, qreal points, QFont::Weight weight)
{
    font.setPointSizeF(points * qtPointsPerDesignPoint);
    font.setWeight(weight);
    return font;
}

} // namespace

namespace KVFont {

void registerFonts(const QString& resourceFolder)
{
    const QDir fonts(resourceFolder + QStringLiteral("/Fonts"));
    // Hidden and System are listed too, so that no file is left out because of its attributes.
    const auto entries =
        fonts.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // A file called just ".ttf" has an empty base name and is skipped.
    for (const auto& entry : entries) {
        // Case-sensitive on purpose: "TTF" and OpenType files stay out.
        if (entry.suffix() == QLatin1String("ttf") && !entry.completeBaseName().isEmpty())
            QFontDatabase::addApplicationFont(entry.filePath());
    }
}

QFont lexend(qreal points, QFont::Weight weight)
{
    return sized(QFont(family), points, weight);
}

} // namespace KVFont

namespace KVType {

QFont hero() { return KVFont::lexend(40, QFont::Bold); }
QFont figure() { return KVFont::lexend(34, QFont::Bold); }
QFont stat() { return KVFont::lexend(24, QFont::Bold); }
QFont section() { return KVFont::lexend(17, QFont::DemiBold); }
QFont title() { return KVFont::lexend(15, QFont::DemiBold); }
QFont body() { return KVFont::lexend(13, QFont::Normal); }
QFont bodyMedium() { return KVFont::lexend(13, QFont::Medium); }
QFont meta() { return KVFont::lexend(12, QFont::Normal); }
QFont caption() { return KVFont::lexend(11, QFont::Normal); }
QFont captionBold() { return KVFont::lexend(11, QFont::DemiBold); }

} // namespace KVType

QFont kvSystemFont(KVTextStyle style, QFont::Weight weight)
{
    // Holds only for a value outside the enum, as each named style sets its own size.
    qreal points = 13;
    switch (style) {
    case KVTextStyle::largeTitle: points = 26; break;
    case KVTextStyle::title2: points = 17; break;
    case KVTextStyle::title3: points = 15; break;
    case KVTextStyle::headline: points = 13; break;
    case KVTextStyle::body: points = 13; break;
    case KVTextStyle::callout: points = 12; break;
    case KVTextStyle::subheadline: points = 11; break;
    case KVTextStyle::caption: points = 10; break;
    }
    return sized(QGuiApplication::font(), points, weight);
}

QFont kvTitleFont()
{
    return kvSystemFont(KVTextStyle::title2, QFont::DemiBold);
}

QFont kvHeroNumeralFont()
{
    QFont font = sized(QGuiApplication::font(), 40, QFont::DemiBold);
    // Absolute spacing is in pixels, and the negative value draws the digits closer together.
    font.setLetterSpacing(QFont::AbsoluteSpacing, -0.6);
    return font;
}

QFont kvPathFont()
{
    return sized(QFontDatabase::systemFont(QFontDatabase::FixedFont), 12, QFont::Normal);
}

QFont kvCodeFont(const QFont& around)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A QFont has its size in points or in pixels, and the unused one reads -1. Body text of 9.75
    // Qt points gives 8.97; 20 pixels give 18.4, cut to 18. The minimum of 1 is there because Qt
    // rejects a pixel size of zero.
    if (around.pointSizeF() > 0) font.setPointSizeF(around.pointSizeF() * 0.92);
    else if (around.pixelSize() > 0) font.setPixelSize(std::max(1, static_cast<int>(around.pixelSize() * 0.92)));
    font.setWeight(around.weight());
    return font;
}

} // namespace korvane::desktop
