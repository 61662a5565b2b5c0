// The appearance as a user switches it: every page of the main window built first, then light, dark
// and light again, with the application's style and palette as main() installs them; and the focus
// ring of the buttons in both schemes.
#include "App/AppModel.hpp"
#include "Cleanup/CleanupWorkspace.hpp"
#include "DesignTesting.hpp"
#include "Support/FakeWakeSource.hpp"
#include "Support/QuietModel.hpp"
#include "Support/RoomyDisk.hpp"
#include "Support/Settle.hpp"

#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVStyle.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DeveloperData/DevDataInspector.hpp"
#include "Views/Projects/ProjectsPage.hpp"
#include "Views/Shell/ApplicationPalette.hpp"
#include "Views/Shell/MainWindow.hpp"
#include "Views/Worktrees/WorktreesPage.hpp"
#include "Views/Worktrees/WorktreesStatusBar.hpp"
#include "Views/Worktrees/WorktreesTable.hpp"

#include <QApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QStyleFactory>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <memory>

namespace korvane::desktop {
namespace {

using namespace desktop::testing;
using records::FileURL;

// The high-contrast dark scheme counts as dark too, so it is held to light text on a dark ground;
// all other values are judged as light.
bool isDark(KVAppearance appearance)
{
    return appearance == KVAppearance::dark || appearance == KVAppearance::contrastDark;
}

// Shots are grabs of the whole window, so a widget's own coordinates have to be moved into the
// window's before its pixels can be looked up. The widget must sit somewhere below the window, as
// mapTo() requires.
QRect areaOf(const QWidget& widget, const QWidget& window)
{
    return QRect(widget.mapTo(&window, QPoint(0, 0)), widget.size());
}

// Text that reads: far enough from its background, and on the side of it the scheme puts text.
void expectReadable(const QImage& shot, const QWidget& window, const QWidget& text, KVAppearance appearance,
                    double minimum, const std::string& what)
{
    // A hidden widget would have the pixels of whatever covers its place measured instead. A
    // failed ASSERT returns from this helper alone; the calling test goes on to its next check.
    ASSERT_TRUE(text.isVisible()) << what;
    // Both colours come from the painted pixels, not from the widget's palette, so a label that
    // took the new palette but kept its old colours on screen is still caught.
    const Ink ink = inkIn(shot, areaOf(text, window));
    EXPECT_GE(contrastRatio(ink.text, ink.background), minimum)
        << what << " in " << name(appearance) << ": " << describe(ink.text) << " on " << describe(ink.background);
    // The ratio tells how far apart the two colours are, not which is lighter: dark text left on a
    // light patch in dark mode could pass it. The side is therefore checked separately.
    if (isDark(appearance))
        EXPECT_GT(luminance(ink.text), luminance(ink.background)) << what << " is dark text in dark mode";
    else
        EXPECT_LT(luminance(ink.text), luminance(ink.background)) << what << " is light text in light mode";
}

// A push button as the design draws it: a faint fill over what is behind it, not a bevel of its own.
void expectDesignButton(const QImage& shot, const QWidget& window, const QAbstractButton& button, KVAppearance appearance,
                        double fillOpacity, double minimumTextContrast, const std::string& what)
{
    ASSERT_TRUE(button.isVisible()) << what;
    const QRect area = areaOf(button, window);
    // The ground is read 3 pixels left of the button, so there must be bare background at that
    // spot. The fill is read at mid-width but 3 pixels below the top edge, above the text.
    const QColor behind = shot.pixelColor(area.left() - 3, area.center().y());
    const QColor fill = shot.pixelColor(area.center().x(), area.top() + 3);
    // The expected fill is worked out from the ground actually found, not from a fixed colour. A
    // black label colour at 0.08 over white, for example, gives about 235 in each channel (255 ×
    // 0.92); the comparison allows 8 for rounding and smoothing.
    const QColor expected = over(kvColor(KVSystemColor::label, appearance, fillOpacity), behind);
    EXPECT_TRUE(near(fill, expected, 8)) << what << " in " << name(appearance) << ": fill " << describe(fill)
                                         << ", the design's " << describe(expected);
    // Half the height is cut from both ends so that rounded corners, and the ground showing past
    // them, are not taken for ink. A button of 120 by 28 leaves 92 by 20 to search for text.
    const Ink ink = inkIn(shot, area.adjusted(area.height() / 2, 4, -area.height() / 2, -4));
    EXPECT_GE(contrastRatio(ink.text, fill), minimumTextContrast) << what << " in " << name(appearance);
    if (isDark(appearance)) EXPECT_GT(luminance(ink.text), luminance(fill)) << what;
    else EXPECT_LT(luminance(ink.text), luminance(fill)) << what;
}

// Fixture that runs the real model and main window over the workspace's temporary tree. Tests
// install the theme and look first and then call open(), so that the window is built under a known
// scheme.
class ThemeTest : public CleanupWorkspace {
protected:
    void SetUp() override
    {
        CleanupWorkspace::SetUp();
        useDesignFonts();
    }

