/*
 * Takes the relief sheet through choosing, running and finished states, and checks the functions
 * behind its texts and figures without a widget. Widget tests fill a ReliefSheetState, hand it to
 * the sheet whole, then find parts by object name and read their text, their enabled state or the
 * signals they sent. ScriptedRelief holds that state: it answers a toggle by changing the ticks
 * and pushing again, while the requests it spies on are just recorded, so a test writes the state
 * that follows itself. A lookup that gives null is often the check, because the sheet leaves out
 * parts that don't apply.
 */
#include "AlertTesting.hpp"
#include "CareViews/CareViewTesting.hpp"
#include "Support/ManualTime.hpp"

#include "Models/DisplayFunctions.hpp"
#include "Views/DesignSystem/Charts/ProportionBar.hpp"
#include "Views/DesignSystem/ExpandableRow.hpp"
#include "Views/DesignSystem/KVSheetFit.hpp"
#include "Views/Relief/ReliefRows.hpp"
#include "Views/Relief/ReliefSheet.hpp"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QMainWindow>
#include <QPushButton>
#include <QSignalSpy>

#include <algorithm>

namespace korvane::desktop {
namespace {

using namespace testing;
using P = ReliefSheetPresentation;
using K = ReliefSuggestion::Kind;
using S = ReliefRowStatus;

// Decimal gigabytes, as the expected texts count them: 2 * GB reads "2 GB" and 9'200'000 bytes
// reads "9.2 MB".
constexpr std::uint64_t GB = 1'000'000'000;

// The id ends up in the widgets' object names, so "prune-npm" is found as relief-tick-prune-npm.
// An upper bound puts "up to" before the amount.
ReliefSuggestion suggestion(std::string id, K kind, std::uint64_t bytes, bool upperBound = false)
{
    ReliefSuggestion s;
    s.id = id;
    s.kind = std::move(kind);
    s.title = "Title of " + id;
    s.detail = "Detail of " + id;
    s.bytes = bytes;
    s.isUpperBound = upperBound;
    return s;
}

// The sizes matter to the Free button's figures below: npm's 3 GB and Docker's 2 GB make the
// default 5 GB, and Xcode's 5 GB with the Trash's own 1 GB bring it to 11 GB.
std::vector<ReliefSuggestion> suggestions()
{
    return {suggestion("prune-npm", {K::Prune{"npm"}}, 3 * GB),
            suggestion("docker-images", {K::DockerImages{4}}, 2 * GB),
            suggestion("trash-xcode", {K::Trash{"xcode"}}, 5 * GB),
            suggestion("empty-trash", {K::EmptyTrash{}}, GB),
            suggestion("folders", {K::Folders{{"p1", "p2"}}}, 9 * GB, true),
            suggestion("open-models", {K::OpenTarget{"models"}}, 7 * GB)};
}

// The title comes from the id, which is why row "b" is later announced as "Run Step b again". The
// category matters where Docker's note is checked, so it may stay empty elsewhere.
ReliefSheetRow row(std::string id, S status, std::optional<devdata::DevDataCategory> category = {})
{
    ReliefSheetRow r;
    r.id = id;
    r.title = "Step " + id;
    r.status = std::move(status);
    r.category = category;
    return r;
}

// A relief controller reduced to what the sheet shows, moved along by the sheet's requests the
// way the real one is: ticks stored on the first change, a run through its rows, a rerun, the
// Trash emptied.
struct ScriptedRelief {
    // Declared before the spies because they take its address while they are initialised; in
    // reverse order, they are destroyed before it.
    ReliefSheet sheet;
    // Editing this changes nothing on screen until push() hands it over.
    ReliefSheetState state;
    bool hasChosen = false;
    // A spy keeps the arguments of the signals it saw: size() counts the requests, and at(0).at(0)
    // is the first argument of the first one.
    QSignalSpy closed{&sheet, &ReliefSheet::closeRequested};
    QSignalSpy freed{&sheet, &ReliefSheet::freeRequested};
    QSignalSpy reran{&sheet, &ReliefSheet::rerunRequested};
    QSignalSpy deleted{&sheet, &ReliefSheet::deleteFromTrashConfirmed};
    QSignalSpy receipt{&sheet, &ReliefSheet::openReceiptRequested};
    QSignalSpy autopilot{&sheet, &ReliefSheet::turnOnAutopilotRequested};

