/*
 * Checks the tray: which icon, label and tooltip each disk state gives, what the popup shows and
 * requests, and the dialog that appears when the window closes without a tray. The presentation
 * functions are tested first with values on either side of each limit; the widget tests then
 * confirm that the same decisions reach the screen. Data flows one way, from a TrayState through
 * setState to the widgets, while clicks come back as signals that leave the state alone. The tray
 * object sits above the popup and passes the state on only while the popup is showing.
 */
#include "Care/CareFixtures.hpp"
#include "CareViews/CareViewTesting.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Presentation/SmartCarePresentation.hpp"
#include "Views/DesignSystem/ScanProgressRing.hpp"
#include "Views/Tray/KeepsRunningDialog.hpp"
#include "Views/Tray/TrayPopup.hpp"

#include "Support/ManualTime.hpp"

#include "Views/DesignSystem/KVTheme.hpp"
#include "Views/DesignSystem/KVText.hpp"

#include <QAccessible>
#include <QApplication>

#include <QSignalSpy>

namespace korvane::desktop {
namespace {

using namespace testing;
using P = TrayPresentation;
using advisor::DiskLevel;
using records::Date;

constexpr std::uint64_t GB = 1'000'000'000;
constexpr double day = 86'400;
const QLocale english(QLocale::English, QLocale::UnitedStates);

Date unix(double seconds) { return Date::fromUnix(seconds); }

// The icon depends on the reading, the level and whether the figure is pinned. Without a reading
// the plain icon wins even at the critical level, as there is no figure to show. At the ok level
// pinning decides about the text; from low upwards text and badge appear regardless of it.
TEST(TrayPresentation, IconPerLevelAndPin)
{
    const VolumeStorage disk{500 * GB, 40 * GB};
    const struct {
        std::optional<VolumeStorage> storage;
        DiskLevel level;
        bool pinned;
        std::string symbol;
        bool text;
        bool badge;
    } cases[] = {
        {std::nullopt, DiskLevel::critical, true, "externaldrive.badge.timemachine", false, false},
        {disk, DiskLevel::ok, false, "externaldrive.badge.timemachine", false, false},
        {disk, DiskLevel::ok, true, "externaldrive", true, false},
        {disk, DiskLevel::low, false, "externaldrive.badge.exclamationmark", true, true},
        {disk, DiskLevel::critical, false, "externaldrive.badge.xmark", true, true},
        {disk, DiskLevel::emergency, true, "externaldrive.badge.xmark", true, true},
    };
    for (const auto& c : cases) {
        const auto look = P::icon(c.storage, c.level, c.pinned);
        EXPECT_EQ(look.symbol, c.symbol) << static_cast<int>(c.level) << c.pinned;
        EXPECT_EQ(look.showsText, c.text);
        EXPECT_EQ(look.badge.has_value(), c.badge);
    }
    // The amount ready to clean is mentioned from 1 GB upwards. One byte less, 999,999,999, leaves
    // it out of both the label and the spoken text.
    EXPECT_EQ(P::label(0, 999'999'999), "0 KB");
    EXPECT_EQ(P::label(40 * GB, GB), byteText(40 * GB) + " · " + byteText(GB) + " ready");
    EXPECT_EQ(P::accessibleLabel(40 * GB, 999'999'999), byteText(40 * GB) + " free on your disk");
    EXPECT_EQ(P::accessibleLabel(40 * GB, GB),
              byteText(40 * GB) + " free on your disk, " + byteText(GB) + " ready to clean");
    // At the ok level the tooltip is just the name, even with 1 GB ready. At the low level it adds
    // the free space, and here nothing about cleaning since nothing is ready.
    EXPECT_EQ(P::tooltip(disk, DiskLevel::ok, false, GB), "Korvane");
    EXPECT_EQ(P::tooltip(disk, DiskLevel::low, false, 0), "Korvane — " + byteText(40 * GB) + " free on your disk");
}

// Said when the window closes on a desktop without a tray: the words of this desktop, and the
// switches that let Korvane quit with its window.
TEST(TrayPresentation, KeepsRunningDetailNamesTheTrayAndItsSwitches)
{
    const std::vector<std::pair<bool, std::string>> cases{
        {true, "It checks the disk every few minutes and warns you before it fills. This desktop has no tray, so no "
               "icon shows: start Korvane again to bring the window back. To quit with the window, turn off watching "
               "in Settings, Disk, and the tray icon in General."},
        {false, "This desktop has no tray, so no icon shows: start Korvane again to bring the window back. To quit "
                "with the window, turn off the tray icon in Settings, General."},
    };
    for (const auto& [watching, detail] : cases) {
        EXPECT_EQ(P::keepsRunningDetail(watching), detail);
        // The detail must speak of the tray, so the other term for that place on the screen is
        // ruled out in both variants.
        EXPECT_EQ(P::keepsRunningDetail(watching).find("menu bar"), std::string::npos);
    }
}

TEST(TrayPresentation, FullInBoundaryAndFigures)
{
    const VolumeStorage disk{500 * GB, 6 * GB};
    const std::vector<charts::TrendPoint> none;
    // The burn rate holds bytes per hour and the bytes left. 6 GB at 1 GB an hour lasts 6 hours,
    // or 21,600 seconds, which is the longest time still shown.
    const auto fast = P::fullIn(advisor::BurnRate{1e9, 6 * GB}, none); // 21,600 s
    ASSERT_TRUE(fast);
    EXPECT_EQ(fast->value, "~6 hours");
    EXPECT_EQ(fast->tone, P::Tone::danger);
    EXPECT_EQ(P::fullIn(advisor::BurnRate{1e9, 6 * GB + GB / 3600}, none), std::nullopt); // 21,601 s
    // One byte an hour less also stretches the same 6 GB just beyond six hours, so the figure
    // disappears here too.
    EXPECT_EQ(P::fullIn(advisor::BurnRate{999'999'999, 6 * GB}, none), std::nullopt);

    // Zero bytes ready can mean three things, and the flags tell them apart: not measured yet,
    // being measured now, or measured with nothing found. Only the last may read "0 KB".
    auto figures = P::figures(0, disk, false, false, std::nullopt, none);
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0], (P::Figure{"Ready", "Not measured", P::Tone::secondary}));
    EXPECT_EQ(P::figures(0, disk, false, true, std::nullopt, none)[0].value, "Measuring…");
    figures = P::figures(0, disk, true, false, std::nullopt, none);
    ASSERT_EQ(figures.size(), 1u);
    EXPECT_EQ(figures[0].value, "0 KB");
    // With something to clean a second figure appears: 6 GB free plus 2 GB ready gives 8 GB
    // afterwards. With nothing ready it would only repeat the free space, so it is left out.
    figures = P::figures(2 * GB, disk, true, false, std::nullopt, none);
    ASSERT_EQ(figures.size(), 2u);
    EXPECT_EQ(figures[1], (P::Figure{"After", byteText(8 * GB), P::Tone::free}));

