#pragma once

#include "Models/KVColor.hpp"
#include "Views/DesignSystem/KVTheme.hpp"

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPalette>
#include <QString>
#include <QStringList>
#include <QWidget>

#include <array>
#include <functional>
#include <string>
#include <vector>

namespace korvane::desktop::testing {

inline constexpr std::array<KVAppearance, 4> allAppearances{KVAppearance::light, KVAppearance::dark,
                                                            KVAppearance::contrastLight, KVAppearance::contrastDark};

std::string name(KVAppearance appearance);

// Puts the theme in a known state for one test and back to the desktop's afterwards.
class ThemeScope {
public:
    explicit ThemeScope(KVAppearance appearance = KVAppearance::light, bool reduceMotion = false,
                        bool reduceTransparency = false);
    ~ThemeScope();
    void set(KVAppearance appearance);
};

// Only when KORVANE_SCREENSHOT_DIR names a folder: `window` at 920 x 600 with what it shows over it
// (sheets, alerts), as <folder>/<name>-light.png and -dark.png, the whole screen under a real window
// system (xvfb-run), else the window alone.
void keepScreens(QWidget& window, const QString& name);

// Registers the build's Lexend faces once per process.
void useDesignFonts();

// `widget` laid out at `size` on the window background, painted and saved as
// <temp>/korvane-design-renders/<file>.png.
QImage render(QWidget& widget, QSize size, const QString& file);

// `color` composited over the window background of `appearance`.
QColor over(const QColor& color, KVAppearance appearance);
QColor over(const QColor& color, const QColor& background);

// The contrast ratio of two opaque colours, 1 to 21, as the web's accessibility guidelines count it.
double contrastRatio(const QColor& a, const QColor& b);
double luminance(const QColor& color);

// The colours of a text drawn in `area` of `image`: the most common one, taken as its background,
// and the one that stands out most from it, taken as its ink.
struct Ink {
    QColor background;
    QColor text;
};
Ink inkIn(const QImage& image, const QRect& area);

// Whether two colours differ by at most `tolerance` in every channel.
bool near(const QColor& a, const QColor& b, int tolerance = 6);
std::string describe(const QColor& color);

// Every accessible name under `root`, as a screen reader walks it, that a listener would trip over:
// an empty part between commas, a comma at either end, a doubled space, spaces around the name.
// Each comes with the class and object name of what offers it.
QStringList strayPunctuationNames(QWidget& root);

// Opens a menu with `press` and, once it is up, reads its items and chooses `item` by keys alone
// (Down until it is active, then Return; Escape when it is not there). Returns what it showed.
QStringList chooseFromMenu(const std::function<void()>& press, const QString& item);

// What the keyboard focus adds to `control`: Tab is pressed in its window (shown and active) until
// the focus is on it, and the window is grabbed on the stop before and on `control`. `changed` holds
// the pixels that differ, within `reach` pixels round the control, in the window's coordinates;
// empty when Tab never got there.
struct FocusMark {
    QImage before;
    QImage after;
    QRect control;
    std::vector<QPoint> changed;
    bool reached = false;
    // Whether changed pixels run along all four sides of the control: each side's middle stretch
    // (its ends less `inset`) has one outside the control or no further in than `inset`.
    bool surrounds(int inset = 4) const;
    // The changed pixel that changed most: the ring's own colour, not its blended edge.
    QPoint strongest() const;
};
FocusMark focusMark(QWidget& control, int reach = 4, int maxTabs = 40);

// What `update` takes from someone reading `root`: the keyboard focus, when `focused` (given the
// focus first) no longer has it once the screen settles, and every accessible interface held of a
// widget under `root` that no longer stands for that same live widget — each by class and object
// name. Empty when the update happens in place. `root`'s window must be shown and active.
QStringList whatAnUpdateTakes(QWidget& root, QWidget* focused, const std::function<void()>& update);

// One update of a table of them: `control` is focused, `root` read, then `update` runs.
struct UpdateCase {
    const char* what;
    std::function<QWidget*()> control;
    std::function<QWidget*()> root;
    std::function<void()> update;
};
// What each case's update took, as "what: taken", in order; a case whose control is missing says so.
// Empty when every update happens in place.
QStringList whatTheUpdatesTake(const std::vector<UpdateCase>& cases);

// The style and palette main() installs, while it lives: the standard widgets inside the pages
// (scroll areas, an inspector's column, the table header) take the theme's colours as in the
// application, and the palette follows a switch of appearance.
class ApplicationLook {
public:
    ApplicationLook();
    ~ApplicationLook();
    ApplicationLook(const ApplicationLook&) = delete;
    ApplicationLook& operator=(const ApplicationLook&) = delete;

private:
    QPalette previousPalette_;
    QObject context_;
};

} // namespace korvane::desktop::testing