    ScriptedRelief()
    {
        state.suggestions = suggestions();
        // Starts from the planner's own choice rather than a fixed list; with these suggestions
        // npm's prune and the Docker images are ticked and Xcode's entries are not.
        state.chosen = ReliefPlanner::defaultSelection(state.suggestions);
        state.storage = VolumeStorage{500 * GB, 20 * GB};
        // The sheet is both sender and context object, so the connection ends with it.
        QObject::connect(&sheet, &ReliefSheet::toggleRequested, &sheet, [this](const QString& id) {
            // The toggle applies to the selection worked out from the present suggestions and the
            // stored ticks, not to the stored ticks as they stand.
            auto chosen = P::selection(state.suggestions, state.chosen);
            const auto key = id.toStdString();
            // Erase returns how many elements went: 1 means the id was ticked and is now off, 0
            // means it wasn't there and has to be inserted.
            if (!chosen.erase(key)) chosen.insert(key);
            state.chosen = chosen;
            hasChosen = true;
            // This runs inside the sheet's own signal, so the sheet must cope with a new state
            // while it is still handling the click or key that caused it.
            push();
        });
        push();
    }
    // The sheet gets the whole state at once. Tests that change several fields push once at the
    // end, so it doesn't see a half-made mixture.
    void push() { sheet.setState(state); }
    // A finished run that moved one suggestion's `bytes` to the Trash.
    void finishHavingMoved(std::uint64_t bytes)
    {
        state.phase = ReliefSheetPhase::finished;
        // The row and the total are set separately because the headline and the Trash line go by
        // the byte totals, not by a sum over the rows. A test that changes one has to keep the
        // other in step.
        state.rows = {row("m", S{S::Moved{bytes}})};
        state.movedBytes = bytes;
        push();
    }
    // Looks for a KVText first and a QLabel second, so a check needn't know which kind a part is.
    // A missing widget gives the same empty string as an empty label; use named() to test whether
    // it is there.
    QString text(const QString& name) const
    {
        if (auto* label = named<KVText>(sheet, name)) return label->text();
        if (auto* label = named<QLabel>(sheet, name)) return label->text();
        return {};
    }
};

// A suggestion's detail names its command in backticks: the row shows it without them.
TEST(ReliefSheet, ASuggestionsCommandShowsWithoutItsMarks)
{
    ThemeScope theme;
    ReliefSheet sheet;
    ReliefSheetState state;
    auto prune = suggestion("prune-npm", {K::Prune{"npm"}}, 3 * GB);
    prune.detail = "It's a download cache; `npm cache verify` removes what nothing needs.";
    state.suggestions = {prune};
    sheet.setState(state);
    auto* detail = named<KVText>(sheet, "relief-suggestion-detail");
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->shownText(), "It's a download cache; npm cache verify removes what nothing needs.");
}

// Tab goes round the sheet in reading order, the choices before the footer, and never stops on the
// scroll area that holds them.
TEST(ReliefSheet, TabWalksTheSheetInReadingOrderWithNoBlankStop)
{
    ThemeScope theme;
    ScriptedRelief f;
    f.sheet.resize(720, 560);
    f.sheet.show();
    f.sheet.activateWindow();
    // Keyboard focus belongs to the active window. Without this wait focusWidget() could be null
    // and the key presses below would have no target.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.sheet));
    QWidget* start = QApplication::focusWidget();
    ASSERT_NE(start, nullptr);
    std::vector<QWidget*> stops;
    // The limit ends the loop when focus is trapped among other widgets and never comes back to
    // the start; the check after the loop then fails instead of the test hanging.
    for (int i = 0; i < 40; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        // Leaves before recording the start, which is added once after the loop, so it isn't
        // counted twice.
        if (QApplication::focusWidget() == start) break;
        stops.push_back(QApplication::focusWidget());
    }
    ASSERT_EQ(QApplication::focusWidget(), start) << "Tab comes round to where it began";
    stops.push_back(start);
    // The round read from its topmost stop, wherever the keyboard began.
    const auto top = [&](QWidget* stop) { return stop->mapTo(&f.sheet, QPoint(0, 0)).y(); };
    // Rotating keeps the order of the round and changes just where it begins: tops of 300, 10, 200
    // become 10, 200, 300. Sorting instead would hide a wrong Tab order.
    std::rotate(stops.begin(), std::min_element(stops.begin(), stops.end(), [&](QWidget* a, QWidget* b) { return top(a) < top(b); }), stops.end());
    std::vector<int> checkBoxes;
    std::vector<int> footer;
    for (std::size_t at = 0; at < stops.size(); ++at) {
        auto* stop = stops[at];
        EXPECT_FALSE(QAccessible::queryAccessibleInterface(stop)->text(QAccessible::Name).trimmed().isEmpty())
            << "a blank stop: " << stop->metaObject()->className();
        // Stores the place in the Tab round, not a pixel position, so the two lists can be
        // compared as order.
        if (qobject_cast<QCheckBox*>(stop)) checkBoxes.push_back(int(at));
        // A stop that begins in the last 80 pixels counts as footer; with a height of 560 that
        // means a top edge below 480.
        if (top(stop) > f.sheet.height() - 80) footer.push_back(int(at));
    }
    ASSERT_FALSE(checkBoxes.empty());
    ASSERT_FALSE(footer.empty());
    // Comparing the last tick box with the first footer stop proves the order for the whole of
    // both groups.
    EXPECT_LT(*std::max_element(checkBoxes.begin(), checkBoxes.end()), *std::min_element(footer.begin(), footer.end()))
        << "the choices come before the footer";
}

// The time left is the free space divided by the hourly rate, and six hours exactly still gets a
// line. One byte an hour less than 1e9 takes 6 GB just past 21,600 s and the line goes, so the
// limit is tested before any rounding. Half a gigabyte at 2e9 an hour is a quarter of an hour,
// hence "~15 min".
TEST(ReliefSheetPresentation, FullInLineAtItsBoundaries)
{
    const struct {
        double perHour;
        std::uint64_t available;
        std::optional<std::string> line;
    } cases[] = {
        {1e9, 6 * GB, "At this rate the disk is full in ~6 hours."}, // exactly 21,600 s
        {999'999'999, 6 * GB, std::nullopt},
        {1e9, 6 * GB + GB / 3600, std::nullopt}, // 21,601 s
        {2e9, GB / 2, "At this rate the disk is full in ~15 min."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(P::fullInLine(advisor::BurnRate{c.perHour, c.available}), c.line) << c.perHour << " " << c.available;
    // With no rate known there is no forecast at all, rather than one that says the disk never
    // fills.
    EXPECT_EQ(P::fullInLine(std::nullopt), std::nullopt);
}

TEST(ReliefSheetPresentation, HeadlinesDetailsAndNotes)
{
    EXPECT_EQ(P::headline(0, 0), "Nothing was freed");
    EXPECT_EQ(P::headline(0, 2 * GB), byteText(2 * GB) + " moved to the Trash");
    // When bytes were both freed and moved, the headline names the freed ones alone; the 2 GB
    // moved are left to the Trash line.
    EXPECT_EQ(P::headline(GB, 2 * GB), byteText(GB) + " freed");
    // The third figure is the number of failed steps. It is added after either kind of amount and
    // decides between "step" and "steps".
    EXPECT_EQ(P::headline(GB, 0, 1), byteText(GB) + " freed, 1 step failed");
    EXPECT_EQ(P::headline(0, 2 * GB, 2), byteText(2 * GB) + " moved to the Trash, 2 steps failed");
    EXPECT_FALSE(P::outcomeIsPositive(0, 0));
    // One byte is enough for a good outcome; there is no minimum size.
    EXPECT_TRUE(P::outcomeIsPositive(0, 1));

    EXPECT_EQ(P::detail(VolumeStorage{10 * GB, 4 * GB}, 61), byteText(4 * GB) + " free now · took 1 min 1 s");
    // A known duration is shown even when it comes to 0 s, while an unknown one is dropped along
    // with its separator. With neither part known the line is empty.
    EXPECT_EQ(P::detail(std::nullopt, 0.4), "took 0 s");
    EXPECT_EQ(P::detail(VolumeStorage{10 * GB, 4 * GB}, std::nullopt), byteText(4 * GB) + " free now");
    EXPECT_EQ(P::detail(std::nullopt, std::nullopt), "");

    // Steps that ended well but freed nothing are not listed as covered; they are counted together
    // in a single line.
    const std::vector<ReliefSheetRow> zero = {row("a", S{S::Done{0}}), row("b", S{S::Done{0}})};
    EXPECT_TRUE(P::coveredRows(zero).empty());
    EXPECT_EQ(P::otherStepsLine(zero), "2 other steps had nothing to free.");
    EXPECT_EQ(P::otherStepsLine({row("a", S{S::Done{0}})}), "1 other step had nothing to free.");
    // The note depends on a step having ended well, not on bytes: these two freed nothing and
    // still get it, while the skipped row below doesn't.
    EXPECT_EQ(P::runNote(zero), "Caches and build folders come back on the next install or build. Nothing in your "
                                "documents or source code was touched.");
    const std::vector<ReliefSheetRow> skipped = {row("a", S{S::Skipped{"in use"}})};
    EXPECT_EQ(P::runNote(skipped), std::nullopt);
    EXPECT_EQ(P::otherStepsLine(skipped), std::nullopt);
    // The result holds positions in the given rows, not ids or copies, so it is good only for that
    // same list.
    EXPECT_EQ(P::problemRows(skipped), std::vector<std::size_t>{0});

    // Docker's note follows a containers step that ended well, even with nothing freed, on an
    // engine that hands space back late; dockerd itself frees at once.
    const std::optional<std::string> orbStack = "OrbStack";
    EXPECT_TRUE(P::showsDockerNote({row("d", S{S::Moved{0}}, devdata::DevDataCategory::containers)}, orbStack));
    EXPECT_FALSE(P::showsDockerNote({row("d", S{S::Failed{"x"}}, devdata::DevDataCategory::containers)}, orbStack));
    EXPECT_FALSE(P::showsDockerNote({row("d", S{S::Moved{0}}, devdata::DevDataCategory::containers)}, std::nullopt));
}

TEST(ReliefSheetPresentation, RowsAndBars)
{
    EXPECT_EQ(P::problemLine(S{S::Failed{"disk busy"}}), "Didn't finish — disk busy");
    EXPECT_EQ(P::problemLine(S{S::Skipped{"in use"}}), "Skipped — in use");
    for (const auto& quiet : {S{S::Done{1}}, S{S::Moved{1}}, S{S::Waiting{}}, S{S::Running{}}})
        EXPECT_EQ(P::problemLine(quiet), std::nullopt);
    // A step done only in part keeps its reason in sight.
    EXPECT_EQ(P::problemLine(S{S::Partial{GB, false, 1, 3, "locked"}}), "2 of 3 didn't finish: locked");

    EXPECT_EQ(P::trailingFigure(row("a", S{S::Running{}})), "Working…");
    EXPECT_EQ(P::trailingFigure(row("a", S{S::Waiting{}})), std::nullopt);
    EXPECT_EQ(P::trailingFigure(row("a", S{S::Moved{GB}})), "Moved " + byteText(GB) + " to the Trash");
    // An upper bound of zero still gets a text, with the zero written in KB.
    EXPECT_EQ(P::amountText(suggestion("z", {K::Prune{"x"}}, 0, true)), "up to 0 KB");

    // After below the freed bytes: the accent part is the free space after, green is 0.
    const auto after = P::afterParts(100 * GB, 3 * GB, 5 * GB);
    // The freed 5 GB are more than the 3 GB free now. The freed part is held to what is free, 3
    // GB, and the rest is 3 - 3 = 0; a plain 3 - 5 would wrap round to a huge unsigned number. The
    // three parts still add up to the disk's 100 GB.
    EXPECT_EQ(after[0].bytes, 97 * GB);
    EXPECT_EQ(after[1].bytes, 3 * GB);
    EXPECT_EQ(after[2].bytes, 0u);
    // Free space larger than the disk gives 0 used, where 10 - 12 would wrap round.
    EXPECT_EQ(P::beforeParts(10 * GB, 12 * GB)[0].bytes, 0u);
    EXPECT_EQ(P::barAccessibleLabel("Before", P::beforeParts(10 * GB, 4 * GB), 4 * GB),
              "Before: " + byteText(6 * GB) + " used, " + byteText(4 * GB) + " free");
}

TEST(ReliefSheet, ChoosingTicksTheDefaultAndFreesWhatItSays)
{
    ThemeScope theme;
    ScriptedRelief f;
    auto* prune = named<QCheckBox>(f.sheet, "relief-tick-prune-npm");
    auto* trash = named<QCheckBox>(f.sheet, "relief-tick-trash-xcode");
    ASSERT_NE(prune, nullptr);
    ASSERT_NE(trash, nullptr);
    EXPECT_TRUE(prune->isChecked());
    EXPECT_TRUE(named<QCheckBox>(f.sheet, "relief-tick-docker-images")->isChecked());
    EXPECT_FALSE(trash->isChecked());
    // Folders need a look first, so they have no tick box and can't be part of what Free sends.
    EXPECT_EQ(named<QCheckBox>(f.sheet, "relief-tick-folders"), nullptr);
    EXPECT_NE(button(f.sheet, "relief-review"), nullptr);
    EXPECT_NE(button(f.sheet, "relief-show"), nullptr);
    EXPECT_EQ(button(f.sheet, "relief-free")->text(), QString::fromStdString("Free " + byteText(5 * GB)));
    EXPECT_EQ(f.text("relief-storage"), QString::fromStdString(byteText(20 * GB) + " free of " + byteText(500 * GB)));
    EXPECT_NE(named<QWidget>(f.sheet, "relief-drive-externaldrive"), nullptr);
    shootCare(f.sheet, {640, 720}, "relief-choosing");

    // Trash entries free nothing until the Trash is emptied too.
    click(named<QCheckBox>(f.sheet, "relief-tick-trash-xcode"));
    // Still npm's 3 GB and Docker's 2 GB: Xcode's 5 GB are ticked but would merely move.
    EXPECT_EQ(button(f.sheet, "relief-free")->text(), QString::fromStdString("Free " + byteText(5 * GB)));
    click(named<QCheckBox>(f.sheet, "relief-tick-empty-trash"));
    // Ticking the Trash counts its own 1 GB and also Xcode's entries, which now really go: 3 + 2 +
    // 5 + 1 = 11.
    EXPECT_EQ(button(f.sheet, "relief-free")->text(), QString::fromStdString("Free " + byteText(11 * GB)));

    click(button(f.sheet, "relief-free"));
    ASSERT_EQ(f.freed.size(), 1);
    auto sent = f.freed.at(0).at(0).toStringList();
    // Sorted so that the check is about which ids are sent, not their order.
    sent.sort();
    EXPECT_EQ(sent, (QStringList{"docker-images", "empty-trash", "prune-npm", "trash-xcode"}));

    // Unticking everything leaves Free disabled.
    for (const auto* id : {"prune-npm", "docker-images", "empty-trash"})
        click(named<QCheckBox>(f.sheet, QString("relief-tick-") + id));
    // The loop doesn't touch trash-xcode. With the Trash unticked its 5 GB count for nothing, so
    // there is no figure left to name and the button goes back to its plain title.
    EXPECT_EQ(button(f.sheet, "relief-free")->text(), QString("Free Space"));
    EXPECT_FALSE(button(f.sheet, "relief-free")->isEnabled());

    // Not Now and Escape close while nothing runs.
    QTest::keyClick(&f.sheet, Qt::Key_Escape);
    EXPECT_EQ(f.closed.size(), 1);
}

// The placeholder depends on two things together: no suggestions while measuring shows "looking",
// none once measuring is over shows "empty", and some while measuring shows them with "still
// measuring".
TEST(ReliefSheet, ChoosingPlaceholdersAndWarnings)
{
    ThemeScope theme;
    ScriptedRelief f;
    f.state.suggestions.clear();
    f.state.stillMeasuring = true;
    f.state.level = advisor::DiskLevel::critical;
    f.state.burnRate = advisor::BurnRate{1e9, 6 * GB};
    f.push();
    EXPECT_NE(named<QWidget>(f.sheet, "relief-looking"), nullptr);
    // The symbol's name is part of the object name, so a critical disk is recognised by the widget
    // it has.
    EXPECT_NE(named<QWidget>(f.sheet, "relief-drive-externaldrive.badge.exclamationmark"), nullptr);
    EXPECT_TRUE(shows(f.sheet, "At this rate the disk is full in ~6 hours."));
    f.state.stillMeasuring = false;
    f.push();
    EXPECT_NE(named<QWidget>(f.sheet, "relief-empty"), nullptr);
    f.state.suggestions = suggestions();
    f.state.stillMeasuring = true;
    f.push();
    EXPECT_NE(named<QWidget>(f.sheet, "relief-still-measuring"), nullptr);
}

// While choosing, a tick with Space, a suggestion that grew as measuring goes on, a new reading
// of the disk and more suggestions keep the sheet's widgets: the box the keyboard is on keeps the
// focus and a screen reader's hold on every part outside what changed stays good.
TEST(ReliefSheet, ChoosingUpdatesInPlaceUnderTheKeyboardAndAScreenReader)
{
    ScriptedRelief f;
    f.state.stillMeasuring = true;
    f.push();
    f.sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.sheet));
    // These return functions rather than pointers, so the widget is looked up at the moment of use
    // and a replaced one isn't reached through an old address.
    const auto tick = [&](const char* id) { return [&f, id]() -> QWidget* { return named<QCheckBox>(f.sheet, QString("relief-tick-") + id); }; };
    const auto row = [&](const char* id) { return [&f, id]() -> QWidget* { return named<QWidget>(f.sheet, QString("relief-suggestion-") + id); }; };
    // The cases share one sheet and one state, so their effects add up; the checks after the list
    // expect the results of all four.
    const std::vector<UpdateCase> cases{
        {"a tick with Space", tick("trash-xcode"), [&] { return &f.sheet; },
         [&] { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space); }},
        {"another suggestion grew", tick("trash-xcode"), row("trash-xcode"),
         [&] {
             f.state.suggestions[0].bytes += GB;
             f.push();
         }},
        {"a new reading of the disk", tick("docker-images"), row("docker-images"),
         [&] {
             f.state.storage = VolumeStorage{500 * GB, 30 * GB};
             f.push();
         }},
        {"measuring ends with one more", tick("trash-xcode"), row("trash-xcode"),
         [&] {
             f.state.suggestions.push_back(suggestion("prune-pip", {K::Prune{"pip"}}, GB));
             f.state.stillMeasuring = false;
             f.push();
         }},
    };
    // The helper's answer is a list of complaints, joined so that one failure shows them together;
    // an empty text means nothing was lost.
    EXPECT_EQ(whatTheUpdatesTake(cases).join("; ").toStdString(), "");
    EXPECT_TRUE(named<QCheckBox>(f.sheet, "relief-tick-trash-xcode")->isChecked()) << "the tick took";
    EXPECT_EQ(named<QWidget>(f.sheet, "relief-still-measuring"), nullptr);
    EXPECT_NE(named<QCheckBox>(f.sheet, "relief-tick-prune-pip"), nullptr);
    EXPECT_EQ(f.text("relief-storage"), QString::fromStdString(byteText(30 * GB) + " free of " + byteText(500 * GB)));
    // npm's 4 GB and Docker's 2 GB. Xcode's ticked entries wait for the Trash, and pip's prune
    // came after the ticks were stored, so its 1 GB isn't ticked.
    EXPECT_EQ(button(f.sheet, "relief-free")->text(), QString::fromStdString("Free " + byteText(6 * GB)))
        << "npm's prune grew by a gigabyte";
}

