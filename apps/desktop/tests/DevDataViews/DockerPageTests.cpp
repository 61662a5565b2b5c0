#include "DesignTesting.hpp"
#include "DevData/DockerFakeTool.hpp"
#include "Support/ManualTime.hpp"

#include "Controllers/DockerController.hpp"
#include "Views/DesignSystem/KVBottomBar.hpp"
#include "Views/DesignSystem/KVButton.hpp"
#include "Views/DesignSystem/KVEmptyState.hpp"
#include "Views/DesignSystem/KVSegmentedPicker.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/Docker/DockerPage.hpp"

#include "korvane/devdata/DevDataCatalog.hpp"
#include "korvane/devdata/DevDataScanner.hpp"

#include <QAbstractButton>
#include <QCheckBox>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using devdata::DockerInventory;

const std::string anonymous = "4f9a1c2e7b3d5a6f8e0c1b2d3a4f5e6c7b8a9d0e1f2a3b4c5d6e7f8a9b0c1d2e";
// Every dated build-cache entry of the recording is years old by then.
const records::Date recordedNow = records::Date::fromUnix(1767225600);

struct Clean {
    std::set<std::string> imageIDs;
    bool buildCache = false;
    std::set<std::string> volumeNames;
    bool operator==(const Clean&) const = default;
};

// The page over a real Docker controller reading the fake docker, bound as the model binds it.
class DockerPageTest : public ::testing::Test {
protected:
    testing::PrivateToolFolder tools;
    korvane::testing::TemporaryFolder temp;
    testing::FakeTool docker{temp, "docker"};
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>();
    QThreadPool pool;
    std::unique_ptr<DockerController> controller;
    std::optional<DockerPage> page;
    std::vector<Clean> cleans;

    void SetUp() override
    {
        if (auto why = tools.whyNot()) GTEST_SKIP() << *why;
    }

    void TearDown() override
    {
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    void load()
    {
        testing::useDesignFonts();
        DockerController::Environment environment;
        environment.reader = [run = docker.run()] { return DockerInventory::read(run); };
        environment.clock = clock;
        environment.pool = &pool;
        controller = std::make_unique<DockerController>(environment);
        page.emplace();
        page->setNow(recordedNow);
        page->setCalendar({"UTC", "en_US"});
        auto show = [this] {
            page->setInventory(controller->inventory(), controller->isAvailable(), controller->isLoading());
            page->setTicks(controller->deselected(), controller->tickedVolumes());
        };
        for (auto signal : {&DockerController::inventoryChanged, &DockerController::isAvailableChanged,
                            &DockerController::isLoadingChanged, &DockerController::deselectedChanged,
                            &DockerController::tickedVolumesChanged})
            QObject::connect(controller.get(), signal, &*page, show);
        QObject::connect(&*page, &DockerPage::deselectedRequested, controller.get(), &DockerController::setDeselected);
        QObject::connect(&*page, &DockerPage::tickedVolumesRequested, controller.get(),
                         &DockerController::setTickedVolumes);
        QObject::connect(&*page, &DockerPage::refreshRequested, controller.get(), &DockerController::refresh);
        QObject::connect(&*page, &DockerPage::cleanUpDockerRequested,
                         [this](const std::set<std::string>& images, bool cache, const std::set<std::string>& volumes) {
                             cleans.push_back({images, cache, volumes});
                         });
        show();
        page->resize(1240, 900);
        page->show();
        controller->refresh();
        ASSERT_TRUE(testing::waitUntil([&] { return !controller->isLoading(); }));
        QCoreApplication::processEvents();
    }

    DockerRow* laneRow(int lane, const std::string& id)
    {
        for (auto* row : page->laneCards().at(lane)->rows())
            if (row->id() == id) return row;
        return nullptr;
    }
    DockerRow* itemRow(const std::string& id)
    {
        for (auto* row : page->itemRows())
            if (row->id() == id) return row;
        return nullptr;
    }
};

TEST_F(DockerPageTest, NoDocker)
{
    docker.answer("system df", testing::fixturePath("docker/daemon-down.txt"), 1);
    EXPECT_EQ(DockerPage().state(), DockerPageTexts::State::asking);
    load();
    EXPECT_EQ(page->state(), DockerPageTexts::State::notRunning);
    auto* state = page->findChild<KVEmptyState*>("docker-not-running");
    ASSERT_TRUE(state);
    EXPECT_EQ(state->button()->text(), "Try Again");
    EXPECT_TRUE(page->bar()->parentWidget()->isHidden());
    EXPECT_FALSE(page->everyItemButton()->isEnabled());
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
    scanner.dockerSocket = [] {
        return devdata::DockerEngineSocket{"/run/docker.sock", devdata::DockerEngineSocket::Access::refusesUser};
    };
    const devdata::DevDataTarget* engine = nullptr;
    for (const auto& target : devdata::DevDataCatalog::targets())
        if (target.probe == devdata::DevDataProbe::docker && !engine) engine = &target;
    ASSERT_TRUE(engine);
    const auto measured = scanner.measure(*engine, {}, {});
    ASSERT_TRUE(measured.note);
    page->setEngineNote(measured.note);
    auto* state = page->findChild<KVEmptyState*>("docker-not-running");
    ASSERT_TRUE(state);
    bool found = false;
    for (auto* text : state->findChildren<KVText*>()) found = found || text->text().toStdString() == *measured.note;
    EXPECT_TRUE(found) << *measured.note;
    EXPECT_NE(measured.note->find("docker group"), std::string::npos);
}

TEST_F(DockerPageTest, EmptyDocker)
{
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
        auto* shown = page->findChild<KVSegmentedPicker*>("docker-tabs");
        ASSERT_NE(shown, nullptr);
        QTest::mouseClick(shown->segment(i), Qt::LeftButton);
        EXPECT_EQ(page->tab(), cases[i].tab) << cases[i].title;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        auto* rebuilt = page->findChild<KVSegmentedPicker*>("docker-tabs");
        ASSERT_NE(rebuilt, nullptr);
        EXPECT_EQ(rebuilt->current(), i);
        EXPECT_TRUE(rebuilt->segment(i)->isChecked());
    }
    EXPECT_TRUE(page->findChildren<QPushButton*>(QRegularExpression("^docker-tab-")).isEmpty());
}

