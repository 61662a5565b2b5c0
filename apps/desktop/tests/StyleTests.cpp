// The standard Qt controls a page shows beside the design-system widgets, as the application's style
// draws them in each scheme: scroll bars, splitter handles, menus, text fields, combo boxes, tab bars,
// item-view frames, disabled check boxes and progress bars; and a switch of appearance reaching controls built before it.
#include "DesignTesting.hpp"
#include "Support/ManualTime.hpp"

#include "Views/DesignSystem/KVPainting.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStringListModel>
#include <QStyleOption>
#include <QTabBar>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <set>

namespace korvane::desktop {
namespace {

using namespace desktop::testing;

// Chooses between the two recipes for fields and menus below, and which side text must fall on.
bool isDark(KVAppearance appearance) { return appearance == KVAppearance::dark || appearance == KVAppearance::contrastDark; }

QColor windowOf(KVAppearance appearance) { return kvColor(KVSystemColor::windowBackground, appearance); }

// What the style fills a text field or combo box with, over the window.
QColor fieldOver(KVAppearance appearance)
{
    // In dark the field is the label colour laid thinly over the window; in light it is the
    // control colour. A white label at 0.06 over a ground of 30, for example, lifts it to about 44
    // (30 + 0.06 × 225).
    const QColor fill = isDark(appearance) ? kvColor(KVSystemColor::label, appearance, 0.06) : kvColor(KVSystemColor::control, appearance);
    return over(fill, appearance);
}

// The surface menus and popups are raised on.
QColor surfaceOf(KVAppearance appearance)
{
    // In dark this is one step above a field, 0.07 against 0.06. The two lie close together, so
    // the checks that use them keep to tolerances of 3 and 4.
    return isDark(appearance) ? over(kvColor(KVSystemColor::label, appearance, 0.07), appearance) : kvColor(KVSystemColor::control, appearance);
}

// A window of the window's colour to put one control in, shown.
struct Host {
    // The window paints its own background, so translucent parts of a control have a known colour
    // behind them. Controls are added before show(), because a child given to a parent already on
    // screen stays hidden until it is shown itself.
    Host()
    {
        window.setAutoFillBackground(true);
        window.resize(320, 240);
    }
    void show()
    {
        window.show();
        // A window that does not appear is reported, but the check carries on, since EXPECT does
        // not return.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    QImage shot()
    {
        // Delivers the layout, style and paint events already waiting. It does not wait for
        // anything that happens later, so checks of moving or delayed states call this from inside
        // waitUntil().
        QCoreApplication::processEvents();
        return window.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }
    QWidget window;
};

// initStyleOption() is protected in QScrollBar; the subclass opens it up so that a test can ask
// the style about this very bar's geometry.
class ScrollBar : public QScrollBar {
public:
    using QScrollBar::QScrollBar;
    QStyleOptionSlider option() const
    {
        QStyleOptionSlider slider;
        initStyleOption(&slider);
        return slider;
    }
};

ScrollBar* addScrollBar(QWidget& parent)
{
    auto* bar = new ScrollBar(Qt::Vertical, &parent);
    // With a page of 100 on a range of 300 the handle takes about a quarter of the bar, 100 / (300
    // + 100), or some 50 of its 200 pixels. The value stays at 0, so the handle lies at the top
    // and the lower part shows bare groove; the points sampled by the tests rely on this.
    bar->setRange(0, 300);
    bar->setPageStep(100);
    bar->setGeometry(20, 10, bar->sizeHint().width(), 200);
    return bar;
}

QColor handleColour(KVAppearance appearance) { return over(kvColor(KVSystemColor::label, appearance, 0.28), appearance); }

void checkScrollBar(KVAppearance appearance)
{
    Host host;
    auto* bar = addScrollBar(host.window);
    host.show();
    const QStyleOptionSlider option = bar->option();
    const QStyle* style = bar->style();
    // Both arrows must have an empty rectangle, which means the style gives them no room at all
    // and does not merely leave them unpainted.
    for (const auto arrow : {QStyle::SC_ScrollBarAddLine, QStyle::SC_ScrollBarSubLine})
        EXPECT_TRUE(style->subControlRect(QStyle::CC_ScrollBar, &option, arrow, bar).isEmpty()) << "an arrow button";
    const QRect handle = style->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarSlider, bar);
    EXPECT_EQ(handle.top(), 0) << "the handle starts at the top, no arrow above it";
    EXPECT_GE(bar->width(), 10) << "wide enough to grab";
    const QImage image = host.shot();
    // The style answers in the bar's own coordinates while the shot is of the window, so the point
    // is mapped before it is read.
    const QColor shown = image.pixelColor(bar->mapTo(&host.window, handle.center()));
    EXPECT_TRUE(near(shown, handleColour(appearance), 6)) << "handle " << describe(shown) << ", the design's " << describe(handleColour(appearance));
    // Six pixels above the bar's lower end, far below the handle, which ends near 50 of 200.
    const QColor groove = image.pixelColor(bar->mapTo(&host.window, QPoint(bar->width() / 2, bar->height() - 6)));
    EXPECT_TRUE(near(groove, windowOf(appearance), 3)) << "groove " << describe(groove);
}

void checkSplitterHandle(KVAppearance appearance)
{
    Host host;
    auto* splitter = new QSplitter(Qt::Horizontal, &host.window);
    splitter->addWidget(new QWidget);
    splitter->addWidget(new QWidget);
    splitter->setGeometry(10, 10, 300, 200);
    host.show();
    // Handle 0 belongs to the first widget and is kept hidden by QSplitter; the one between the
    // two widgets is number 1.
    const QWidget* handle = splitter->handle(1);
    ASSERT_TRUE(handle && handle->isVisible());
    EXPECT_GE(handle->width(), 4) << "wide enough to grab";
    const QImage image = host.shot();
    const QColor line = over(kvColor(KVSystemColor::separator, appearance), appearance);
    const QRect area(handle->mapTo(&host.window, QPoint(0, 0)), handle->size());
    int lineColumns = 0;
    for (int x = area.left(); x <= area.right(); ++x) {
        int linePixels = 0;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            const QColor pixel = image.pixelColor(x, y);
            // Every pixel of the handle must be either window or hairline. ASSERT ends the check
            // at the first stray one, where EXPECT could report thousands.
            ASSERT_TRUE(near(pixel, windowOf(appearance), 2) || near(pixel, line, 2)) << "a grip dot " << describe(pixel) << " at " << x << "," << y;
            // A pixel close to both colours is not counted, so where the separator is very faint
            // plain window cannot pass for a line.
            if (near(pixel, line, 2) && !near(pixel, windowOf(appearance), 2)) ++linePixels;
        }
        // A column counts just when it is line from top to bottom, so a dotted or shortened line
        // does not. With 200 rows all 200 must match.
        if (linePixels == area.height()) ++lineColumns;
    }
    EXPECT_EQ(lineColumns, 1) << "one hairline down the handle";
}

void checkMenu(KVAppearance appearance)
{
    QMenu menu;
    menu.addAction(QStringLiteral("Open in Terminal"));
    QAction* reveal = menu.addAction(QStringLiteral("Reveal in Files"));
    reveal->setShortcut(QKeySequence(QStringLiteral("Ctrl+R")));
    menu.addSeparator();
    QAction* trash = menu.addAction(QStringLiteral("Move to Trash"));
    // popup() returns at once, whereas exec() would sit in its own event loop and keep the test
    // from going on.
    menu.popup(QPoint(40, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    // Makes the item active without moving a pointer, so the highlight does not depend on where
    // the real cursor is.
    menu.setActiveAction(reveal);
    ASSERT_TRUE(waitUntil([&] { return menu.activeAction() == reveal; }));
    const QImage image = menu.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    menu.close();

    const QColor accent = kvColor(KVColor::accent, appearance);
    const QRect hovered = menu.actionGeometry(reveal);
    // Far enough in to clear the rounded corner, and high enough in the item to miss its text.
    const QColor fill = image.pixelColor(hovered.left() + 12, hovered.top() + 2);
    EXPECT_TRUE(near(fill, accent, 4)) << "the hovered item " << describe(fill) << ", the accent " << describe(accent);
    // Two pixels from the item's left end the surface has to show. The wide tolerance makes this
    // refusal stricter: even a pixel blended partly with the accent fails it.
    const QColor edge = image.pixelColor(hovered.left() + 2, hovered.center().y());
    EXPECT_FALSE(near(edge, accent, 40)) << "the fill is inset and rounded, not a full-width bar";
    // Trimmed to lie inside the highlight; otherwise the menu's surface round it could be taken
    // for the background or the ink.
    const Ink hoveredInk = inkIn(image, hovered.adjusted(12, 2, -12, -2));
    EXPECT_GE(contrastRatio(hoveredInk.text, hoveredInk.background), 4.5)
        << "hovered text " << describe(hoveredInk.text) << " on " << describe(hoveredInk.background);

    // The last item is not active, so it shows the menu's plain surface and ordinary text colour.
    const Ink plain = inkIn(image, menu.actionGeometry(trash).adjusted(12, 2, -12, -2));
    EXPECT_TRUE(near(plain.background, surfaceOf(appearance), 3)) << "the menu's surface " << describe(plain.background);
    EXPECT_GE(contrastRatio(plain.text, plain.background), 4.5) << "item text";
}

void checkLineEdit(KVAppearance appearance)
{
    Host host;
    // This field takes the focus first so that the other one can be measured without its ring. It
    // is also made first, which puts it just before the other in the Tab order.
    auto* before = new QLineEdit(&host.window);
    before->setGeometry(10, 10, 200, 28);
    auto* edit = new QLineEdit(&host.window);
    edit->setGeometry(10, 60, 200, 28);
    host.show();
    host.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
    before->setFocus(Qt::OtherFocusReason);
    QImage image = host.shot();
    const QRect area(edit->mapTo(&host.window, QPoint(0, 0)), edit->size());
    // The field is still empty here, so its centre is bare fill. The text is set further down,
    // after the colours have been read.
    const QColor fill = image.pixelColor(area.center());
    EXPECT_TRUE(near(fill, fieldOver(appearance), 4)) << "the field " << describe(fill) << ", the design's " << describe(fieldOver(appearance));
    const QColor hairline = over(kvColor(KVSystemColor::separator, appearance), fieldOver(appearance));
    // The whole rectangle is searched, corners and outline included, for the one brightest pixel.
    double brightest = 0;
    for (int x = area.left(); x <= area.right(); ++x)
        for (int y = area.top(); y <= area.bottom(); ++y) brightest = std::max(brightest, luminance(image.pixelColor(x, y)));
    // Checked in dark alone, where a bright frame would stand out; in light the field itself is
    // meant to be bright. The limit is the lighter of hairline and fill, with 0.005 to spare for
    // rounding.
    if (isDark(appearance)) {
        EXPECT_LE(brightest, std::max(luminance(hairline), luminance(fieldOver(appearance))) + 0.005) << "a light frame pixel";
    }

    // The text keeps clear of the field's rounded end.
    edit->setText(QStringLiteral("MMMM"));
    image = host.shot();
    // Holds the leftmost column with ink over all the rows searched. Six rows at top and bottom
    // and the first column are left out, so that the outline is not mistaken for a letter. Each
    // row stops at its first hit: a field starting at 10 with ink first at 20 gives a distance of
    // 10, which meets the 8 asked for.
    int firstInk = area.right();
    for (int y = area.top() + 6; y <= area.bottom() - 6; ++y)
        for (int x = area.left() + 1; x < area.center().x(); ++x)
            if (std::abs(luminance(image.pixelColor(x, y)) - luminance(fill)) > 0.25) {
                firstInk = std::min(firstInk, x);
                break;
            }
    EXPECT_GE(firstInk - area.left(), 8) << "the text starts at the field's edge";

    // As a keyboard user gets there: the ring shows.
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_TRUE(waitUntil([&] { return edit->hasFocus(); }));
    image = host.shot();
    // One pixel in from the left side at mid-height, clear of the rounded corners. The tolerance
    // is wide because a ring's edge pixels may be blended with what lies beside them.
    const QColor ring = image.pixelColor(area.left() + 1, area.center().y());
    EXPECT_TRUE(near(ring, kvColor(KVColor::accent, appearance), 40)) << "the focus ring " << describe(ring);
}

void checkComboBox(KVAppearance appearance)
{
    Host host;
    auto* combo = new QComboBox(&host.window);
    combo->addItems({QStringLiteral("Light"), QStringLiteral("Dark")});
    combo->setGeometry(10, 10, 160, 28);
    host.show();
    const QImage image = host.shot();
    // Four pixels in, ahead of the text, so that the fill is read and not a letter.
    const QPoint inside = combo->mapTo(&host.window, QPoint(4, combo->height() / 2));
    EXPECT_TRUE(near(image.pixelColor(inside), fieldOver(appearance), 4))
        << "the field " << describe(image.pixelColor(inside)) << ", the design's " << describe(fieldOver(appearance));
    EXPECT_TRUE(combo->style()->styleHint(QStyle::SH_ComboBox_Popup, nullptr, combo)) << "its choices open as a menu";

    combo->showPopup();
    // The list lives in a top-level window of its own, so that is what has to be waited for and
    // grabbed; a shot of the host would not contain it.
    QWidget* popup = combo->view()->window();
    ASSERT_TRUE(waitUntil([&] { return popup->isVisible(); }));
    // The second choice is measured because the first is the current one and may be drawn
    // highlighted.
    const QRect row = combo->view()->visualRect(combo->model()->index(1, 0));
    EXPECT_LE(row.height(), 40) << "a choice is a line tall";
    const QImage list = popup->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QColor ground = list.pixelColor(combo->view()->viewport()->mapTo(popup, QPoint(row.left() + 3, row.center().y())));
    EXPECT_TRUE(near(ground, surfaceOf(appearance), 3)) << "the choices' ground " << describe(ground) << ", the menu's " << describe(surfaceOf(appearance));
    combo->hidePopup();
    // The popup must be gone before the keyboard part begins, or the wait after Space would be met
    // by the old one still showing.
    ASSERT_TRUE(waitUntil([&] { return !popup->isVisible(); }));

    // The keyboard still chooses: Space opens the choices, Down and Return take the next one.
    host.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&host.window));
    combo->setFocus(Qt::TabFocusReason);
    // Starts from the first choice, so that one Down lands on index 1, the value awaited at the
    // end.
    combo->setCurrentIndex(0);
    QTest::keyClick(combo, Qt::Key_Space);
    ASSERT_TRUE(waitUntil([&] { return popup->isVisible(); }));
    QTest::keyClick(combo->view(), Qt::Key_Down);
    QTest::keyClick(combo->view(), Qt::Key_Return);
    // Both are needed: a closed popup alone could mean the choice was dropped, and a changed index
    // alone that the list stayed open.
    EXPECT_TRUE(waitUntil([&] { return !popup->isVisible() && combo->currentIndex() == 1; })) << "chose " << combo->currentIndex();
}

void checkTabBar(KVAppearance appearance)
{
    Host host;
    auto* tabs = new QTabBar(&host.window);
    tabs->addTab(QStringLiteral("General"));
    tabs->addTab(QStringLiteral("Disk"));
    tabs->move(10, 10);
    tabs->resize(tabs->sizeHint());
    host.show();
    const QImage image = host.shot();
    const QColor raised = over(kvColor(KVSystemColor::control, appearance), appearance);
    const QColor track = over(kvColor(KVSystemColor::fill, appearance), appearance);
    // A new tab bar has its first tab current. The points lie 5 pixels in from the outer end of
    // each tab, beside the text and not on it.
    const QPoint current = tabs->mapTo(&host.window, QPoint(tabs->tabRect(0).left() + 5, tabs->tabRect(0).center().y()));
    const QPoint other = tabs->mapTo(&host.window, QPoint(tabs->tabRect(1).right() - 5, tabs->tabRect(1).center().y()));
    EXPECT_TRUE(near(image.pixelColor(current), raised, 4)) << "the current tab " << describe(image.pixelColor(current));
    EXPECT_TRUE(near(image.pixelColor(other), track, 4)) << "another tab " << describe(image.pixelColor(other));
}

void checkItemViewFrame(KVAppearance appearance)
{
    Host host;
    auto* view = new QListView(&host.window);
    auto* items = new QStringListModel({QStringLiteral("~/code")}, view);
    view->setModel(items);
    view->setGeometry(10, 10, 200, 120);
    host.show();
    EXPECT_EQ(view->frameWidth(), 0) << "no stock sunken frame";
    const QImage image = host.shot();
    const QColor base = view->viewport()->palette().color(QPalette::Base);
    // With no frame the outermost pixels belong to the viewport and show its base colour. The
    // points are on the left, right and bottom edges, away from the single item at the top.
    for (const QPoint edge : {QPoint(0, view->height() / 2), QPoint(view->width() - 1, view->height() / 2), QPoint(view->width() / 2, view->height() - 1)})
        EXPECT_TRUE(near(image.pixelColor(view->mapTo(&host.window, edge)), base, 2))
            << "edge " << describe(image.pixelColor(view->mapTo(&host.window, edge))) << " in " << name(appearance);
}

void checkDisabledCheckBox(KVAppearance appearance)
{
    Host host;
    auto* box = new QCheckBox(QStringLiteral("Locked"), &host.window);
    box->setEnabled(false);
    box->move(10, 10);
    box->resize(box->sizeHint());
    host.show();
    const QImage image = host.shot();
    QStyleOptionButton option;
    // Copies the box's size and state into the option, disabled included, so that the style places
    // the indicator as it does when painting.
    option.initFrom(box);
    const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
    // The box is not ticked, so its centre shows the bare fill.
    const QColor inside = image.pixelColor(box->mapTo(&host.window, indicator.center()));
    const QColor faint = over(kvColor(KVSystemColor::label, appearance, 0.05), appearance);
    EXPECT_TRUE(near(inside, faint, 4)) << "the box " << describe(inside) << ", a faint fill " << describe(faint);
    // The outline still tells where the box is.
    const Ink ink = inkIn(image, QRect(box->mapTo(&host.window, indicator.topLeft()), indicator.size()).adjusted(-2, -2, 2, 2));
    // The outline is compared with the window round it, not with the faint fill inside. The bound
    // is as low as 1.4 because a disabled control is meant to look subdued.
    EXPECT_GE(contrastRatio(ink.text, windowOf(appearance)), 1.4) << "its outline " << describe(ink.text);
}

// A bar's track is a faint capsule with the accent over the part done; a busy one slides its segment.
void checkProgressBar(KVAppearance appearance)
{
    Host host;
    auto* part = new QProgressBar(&host.window);
    part->setRange(0, 100);
    // At 40 of 100 the accent covers 80 of the 200 pixels, from x 10 to about 90. The samples
    // below at x 50 and 160 fall on either side of that end, and y 14 is the middle of a bar 8
    // tall that starts at 10.
    part->setValue(40);
    part->setTextVisible(false);
    part->setGeometry(10, 10, 200, 8);
    auto* busy = new QProgressBar(&host.window);
    // An equal minimum and maximum of 0 is how QProgressBar is told that the length of the work is
    // unknown.
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setGeometry(10, 40, 200, 8);
    host.show();
    QImage image = host.shot();
    const QColor accent = kvColor(KVColor::accent, appearance);
    const QColor track = over(kvColor(KVSystemColor::label, appearance, 0.1), appearance);
    const QColor done = image.pixelColor(10 + 40, 14);
    const QColor rest = image.pixelColor(10 + 150, 14);
    EXPECT_TRUE(near(done, accent, 4)) << "the part done " << describe(done) << ", the accent " << describe(accent);
    EXPECT_TRUE(near(rest, track, 4)) << "the track " << describe(rest) << ", the design's " << describe(track);

    // The busy segment is the accent, and it moves while the bar shows.
    const auto accentColumns = [&](const QImage& shot) {
        // Lists the columns in accent colour along y 44, the middle of the busy bar. The list
        // serves as the segment's position: two shots with the same list show it in the same
        // place.
        std::vector<int> columns;
        for (int x = 10; x < 210; ++x)
            if (near(shot.pixelColor(x, 44), accent, 4)) columns.push_back(x);
        return columns;
    };
    std::vector<int> first;
    // The segment may be out of sight at the moment of a shot, so shots are repeated until one
    // shows it.
    ASSERT_TRUE(waitUntil([&] {
        first = accentColumns(host.shot());
        return !first.empty();
    })) << "no accent segment on the busy bar";
    EXPECT_TRUE(waitUntil([&] {
        const auto now = accentColumns(host.shot());
        // An empty list differs from the first one too, but a segment that has merely vanished
        // does not count as movement.
        return !now.empty() && now != first;
    })) << "the busy segment stands still";
}

TEST(Style, StandardControlsTakeTheDesignsLookInBothSchemes)
{
    useDesignFonts();
    ThemeScope theme(KVAppearance::light);
    ApplicationLook look;
    // Each check builds its own control and depends on no other, so the order is free. A new one
    // needs a function taking the appearance and a line here.
    const std::vector<std::pair<std::string, std::function<void(KVAppearance)>>> controls{
        {"a scroll bar", checkScrollBar},
        {"a splitter handle", checkSplitterHandle},
        {"a menu", checkMenu},
        {"a line edit", checkLineEdit},
        {"a combo box", checkComboBox},
        {"a tab bar", checkTabBar},
        {"an item view", checkItemViewFrame},
        {"a disabled check box", checkDisabledCheckBox},
        {"a progress bar", checkProgressBar},
    };
    for (const KVAppearance appearance : {KVAppearance::light, KVAppearance::dark}) {
        // The scheme is set before the checks build their controls, so this test covers drawing in
        // a scheme; the switch of existing controls is left to the next one.
        theme.set(appearance);
        for (const auto& [what, check] : controls) {
            SCOPED_TRACE(what + " in " + name(appearance));
            // A failed ASSERT inside a check ends that check and no more, so the remaining
            // controls are still tried. The trace above names control and scheme in the report.
            check(appearance);
        }
    }
}

// Built and painted in light, then switched: the same widgets repaint in dark's colours.
TEST(Style, ASwitchOfAppearanceRepaintsControlsBuiltBeforeIt)
{
    useDesignFonts();
    ThemeScope theme(KVAppearance::light);
    ApplicationLook look;
    Host host;
    auto* bar = addScrollBar(host.window);
    host.show();
    QMenu menu;
    QAction* open = menu.addAction(QStringLiteral("Open"));
    menu.addAction(QStringLiteral("Move to Trash"));
    menu.popup(QPoint(200, 40));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&menu));
    menu.setActiveAction(open);
    (void)host.shot();
    (void)menu.grab();

    // The two grabs above have already painted bar and menu in light, so anything kept from that
    // first painting would show up in the shots that follow.
    theme.set(KVAppearance::dark);
    const QImage image = host.shot();
    // Ten pixels down lies within the handle, which covers about the top 50 while the value is 0.
    const QColor shown = image.pixelColor(bar->mapTo(&host.window, QPoint(bar->width() / 2, 10)));
    EXPECT_TRUE(near(shown, handleColour(KVAppearance::dark), 6)) << "the scroll bar's handle " << describe(shown);
    const QImage menuImage = menu.grab().toImage().convertToFormat(QImage::Format_ARGB32);
    const QRect item = menu.actionGeometry(open);
    EXPECT_TRUE(near(menuImage.pixelColor(item.left() + 12, item.top() + 2), kvColor(KVColor::accent, KVAppearance::dark), 4))
        << "the hovered item " << describe(menuImage.pixelColor(item.left() + 12, item.top() + 2));
    const Ink plain = inkIn(menuImage, menu.actionGeometry(menu.actions().at(1)).adjusted(12, 2, -12, -2));
    // A fixed bound, so the result does not hang on a palette that might itself have failed to
    // switch.
    EXPECT_LT(luminance(plain.background), 0.1) << "the menu's surface " << describe(plain.background);
    EXPECT_GT(luminance(plain.text), luminance(plain.background)) << "light text on it";
    menu.close();
}