TEST(ReliefSheet, RunningRefusesEveryWayOut)
{
    ThemeScope theme;
    ScriptedRelief f;
    f.state.phase = ReliefSheetPhase::running;
    // Set apart from the phase because a single step run again is busy too, while the phase stays
    // finished.
    f.state.isBusy = true;
    f.state.freedBytes = 3 * GB;
    f.state.rows = {row("a", S{S::Done{3 * GB}}), row("b", S{S::Running{}}), row("c", S{S::Waiting{}}),
                    row("d", S{S::Waiting{}})};
    f.state.opensLast = "Docker Desktop";
    f.push();
    auto* ring = named<ReliefProgressRing>(f.sheet, "relief-progress");
    ASSERT_NE(ring, nullptr);
    // One step of four has ended, so 1 / 4; the running step adds nothing until it is over.
    EXPECT_DOUBLE_EQ(ring->fraction(), 0.25);
    EXPECT_EQ(ring->accessibleName(),
              QString::fromStdString("Clean Up progress: 1 of 4 steps done, " + byteText(3 * GB) + " freed so far"));
    // The line names the step under way, the second, whereas the ring counts the one that is done.
    EXPECT_TRUE(f.text("relief-step-line").startsWith("Step 2 of 4."));
    EXPECT_FALSE(button(f.sheet, "relief-running-done")->isEnabled());
    EXPECT_TRUE(shows(f.sheet, "Opens last"));
    shootCare(f.sheet, {640, 720}, "relief-running");

    f.sheet.show();
    QTest::keyClick(&f.sheet, Qt::Key_Escape);
    // Closing the window takes a different path from Escape, so it has to be refused separately:
    // the sheet must stay visible and send no request.
    f.sheet.close();
    EXPECT_TRUE(f.sheet.isVisible());
    EXPECT_EQ(f.closed.size(), 0);
    // hide() doesn't go through the close event, so it works even while the sheet refuses to
    // close.
    f.sheet.hide();
}

