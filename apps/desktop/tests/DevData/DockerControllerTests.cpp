#include "DevData/DockerFakeTool.hpp"
#include "Support/ManualTime.hpp"

#include "Controllers/DockerController.hpp"
#include "Presentation/DockerTexts.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <atomic>
#include <deque>
#include <mutex>

namespace korvane::desktop {
namespace {

using devdata::DockerInventory;
using testing::ManualClock;
using testing::waitUntil;

class DockerControllerTest : public ::testing::Test {
protected:
    testing::PrivateToolFolder tools;
    // In the build folder: the tools' PATH passes over folders under the shared temporary folder.
    korvane::testing::TemporaryFolder temp{korvane::testing::testProgramFolder()};
    testing::FakeTool docker{temp, "docker"};
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    QThreadPool pool;

    void SetUp() override
    {
        if (auto why = tools.whyNot()) GTEST_SKIP() << *why;
    }

    std::unique_ptr<DockerController> make()
    {
        DockerController::Environment environment;
        environment.reader = [run = docker.run()] { return DockerInventory::read(run); };
        environment.clock = clock;
        environment.pool = &pool;
        return std::make_unique<DockerController>(environment);
    }

    // The application's own reader, with a login shell that gives the fake docker's PATH.
    std::unique_ptr<DockerController> makeWithTheDefaultReader()
    {
        const auto shell =
            temp.writeFile("login-shell", "#!/bin/sh\nprintf '__KV_PATH__%s__KV_PATH__' '" + docker.path() + "'\n");
        std::filesystem::permissions(shell, std::filesystem::perms::owner_all);
        loginShell_.emplace("SHELL", std::optional<std::string>(shell));
        DockerController::Environment environment;
        environment.reader = DockerController::defaultReader();
        environment.clock = clock;
        environment.pool = &pool;
        return std::make_unique<DockerController>(environment);
    }

    // The number of inventory reads the fake docker has seen.
    std::size_t reads() const
    {
        std::size_t count = 0;
        for (const auto& call : docker.calls())
            if (call.starts_with("system df -v")) ++count;
        return count;
    }