// The focus ring of a control Tab reaches, as the keyboard user sees it: on all four sides of the
// control, nothing of it cut by the control's edge, and where the control is filled with the
// accent (a ticked box) in a colour that stands out from that fill.
TEST(Style, TheKeyboardFocusShowsWholeOnBoxesAndTextAreasAndStandsOutFromAnAccentFill)
{
    useDesignFonts();
    ThemeScope theme(KVAppearance::light);
    ApplicationLook look;
    // The last field marks controls filled with the accent, where a ring in the accent colour
    // would be lost; those get the contrast check as well.
    struct Case {
        std::string what;
        std::function<QWidget*(QWidget&)> make;
        bool onAccent;
    };
    const std::vector<Case> cases{
        {"a ticked check box",
         [](QWidget& parent) {
             auto* box = new QCheckBox(QStringLiteral("Scan on launch"), &parent);
             box->setChecked(true);
             return box;
         },
         true},
        {"a check box", [](QWidget& parent) { return new QCheckBox(QStringLiteral("Scan on launch"), &parent); }, false},
        {"a read-only text area",
         [](QWidget& parent) {
             auto* log = new QPlainTextEdit(&parent);
             log->setReadOnly(true);
             log->setPlainText(QStringLiteral("added 12 packages"));
             return log;
         },
         false},
    };
    for (const KVAppearance appearance : {KVAppearance::light, KVAppearance::dark}) {
        theme.set(appearance);
        for (const auto& [what, make, onAccent] : cases) {
            SCOPED_TRACE(what + " in " + name(appearance));
            Host host;
            auto* column = new QVBoxLayout(&host.window);
            column->setContentsMargins(20, 20, 20, 20);
            column->setSpacing(24);
            // Gives Tab a place to come from. It enters the window before the control under test
            // is made, and so precedes it in the Tab order.
            column->addWidget(new QPushButton(QStringLiteral("Before")));
            QWidget* control = make(host.window);
            column->addWidget(control);
            column->addStretch(1);
            // The result holds the control's area, the pixels that changed with the focus and the
            // shot taken after it. Its points are compared with window coordinates below.
            const FocusMark mark = focusMark(*control);
            ASSERT_TRUE(mark.reached) << "Tab never reached it";
            QRect shape = mark.control;
            // A check box is as wide as its label, but its ring belongs round the indicator, so
            // the shape is narrowed to that. The text area keeps its full rectangle.
            if (auto* box = qobject_cast<QCheckBox*>(control)) {
                QStyleOptionButton option;
                option.initFrom(box);
                const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
                shape = QRect(box->mapTo(&host.window, indicator.topLeft()), indicator.size());
            }
            // Only the pixels round the box or the area, not a label's.
            std::vector<QPoint> ring;
            // Four pixels of margin let a ring drawn just outside the shape count. An indicator of
            // 16 by 16 at (20, 70) takes in x 16 to 39 and y 66 to 89.
            for (const QPoint& p : mark.changed)
                if (shape.adjusted(-4, -4, 4, 4).contains(p)) ring.push_back(p);
            // A copy with the narrowed shape and pixels, so that surrounds() and strongest() judge
            // the ring alone and a change in the label cannot fill in for a missing side.
            FocusMark around = mark;
            around.control = shape;
            around.changed = ring;
            EXPECT_TRUE(around.surrounds()) << "no ring on every side: " << ring.size() << " pixels changed";
            if (!onAccent) continue;
            // Where neither the tick nor a ring inside the edge lies.
            const QColor fill = mark.after.pixelColor(shape.topLeft() + QPoint(5, 5));
            // Stops here if the point is not on the accent, as the contrast below would otherwise
            // be taken against some other colour.
            ASSERT_TRUE(near(fill, kvColor(KVColor::accent, appearance), 12)) << "the tick's fill " << describe(fill);
            // Without a changed pixel there is no strongest one to read.
            ASSERT_FALSE(ring.empty());
            const QColor ink = mark.after.pixelColor(around.strongest());
            EXPECT_GE(contrastRatio(ink, fill), 3.0) << "the ring " << describe(ink) << " on the fill " << describe(fill);
        }
    }
}

} // namespace