// One sheet passes through several finished states in turn. A block inherits the fields it doesn't
// set, so moving or reordering blocks changes what the later ones see.
TEST(ReliefSheet, FinishedOutcomes)
{
    ThemeScope theme;
    ScriptedRelief f;
    f.state.phase = ReliefSheetPhase::finished;
    f.state.autoPrunes = true;
    f.state.rows = {row("a", S{S::Skipped{"in use"}}), row("b", S{S::Failed{"denied"}})};
    f.push();
    // Both rows are listed as problems, but the count takes in the failed one alone; skipped isn't
    // failed.
    EXPECT_EQ(f.text("relief-headline"), QString("Nothing was freed, 1 step failed"));
    EXPECT_NE(named<QWidget>(f.sheet, "relief-outcome-warning"), nullptr);
    EXPECT_NE(named<QWidget>(f.sheet, "relief-problem-a"), nullptr);
    EXPECT_NE(named<QWidget>(f.sheet, "relief-problem-b"), nullptr);
    EXPECT_EQ(named<QWidget>(f.sheet, "relief-run-note"), nullptr);
    // Autopilot is offered only while it isn't already pruning; the offer appears below once
    // autoPrunes is false.
    EXPECT_EQ(named<QWidget>(f.sheet, "relief-turn-on-autopilot"), nullptr);

    // Skipped only: nothing failed, nothing happened.
    f.state.rows = {row("a", S{S::Skipped{"in use"}})};
    f.push();
    EXPECT_EQ(f.text("relief-headline"), QString("Nothing was freed"));
    EXPECT_NE(named<QWidget>(f.sheet, "relief-outcome-minus"), nullptr);

    // A step moved and another failed: the header says both, under a warning, not a success.
    f.state.rows = {row("m", S{S::Moved{9'200'000}}), row("b", S{S::Failed{"npm error EBUSY"}})};
    f.state.movedBytes = 9'200'000;
    f.push();
    EXPECT_EQ(f.text("relief-headline"), QString("9.2 MB moved to the Trash, 1 step failed"));
    EXPECT_NE(named<QWidget>(f.sheet, "relief-outcome-warning"), nullptr);
    EXPECT_EQ(named<QWidget>(f.sheet, "relief-outcome-checkmark"), nullptr);

    // Only moves: the Trash line offers Delete from Trash.
    f.state.rows = {row("m", S{S::Moved{2 * GB}})};
    f.state.movedBytes = 2 * GB;
    f.state.autoPrunes = false;
    f.push();
    EXPECT_EQ(f.text("relief-headline"), QString::fromStdString(byteText(2 * GB) + " moved to the Trash"));
    EXPECT_NE(named<QWidget>(f.sheet, "relief-outcome-checkmark"), nullptr);
    EXPECT_NE(named<QWidget>(f.sheet, "relief-trash-line"), nullptr);
    EXPECT_EQ(f.text("relief-run-note"),
              QString("What moved to the Trash is still there — Put Back restores it. Nothing in your documents or "
                      "source code was touched."));
    click(button(f.sheet, "relief-turn-on-autopilot"));
    EXPECT_EQ(f.autopilot.size(), 1);

    // Freed and moved: the headline names the freed bytes, the Trash line the moved ones.
    f.state.rows = {row("f", S{S::Done{GB}}, devdata::DevDataCategory::containers), row("m", S{S::Moved{2 * GB}})};
    // movedBytes keeps its 2 GB from the block before, and the Trash line checked below depends on
    // that.
    f.state.freedBytes = GB;
    f.state.availableBefore = 10 * GB;
    f.state.scannedVolume = VolumeStorage{100 * GB, 11 * GB};
    // 3659 s is 1 h, 0 min and 59 s; from an hour on the seconds are left out, so the text is "1
    // h".
    f.state.duration = 3659;
    f.state.receiptID = "cleanup:1";
    // An engine in a virtual machine hands the space back late, so the sheet says so.
    f.state.dockerEngine = "Docker Desktop";
    f.push();
    EXPECT_EQ(f.text("relief-headline"), QString::fromStdString(byteText(GB) + " freed"));
    EXPECT_EQ(f.text("relief-detail"), QString::fromStdString(byteText(11 * GB) + " free now · took 1 h"));
    EXPECT_TRUE(f.text("relief-trash-line").startsWith(QString::fromStdString(byteText(2 * GB) + " is in the Trash")));
    EXPECT_NE(named<QWidget>(f.sheet, "relief-docker-note"), nullptr);
    EXPECT_NE(named<ExpandableRow>(f.sheet, "relief-covered-f"), nullptr);
    EXPECT_NE(named<ExpandableRow>(f.sheet, "relief-covered-m"), nullptr);
    auto* bars = named<QWidget>(f.sheet, "relief-before-after");
    ASSERT_NE(bars, nullptr);
    // Used space before the run is the disk's size less what was free then: 100 - 10 = 90.
    EXPECT_EQ(named<QWidget>(*bars, "relief-bar-Before")->accessibleName(),
              QString::fromStdString("Before: " + byteText(90 * GB) + " used, " + byteText(10 * GB) + " free"));
    const auto afterBar = named<QWidget>(*bars, "relief-bar-After")->findChild<ProportionBar*>();
    ASSERT_NE(afterBar, nullptr);
    ASSERT_EQ(afterBar->parts().size(), 3u);
    // Of the 11 GB free now, 1 GB was freed by the run and is drawn as its own part; the remaining
    // 10 GB follow it.
    EXPECT_DOUBLE_EQ(afterBar->parts()[1].value, static_cast<double>(GB));
    EXPECT_DOUBLE_EQ(afterBar->parts()[2].value, static_cast<double>(10 * GB));
    EXPECT_NE(named<QWidget>(*bars, "relief-legend"), nullptr);
    shootCare(f.sheet, {640, 760}, "relief-finished");

    click(button(f.sheet, "relief-receipt"));
    ASSERT_EQ(f.receipt.size(), 1);
    EXPECT_EQ(f.receipt.at(0).at(0).toString(), QString("cleanup:1"));
}

