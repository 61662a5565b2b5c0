/*
 * Gives desktop tests a controlled look and ways to inspect the result: it pins the theme, grabs
 * widgets as images, measures colours and contrast, walks the accessibility tree, and drives focus
 * and menus with key presses. Much of it works on state shared by the process, namely
 * KVTheme::shared() and the style, palette and focus of QApplication, so the scope classes undo
 * their changes when they go. The measuring functions build on each other, from luminance() to
 * contrastRatio() to inkIn(). Functions that grab windows or press keys may run the event loop, so
 * a test's own timers can fire inside them.
 */
#include "DesignTesting.hpp"
#include "Support/Settle.hpp"

#include "Support/Settle.hpp"

#include "Views/DesignSystem/KVResources.hpp"
#include "Views/DesignSystem/KVStyle.hpp"
#include "Views/Shell/ApplicationPalette.hpp"
#include "Views/DesignSystem/KVType.hpp"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QGuiApplication>
#include <QScreen>
#include <QMenu>
#include <QPointer>
#include <QPainter>
#include <QStyleFactory>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

namespace korvane::desktop::testing {

namespace {

// Fills itself with the theme's window background, so a widget with transparent parts is grabbed
// over a real colour. The colour is looked up at each paint and so isn't frozen at construction.
class Backdrop : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), kvColor(KVSystemColor::windowBackground));
    }
};

} // namespace

std::string name(KVAppearance appearance)
{
    switch (appearance) {
    case KVAppearance::light: return "light";
    case KVAppearance::dark: return "dark";
    case KVAppearance::contrastLight: return "contrast-light";
    case KVAppearance::contrastDark: return "contrast-dark";
    }
    // Reached only by a value outside the enumerators. The switch has no default label, so a
    // compiler can warn when a new appearance lacks a name.
    return "unknown";
}

ThemeScope::ThemeScope(KVAppearance appearance, bool reduceMotion, bool reduceTransparency)
{
    KVTheme::shared().overrideAppearance(appearance);
    KVTheme::shared().overrideReduceMotion(reduceMotion);
    KVTheme::shared().overrideReduceTransparency(reduceTransparency);
}

// Clears the overrides rather than putting back earlier ones. Scopes therefore don't nest: the end
// of an inner one also ends what the outer one had set.
ThemeScope::~ThemeScope()
{
    KVTheme::shared().overrideAppearance(std::nullopt);
    KVTheme::shared().overrideReduceMotion(std::nullopt);
    KVTheme::shared().overrideReduceTransparency(std::nullopt);
}

void ThemeScope::set(KVAppearance appearance)
{
    KVTheme::shared().overrideAppearance(appearance);
}

void useDesignFonts()
{
    // The initialiser of a static local runs on the first call and is skipped after that, which
    // keeps the fonts from being registered twice.
    static const bool registered = [] {
        KVFont::registerFonts(kvResourceFolder());
        return true;
    }();
    (void)registered;
}

void keepScreens(QWidget& window, const QString& name)
{
    const QString folder = qEnvironmentVariable("KORVANE_SCREENSHOT_DIR");
    if (folder.isEmpty()) return;
    QDir().mkpath(folder);
    window.resize(920, 600);
    struct Look {
        KVAppearance appearance;
        const char* suffix;
    };
    // Each pass has a theme scope of its own, so a caller's theme override is gone after this
    // function. The two waits are best effort: their results are dropped, and the picture is taken
    // even when one gives up.
    for (const auto& look : {Look{KVAppearance::light, "-light"}, Look{KVAppearance::dark, "-dark"}}) {
        ThemeScope theme(look.appearance);
        (void)QTest::qWaitForWindowExposed(&window);
        (void)waitUntilStill(window);
        const QString file = folder + QLatin1Char('/') + name + QLatin1String(look.suffix) + QStringLiteral(".png");
        // Window id 0 stands for the whole screen under X11, so menus and dialogs that are windows
        // of their own get into the picture. Elsewhere the grab covers `window` and its child
        // widgets only.
        if (QGuiApplication::platformName() == QLatin1String("xcb")) QGuiApplication::primaryScreen()->grabWindow(0).save(file);
        else window.grab().save(file);
    }
}