    // The choice goes in steps. Unmeasured asks for a measurement first, even at the critical
    // level; something ready offers the cleanup; nothing ready offers freeing space. A low disk
    // with something ready gets both buttons.
    EXPECT_EQ(P::buttons(2 * GB, true, DiskLevel::ok), (P::Buttons{{P::Primary::cleanUp}, false}));
    EXPECT_EQ(P::buttons(2 * GB, true, DiskLevel::low), (P::Buttons{{P::Primary::cleanUp, P::Primary::freeSpace}, true}));
    EXPECT_EQ(P::buttons(0, true, DiskLevel::ok), (P::Buttons{{P::Primary::freeSpace}, false}));
    EXPECT_EQ(P::buttons(0, false, DiskLevel::critical), (P::Buttons{{P::Primary::measure}, false}));

    // Folders alone give a title without a figure, whatever their size. Together with a 3 GB prune
    // the title promises 3 GB, not the 12 GB of both.
    ReliefSuggestion folders;
    folders.id = "f";
    folders.kind = {ReliefSuggestion::Kind::Folders{{"p"}}};
    folders.bytes = 9 * GB;
    EXPECT_EQ(P::freeSpaceTitle({folders}), "Free Space Now…");
    ReliefSuggestion prune;
    prune.id = "p";
    prune.kind = {ReliefSuggestion::Kind::Prune{"npm"}};
    prune.bytes = 3 * GB;
    EXPECT_EQ(P::freeSpaceTitle({folders, prune}), "Free up to " + byteText(3 * GB) + "…");
}

