/*
 * Drives a DockerPage with synthetic clicks and keys and checks its states, ticks, confirmations,
 * layout and accessible texts. One fixture joins the page to a real controller that reads a
 * scripted docker: inventory and ticks flow from controller to page, wishes flow back as signals,
 * and clean requests end in a recorded list. Another fixture has no controller and hands tick sets
 * back to the page itself. The remaining tests build a page or a lane card on the spot. The page
 * replaces widgets as its content changes, so tests look them up again and deliver deferred
 * deletions before they judge the result.
 */
#include "AlertTesting.hpp"
#include "DesignTesting.hpp"
#include "DevData/DockerFakeTool.hpp"
#include "Support/ManualTime.hpp"
#include "Support/Settle.hpp"

#include "Controllers/DockerController.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVNumericText.hpp"
#include "Views/DesignSystem/KVRowList.hpp"
#include "Views/DesignSystem/KVSegmentedPicker.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/Docker/DockerPage.hpp"

#include "korvane/devdata/DevDataCatalog.hpp"
#include "korvane/devdata/DevDataScanner.hpp"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

namespace korvane::desktop {
namespace {

using devdata::DockerInventory;

// The recorded inventory and crowdedDocker() both hold a volume of this name. Rows, ticks and
// clean requests identify a volume by its name, so this string has to match the recording exactly
// or the lookups by row id find nothing.
const std::string anonymous = "4f9a1c2e7b3d5a6f8e0c1b2d3a4f5e6c7b8a9d0e1f2a3b4c5d6e7f8a9b0c1d2e";
// Every dated build-cache entry of the recording is years old by then.
const records::Date recordedNow = records::Date::fromUnix(1767225600);

// One clean request as the page emitted it, with the members in the order of the signal's
// arguments. Equality compares all four, so a test that writes Clean{images, true, {anonymous}}
// also asserts that cacheOfRemovedImages stayed false.
struct Clean {
    std::set<std::string> imageIDs;
    bool buildCache = false;
    std::set<std::string> volumeNames;
    bool cacheOfRemovedImages = false;
    bool operator==(const Clean&) const = default;
};

// The page over a real Docker controller reading the fake docker, bound as the model binds it.
class DockerPageTest : public ::testing::Test {
protected:
    testing::PrivateToolFolder tools;
    korvane::testing::TemporaryFolder temp{korvane::testing::testProgramFolder()};
    testing::FakeTool docker{temp, "docker"};
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
    // The controller is given this pool by address. Members are destroyed in reverse order, so the
    // pool has to stand before the controller to outlive it.
    QThreadPool pool;
    std::unique_ptr<DockerController> controller;
    // Empty until load(), which lets a test script the docker answers before anything is read.
    std::optional<DockerPage> page;
    // Grows by one for each request the page emits. Nothing is passed on from here, so its size
    // tells whether a click or key really got through the confirmation.
    std::vector<Clean> cleans;

    void SetUp() override
    {
        // A skip here keeps the test body from running, but TearDown still runs. It then finds an
        // empty page, and resetting an empty optional does nothing.
        if (auto why = tools.whyNot()) GTEST_SKIP() << *why;
    }