// Borrows the widget: adding it to the layout makes the backdrop its parent, and the old parent is
// put back at the end. The widget comes back hidden, because setParent() hides what it moves.
// Whether the file could be saved isn't checked; the returned image doesn't depend on it.
QImage render(QWidget& widget, QSize size, const QString& file)
{
    useDesignFonts();
    Backdrop backdrop;
    auto* layout = new QVBoxLayout(&backdrop);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* previousParent = widget.parentWidget();
    layout->addWidget(&widget);
    backdrop.resize(size);
    backdrop.show();
    QCoreApplication::processEvents();
    layout->activate();
    QImage image = backdrop.grab().toImage().convertToFormat(QImage::Format_ARGB32);

    const QString folder = QDir::temp().filePath(QStringLiteral("korvane-design-renders"));
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + file + QStringLiteral(".png"));

    // Has to happen before `backdrop` goes out of scope. A QWidget deletes its children, and the
    // caller's widget may be a local variable, which would then be destroyed twice.
    layout->removeWidget(&widget);
    widget.setParent(previousParent);
    return image;
}

// Mixes each channel by the alpha of `color` and returns an opaque result. Black with alpha 128
// over white has a = 0.502, so each channel becomes 255 * 0.498, rounded to 127.
QColor over(const QColor& color, const QColor& background)
{
    const float a = color.alphaF();
    auto mix = [a](int top, int bottom) { return static_cast<int>(std::lround(top * a + bottom * (1 - a))); };
    return QColor(mix(color.red(), background.red()), mix(color.green(), background.green()),
                  mix(color.blue(), background.blue()));
}

QColor over(const QColor& color, KVAppearance appearance)
{
    return over(color, kvColor(KVSystemColor::windowBackground, appearance));
}

// Turns each channel from its sRGB value into linear light before weighting, because stored values
// don't grow in step with light: channel 128 is about half the scale but comes out near 0.216.
// Alpha is ignored, so a translucent colour has to go through over() first.
double luminance(const QColor& color)
{
    const auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(color.red()) + 0.7152 * linear(color.green()) + 0.0722 * linear(color.blue());
}

