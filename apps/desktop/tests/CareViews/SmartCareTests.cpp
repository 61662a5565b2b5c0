/*
 * Checks the numbers, wording and behaviour of the Smart Care page in two layers. The presentation
 * tests feed fixed times and byte counts to static functions and compare exact strings, so they
 * need neither a window nor the real clock. The view tests build a state, hand it over with
 * setState and then read widgets back by object name, click them and watch the signals. The page
 * does not change its own state: a click only emits a request, and the caller has to answer with
 * another setState. Time zone, locale and calendar are pinned wherever a date or a number is
 * spelled out.
 */
#include "Care/CareFixtures.hpp"
#include "CareViews/CareViewTesting.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Models/QtText.hpp"
#include "Views/DesignSystem/KVCard.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/StatTile.hpp"
#include "Views/SmartCare/SmartCareView.hpp"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QSignalSpy>
#include <QToolButton>

#include <cstdlib>

namespace korvane::desktop {
namespace {

using namespace testing;
using P = SmartCarePresentation;
using records::CleanupStatus;
using records::Date;

// Decimal gigabytes, because the labels count that way: 1.5e9 bytes reads "1.5 GB" on the week
// axis. A binary gigabyte would shift the expected strings.
constexpr std::uint64_t GB = 1'000'000'000;
constexpr double day = 86'400;
// Passed explicitly to the formatting calls, so that expected text such as "Mar 30" or "3:00 AM"
// does not depend on the locale of the machine running the tests.
const QLocale english(QLocale::English, QLocale::UnitedStates);

Date unix(double seconds) { return Date::fromUnix(seconds); }

// Builds a free-space history with one reading a day, oldest first. points(5, 10 GB, -5 GB) gives
// 10, 5, 0, -5 and -10 GB; negative values are allowed and let a test describe a disk that has
// already run out.
std::vector<charts::TrendPoint> points(int count, double start, double step)
{
    std::vector<charts::TrendPoint> result;
    for (int i = 0; i < count; ++i)
        result.push_back({unix(1'774'000'000 + i * day), start + step * i});
    return result;
}

TEST(SmartCarePresentation, WatchRingAndStatus)
{
    const Date now = unix(1'774'000'000);
    // The ring fills as the next scan comes closer, over a span of 21,600 seconds: 6 hours left is
    // 0, 3 hours left is 10,800 / 21,600 = 0.5, and none left is 1. A time already past stays at 1
    // instead of overshooting, and no planned scan leaves the ring empty.
    EXPECT_DOUBLE_EQ(P::ringFraction(std::nullopt, now), 0);
    EXPECT_DOUBLE_EQ(P::ringFraction(now.addingTimeInterval(21'600), now), 0);
    EXPECT_DOUBLE_EQ(P::ringFraction(now, now), 1);
    EXPECT_DOUBLE_EQ(P::ringFraction(now.addingTimeInterval(-5), now), 1);
    EXPECT_DOUBLE_EQ(P::ringFraction(now.addingTimeInterval(10'800), now), 0.5);
    // A missing time and a time already past both fall back to the general sentence, so the line
    // can't announce a scan in the past. A running scan wins over the planned time, as the case
    // with 600 seconds left shows.
    EXPECT_EQ(P::watchStatus(false, std::nullopt, now), "Smart Scan every 6 hours");
    EXPECT_EQ(P::watchStatus(false, now.addingTimeInterval(-1), now), "Smart Scan every 6 hours");
    EXPECT_EQ(P::watchStatus(true, now.addingTimeInterval(600), now), "Smart Scan is measuring now…");
    EXPECT_EQ(P::watchStatus(false, now.addingTimeInterval(3 * 3600 + 5 * 60), now), "Next Smart Scan in 3 h 5 min");
    // Less than a minute is rounded up: 20 seconds left reads "1 min", not "0 min".
    EXPECT_EQ(P::watchStatus(false, now.addingTimeInterval(20), now), "Next Smart Scan in 1 min");
}

TEST(SmartCarePresentation, TilesAtTheirBoundaries)
{
    // The last member is the highlight, which is off as long as nothing was recovered. The counts
    // 1 and 3 cover the singular and the plural footnote.
    EXPECT_EQ(P::monthTile({0, 0}), (P::Tile{"Recovered this month", "0 KB", "No cleanups yet", false}));
    EXPECT_EQ(P::monthTile({GB, 1}), (P::Tile{"Recovered this month", byteText(GB), "1 cleanup", true}));
    EXPECT_EQ(P::monthTile({GB, 3}).footnote, "3 cleanups");

    // The highlight follows the exact used share, not the rounded text. With 100 of 1000 free the
    // share is 0.9 and stays plain; with 96 free it is 0.904, which still reads "90%" but is
    // highlighted. So the limit is strictly above 0.9, and comparing the rounded percentage
    // instead would break the second row.
    const struct {
        std::uint64_t total, available;
        std::string value;
        bool danger;
    } disks[] = {
        {1000, 100, "90%", false}, // exactly 0.9
        {1000, 96, "90%", true},   // 0.904
        {1000, 2, "100%", true},   // 0.998
        {1000, 1500, "0%", false}, // more free than the size
    };
    // The last row has more free space than the disk has room. The used share is held at 0% there;
    // subtracting the unsigned values directly would wrap round to a huge number.
    for (const auto& d : disks) {
        const auto t = P::diskTile(VolumeStorage{d.total, d.available}, {});
        EXPECT_EQ(t.value, d.value) << d.available;
        EXPECT_EQ(t.isHighlighted, d.danger) << d.available;
    }
    // No reading at all and a volume of size zero show the same dash. The second case has no used
    // share to compute, since it would divide by zero.
    EXPECT_EQ(P::diskTile(std::nullopt, {}), (P::Tile{"Disk", "—", "Reading the disk…", false}));
    EXPECT_EQ(P::diskTile(VolumeStorage{0, 0}, {}).value, "—");

    // Two readings are too few for a trend, while three level ones are enough to say the disk
    // isn't filling. The third history drops through zero to -10 GB, so the disk counts as full
    // today.
    EXPECT_EQ(P::forecast(points(2, 100 * GB, 0)), "Collecting history…");
    EXPECT_EQ(P::forecast(points(3, 100 * GB, 0)), "Not filling up");
    EXPECT_EQ(P::forecast(points(5, 10.0 * GB, -5.0 * GB)), "Full today at this pace");
    // rfind with position 0 can match only at the very start, so this is a starts-with test. The
    // history falls by 1 GB a day from 200 to 187 GB, and just the beginning of the sentence is
    // fixed here.
    EXPECT_EQ(P::forecast(points(14, 200.0 * GB, -1.0 * GB)).rfind("Full in ", 0), 0u);
}

TEST(SmartCarePresentation, WeeksFollowTheLocalesFirstDay)
{
    ScopedTimeZone zone("UTC");
    const Date now = unix(1'775'034'000); // Wednesday 1 April 2026
    // Two numberings meet here. Qt counts Monday as 1 and Sunday as 7, while the calendar's
    // weekday field counts Sunday as 1, Monday as 2 and Saturday as 7. Passing one where the other
    // is expected would move the start of each week.
    for (const auto& [first, weekday] : {std::pair{Qt::Monday, 2}, std::pair{Qt::Sunday, 1}}) {
        const auto calendar = careCalendar(first);
        // Without a single receipt there are still eight weeks, so the chart keeps its columns
        // when nothing has been cleaned.
        const auto weeks = CareRecovery::weeks({}, 8, now, calendar);
        ASSERT_EQ(weeks.size(), 8u);
        for (const auto& week : weeks) EXPECT_EQ(calendar.fields(week.start).weekday, weekday);
    }
    EXPECT_EQ(careCalendar(Qt::Saturday).firstWeekday, 7);

    const auto calendar = careCalendar(Qt::Monday);
    const auto start = *calendar.startOfWeek(now); // Monday 30 March
    // Two of these receipts count for the current week: 1 GB from "p1" and 0.5 GB from the one
    // whose id begins with "devdata:auto:", which is credited to Autopilot. The 9 GB amounts are
    // large on purpose in effect: if either leaked into a sum, the readout would be far off.
    const std::vector<records::CleanupReceipt> receipts{
        careReceipt("p1", CleanupStatus::completed, start, GB),
        careReceipt("devdata:auto:npm", CleanupStatus::completed, start.addingTimeInterval(day), GB / 2),
        // Reverted and failed cleanups gave nothing back.
        careReceipt("p2", CleanupStatus::reverted, start.addingTimeInterval(day), 9 * GB),
        careReceipt("p3", CleanupStatus::failed, start.addingTimeInterval(day), 9 * GB),
        careReceipt("p4", CleanupStatus::completed, start.addingTimeInterval(-7 * day), 2 * GB),
    };
    // The weeks run from oldest to newest, so index 7 is the current week and index 6 the one
    // before. The current week adds up to 1.5 GB with 0.5 GB by Autopilot; the previous one has 2
    // GB and no Autopilot share, so its readout carries no bracket.
    const auto weeks = CareRecovery::weeks(receipts, 8, now, calendar);
    ASSERT_TRUE(P::hasRecovery(weeks));
    EXPECT_EQ(P::weekReadout(weeks.back(), english),
              "Week of Mar 30 · " + byteText(GB + GB / 2) + " (" + byteText(GB / 2) + " by Autopilot)");
    EXPECT_EQ(P::weekReadout(weeks[6], english), "Week of Mar 23 · " + byteText(2 * GB));
    // Any moment inside a week selects that week: three days before Monday 30 March is Friday 27
    // March, which belongs to the week of 23 March at index 6. With nothing selected, the newest
    // week is shown.
    EXPECT_EQ(P::shownWeek(weeks, start.addingTimeInterval(-3 * day)), 6u);
    EXPECT_EQ(P::shownWeek(weeks, std::nullopt), 7u);
    EXPECT_FALSE(P::hasRecovery(CareRecovery::weeks({receipts[2], receipts[3]}, 8, now, calendar)));
    EXPECT_EQ(P::gigabytes(0.5, english), "0.5 GB");
    EXPECT_EQ(P::gigabytes(2, english), "2 GB");
}

TEST(SmartCarePresentation, WeekAxisLabelsAreDistinctAndTrueAtEveryScale)
{
    using Labels = std::vector<std::string>;
    struct Case {
        double largest;
        double top;
        Labels labels;
    };
    // The axis has four equal steps, and the step is rounded up to one that its label can print
    // exactly. For 250 GB a quarter is 62.5, so the step becomes 100 and the top 400. For 0.5 GB a
    // quarter is 0.125 and the step becomes 0.2, not 0.25, which would need a second decimal.
    const Case cases[] = {
        // Megabytes only: counted in megabytes, not five lines of "0 GB".
        {11.8e6, 20e6, {"0 MB", "5 MB", "10 MB", "15 MB", "20 MB"}},
        {99e6, 100e6, {"0 MB", "25 MB", "50 MB", "75 MB", "100 MB"}},
        // A tenth of a gigabyte stays in gigabytes, in tenths.
        {0.1e9, 0.4e9, {"0 GB", "0.1 GB", "0.2 GB", "0.3 GB", "0.4 GB"}},
        {0.5e9, 0.8e9, {"0 GB", "0.2 GB", "0.4 GB", "0.6 GB", "0.8 GB"}},
        {1.5e9, 2e9, {"0 GB", "0.5 GB", "1 GB", "1.5 GB", "2 GB"}},
        {9e9, 10e9, {"0 GB", "2.5 GB", "5 GB", "7.5 GB", "10 GB"}},
        {40e9, 40e9, {"0 GB", "10 GB", "20 GB", "30 GB", "40 GB"}},
        {250e9, 400e9, {"0 GB", "100 GB", "200 GB", "300 GB", "400 GB"}},
        // One byte: the smallest scale there is, still a bar above zero.
        {1, 400, {"0 KB", "0.1 KB", "0.2 KB", "0.3 KB", "0.4 KB"}},
    };
    for (const auto& [largest, top, labels] : cases) {
        const auto axis = P::weekAxis(largest, english);
        EXPECT_DOUBLE_EQ(axis.topBytes, top) << largest;
        EXPECT_EQ(axis.labels, labels) << largest;
    }
    // Same scale as the 1.5 GB row above, but the decimal sign comes from the locale passed in:
    // "0,5" instead of "0.5".
    EXPECT_EQ(P::weekAxis(1.5e9, QLocale(QLocale::German, QLocale::Germany)).labels,
              (Labels{"0 GB", "0,5 GB", "1 GB", "1,5 GB", "2 GB"}));

    // Across the scales: the top holds the largest week, and each label reads back as the
    // value of its own line.
    const std::map<std::string, double> units{{"KB", 1e3}, {"MB", 1e6}, {"GB", 1e9}};
    // Growing by 37% a turn walks from one byte to several terabytes without landing only on round
    // numbers, so the choice of step is tried at many positions within each unit.
    for (double largest = 1; largest < 5e12; largest *= 1.37) {
        const auto axis = P::weekAxis(largest, english);
        ASSERT_EQ(axis.labels.size(), 5u);
        EXPECT_GE(axis.topBytes, largest);
        // Keeps the axis from being so tall that the largest bar disappears. The extra 400 makes
        // room for the smallest scale: one byte gets a top of 400, which eight times the value
        // alone would forbid.
        EXPECT_LE(axis.topBytes, largest * 8 + 400) << largest;
        for (std::size_t i = 0; i < axis.labels.size(); ++i) {
            const QString label = QString::fromStdString(axis.labels[i]);
            const auto space = label.lastIndexOf(' ');
            bool number = false;
            const double value = english.toDouble(label.left(space), &number);
            ASSERT_TRUE(number) << axis.labels[i];
            // The unit table holds KB, MB and GB only, and at() throws for any other suffix.
            // Terabyte amounts therefore have to stay labelled in gigabytes, and introducing a new
            // unit on the axis means extending this table.
            const double bytes = value * units.at(label.mid(space + 1).toStdString());
            // Line i stands at i quarters of the top. With a top of 20 MB, label 3 must read back
            // as 15 MB; a label rounded for display, such as "0.3" for 0.25, would miss the
            // tolerance.
            EXPECT_NEAR(bytes, axis.topBytes * static_cast<double>(i) / 4, axis.topBytes * 1e-9) << largest << " " << axis.labels[i];
        }
    }
}

TEST(SmartCareView, AWeekOfMegabytesFillsMostOfTheChart)
{
    ScopedTimeZone zone("UTC");
    ThemeScope theme;
    const auto calendar = careCalendar(Qt::Sunday, "en_US");
    const auto now = unix(1'775'289'600);
    const auto start = *calendar.startOfWeek(now);
    const auto weeks =
        CareRecovery::weeks({careReceipt("p1", CleanupStatus::completed, start, 11'800'000)}, 8, now, calendar);
    RecoveredWeeksChart chart(weeks, english);
    chart.setObjectName("weeks");
    const QImage image = shoot(chart, {900, 170}, "smart-care-weeks-megabytes");
    // Against a 20 MB axis the week's bar stands over half the plot: find its top in the last column.
    const QColor accent = kvColor(KVColor::accent);
    // With eight equal columns the middle of the last one is at 15/16 of the width. In an image
    // 900 pixels wide that is 843, and 40 less gives x = 803, the single pixel column that is
    // searched for the bar.
    const int x = image.width() * 15 / 16 - 40;
    int top = image.height();
    // Scans downwards and stops at the first pixel in exactly the accent colour. If the bar isn't
    // found, top keeps the image height and the check below fails rather than passing by accident.
    for (int y = 0; y < image.height(); ++y)
        if (image.pixelColor(x, y).rgb() == accent.rgb()) {
            top = y;
            break;
        }
    // For an image 170 pixels high the limit is 8 + 110 / 2 = 63. A bar of 11.8 MB against a 20 MB
    // top fills 59% of the 110 pixels above y = 118 and so begins near y = 53.
    EXPECT_LT(top, 8 + (image.height() - 60) / 2) << "the bar is " << image.height() - 52 - top << " points tall";
}

TEST(SmartCarePresentation, AutopilotRulesSayWhatTheyDo)
{
    ScopedTimeZone zone("UTC");
    const auto calendar = careCalendar(Qt::Sunday);
    const Date saturday = unix(1'775'289'600);            // Saturday 4 April 2026, 08:00
    const Date sundaySlot = unix(1'775'358'000);          // Sunday 5 April, 03:00
    // The arguments are the switch, the last run and the current time. With a last run on
    // Saturday, the clean falls due at the very moment Sunday 03:00 is reached; 60 seconds earlier
    // it is still announced as next. When the rule is off, neither date matters.
    EXPECT_EQ(P::weeklyDetail(false, saturday, sundaySlot, calendar, english), P::weeklyFallback);
    EXPECT_EQ(P::weeklyDetail(true, saturday, sundaySlot, calendar, english), "Due · waits until the computer is idle");
    EXPECT_EQ(P::weeklyDetail(true, saturday, sundaySlot.addingTimeInterval(-60), calendar, english),
              "Next Sunday 3:00 AM · only when idle");
    // Never run: the first Sunday 03:00 after now.
    EXPECT_EQ(P::weeklyDetail(true, std::nullopt, sundaySlot, calendar, english), "Next Sunday 3:00 AM · only when idle");
    // A desktop that tells no idle time: the clean waits only while Korvane is in use, and says so.
    EXPECT_EQ(P::weeklyDetail(false, saturday, sundaySlot, calendar, english, false), P::weeklyWithoutIdle);
    // The last argument, false here, says that the desktop reports no idle time. The due and next
    // decisions stay the same as above and only the wording of the condition changes.
    EXPECT_EQ(P::weeklyDetail(true, saturday, sundaySlot, calendar, english, false),
              "Due · waits until Korvane isn't in use");
    EXPECT_EQ(P::weeklyDetail(true, saturday, sundaySlot.addingTimeInterval(-60), calendar, english, false),
              "Next Sunday 3:00 AM · idle time unknown here, so when Korvane isn't in use");

    // Pruning is switched on while watching the disk is off. The rule must keep showing the stored
    // choice, isOn, yet be disabled, so that the choice is still there once watching is turned on
    // again.
    P::RuleInputs in;
    in.criticalThresholdGB = 7.5;
    in.watchesDisk = false;
    in.smartScan = false;
    in.autoPrunes = true;
    const auto rules = P::rules(in, saturday, calendar, english);
    ASSERT_EQ(rules.size(), 6u);
    // The threshold is cut down to whole gigabytes, 7.5 to 7, so the text does not promise pruning
    // at a higher level than the real one.
    EXPECT_EQ(rules[2].detail, "Below 7 GB free · each tool's own prune");
    EXPECT_TRUE(rules[2].isOn);
    EXPECT_FALSE(rules[2].isEnabled);
    EXPECT_FALSE(rules[3].isEnabled);
    EXPECT_EQ(rules[5].title, "Launcher badge");
    // A threshold that is not a number gives no value at all, so it can't reach the text of the
    // rule.
    EXPECT_EQ(P::pruneThreshold(std::numeric_limits<double>::quiet_NaN()), std::nullopt);

    EXPECT_EQ(P::pauseLine(saturday.addingTimeInterval(3600), saturday, english), "Paused until 9:00 AM");
    EXPECT_EQ(P::pauseLine(saturday.addingTimeInterval(-1), saturday, english), std::nullopt);
    EXPECT_EQ(P::pauseLine(std::nullopt, saturday, english), std::nullopt);
}

// Fills an insight from plain strings. The view tests find a row under "insight-" plus this id, so
// ids must differ within one state. An empty size means that the row has no figure.
CareInsight insight(std::string id, CareInsight::Kind kind, std::string title, std::string detail, std::string size,
                    std::string actionTitle)
{
    CareInsight made;
    made.id = std::move(id);
    made.kind = kind;
    made.title = std::move(title);
    made.detail = std::move(detail);
    made.size = std::move(size);
    made.actionTitle = std::move(actionTitle);
    return made;
}

// The common starting point of the view tests. It is Wednesday 1 April 2026, 09:00 UTC, with the
// next scan 3 hours away, 96 of 1000 GB free (90% used) and a level history, which reads "Not
// filling up". Weeks, insights and the pause are left unset for each test to fill in.
SmartCareState careState()
{
    SmartCareState s;
    s.now = unix(1'775'034'000);
    s.smartScan = true;
    s.nextSmartScanAt = s.now.addingTimeInterval(10'800);
    s.month = {3 * GB, 2};
    s.volume = VolumeStorage{1000 * GB, 96 * GB};
    s.free = points(3, 100 * GB, 0);
    s.rules.smartScan = true;
    s.rules.autoPrunes = true;
    s.rules.watchesDisk = true;
    s.rules.criticalThresholdGB = 8;
    s.rules.cleanupReminders = true;
    return s;
}

TEST(SmartCareView, CardsPauseAndInsights)
{
    ScopedTimeZone zone("UTC");
    ThemeScope theme;
    const auto calendar = careCalendar(Qt::Monday, "en_US");
    SmartCareView view(calendar, english);
    // The spies are connected before the first click. A QSignalSpy records only what is emitted
    // after it was created, so a later one would miss requests.
    QSignalSpy turnOn(&view, &SmartCareView::turnOnSmartScanRequested);
    QSignalSpy rule(&view, &SmartCareView::ruleChangeRequested);
    QSignalSpy resume(&view, &SmartCareView::resumeAutopilotRequested);
    QSignalSpy act(&view, &SmartCareView::insightActionRequested);
    QSignalSpy dismiss(&view, &SmartCareView::insightDismissRequested);

    auto state = careState();
    const auto start = *calendar.startOfWeek(state.now);
    // This week gets a manual cleanup and last week an Autopilot one. That way the readout's
    // ending alone tells which of the two weeks is shown.
    state.weeks = CareRecovery::weeks({careReceipt("p1", CleanupStatus::completed, start, 2 * GB),
                                       careReceipt("devdata:auto:npm", CleanupStatus::completed,
                                                   start.addingTimeInterval(-7 * day), GB / 2)},
                                      8, state.now, calendar);
    state.pausedUntil = state.now.addingTimeInterval(3600);
    state.insights = {insight("disk-filling", CareInsight::Kind::diskFilling, "Your disk fills in 3 days", "At this pace", "12 GB",
                              "Free Space"),
                      insight("docker-grew", CareInsight::Kind::dockerCacheGrew, "<b>Docker</b> cache grew", "At this pace", "",
                              "Review")};
    view.setState(state);

    // These checks tie the page to the presentation functions: the 3 hours come from
    // nextSmartScanAt, the 90% from the volume, and "10:00 AM" from the pause that ends one hour
    // after 09:00.
    EXPECT_TRUE(named<KVCard>(view, "smart-care-watch")->isAccented());
    EXPECT_TRUE(shows(view, "Next Smart Scan in 3 h"));
    auto* disk = named<StatTile>(view, "smart-care-disk");
    EXPECT_EQ(disk->value(), QString("90%"));
    EXPECT_EQ(disk->footnote(), QString("Not filling up"));
    EXPECT_EQ(named<StatTile>(view, "smart-care-month")->footnote(), QString("2 cleanups"));
    EXPECT_EQ(named<KVText>(view, "smart-care-week-readout")->text(),
              QString::fromStdString("Week of Mar 30 · " + byteText(2 * GB)));
    EXPECT_NE(named<QWidget>(view, "smart-care-weeks-chart"), nullptr);
    EXPECT_TRUE(shows(view, "Paused until 10:00 AM"));
    EXPECT_TRUE(shows(view, "Below 8 GB free · each tool's own prune"));
    EXPECT_TRUE(shows(view, "Autopilot runs only the tools' own cache prunes, and keeps what's in use. Never project "
                            "folders, apps or Docker volumes."));
    EXPECT_EQ(named<KVText>(view, "noticed-count")->text(), QString("· 2"));
    // Outside text is never read as markup.
    EXPECT_EQ(named<QWidget>(view, "insight-docker-grew")->findChild<QLabel*>()->textFormat(), Qt::PlainText);
    // This insight was given an empty size, so the figure widget must be missing altogether rather
    // than present with empty text.
    EXPECT_EQ(named<QWidget>(view, "insight-docker-grew")->findChild<KVText*>("insight-size"), nullptr);
    shootCare(view, {1000, 1100}, "smart-care");

    // Hovering an older week names it; leaving goes back to this week.
    auto* chart = named<RecoveredWeeksChart>(view, "smart-care-weeks-chart");
    // Calls the chart directly instead of moving a mouse. Three days before this Monday lies in
    // last week, whose only receipt came from Autopilot, hence the ending of the readout.
    chart->setSelected(start.addingTimeInterval(-3 * day));
    EXPECT_TRUE(named<KVText>(view, "smart-care-week-readout")->text().endsWith("by Autopilot)"));
    chart->setSelected(std::nullopt);
    EXPECT_FALSE(named<KVText>(view, "smart-care-week-readout")->text().endsWith("by Autopilot)"));

    // The same switch name is looked up inside the row of one rule, because the name says only
    // that it is a switch and the row says whose. The rule was on, so the click asks for false,
    // and the signal carries the rule's number and the wanted value.
    click(named<QCheckBox>(*named<QWidget>(view, "autopilot-rule-auto-prunes"), "autopilot-switch"));
    ASSERT_EQ(rule.size(), 1);
    EXPECT_EQ(rule.at(0).at(0).toInt(), static_cast<int>(P::RuleID::autoPrunes));
    EXPECT_FALSE(rule.at(0).at(1).toBool());
    click(button(view, "autopilot-resume"));
    EXPECT_EQ(resume.size(), 1);
    // Clicking Resume only sent a request. The pause line goes away when the owner hands over a
    // state without pausedUntil.
    state.pausedUntil.reset();
    view.setState(state);
    settle();
    EXPECT_EQ(named<QWidget>(view, "autopilot-pause"), nullptr);

    click(named<QWidget>(view, "insight-disk-filling")->findChild<KVButton*>("insight-action"));
    ASSERT_EQ(act.size(), 1);
    EXPECT_EQ(act.at(0).at(0).toString(), QString("disk-filling"));
    auto* hide = named<QWidget>(view, "insight-docker-grew")->findChild<QToolButton*>("insight-hide");
    // The accessible name repeats the title exactly as it came, tags included. Dropping them would
    // hide from a screen reader what the row shows as plain text.
    EXPECT_EQ(hide->accessibleName(), QString("Dismiss: <b>Docker</b> cache grew"));
    click(hide);
    EXPECT_EQ(dismiss.at(0).at(0).toString(), QString("docker-grew"));

    // Everything off or empty.
    state.smartScan = false;
    // With no insights and isLooking set, the card says that it is searching and the counter
    // disappears, so a finished search without findings can't be confused with one still running.
    state.insights.clear();
    state.isLooking = true;
    state.weeks = CareRecovery::weeks({}, 8, state.now, calendar);
    state.volume.reset();
    view.setState(state);
    settle();
    EXPECT_FALSE(named<KVCard>(view, "smart-care-watch")->isAccented());
    click(button(view, "smart-care-turn-on"));
    EXPECT_EQ(turnOn.size(), 1);
    EXPECT_TRUE(shows(view, "Looking around your computer…"));
    EXPECT_EQ(named<KVText>(view, "noticed-count"), nullptr);
    EXPECT_NE(named<QWidget>(view, "smart-care-no-recovery"), nullptr);
    // The week is still named when nothing was recovered, with "0 KB" as its amount, next to the
    // placeholder that stands for the chart.
    EXPECT_EQ(named<KVText>(view, "smart-care-week-readout")->text(), QString("Week of Mar 30 · 0 KB"));
    EXPECT_EQ(named<StatTile>(view, "smart-care-disk")->value(), QString("—"));
    shootCare(view, {1000, 1000}, "smart-care-off");
}

// The Noticed rows at the page widths of a 920 and a 1440 window: every title on at most two
// lines, every figure whole, every row inside its card; a detail cut to one line keeps its whole
// text as tooltip.
TEST(SmartCareView, NoticedRowsAreNeverCutWhileThePageHasRoom)
{
    ScopedTimeZone zone("UTC");
    ThemeScope theme;
    SmartCareView view(careCalendar(Qt::Monday, "en_US"), english);
    auto state = careState();
    state.insights = {
        insight("disk-filling", CareInsight::Kind::diskFilling, "Your disk is full in 3 days",
                "Free space shrinks about 4.21 GB a day", "12.84 GB", "Free Space Now…"),
        insight("idle-projects", CareInsight::Kind::idleProjects, "4 idle projects you haven't touched in months",
                "recommendation-service-platform-migration, ingestion-worker and 2 more", "775.5 MB", "Review…"),
        insight("ready", CareInsight::Kind::readyToClean, "Safe to clean whenever you like",
                "Caches, old builds and Docker leftovers that rebuild by themselves", "2.41 GB", "Clean…")};
    view.setState(state);
    // One view goes through all four combinations, so a row must also recover after being resized
    // from narrow to wide and repainted in the other theme.
    for (const auto& [width, appearance] : {std::pair{700, KVAppearance::light}, std::pair{700, KVAppearance::dark},
                                            std::pair{1220, KVAppearance::light}, std::pair{1220, KVAppearance::dark}}) {
        SCOPED_TRACE("page width " + std::to_string(width));
        theme.set(appearance);
        view.resize(width, 1400);
        view.show();
        // Widths and positions are measured below, so the window has to be on screen and laid out
        // first.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        settle();
        auto* card = named<QWidget>(view, "smart-care-noticed");
        for (const auto& insight : state.insights) {
            SCOPED_TRACE(insight.id);
            auto* entry = named<QWidget>(view, q("insight-" + insight.id));
            auto* title = entry->findChild<QLabel*>();
            ASSERT_TRUE(title);
            // The height the title needs at its present width, divided by the line spacing, gives
            // the number of lines. It is a whole-number division: 40 pixels at a spacing of 18
            // counts as 2 lines.
            const int lines = title->heightForWidth(title->width()) / QFontMetrics(title->font()).lineSpacing();
            EXPECT_LE(lines, 2) << "title " << title->width() << " wide";
            auto* size = entry->findChild<KVText*>("insight-size");
            ASSERT_TRUE(size);
            // shownText() is what is painted after shortening and text() is the full value. If
            // they differ the figure was cut, which is never accepted for a size but is for a
            // detail with a tooltip.
            EXPECT_EQ(size->shownText(), size->text()) << "size " << size->width() << " wide";
            auto* detail = entry->findChild<KVText*>("insight-detail");
            if (detail->shownText() != detail->text()) {
                EXPECT_EQ(detail->toolTip(), detail->text());
            }
            // The casts give the four pointers one common type, which a braced list in a
            // range-based for loop needs.
            for (auto* part : {static_cast<QWidget*>(title), static_cast<QWidget*>(size),
                               static_cast<QWidget*>(entry->findChild<KVButton*>("insight-action")),
                               static_cast<QWidget*>(entry->findChild<QToolButton*>("insight-hide"))}) {
                // Translated into the card's coordinates, since each part's own position is
                // relative to its direct parent. The width is checked as well because a part
                // squeezed to zero could still lie inside the card.
                const QRect where(part->mapTo(card, QPoint(0, 0)), part->size());
                EXPECT_TRUE(card->rect().contains(where)) << part->objectName().toStdString();
                EXPECT_GT(part->width(), 0) << part->objectName().toStdString();
            }
        }
        // To look at, under xvfb-run.
        if (const char* folder = std::getenv("KORVANE_SCREENSHOT_DIR"))
            view.grab().save(QString("%1/smart-care-noticed-page-%2%3.png")
                                 .arg(folder)
                                 .arg(width)
                                 .arg(appearance == KVAppearance::dark ? "-dark" : ""));
    }
}

// The clock, a rule's new value, a new reading of the disk and a new insight keep the page's
// widgets: the switch or button the keyboard is on keeps the focus and a screen reader's hold on
// every part outside what changed stays good.
TEST(SmartCareView, UpdatesInPlaceUnderTheKeyboardAndAScreenReader)
{
    ScopedTimeZone zone("UTC");
    const auto calendar = careCalendar(Qt::Monday, "en_US");
    SmartCareView view(calendar, english);
    auto state = careState();
    state.pausedUntil = state.now.addingTimeInterval(3600);
    state.insights = {insight("disk-filling", CareInsight::Kind::diskFilling, "Your disk fills in 3 days", "At this pace", "12 GB",
                              "Free Space")};
    view.setState(state);
    // Plays the owner of the page: it stores the new value and feeds the state back while the
    // switch is still handling the key press. Rebuilding the switch at that moment would destroy
    // the widget that has the focus.
    QObject::connect(&view, &SmartCareView::ruleChangeRequested, [&](int rule, bool isOn) {
        if (rule == static_cast<int>(P::RuleID::autoPrunes)) state.rules.autoPrunes = isOn;
        view.setState(state);
    });
    view.resize(1000, 1100);
    view.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
    const QString firstStatus = named<KVText>(view, "smart-care-watch-status")->text();
    // Looks the switch up again on each call instead of keeping a pointer. If an update replaced
    // the widget, the lookup would return the new one and the difference could be noticed; it
    // returns null if the row is gone.
    const auto prunes = [&]() -> QWidget* {
        auto* rule = view.findChild<QWidget*>("autopilot-rule-auto-prunes");
        return rule ? rule->findChild<QCheckBox*>("autopilot-switch") : nullptr;
    };
    const auto resume = [&]() -> QWidget* { return view.findChild<QWidget*>("autopilot-resume"); };
    const auto autopilot = [&]() -> QWidget* { return view.findChild<QWidget*>("smart-care-autopilot"); };
    // The cases run in order on the same state, so each builds on the ones before. Each names the
    // widget that holds the focus, the part of the page that must survive and the change to make.
    // The last one watches only the Autopilot card, because a new insight is meant to alter the
    // Noticed card.
    const std::vector<UpdateCase> cases{
        {"a minute of the clock, the next scan sooner", prunes, [&] { return &view; },
         [&] {
             state.now = state.now.addingTimeInterval(60);
             state.nextSmartScanAt = state.now.addingTimeInterval(3600);
             view.setState(state);
         }},
        {"the rule's new value", prunes, [&] { return &view; }, [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); }},
        {"another minute, paused", resume, [&] { return &view; },
         [&] {
             state.now = state.now.addingTimeInterval(60);
             view.setState(state);
         }},
        {"a new reading of the disk", prunes, [&] { return &view; },
         [&] {
             state.volume = VolumeStorage{1000 * GB, 40 * GB};
             view.setState(state);
         }},
        {"a new insight", prunes, autopilot,
         [&] {
             state.insights.push_back(insight("docker-grew", CareInsight::Kind::dockerCacheGrew, "Docker cache grew", "At this pace", "",
                                              "Review"));
             view.setState(state);
         }},
    };
    // The result lists what the updates took away, so an empty string means nothing was lost, and
    // a failure prints the list itself.
    EXPECT_EQ(whatTheUpdatesTake(cases).join("; ").toStdString(), "");
    EXPECT_FALSE(static_cast<QCheckBox*>(prunes())->isChecked()) << "the switch shows the rule's new value";
    EXPECT_EQ(named<KVText>(view, "smart-care-watch-status")->text(),
              QString::fromStdString(P::watchStatus(false, state.nextSmartScanAt, state.now)));
    // Guards against keeping the widgets by simply not updating them. The clock moved 120 seconds
    // in total and the scan was set to an hour after the first minute, which leaves 59 minutes
    // instead of the first 3 hours.
    EXPECT_NE(named<KVText>(view, "smart-care-watch-status")->text(), firstStatus) << "the watch follows the clock";
    // 40 of 1000 GB free is 96% used, up from 90% at the start.
    EXPECT_EQ(named<StatTile>(view, "smart-care-disk")->value(), QString("96%"));
    EXPECT_NE(named<QWidget>(view, "insight-docker-grew"), nullptr);
}

} // namespace
} // namespace korvane::desktop