    static void finish(DockerController& controller)
    {
        ASSERT_TRUE(waitUntil([&] { return !controller.isLoading(); }));
    }

private:
    std::optional<korvane::testing::ScopedEnvironment> loginShell_;
};

TEST_F(DockerControllerTest, ReadsTheRecordedInventoryAndIsFreshFor120Seconds)
{
    testing::answerInventory(docker);
    auto controller = make();
    EXPECT_FALSE(controller->isAvailable());
    int loaded = 0;
    QObject::connect(controller.get(), &DockerController::inventoryLoaded, [&](const DockerInventory& inventory) {
        ++loaded;
        EXPECT_EQ(inventory.images.size(), 4u);
    });
    QSignalSpy inventorySpy(controller.get(), &DockerController::inventoryChanged);
    QSignalSpy loadedAtSpy(controller.get(), &DockerController::lastLoadedAtChanged);

    controller->refresh();
    controller->refresh(); // dropped while the first read runs
    EXPECT_TRUE(controller->isLoading());
    finish(*controller);
    EXPECT_EQ(reads(), 1u);
    EXPECT_EQ(controller->isAvailable(), true);
    ASSERT_TRUE(controller->inventory());
    EXPECT_EQ(controller->inventory()->containers.size(), 2u);
    EXPECT_EQ(controller->lastLoadedAt(), clock->now());
    EXPECT_EQ(loaded, 1);

    clock->advance(119);
    controller->refreshIfStale(clock->now());
    EXPECT_FALSE(controller->isLoading());
    EXPECT_EQ(reads(), 1u);

    clock->advance(1);
    controller->refreshIfStale(clock->now());
    EXPECT_TRUE(controller->isLoading());
    finish(*controller);
    EXPECT_EQ(reads(), 2u);
    // The same inventory again: no change to announce, but a new time and a new callback.
    EXPECT_EQ(inventorySpy.count(), 1);
    EXPECT_EQ(loadedAtSpy.count(), 2);
    EXPECT_EQ(loaded, 2);
}

// An answer that is an object but no usage listing (an error object, a format of another
// version) is no Docker to show, not an empty Docker whose Clean finds nothing.
TEST_F(DockerControllerTest, AnAnswerWithoutImagesIsNoInventory)
{
    const auto answer = temp.writeFile("not-usage.json", "{\"message\":\"page not found\"}\n");
    docker.answer("system df", answer).answer("image ls", answer).answer("info", answer);
    auto controller = make();
    controller->refresh();
    finish(*controller);
    EXPECT_EQ(controller->isAvailable(), false);
    EXPECT_FALSE(controller->inventory());
}

// The application's own reader says why: the page can tell the user what Docker answered.
TEST_F(DockerControllerTest, TheDefaultReaderSaysWhyAnAnswerIsNoInventory)
{
    const auto answer = temp.writeFile("not-usage.json", "{\"message\":\"page not found\"}\n");
    docker.answer("system df", answer);
    auto made = makeWithTheDefaultReader();
    auto& controller = *made;
    controller.refresh();
    finish(controller);
    EXPECT_EQ(controller.isAvailable(), false);
    EXPECT_EQ(controller.unreadableReason(), std::optional<std::string>(DockerInventory::unreadableUsage));

    // Docker that answers with its listing again clears the reason.
    std::filesystem::copy_file(testing::fixturePath("docker/system-df-v.json"), answer,
                               std::filesystem::copy_options::overwrite_existing);
    controller.refresh();
    finish(controller);
    EXPECT_EQ(controller.isAvailable(), true);
    EXPECT_FALSE(controller.unreadableReason());
}

// A docker Korvane refuses to run (its tools' folder lies where other users can write) is no
// engine that stopped: the reason is the refusal, the page says so, and docker never ran.
TEST_F(DockerControllerTest, ARefusedDockerSaysItWasRefusedNotThatTheEngineStopped)
{
    docker.answer("system df", testing::fixturePath("docker/system-df-v.json"));
    // The shared temporary folder, writable by every user.
    korvane::testing::TemporaryFolder shared;
    korvane::testing::ScopedEnvironment cache{"XDG_CACHE_HOME", std::optional<std::string>(shared.path().string())};
    korvane::testing::ScopedEnvironment runtime{"XDG_RUNTIME_DIR", std::optional<std::string>(shared.path().string())};
    auto made = makeWithTheDefaultReader();
    auto& controller = *made;
    controller.refresh();
    finish(controller);
    EXPECT_EQ(controller.isAvailable(), false);
    ASSERT_TRUE(controller.unreadableReason());
    EXPECT_TRUE(devdata::ToolCommandResult::isRefusal(*controller.unreadableReason()))
        << *controller.unreadableReason();
    EXPECT_EQ(reads(), 0u) << "docker ran";
    EXPECT_EQ(DockerPageTexts::unavailableTitle(controller.unreadableReason()), "Korvane didn't run Docker");
    EXPECT_EQ(DockerPageTexts::notRunningDetail(controller.unreadableReason()), *controller.unreadableReason());
    EXPECT_EQ(DockerPageTexts::unavailableTitle(std::nullopt), "Docker isn't running");
}

TEST_F(DockerControllerTest, NoDockerIsNeverFresh)
{
    docker.answer("system df", testing::fixturePath("docker/daemon-down.txt"), 1);
    auto controller = make();
    QObject::connect(controller.get(), &DockerController::inventoryLoaded, [](const DockerInventory&) { ADD_FAILURE() << "no inventory was read"; });
    controller->refresh();
    finish(*controller);
    EXPECT_EQ(controller->isAvailable(), false);
    EXPECT_FALSE(controller->inventory());
    EXPECT_EQ(controller->lastLoadedAt(), clock->now());

    clock->advance(10);
    controller->refreshIfStale(clock->now());
    EXPECT_TRUE(controller->isLoading());
    finish(*controller);
    EXPECT_EQ(reads(), 2u);
}

TEST_F(DockerControllerTest, AFailedReadDropsTheLastInventoryAndTheChoicesSurvive)
{
    testing::answerInventory(docker);
    auto controller = make();
    controller->refresh();
    finish(*controller);
    ASSERT_TRUE(controller->inventory());

    QSignalSpy deselectedSpy(controller.get(), &DockerController::deselectedChanged);
    controller->setDeselected({"build-cache"});
    controller->setDeselected({"build-cache"});
    EXPECT_EQ(deselectedSpy.count(), 1);
    controller->setTickedVolumes({"pgdata"});

    testing::FakeTool broken{temp, "docker"};
    broken.answer("system df", testing::fixturePath("docker/permission-denied.txt"), 1);
    controller->refresh();
    finish(*controller);
    EXPECT_FALSE(controller->inventory());
    EXPECT_EQ(controller->isAvailable(), false);
    EXPECT_EQ(controller->deselected(), StringSet{"build-cache"});
    EXPECT_EQ(controller->tickedVolumes(), StringSet{"pgdata"});
}

// The image layers seen before Korvane removed images mark what stays of them as cache on every
// later read, while the engine lists the record; cache that was never an image layer, and layers
// seen only after the removal, stay unmarked.
TEST(DockerControllerLayers, WhatARemovalLeftIsMarkedWhileTheRecordLasts)
{
    using Entry = DockerInventory::BuildCache::Entry;
    auto reading = [](std::vector<std::string> layers, std::vector<std::string> reclaimable) {
        DockerInventory inventory;
        inventory.buildCache.imageLayers = std::move(layers);
        for (auto& id : reclaimable) inventory.buildCache.reclaimable.push_back(Entry{std::nullopt, 1, std::move(id)});
        return inventory;
    };
    std::mutex mutex;
    std::deque<DockerInventory> answers{reading({"layer-a", "layer-b"}, {"old"}),
                                        reading({"layer-b"}, {"old", "layer-a", "new"}),
                                        reading({"layer-b", "layer-c"}, {"layer-a"}),
                                        reading({"layer-b"}, {}),
                                        reading({}, {"layer-a", "layer-b", "layer-c"})};
    QThreadPool pool;
    DockerController::Environment environment;
    environment.reader = [&]() -> std::optional<DockerInventory> {
        std::lock_guard lock(mutex);
        auto next = answers.front();
        answers.pop_front();
        return next;
    };
    environment.clock = std::make_shared<ManualClock>();
    environment.pool = &pool;
    DockerController controller(environment);
    auto read = [&]() -> std::set<std::string> {
        controller.refresh();
        EXPECT_TRUE(waitUntil([&] { return !controller.isLoading(); }));
        return controller.inventory() ? controller.inventory()->buildCache.ofRemovedImages : std::set<std::string>{};
    };

    EXPECT_TRUE(read().empty());
    controller.rememberImageLayers();
    EXPECT_EQ(read(), std::set<std::string>{"layer-a"}) << "the removed image's layer, and only it";
    EXPECT_EQ(read(), std::set<std::string>{"layer-a"}) << "a later read keeps the mark";
    // layer-a is gone from the engine; layer-b is still an image's.
    EXPECT_TRUE(read().empty());
    EXPECT_EQ(read(), std::set<std::string>{"layer-b"})
        << "a record gone from the engine is forgotten; one remembered and still there is marked once it is cache";
}

} // namespace
} // namespace korvane::desktop
