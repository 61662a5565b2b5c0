// The application model cleaning a real Docker Engine of the test's own: the Docker screen's
// ticks become a run whose steps really talk to dockerd.
#include "App/CareModelFixture.hpp"
#include "App/ComputerFeature.hpp"
#include "App/DeveloperDataFeature.hpp"
#include "Support/DockerEngine.hpp"

#include "Presentation/ActivityPresentation.hpp"
#include "Presentation/DockerLanes.hpp"
#include "Presentation/DockerTexts.hpp"
#include "Presentation/DevDataCleaningPlan.hpp"
#include "Models/DisplayFunctions.hpp"
#include "Presentation/PageHeaderPresentation.hpp"
#include "Presentation/ReliefSheetPresentation.hpp"
#include "Views/Activity/ReceiptInspector.hpp"
#include "Views/DesignSystem/KVText.hpp"
#include "Views/Relief/ReliefSheet.hpp"
#include "Views/SmartCare/CareBinding.hpp"

#include <QLabel>

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <functional>
#include <sstream>

namespace korvane::desktop {
namespace {

using devdata::DockerInventory;
using testing::DockerEngine;
using testing::waitUntil;

class DockerEngineModelTest : public testing::CareModelTest {
protected:
    static inline std::unique_ptr<DockerEngine> engine;
    static inline std::string whyNot;

    static void SetUpTestSuite() { engine = DockerEngine::start(whyNot); }
    static void TearDownTestSuite() { engine.reset(); }

    std::optional<korvane::testing::ScopedEnvironment> host;

    void SetUp() override
    {
        if (!engine) GTEST_SKIP() << "no Docker engine of the test's own: " << whyNot;
        CareModelTest::SetUp();
        if (IsSkipped()) return;
        host.emplace("DOCKER_HOST", engine->host());
        engine->empty();
        engine->importBase("korvane-base:1");
        // The real reader and the real cleaner, with this engine's client.
        configure = [](AppModel::Environment& environment) {
            environment.dockerReader = [] { return DockerInventory::read(DockerEngine::run); };
            environment.devDataCleaner = [](DevDataCleaningSession::StopTest) {
                devdata::InUseGuard guard(std::make_shared<testing::NoRunningProcesses>());
                return devdata::DevDataCleaner(
                    guard, [](const devdata::ToolCommand& command, const devdata::OutputSink& sink) {
                        return devdata::ToolCommandRunner::runBlocking(command, DockerEngine::toolPath(), 90,
                                                                       64 * 1024 * 1024, sink);
                    });
            };
        };
    }

    void readDocker(AppModel& m)
    {
        m.docker().refresh();
        ASSERT_TRUE(waitUntil([&] { return !m.docker().isLoading(); }));
        ASSERT_TRUE(m.docker().inventory()) << "the engine gave no inventory";
    }

    // Cleans what the page would ask for with these ticks, and waits for the run and what follows it.
    void clean(AppModel& m, const std::set<std::string>& images, bool cache, const std::set<std::string>& volumes,
               bool cacheOfRemovedImages = false)
    {
        runAndWait(m, [&] { m.dockerFeature().cleanUp(images, cache, volumes, cacheOfRemovedImages); });
    }

