/*
 * Drives the clean sheet, the dialog around it and the live log with real sessions that spawn
 * short commands, and checks what the widgets then show. One plan goes to both a session and a
 * sheet, and attach joins them: state and log changes flow from the session to the sheet, and a
 * run request flows back. The fixture points HOME and the XDG folders at temporary ones before a
 * session exists and owns the history the sessions use. Work that finishes later is awaited with
 * waitUntil, because the checks depend on the event loop turning.
 */
#include "DesignTesting.hpp"
#include "Support/FixedProcesses.hpp"
#include "DevData/DevDataFixtures.hpp"
#include "Support/ManualTime.hpp"
#include "Support/ToolFloods.hpp"

#include "Controllers/DevDataCleaningSession.hpp"
#include "Controllers/HistoryStore.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVLiveLog.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVSheetFit.hpp"
#include "Views/DeveloperData/DevDataCleanDialog.hpp"
#include "Views/DesignSystem/KVSymbolView.hpp"
#include "Views/DeveloperData/DevDataCleanSheet.hpp"
#include "Views/DeveloperData/DevDataWidgets.hpp"

#include "korvane/devdata/ToolCommandRunner.hpp"
#include "korvane/platform/PrivateFolder.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <QClipboard>
#include <QGuiApplication>
#include <QMainWindow>
#include <QPlainTextEdit>
#include <QPointer>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QElapsedTimer>
#include <fstream>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using devdata::DevDataCleaner;
using devdata::InUseGuard;
using devdata::RunningProcess;
using devdata::ToolCommand;
using korvane::testing::ScopedEnvironment;
using korvane::testing::TemporaryFolder;
using State = DevDataCleaningState;
using testing::waitUntil;

using testing::guardOver;

// Builds a plan whose guard name is npm, so a guard that sees npm running blocks it. The figures
// are what the commands report as freed: 300 and 400 for two commands end as "Freed 700 bytes".
// The estimate stays 0 whatever the figures are, hence the "Up to 0 KB" line in review.
DevDataCleaningPlan commandPlan(std::vector<ToolCommand> commands, std::vector<std::uint64_t> figures)
{
    DevDataCleaningPlan plan;
    plan.receiptID = "npm";
    plan.name = "npm cache";
    plan.title = "Clean npm cache";
    plan.commands = std::move(commands);
    plan.estimatedBytes = 0;
    plan.whySafe = "npm downloads packages again.";
    plan.untouched = {"Your projects", "Your settings"};
    plan.restore = "Run npm install.";
    plan.guardNames = {"npm"};
    plan.freed = DevDataCleaner::FreedMeasure::perCommand(std::move(figures));
    return plan;
}

// Searches the whole tree below root by type and object name. A missing widget is recorded as a
// failure under its name. Tests that expect a widget to be absent call findChild themselves, since
// this helper would fail them.
template <typename T>
T* child(QWidget& root, const char* name)
{
    auto* found = root.findChild<T*>(name);
    EXPECT_TRUE(found) << name;
    return found;
}

// The sheet fed from a session and its Run sent to it, as the window feeds it from the feature's session.
void attach(DevDataCleanSheet& sheet, DevDataCleaningSession& session)
{
    // The guarded pointer turns null when the session is destroyed, so a late call does nothing.
    // The log goes in before the state, so the sheet already holds the session's text when it
    // changes to a new state.
    auto follow = [&sheet, s = QPointer<DevDataCleaningSession>(&session)] {
        if (!s) return;
        sheet.setLog(s->log());
        sheet.setState(s->state());
    };
    // The sheet is the context object here, so the connection ends with it and the captured
    // reference is not used after the sheet is gone.
    QObject::connect(&session, &DevDataCleaningSession::stateChanged, &sheet, follow);
    QObject::connect(&session, &DevDataCleaningSession::logChanged, &sheet,
                     [&sheet, s = QPointer<DevDataCleaningSession>(&session)] {
                         if (s) sheet.setLog(s->log());
                     });
    QObject::connect(&sheet, &DevDataCleanSheet::runRequested, &session, [s = QPointer<DevDataCleaningSession>(&session)] {
        if (s) s->run();
    });
    // Signals tell of changes alone, so the state the session starts in, such as a blocked review,
    // has to be pushed once by hand.
    follow();
}