    void TearDown() override
    {
        // The page goes while the controller is still alive. It is the context object of the
        // controller's connections, so they end with it and show can't run on a page that is gone.
        page.reset();
        // Widgets retired with deleteLater() die when their DeferredDelete event is delivered, and
        // no event loop runs between tests to do that. The null receiver delivers these events for
        // all objects, so none of them reaches into the next test.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Call this after the docker answers are set, because it reads the inventory before it
    // returns. A failed ASSERT in here leaves load() alone, not the test that called it.
    void load()
    {
        testing::useDesignFonts();
        DockerController::Environment environment;
        // The runner is fetched once and kept in the lambda, so every read goes through the fake
        // docker and shows up in docker.calls().
        environment.reader = [run = docker.run()] { return DockerInventory::read(run); };
        environment.clock = clock;
        environment.pool = &pool;
        controller = std::make_unique<DockerController>(environment);
        page.emplace();
        page->setNow(recordedNow);
        page->setCalendar({"UTC", "en_US"});
        // Hands over the controller's whole state instead of what changed, so it doesn't matter
        // which signal fired or in what order several of them arrive.
        auto show = [this] {
            page->setInventory(controller->inventory(), controller->isAvailable(), controller->isLoading());
            page->setTicks(controller->deselected(), controller->tickedVolumes());
        };
        // The braced list deduces a single element type, so a signal added here needs the same
        // signature as the others.
        for (auto signal : {&DockerController::inventoryChanged, &DockerController::isAvailableChanged,
                            &DockerController::isLoadingChanged, &DockerController::deselectedChanged,
                            &DockerController::tickedVolumesChanged})
            QObject::connect(controller.get(), signal, &*page, show);
        // Ticks make a round trip: the page asks for a set, the controller stores it, and its
        // change signal runs show, which returns the set through setTicks(). Without these two
        // connections a click on a tick would never reach the controller.
        QObject::connect(&*page, &DockerPage::deselectedRequested, controller.get(), &DockerController::setDeselected);
        QObject::connect(&*page, &DockerPage::tickedVolumesRequested, controller.get(),
                         &DockerController::setTickedVolumes);
        QObject::connect(&*page, &DockerPage::refreshRequested, controller.get(), &DockerController::refresh);
        // Stands where the application would start the clean-up. There is no context object, but
        // the page is the sender, so the connection ends in TearDown before the fixture that the
        // lambda captures is gone.
        QObject::connect(&*page, &DockerPage::cleanUpDockerRequested,
                         [this](const std::set<std::string>& images, bool cache, const std::set<std::string>& volumes,
                                bool removedImagesCache) {
                             cleans.push_back({images, cache, volumes, removedImagesCache});
                         });
        // Gives the page the controller's state before the first read; until a signal fires,
        // nothing else would.
        show();
        page->resize(1240, 900);
        page->show();
        controller->refresh();
        // The wait means something only if refresh() has raised isLoading by the time it returns.
        // A read that fails ends the loading too, which is how the tests without a working Docker
        // get past this line.
        ASSERT_TRUE(testing::waitUntil([&] { return !controller->isLoading(); }));
        QCoreApplication::processEvents();
    }

    // Lanes count from 0: safe to remove, check first, kept. A missing lane throws from at(), a
    // missing row gives null. Ask again after a click instead of keeping the pointer, since the
    // rows may have been built anew.
    const KVRowItem* laneRow(int lane, const std::string& id)
    {
        return page->laneCards().at(lane)->list()->item(id);
    }
    // Null when the page shows the lanes and so has no list, as well as when the list has no such
    // row.
    const KVRowItem* itemRow(const std::string& id)
    {
        return page->itemList() ? page->itemList()->item(id) : nullptr;
    }
    static void clickTick(KVRowList* list, const std::string& id)
    {
        // An item view takes its mouse events on the viewport, so the click goes there and not to
        // the list itself. It aims at the middle of the tick box, since a click elsewhere on the
        // row is not what is tested.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->tickRect(id).center());
    }
};

TEST_F(DockerPageTest, NoDocker)
{
    docker.answer("system df", testing::fixturePath("docker/daemon-down.txt"), 1);
    // A page that was told nothing is still asking. It takes a read that ended without Docker to
    // make it say that Docker isn't running.
    EXPECT_EQ(DockerPage().state(), DockerPageTexts::State::asking);
    load();
    EXPECT_EQ(page->state(), DockerPageTexts::State::notRunning);
    auto* state = page->findChild<KVEmptyState*>("docker-not-running");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->button()->text(), "Try Again");
    // isHidden() reads the widget's own flag, so it tells a bar that was hidden on purpose from
    // one that merely sits in a window not yet shown.
    EXPECT_TRUE(page->bar()->parentWidget()->isHidden());
    EXPECT_FALSE(page->everyItemButton()->isEnabled());
    // Counted before the click, so that growth proves the whole path from the button through
    // refreshRequested to a new read. The check is for more calls, not for one more, because a
    // single read may run several docker commands.
    const auto reads = docker.calls().size();
    QTest::mouseClick(state->button(), Qt::LeftButton);
    ASSERT_TRUE(testing::waitUntil([&] { return !controller->isLoading(); }));
    EXPECT_GT(docker.calls().size(), reads);
}

TEST_F(DockerPageTest, ASocketThatRefusesTheUserShowsTheEnginesNote)
{
    docker.answer("system df", testing::fixturePath("docker/permission-denied.txt"), 1);
    load();
    // The note the developer-data scan gives the Docker engine target for this socket.
    devdata::DevDataScanner scanner(records::FileURL::directory(temp.path().string()), {}, devdata::DevDataCatalog::targets(), 1);
    scanner.toolPath = [this] { return docker.path(); };
    // Replaces the look at the machine's own socket, so the measured note is the same whether or
    // not Docker is installed where the test runs.
    scanner.dockerSocket = [] {
        return devdata::DockerEngineSocket{"/run/docker.sock", devdata::DockerEngineSocket::Access::refusesUser};
    };
    // The first target with the docker probe is kept: once the pointer is set, the condition fails
    // for the ones after it.
    const devdata::DevDataTarget* engine = nullptr;
    for (const auto& target : devdata::DevDataCatalog::targets())
        if (target.probe == devdata::DevDataProbe::docker && !engine) engine = &target;
    ASSERT_TRUE(engine);
    const auto measured = scanner.measure(*engine, {}, {});
    ASSERT_TRUE(measured.note);
    // The controller's inventory doesn't carry this note. It comes from the scan and is handed to
    // the page separately, after the page has already settled on its state.
    page->setEngineNote(measured.note);
    auto* state = page->findChild<KVEmptyState*>("docker-not-running");
    ASSERT_TRUE(state);
    // The note may sit in any text of the empty state, so all of them are searched, but one of
    // them has to equal it in full.
    bool found = false;
    for (auto* text : state->findChildren<KVText*>()) found = found || text->text().toStdString() == *measured.note;
    EXPECT_TRUE(found) << *measured.note;
    EXPECT_NE(measured.note->find("docker group"), std::string::npos);
}

TEST_F(DockerPageTest, EmptyDocker)
{
    // All four kinds are present as empty arrays. A Docker that answers with nothing is another
    // case than no answer: there is an inventory, and the every-item button stays enabled, though
    // there is nothing for the bar to clean.
    temp.writeFile("empty.json", R"({"Images":[],"Containers":[],"Volumes":[],"BuildCache":[]})");
    docker.answer("system df", temp.path("empty.json")).answer("image ls", testing::fixturePath("docker/image-ls.txt"));
    load();
    ASSERT_TRUE(controller->inventory());
    EXPECT_EQ(page->state(), DockerPageTexts::State::empty);
    EXPECT_TRUE(page->findChild<KVEmptyState*>("docker-empty"));
    EXPECT_TRUE(page->bar()->parentWidget()->isHidden());
    EXPECT_TRUE(page->everyItemButton()->isEnabled());
}

TEST_F(DockerPageTest, TheEveryItemTabsAreTheDesignsSegmentedPicker)
{
    testing::answerInventory(docker);
    load();
    QTest::mouseClick(page->everyItemButton(), Qt::LeftButton);
    ASSERT_TRUE(page->showsEveryItem());
    auto* picker = page->findChild<KVSegmentedPicker*>("docker-tabs");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->accessibleName(), "Show");
    ASSERT_EQ(picker->count(), 4);
    struct Case {
        DockerEveryItem::Tab tab;
        const char* title;
        const char* name;
    };
    // The order is the picker's own: the index of a case is also the index of its segment and the
    // value current() gives. An object name is "docker-tab-" plus the title as it stands, space
    // included, as in "docker-tab-Build cache".
    const Case cases[] = {{DockerEveryItem::Tab::images, "Images", "docker-tab-Images"},
                          {DockerEveryItem::Tab::containers, "Containers", "docker-tab-Containers"},
                          {DockerEveryItem::Tab::volumes, "Volumes", "docker-tab-Volumes"},
                          {DockerEveryItem::Tab::buildCache, "Build cache", "docker-tab-Build cache"}};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(picker->segment(i)->text().toStdString(), cases[i].title);
        EXPECT_EQ(picker->segment(i)->objectName().toStdString(), cases[i].name);
    }
    EXPECT_EQ(picker->current(), 0);
    // Choosing a segment picks the tab; the list is built again with the picker on it.
    for (int i : {2, 1, 3, 0}) {
        // Looked up on each turn, since the last choice replaced the picker. The turns go 2, 1, 3,
        // 0 from a start at 0, so every click moves to a tab that isn't chosen yet.
        auto* shown = page->findChild<KVSegmentedPicker*>("docker-tabs");
        ASSERT_NE(shown, nullptr);
        QTest::mouseClick(shown->segment(i), Qt::LeftButton);
        EXPECT_EQ(page->tab(), cases[i].tab) << cases[i].title;
        // Until this event is delivered the old picker may still be a child of the page, and
        // findChild could return it in place of the new one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* rebuilt = page->findChild<KVSegmentedPicker*>("docker-tabs");
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_EQ(rebuilt->current(), i);
        EXPECT_TRUE(rebuilt->segment(i)->isChecked());
    }
    // The segments carry these names too, so the search is by type as well: it fails if the tabs
    // were plain push buttons.
    EXPECT_TRUE(page->findChildren<QPushButton*>(QRegularExpression("^docker-tab-")).isEmpty());
}

