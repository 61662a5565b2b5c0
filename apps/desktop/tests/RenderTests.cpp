/*
 * Draws the design system's widgets into images and compares single pixels with the colours the
 * theme should give there. Except for the wrapping test at the end, each test repeats its drawing
 * for every entry of allAppearances, with a ThemeScope set up before the widgets and alive until
 * they are drawn. Expected colours come from kvColor, and translucent ones are first blended with
 * over onto what lies beneath, since an image holds only the result. Sample points are worked out
 * from the size passed to render, so changing a size means working them out again. Some widgets
 * are only drawn, with no pixel checked.
 */
#include "DesignTesting.hpp"

#include "Views/DesignSystem/EvidenceRow.hpp"
#include "Views/DesignSystem/ExpandableRow.hpp"
#include "Views/DesignSystem/IconTile.hpp"
#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVCard.hpp"
#include "Views/DesignSystem/KVChip.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVList.hpp"
#include "Views/DesignSystem/KVPageBackground.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "Views/DesignSystem/KVViewModePicker.hpp"
#include "Views/DesignSystem/KorvaneMark.hpp"
#include "Views/DesignSystem/ScanProgressRing.hpp"
#include "Views/DesignSystem/SizeLabel.hpp"
#include "Views/DesignSystem/StatTile.hpp"
#include "Views/DesignSystem/StatusBadge.hpp"
#include "Views/DesignSystem/StatusPill.hpp"
#include "Views/DesignSystem/StorageBar.hpp"
#include "Views/DesignSystem/TrustSection.hpp"

#include <QFontMetricsF>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace korvane::desktop;
using namespace korvane::desktop::testing;
using korvane::records::ProjectState;

