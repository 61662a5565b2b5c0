// The cleanup road in a window over the real model, in a home of the test's own (real Git, the
// real scanner, Trash and history): review sheet, confirm, results, toast, Put Back and Undo.
#include "App/AppModel.hpp"
#include "Controllers/ReliefController.hpp"
#include "Cleanup/CleanupWorkspace.hpp"
#include "ReviewViews/ViewTesting.hpp"
#include "Support/FakeWakeSource.hpp"
#include "Support/FullHistory.hpp"
#include "Support/QuietModel.hpp"
#include "Support/ScanWaiter.hpp"
#include "Support/NoLoginItem.hpp"
#include "Support/RecordingRevealer.hpp"
#include "Support/RoomyDisk.hpp"

#include "Views/Activity/ActivityView.hpp"
#include "Views/Activity/ReceiptInspector.hpp"
#include "Views/Activity/ReceiptList.hpp"
#include "Views/Cleanup/CleanupResultsView.hpp"
#include "Views/Cleanup/CleanupBinding.hpp"
#include "Views/Cleanup/ReviewCleanupView.hpp"
#include "Views/Cleanup/ReviewForm.hpp"
#include "Views/Cleanup/ToastOverlay.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/Shell/Screens.hpp"

#include "korvane/safety/SafetyPolicy.hpp"

#include <QAbstractButton>
#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QMainWindow>
#include <QMenu>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QUndoStack>

namespace korvane::desktop {
namespace {

using namespace desktop::testing;
using records::CleanupStatus;
using records::FileURL;

class CleanupRoadTest : public CleanupWorkspace {
protected:
    void SetUp() override
    {
        CleanupWorkspace::SetUp();
        auto environment = korvane::desktop::testing::quietModelEnvironment(home().string(), &pool);
        environment.revealer = std::make_shared<RecordingRevealer>();
        model = std::make_unique<AppModel>(std::move(environment));
        scans = std::make_unique<ScanWaiter>(model->scanController());

        window = std::make_unique<QMainWindow>();
        window->resize(1100, 760);
        pages = new QStackedWidget(window.get());
        window->setCentralWidget(pages);
        activity = static_cast<ActivityView*>(makeActivityScreen(model->navigation(), model->workspaceFeature(), model->cleanupFeature(), clock, pages));
        pages->addWidget(activity);
        // The sheet's clock stands before every plan's expiry, so its confirm runs the review; the
        // executor's own clock still finds a plan made stale below expired.
        binding = installCleanupBinding(model->cleanupFeature(), model->feedback(), model->workspaceFeature(), *window,
                                        clock, timers, [this] { model->reliefFeature().openRelief(); });
        window->show();
    }

