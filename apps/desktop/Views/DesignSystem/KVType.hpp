#pragma once

#include <QFont>
#include <QString>

// The type scale. Sizes are given in the points of the design (one point is one
// device-independent pixel); Qt's font DPI carries the desktop's text scaling on top.
namespace korvane::desktop {

namespace KVFont {

inline const QString family = QStringLiteral("Lexend");

// Registers, for this process, every direct entry of `resourceFolder`/Fonts whose
// name ends in ".ttf" exactly; anything missing or unreadable is passed over silently.
void registerFonts(const QString& resourceFolder);

// A Lexend font of `points` design points.
QFont lexend(qreal points, QFont::Weight weight);

} // namespace KVFont

namespace KVType {

QFont hero();
QFont figure();
QFont stat();
QFont section();
QFont title();
QFont body();
QFont bodyMedium();
QFont meta();
QFont caption();
QFont captionBold();

} // namespace KVType

// The desktop's own text styles, at the sizes the design gives them.
enum class KVTextStyle { largeTitle, title2, title3, headline, body, callout, subheadline, caption };

QFont kvSystemFont(KVTextStyle style, QFont::Weight weight = QFont::Normal);

// The shared title font: the system font (not Lexend), title-2 size, semibold.
QFont kvTitleFont();

// The big figure of the cleanup review: 40 points, semibold, tracking −0.6; draw it with
// KVNumericText for fixed-width digits.
QFont kvHeroNumeralFont();

// File paths: the fixed-width system font at callout size; elide such text in the middle.
QFont kvPathFont();

// A command inside running text: the fixed-width system font, a little smaller than `around`
// (fixed-width letters run larger) and of its weight.
QFont kvCodeFont(const QFont& around);

} // namespace korvane::desktop