// Tab coming into a scroll area from outside it (a sheet's footer, a tab bar) shows the control it
// lands on, as Tab within the area does.
TEST(Style, TabIntoAScrollAreaShowsTheControlItLandsOn)
{
    ThemeScope theme(KVAppearance::light);
    ApplicationLook look;
    QWidget window;
    auto* column = new QVBoxLayout(&window);
    auto* scroll = new QScrollArea;
    // The area itself must not take the focus, or Tab would stop on it before reaching the buttons
    // inside.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidgetResizable(true);
    auto* content = new QWidget;
    auto* inside = new QVBoxLayout(content);
    auto* top = new QPushButton(QStringLiteral("Top"));
    auto* bottom = new QPushButton(QStringLiteral("Bottom"));
    inside->addWidget(top);
    // Far taller than the window's 240, so the two buttons cannot both be in view and one end has
    // to be scrolled to.
    inside->addSpacing(900);
    inside->addWidget(bottom);
    scroll->setWidget(content);
    auto* footer = new QPushButton(QStringLiteral("Footer"));
    column->addWidget(scroll);
    column->addWidget(footer);
    window.resize(300, 240);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The whole control must lie within the viewport; a partly visible one does not count. Mapping
    // to the viewport takes the scroll position in, so the answer changes as the content moves.
    const auto shown = [&](QWidget* control) {
        const QRect area(control->mapTo(scroll->viewport(), QPoint(0, 0)), control->size());
        return scroll->viewport()->rect().contains(area);
    };
    // Establishes the starting point: were the bottom button visible already, its being visible
    // later would say nothing about scrolling.
    ASSERT_TRUE(shown(top));
    ASSERT_FALSE(shown(bottom));

    // Backtab from the footer lands on the last control of the area, out of view until scrolled.
    footer->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(footer, Qt::Key_Backtab, Qt::ShiftModifier);
    // Makes sure the focus went where the test supposes before asking whether that control can be
    // seen.
    ASSERT_EQ(QApplication::focusWidget(), bottom);
    EXPECT_TRUE(shown(bottom)) << "the control the keyboard is on stays out of view";
    // And Tab round the end back into the area's first control.
    QTest::keyClick(bottom, Qt::Key_Tab);
    // From the area's last button Tab leaves for the footer, with the content still scrolled to
    // the bottom.
    ASSERT_EQ(QApplication::focusWidget(), footer);
    QTest::keyClick(footer, Qt::Key_Tab);
    // The footer is last in the window, so Tab wraps to the first button. That one was scrolled
    // out of sight when the bottom came into view, so the area has to scroll back.
    ASSERT_EQ(QApplication::focusWidget(), top);
    EXPECT_TRUE(shown(top)) << "the control the keyboard is on stays out of view";
}

} // namespace korvane::desktop