// The lighter colour goes on top, so the order of the arguments doesn't matter. The 0.05 keeps
// black from dividing by zero and sets the limits: white on black is 1.05 / 0.05 = 21, equal
// colours give 1.
double contrastRatio(const QColor& a, const QColor& b)
{
    const double x = luminance(a);
    const double y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

Ink inkIn(const QImage& image, const QRect& area)
{
    std::map<QRgb, int> counts;
    const QRect inside = area.intersected(image.rect());
    // Alpha is forced to opaque, so pixels that differ in it alone count as one colour.
    for (int y = inside.top(); y <= inside.bottom(); ++y)
        for (int x = inside.left(); x <= inside.right(); ++x) ++counts[image.pixel(x, y) | 0xFF000000u];
    Ink ink;
    // An area wholly outside the image leaves nothing to count, and both colours stay invalid.
    if (counts.empty()) return ink;
    ink.background = QColor::fromRgb(std::max_element(counts.begin(), counts.end(), [](const auto& a, const auto& b) {
                                         return a.second < b.second;
                                     })->first);
    // Starting from 0 means an area of a single colour still gets a text colour: the background
    // itself, whose ratio of 1 is above 0.
    double most = 0;
    for (const auto& [rgb, count] : counts) {
        const double ratio = contrastRatio(QColor::fromRgb(rgb), ink.background);
        if (ratio > most) {
            most = ratio;
            ink.text = QColor::fromRgb(rgb);
        }
    }
    return ink;
}

// Each channel is held to the limit by itself: with the default of 6, differences of 6, 6 and 6
// pass while 7, 0 and 0 fail. Alpha isn't compared.
bool near(const QColor& a, const QColor& b, int tolerance)
{
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance;
}

std::string describe(const QColor& color)
{
    return color.name(QColor::HexArgb).toStdString();
}

namespace {

// An empty name passes, so nodes without a name aren't reported. A typical catch is a label joined
// from parts of which one was empty, as in "Zoom, , 900 MB".
bool hasStrayPunctuation(const QString& name)
{
    if (name.isEmpty()) return false;
    return name.contains(QStringLiteral(", ,")) || name.contains(QStringLiteral(",,")) ||
           name.contains(QStringLiteral(" ,")) || name.contains(QStringLiteral("  ")) ||
           name.startsWith(QLatin1Char(',')) || name.endsWith(QLatin1Char(',')) || name != name.trimmed();
}

// Goes depth first and reports a node before its children. An invalid node ends its branch, and
// the limit of 60 levels stops a tree that loops back on itself.
void collectStray(QAccessibleInterface* node, QStringList& found, int depth)
{
    if (!node || !node->isValid() || depth > 60) return;
    const QString name = node->text(QAccessible::Name);
    if (hasStrayPunctuation(name)) {
        QObject* object = node->object();
        found << QStringLiteral("\"%1\" (%2 %3)")
                     .arg(name, QString::fromLatin1(object ? object->metaObject()->className() : "item"),
                          object ? object->objectName() : QString());
    }
    for (int i = 0; i < node->childCount(); ++i) collectStray(node->child(i), found, depth + 1);
}

} // namespace

QStringList strayPunctuationNames(QWidget& root)
{
    QStringList found;
    collectStray(QAccessible::queryAccessibleInterface(&root), found, 0);
    // Entries merge when name, class and object name all agree, so the length of the list isn't a
    // count of nodes.
    found.removeDuplicates();
    return found;
}

// For a control from (10, 10) to (109, 39) and an inset of 4, a changed pixel at (50, 8) marks the
// top side, while one at (12, 12) lies in a corner and marks none. One pixel is enough for a side.
bool FocusMark::surrounds(int inset) const
{
    bool above = false, below = false, left = false, right = false;
    for (const QPoint& p : changed) {
        const bool acrossX = p.x() > control.left() + inset && p.x() < control.right() - inset;
        const bool acrossY = p.y() > control.top() + inset && p.y() < control.bottom() - inset;
        above = above || (acrossX && p.y() <= control.top() + inset);
        below = below || (acrossX && p.y() >= control.bottom() - inset);
        left = left || (acrossY && p.x() <= control.left() + inset);
        right = right || (acrossY && p.x() >= control.right() - inset);
    }
    return above && below && left && right;
}

// Ranks pixels by the summed change of red, green and blue; on a tie the first one stays. With no
// changed pixels it returns (0, 0), so look at `changed` first.
QPoint FocusMark::strongest() const
{
    QPoint best;
    int most = -1;
    for (const QPoint& p : changed) {
        const QColor a = before.pixelColor(p);
        const QColor b = after.pixelColor(p);
        const int d = std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
        if (d > most) {
            most = d;
            best = p;
        }
    }
    return best;
}

FocusMark focusMark(QWidget& control, int reach, int maxTabs)
{
    FocusMark mark;
    QWidget* window = control.window();
    window->show();
    window->activateWindow();
    if (!QTest::qWaitForWindowActive(window)) return mark;
    const auto grab = [window] {
        QCoreApplication::processEvents();
        return window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    };
    // Each Tab is preceded by a fresh grab that replaces the last, so when the loop stops `before`
    // shows the stop just ahead of the control. This calls for a control that doesn't hold the
    // focus yet at the start, as no grab is taken otherwise.
    for (int tab = 0; tab < maxTabs && !control.hasFocus(); ++tab) {
        mark.before = grab();
        QWidget* focused = QApplication::focusWidget();
        QTest::keyClick(focused ? focused : window, Qt::Key_Tab);
    }
    if (!control.hasFocus()) return mark;
    mark.reached = true;
    mark.after = grab();
    mark.control = QRect(control.mapTo(window, QPoint(0, 0)), control.size());
    const QRect area = mark.control.adjusted(-reach, -reach, reach, reach).intersected(mark.after.rect());
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor a = mark.before.pixelColor(x, y);
            const QColor b = mark.after.pixelColor(x, y);
            // The three differences are summed: 13 in each channel makes 39 and is passed over, 14
            // makes 42 and counts.
            if (std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue()) > 40)
                mark.changed.emplace_back(x, y);
        }
    return mark;
}