TEST(TrayPresentation, AutopilotLineWeekAndRing)
{
    ScopedTimeZone zone("UTC");
    const auto calendar = careCalendar(Qt::Sunday);
    const Date now = unix(1'775'034'000); // Wednesday 1 April 2026, 09:00
    P::AutopilotInputs in;
    in.autoPrunes = true;
    in.watchesDisk = false;
    // Pruning is on here, but without watching the disk nothing would trigger it, so the line
    // reads as off until watchesDisk is set as well.
    EXPECT_EQ(P::autopilotLine(P::autopilotStatus(in, now, calendar, english)), "Autopilot off");
    EXPECT_EQ(P::autopilotButton(false), "Set Up");
    in.watchesDisk = true;
    EXPECT_EQ(P::autopilotStatus(in, now, calendar, english), "Autopilot · prunes caches when space is low");
    // A pause that ended a second ago counts as over: the status returns to normal and the tile
    // offers a new pause, although pausedUntil still holds a value.
    in.pausedUntil = now.addingTimeInterval(-1);
    EXPECT_EQ(P::autopilotStatus(in, now, calendar, english), "Autopilot · prunes caches when space is low");
    EXPECT_EQ(P::pauseTile(P::isPaused(in.pausedUntil, now)).title, "Pause 1 h");
    in.pausedUntil = now.addingTimeInterval(3600);
    EXPECT_EQ(P::autopilotStatus(in, now, calendar, english), "Autopilot · paused until 10:00 AM");
    EXPECT_EQ(P::pauseTile(true).title, "Resume");
    in.pausedUntil.reset();
    // The weekly clean takes the line over from pruning when both are on. With no last run
    // recorded it names the next Sunday slot instead of calling the clean overdue.
    in.weeklySafeClean = true;
    EXPECT_EQ(P::autopilotStatus(in, now, calendar, english), "Autopilot · next clean Sun 3:00 AM");
    // Nine days back is Monday 23 March. The slot on Sunday 29 March has passed since then, so the
    // clean is due and waits only for the computer to be idle.
    in.weeklyLastRun = now.addingTimeInterval(-9 * day);
    EXPECT_EQ(P::autopilotStatus(in, now, calendar, english), "Autopilot · cleans once the computer is idle");
    EXPECT_EQ(P::lastPruneLine(0, now, now), std::nullopt);

    const auto today = *calendar.startOfDay(now);
    const auto sixAgo = *calendar.addingDays(today, -6);
    // Deliberately out of order, with one reading a second too old and one a second in the future.
    // The window covers today and the six days before it, both ends included, and comes back
    // oldest first: the reading of 26 March, then today's.
    const std::vector<charts::TrendPoint> series{{today, 3}, {sixAgo, 1}, {sixAgo.addingTimeInterval(-1), 0},
                                                 {now.addingTimeInterval(1), 9}};
    const auto week = P::lastWeek(series, now, calendar);
    ASSERT_EQ(week.size(), 2u);
    EXPECT_EQ(week[0].date, sixAgo);
    EXPECT_TRUE(P::lastWeek({}, now, calendar).empty());
    // With no position under the pointer the newest point is shown. An hour after the first
    // reading is much closer to that one than to today's, so index 0 is picked.
    EXPECT_EQ(P::shownPoint(week, std::nullopt), 1u);
    EXPECT_EQ(P::shownPoint(week, sixAgo.addingTimeInterval(3600)), 0u);
    EXPECT_EQ(P::pointDay(week[1], now, calendar, english), "Today");
    EXPECT_EQ(P::pointDay(week[0], now, calendar, english), "Thu");
    EXPECT_EQ(P::pointValue(-5), "0 KB");

    EXPECT_EQ(P::ringAccessibleValue(VolumeStorage{100 * GB, 100 * GB}),
              byteText(100 * GB) + " free of " + byteText(100 * GB) + ", 0 percent used");
    // The part of the ring marked as ready can't exceed what is used. Only 10 of 100 GB are used,
    // so 50 GB ready is held to 10 / 100 = 0.1.
    EXPECT_DOUBLE_EQ(P::readyFraction(VolumeStorage{100 * GB, 90 * GB}, 50 * GB), 0.1);
}

// A low disk on Wednesday 1 April 2026 at 09:00 UTC, with 12 GB ready and six hours left at the
// present rate. The seven daily readings fall from 40 to 34 GB, while the current storage says 30
// GB, so a test can tell from the figure which of the two sources a widget uses.
TrayState trayState()
{
    TrayState s;
    s.now = unix(1'775'034'000);
    s.storage = VolumeStorage{500 * GB, 30 * GB};
    s.level = DiskLevel::low;
    s.burnRate = advisor::BurnRate{1e9, 6 * GB};
    s.readyBytes = 12 * GB;
    s.readyItemIDs = {"caches", "docker-cleanable"};
    s.isMeasured = true;
    for (int i = 0; i < 7; ++i) s.free.push_back({unix(1'775'034'000 - (6 - i) * day), (40.0 - i) * GB});
    s.autopilot.autoPrunes = true;
    s.autopilot.watchesDisk = true;
    CareInsight ready;
    ready.id = "ready";
    ready.kind = CareInsight::Kind::readyToClean;
    ready.title = "12 GB ready";
    // Copied from the first insight and then changed, so each field that should differ has to be
    // set again.
    CareInsight docker = ready;
    docker.id = "docker";
    docker.kind = CareInsight::Kind::dockerCacheGrew;
    docker.title = "Docker's build cache grew by 3 GB";
    docker.size = "3 GB";
    s.insights = {ready, docker};
    s.showsWorktrees = true;
    s.hasProjectsFolder = true;
    s.worktreeBytes = 4 * GB;
    return s;
}

TEST(TrayPopup, CleanUpRunsTheShownSelectionAndWaitsWhileBusy)
{
    ScopedTimeZone zone("UTC");
    ThemeScope theme;
    TrayPopup popup(careCalendar(Qt::Sunday), english);
    QSignalSpy cleanUp(&popup, &TrayPopup::cleanUpRequested);
    QSignalSpy pause(&popup, &TrayPopup::pauseRequested);
    QSignalSpy quit(&popup, &TrayPopup::quitRequested);
    QSignalSpy insight(&popup, &TrayPopup::insightRequested);
    auto state = trayState();
    popup.setState(state);
    EXPECT_EQ(popup.width(), 360);
    EXPECT_TRUE(popup.windowFlags().testFlag(Qt::FramelessWindowHint));

    auto* clean = button(popup, "menu-bar-clean-up");
    ASSERT_NE(clean, nullptr);
    EXPECT_EQ(clean->text(), QString::fromStdString("Clean Up " + byteText(12 * GB)));
    EXPECT_NE(button(popup, "menu-bar-free-space"), nullptr);
    EXPECT_TRUE(shows(popup, "~6 hours"));
    // The readout under the small chart comes from the last reading of the history, 34 GB, and not
    // from the 30 GB of the storage.
    EXPECT_EQ(named<KVText>(popup, "menu-bar-sparkline-readout")->text(),
              QString::fromStdString("Today · " + byteText(34 * GB)));
    EXPECT_TRUE(shows(popup, "Docker's build cache grew by 3 GB"));
    // Of the two insights only the Docker one gets a line. The amount ready to clean already
    // stands on the button.
    EXPECT_FALSE(shows(popup, "12 GB ready"));
    EXPECT_EQ(named<KVText>(popup, "menu-bar-autopilot")->text(), QString("Autopilot · prunes caches when space is low"));
    shootCare(popup, {360, 720}, "menu-bar-popup");

    click(clean);
    ASSERT_EQ(cleanUp.size(), 1);
    // The request carries the ids from readyItemIDs, so that what gets cleaned is the selection
    // behind the amount on the button and not one worked out anew later.
    EXPECT_EQ(cleanUp.at(0).at(0).toStringList(), (QStringList{"caches", "docker-cleanable"}));

    // While a cleanup runs the button stays visible but disabled. The second click must not get
    // through, so the number of requests remains 1.
    state.isBusy = true;
    popup.setState(state);
    settle();
    EXPECT_FALSE(button(popup, "menu-bar-clean-up")->isEnabled());
    click(button(popup, "menu-bar-clean-up"));
    EXPECT_EQ(cleanUp.size(), 1);

    // The boundary one second on: the forecast instead, here none at all.
    state.burnRate = advisor::BurnRate{1e9, 6 * GB + GB / 3600};
    // The history is emptied along with the change in rate. Otherwise a forecast from the seven
    // falling readings could take the place of the missing figure.
    state.free.clear();
    popup.setState(state);
    settle();
    EXPECT_EQ(named<QWidget>(popup, "menu-bar-figure-Full in"), nullptr);
    EXPECT_NE(named<QWidget>(popup, "menu-bar-collecting"), nullptr);

    click(named<QAbstractButton>(popup, "menu-bar-quick-pause"));
    ASSERT_EQ(pause.size(), 1);
    // True asks for a pause, as the state holds none at this point.
    EXPECT_TRUE(pause.at(0).at(0).toBool());
    click(named<QAbstractButton>(popup, "menu-bar-insight-see"));
    EXPECT_EQ(insight.at(0).at(0).toString(), QString("docker"));

    // Watching off: "Autopilot off" with Set Up.
    state.autopilot.watchesDisk = false;
    state.storage.reset();
    popup.setState(state);
    settle();
    EXPECT_EQ(named<KVText>(popup, "menu-bar-autopilot")->text(), QString("Autopilot off"));
    EXPECT_EQ(button(popup, "menu-bar-autopilot-open")->text(), QString("Set Up"));
    EXPECT_NE(named<QWidget>(popup, "menu-bar-checking"), nullptr);
    click(button(popup, "menu-bar-quit"));
    EXPECT_EQ(quit.size(), 1);
}

TEST(TrayPopup, HeaderRingFollowsAProjectScan)
{
    ThemeScope theme;
    TrayPopup popup(careCalendar(Qt::Sunday), english);
    auto state = trayState();
    popup.setState(state);
    EXPECT_EQ(named<ScanProgressRing>(popup, "menu-bar-scan-ring"), nullptr);
    // Measuring knows its total, so project 1 of 4 gives a fraction of 0.25. Discovering, further
    // down, has no total yet, and the ring then has no fraction instead of a zero that would look
    // like no progress.
    state.scanStatus = LiveScanStatus{LiveScanStatus::Phase::measuring(1, 4), "Measuring shop", 0};
    popup.setState(state);
    // The pointer is used only until the next setState; after that the ring is looked up again,
    // since an update may replace it.
    auto* ring = named<ScanProgressRing>(popup, "menu-bar-scan-ring");
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->fraction(), 0.25);
    EXPECT_EQ(ring->toolTip(), QString("Measuring shop"));
    state.scanStatus = LiveScanStatus{LiveScanStatus::Phase::discovering(2), "Looking for repositories", 0};
    popup.setState(state);
    EXPECT_EQ(named<ScanProgressRing>(popup, "menu-bar-scan-ring")->fraction(), std::nullopt);
}

TEST(TrayExtra, IconAndTooltipFollowTheState)
{
    ThemeScope theme;
    TrayExtra tray(careCalendar(Qt::Monday), english);
    auto state = trayState();
    tray.setState(state);
    EXPECT_EQ(tray.trayIcon()->toolTip(),
              QString::fromStdString("Korvane — " + byteText(30 * GB) + " free on your disk, " + byteText(12 * GB) +
                                     " ready to clean"));
    // Taken before the level changes. Afterwards nothing but the level is altered, so any
    // difference between the two pictures must come from it.
    const QImage low = tray.trayIcon()->icon().pixmap(32).toImage();
    state.level = DiskLevel::ok;
    tray.setState(state);
    EXPECT_EQ(tray.trayIcon()->toolTip(), QString("Korvane"));
    // The level's badge changes the picture.
    EXPECT_NE(tray.trayIcon()->icon().pixmap(32).toImage(), low);

    // The popup is built only while it shows: hidden, it keeps what it had; opened, it has the latest state,
    // and shown, it follows every change.
    EXPECT_EQ(tray.popup()->state().readyBytes, 0u);
    state.readyBytes = 7 * GB;
    tray.setState(state);
    tray.showPopup({});
    EXPECT_EQ(tray.popup()->state().readyBytes, 7 * GB);
    state.readyBytes = 5 * GB;
    tray.setState(state);
    EXPECT_EQ(tray.popup()->state().readyBytes, 5 * GB);
    tray.popup()->hide();
}

// The close box where no tray runs: a dialog of the design, in this desktop's words, that the
// keyboard answers (OK is the default, Tab reaches Quit Korvane, Escape closes) and that follows
// a switch of the theme while it is up.
TEST(KeepsRunningDialog, LinuxWordsKeysAndTheme)
{
    ThemeScope theme;
    // Title, text and detail are checked for both variants without showing the dialog, and each
    // text widget in it is searched for the other desktop's term.
    for (const bool watching : {true, false}) {
        KeepsRunningDialog dialog(watching);
        EXPECT_EQ(dialog.text(), watching ? "Korvane keeps watching free space after its window closes."
                                          : "Korvane keeps running after its window closes.");
        EXPECT_EQ(dialog.informativeText(), QString::fromStdString(P::keepsRunningDetail(watching)));
        EXPECT_EQ(dialog.windowTitle(), "Korvane Is Still Running");
        for (const auto* text : dialog.findChildren<KVText*>())
            EXPECT_FALSE(text->shownText().contains("menu bar", Qt::CaseInsensitive)) << text->shownText().toStdString();
    }

    // Showing a window doesn't give it the focus at once. The key presses below go to whatever
    // widget has the focus, so they may only be sent after the dialog is active and OK is focused;
    // false means that this never happened in time.
    const auto shown = [](KeepsRunningDialog& dialog) {
        dialog.show();
        dialog.activateWindow();
        return waitUntil([&] { return dialog.isActiveWindow() && QApplication::focusWidget() == dialog.okButton(); });
    };
    {
        // Each dialog lives in its own block and is destroyed before the next one opens, so that
        // an earlier one can't hold on to the activation or the focus.
        KeepsRunningDialog dialog(true);
        QSignalSpy quit(&dialog, &KeepsRunningDialog::quitRequested);
        ASSERT_TRUE(shown(dialog)) << "OK takes the focus";
        const auto* ok = QAccessible::queryAccessibleInterface(dialog.okButton());
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(ok->role(), QAccessible::Button);
        EXPECT_EQ(ok->text(QAccessible::Name), "OK");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_FALSE(dialog.isVisible());
        // Return accepts the dialog without asking to quit. Both are checked, because closing
        // alone would look the same for either button.
        EXPECT_EQ(quit.size(), 0);
    }
    {
        KeepsRunningDialog dialog(true);
        QSignalSpy quit(&dialog, &KeepsRunningDialog::quitRequested);
        ASSERT_TRUE(shown(dialog));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), dialog.quitButton());
        EXPECT_EQ(QAccessible::queryAccessibleInterface(dialog.quitButton())->text(QAccessible::Name), "Quit Korvane");
        // Space presses the focused button, which must send exactly one quit request and also
        // close the dialog.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
        EXPECT_EQ(quit.size(), 1);
        EXPECT_FALSE(dialog.isVisible());
    }
    {
        KeepsRunningDialog dialog(false);
        ASSERT_TRUE(shown(dialog));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        EXPECT_FALSE(dialog.isVisible());
    }

    // Painted from the theme: a switch while it is up repaints it in the other scheme.
    KeepsRunningDialog dialog(true);
    // This dialog is not shown. grab() paints it anyway, but it needs a sensible size first, since
    // the sampled corner is counted from its height.
    dialog.resize(dialog.sizeHint());
    const QPoint corner(4, dialog.height() - 4);
    // The page's background: the window colour, under the faintest of glows.
    const auto near = [](const QColor& a, const QColor& b) {
        // Allows 16 steps in each colour channel, enough for the glow over the background but far
        // less than the distance between the light and dark schemes.
        return std::abs(a.red() - b.red()) <= 16 && std::abs(a.green() - b.green()) <= 16 && std::abs(a.blue() - b.blue()) <= 16;
    };
    const QColor light = dialog.grab().toImage().pixelColor(corner);
    EXPECT_TRUE(near(light, kvColor(KVSystemColor::windowBackground))) << light.name().toStdString();
    theme.set(KVAppearance::dark);
    const QColor dark = dialog.grab().toImage().pixelColor(corner);
    // The expected colour is read again after the switch and so belongs to the dark scheme. The
    // last check makes sure that the painted colour really moved, and that two similar values
    // didn't both pass by tolerance.
    EXPECT_TRUE(near(dark, kvColor(KVSystemColor::windowBackground))) << dark.name().toStdString();
    EXPECT_FALSE(near(light, dark));
}

} // namespace
} // namespace korvane::desktop