// Member order matters: the folders are built before the environment variables that hold their
// paths, and members are destroyed in reverse, so the variables' guards go before the folders do.
class DevDataCleanSheetTest : public ::testing::Test {
protected:
    TemporaryFolder root;
    TemporaryFolder runtime{korvane::testing::testProgramFolder()};
    ScopedEnvironment runtimeDir{"XDG_RUNTIME_DIR", runtime.path().string()};
    ScopedEnvironment home{"HOME", (root.path() / "home").string()};
    ScopedEnvironment dataHome{"XDG_DATA_HOME", (root.path() / "home/.local/share").string()};
    std::unique_ptr<HistoryStore> history;

    void SetUp() override
    {
        // Checks that a private folder can be made under the runtime folder. Where it can't, the
        // test is skipped with the reason and its body doesn't run.
        if (auto probe = platform::makePrivateFolder((runtime.path() / "probe").string()); !probe.path)
            GTEST_SKIP() << "the build folder is not private here: " << probe.error;
        fs::create_directories(root.path() / "home/.local/share");
        history = std::make_unique<HistoryStore>(nullptr, HistoryStore::Opener{}, false);
        testing::useDesignFonts();
    }

    // No event loop runs between tests, so objects released with deleteLater are destroyed here
    // instead of lingering into the next test.
    void TearDown() override { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    // The same guard decides twice: up front for the reason the review state shows, and again
    // inside the cleaner when the session runs. The default guard is given no names, so it blocks
    // nothing.
    std::unique_ptr<DevDataCleaningSession> make(DevDataCleaningPlan plan, InUseGuard guard = guardOver())
    {
        DevDataCleaningSession::Environment environment;
        // The guard and the stop test are captured by value, because the cleaner is made and used
        // after this function has returned.
        environment.makeCleaner = [guard](DevDataCleaningSession::StopTest isStopped) {
            auto run = [isStopped](const ToolCommand& command, const devdata::OutputSink& sink) {
                return devdata::ToolCommandRunner::runBlocking(command, "/usr/bin:/bin", 60, 1 << 20, sink,
                                                               std::chrono::milliseconds(500), isStopped);
            };
            return DevDataCleaner(guard, run);
        };
        // The session gets a plain pointer, so the history has to outlive it. It does: the fixture
        // owns the history, while the sessions are locals of the test body.
        environment.history = history.get();
        // Computed before the plan is moved away. Within the constructor call the order of
        // evaluation would not be fixed, and the reason could be read from an emptied plan.
        auto reason = DevDataCleaningSession::blockingReason(guard, plan);
        return std::make_unique<DevDataCleaningSession>(std::move(plan), reason, environment);
    }
};

// Open over the window, the clean dialog stays within it less the sheets' margins and follows it
// as it is resized: its designed height while there is room, shorter again when the window is.
TEST(DevDataCleanDialog, FollowsTheWindowAsItIsResized)
{
    testing::useDesignFonts();
    QMainWindow window;
    window.setCentralWidget(new QWidget());
    window.resize(920, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    DevDataCleanDialog dialog("npm", commandPlan({}, {}), State{State::Review{}}, {}, &window);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    // A window 600 high has no room for the designed 640, so the margins above and below set the
    // limit.
    EXPECT_LE(dialog.height(), window.height() - 2 * kvSheetMargin);
    EXPECT_EQ(dialog.width(), 600);

    // With 900 there is room for 640, and the dialog has to stop there instead of filling the
    // window. The new size arrives through events, so the height is waited for.
    window.resize(920, 900);
    EXPECT_TRUE(waitUntil([&] { return dialog.height() == 640; })) << "at " << dialog.height();
    window.resize(920, 600);
    EXPECT_TRUE(waitUntil([&] { return dialog.height() <= window.height() - 2 * kvSheetMargin; })) << "at " << dialog.height();
    EXPECT_EQ(dialog.width(), 600);
}

// Takes one plan through two sessions. The first is blocked and stays in review; the second goes
// from review to running to finished, and the sheet's keys, buttons and log are checked at each
// stage.
TEST_F(DevDataCleanSheetTest, BlockedThenRunningWithTheLogThenFinished)
{
    // The log also holds the command line itself, as the failed run's "$ false" shows. Writing the
    // word as sec""ond keeps "second" out of that line, so finding it would mean the shell had
    // printed it. The sleep leaves time to check the sheet while the run goes on.
    const auto plan = commandPlan({{"sh", {"-c", "echo '<b>first</b>'; sleep 3; echo sec\"\"ond"}}, {"true", {}}}, {300, 400});
    auto blocked = make(plan, guardOver({"npm"}));
    DevDataCleanSheet sheet(plan);
    attach(sheet, *blocked);
    sheet.show();
    int dismissed = 0;
    int checks = 0;
    QObject::connect(&sheet, &DevDataCleanSheet::dismissRequested, [&] { ++dismissed; });
    QObject::connect(&sheet, &DevDataCleanSheet::checkAgainRequested, [&] { ++checks; });

    // Blocked: the guard's reason, Check Again, and a run button that Return cannot press.
    EXPECT_EQ(child<KVText>(sheet, "devdata-clean-estimate")->text(),
              "Up to 0 KB could come back — what the tool keeps stays.");
    EXPECT_EQ(child<QWidget>(sheet, "devdata-clean-guard")->findChild<KVText*>()->text().toStdString(),
              *std::get<State::Review>(blocked->state().value).blockingReason);
    auto* run = child<KVButton>(sheet, "devdata-clean-run");
    EXPECT_EQ(run->text(), "Run 2 Commands");
    EXPECT_FALSE(run->isEnabled());
    QTest::keyClick(&sheet, Qt::Key_Return);
    // Compares the whole state with a freshly built review state, reason included, so Return has
    // neither started the run nor changed the reason.
    EXPECT_EQ(blocked->state(), (State{State::Review{*DevDataCleaningSession::blockingReason(guardOver({"npm"}), plan)}}));
    // The sheet just announces the request. attach doesn't connect this signal, so the session
    // stays as it was.
    QTest::mouseClick(child<KVButton>(sheet, "devdata-clean-check-again"), Qt::LeftButton);
    EXPECT_EQ(checks, 1);
    QTest::keyClick(&sheet, Qt::Key_Escape);
    EXPECT_EQ(dismissed, 1);

    // The copy of a command is the whole line, quoted for a shell.
    auto commands = sheet.findChildren<CommandRow*>();
    ASSERT_EQ(commands.size(), 2);
    QTest::mouseClick(commands[0]->copyButton(), Qt::LeftButton);
    // Inside single quotes nothing is special but the quote itself, so each one becomes '\'':
    // close, an escaped quote, open again. The double quotes pass through unchanged.
    EXPECT_EQ(QGuiApplication::clipboard()->text(), "sh -c 'echo '\\''<b>first</b>'\\''; sleep 3; echo sec\"\"ond'");

    // Nothing runs now: the same plan in a session the guard lets through.
    auto session = make(plan);
    DevDataCleanSheet live(plan);
    attach(live, *session);
    live.resize(600, 500);
    live.show();
    EXPECT_TRUE(child<KVButton>(live, "devdata-clean-run")->isEnabled());
    EXPECT_EQ(live.findChild<KVButton*>("devdata-clean-check-again"), nullptr);
    EXPECT_EQ(child<QWidget>(live, "devdata-clean-guard")->findChild<KVText*>()->text(),
              "Nothing that uses it is running right now.");
    // The run button is enabled now, so the same key that did nothing on the blocked sheet starts
    // the run, and the state is already running when the key event returns.
    QTest::keyClick(&live, Qt::Key_Return);
    EXPECT_TRUE(session->state().isRunning());
    EXPECT_FALSE(live.isDismissable());
    EXPECT_TRUE(live.findChild<QWidget*>("devdata-clean-running"));
    EXPECT_EQ(child<KVText>(live, "devdata-clean-running-line")->text(), "Cleaning npm cache…");
    // Without a default button, a second Return during the run has nothing to press.
    EXPECT_EQ(live.defaultButton(), nullptr);

    // The log streams in as plain text while the run goes on.
    ASSERT_TRUE(waitUntil([&] { return live.logView()->toPlainText().contains("<b>first</b>"); }, 20'000));
    EXPECT_TRUE(session->state().isRunning());
    // The shell is still asleep between its two echoes, so the first line was shown during the
    // command and not handed over at its end.
    EXPECT_FALSE(live.logView()->toPlainText().contains("second"));
    // The view follows the tail: new text leaves it scrolled to the bottom.
    EXPECT_EQ(live.logView()->verticalScrollBar()->value(), live.logView()->verticalScrollBar()->maximum());
    // Escape dismissed the sheet in review. During a run it must leave the session running.
    QTest::keyClick(&live, Qt::Key_Escape);
    EXPECT_TRUE(session->state().isRunning());

    ASSERT_TRUE(waitUntil([&] { return session->state().isFinal(); }, 30'000));
    // Lets whatever is still queued for the sheet be delivered before its widgets are read.
    QCoreApplication::processEvents();
    EXPECT_TRUE(live.isDismissable());
    EXPECT_EQ(child<KVText>(live, "devdata-clean-headline")->text(), "Freed 700 bytes");
    EXPECT_EQ(live.logView()->toPlainText(), session->log());
    auto* showLog = child<QToolButton>(live, "devdata-clean-show-log");
    // After a success the log is folded away until its button is clicked, yet it already holds the
    // full text. Visibility is asked relative to the sheet, so it doesn't depend on the window
    // itself.
    EXPECT_FALSE(live.logView()->isVisibleTo(&live));
    showLog->click();
    EXPECT_TRUE(live.logView()->isVisibleTo(&live));
    int closed = 0;
    QObject::connect(&live, &DevDataCleanSheet::dismissRequested, [&] { ++closed; });
    // The same key has a third meaning once the run is over: it closes the sheet.
    QTest::keyClick(&live, Qt::Key_Return);
    EXPECT_EQ(closed, 1);
}

TEST_F(DevDataCleanSheetTest, AFailedRunShowsItsReasonOverTheLog)
{
    // The command prints nothing and exits with 1, so the log is just the echoed command line and
    // the reason has to come from the exit code.
    const auto plan = commandPlan({{"false", {}}}, {500});
    auto session = make(plan);
    DevDataCleanSheet sheet(plan);
    attach(sheet, *session);
    sheet.show();
    EXPECT_EQ(child<KVButton>(sheet, "devdata-clean-run")->text(), "Run false");
    QTest::mouseClick(child<KVButton>(sheet, "devdata-clean-run"), Qt::LeftButton);
    ASSERT_TRUE(waitUntil([&] { return session->state().isFinal(); }, 30'000));
    QCoreApplication::processEvents();
    ASSERT_TRUE(sheet.findChild<QWidget*>("devdata-clean-failed"));
    EXPECT_EQ(child<QWidget>(sheet, "devdata-clean-reason")->accessibleName(), "It stopped with exit code 1.");
    // Unlike after a success, the log is open without a click.
    EXPECT_TRUE(sheet.logView()->isVisibleTo(&sheet));
    EXPECT_EQ(sheet.logView()->toPlainText(), "$ false\n");
    EXPECT_EQ(child<KVButton>(sheet, "devdata-clean-close")->text(), "Close");
}

// No session takes part: states and logs are set directly, which reaches combinations a real run
// would rarely give.
TEST(DevDataCleanSheet, FakeStatesOfATrashPlan)
{
    testing::useDesignFonts();
    DevDataCleaningPlan plan;
    plan.name = "Downloads";
    plan.title = "Move 13 items of Downloads to the Trash";
    // The list shows 12 entries, so 13 is the smallest count that brings up the "and 1 more" line.
    for (int i = 0; i < 13; ++i) plan.trashItems.push_back(testing::item("/home/u/dl/f" + std::to_string(i), 0));
    DevDataCleanSheet sheet(plan);
    sheet.show();
    EXPECT_EQ(child<KVButton>(sheet, "devdata-clean-run")->text(), "Move to Trash");
    EXPECT_EQ(child<KVText>(sheet, "devdata-clean-more")->text(), "and 1 more");
    EXPECT_EQ(child<QWidget>(sheet, "devdata-clean-consequence")->accessibleName(), "Goes to the Trash, with Put Back.");

    // The log keeps following, and an empty one shows the placeholder.
    EXPECT_EQ(sheet.logView()->placeholderText(), "The tool's output appears here.");
    sheet.setState(State{State::Running{}});
    sheet.setLog("one\n");
    sheet.setLog("one\ntwo\n");
    EXPECT_EQ(sheet.logView()->toPlainText(), "one\ntwo\n");
    // A log trimmed at the front is shown as it now is.
    sheet.setLog("two\nthree\n");
    EXPECT_EQ(sheet.logView()->toPlainText(), "two\nthree\n");

    // Entries estimated at 0 bytes that moved are reported as moved.
    sheet.setState(State{State::Finished{0, std::nullopt}});
    EXPECT_EQ(child<KVText>(sheet, "devdata-clean-headline")->text(), "Moved to the Trash");
    EXPECT_EQ(child<KVSymbolView>(sheet, "devdata-clean-mark")->systemImage(), "checkmark.circle.fill");
    EXPECT_EQ(sheet.findChild<QWidget*>("devdata-clean-problem"), nullptr);

    // Some moved and some didn't: the header is a warning and says so, over the reason.
    sheet.setState(State{State::Finished{9'200'000, std::string("Some items were skipped.")}});
    EXPECT_EQ(child<KVText>(sheet, "devdata-clean-headline")->text(), "Moved 9.2 MB, not all of it");
    EXPECT_EQ(child<KVSymbolView>(sheet, "devdata-clean-mark")->systemImage(), "exclamationmark.triangle.fill");
    EXPECT_EQ(child<QWidget>(sheet, "devdata-clean-problem")->accessibleName(), "Some items were skipped.");
}

// Lines too long to read are cut for display, also as they grow across updates; the log keeps
// them whole.
TEST(KVLiveLog, CutsLongLinesForDisplayAsTheyGrow)
{
    // A line of exactly the limit, the longest that is still shown without an ellipsis.
    const QString x1000(KVLiveLog::lineLimit, 'x');
    struct Step {
        QString log;
        QString shown;
    };
    // The steps share one view, and each holds the whole log so far. In the fourth, the cut line
    // grows further: no second ellipsis may appear, and the line after it must still show. In the
    // last, each emoji takes two UTF-16 units, so 500 of them fill 1,000 units and the cut falls
    // between two characters.
    const std::vector<Step> steps = {
        {"short\n", "short\n"},
        {"short\n" + x1000, "short\n" + x1000},
        {"short\n" + x1000 + "yz", "short\n" + x1000 + u'\u2026'},
        {"short\n" + x1000 + "yz" + x1000 + "\nnext", "short\n" + x1000 + u'\u2026' + "\nnext"},
        // Cut at its front: shown afresh.
        {x1000 + "\nnext\n", x1000 + "\nnext\n"},
        {x1000 + "\nnext\n" + QString::fromUtf8("\U0001F600").repeated(600),
         x1000 + "\nnext\n" + QString::fromUtf8("\U0001F600").repeated(500) + u'\u2026'},
    };
    QPlainTextEdit view;
    KVLiveLog live(&view);
    for (const auto& step : steps) {
        live.setText(step.log);
        // Text is laid out in later turns of the event loop. A step that never catches up ends the
        // test, since the following steps build on its text.
        ASSERT_TRUE(waitUntil([&] { return live.isCaughtUp(); })) << "the view to catch up";
        EXPECT_EQ(view.toPlainText(), step.shown) << step.log.right(20).toStdString();
    }

    // A log far longer than one turn shows is laid out over several, in order.
    QString many;
    for (int line = 0; line < 20'000; ++line) many += QString::number(line) + '\n';
    live.setText(many);
    // Right after setText some of the work must still be pending, which shows that it isn't all
    // done in one call.
    EXPECT_FALSE(live.isCaughtUp());
    ASSERT_TRUE(waitUntil([&] { return live.isCaughtUp(); })) << "the view to catch up";
    // The view may hold just the tail of a long log, so equality isn't asked for. What it holds
    // must be an unbroken end of the log, up to the last line.
    EXPECT_TRUE(many.endsWith(view.toPlainText()));
    EXPECT_TRUE(view.toPlainText().endsWith("19999\n"));
}

// However a tool floods the live log, the window keeps answering: the longest wait between two
// turns of the event loop stays far under the seconds a whole-log layout takes. A wait counts what
// the main thread worked or was blocked, not what it stood in line behind a busy machine's others.
TEST_F(DevDataCleanSheetTest, AFloodingToolNeverStallsTheWindow)
{
    for (const auto& flood : testing::toolFloods) {
        SCOPED_TRACE(flood.name);
        const auto plan = commandPlan({{"sh", {"-c", flood.script}}}, {0});
        auto session = make(plan);
        DevDataCleanSheet sheet(plan);
        attach(sheet, *session);
        sheet.resize(600, 500);
        sheet.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&sheet));

        testing::StallMeter meter;
        session->run();
        ASSERT_TRUE(session->state().isRunning());
        // Started after run(), so the cost of launching the tool isn't part of the measured
        // stalls.
        meter.start();
        ASSERT_TRUE(waitUntil([&] { return session->state().isFinal(); }, 120'000)) << "the flood to end";
        // What the log kept reaches the view too, in turns.
        ASSERT_TRUE(waitUntil([&] { return sheet.isLogShown(); }, 30'000)) << "the log to be shown whole";
        meter.stop();
        std::printf("%s: longest stall %lld ms\n", flood.name, meter.longestMs());
        EXPECT_LT(meter.longestMs(), 250) << "ms between two turns of the event loop";
        // The string needs a name of its own: the views made by the split below point into it.
        const QString shown = sheet.logView()->toPlainText();
        EXPECT_FALSE(shown.isEmpty());
        // The ellipsis makes a cut line slightly longer than the limit, so the bound leaves room
        // for it.
        for (const auto line : QStringView(shown).split(u'\n'))
            ASSERT_LE(line.size(), KVLiveLog::lineLimit + 2) << "a line is cut for display";
    }
}

} // namespace
} // namespace korvane::desktop