QStringList chooseFromMenu(const std::function<void()>& press, const QString& item)
{
    QStringList shown;
    bool chosen = false;
    QTimer poll;
    // `press` is expected to block in the menu's own event loop until the menu closes, so the work
    // is done by a timer that fires inside that loop.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        if (!menu || chosen) return;
        // Set before any key is sent, since handling the keys can let the timer fire again while
        // the menu is still open.
        chosen = true;
        for (auto* action : menu->actions())
            if (!action->isSeparator()) shown << action->text();
        // At most one Down for each action, so the search ends even when the item isn't in the
        // menu.
        for (int i = 0; i < menu->actions().size() && (!menu->activeAction() || menu->activeAction()->text() != item); ++i)
            QTest::keyClick(menu, Qt::Key_Down);
        QTest::keyClick(menu, menu->activeAction() && menu->activeAction()->text() == item ? Qt::Key_Return : Qt::Key_Escape);
    });
    poll.start(0);
    press();
    return shown;
}

// The palette is saved in the initialiser, ahead of the body that replaces it. QApplication takes
// ownership of the style. `context_` is the receiver of the connection, which ties it to this
// object's life.
ApplicationLook::ApplicationLook() : previousPalette_(QApplication::palette())
{
    QApplication::setStyle(new KVStyle());
    QApplication::setPalette(kvApplicationPalette());
    QObject::connect(&KVTheme::shared(), &KVTheme::changed, &context_, [] { QApplication::setPalette(kvApplicationPalette()); });
}

// Disconnects first, so a theme change can't bring the theme's palette back after the clean-up.
// The style becomes Fusion whatever was set before, as only the palette was saved.
ApplicationLook::~ApplicationLook()
{
    QObject::disconnect(&KVTheme::shared(), nullptr, &context_, nullptr);
    QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
    QApplication::setPalette(previousPalette_);
}

QStringList whatAnUpdateTakes(QWidget& root, QWidget* focused, const std::function<void()>& update)
{
    const auto nameOf = [](const QObject* object, const QString& className) {
        return className + (object && !object->objectName().isEmpty() ? " " + object->objectName() : QString());
    };
    QStringList taken;
    settle();
    QPointer<QWidget> focus = focused;
    if (focused) {
        focused->setFocus(Qt::TabFocusReason);
        if (QApplication::focusWidget() != focused) return {"the focus never reached " + nameOf(focused, focused->metaObject()->className())};
    }
    struct Held {
        QAccessible::Id id;
        QPointer<QWidget> widget;
        QString name;
    };
    // Keeps ids and names rather than interface pointers, because an interface may be destroyed
    // along with its widget. The id can be looked up again after the update, and the name is still
    // there to report.
    std::vector<Held> held;
    for (auto* widget : root.findChildren<QWidget*>()) {
        auto* interface = QAccessible::queryAccessibleInterface(widget);
        if (!interface) continue;
        held.push_back({QAccessible::uniqueId(interface), widget, nameOf(widget, widget->metaObject()->className())});
    }
    update();
    settle();
    if (focused && (!focus || QApplication::focusWidget() != focus.data()))
        taken << "the focus on " + nameOf(focus.data(), focus ? focus->metaObject()->className() : "a deleted widget");
    for (const auto& one : held) {
        auto* interface = QAccessible::accessibleInterface(one.id);
        if (!one.widget || !interface || !interface->isValid() || interface->object() != one.widget.data())
            taken << "the accessible interface of " + one.name;
    }
    return taken;
}

// control() and root() are called when the case's turn comes, so widgets that an earlier update
// replaced are found anew. Without a control the case's update doesn't run.
QStringList whatTheUpdatesTake(const std::vector<UpdateCase>& cases)
{
    QStringList taken;
    for (const auto& c : cases) {
        auto* control = c.control();
        if (!control) {
            taken << QString("%1: no control to focus").arg(c.what);
            continue;
        }
        if (const auto lost = whatAnUpdateTakes(*c.root(), control, c.update); !lost.isEmpty())
            taken << QString("%1: %2").arg(c.what, lost.join(", "));
    }
    return taken;
}

} // namespace korvane::desktop::testing