    // Runs after a failed ASSERT in the test body as well, and ends window, model and pool
    // together before the members are destroyed.
    void TearDown() override
    {
        desktop::testing::endWindowOverModel(window, model, pool);
    }

    // The main window over ~/code, scanned, at its minimum size.
    void open()
    {
        // The environment gets the address of the fixture's pool, which therefore has to outlive
        // the model.
        auto environment = korvane::desktop::testing::quietModelEnvironment(home().string(), &pool);
        // Answers every volume query with no storage, which keeps the figures of the machine's own
        // disk out of the pages.
        environment.volumeReader = [](const FileURL&) { return std::optional<VolumeStorage>(); };
        model = std::make_unique<AppModel>(std::move(environment));
        model->scanFeature().addLocations({FileURL::directory(tree.path("home/code"))});
        // Not scanning is also true before a scan has begun, so a finished time is required with
        // it. The presenter's figures are awaited separately below, because the end of the scan
        // does not by itself mean the snapshot has been filled.
        ASSERT_TRUE(waitUntil([&] { return model->scanController().lastScannedAt() && !model->scanController().isScanning(); }, 60'000));
        ASSERT_TRUE(waitUntil([&] { return !model->presenter().snapshot().largestReclaimable.empty(); }, 10'000));
        window = std::make_unique<MainWindow>(model->features());
        window->resize(MainWindow::minimumContentSize);
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    }

    // Waits for the window to stop changing, so a transition or late repaint is not caught
    // halfway. The outcome of the wait is ignored: the shot is taken either way and the colour
    // checks judge what it shows.
    QImage shot()
    {
        (void)waitUntilStill(*window);
        return window->grab().toImage().convertToFormat(QImage::Format_ARGB32);
    }

    // Members are destroyed in reverse order, window first and pool last, so the pool is still
    // there while the model that holds its address goes.
    QThreadPool pool;
    // Set as the fixture is constructed, before open() makes the model, so that settings and
    // caches are looked for inside the test's tree and not in the home of whoever runs it.
    korvane::testing::ScopedEnvironment configVariable{"XDG_CONFIG_HOME", tree.path("home/.config")};
    korvane::testing::ScopedEnvironment cacheVariable{"XDG_CACHE_HOME", tree.path("home/.cache")};
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
};

// Every page is built in light before the switch; each named part then reads in the scheme on show.
TEST_F(ThemeTest, ASwitchOfAppearanceReachesEveryPageBuiltBeforeIt)
{
    // Light is in force before any page exists, which makes the later change to dark a real switch
    // for widgets already built.
    ThemeScope theme(KVAppearance::light);
    ApplicationLook look;
    open();
    auto* projects = window->page(NavigationItem::overview)->findChild<ProjectsPage*>();
    // findChild() searches below a widget and leaves out the widget itself, so a page that is the
    // ProjectsPage needs the cast.
    if (!projects) projects = qobject_cast<ProjectsPage*>(window->page(NavigationItem::overview));
    ASSERT_TRUE(projects);
    auto* worktrees = projects->findChild<WorktreesPage*>();
    ASSERT_TRUE(worktrees);

    // The first pass is the baseline, the second the switch, and the third shows that nothing from
    // dark sticks on the way back.
    for (const KVAppearance appearance : {KVAppearance::light, KVAppearance::dark, KVAppearance::light}) {
        SCOPED_TRACE(name(appearance));
        // The previous pass ended on Worktrees, so from the second pass on the switch meets that
        // page on show and the map hidden. Both a visible and a hidden page have to follow it.
        theme.set(appearance);

        model->navigation().select(NavigationItem::overview);
        model->navigation().setProjectsViewMode(KVViewMode::map);
        ASSERT_TRUE(waitUntil([&] { return !projects->isListMode() && projects->isVisible(); }));
        QImage image = shot();
        // Kept for looking at by eye; no check depends on the file. The second light pass
        // overwrites the picture of the first, as both use the same name.
        image.save(QDir::temp().filePath(QString::fromStdString("korvane-theme-projects-" + name(appearance) + ".png")));
        const auto* subtitle = projects->findChild<QLabel*>("projects-map-subtitle");
        ASSERT_TRUE(subtitle);
        const QLabel* title = nullptr;
        // The title is recognised by its text among the labels that share the subtitle's parent,
        // so it has to match what the presentation gives.
        for (auto* label : subtitle->parentWidget()->findChildren<QLabel*>())
            if (label->text() == QString::fromStdString(ProjectsPagePresentation::plotTitle())) title = label;
        ASSERT_TRUE(title);
        expectReadable(image, *window, *title, appearance, 4.5, "the map card's title");
        expectReadable(image, *window, *subtitle, appearance, 3.0, "the map card's subtitle");

        auto* bar = projects->findChild<KVBottomBar*>();
        ASSERT_TRUE(bar && bar->isVisible());
        const QRect barArea = areaOf(*bar, *window);
        const QColor barFill = image.pixelColor(barArea.right() - 4, barArea.bottom() - 3);
        // A pixel on screen has no translucency left, so the token is first blended over the
        // scheme's ground and then compared.
        const QColor barToken = over(kvColor(KVSystemColor::barMaterial, appearance), appearance);
        EXPECT_TRUE(near(barFill, barToken, 6)) << "the bottom bar " << describe(barFill) << ", the design's " << describe(barToken);
        auto* count = bar->findChild<QLabel*>();
        ASSERT_TRUE(count && !count->text().isEmpty());
        expectReadable(image, *window, *count, appearance, 4.5, "the bottom bar's count");

        auto* add = projects->findChild<QAbstractButton*>("projects-toolbar-add-folder");
        ASSERT_TRUE(add);
        expectDesignButton(image, *window, *add, appearance, 0.08, 4.5, "Add Folder…");

        model->navigation().select(NavigationItem::worktrees);
        ASSERT_TRUE(waitUntil([&] { return worktrees->table()->isVisible(); }));
        // The page has changed, so areas measured from here on need a new shot; the old one still
        // shows the map.
        image = shot();
        image.save(QDir::temp().filePath(QString::fromStdString("korvane-theme-worktrees-" + name(appearance) + ".png")));

        auto* status = worktrees->statusBar();
        const QRect statusArea = areaOf(*status, *window);
        const QColor statusFill = image.pixelColor(statusArea.center().x(), statusArea.bottom() - 3);
        EXPECT_TRUE(near(statusFill, over(kvColor(KVSystemColor::barMaterial, appearance), appearance), 6))
            << "the status bar " << describe(statusFill);
        auto* statusCount = status->findChild<QLabel*>("worktrees-status-count");
        ASSERT_TRUE(statusCount);
        expectReadable(image, *window, *statusCount, appearance, 3.0, "the status bar's count");

        auto* header = worktrees->table()->header();
        ASSERT_TRUE(header->isVisible());
        const QRect headerArea = areaOf(*header, *window);
        const Ink headerInk = inkIn(image, headerArea.adjusted(0, 0, 0, -2));
        // The header is compared with the table's own base colour. Should both have kept their
        // light colours in dark, this would still pass; the comparison of sides below is what
        // catches that.
        const QColor body = worktrees->table()->palette().color(QPalette::Base);
        EXPECT_TRUE(near(headerInk.background, body, 6))
            << "the table header " << describe(headerInk.background) << " on a table of " << describe(body);
        EXPECT_GE(contrastRatio(headerInk.text, headerInk.background), 3.0) << "the table header's titles";
        // One equality serves both schemes: in dark both halves must be true, in light both false.
        EXPECT_TRUE(isDark(appearance) == (luminance(headerInk.text) > luminance(headerInk.background)));

        auto* review = worktrees->findChild<QPushButton*>("worktrees-review");
        ASSERT_TRUE(review);
        // The expected values below belong to the disabled look: half the fill of Add Folder (0.04
        // against 0.08) and a contrast of just 1.5. An enabled button would be measured against
        // the wrong ones.
        ASSERT_FALSE(review->isEnabled());
        expectDesignButton(image, *window, *review, appearance, 0.04, 1.5, "the disabled Review button");
    }
}

// The Developer Data inspector column, built in light and shown all along, turns dark with the
// rest of the window: its scroll area takes the application's palette, as every page does.
TEST_F(ThemeTest, TheDeveloperDataInspectorFollowsASwitchMadeWithThePageBuilt)
{
    ThemeScope theme(KVAppearance::light);
    ApplicationLook look;
    open();
    model->navigation().setInspectorPresented(true);
    model->navigation().select(NavigationItem::developerData);
    auto* inspector = window->page(NavigationItem::developerData)->findChild<DevDataInspector*>();
    ASSERT_TRUE(inspector);
    // Gives the first text that is visible and not empty, or null. It is asked again after each
    // switch, since the text found earlier may have been hidden or emptied meanwhile.
    const auto shownText = [&]() -> const KVText* {
        for (auto* one : inspector->findChildren<KVText*>())
            if (one->isVisible() && !one->shownText().isEmpty()) return one;
        return nullptr;
    };
    // Its texts come with the page's first figures, which a busy machine delivers after the column shows.
    ASSERT_TRUE(waitUntil([&] { return inspector->isVisible() && shownText(); })) << "the inspector shows a text";
    // No navigation happens inside this loop, so the column is on show at every switch, unlike the
    // pages of the test above.
    for (const KVAppearance appearance : {KVAppearance::light, KVAppearance::dark, KVAppearance::light}) {
        SCOPED_TRACE(name(appearance));
        theme.set(appearance);
        const QImage image = shot();
        image.save(QDir::temp().filePath(QString::fromStdString("korvane-theme-devdata-" + name(appearance) + ".png")));
        const Ink ink = inkIn(image, areaOf(*inspector, *window));
        const QColor canvas = QApplication::palette().color(QPalette::Window);
        EXPECT_TRUE(near(ink.background, canvas, 8))
            << "the inspector " << describe(ink.background) << " in a window of " << describe(canvas);
        // The check above compares the column with the application's palette and would pass if
        // neither had switched. This fixed bound ties the result to the scheme itself.
        EXPECT_EQ(isDark(appearance), luminance(ink.background) < 0.2) << describe(ink.background);
        const KVText* text = shownText();
        ASSERT_TRUE(text) << "the inspector shows a text";
        expectReadable(image, *window, *text, appearance, 3.0, "the inspector's " + text->shownText().toStdString());
    }
}

// A focused button shows a ring that stands out from its own fill: on the accent fill too.
TEST_F(ThemeTest, AFocusedButtonShowsARingInBothSchemes)
{
    ThemeScope theme(KVAppearance::light);
    ApplicationLook look;
    // The edge is how far in from the button's left side the ring is looked for, in logical
    // pixels: 2 on the accent fills, 1 on the others.
    struct Case {
        std::string what;
        std::function<QAbstractButton*(QWidget*)> make;
        int edge;
    };
    const std::vector<Case> cases{
        {"an accent button", [](QWidget* parent) { return new KVButton("Move to Trash", KVButton::Style::prominent, {}, parent); }, 2},
        {"a bordered button", [](QWidget* parent) { return new KVButton("Clear", KVButton::Style::bordered, {}, parent); }, 1},
        {"a standard push button", [](QWidget* parent) { return new QPushButton("Add Folder…", parent); }, 1},
        {"an accent push button",
         [](QWidget* parent) {
             auto* button = new QPushButton("Choose Folders…", parent);
             button->setProperty(KVStyle::prominentProperty, true);
             return button;
         },
         2},
        {"a tool button",
         [](QWidget* parent) {
             auto* button = new QToolButton(parent);
             button->setText("Inspector");
             button->setAutoRaise(true);
             return button;
         },
         1},
    };
    for (const KVAppearance appearance : {KVAppearance::light, KVAppearance::dark}) {
        theme.set(appearance);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.what + " in " + name(appearance));
            // A new host for each case, made after the scheme is set: this test is about the ring,
            // not about switching. The buttons are its children and go with it.
            QWidget host;
            host.setAutoFillBackground(true);
            auto* layout = new QHBoxLayout(&host);
            layout->setContentsMargins(10, 10, 10, 10);
            // Made before the button under test, because Tab follows the order in which the
            // widgets were created.
            auto* other = new QPushButton("Other", &host);
            auto* button = c.make(&host);
            button->setFocusPolicy(Qt::StrongFocus);
            layout->addWidget(other);
            layout->addWidget(button);
            host.show();
            host.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&host));
            other->setFocus(Qt::TabFocusReason);
            QCoreApplication::processEvents();
            // Taken while the other button has the focus, so this shot and the later one differ by
            // the focus alone.
            const QImage plain = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            // As a keyboard user gets there: Tab from the control before it.
            QTest::keyClick(other, Qt::Key_Tab);
            ASSERT_TRUE(waitUntil([&] { return button->hasFocus(); }));
            QCoreApplication::processEvents();
            const QImage focused = button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
            // The image is measured in device pixels, so the edge is scaled: 2 at a ratio of 2
            // reads column 4. The height already comes from the image and needs no scaling.
            const QPoint ring(c.edge * static_cast<int>(focused.devicePixelRatio()), focused.height() / 2);
            // The same point is read in both shots. With no ring drawn there the two colours
            // match, the ratio is 1 and the check fails.
            const QColor fill = plain.pixelColor(ring);
            const QColor shown = focused.pixelColor(ring);
            EXPECT_GE(contrastRatio(shown, fill), 3.0) << "ring " << describe(shown) << " on " << describe(fill);
        }
    }
}

} // namespace
} // namespace korvane::desktop