namespace {

// A point outside the image gives an invalid QColor, so coordinates must stay below the width and
// height passed to render.
QColor pixel(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

// A macro and not a function, so that a failure is reported at the line of the test that used it.
// On failure the arguments are evaluated a second time for the message, so they must have no side
// effects.
#define EXPECT_COLOR(actual, expected, tolerance)                                                              \
    EXPECT_PRED3(near, actual, expected, tolerance) << "got " << describe(actual) << ", wanted "               \
                                                    << describe(expected)

// Joins component and appearance into one name, so a component name should be used for one picture
// only. The component is read as Latin-1.
QString file(const char* component, KVAppearance appearance)
{
    return QString::fromLatin1(component) + QLatin1Char('-') + QString::fromStdString(name(appearance));
}

} // namespace

TEST(Render, CardsPlainAndAccented)
{
    for (KVAppearance appearance : allAppearances) {
        ThemeScope scope(appearance);
        KVCard plain(new QLabel(), 20, 18, false);
        const QImage plainImage = render(plain, QSize(200, 80), file("card", appearance));
        // The point is the centre of the 200 by 80 card. Its label is empty, so only the fill
        // shows there.
        EXPECT_COLOR(pixel(plainImage, 100, 40), over(kvColor(KVSystemColor::quaternaryFill), appearance), 3);

        KVCard accented(new QLabel(), 20, 18, true);
        const QImage accentImage = render(accented, QSize(200, 80), file("card-accented", appearance));
        // Halfway along the diagonal the gradient is at 0.22.
        EXPECT_COLOR(pixel(accentImage, 100, 40), over(kvColor(KVColor::accent, 0.22), appearance), 6);
        // On the top edge the fill under the border is 0.43 of the way along the diagonal.
        EXPECT_COLOR(pixel(accentImage, 100, 0),
                     over(kvColor(KVColor::accent, 0.35), over(kvColor(KVColor::accent, 0.234), appearance)), 6);
    }
}

TEST(Render, ProgressRingStartsAtTheTop)
{
    for (KVAppearance appearance : allAppearances) {
        // Reduce Motion gives a still picture for unknown progress; a moving arc would make the
        // sampled points depend on the moment of drawing.
        ThemeScope scope(appearance, /*reduceMotion*/ true);
        const QColor accent = kvColor(KVColor::accent, appearance);
        const QColor track = over(kvColor(KVSystemColor::secondaryFill), appearance);

        // With a size of 40 and a line of 4 the stroke runs 2 in from the edge, so (20, 2) is its
        // top, (37, 20) its right side and (2, 20) its left. Zero progress still shows a stub of
        // accent at the top.
        ScanProgressRing empty(0.0, 40, 4);
        const QImage stub = render(empty, QSize(40, 40), file("ring-zero", appearance));
        EXPECT_COLOR(pixel(stub, 20, 2), accent, 12);
        EXPECT_COLOR(pixel(stub, 37, 20), track, 4);
        EXPECT_COLOR(pixel(stub, 2, 20), track, 4);

        ScanProgressRing half(0.5, 40, 4);
        const QImage halfImage = render(half, QSize(40, 40), file("ring-half", appearance));
        // Half a turn clockwise from the top covers the right side and leaves the left as track.
        // Drawn the other way round, the two would swap.
        EXPECT_COLOR(pixel(halfImage, 37, 20), accent, 12);
        EXPECT_COLOR(pixel(halfImage, 2, 20), track, 4);

        // Unknown progress under Reduce Motion: the still arc from the top, a little over a quarter round.
        ScanProgressRing unknown(std::nullopt, 40, 4);
        const QImage arc = render(unknown, QSize(40, 40), file("ring-unknown", appearance));
        EXPECT_COLOR(pixel(arc, 20, 2), accent, 12);
        // The offset from the centre is (12, -12), an eighth of a turn clockwise and about 17 out.
        // The stroke spans 16 to 20, so this point is close to its inner edge and gets a wider
        // tolerance.
        EXPECT_COLOR(pixel(arc, 32, 8), accent, 16);
        // The bottom is half a turn from the start, beyond the end of the arc.
        EXPECT_COLOR(pixel(arc, 20, 37), track, 4);
    }
}

TEST(Render, BadgesAndPills)
{
    for (KVAppearance appearance : allAppearances) {
        ThemeScope scope(appearance);
        StatusBadge locked(ProjectState::locked, StatusBadge::Style::capsule);
        const QSize size = locked.sizeHint();
        const QImage image = render(locked, size, file("badge-capsule", appearance));
        const QColor tint = kvColor(KVColor::warning, appearance);
        const QColor fill = over(kvColor(KVColor::warning, appearance, 0.14), appearance);
        // The badge takes its size from its own hint, so the sample points are derived from that
        // size and follow the font.
        const int middle = size.height() / 2;
        EXPECT_COLOR(pixel(image, size.width() - 4, middle), fill, 4);
        // Increased contrast adds a 1-point tint border inside the capsule's edge.
        const bool contrast = appearance == KVAppearance::contrastLight || appearance == KVAppearance::contrastDark;
        const QColor edge = pixel(image, size.width() / 2, 0);
        // The macro can stand as the body of an if with an else because gtest's assertions are
        // built to keep the else with the outer if.
        if (contrast) EXPECT_COLOR(edge, tint, 40);
        else EXPECT_COLOR(edge, fill, 4);

        StatusBadge inlineBadge(ProjectState::dormant, StatusBadge::Style::inline_);
        render(inlineBadge, inlineBadge.sizeHint(), file("badge-inline", appearance));

        StatusPill pill(QStringLiteral("Low space"), KVColor::danger);
        const QImage pillImage = render(pill, pill.sizeHint(), file("pill", appearance));
        // The pill is sampled twice on one line: at x = 4 the bare fill left of the dot, at x = 13
        // the dot itself.
        EXPECT_COLOR(pixel(pillImage, 4, 13), over(kvColor(KVColor::danger, appearance, 0.14), appearance), 4);
        // The dot is drawn in the pill's colour.
        EXPECT_COLOR(pixel(pillImage, 13, 13), kvColor(KVColor::danger, appearance), 30);

        KVTag tag(QStringLiteral("build cache"));
        render(tag, tag.sizeHint(), file("tag", appearance));
    }
}

TEST(Render, ChipsOnAndOff)
{
    for (KVAppearance appearance : allAppearances) {
        ThemeScope scope(appearance);
        for (bool on : {true, false}) {
            KVChip chip(QStringLiteral("Docker"), KVKindColor::docker, on, {});
            const QImage image = render(chip, chip.sizeHint(), file(on ? "chip-on" : "chip-off", appearance));
            // Being on or off changes only how strong the label-coloured fill is, 0.16 against
            // 0.05. The sample below expects the kind's colour at full strength in both states.
            EXPECT_COLOR(pixel(image, 5, 13), over(kvColor(KVSystemColor::label, on ? 0.16 : 0.05), appearance), 3);
            EXPECT_COLOR(pixel(image, 14, 13), kvColor(KVKindColor::docker, appearance), 30);
        }
    }
}

TEST(Render, StorageBarSegments)
{
    for (KVAppearance appearance : allAppearances) {
        ThemeScope scope(appearance);
        StorageBar bar({{QStringLiteral("r"), QStringLiteral("Recoverable"), 3000, KVColor::active, true},
                        {QStringLiteral("k"), QStringLiteral("Kept"), 1000, KVColor::kept, false}},
                       10, true);
        // The height is asked for at the width used, 300, since it may depend on it.
        const QImage image = render(bar, QSize(300, bar.heightForWidth(300)), file("storage-bar", appearance));
        // Near the bottom the highlight has faded out.
        EXPECT_COLOR(pixel(image, 100, 9), kvColor(KVColor::active, appearance), 10);
        // The gap between the segments: A = 298, the first segment ends at 223.5.
        EXPECT_FALSE(near(pixel(image, 224, 9), kvColor(KVColor::active, appearance), 10));

        // No segments means a total of zero; the bar must still draw its plain track over the full
        // width.
        StorageBar empty({}, 10, false);
        const QImage emptyImage = render(empty, QSize(300, empty.heightForWidth(300)), file("storage-bar-empty", appearance));
        EXPECT_COLOR(pixel(emptyImage, 150, 5), over(kvColor(KVSystemColor::tertiaryFill), appearance), 3);
    }
}

TEST(Render, TilesRowsAndLists)
{
    for (KVAppearance appearance : allAppearances) {
        ThemeScope scope(appearance);
        IconTile tile(QStringLiteral("bolt.fill"), KVKindColor::apps, 40);
        const QImage tileImage = render(tile, QSize(40, 40), file("icon-tile", appearance));
        // A point near the bottom left corner shows the tile's colour, clear of the symbol. The
        // centre falls on the white symbol, whose shape and soft edges explain the wide tolerance
        // there.
        EXPECT_COLOR(pixel(tileImage, 8, 36), kvColor(KVKindColor::apps, appearance), 12);
        EXPECT_COLOR(pixel(tileImage, 20, 20), QColor(Qt::white), 60);

        StatTile stat(QStringLiteral("Reclaimable"), QStringLiteral("12.4 GB"), QStringLiteral("4 projects"),
                      KVColor::accent, KVColor::active);
        const QImage statImage = render(stat, QSize(260, stat.sizeHint().height()), file("stat-tile", appearance));
        // The dot is centred on the first line of text, whose height depends on the font in use.
        // With a line height of 14 it would be at 16 + 7 = 23.
        const int dotY = 16 + static_cast<int>(QFontMetricsF(KVType::meta()).height() / 2);
        EXPECT_COLOR(pixel(statImage, 20, dotY), over(kvColor(KVColor::active, appearance), appearance), 12);

        ExpandableRow row(QStringLiteral("npm cache"), QStringLiteral("3 folders"), QStringLiteral("1.2 GB"),
                          KVKindColor::devTools, QStringLiteral("trash"), [] { return new QLabel(QStringLiteral("x")); });
        const QImage rowImage = render(row, QSize(360, row.sizeHint().height()), file("expandable-row", appearance));
        EXPECT_COLOR(pixel(rowImage, 4, 31), kvColor(KVKindColor::devTools, appearance), 14);

        KVList list;
        for (const char* title : {"One", "Two", "Three"}) {
            auto* label = new KVText(QString::fromLatin1(title), KVType::body(), KVSystemColor::label);
            label->setMinimumHeight(30);
            list.addRow(label);
        }
        // Three rows of at least 30 take 90 of the 94, which leaves the sample at y = 2 above the
        // row texts.
        const QImage listImage = render(list, QSize(240, 94), file("list", appearance));
        EXPECT_COLOR(pixel(listImage, 120, 2), over(kvColor(KVSystemColor::quaternaryFill), appearance), 3);
    }
}

TEST(Render, MarkAndPageBackground)
{
    for (KVAppearance appearance : allAppearances) {
        ThemeScope scope(appearance);
        KorvaneMark mark(72);
        const QImage markImage = render(mark, QSize(72, 72), file("mark", appearance));
        // The two colours belong to the mark as drawn in code. Where image() supplies a picture
        // they don't apply, and the test only draws it.
        if (!KorvaneMark::image()) {
            EXPECT_COLOR(pixel(markImage, 36, 68), kvColor(KVColor::accent, appearance), 6);
            EXPECT_COLOR(pixel(markImage, 1, 1), kvColor(KVSystemColor::windowBackground, appearance), 3);
        }

        const bool dark = appearance == KVAppearance::dark || appearance == KVAppearance::contrastDark;
        KVPageBackground page;
        const QImage glow = render(page, QSize(400, 300), file("page-background", appearance));
        // The glow is sampled on the top edge at 280, which is 0.7 of the width; dark appearances
        // use more than twice the alpha of light ones.
        EXPECT_COLOR(pixel(glow, 280, 0), over(kvColor(KVColor::accent, dark ? 0.16 : 0.07), appearance), 3);

        // The override acts on the shared theme, so the glowing page has to be drawn before it.
        // The next appearance's glow check also depends on its being undone in between.
        KVTheme::shared().overrideReduceTransparency(true);
        KVPageBackground plain;
        const QImage flat = render(plain, QSize(400, 300), file("page-background-plain", appearance));
        // The same point as above must now be the flat window colour, nearly exact because no
        // blending is left.
        EXPECT_COLOR(pixel(flat, 280, 0), kvColor(KVSystemColor::windowBackground, appearance), 1);
    }
}

TEST(Render, ReviewPiecesAndBars)
{
    for (KVAppearance appearance : allAppearances) {
        ThemeScope scope(appearance);
        auto* evidence = new QWidget();
        auto* layout = new QVBoxLayout(evidence);
        layout->setContentsMargins(0, 0, 0, 0);
        using Kind = SafetyEvidence::Kind;
        // One row for each kind of evidence used by the section, added to a layout that takes over
        // the new widgets.
        for (const auto& e : {SafetyEvidence{Kind::good, "No uncommitted changes"},
                              SafetyEvidence{Kind::warning, "Uncommitted changes \u2014 cleaning generated folders "
                                                            "won't touch them"},
                              SafetyEvidence{Kind::unknown, "Couldn't read Git status: timed out"},
                              SafetyEvidence{Kind::neutral, "Not a Git worktree"}})
            layout->addWidget(new EvidenceRow(e));
        TrustSection section(TrustQuestion::whySafe, evidence);
        // heightForWidth is negative for a widget whose height doesn't depend on its width, and an
        // image needs a real height, so 200 is used then.
        render(section, QSize(260, section.heightForWidth(260) > 0 ? section.heightForWidth(260) : 200),
               file("trust-section", appearance));

        KVEmptyState empty(QStringLiteral("No projects yet"), QStringLiteral("arrow.triangle.branch"),
                           QStringLiteral("Choose a folder to scan."), QStringLiteral("Choose Folder…"), [] {});
        render(empty, QSize(320, 240), file("empty-state", appearance));

        KVViewModePicker picker(KVViewMode::list);
        render(picker, picker.sizeHint(), file("view-mode-picker", appearance));

        // kvActionBar fills this pointer with the bar inside the page it returns. The unique_ptr
        // owns the page, so bar is valid only as long as page is.
        KVActionBar* bar = nullptr;
        std::unique_ptr<QWidget> page(kvActionBar(new QWidget(), QStringLiteral("3 worktrees · 4.1 GB"),
                                                  QStringLiteral("Dormant worktrees are chosen"),
                                                  QStringLiteral("Review Cleanup"), true, std::nullopt, [] {}, &bar));
        const QImage barImage = render(*page, QSize(520, 160), file("action-bar", appearance));
        // Read after drawing, when the layout has given the button its place. mapTo turns its
        // corner into page coordinates, which match the image's.
        const QRect button(bar->button()->mapTo(page.get(), QPoint(0, 0)), bar->button()->size());
        // Half the button's height in from the left is past the rounded end, and 3 down from the
        // top is above the text.
        EXPECT_COLOR(pixel(barImage, button.left() + button.height() / 2, button.top() + 3),
                     kvColor(KVColor::accent, appearance), 10);
        // The last row of the 160 high image: the bar must reach the page's bottom edge.
        EXPECT_COLOR(pixel(barImage, 5, 159), over(kvColor(KVSystemColor::barMaterial), appearance), 3);

        SizeLabel size(1'230'000'000, SizeLabel::Role::reclaimable);
        // Set before the size hint is read, because the hint depends on the font.
        size.setFont(KVType::title());
        render(size, size.sizeHint(), file("size-label", appearance));
    }
}

TEST(Render, EvidenceWrapsInsteadOfTruncating)
{
    ThemeScope scope(KVAppearance::light);
    useDesignFonts();
    EvidenceRow row({SafetyEvidence::Kind::warning,
                     "Uncommitted changes \u2014 cleaning generated folders won't touch them, and this line is long"});
    const int oneLine = static_cast<int>(QFontMetricsF(kvSystemFont(KVTextStyle::body)).height());
    // A row that cut its text off would stay about one line high. With a line of 17 the row has to
    // be higher than 34 at a width of 160, which takes more than two lines.
    EXPECT_GT(row.heightForWidth(160), 2 * oneLine);
}