// Ticking a row far down the page builds the page again; it stays where the user was reading.
TEST_F(DockerPageTest, ATickKeepsThePageWhereItWasScrolled)
{
    testing::answerInventory(docker);
    load();
    // Low enough that the lanes don't fit, which gives the page something to scroll.
    page->resize(900, 320);
    QCoreApplication::processEvents();
    // Finds the scroll area anew at each call, because ticking a row or changing the view may put
    // another one in its place. Null when there is none.
    auto scrollBar = [&] {
        auto* area = page->findChild<QScrollArea*>("docker-content");
        return area ? area->verticalScrollBar() : nullptr;
    };
    ASSERT_TRUE(scrollBar());
    // A stop of its own for the keyboard, so a reader names it for the page.
    EXPECT_EQ(QAccessible::queryAccessibleInterface(page->findChild<QScrollArea*>("docker-content"))
                  ->text(QAccessible::Name),
              QString("Docker"));
    // The range is known only after the layout has run. Without the wait, maximum() could still be
    // 0 and the test would compare 0 with 0.
    ASSERT_TRUE(testing::waitUntil([&] { return scrollBar()->maximum() > 100; }));
    scrollBar()->setValue(scrollBar()->maximum());
    const int before = scrollBar()->value();

    const std::string nodeID = page->lanes().safe.at(1).id;
    auto* node = laneRow(0, nodeID);
    ASSERT_TRUE(node && node->tick == KVRowItem::Tick::on);
    clickTick(page->laneCards().at(0)->list(), nodeID);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(laneRow(0, nodeID)->tick, KVRowItem::Tick::off);
    // New content gets its full height from a later layout pass, and a scroll bar clamps its value
    // to the range it has. The old position may therefore come back a moment after the tick, so it
    // is waited for.
    EXPECT_TRUE(testing::waitUntil([&] { return scrollBar() && scrollBar()->value() == before; }))
        << scrollBar()->value() << " of " << before;

    // Another view of the page opens at its top.
    QTest::mouseClick(page->everyItemButton(), Qt::LeftButton);
    ASSERT_TRUE(page->showsEveryItem());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
    ASSERT_TRUE(scrollBar());
    EXPECT_EQ(scrollBar()->value(), 0);
}