TEST(ReliefSheet, ProblemRowsRunAgainWhileNothingElseRuns)
{
    ThemeScope theme;
    ScriptedRelief f;
    f.state.phase = ReliefSheetPhase::finished;
    f.state.rows = {row("a", S{S::Done{GB}}), row("b", S{S::Failed{"denied"}})};
    f.state.freedBytes = GB;
    f.push();
    // The search starts in row b, because the button's object name says nothing about which row it
    // belongs to.
    auto* again = named<QWidget>(f.sheet, "relief-problem-b")->findChild<KVButton*>("relief-run-again");
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->accessibleName(), QString("Run Step b again"));
    EXPECT_TRUE(shows(f.sheet, "Didn't finish — denied"));
    click(again);
    ASSERT_EQ(f.reran.size(), 1);
    EXPECT_EQ(f.reran.at(0).at(0).toString(), QString("b"));

    // While it runs again: "Running…", and no way out of the sheet.
    f.state.rows[1].status = S{S::Running{}};
    // The phase stays finished and the row stays among the problems during the rerun; isBusy alone
    // is what closes the ways out.
    f.state.isBusy = true;
    f.push();
    // Fetched again because the push may have replaced the row and its button, leaving the old
    // pointer dangling.
    again = named<QWidget>(f.sheet, "relief-problem-b")->findChild<KVButton*>("relief-run-again");
    EXPECT_EQ(again->text(), QString("Running…"));
    EXPECT_FALSE(again->isEnabled());
    EXPECT_FALSE(button(f.sheet, "relief-done")->isEnabled());
    // Return would press Done and Escape would close; both have to do nothing while a step runs.
    QTest::keyClick(&f.sheet, Qt::Key_Return);
    QTest::keyClick(&f.sheet, Qt::Key_Escape);
    EXPECT_EQ(f.closed.size(), 0);

    // It ends well: the row joins the covered ones.
    f.state.rows[1].status = S{S::Done{2 * GB}};
    f.state.isBusy = false;
    // The total is set by hand to match the rows: 1 GB from a and 2 GB from b.
    f.state.freedBytes = 3 * GB;
    f.push();
    EXPECT_EQ(named<QWidget>(f.sheet, "relief-problem-b"), nullptr);
    EXPECT_NE(named<QWidget>(f.sheet, "relief-covered-b"), nullptr);
    QTest::keyClick(&f.sheet, Qt::Key_Return);
    // The same Return that was refused while busy now closes the sheet, and the count of 1 shows
    // that the earlier keys weren't kept for later.
    EXPECT_EQ(f.closed.size(), 1);
}