// Ticking a row far down the page builds the page again; it stays where the user was reading.
TEST_F(DockerPageTest, ATickKeepsThePageWhereItWasScrolled)
{
    testing::answerInventory(docker);
    load();
    page->resize(900, 320);
    QCoreApplication::processEvents();
    auto scrollBar = [&] {
        auto* area = page->findChild<QScrollArea*>("docker-content");
        return area ? area->verticalScrollBar() : nullptr;
    };
    ASSERT_TRUE(scrollBar());
    ASSERT_TRUE(testing::waitUntil([&] { return scrollBar()->maximum() > 100; }));
    scrollBar()->setValue(scrollBar()->maximum());
    const int before = scrollBar()->value();

    auto* node = laneRow(0, page->lanes().safe.at(1).id);
    ASSERT_TRUE(node && node->checkBox()->isChecked());
    node->checkBox()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(laneRow(0, page->lanes().safe.at(1).id)->checkBox()->isChecked());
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

TEST_F(DockerPageTest, LanesAndListShareTicksAndCleanGetsTheExactSets)
{
    testing::answerInventory(docker);
    load();
    ASSERT_EQ(page->state(), DockerPageTexts::State::content);
    ASSERT_EQ(page->laneCards().size(), 3u);
    EXPECT_EQ(page->laneCards()[0]->rows().size(), 4u);
    EXPECT_EQ(page->laneCards()[1]->rows().size(), 1u);
    EXPECT_EQ(page->laneCards()[2]->rows().size(), 5u);
    EXPECT_EQ(page->laneCards()[2]->rows()[0]->checkBox(), nullptr);
    EXPECT_EQ(page->bar()->count(), "4 selected");
    EXPECT_EQ(page->bar()->button()->text(), "Clean 2.6 GB");
    EXPECT_TRUE(page->findChild<QWidget*>("docker-cache-collecting"));

    // Untick an image in the lane: the list shows it unticked too.
    const std::string nodeID = page->lanes().safe.at(1).id;
    ASSERT_TRUE(nodeID.starts_with("sha256:9c1e"));
    auto* node = laneRow(0, nodeID);
    ASSERT_TRUE(node && node->checkBox()->isChecked());
    QTest::mouseClick(node->checkBox(), Qt::LeftButton);
    EXPECT_EQ(controller->deselected(), StringSet{nodeID});
    EXPECT_EQ(page->bar()->count(), "3 selected");
    QTest::mouseClick(page->everyItemButton(), Qt::LeftButton);
    ASSERT_TRUE(page->showsEveryItem());
    EXPECT_EQ(page->everyItemButton()->text(), "Overview");
    auto* listed = itemRow(nodeID);
    ASSERT_TRUE(listed);
    EXPECT_FALSE(listed->checkBox()->isChecked());
    // In-use images are listed locked.
    int locked = 0;
    for (auto* row : page->itemRows())
        if (!row->checkBox()->isEnabled()) {
            ++locked;
            EXPECT_EQ(row->checkBox()->toolTip(), "Korvane never touches this.");
        }
    EXPECT_EQ(locked, 1);
    QTest::mouseClick(listed->checkBox(), Qt::LeftButton);
    EXPECT_TRUE(controller->deselected().empty());

    // Tick the unattached volume in the Volumes tab: the check lane shows it.
    page->setTab(DockerEveryItem::Tab::volumes);
    auto* volume = itemRow(anonymous);
    ASSERT_TRUE(volume);
    QTest::mouseClick(volume->checkBox(), Qt::LeftButton);
    EXPECT_EQ(controller->tickedVolumes(), StringSet{anonymous});
    QTest::mouseClick(page->everyItemButton(), Qt::LeftButton);
    EXPECT_FALSE(page->showsEveryItem());
    EXPECT_EQ(page->tab(), DockerEveryItem::Tab::volumes);
    ASSERT_TRUE(laneRow(1, anonymous));
    EXPECT_TRUE(laneRow(1, anonymous)->checkBox()->isChecked());
    EXPECT_EQ(page->bar()->count(), "5 selected");
    EXPECT_EQ(page->bar()->note(), "1 volume included — volumes are deleted, not moved to the Trash.");

    // With a volume ticked, Clean asks first; Cancel cleans nothing.
    QTest::mouseClick(page->bar()->button(), Qt::LeftButton);
    ASSERT_TRUE(page->volumeConfirmation());
    EXPECT_EQ(page->volumeConfirmation()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(page->volumeConfirmation()->text().startsWith("Remove 1 Docker volume for good?"));
    EXPECT_TRUE(cleans.empty());
    page->volumeConfirmation()->button(QMessageBox::Cancel)->click();
    EXPECT_TRUE(cleans.empty());
    QTest::mouseClick(page->bar()->button(), Qt::LeftButton);
    auto* remove = page->volumeConfirmation()->findChild<QPushButton*>("docker-volume-remove");
    ASSERT_TRUE(remove);
    EXPECT_EQ(remove->text(), "Remove 3.1 MB of Volumes");
    remove->click();
    ASSERT_EQ(cleans.size(), 1u);
    std::set<std::string> images;
    for (const auto& id : page->lanes().selectedImageIDs({})) images.insert(id);
    EXPECT_EQ(images.size(), 3u);
    EXPECT_FALSE(images.contains("build-cache"));
    EXPECT_EQ(cleans[0], (Clean{images, true, {anonymous}}));

    // Only the build cache: at once, with no image ids.
    controller->setTickedVolumes({});
    controller->setDeselected({nodeID, *std::next(images.begin()), *images.begin(), *std::prev(images.end())});
    EXPECT_EQ(page->bar()->count(), "1 selected");
    EXPECT_EQ(page->bar()->button()->text(), "Clean 600 MB");
    QTest::mouseClick(page->bar()->button(), Qt::LeftButton);
    ASSERT_EQ(cleans.size(), 2u);
    EXPECT_EQ(cleans[1], (Clean{{}, true, {}}));

    // A free-space-now run disables Clean.
    page->setReliefRunning(true);
    EXPECT_FALSE(page->bar()->button()->isEnabled());
    page->clean();
    EXPECT_EQ(cleans.size(), 2u);
}

TEST(DockerLaneCard, ShowAllPastEightRows)
{
    testing::useDesignFonts();
    std::vector<DockerLanes::Row> rows;
    for (int i = 0; i < 9; ++i)
        rows.push_back({"v" + std::to_string(i), "<i>vol</i>" + std::to_string(i), "Named volume", 0,
                        DockerLanes::Kind::volume});
    DockerLaneCard collapsed(DockerLaneTexts::Lane::check, rows, false, {}, {});
    EXPECT_EQ(collapsed.rows().size(), 8u);
    ASSERT_TRUE(collapsed.showAllButton());
    EXPECT_EQ(collapsed.showAllButton()->text(), "Show all 9");
    DockerLaneCard expanded(DockerLaneTexts::Lane::check, rows, true, {}, {});
    EXPECT_EQ(expanded.rows().size(), 9u);
    EXPECT_EQ(expanded.showAllButton()->text(), "Show fewer");
    rows.pop_back();
    DockerLaneCard eight(DockerLaneTexts::Lane::check, rows, false, {}, {});
    EXPECT_EQ(eight.showAllButton(), nullptr);
    // Docker's names are drawn as they are, never as markup.
    EXPECT_EQ(eight.rows()[0]->findChild<KVText*>("docker-row-name")->text(), "<i>vol</i>0");
    EXPECT_EQ(eight.rows()[0]->checkBox()->accessibleDescription(), "Removing a volume can't be undone");
    DockerLaneCard empty(DockerLaneTexts::Lane::kept, {}, false, {}, {});
    EXPECT_EQ(empty.findChild<KVText*>("docker-lane-empty")->text(), "Nothing in use right now.");
}

} // namespace
} // namespace korvane::desktop