    // Starts a run and waits for it, the reading of Docker after it and its receipt.
    void runAndWait(AppModel& m, const std::function<void()>& start)
    {
        QSignalSpy finished(&m.relief(), &ReliefController::runFinished);
        start();
        ASSERT_TRUE(m.relief().isBusy() || finished.count() > 0) << "nothing ran";
        ASSERT_TRUE(finished.count() > 0 || finished.wait(120'000));
        // The model re-reads Docker and the receipts after the run.
        ASSERT_TRUE(waitUntil([&] { return !m.docker().isLoading() && !m.relief().isBusy(); }));
        ASSERT_TRUE(waitUntil([&] {
            return std::any_of(m.history().receipts().begin(), m.history().receipts().end(),
                               [](const auto& r) { return r.projectID.starts_with("cleanup:") &&
                                                          r.status != records::CleanupStatus::planned; });
        }));
    }

    static std::set<std::string> volumeNames()
    {
        std::istringstream lines(engine->must({"volume", "ls", "-q"}));
        std::set<std::string> names;
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) names.insert(line);
        return names;
    }

    const records::CleanupReceipt* receipt(AppModel& m, const std::string& projectPrefix)
    {
        for (const auto& r : m.history().receipts())
            if (r.projectID.starts_with(projectPrefix)) return &r;
        return nullptr;
    }
    static std::uint64_t engineTotal()
    {
        std::uint64_t sum = 0;
        for (const auto& [kind, bytes] : engine->kindSizes()) sum += bytes;
        return sum;
    }

    static std::uint64_t buildCacheSize()
    {
        for (const auto& [kind, bytes] : engine->kindSizes())
            if (kind == "Build Cache") return bytes;
        ADD_FAILURE() << "docker system df lists no build cache";
        return 0;
    }

    // The bytes the rows of the finished run say they freed, each row done.
    static std::uint64_t freedByRows(AppModel& m)
    {
        std::uint64_t freed = 0;
        for (const auto& row : m.relief().rows()) {
            EXPECT_TRUE(row.status.is<ReliefRowStatus::Done>())
                << row.id << ": " << ReliefSheetPresentation::outcomeLine(row.status).value_or("");
            if (const auto* done = std::get_if<ReliefRowStatus::Done>(&row.status.value)) freed += done->bytes;
        }
        return freed;
    }
};

// Three volumes ticked; a container attaches to the second after the page read them. Each one
// is tried: the first and third go, the refusal is a row with Docker's own words, the result
// reads partial and so do the step's receipt and the run's.
TEST_F(DockerEngineModelTest, EachTickedVolumeIsTriedAndARefusalMakesTheRunPartial)
{
    for (const char* name : {"cache-a", "cache-b", "cache-c"}) engine->volume(name, 1'000'000, "korvane-base:1");
    auto& m = make();
    readDocker(m);
    const auto container = engine->runContainer("late", "korvane-base:1", {"-v", "cache-b:/data"});

    clean(m, {}, false, {"cache-a", "cache-b", "cache-c"});

    EXPECT_EQ(volumeNames(), std::set<std::string>{"cache-b"});
    ASSERT_EQ(m.relief().rows().size(), 1u);
    const auto& status = m.relief().rows().front().status;
    ASSERT_TRUE(status.is<ReliefRowStatus::Partial>()) << "the run read as success";
    const auto& partial = std::get<ReliefRowStatus::Partial>(status.value);
    EXPECT_EQ(partial.succeeded, 2);
    EXPECT_EQ(partial.total, 3);
    EXPECT_NE(partial.message.find("volume is in use"), std::string::npos) << partial.message;
    EXPECT_NE(partial.message.find(container), std::string::npos) << "Docker's words, whole: " << partial.message;

    const auto* step = receipt(m, "devdata:docker-volumes");
    ASSERT_TRUE(step);
    EXPECT_EQ(step->status, records::CleanupStatus::partial);
    const auto refusals = std::count_if(step->results.begin(), step->results.end(), [](const auto& result) {
        const auto* failed = std::get_if<records::CandidateResult::Failed>(&result.outcome);
        return failed && failed->message.find("volume is in use") != std::string::npos;
    });
    EXPECT_EQ(refusals, 1) << "the refusal is a result of the step's receipt";
    const auto* run = receipt(m, "cleanup:");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->status, records::CleanupStatus::partial) << "the run's receipt follows its steps";
    EXPECT_TRUE(PageHeaderPresentation::activity(m.history().receipts()).starts_with("1 cleanup "))
        << PageHeaderPresentation::activity(m.history().receipts());

    // The step's receipt in the inspector: Docker's words with the 64-digit container id wrap
    // inside the inspector's column instead of widening it.
    ReceiptInspector inspector{ActivityCalendar{"UTC", "en_US"}, home};
    inspector.setContent(m.history().receipts(), step->id, {}, false);
    inspector.resize(inspector.minimumSizeHint().width(), 800);
    inspector.show();
    QCoreApplication::processEvents();
    auto* notCleaned = inspector.findChild<QWidget*>("receipt-not-cleaned");
    ASSERT_TRUE(notCleaned);
    for (auto* label : notCleaned->findChildren<QLabel*>()) {
        if (!label->text().contains("in use")) continue;
        EXPECT_LE(label->minimumSizeHint().width(), inspector.minimumSizeHint().width())
            << label->text().toStdString();
    }