// Deleting from the Trash asks in a dialog of the design, in both themes, that the keyboard
// answers: Cancel is the default, so Return alone deletes nothing; Escape neither; Tab, then
// Return on Delete, deletes.
TEST(ReliefSheet, DeleteConfirmationIsTheDesignsAndAnswersTheKeyboard)
{
    ThemeScope theme;
    ScriptedRelief f;
    f.finishHavingMoved(2 * GB);
    f.sheet.show();
    // Opens a new question each time and returns it. The pointer is good only until that question
    // is answered, so it isn't kept between steps.
    const auto ask = [&] {
        click(button(f.sheet, "relief-delete-from-trash"));
        return f.sheet.deleteConfirmation();
    };
    // The title, the message, the buttons in their order and the default button, in that order.
    const testing::AlertLooks looks{"Delete from the Trash for good?",
                                    "2 GB in the Trash will be deleted for good. This can't be undone.\n\n"
                                    "Korvane deletes the items this cleanup moved to the Trash. They can't be put back afterwards.",
                                    {"Cancel", "Delete"}, "Cancel"};
    testing::expectAlert(ask(), looks);
    testing::expectAlertFollowsTheme(f.sheet.deleteConfirmation(), theme);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(f.sheet.deleteConfirmation(), nullptr);
    EXPECT_EQ(f.deleted.size(), 0);

    // The question must be ready before a key is sent; otherwise the key could land in the sheet
    // behind it, where Escape means close.
    ASSERT_TRUE(testing::alertReady(ask()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    settle();
    EXPECT_EQ(f.sheet.deleteConfirmation(), nullptr);
    EXPECT_EQ(f.deleted.size(), 0);

    ASSERT_TRUE(testing::alertReady(ask()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Makes sure Tab reached Delete before Return is pressed, so the deletion can't be put down to
    // some other button.
    EXPECT_EQ(QApplication::focusWidget(), testing::buttonTitled(f.sheet.deleteConfirmation(), "Delete"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    settle();
    EXPECT_EQ(f.sheet.deleteConfirmation(), nullptr);
    EXPECT_EQ(f.deleted.size(), 1);
}

TEST(ReliefSheet, DeleteFromTrashAsksFirst)
{
    ThemeScope theme;
    ScriptedRelief f;
    f.finishHavingMoved(2 * GB);
    f.sheet.show();

    click(button(f.sheet, "relief-delete-from-trash"));
    auto* confirm = f.sheet.deleteConfirmation();
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(confirm->informativeText().contains("can't be undone"));
    click(confirm->findChild<QAbstractButton*>("relief-delete-confirm-cancel"));
    settle();
    EXPECT_EQ(f.deleted.size(), 0);
    EXPECT_EQ(f.sheet.deleteConfirmation(), nullptr);

    click(button(f.sheet, "relief-delete-from-trash"));
    click(f.sheet.deleteConfirmation()->findChild<QAbstractButton*>("relief-delete-confirm-delete"));
    settle();
    // ScriptedRelief doesn't act on this signal: movedBytes stays at 2 GB, so the Trash line is
    // still there for the question to be opened a third time.
    EXPECT_EQ(f.deleted.size(), 1);

    // A question still open when the Trash starts being emptied elsewhere goes away unanswered.
    click(button(f.sheet, "relief-delete-from-trash"));
    ASSERT_NE(f.sheet.deleteConfirmation(), nullptr);
    f.state.isEmptyingTrash = true;
    f.push();
    settle();
    EXPECT_EQ(f.sheet.deleteConfirmation(), nullptr);
    // Still the one from before: a question that is withdrawn must not count as a yes.
    EXPECT_EQ(f.deleted.size(), 1);
    EXPECT_FALSE(button(f.sheet, "relief-delete-from-trash")->isEnabled());

    // The Trash emptied: the line goes, the headline follows the freed bytes.
    f.state.isEmptyingTrash = false;
    // The row keeps its Moved status; the total going to 0 is enough to remove the Trash line, and
    // the 2 GB now count as freed.
    f.state.movedBytes = 0;
    f.state.freedBytes = 2 * GB;
    f.push();
    EXPECT_EQ(named<QWidget>(f.sheet, "relief-trash-line"), nullptr);
    EXPECT_EQ(f.text("relief-headline"), QString::fromStdString(byteText(2 * GB) + " freed"));
    f.sheet.hide();
}


// Over the smallest window the sheet stays within the window less its margins, its suggestions
// scrolling inside while Not Now and the Free button stay in view.
TEST(ReliefSheet, FitsTheSmallestWindowWithItsFooterInView)
{
    ThemeScope theme;
    QMainWindow window;
    window.setCentralWidget(new QWidget());
    window.resize(920, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    // Declared after the window that is its parent, so it is destroyed first. The other way round
    // the window would try to delete a child that lives on the stack.
    ReliefSheet sheet(&window);
    ReliefSheetState state;
    state.suggestions = suggestions();
    state.chosen = ReliefPlanner::defaultSelection(state.suggestions);
    sheet.setState(state);
    sheet.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));
    // The margin is taken twice, for above and below the sheet.
    EXPECT_LE(sheet.height(), window.height() - 2 * kvSheetMargin);
    for (const char* name : {"relief-not-now", "relief-free"}) {
        auto* button = named<QWidget>(sheet, name);
        ASSERT_TRUE(button && button->isVisible()) << name;
        // A visible widget can still be cut off by the sheet's edge, so the button's whole
        // rectangle, in the sheet's coordinates, has to lie inside.
        EXPECT_TRUE(sheet.rect().contains(QRect(button->mapTo(&sheet, QPoint(0, 0)), button->size()))) << name;
    }
    // Only the window changes here; the sheet has to follow it without a new state. The height is
    // waited for rather than read at once, and it stops at 720 though the window is 900 tall.
    window.resize(920, 900);
    ASSERT_TRUE(waitUntil([&] { return sheet.height() == 720; })) << "a tall window gives it its designed height";
    sheet.hide();
}

} // namespace
} // namespace korvane::desktop
