// The Docker page and controller against a real Docker Engine of the test's own.
#include "DesignTesting.hpp"
#include "Support/DockerEngine.hpp"
#include "Support/ManualTime.hpp"

#include "Controllers/DockerController.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Presentation/DockerLanes.hpp"
#include "Presentation/DockerTexts.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/DesignSystem/KVRowList.hpp"
#include "Views/Docker/DockerPage.hpp"

#include "korvane/devdata/DockerInventory.hpp"
#include "korvane/devdata/DockerSize.hpp"
#include "korvane/platform/PrivateFolder.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <QCoreApplication>
#include <QEvent>

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace korvane::desktop {
namespace {

using devdata::DockerInventory;
using testing::DockerEngine;

class DockerEngineTest : public ::testing::Test {
protected:
    static inline std::unique_ptr<DockerEngine> engine;
    static inline std::string whyNot;

    static void SetUpTestSuite()
    {
        engine = DockerEngine::start(whyNot);
        if (engine) engine->importBase("korvane-base:1");
    }
    static void TearDownTestSuite() { engine.reset(); }

    // Tools run only in a folder nobody else can change.
    korvane::testing::TemporaryFolder runtime{korvane::testing::testProgramFolder()};
    korvane::testing::ScopedEnvironment runtimeDir{"XDG_RUNTIME_DIR", runtime.path().string()};
    std::optional<korvane::testing::ScopedEnvironment> host;
    std::shared_ptr<testing::ManualClock> clock = std::make_shared<testing::ManualClock>(records::Date::now());
    QThreadPool pool;
    std::unique_ptr<DockerController> controller;
    std::optional<DockerPage> page;

    void SetUp() override
    {
        if (!engine) GTEST_SKIP() << "no Docker engine of the test's own: " << whyNot;
        if (auto probe = platform::makePrivateFolder((runtime.path() / "probe").string()); !probe.path)
            GTEST_SKIP() << "the build folder is not private here: " << probe.error;
        host.emplace("DOCKER_HOST", engine->host());
        // Only what the suite's set-up made stays.
        engine->empty();
        engine->importBase("korvane-base:1");
    }

    void TearDown() override
    {
        page.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The controller reads the engine as the application does; the page is bound as the model binds it.
    void load()
    {
        testing::useDesignFonts();
        DockerController::Environment environment;
        environment.reader = [] { return DockerInventory::read(DockerEngine::run); };
        environment.clock = clock;
        environment.pool = &pool;
        controller = std::make_unique<DockerController>(environment);
        page.emplace();
        page->setNow(clock->now());
        page->setCalendar({"UTC", "en_US"});
        auto show = [this] {
            page->setInventory(controller->inventory(), controller->isAvailable(), controller->isLoading());
            page->setTicks(controller->deselected(), controller->tickedVolumes());
        };
        for (auto signal : {&DockerController::inventoryChanged, &DockerController::isAvailableChanged,
                            &DockerController::isLoadingChanged})
            QObject::connect(controller.get(), signal, &*page, show);
        show();
        page->resize(1240, 900);
        page->show();
        refresh();
    }

    void refresh()
    {
        controller->refresh();
        ASSERT_TRUE(testing::waitUntil([&] { return !controller->isLoading(); }));
        ASSERT_TRUE(controller->inventory()) << "the engine gave no inventory";
        QCoreApplication::processEvents();
    }

    QString text(const char* name) const
    {
        auto* label = page->findChild<KVText*>(name);
        return label ? label->text() : QString();
    }

    const KVRowItem* laneRow(int lane, const std::string& id) const
    {
        return page->laneCards().at(lane)->list()->item(id);
    }

    static QString rowText(const KVRowItem* row)
    {
        return row->title + "\n" + row->detail + "\n" + row->size + "\n";
    }

    // Docker's own listing: the size of each kind, in the order it prints them.
    static std::vector<std::pair<std::string, std::uint64_t>> systemDF() { return engine->kindSizes(); }
};

// Build cache that Docker marks shared is image layers already counted under the images: the
// page's total is the sum of Docker's own rows, its in-use cache is only what Docker counts, and
// the build-cache card reads the engine now, whatever the last daily sample said.
TEST_F(DockerEngineTest, ThePageTotalIsTheSumOfDockersOwnRows)
{
    const auto tools = engine->build("tools:dev", "korvane-base:1", 3'000'000);
    engine->build("app-web:1.0", "tools:dev", 2'000'000);
    engine->runContainer("web", "app-web:1.0");
    engine->volume("pgdata", 1'000'000, "korvane-base:1");
    load();
    page->setCacheHistory({{clock->now().addingTimeInterval(-3600), 58'800'000.0}});
    QCoreApplication::processEvents();

    const auto rows = systemDF();
    ASSERT_EQ(rows.size(), 4u);
    std::uint64_t sum = 0;
    // Docker prints four significant digits: each row may be off by half a unit in the last one.
    double slack = 0;
    for (const auto& [type, bytes] : rows) {
        sum += bytes;
        slack += std::max(1.0, static_cast<double>(bytes) * 0.0005);
    }
    const auto& inventory = *controller->inventory();
    ASSERT_GT(inventory.buildCache.entries, 0) << "the build left no build cache";
    const DockerLanes lanes(inventory, clock->now());
    EXPECT_LE(std::abs(static_cast<double>(lanes.totalBytes) - static_cast<double>(sum)), slack)
        << "page " << lanes.totalBytes << " against Docker's " << sum;
    EXPECT_EQ(text("docker-usage-total").toStdString(), byteText(lanes.totalBytes));
    const auto cache = rows[3].second;
    EXPECT_LE(std::abs(static_cast<double>(inventory.buildCache.totalBytes) - static_cast<double>(cache)),
              std::max(1.0, static_cast<double>(cache) * 0.0005));
    EXPECT_EQ(text("docker-cache-readout").toStdString(), byteText(inventory.buildCache.totalBytes) + " now");
    (void)tools;
}

// Two families of images, each base with children (and a grandchild), a dangling image and two
// images in use, one in each family: the images' total is Docker's own Images figure, and the
// kept row holds the layers the two images in use hold, each layer once. "In use" leaves out the
// builds' cache, which Docker counts as all reclaimable.
TEST_F(DockerEngineTest, ImageFiguresAgreeWithDockerWhenLayersAreSharedInTwoFamilies)
{
    engine->importBase("second-base:1", "another family");
    engine->build("child-a:1", "korvane-base:1", 2'000'000);
    engine->build("child-b:1", "korvane-base:1", 3'000'000);
    engine->build("child-c:1", "korvane-base:1", 1'000'000);
    engine->build("grand:1", "child-a:1", 1'500'000);
    engine->build("child-d:1", "second-base:1", 2'500'000);
    engine->build("child-e:1", "second-base:1", 500'000);
    // Built twice under one name: the first build is left dangling.
    engine->build("again:1", "korvane-base:1", 700'000);
    engine->build("again:1", "korvane-base:1", 800'000);
    engine->runContainer("c-runs", "child-c:1");
    engine->runContainer("d-runs", "child-d:1");
    load();

    const auto rows = systemDF();
    ASSERT_EQ(rows.size(), 4u);
    ASSERT_EQ(rows[0].first, "Images");
    std::uint64_t sum = 0;
    for (const auto& [type, bytes] : rows) sum += bytes;
    const auto& inventory = *controller->inventory();
    EXPECT_EQ(inventory.totalImageBytes(), rows[0].second) << "the images' total is Docker's own";
    const DockerLanes lanes(inventory, clock->now());
    EXPECT_EQ(lanes.totalBytes, sum);
    EXPECT_EQ(text("docker-usage-total").toStdString(), byteText(sum));

    const std::uint64_t inUse =
        engine->imageSize("korvane-base:1") + 1'000'000 + engine->imageSize("second-base:1") + 2'500'000;
    auto* row = laneRow(2, "images");
    ASSERT_TRUE(row) << "no row of the images in use";
    EXPECT_EQ(row->size.toStdString(), byteText(inUse)) << rowText(row).toStdString();
    const auto kept = std::find_if(lanes.kept.begin(), lanes.kept.end(), [](const auto& r) { return r.id == "images"; });
    ASSERT_NE(kept, lanes.kept.end());
    EXPECT_EQ(kept->bytes, inUse);

    std::uint64_t containers = 0;
    for (const auto& container : inventory.containers) containers += container.sizeBytes;
    EXPECT_EQ(lanes.inUseBytes, inUse + containers) << "the builds' cache is no part of what is in use";
    auto* usage = page->findChild<QWidget*>("docker-usage-in-use");
    ASSERT_TRUE(usage);
    EXPECT_EQ(usage->accessibleName().toStdString(), "In use " + byteText(inUse + containers));
}

// Every tag of an image is on its row, in the lanes, the every-item list and the in-use row.
TEST_F(DockerEngineTest, ARowShowsEveryTagOfItsImage)
{
    const auto tools = engine->build("tools:dev", "korvane-base:1", 1'000'000);
    engine->must({"tag", "tools:dev", "tools:stable"});
    engine->build("app-web:1.0", "korvane-base:1", 500'000);
    engine->must({"tag", "app-web:1.0", "app-web:latest"});
    engine->runContainer("web", "app-web:latest");
    load();

    auto* row = laneRow(0, tools);
    ASSERT_TRUE(row);
    const auto shown = rowText(row);
    EXPECT_TRUE(shown.contains("tools:dev")) << shown.toStdString();
    EXPECT_TRUE(shown.contains("tools:stable")) << shown.toStdString();

    const DockerLanes lanes(*controller->inventory(), clock->now());
    const auto images = std::find_if(lanes.kept.begin(), lanes.kept.end(), [](const auto& r) { return r.id == "images"; });
    ASSERT_NE(images, lanes.kept.end());
    EXPECT_NE((images->name + images->detail).find("app-web:latest"), std::string::npos) << images->detail;
    EXPECT_NE((images->name + images->detail).find("app-web:1.0"), std::string::npos) << images->detail;

    for (const auto& item : DockerEveryItem::items(DockerEveryItem::Tab::images, *controller->inventory(), lanes)) {
        if (item.id != tools) continue;
        EXPECT_NE((item.name + item.detail).find("tools:stable"), std::string::npos) << item.name << " " << item.detail;
    }
}

// Images of one size keep one order, read after read.
TEST_F(DockerEngineTest, ImagesOfEqualSizeKeepTheirOrder)
{
    std::vector<std::string> made;
    for (const char* name : {"zeta:1", "alpha:1", "mid:1", "beta:1"}) made.push_back(engine->build(name, "korvane-base:1", 100'000));
    load();
    auto order = [&] {
        std::vector<std::string> names;
        for (const auto& r : DockerLanes(*controller->inventory(), clock->now()).safe) names.push_back(r.name);
        return names;
    };
    // The base holds nothing of its own, so it comes last.
    const std::vector<std::string> expected{"alpha:1", "beta:1", "mid:1", "zeta:1", "korvane-base:1"};
    EXPECT_EQ(order(), expected);
    for (int read = 0; read < 3; ++read) {
        refresh();
        EXPECT_EQ(order(), expected);
    }
}

} // namespace
} // namespace korvane::desktop