// Removing volumes asks in a dialog of the design, in both themes, with the volume's name in plain
// words; the keyboard answers it: Remove is the default, so Return removes; Escape, or Return on
// Cancel, removes nothing and keeps the ticks.
TEST_F(DockerPageTest, VolumeConfirmationIsTheDesignsAndAnswersTheKeyboard)
{
    testing::ThemeScope theme;
    testing::answerInventory(docker);
    load();
    controller->setTickedVolumes({anonymous});
    // Makes sure that the recording holds this volume and that the lanes accept it as removable;
    // otherwise Clean would ask about images and cache alone.
    ASSERT_EQ(page->lanes().selectedVolumes({anonymous}).size(), 1u);
    // Presses Clean and returns the dialog this brought up. The click has to come back while the
    // dialog is still open, so this works only as long as the page opens it without a blocking
    // loop.
    const auto ask = [&] {
        QTest::mouseClick(page->bar()->button(), Qt::LeftButton);
        return page->volumeConfirmation();
    };
    // Taken from the same row and formatter as the page's own figure, so the expected button title
    // follows the recording.
    const QString size = QString::fromStdString(byteText(page->lanes().selectedVolumes({anonymous})[0].bytes));
    const testing::AlertLooks looks{
        "Remove 1 Docker volume for good?",
        QString::fromStdString(anonymous) +
            ". Volumes can hold databases and uploads. They don't go to the Trash, so Put Back can't bring them back. "
            "Docker refuses any volume a container is using.",
        {"Cancel", "Remove " + size + " of Volumes"},
        "Cancel"};
    testing::expectAlert(ask(), looks);
    testing::expectAlertFollowsTheme(page->volumeConfirmation(), theme);
    // Sent to whatever holds the focus, not to the dialog, so the key takes the way a user's key
    // press would. There is a focus widget only while a window of the application is active, hence
    // the alertReady() checks before the later keys.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(page->volumeConfirmation()->isVisible());
    EXPECT_TRUE(cleans.empty());

    // Return alone never removes: the default is Cancel; removing takes a Tab to the button first.
    ASSERT_TRUE(testing::alertReady(ask()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_FALSE(page->volumeConfirmation()->isVisible());
    EXPECT_TRUE(cleans.empty());
    // Cancelling leaves the ticks alone, so the user can press Clean again without choosing the
    // volume a second time.
    EXPECT_EQ(controller->tickedVolumes(), StringSet{anonymous});

    ASSERT_TRUE(testing::alertReady(ask()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    // Checked before Return is pressed: if Tab had landed elsewhere, the key would answer another
    // button and the failure further down would be hard to place.
    EXPECT_EQ(QApplication::focusWidget(), testing::buttonTitled(page->volumeConfirmation(), "Remove " + size + " of Volumes"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(cleans.size(), 1u);
    EXPECT_EQ(cleans[0].volumeNames, std::set<std::string>{anonymous});
}

TEST_F(DockerPageTest, LanesAndListShareTicksAndCleanGetsTheExactSets)
{
    testing::answerInventory(docker);
    load();
    ASSERT_EQ(page->state(), DockerPageTexts::State::content);
    ASSERT_EQ(page->laneCards().size(), 3u);
    // The safe lane has three images and the build cache, which makes four rows. They start
    // ticked, because a safe row is ticked unless its id is in deselected(). A volume works the
    // other way round and counts only once it is in tickedVolumes(), so the bar starts at "4
    // selected" although the check lane has a row.
    EXPECT_EQ(page->laneCards()[0]->list()->rows().size(), 4u);
    EXPECT_EQ(page->laneCards()[1]->list()->rows().size(), 1u);
    EXPECT_EQ(page->laneCards()[2]->list()->rows().size(), 5u);
    EXPECT_EQ(page->laneCards()[2]->list()->rows()[0].tick, KVRowItem::Tick::none);
    EXPECT_EQ(page->bar()->count(), "4 selected");
    // Of the images only what surely goes: up to the image layers the build cache holds stay as cache.
    EXPECT_EQ(page->bar()->button()->text(), "Clean 2.51 GB");
    // This page was given no cache history, so the card has no past to draw and shows its
    // collecting state.
    EXPECT_TRUE(page->findChild<QWidget*>("docker-cache-collecting"));

    // Untick an image in the lane: the list shows it unticked too.
    const std::string nodeID = page->lanes().safe.at(1).id;
    // The test picks the row by position, and the prefix guards that choice: with another
    // recording or order it stops here instead of unticking a different image.
    ASSERT_TRUE(nodeID.starts_with("sha256:9c1e"));
    auto* node = laneRow(0, nodeID);
    ASSERT_TRUE(node && node->tick == KVRowItem::Tick::on);
    clickTick(page->laneCards()[0]->list(), nodeID);
    EXPECT_EQ(controller->deselected(), StringSet{nodeID});
    EXPECT_EQ(page->bar()->count(), "3 selected");
    QTest::mouseClick(page->everyItemButton(), Qt::LeftButton);
    ASSERT_TRUE(page->showsEveryItem());
    EXPECT_EQ(page->everyItemButton()->text(), "Overview");
    auto* listed = itemRow(nodeID);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->tick, KVRowItem::Tick::off);
    // In-use images are listed locked.
    int locked = 0;
    // Counts the locked rows of the images tab, which is the one shown when the list opens.
    for (const auto& row : page->itemList()->rows())
        if (row.tick == KVRowItem::Tick::locked) {
            ++locked;
            EXPECT_EQ(row.tickHelp, "Korvane never touches this.");
        }
    EXPECT_EQ(locked, 1);
    // The same tick, now clicked in the list, takes the id out of the set again. Both views work
    // on the controller's one set, so neither keeps ticks of its own.
    clickTick(page->itemList(), nodeID);
    EXPECT_TRUE(controller->deselected().empty());

    // Tick the unattached volume in the Volumes tab: the check lane shows it.
    page->setTab(DockerEveryItem::Tab::volumes);
    ASSERT_TRUE(itemRow(anonymous));
    clickTick(page->itemList(), anonymous);
    EXPECT_EQ(controller->tickedVolumes(), StringSet{anonymous});
    QTest::mouseClick(page->everyItemButton(), Qt::LeftButton);
    EXPECT_FALSE(page->showsEveryItem());
    // Going back to the lanes doesn't reset the tab; the list would open on Volumes the next time.
    EXPECT_EQ(page->tab(), DockerEveryItem::Tab::volumes);
    ASSERT_TRUE(laneRow(1, anonymous));
    EXPECT_EQ(laneRow(1, anonymous)->tick, KVRowItem::Tick::on);
    // The image was ticked again in the list, so all four safe rows count, and the volume makes
    // five.
    EXPECT_EQ(page->bar()->count(), "5 selected");
    EXPECT_EQ(page->bar()->note(), "1 volume included — volumes are deleted, not moved to the Trash.");

    // With a volume ticked, Clean asks first; Cancel cleans nothing.
    QTest::mouseClick(page->bar()->button(), Qt::LeftButton);
    ASSERT_TRUE(page->volumeConfirmation());
    EXPECT_EQ(page->volumeConfirmation()->windowTitle(), "Remove 1 Docker volume for good?");
    EXPECT_TRUE(cleans.empty());
    testing::buttonTitled(page->volumeConfirmation(), "Cancel")->click();
    EXPECT_TRUE(cleans.empty());
    QTest::mouseClick(page->bar()->button(), Qt::LeftButton);
    // The confirming button has this object name in all the confirmations, also where no volume is
    // involved.
    auto* remove = page->volumeConfirmation()->findChild<QAbstractButton*>("docker-volume-remove");
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->text(), "Remove 3.1 MB of Volumes");
    remove->click();
    ASSERT_EQ(cleans.size(), 1u);
    // With an empty deselected set the lanes return all the safe images. The build cache is a row
    // of the same lane, but it must not travel as an image id: it goes into the request as its own
    // flag.
    std::set<std::string> images;
    for (const auto& id : page->lanes().selectedImageIDs({})) images.insert(id);
    EXPECT_EQ(images.size(), 3u);
    EXPECT_FALSE(images.contains("build-cache"));
    EXPECT_EQ(cleans[0], (Clean{images, true, {anonymous}}));

    // Images and build cache are removed for good as well: Clean asks once, and its default,
    // what Return presses, removes nothing.
    controller->setTickedVolumes({});
    QTest::mouseClick(page->bar()->button(), Qt::LeftButton);
    ASSERT_TRUE(page->volumeConfirmation());
    EXPECT_EQ(page->volumeConfirmation()->objectName(), "docker-confirmation");
    EXPECT_EQ(page->volumeConfirmation()->windowTitle(), "Remove 3 Docker images and the build cache for good?");
    // Keeps what follows the word, leading space included. "Clean 2.51 GB" leaves " 2.51 GB", so
    // the dialog's button has to read "Remove 2.51 GB".
    const auto figure = page->bar()->button()->text().mid(QStringLiteral("Clean").size());
    EXPECT_EQ(page->volumeConfirmation()->findChild<QAbstractButton*>("docker-volume-remove")->text(), "Remove" + figure)
        << "the confirmation removes another figure than Clean said";
    EXPECT_TRUE(page->volumeConfirmation()->informativeText().contains("They don't go to the Trash"))
        << page->volumeConfirmation()->informativeText().toStdString();
    ASSERT_TRUE(page->volumeConfirmation()->defaultButton());
    EXPECT_EQ(page->volumeConfirmation()->defaultButton()->text(), "Cancel");
    QTest::keyClick(page->volumeConfirmation(), Qt::Key_Return);
    EXPECT_EQ(cleans.size(), 1u) << "the default removed something";

    // Only the build cache: asked, then run with no image ids.
    controller->setDeselected({nodeID, *std::next(images.begin()), *images.begin(), *std::prev(images.end())});
    // First, second and last of a set of three are all of it, whatever the order of the ids, and
    // nodeID is among them, so the set swallows the repeat. Four safe rows less three images leave
    // the build cache.
    EXPECT_EQ(page->bar()->count(), "1 selected");
    EXPECT_EQ(page->bar()->button()->text(), "Clean 600 MB");
    QTest::mouseClick(page->bar()->button(), Qt::LeftButton);
    EXPECT_EQ(cleans.size(), 1u) << "removed before asking";
    ASSERT_TRUE(page->volumeConfirmation());
    EXPECT_EQ(page->volumeConfirmation()->windowTitle(), "Remove the Docker build cache for good?");
    page->volumeConfirmation()->findChild<QAbstractButton*>("docker-volume-remove")->click();
    ASSERT_EQ(cleans.size(), 2u);
    // The cache flag alone, with both sets empty. The image ids must not be filled in from the
    // rows the user has unticked.
    EXPECT_EQ(cleans[1], (Clean{{}, true, {}}));

    // After an image clean, the layers it left: a ticked row of their own, asked once, handed on
    // as their own prune, and what may stay of images is said before they go.
    auto cleaned = *controller->inventory();
    // An entry ten minutes old with a made-up id. The same id goes into ofRemovedImages below, and
    // this match is what sets the entry apart from the rest of the reclaimable cache.
    cleaned.buildCache.reclaimable.push_back({recordedNow.addingTimeInterval(-600), 96'000'000, "layerleft"});
    cleaned.buildCache.ofRemovedImages = {"layerleft"};
    cleaned.buildCache.imageLayerBytes = 96'000'000;
    // The bound page reads the controller's inventory again on each tick: the marked one comes after.
    controller->setDeselected({nodeID, *std::next(images.begin()), *images.begin(), *std::prev(images.end()), "build-cache"});
    page->setInventory(cleaned, true, false);
    auto* left = laneRow(0, "removed-image-cache");
    ASSERT_TRUE(left);
    // Its id isn't in the deselected set, so this row arrives ticked like the other safe rows. The
    // three images and the build cache are unticked, which leaves it as the one selected.
    EXPECT_EQ(left->tick, KVRowItem::Tick::on);
    EXPECT_EQ(page->bar()->count(), "1 selected");
    EXPECT_EQ(page->bar()->note(), "Runs docker builder prune for the cache removed images left.");
    QTest::mouseClick(page->bar()->button(), Qt::LeftButton);
    ASSERT_TRUE(page->volumeConfirmation());
    page->volumeConfirmation()->findChild<QAbstractButton*>("docker-volume-remove")->click();
    ASSERT_EQ(cleans.size(), 3u);
    // The last flag is set and buildCache is not: the cache that removed images left is a request
    // of its own and doesn't widen into a prune of the whole build cache.
    EXPECT_EQ(cleans[2], (Clean{{}, false, {}, true}));
    // Now the images are ticked and both cache rows are not. This call makes show put the
    // controller's inventory back on the page, so the changed one has to be set again afterwards.
    controller->setDeselected({"removed-image-cache", "build-cache"});
    page->setInventory(cleaned, true, false);
    QTest::mouseClick(page->bar()->button(), Qt::LeftButton);
    ASSERT_TRUE(page->volumeConfirmation());
    EXPECT_TRUE(page->volumeConfirmation()->informativeText().contains("of them may stay as build cache"))
        << page->volumeConfirmation()->informativeText().toStdString();
    testing::buttonTitled(page->volumeConfirmation(), "Cancel")->click();

    // A free-space-now run disables Clean.
    page->setReliefRunning(true);
    EXPECT_FALSE(page->bar()->button()->isEnabled());
    // A disabled button swallows clicks, so a click would prove nothing about the page. The direct
    // call shows that clean() itself refuses while the relief run is on.
    page->clean();
    EXPECT_EQ(cleans.size(), 3u);
}

// A page over an inventory of its own: twenty unused images, one volume no container uses.
class DockerListsTest : public ::testing::Test {
protected:
    // Stands without a controller; the fixture answers its signals. The page is a plain member, so
    // every test gets a fresh one.
    DockerPage page;
    std::vector<std::set<std::string>> deselections;
    std::vector<std::set<std::string>> volumeTicks;

    // The id and the name share a number padded to two digits, as in "sha256:img03" and "repo03".
    // No container uses the image, and both byte figures are equal, so it shares nothing with
    // others and its row shows the full size.
    static DockerInventory::Image image(int i, std::uint64_t bytes)
    {
        const std::string number = (i < 10 ? "0" : "") + std::to_string(i);
        return DockerInventory::Image("sha256:img" + number, "repo" + number, "latest", 0, bytes, bytes, std::nullopt,
                                      "2 weeks ago");
    }
    static DockerInventory inventory()
    {
        DockerInventory inventory;
        // Sizes fall by 50 MB an image, from 2 GB for number 0 to 1.05 GB for number 19. No two
        // are equal, so the order by size is the order of the numbers.
        for (int i = 0; i < 20; ++i) inventory.images.push_back(image(i, 2'000'000'000 - i * 50'000'000ull));
        inventory.volumes.push_back({"pgdata", 0, 3'100'000});
        return inventory;
    }

    void SetUp() override
    {
        testing::useDesignFonts();
        page.setNow(recordedNow);
        page.setCalendar({"UTC", "en_US"});
        page.setInventory(inventory(), true, false);
        // Plays the controller's part: it records the wanted set and hands it straight back,
        // without which the row's tick would not follow the key.
        QObject::connect(&page, &DockerPage::deselectedRequested, &page, [this](const std::set<std::string>& set) {
            deselections.push_back(set);
            page.setTicks(set, {});
        });
        // Volume wishes are recorded but not handed back, and the handler above always passes an
        // empty volume set, so a volume's tick stays off in these tests.
        QObject::connect(&page, &DockerPage::tickedVolumesRequested, &page,
                         [this](const std::set<std::string>& set) { volumeTicks.push_back(set); });
        page.resize(900, 420);
        page.show();
        // Key presses and focusWidget() depend on an active window. A failed ASSERT in SetUp keeps
        // the test body from running.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&page));
    }

    QScrollBar* scrollBar() const { return page.findChild<QScrollArea*>("docker-content")->verticalScrollBar(); }
};

// One image added, one gone, one grown: the list changes those rows only; the page stays
// where it was scrolled, and the keyboard stays on the row it was on.
TEST_F(DockerListsTest, AChangeOfTheDataKeepsScrollSelectionAndFocus)
{
    page.setShowsEveryItem(true);
    auto* list = page.itemList();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rows().size(), 20u);
    // The page has taken the list's whole height.
    auto* content = page.findChild<QScrollArea*>("docker-content")->widget();
    // Waits until the list has its final height and the scroll range agrees with it. Scrolling
    // measured before that could shift through the layout alone and look like a failure of the
    // update.
    ASSERT_TRUE(testing::waitUntil([&] {
        return content->height() >= content->minimumSizeHint().height() && content->height() > 1000 &&
               scrollBar()->maximum() == content->height() - scrollBar()->pageStep();
    }));
    list->setFocus(Qt::TabFocusReason);
    // The focus arrives on the first row, so twelve steps down reach the thirteenth, img12. None
    // of the changes below touches that image, but they do move its place in the list.
    for (int i = 0; i < 12; ++i) QTest::keyClick(list, Qt::Key_Down);
    const auto current = list->currentID();
    ASSERT_TRUE(current);
    const int scrolled = scrollBar()->value();
    EXPECT_GT(scrolled, 0) << "the page follows the keyboard down the list";
    ASSERT_EQ(QApplication::focusWidget(), list);

    auto changed = inventory();
    changed.images.erase(changed.images.begin() + 3);
    // After the erase, index 4 is what was index 5, so img05 shrinks from 1.75 GB to 1.234 GB. By
    // size it now belongs between img15 with 1.25 GB and img16 with 1.2 GB, below the row the
    // keyboard is on.
    changed.images[4].uniqueBytes = changed.images[4].sizeBytes = 1'234'000'000;
    // Appended at the end of the data, though its size puts it between img08 with 1.6 GB and img09
    // with 1.55 GB. The list has to sort it into place.
    changed.images.push_back(image(40, 1'555'000'000));
    std::vector<std::string> moves;
    // The model's signals tell how the list was brought up to date, which the final rows can't
    // show: a reset could end with the same rows and still lose the current one.
    auto* model = list->rowModel();
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { moves.push_back("reset"); });
    QObject::connect(model, &QAbstractItemModel::rowsRemoved, [&] { moves.push_back("removed"); });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { moves.push_back("inserted"); });
    page.setInventory(changed, true, false);
    // If the page had replaced the list, the old one would be deleted here, so the checks below
    // meet the state a user would be left with.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();

    EXPECT_EQ(page.itemList(), list);
    EXPECT_EQ(QApplication::focusWidget(), list);
    EXPECT_EQ(list->currentID(), current);
    EXPECT_EQ(scrollBar()->value(), scrolled);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "reset"), 0);
    // One image went and one came. img05 changes both its size and its place, yet it must not add
    // to either count: it may not be taken out and put in again.
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "removed"), 1);
    EXPECT_EQ(std::count(moves.begin(), moves.end(), "inserted"), 1);
    EXPECT_FALSE(list->item("sha256:img03"));
    ASSERT_TRUE(list->item("sha256:img40"));
    ASSERT_TRUE(list->item("sha256:img05"));
    EXPECT_EQ(list->item("sha256:img05")->size, "1.23 GB");
    std::vector<std::string> order;
    for (const auto& row : list->rows()) order.push_back(row.id);
    std::vector<std::string> wanted;
    // The expected order comes from the same function that lists the items, applied to the changed
    // data, so the list updated in steps has to match one built from nothing.
    for (const auto& item : DockerEveryItem::items(DockerEveryItem::Tab::images, changed, page.lanes())) wanted.push_back(item.id);
    EXPECT_EQ(order, wanted);
}

// Arrows walk a lane, Space and Return tick the row the keyboard is on, and the focus stays.
TEST_F(DockerListsTest, KeysWalkAndTickTheRows)
{
    auto* safe = page.laneCards().at(0)->list();
    safe->setFocus(Qt::TabFocusReason);
    EXPECT_EQ(safe->currentID(), page.lanes().safe.at(0).id) << "Tab lands on the first row";
    QTest::keyClick(safe, Qt::Key_Down);
    QTest::keyClick(safe, Qt::Key_Down);
    const std::string third = page.lanes().safe.at(2).id;
    EXPECT_EQ(safe->currentID(), third);
    QTest::keyClick(safe, Qt::Key_Space);
    ASSERT_EQ(deselections.size(), 1u);
    EXPECT_EQ(deselections.back(), std::set<std::string>{third});
    // Off because the fixture returned the set through setTicks(); the key by itself only asks.
    EXPECT_EQ(safe->item(third)->tick, KVRowItem::Tick::off);
    EXPECT_EQ(QApplication::focusWidget(), safe);
    EXPECT_EQ(safe->currentID(), third);
    QTest::keyClick(safe, Qt::Key_Return);
    ASSERT_EQ(deselections.size(), 2u);
    // The page sends the complete set each time, not the id that changed, so ticking the one
    // unticked row again gives an empty set.
    EXPECT_TRUE(deselections.back().empty());
    EXPECT_EQ(safe->item(third)->tick, KVRowItem::Tick::on);
    QTest::keyClick(safe, Qt::Key_Up);
    EXPECT_EQ(safe->currentID(), page.lanes().safe.at(1).id);

    // The volume lane ticks too; a locked row of the list takes no tick.
    auto* check = page.laneCards().at(1)->list();
    check->setFocus(Qt::TabFocusReason);
    // The lane's one row, pgdata, becomes the current one when the focus arrives, so no arrow key
    // is needed before Space.
    QTest::keyClick(check, Qt::Key_Space);
    ASSERT_EQ(volumeTicks.size(), 1u);
    EXPECT_EQ(volumeTicks.back(), std::set<std::string>{"pgdata"});
    page.setShowsEveryItem(true);
    page.setTab(DockerEveryItem::Tab::containers);
    EXPECT_TRUE(page.itemList()->rows().empty());
    page.setTab(DockerEveryItem::Tab::images);
    auto* list = page.itemList();
    list->setFocus(Qt::TabFocusReason);
    // No image is in use, so the images tab and the safe lane hold the same twenty in the same
    // order, and the list's last row is the last of safe. The lanes data has all twenty even
    // though the lane's card shows eight.
    QTest::keyClick(list, Qt::Key_End);
    QTest::keyClick(list, Qt::Key_Space);
    EXPECT_EQ(deselections.size(), 3u);
    EXPECT_EQ(deselections.back(), std::set<std::string>{page.lanes().safe.back().id});
}

// What a screen reader reads for each row: name, status, detail, size and tick, and the box's state.
TEST_F(DockerListsTest, RowsHaveNamesAListenerCanUse)
{
    auto* safe = page.laneCards().at(0)->list();
    QAccessibleInterface* lane = QAccessible::queryAccessibleInterface(safe);
    ASSERT_TRUE(lane);
    EXPECT_EQ(lane->text(QAccessible::Name), "Safe to remove");
    // Twenty images are safe, but a collapsed lane lists eight, and a screen reader is offered the
    // rows that are there.
    ASSERT_EQ(lane->childCount(), 8);
    QAccessibleInterface* first = lane->child(0);
    ASSERT_TRUE(first);
    // Title, detail, size and tick, joined with commas. The size is the figure as shown:
    // 2,000,000,000 bytes read as "2 GB".
    EXPECT_EQ(first->text(QAccessible::Name), "repo00:latest, Image · created 2 weeks ago, 2 GB, ticked");
    EXPECT_TRUE(first->state().checkable);
    EXPECT_TRUE(first->state().checked);

    auto* check = page.laneCards().at(1)->list();
    QAccessibleInterface* volume = QAccessible::queryAccessibleInterface(check)->child(0);
    ASSERT_TRUE(volume);
    EXPECT_EQ(volume->text(QAccessible::Name), "pgdata, Named volume · no container attached, 3.1 MB, not ticked");
    EXPECT_EQ(volume->text(QAccessible::Description), "Removing a volume can't be undone");
    EXPECT_FALSE(volume->state().checked);

    page.setShowsEveryItem(true);
    page.setTab(DockerEveryItem::Tab::volumes);
    QAccessibleInterface* listed = QAccessible::queryAccessibleInterface(page.itemList())->child(0);
    ASSERT_TRUE(listed);
    // The list puts the status "Unattached" after the name. The lane's name for the same volume
    // leaves it out.
    EXPECT_EQ(listed->text(QAccessible::Name), "pgdata, Unattached, Named volume · no container attached, 3.1 MB, not ticked");
}

// A home's Docker as the lanes meet it: images with several tags, fresh and old, anonymous and
// named volumes, running and stopped containers.
DockerInventory crowdedDocker()
{
    DockerInventory inventory;
    // Three entries with one id, one for each tag. They become a single row that names all three,
    // so the 1.9 GB may be counted once and not three times.
    for (const auto* tag : {"dev", "nightly", "stable"})
        inventory.images.push_back(DockerInventory::Image("sha256:tools", "tools", tag, 0, 1'900'000'000, 1'900'000'000,
                                                          std::nullopt, "39 minutes ago"));
    inventory.images.push_back(DockerInventory::Image("sha256:old", "registry.example.com/platform/ingestion-worker",
                                                      "2024.11.3-rc1", 0, 640'000'000, 640'000'000, std::nullopt,
                                                      "11 months ago"));
    // Two containers were made from this image, one running and one exited, and the stopped one
    // counts as use as well. Of its 420 MB, 120 MB are its own and the rest is shared.
    inventory.images.push_back(
        DockerInventory::Image("sha256:web", "web", "latest", 2, 420'000'000, 120'000'000, std::nullopt, "3 weeks ago"));
    inventory.images.push_back(
        DockerInventory::Image("sha256:db", "postgres", "16-alpine", 1, 380'000'000, 380'000'000, std::nullopt, "5 days ago"));
    inventory.volumes.push_back({anonymous, 0, 48'000'000});
    inventory.volumes.push_back({"shop_postgres-data", 0, 310'000'000});
    inventory.containers.push_back({"c1", "shop-web-1", "web:latest", "running", "Up 2 hours", 12'000'000});
    inventory.containers.push_back({"c2", "shop-db-1", "postgres:16-alpine", "running", "Up 2 hours", 9'000'000});
    inventory.containers.push_back({"c3", "shop-worker-1", "web:latest", "exited", "Exited (0) 3 days ago", 4'000'000});
    return inventory;
}

// The page on that Docker, at the recorded time.
void showCrowded(DockerPage& page)
{
    page.setNow(recordedNow);
    page.setCalendar({"UTC", "en_US"});
    page.setInventory(crowdedDocker(), true, false);
}

// The lanes and the usage legend at the page widths of a 920 and a 1440 window: a text is cut only
// when its row has no room left to give it, and a cut text is whole in its tooltip and its name.
TEST(DockerLanes, TextsAreCutOnlyWithoutRoomAndStayWholeForTooltipAndReader)
{
    testing::useDesignFonts();
    DockerPage page;
    showCrowded(page);
    page.setTicks({}, {});
    testing::ThemeScope theme(KVAppearance::light, true);
    // The narrowest width comes first and the widest last, with both themes at 700 and 1220, so
    // one page is laid out again and again, as when a user resizes the window.
    for (const auto& [width, appearance] : {std::pair{640, KVAppearance::light}, std::pair{700, KVAppearance::light},
                                            std::pair{700, KVAppearance::dark}, std::pair{1220, KVAppearance::light},
                                            std::pair{1220, KVAppearance::dark}}) {
        SCOPED_TRACE("page width " + std::to_string(width));
        theme.set(appearance);
        page.resize(width, 900);
        page.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
        // Handling a layout event can post another one, so a single pass might measure rows that
        // are still about to move.
        for (int round = 0; round < 3; ++round) QCoreApplication::processEvents();
        for (auto* card : page.laneCards()) {
            auto* list = card->list();
            auto* delegate = qobject_cast<KVRowDelegate*>(list->itemDelegate());
            ASSERT_TRUE(delegate);
            for (const auto& row : list->rows()) {
                SCOPED_TRACE(row.title.toStdString() + " / " + row.detail.toStdString());
                const QRect rect = list->rowRect(row.id);
                const auto geometry = delegate->geometry(row, rect);
                // The width the text needs in its own font, measured apart from the delegate.
                // Comparing it with the width the delegate gives decides whether the text is cut
                // without relying on the delegate's own judgement.
                const qreal titleNeed = QFontMetricsF(row.titleFont).horizontalAdvance(row.title);
                const qreal detailNeed = QFontMetricsF(row.detailFont).horizontalAdvance(row.detail);
                const bool cut = titleNeed > geometry.texts.width() || detailNeed > geometry.texts.width();
                if (cut) {
                    // Nothing left to give: the size is only as wide as its figure.
                    EXPECT_LE(geometry.size.width(), KVNumericText::width(row.size, row.sizeFont) + 1)
                        << "texts " << geometry.texts.width() << ", size " << geometry.size.width();
                    // Checked in both directions: a cut text must be in the list, and a text that
                    // fits must not be, or its tooltip would repeat what can already be read.
                    const QStringList whole = delegate->cutTexts(row, rect);
                    EXPECT_EQ(whole.contains(row.title), titleNeed > geometry.texts.width());
                    EXPECT_EQ(whole.contains(row.detail), detailNeed > geometry.texts.width());
                }
                const QString name = row.accessibleName;
                EXPECT_TRUE(name.contains(row.title) && name.contains(row.detail)) << name.toStdString();
            }
        }
        // The legend under the usage bar says each part whole.
        for (const char* part : {"docker-usage-in-use", "docker-usage-safe", "docker-usage-check"}) {
            auto* entry = page.findChild<QWidget*>(part);
            ASSERT_TRUE(entry) << part;
            // shownText() is what is really drawn, so it differs from text() as soon as a part has
            // been shortened.
            for (auto* text : entry->findChildren<KVText*>())
                EXPECT_EQ(text->shownText(), text->text()) << part << " is " << text->width() << " wide";
        }
        // To look at, under xvfb-run.
        if (const char* folder = std::getenv("KORVANE_SCREENSHOT_DIR"))
            page.grab().save(QString("%1/docker-lanes-page-%2%3.png")
                                 .arg(folder)
                                 .arg(width)
                                 .arg(appearance == KVAppearance::dark ? "-dark" : ""));
    }
    // The recorded texts the lanes were seen cutting are among them.
    const auto& lanes = page.lanes();
    ASSERT_FALSE(lanes.safe.empty());
    EXPECT_EQ(lanes.safe.front().detail, "Image · created 39 minutes ago");
    // The tags of the shared id, joined in one name. At 1.9 GB it is the largest unused image and
    // so leads the lane.
    EXPECT_EQ(lanes.safe.front().name, "tools:dev, tools:nightly, tools:stable");
}

// The page's header controls sit on its centred column at every width, and again on the column the
// page builds anew after Docker went away and came back.
TEST(DockerPageHeader, SitsOnTheCentredColumnAtEveryWidthAndOnTheRebuiltOne)
{
    testing::useDesignFonts();
    DockerPage page;
    showCrowded(page);
    page.resize(700, 900);
    page.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&page));
    // The controls and the column may have different parents, so their own geometries can't be
    // compared; both are brought into the page's coordinates.
    const auto inPage = [&](QWidget* widget) { return QRect(widget->mapTo(&page, QPoint(0, 0)), widget->size()); };
    // The widths go up, down and up again, so a position left over from the previous width would
    // show. 1700 occurs twice, and each time the column is built anew first.
    for (const int width : {700, 1220, 1700, 700, 1700}) {
        SCOPED_TRACE("page width " + std::to_string(width));
        if (width == 1700) {
            // Docker went away and came back: a new column.
            page.setInventory(std::nullopt, false, false);
            page.setInventory(crowdedDocker(), true, false);
        }
        page.resize(width, 900);
        QWidget* column = nullptr;
        // The column is searched for inside the wait, because a pointer taken before the inventory
        // went away would belong to the old one.
        ASSERT_TRUE(testing::waitUntil([&] {
            testing::settle();
            column = page.findChild<QWidget*>("docker-column");
            return column && column->isVisible() && page.width() == width;
        })) << "the column never showed";
        ASSERT_TRUE(testing::waitUntilStill(page));
        const QRect where = inPage(column);
        const int left = column->geometry().left();
        // QRect::right() is the last pixel inside, one less than x plus width, hence the extra 1.
        // A column at 100, 800 wide in a parent of 1000, has right() at 899 and leaves 1000 - 899
        // - 1 = 100, the same as on its left.
        const int right = column->parentWidget()->width() - column->geometry().right() - 1;
        // An odd remainder can't be split evenly, so the two margins may differ by one pixel.
        EXPECT_LE(std::abs(left - right), 1) << "column left " << left << ", right " << right;
        int rightmost = 0;
        for (const char* name : {"docker-every-item", "docker-refresh"}) {
            auto* control = page.findChild<QWidget*>(name);
            ASSERT_TRUE(control && control->isVisible()) << name;
            const QRect at = inPage(control);
            EXPECT_GE(at.left(), where.left()) << name << " starts at " << at.left() << ", the column at " << where.left();
            EXPECT_LE(at.right(), where.right()) << name << " ends at " << at.right() << ", the column at " << where.right();
            rightmost = std::max(rightmost, at.right());
        }
        // Lying within the column isn't enough, as controls stuck at a narrower column's place
        // would pass that. The last one also has to end near the column's right edge.
        EXPECT_LE(where.right() - rightmost, 24) << "the header ends at " << rightmost << ", the column at " << where.right();
    }
}