    // The finished sheet: the refusal is on it, and no word of space coming back later from an
    // engine that frees at once.
    ReliefSheet sheet;
    const auto state = reliefSheetState(m.features());
    sheet.setState(state);
    sheet.resize(720, 640);
    EXPECT_TRUE(sheet.findChild<QWidget*>("relief-covered-docker-volumes"));
    const auto line = ReliefSheetPresentation::problemLine(state.rows.front().status);
    ASSERT_TRUE(line) << "the row reads as plain success";
    EXPECT_NE(line->find("volume is in use"), std::string::npos) << *line;
    EXPECT_FALSE(sheet.findChild<QWidget*>("relief-docker-note")) << "dockerd frees at once";
}

// Eight images ticked; a container starts on one of them after the page read them. Each image
// is its own removal: seven go, the eighth is named with the reason, the counts are true, and
// the step's receipt lists what went and what stayed.
TEST_F(DockerEngineModelTest, ARefusedImageIsNamedAndTheRestGo)
{
    std::vector<std::string> names{"child-a:1", "child-b:1", "child-c:1", "child-d:1",
                                   "child-e:1", "child-f:1", "child-g:1", "child-h:1"};
    std::set<std::string> ids;
    for (std::size_t i = 0; i < names.size(); ++i) ids.insert(engine->build(names[i], "korvane-base:1", 100'000 + i * 10'000));
    auto& m = make();
    readDocker(m);
    engine->runContainer("late", "child-c:1");

    clean(m, ids, false, {});

    auto left = engine->imageNames();
    EXPECT_EQ(std::set<std::string>(left.begin(), left.end()), (std::set<std::string>{"child-c:1", "korvane-base:1"}));
    ASSERT_EQ(m.relief().rows().size(), 1u);
    const auto& status = m.relief().rows().front().status;
    ASSERT_TRUE(status.is<ReliefRowStatus::Partial>()) << "the run read as success";
    const auto& partial = std::get<ReliefRowStatus::Partial>(status.value);
    EXPECT_EQ(partialText(partial), "1 of 8 didn't finish: child-c:1 is used by a running container");

    const auto* step = receipt(m, "devdata:docker-images");
    ASSERT_TRUE(step);
    EXPECT_EQ(step->status, records::CleanupStatus::partial);
    std::vector<std::string> went;
    for (const auto& name : names)
        if (name != "child-c:1") went.push_back(name);
    const ReceiptDetailPresentation detail(*step, std::nullopt, home, ActivityCalendar{"UTC", "en_US"}, false);
    EXPECT_EQ(std::set<std::string>(detail.changes.begin(), detail.changes.end()),
              std::set<std::string>(went.begin(), went.end()))
        << "the receipt lists what went";
    ASSERT_EQ(detail.notCleaned.size(), 1u);
    EXPECT_EQ(detail.notCleaned.front().name, "child-c:1");
    EXPECT_EQ(detail.notCleaned.front().reason, "child-c:1 is used by a running container");
    const auto* run = receipt(m, "cleanup:");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->status, records::CleanupStatus::partial);
}

// A BuildKit build, then a clean of the image: BuildKit keeps the image's layers as build cache,
// so what the sheet and Activity say was freed is what Docker's own totals lost, and the bytes
// that stayed as cache are told.
TEST_F(DockerEngineModelTest, WhatACleanFreedIsWhatTheEngineGaveBack)
{
    const auto built = engine->build("built:1", "korvane-base:1", 3'000'000);
    engine->volume("spare", 1'000'000, "korvane-base:1");
    auto& m = make();
    readDocker(m);
    const auto sizesBefore = engine->kindSizes();
    const auto before = engineTotal();

    clean(m, {built}, false, {"spare"});

    const auto sizesAfter = engine->kindSizes();
    const auto after = engineTotal();
    ASSERT_EQ(sizesBefore.size(), 4u);
    ASSERT_EQ(sizesAfter.size(), 4u);
    ASSERT_EQ(sizesBefore[3].first, "Build Cache");
    ASSERT_GT(sizesAfter[3].second, sizesBefore[3].second) << "BuildKit kept none of the image's layers";
    const auto kept = sizesAfter[3].second - sizesBefore[3].second;
    std::uint64_t freed = 0;
    for (const auto& row : m.relief().rows()) {
        ASSERT_TRUE(row.status.is<ReliefRowStatus::Done>()) << row.id;
        freed += std::get<ReliefRowStatus::Done>(row.status.value).bytes;
    }
    EXPECT_EQ(freed, before - after) << "the run says it freed what the engine did not give back";

    const auto& images = m.relief().rows().front();
    ASSERT_EQ(images.id, "docker-images");
    const std::string note = byteText(kept) + " of these images stays as build cache; it's in Safe to remove on the Docker page.";
    EXPECT_EQ(std::get<ReliefRowStatus::Done>(images.status.value).note, note);
    const auto line = ReliefSheetPresentation::outcomeLine(images.status);
    ASSERT_TRUE(line);
    EXPECT_NE(line->find(note), std::string::npos) << *line;

    const auto* step = receipt(m, "devdata:docker-images");
    ASSERT_TRUE(step);
    EXPECT_EQ(step->note, note);
    EXPECT_EQ(step->estimatedBytes + receipt(m, "devdata:docker-volumes")->estimatedBytes, before - after);
    const ReceiptDetailPresentation detail(*step, std::nullopt, home, ActivityCalendar{"UTC", "en_US"}, false);
    EXPECT_EQ(detail.changes, std::vector<std::string>{"built:1"});
    EXPECT_EQ(detail.changesNote, note);
    const auto* run = receipt(m, "cleanup:");
    ASSERT_TRUE(run);
    EXPECT_EQ(run->estimatedBytes, before - after) << "Activity's figure for the run";
}

// What a removal left as build cache is offered: after the image clean the page's Safe to remove
// holds it as a row of its own, ticked, as large as the engine's build cache grew; its Clean
// prunes exactly those records, the build's other cache stays, and what the run says it freed
// is what the engine gave back.
TEST_F(DockerEngineModelTest, TheBuildCacheARemovalLeftIsOfferedAndCleaned)
{
    const auto built = engine->build("built:1", "korvane-base:1", 3'000'000);
    engine->build("kept:1", "korvane-base:1", 500'000);
    auto& m = make();
    readDocker(m);
    const auto cacheBefore = engine->kindSizes()[3];
    ASSERT_EQ(cacheBefore.first, "Build Cache");
    std::vector<DockerInventory::Image> chosen;
    for (const auto& image : m.docker().inventory()->images)
        if (image.imageID == built) chosen.push_back(image);
    const auto promised = DevDataCleaningPlan::dockerImages(chosen, m.docker().inventory()->buildCache.imageLayerBytes);
    ASSERT_TRUE(promised);
    const auto totalBefore = engineTotal();

    clean(m, {built}, false, {});

    // What the step promised before the run is no more than what the engine gave back.
    ASSERT_GT(DockerInventory::uniqueBytes(chosen), 2'900'000u);
    EXPECT_LE(promised->estimatedBytes, totalBefore - engineTotal() + totalBefore / 1000)
        << "promised the image's " << DockerInventory::uniqueBytes(chosen) << " bytes";
    EXPECT_NE(promised->whySafe.find("may stay as build cache"), std::string::npos) << promised->whySafe;

    const auto cacheAfter = engine->kindSizes()[3].second;
    ASSERT_GT(cacheAfter, cacheBefore.second) << "BuildKit kept none of the image's layers";
    const auto grew = cacheAfter - cacheBefore.second;
    const DockerLanes lanes(*m.docker().inventory(), clock->now());
    const auto row = std::find_if(lanes.safe.begin(), lanes.safe.end(),
                                  [](const auto& r) { return r.kind == DockerLanes::Kind::removedImageCache; });
    ASSERT_NE(row, lanes.safe.end()) << "the layers the removal left are not offered";
    // Docker writes each size to four figures.
    EXPECT_NEAR(static_cast<double>(row->bytes), static_cast<double>(grew), cacheAfter / 1000.0);
    EXPECT_TRUE(lanes.selectsCacheOfRemovedImages(m.docker().deselected())) << "offered, but not ticked";
    const auto recent = std::find_if(lanes.kept.begin(), lanes.kept.end(), [](const auto& r) { return r.id == "recent-cache"; });
    ASSERT_NE(recent, lanes.kept.end()) << "the other builds' cache";
    EXPECT_LT(recent->bytes, row->bytes);
    // The row alone ticked: the unused images stay.
    const auto request = DockerPageTexts::cleanRequest({*row}, {});
    EXPECT_TRUE(request.cacheOfRemovedImages);
    EXPECT_TRUE(request.imageIDs.empty());
    EXPECT_FALSE(request.buildCache);

    const auto before = engineTotal();
    std::set<std::string> recentBefore;
    for (const auto& entry : m.docker().inventory()->buildCache.reclaimable)
        if (!m.docker().inventory()->buildCache.ofRemovedImages.contains(entry.id)) recentBefore.insert(entry.id);
    clean(m, request.imageIDs, request.buildCache, request.volumeNames, request.cacheOfRemovedImages);

    const auto after = engineTotal();
    ASSERT_EQ(m.relief().rows().size(), 1u);
    const auto& step = m.relief().rows().front();
    ASSERT_EQ(step.id, "docker-removed-image-cache");
    ASSERT_TRUE(step.status.is<ReliefRowStatus::Done>()) << ReliefSheetPresentation::outcomeLine(step.status).value_or("");
    EXPECT_EQ(std::get<ReliefRowStatus::Done>(step.status.value).bytes, before - after)
        << "the run says it freed what the engine did not give back";
    EXPECT_NEAR(static_cast<double>(engine->kindSizes()[3].second), static_cast<double>(cacheBefore.second),
                cacheAfter / 1000.0)
        << "the build cache is not back where it was before the removal";
    std::set<std::string> recentAfter;
    for (const auto& entry : m.docker().inventory()->buildCache.reclaimable) recentAfter.insert(entry.id);
    EXPECT_EQ(recentAfter, recentBefore) << "the prune took other cache than the removal left";
    EXPECT_EQ(engine->imageNames().size(), 2u) << "an image went with the cache";
    const DockerLanes cleaned(*m.docker().inventory(), clock->now());
    EXPECT_FALSE(cleaned.selectsCacheOfRemovedImages({}));
    ASSERT_TRUE(waitUntil([&] { return this->receipt(m, "devdata:docker-build-cache") != nullptr; }))
        << "no receipt of the prune";
    const auto* receipt = this->receipt(m, "devdata:docker-build-cache");
    EXPECT_EQ(receipt->status, records::CleanupStatus::completed);
    EXPECT_EQ(receipt->estimatedBytes, before - after);
}

// My Computer's Docker row: the unused images go first, so the build-cache prune after them takes
// the layers BuildKit kept of them; nothing of theirs is left as cache, the run frees at least
// what the row said, and what it says it freed is what the engine gave back.
TEST_F(DockerEngineModelTest, MyComputersDockerRowLeavesNoLayersOfTheImagesBehind)
{
    // The plan shows rows of 100 MB and more.
    engine->build("big:1", "korvane-base:1", 100'000'000);
    auto& m = make();
    readDocker(m);
    const auto plan = m.computerFeature().computerPlan();
    const auto row = std::find_if(plan.items.begin(), plan.items.end(), [](const auto& item) { return item.id == "docker-cleanable"; });
    ASSERT_NE(row, plan.items.end()) << "no Docker row on My Computer";
    const auto before = engineTotal();
    m.computerFeature().setPlanSelection(std::set<std::string>{"docker-cleanable"});

    runAndWait(m, [&] { m.computerFeature().cleanUpComputer(); });

    EXPECT_TRUE(engine->imageNames().empty()) << "an unused image stayed";
    EXPECT_EQ(buildCacheSize(), 0u) << "the layers of the removed image stay as build cache";
    const auto after = engineTotal();
    EXPECT_EQ(freedByRows(m), before - after) << "the run says it freed what the engine did not give back";
    // Docker writes each size to four figures. The base layer only unused images shared goes too,
    // beyond what the row promised.
    EXPECT_LE(row->bytes, before - after + before / 1000) << "the row promised more than the engine gave back";
    EXPECT_GE(row->bytes, 100'000'000u);
    std::vector<std::string> order;
    for (const auto& step : m.relief().rows()) order.push_back(step.id);
    EXPECT_EQ(order, (std::vector<std::string>{"docker-images", "docker-build-cache"}));
}

// The Developer Data page's Docker target keeps what's in use: its image prune takes the dangling
// image a rebuild left, and the build-cache prune after it the layers BuildKit kept of it; what
// the clean says it freed is what the engine gave back, though Docker's own prune prints less.
TEST_F(DockerEngineModelTest, TheDockerTargetsCleanLeavesNoLayersOfThePrunedImagesBehind)
{
    std::filesystem::create_directories(home + "/.docker/desktop/vms");
    const auto dangling = engine->build("tool:1", "korvane-base:1", 3'000'000);
    // The tag moves to a new build: the first image is left without a name.
    engine->build("tool:1", "korvane-base:1", 500'000);
    ASSERT_NE(engine->imageID("tool:1"), dangling);
    auto& m = make();
    measure(m, {measurement("docker-desktop", 3'000'000)});
    ASSERT_EQ(m.developerDataFeature().readings().measurements.size(), 1u);
    const auto before = engineTotal();

    runAndWait(m, [&] { m.developerDataFeature().cleanDeveloperData({"docker-desktop"}); });

    ASSERT_EQ(m.relief().rows().size(), 1u);
    EXPECT_EQ(engine->docker({"image", "inspect", dangling}).status, 1) << "the dangling image stayed";
    const auto names = engine->imageNames();
    EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), (std::set<std::string>{"tool:1", "korvane-base:1"}));
    // The named image's own layer is Docker's image size, not its build cache.
    EXPECT_LT(buildCacheSize(), 1'000'000u) << "the layers of the pruned image stay as build cache";
    EXPECT_EQ(freedByRows(m), before - engineTotal()) << "the clean says it freed what the engine did not give back";
}

// Unticked images stay unticked after a clean of the rest; an image new since then is ticked.
TEST_F(DockerEngineModelTest, UnticksSurviveACleanAndOnlyNewRowsAreTickedByDefault)
{
    std::vector<std::string> ids;
    for (const char* name : {"keep-1:1", "keep-2:1", "keep-3:1", "drop-1:1", "drop-2:1"})
        ids.push_back(engine->build(name, "korvane-base:1", 200'000));
    auto& m = make();
    readDocker(m);
    const std::set<std::string> unticked{ids[0], ids[1], ids[2], engine->imageID("korvane-base:1")};
    m.docker().setDeselected(unticked);
    const DockerLanes before(*m.docker().inventory(), clock->now());
    const auto ticked = before.selectedImageIDs(m.docker().deselected());
    ASSERT_EQ(std::set<std::string>(ticked.begin(), ticked.end()), (std::set<std::string>{ids[3], ids[4]}));

    clean(m, {ticked.begin(), ticked.end()}, false, {});

    const auto fresh = engine->build("fresh:1", "korvane-base:1", 200'000);
    readDocker(m);
    const DockerLanes after(*m.docker().inventory(), clock->now());
    const auto next = after.selectedImageIDs(m.docker().deselected());
    EXPECT_EQ(std::set<std::string>(next.begin(), next.end()), std::set<std::string>{fresh})
        << "the next Clean would remove what the user unticked";
}

// The application's own reader and cleaner: a clean of two steps asks the login shell once
// per step and once for the reading after it, and reads the engine once for the whole run.
TEST_F(DockerEngineModelTest, OneLoginShellPerStepAndOneEngineReadPerRun)
{
    const auto image = engine->build("old-tool:1", "korvane-base:1", 200'000);
    engine->volume("spare-1", 100'000, "korvane-base:1");
    engine->volume("spare-2", 100'000, "korvane-base:1");

    // A login shell that counts its starts and gives a PATH whose docker counts the commands.
    const std::filesystem::path tools = folder / "tools";
    std::filesystem::create_directories(tools);
    const std::string shells = folder / "shells.log";
    const std::string commands = folder / "docker.log";
    korvane::testing::writeScript(tools / "docker", "printf '%s\\n' \"$*\" >> '" + commands + "'\nexec " +
                                                        DockerEngine::client + " \"$@\"");
    const auto shell = korvane::testing::writeScript(
        folder / "login-shell", "echo started >> '" + shells + "'\nprintf '__KV_PATH__%s__KV_PATH__' '" +
                                    tools.string() + ":/usr/bin:/bin'");
    korvane::testing::ScopedEnvironment loginShell{"SHELL", std::optional<std::string>(shell)};
    configure = [](AppModel::Environment& environment) {
        environment.dockerReader = DockerController::defaultReader();
        environment.devDataCleaner = DevDataCleaningSession::defaultCleaner();
    };
    auto& m = make();
    readDocker(m);
    std::filesystem::remove(shells);
    std::filesystem::remove(commands);

    clean(m, {image}, false, {"spare-1", "spare-2"});
    ASSERT_EQ(m.relief().rows().size(), 2u);
    EXPECT_TRUE(m.relief().rows()[1].status.is<ReliefRowStatus::Done>());
    EXPECT_EQ(volumeNames(), std::set<std::string>{});

    auto lines = [](const std::string& file, const std::string& start) {
        std::ifstream in(file);
        int count = 0;
        for (std::string line; std::getline(in, line);) count += line.starts_with(start) ? 1 : 0;
        return count;
    };
    EXPECT_EQ(lines(shells, "started"), 3) << "one login shell per step and one for the reading";
    EXPECT_EQ(lines(commands, "system df -v"), 1) << "one engine read for the run";
    // Activity counts the run once, not once more for each step.
    EXPECT_TRUE(PageHeaderPresentation::activity(m.history().receipts()).starts_with("1 cleanup "))
        << PageHeaderPresentation::activity(m.history().receipts());
}

} // namespace
} // namespace korvane::desktop