    void TearDown() override
    {
        if (model) waitUntil([&] { return !model->scanController().isScanning() && !model->cleanupFeature().isPuttingBack(); }, 30'000);
        window.reset();
        settle();
        model.reset();
        pool.waitForDone();
    }

    void scanned() { ASSERT_TRUE(scans->next()) << "a scan begun since the last one ended"; }

    records::ProjectRecord scannedProject(const fs::path& path)
    {
        for (const auto& project : model->scanController().projects())
            if (project.path.path() == path.string()) return project;
        ADD_FAILURE() << "not scanned: " << path;
        return {};
    }

    static safety::CleanupPlan planOf(const records::ProjectRecord& project)
    {
        return safety::SafetyPolicy(project.path, {}).makePlan(project, project.generatedPaths, records::CleanupMode::trash);
    }

    // Opens the review sheet as the controller's prepared event does.
    void prepare(const CleanupReview& review)
    {
        model->cleanup().setCurrentReview(review);
        CleanupController::Event event;
        event.kind = CleanupController::Event::Kind::prepared;
        event.result = CleanupPlanBuildResult{review.items, {}, {}};
        model->cleanupFeature().handle(event);
    }

    ReviewCleanupView* sheet() const { return binding->dialog() ? binding->dialog()->sheet() : nullptr; }

    // Scans the code folder, then confirms a review of the worktree's folders in its sheet and
    // waits for the moved toast and the rescan after it.
    void confirmWorktreeCleanup()
    {
        model->scanFeature().addLocations({FileURL::directory(tree.path("home/code"))});
        scanned();
        auto feature = scannedProject(worktree());
        prepare(CleanupReview{{{feature, planOf(feature)}}});
        ASSERT_TRUE(sheet());
        sheet()->form()->confirmButton()->click();
        ASSERT_TRUE(waitUntil([&] { return !model->cleanupFeature().cleanupSheet() && model->feedback().toast() &&
                                           !model->cleanup().isExecuting() && !model->cleanupFeature().isPuttingBack(); },
                              60'000));
        scanned();
    }

    // Saved for a person to look at when KORVANE_REVIEW_SHOTS names a folder.
    static void keep(QWidget& widget, const QString& name)
    {
        const QString folder = qEnvironmentVariable("KORVANE_REVIEW_SHOTS");
        if (folder.isEmpty()) return;
        (void)QTest::qWaitForWindowExposed(widget.window());
        (void)waitUntilStill(*widget.window());
        QDir().mkpath(folder);
        widget.grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
        // The whole screen too, where there is one: the sheet over its window.
        if (QGuiApplication::platformName() == QLatin1String("xcb"))
            QGuiApplication::primaryScreen()->grabWindow(0).save(folder + QLatin1Char('/') + name +
                                                                 QStringLiteral("-screen.png"));
    }

    QThreadPool pool;
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualTimerFactory> timers = std::make_shared<ManualTimerFactory>(clock);
    korvane::testing::ScopedEnvironment configVariable{"XDG_CONFIG_HOME", tree.path("home/.config")};
    korvane::testing::ScopedEnvironment cacheVariable{"XDG_CACHE_HOME", tree.path("home/.cache")};
    std::unique_ptr<AppModel> model;
    std::unique_ptr<ScanWaiter> scans;
    std::unique_ptr<QMainWindow> window;
    QStackedWidget* pages = nullptr;
    ActivityView* activity = nullptr;
    CleanupBinding* binding = nullptr;
};

TEST_F(CleanupRoadTest, ReviewConfirmResultsToastPutBackAndUndo)
{
    useDesignFonts();
    model->scanFeature().addLocations({FileURL::directory(tree.path("home/code"))});
    scanned();
    const auto feature = scannedProject(worktree());
    const auto main = scannedProject(checkout());
    const auto featureBefore = contentsOf(worktree());
    auto stale = planOf(main);
    ASSERT_FALSE(stale.candidates.empty());
    stale.createdAt = stale.createdAt.addingTimeInterval(-601);

    // The review opens as a window-modal sheet over the window.
    prepare(CleanupReview{{{main, stale}, {feature, planOf(feature)}}});
    ASSERT_TRUE(sheet());
    auto* dialog = binding->dialog();
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->windowModality(), Qt::WindowModal);
    EXPECT_EQ(dialog->parentWidget(), window.get());
    EXPECT_FALSE(sheet()->showsResults());
    auto* confirm = sheet()->form()->confirmButton();
    EXPECT_TRUE(confirm->isEnabled());
    EXPECT_TRUE(confirm->text().startsWith("Move ")) << confirm->text().toStdString();
    keep(*dialog, "review-sheet");

    // Confirmed: moving at once; Escape, the sheet's close and the window's close do nothing.
    confirm->click();
    EXPECT_TRUE(sheet()->isExecuting());
    EXPECT_FALSE(sheet()->form()->cancelButton()->isEnabled());
    ASSERT_TRUE(waitUntil([&] { return model->cleanup().isExecuting(); }, 5'000));
    QTest::keyClick(dialog, Qt::Key_Escape);
    dialog->close();
    dialog->reject();
    window->close();
    settle();
    EXPECT_EQ(binding->dialog(), dialog);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(model->cleanupFeature().cleanupSheet());

    // The stale plan needs attention: the same sheet turns into the results.
    ASSERT_TRUE(waitUntil([&] { return sheet() && sheet()->showsResults() && !sheet()->isExecuting(); }, 60'000));
    EXPECT_EQ(binding->dialog(), dialog);
    EXPECT_FALSE(model->feedback().toast()) << "no toast while the results show";
    auto* close = sheet()->resultsView()->closeButton();
    EXPECT_TRUE(close->isEnabled());
    EXPECT_TRUE(sheet()->resultsView()->reviewAgainButton()->isEnabled()) << "the stale project can be reviewed again";
    keep(*dialog, "results-sheet");
    scanned();
    EXPECT_FALSE(contentsOf(worktree()) == featureBefore);

    // Close: the sheet goes and the moved toast comes over the page with Put Back and Undo.
    close->click();
    settle();
    EXPECT_FALSE(model->cleanupFeature().cleanupSheet());
    EXPECT_FALSE(binding->dialog());
    ASSERT_TRUE(model->feedback().toast());
    auto* card = binding->overlay()->card();
    ASSERT_TRUE(card);
    EXPECT_TRUE(card->isVisible());
    ASSERT_TRUE(card->putBackButton());
    EXPECT_TRUE(card->putBackButton()->isEnabled());
    EXPECT_EQ(binding->overlay()->parentWidget(), pages);
    EXPECT_EQ(binding->overlay()->geometry().bottom(), pages->rect().bottom());
    // Only the card takes the pointer: the strip beside it leaves the page usable.
    const QRegion mask = binding->overlay()->mask();
    EXPECT_TRUE(mask.contains(card->geometry().center()));
    EXPECT_FALSE(mask.contains(QPoint(4, binding->overlay()->height() / 2)));
    EXPECT_EQ(binding->undoAction()->text(), "Undo Move to Trash");
    EXPECT_TRUE(binding->undoAction()->isEnabled());

    // The Activity page lists the run's receipts; a row click selects it in the model and the inspector.
    const auto receipts = model->history().receipts();
    const auto moved = std::find_if(receipts.begin(), receipts.end(),
                                    [&](const auto& receipt) { return receipt.projectID == feature.id; });
    ASSERT_NE(moved, receipts.end());
    const QModelIndex row = activity->listModel()->indexOf(moved->id);
    ASSERT_TRUE(row.isValid());
    QTest::mouseClick(activity->list()->viewport(), Qt::LeftButton, {}, activity->list()->visualRect(row).center());
    EXPECT_EQ(model->navigation().activitySelection(), moved->id);
    EXPECT_EQ(activity->inspector()->shownID(), moved->id);
    keep(*window, "activity-with-toast");

    // Put Back from the toast: the folders come back, the receipt is reverted, and the undo of
    // that move is spent, so Ctrl+Z has nothing left to do.
    QSignalSpy putting(&model->cleanupFeature(), &CleanupFeature::isPuttingBackChanged);
    card->putBackButton()->click();
    EXPECT_TRUE(model->cleanupFeature().isPuttingBack());
    ASSERT_TRUE(waitUntil([&] { return !model->cleanupFeature().isPuttingBack(); }, 30'000));
    EXPECT_EQ(contentsOf(worktree()), featureBefore);
    const auto reverted = std::find_if(model->history().receipts().begin(), model->history().receipts().end(),
                                       [&](const auto& receipt) { return receipt.id == moved->id; });
    ASSERT_NE(reverted, model->history().receipts().end());
    EXPECT_EQ(reverted->status, CleanupStatus::reverted);
    ASSERT_TRUE(model->feedback().toast());
    EXPECT_EQ(model->feedback().toast()->title.rfind("Put back ", 0), 0u) << model->feedback().toast()->title;
    EXPECT_FALSE(binding->undoAction()->isEnabled());
    EXPECT_EQ(binding->undoStack()->index(), 0);
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_FALSE(model->cleanupFeature().isPuttingBack());
    EXPECT_EQ(putting.count(), 2);
    keep(*window, "activity-after-put-back");
    scanned();

    // A second cleanup, confirmed with Return on its button, closes at once with its toast; Ctrl+Z
    // puts it back once.
    const auto again = scannedProject(worktree());
    prepare(CleanupReview{{{again, planOf(again)}}});
    ASSERT_TRUE(sheet());
    auto* moveButton = sheet()->findChild<QAbstractButton*>(QStringLiteral("review-move-to-trash"));
    ASSERT_TRUE(moveButton);
    moveButton->setFocus(Qt::TabFocusReason);
    QTest::keyClick(moveButton, Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !model->cleanupFeature().cleanupSheet() && model->feedback().toast() && !model->cleanup().isExecuting(); },
                          60'000));
    ASSERT_TRUE(waitUntil([&] { return !binding->dialog(); }));
    EXPECT_EQ(model->feedback().toast()->title.rfind("Moved ", 0), 0u) << model->feedback().toast()->title;
    ASSERT_TRUE(binding->undoAction()->isEnabled());
    scanned();
    putting.clear();
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_TRUE(model->cleanupFeature().isPuttingBack());
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return !model->cleanupFeature().isPuttingBack(); }, 30'000));
    QTest::keyClick(window.get(), Qt::Key_Z, Qt::ControlModifier);
    settle();
    EXPECT_EQ(putting.count(), 2) << "one Put Back for one Undo";
    EXPECT_EQ(contentsOf(worktree()), featureBefore);
    EXPECT_FALSE(binding->undoAction()->isEnabled());
}

// An Undo left from a move whose folders were put back from Activity and moved again by a newer
// cleanup never brings the newer move's receipt back by the old one's ids: it acts for the newer only.
// Korvane's data folder on a small disk of its own, mounted before the model opens the history.
class CleanupRoadOnAFullDiskTest : public CleanupRoadTest {
protected:
    korvane::testing::SmallDisk disk{(home() / ".local/share/Korvane").string(), 16 * 1024 * 1024};
};

// With no room left for a receipt, the results say the disk is full and what to do, nothing
// moves, and Free Space Now, whose Trash emptying needs no receipt, is one click away.
TEST_F(CleanupRoadOnAFullDiskTest, AReceiptWithNoRoomIsToldAsAFullDiskWithFreeSpaceNowOffered)
{
    if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs is not allowed here";
    model->scanFeature().addLocations({FileURL::directory(tree.path("home/code"))});
    scanned();
    const auto feature = scannedProject(worktree());
    const auto before = contentsOf(worktree());
    leaveNoRoomForAReceipt(disk, model->history());

    prepare(CleanupReview{{{feature, planOf(feature)}}});
    ASSERT_TRUE(sheet());
    EXPECT_FALSE(sheet()->resultsView()->freeSpaceButton()->isVisibleTo(sheet()));
    sheet()->form()->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return sheet() && sheet()->showsResults() && !sheet()->isExecuting(); }, 60'000))
        << "the results of a cleanup that could not be recorded";
    EXPECT_EQ(contentsOf(worktree()), before) << "something moved without its receipt";

    const auto& results = *model->cleanupFeature().cleanupSheet()->results;
    ASSERT_EQ(results.rows.size(), 1u);
    ASSERT_FALSE(results.rows[0].lines.empty());
    const auto& reason = results.rows[0].lines.back().reason;
    EXPECT_TRUE(reason.starts_with("Couldn't record a receipt, so nothing was changed.")) << reason;
    EXPECT_NE(reason.find("The disk is full"), std::string::npos) << reason;
    EXPECT_NE(reason.find("Free Space Now"), std::string::npos) << reason;
    auto* offer = sheet()->resultsView()->freeSpaceButton();
    ASSERT_TRUE(offer->isVisibleTo(sheet())) << "Free Space Now is not offered";
    EXPECT_EQ(offer->text(), QStringLiteral("Free Space Now\u2026"));
    keepScreens(*window, "results-sheet-full-disk");

    offer->click();
    EXPECT_TRUE(waitUntil([&] { return !model->cleanupFeature().cleanupSheet() && model->relief().isPresented(); }))
        << "the sheet to make way for Free Space Now";
}

TEST_F(CleanupRoadTest, AnOldUndoNeverActsForAReceiptPutBackSince)
{
    ASSERT_NO_FATAL_FAILURE(confirmWorktreeCleanup());
    const auto first = model->feedback().toast()->receipts.at(0).id;

    // Put back from the row's menu on the Activity page.
    auto menu = activity->menuFor(first);
    ASSERT_TRUE(menu);
    QAction* putBack = nullptr;
    for (auto* action : menu->actions())
        if (action->text() == "Put Back") putBack = action;
    ASSERT_TRUE(putBack);
    ASSERT_TRUE(putBack->isEnabled());
    putBack->trigger();
    ASSERT_TRUE(waitUntil([&] { return !model->cleanupFeature().isPuttingBack(); }, 30'000));
    scanned();
    EXPECT_FALSE(binding->undoAction()->isEnabled()) << "the first move's undo is spent";

    // The same folders move again; the old undo was dropped, the new one is on top.
    auto feature = scannedProject(worktree());
    prepare(CleanupReview{{{feature, planOf(feature)}}});
    sheet()->form()->confirmButton()->click();
    ASSERT_TRUE(waitUntil([&] { return !model->cleanupFeature().cleanupSheet() && model->feedback().toast() && !model->cleanup().isExecuting(); },
                          60'000));
    scanned();
    const auto second = model->feedback().toast()->receipts.at(0).id;
    ASSERT_NE(first, second);
    EXPECT_EQ(binding->undoStack()->index(), 1);
    binding->undoAction()->trigger();
    ASSERT_TRUE(waitUntil([&] { return !model->cleanupFeature().isPuttingBack(); }, 30'000));
    for (const auto& receipt : model->history().receipts())
        EXPECT_EQ(receipt.status, CleanupStatus::reverted) << receipt.id;
    EXPECT_FALSE(binding->undoAction()->isEnabled());
}

// Put Back into a worktree made again at the same place: the window asks in an alert; Keep in
// Trash (what Return does) keeps the folders there, Put Back Anyway puts them in.
TEST_F(CleanupRoadTest, PutBackAsksInTheWindowBeforeGoingIntoAFolderMadeAgain)
{
    ASSERT_NO_FATAL_FAILURE(confirmWorktreeCleanup());
    const auto receipts = model->feedback().toast()->receipts;
    fs::rename(worktree(), worktree().string() + "-before");
    fs::create_directory(worktree());

    for (const bool accept : {false, true}) {
        SCOPED_TRACE(accept ? "put back anyway" : "keep in the Trash");
        model->cleanupFeature().putBack(receipts);
        ASSERT_TRUE(waitUntil([&] { return binding->putBackQuestion() && binding->putBackQuestion()->isVisible(); },
                              30'000));
        auto* alert = binding->putBackQuestion();
        EXPECT_EQ(alert->text(), QString::fromStdString("Put .turbo, dist and node_modules into the folder now at " +
                                                        worktree().filename().string() + "?"));
        EXPECT_TRUE(alert->informativeText().contains("Another folder now stands where"));
        EXPECT_EQ(alert->defaultButton()->objectName(), "put-back-question-keep");
        keep(*alert, accept ? "put-back-question-2" : "put-back-question");
        alert->findChild<KVButton*>(accept ? "put-back-question-accept" : "put-back-question-keep")->click();
        ASSERT_TRUE(waitUntil([&] { return !model->cleanupFeature().putBackQuestion() && !model->cleanupFeature().isPuttingBack(); },
                              30'000));
        settle();
        EXPECT_EQ(fs::exists(worktree() / "node_modules"), accept);
        EXPECT_EQ(model->history().receipts().at(0).status, accept ? CleanupStatus::reverted : CleanupStatus::completed);
    }
    scanned();
}

// A review left open past its expiry is not run: its confirm asks for a fresh review of the same
// projects, which opens as a new sheet.
TEST_F(CleanupRoadTest, AnExpiredReviewIsPreparedAgainInANewSheet)
{
    model->scanFeature().addLocations({FileURL::directory(tree.path("home/code"))});
    scanned();
    const auto feature = scannedProject(worktree());
    const auto plan = planOf(feature);
    clock->set(plan.createdAt);
    prepare(CleanupReview{{{feature, plan}}});
    ASSERT_TRUE(sheet());
    auto* confirm = sheet()->form()->confirmButton();
    EXPECT_FALSE(sheet()->form()->confirmRenewsReview());

    timers->advance(601);
    EXPECT_TRUE(sheet()->form()->confirmRenewsReview());
    EXPECT_TRUE(confirm->isEnabled());
    const auto before = contentsOf(worktree());
    QSignalSpy sheets(&model->cleanupFeature(), &CleanupFeature::cleanupSheetChanged);
    confirm->click();
    // Closed, then open again with a review made now (the same folders give the same id).
    ASSERT_TRUE(waitUntil([&] { return sheets.count() >= 2 && model->cleanupFeature().cleanupSheet(); }, 30'000));
    EXPECT_GT(model->cleanupFeature().cleanupSheet()->review.items.at(0).plan.createdAt.secondsSinceReferenceDate,
              plan.createdAt.secondsSinceReferenceDate);
    EXPECT_FALSE(model->cleanup().isExecuting());
    EXPECT_EQ(contentsOf(worktree()), before) << "nothing moved";
    EXPECT_TRUE(model->history().receipts().empty());
    ASSERT_TRUE(waitUntil([&] { return sheet() && sheet()->reviewID() == model->cleanupFeature().cleanupSheet()->id; }));
    ASSERT_EQ(model->cleanupFeature().cleanupSheet()->review.items.size(), 1u);
    EXPECT_EQ(model->cleanupFeature().cleanupSheet()->review.items[0].project.id, feature.id);
}

} // namespace
} // namespace korvane::desktop