TEST(DockerLaneCard, ShowAllPastEightRows)
{
    testing::useDesignFonts();
    std::vector<DockerLanes::Row> rows;
    for (int i = 0; i < 9; ++i)
        rows.push_back({"v" + std::to_string(i), "<i>vol</i>" + std::to_string(i), "Named volume", 0,
                        DockerLanes::Kind::volume});
    DockerLaneCard collapsed(DockerLaneTexts::Lane::check);
    // The second argument says whether the lane is expanded. The card doesn't decide that itself,
    // so each case here gets a new card with its own flag.
    collapsed.setRows(rows, false, {}, {});
    EXPECT_EQ(collapsed.list()->rows().size(), 8u);
    ASSERT_TRUE(collapsed.showAllButton());
    EXPECT_EQ(collapsed.showAllButton()->text(), "Show all 9");
    DockerLaneCard expanded(DockerLaneTexts::Lane::check);
    expanded.setRows(rows, true, {}, {});
    EXPECT_EQ(expanded.list()->rows().size(), 9u);
    EXPECT_EQ(expanded.showAllButton()->text(), "Show fewer");
    // Eight rows are the edge: they all fit, so a button would have nothing more to show, and
    // there is none.
    rows.pop_back();
    DockerLaneCard eight(DockerLaneTexts::Lane::check);
    eight.setRows(rows, false, {}, {});
    EXPECT_EQ(eight.showAllButton(), nullptr);
    // Docker's names are drawn as they are, never as markup.
    EXPECT_EQ(eight.list()->rows()[0].title, "<i>vol</i>0");
    EXPECT_EQ(eight.list()->rows()[0].accessibleDescription, "Removing a volume can't be undone");
    DockerLaneCard empty(DockerLaneTexts::Lane::kept);
    // A lane without rows still says something, so the card doesn't look broken when no container
    // is in use.
    empty.setRows({}, false, {}, {});
    EXPECT_EQ(empty.findChild<KVText*>("docker-lane-empty")->text(), "Nothing in use right now.");
}

} // namespace
} // namespace korvane::desktop
