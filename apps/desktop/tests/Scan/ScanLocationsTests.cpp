/*
 * Drives ScanController's folder list and checks three results of each step: the locations it
 * holds, the settings it writes and the events it sends. A test first puts remembered folders into
 * the store, then calls make(), because the controller reads the store while it is built. Later
 * steps go through folders(), and the fixture records events until a test clears them. Scan work,
 * folder chooser, clock and timers are fakes, while the folders are real directories, so symlinks
 * and ".." resolve as they would on disk.
 */
#include "Controllers/ScanController.hpp"
#include "Support/FakeScanWork.hpp"
#include "Support/ManualTime.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <filesystem>

namespace korvane::desktop {
namespace {

namespace ev = scan_events;
namespace fs = std::filesystem;
using records::FileURL;
using testing::FakeScanWork;
using testing::ManualClock;
using testing::ManualTimerFactory;
using testing::waitUntil;

// The controller's folder list over real folders and a settings store held in memory.
class ScanLocationsTest : public ::testing::Test {
protected:
    ScanLocationsTest()
    {
        // projects with its children a and b serves the covered and parent cases; other and third
        // lie outside it and each other.
        for (const char* name : {"projects/a", "projects/b", "other", "third"}) fs::create_directories(folder.path() / name);
        // dir("link") and dir("projects") are different paths to the same directory.
        fs::create_directory_symlink(folder.path() / "projects", folder.path() / "link");
    }
    ~ScanLocationsTest() override
    {
        // The order matters: the controller goes first because events is declared after it and
        // would otherwise be destroyed before it, while the connected lambda still appends there.
        // Then the pool's jobs finish, and last the events they posted are processed while the
        // fixture is still whole.
        controller.reset();
        pool.waitForDone();
        QCoreApplication::processEvents();
    }

    // Builds a controller from the members as they are now, so a test changes home, settings or
    // store before the call. A second call destroys the previous controller, and references to it
    // end there.
    ScanController& make()
    {
        ScanController::Environment environment;
        environment.rootStore = store;
        environment.folderChooser = chooser;
        environment.work = work.work();
        environment.homeDirectory = home;
        environment.usageReader = [](const std::vector<FileURL>&) { return std::map<FileURL, safety::ProjectUsage>{}; };
        // The reading depends on the path, so a test can tell whether the root moved to another
        // volume: going from projects to other changes it, going from projects/a to projects does
        // not.
        environment.volumeReader = [this](const FileURL& url) -> std::optional<VolumeStorage> {
            ++volumeReads;
            if (url.path().find("other") != std::string::npos) return VolumeStorage{2000, 500};
            return VolumeStorage{1000, 100};
        };
        environment.clock = clock;
        environment.timers = timers;
        environment.pool = &pool;
        controller = std::make_unique<ScanController>(std::move(environment));
        // Connected after construction, so events holds what is sent from here on. With no context
        // object the lambda runs directly in the thread that emits.
        QObject::connect(controller.get(), &ScanController::scanEvent, [this](const ScanEvent& event) { events.push_back(event); });
        return *controller;
    }

    // Joins the text without creating anything, so dir("vanished") names a folder that does not
    // exist.
    FileURL dir(const std::string& relative) const { return FileURL::directory((folder.path() / relative).string()); }
    // A missing key and a stored empty list both come back as an empty vector.
    std::vector<std::string> storedAdditional() const
    {
        return settings->stringListValue(store->keys().additionalPathsKey).value_or(std::vector<std::string>{});
    }
    // Reads the setting itself, not the controller's view, to show what a later run would find.
    std::optional<std::string> storedRoot() const { return settings->stringValue(store->keys().pathKey); }
    // Counts the recorded events that hold the alternative T, wherever they stand among the
    // others.
    template <class T>
    std::size_t count() const
    {
        return static_cast<std::size_t>(
            std::count_if(events.begin(), events.end(), [](const ScanEvent& e) { return std::holds_alternative<T>(e); }));
    }

    // Declared first and so destroyed last, after everything that may still use the directories.
    korvane::testing::TemporaryFolder folder;
    FileURL home = FileURL::directory("/home/tester");
    std::shared_ptr<InMemorySettingsStore> settings = std::make_shared<InMemorySettingsStore>();
    // Keeps the settings object it was made with, so replacing settings means replacing store as
    // well.
    std::shared_ptr<ProjectRootStore> store = std::make_shared<ProjectRootStore>(settings);
    std::shared_ptr<FakeFolderChooser> chooser = std::make_shared<FakeFolderChooser>();
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ManualTimerFactory> timers = std::make_shared<ManualTimerFactory>(clock);
    // The controller gets a plain pointer to this pool, so the pool is declared before it and
    // outlives it.
    QThreadPool pool;
    FakeScanWork work;
    std::unique_ptr<ScanController> controller;
    std::vector<ScanEvent> events;
    int volumeReads = 0;
};

TEST_F(ScanLocationsTest, ConstructionTakesTheRememberedFoldersAndWritesNothing)
{
    ASSERT_EQ(store->rememberRoot(dir("projects")), ProjectRootStore::Remembered::saved);
    store->saveAdditional({dir("projects/a"), dir("other")}); // the first lies inside the root
    // Taken after the folders were put in, so a later difference can come only from the
    // controller.
    const auto saves = settings->saveCount();
    auto& scanController = make();
    EXPECT_EQ(scanController.folders().root(), dir("projects"));
    // projects/a is dropped because the root covers it; other stays.
    EXPECT_EQ(scanController.folders().additionalRoots(), (std::vector<FileURL>{dir("other")}));
    EXPECT_EQ(scanController.folders().locations(), (std::vector<FileURL>{dir("projects"), dir("other")}));
    EXPECT_EQ(scanController.volumeStorage(), (VolumeStorage{1000, 100}));
    // Dropping the covered folder changes the list in memory only; the stored list is not
    // rewritten at startup.
    EXPECT_EQ(settings->saveCount(), saves);
    EXPECT_TRUE(events.empty());
    EXPECT_FALSE(scanController.isScanning());

    settings = std::make_shared<InMemorySettingsStore>();
    store = std::make_shared<ProjectRootStore>(settings);
    // scanController refers to a destroyed object from here on.
    auto& empty = make();
    EXPECT_FALSE(empty.folders().root());
    EXPECT_TRUE(empty.folders().locations().empty());
    EXPECT_FALSE(empty.volumeStorage());
}

TEST_F(ScanLocationsTest, AddingCoveredNewAndParentFolders)
{
    store->rememberRoot(dir("projects/a"));
    auto& scanController = make();

    // Inside the root: reported with the root, neither saved nor scanned.
    const auto saves = settings->saveCount();
    // The path resolves to the root itself, so a folder equal to a location counts as covered,
    // just like one beneath it.
    scanController.folders().addLocations({dir("projects/a/../a")});
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(std::get<ev::LocationAlreadyIncluded>(events[0]), (ev::LocationAlreadyIncluded{dir("projects/a"), dir("projects/a")}));
    EXPECT_EQ(settings->saveCount(), saves);
    EXPECT_FALSE(scanController.isScanning());

    // Two folders of which only the second is new: one save, one scan.
    events.clear();
    // The covered folder is reported but does not hold back the other one in the same call.
    scanController.folders().addLocations({dir("projects/a"), dir("other")});
    EXPECT_EQ(count<ev::LocationAlreadyIncluded>(), 1u);
    EXPECT_EQ(count<ev::Started>(), 1u);
    EXPECT_EQ(settings->saveCount(), saves + 1);
    EXPECT_EQ(storedAdditional(), (std::vector<std::string>{dir("other").path()}));

    // The root's parent replaces it: stored as the new root, the old root gone, a scan started.
    events.clear();
    QSignalSpy volume(&scanController, &ScanController::volumeStorageChanged);
    scanController.folders().addLocations({dir("projects")});
    EXPECT_EQ(scanController.folders().root(), dir("projects"));
    EXPECT_EQ(scanController.folders().additionalRoots(), (std::vector<FileURL>{dir("other")}));
    EXPECT_EQ(storedRoot(), dir("projects").path());
    // The bookmark is stored together with the path when the root is replaced.
    EXPECT_TRUE(settings->contains(store->keys().bookmarkKey));
    EXPECT_EQ(count<ev::Started>(), 1u);
    EXPECT_EQ(volume.count(), 0); // same volume reading: no notification
    // The new scan covers the whole list, root and additional folders, not just the folder that
    // was added.
    EXPECT_EQ(scanController.scannedLocations(), scanController.folders().locations());
}

TEST_F(ScanLocationsTest, RemovingKeepsTheLastLocationAndPromotesTheNext)
{
    store->rememberRoot(dir("projects"));
    store->saveAdditional({dir("other")});
    auto& scanController = make();
    scanController.folders().removeLocation(dir("third")); // not a location
    EXPECT_TRUE(events.empty());

    bool cleaning = true;
    // The guard captures cleaning by reference, so changing the variable later lifts the refusal
    // without setting a new guard.
    scanController.setCanStartScan([&] { return !cleaning; });
    // A refused removal sends nothing, whereas refused additions and selections send
    // BlockedByCleanup.
    scanController.folders().removeLocation(dir("other"));
    EXPECT_TRUE(events.empty()); // refused without a word
    EXPECT_EQ(scanController.folders().locations().size(), 2u);
    cleaning = false;

    QSignalSpy volume(&scanController, &ScanController::volumeStorageChanged);
    scanController.folders().removeLocation(dir("link")); // the root, named through a link
    // The link resolves to projects, so the root is removed and the first additional folder moves
    // up: projects, other becomes other alone.
    EXPECT_EQ(scanController.folders().root(), dir("other"));
    EXPECT_TRUE(scanController.folders().additionalRoots().empty());
    EXPECT_EQ(storedRoot(), dir("other").path());
    EXPECT_TRUE(storedAdditional().empty());
    EXPECT_EQ(scanController.volumeStorage(), (VolumeStorage{2000, 500}));
    // The reading went from 1000/100 to 2000/500 with the new root, hence one notification.
    EXPECT_EQ(volume.count(), 1);
    EXPECT_EQ(count<ev::Started>(), 1u);

    events.clear();
    scanController.folders().removeLocation(dir("other")); // the only location stays
    EXPECT_EQ(scanController.folders().root(), dir("other"));
    EXPECT_TRUE(events.empty());
}

TEST_F(ScanLocationsTest, ChoosingRootsKeepsTheFirstFolderAsPassed)
{
    auto& scanController = make();
    // Without a root the first additions become the locations at once.
    scanController.folders().addLocations({dir("link"), dir("projects/b"), dir("other")});
    EXPECT_EQ(scanController.folders().root(), dir("link")); // through the link, exactly as passed
    // projects/b is missing because it lies inside the directory the link points to.
    EXPECT_EQ(scanController.folders().additionalRoots(), (std::vector<FileURL>{dir("other")}));
    EXPECT_EQ(count<ev::RootSelected>(), 1u);
    EXPECT_EQ(count<ev::Started>(), 1u);
    EXPECT_EQ(storedRoot(), dir("link").path());

    // A first folder covered by a later one gives way to it.
    events.clear();
    scanController.folders().selectRoots({dir("projects/a"), dir("projects"), dir("third")});
    // projects/a lies in projects, so projects takes the first place and third stays additional.
    // The earlier link and other are gone: a selection replaces the list instead of extending it.
    EXPECT_EQ(scanController.folders().root(), dir("projects"));
    EXPECT_EQ(scanController.folders().additionalRoots(), (std::vector<FileURL>{dir("third")}));
    EXPECT_EQ(storedAdditional(), (std::vector<std::string>{dir("third").path()}));

    events.clear();
    // Choosing a single root also clears the additional folders, in memory and in the settings.
    scanController.folders().selectRoot(dir("other/."));
    EXPECT_EQ(scanController.folders().root(), dir("other/.")); // stored as passed
    EXPECT_TRUE(scanController.folders().additionalRoots().empty());
    EXPECT_TRUE(storedAdditional().empty());
    EXPECT_EQ(count<ev::RootSelected>(), 1u);
    EXPECT_EQ(count<ev::Started>(), 1u);

    events.clear();
    // An empty selection is ignored: no event, and so no scan.
    scanController.folders().selectRoots({});
    EXPECT_TRUE(events.empty());
}

TEST_F(ScanLocationsTest, RefusalsChangeNothing)
{
    store->rememberRoot(dir("projects"));
    auto& scanController = make();
    scanController.setCanStartScan([] { return false; });
    const auto saves = settings->saveCount();
    scanController.folders().addLocations({dir("other")});
    scanController.folders().selectRoot(dir("other"));
    scanController.folders().selectRoots({dir("other")});
    // One event for each of the three refused calls.
    EXPECT_EQ(count<ev::BlockedByCleanup>(), 3u);
    EXPECT_EQ(events.size(), 3u);
    EXPECT_EQ(scanController.folders().locations(), (std::vector<FileURL>{dir("projects")}));
    EXPECT_EQ(settings->saveCount(), saves);

    // A folder that cannot be recorded: told, nothing stored, no scan.
    scanController.setCanStartScan({});
    events.clear();
    // The empty guard set above allows scans again, so what stops these two calls is the folder,
    // which was never created.
    scanController.folders().selectRoot(dir("vanished"));
    scanController.folders().selectRoots({dir("vanished")});
    EXPECT_EQ(count<ev::RootAccessNotSaved>(), 2u);
    EXPECT_EQ(events.size(), 2u);
    EXPECT_EQ(scanController.folders().root(), dir("projects"));
    EXPECT_EQ(storedRoot(), dir("projects").path());
    EXPECT_EQ(settings->saveCount(), saves);

    // A settings file that cannot be written keeps the choice for this run.
    settings->failSaves(true);
    events.clear();
    scanController.folders().selectRoot(dir("third"));
    // Unlike the folder that could not be recorded, a failed write still changes the list and
    // starts the scan.
    EXPECT_EQ(scanController.folders().root(), dir("third"));
    EXPECT_EQ(count<ev::Started>(), 1u);
}

TEST_F(ScanLocationsTest, TheTwoChoosers)
{
    auto& scanController = make();
    // Without a root the add chooser opens without a start folder; its folders become the locations.
    chooser->setAnswer({dir("projects"), dir("other")});
    scanController.folders().chooseAdditionalLocations();
    // Pending events run before the checks, so an answer that arrives through the event loop has
    // taken effect.
    QCoreApplication::processEvents();
    // Requests pile up over the test, and the indexes 0 to 3 below follow the order of the four
    // chooser calls.
    ASSERT_EQ(chooser->requests().size(), 1u);
    EXPECT_EQ(chooser->requests()[0], FolderChoice::additional(std::nullopt));
    EXPECT_EQ(chooser->requests()[0].title, "Add folders to scan");
    EXPECT_EQ(chooser->requests()[0].acceptLabel, std::optional<std::string>("Add"));
    EXPECT_EQ(chooser->requests()[0].message, "Korvane only scans folders you explicitly choose.");
    EXPECT_EQ(scanController.folders().locations(), (std::vector<FileURL>{dir("projects"), dir("other")}));

    // With a root it opens beside it.
    chooser->setAnswer({dir("third")});
    scanController.folders().chooseAdditionalLocations();
    QCoreApplication::processEvents();
    // Beside means in the root's parent: the root is projects, so the chooser starts in the
    // temporary folder itself.
    EXPECT_EQ(chooser->requests()[1].startFolder->path(), folder.path().string());
    EXPECT_EQ(scanController.folders().additionalRoots(), (std::vector<FileURL>{dir("other"), dir("third")}));

    // The root chooser opens at the given folder, else the root, and replaces every location.
    chooser->setAnswer({dir("other")});
    scanController.folders().chooseRoot(dir("third"));
    QCoreApplication::processEvents();
    EXPECT_EQ(chooser->requests()[2], FolderChoice::root(dir("third")));
    EXPECT_EQ(chooser->requests()[2].title, "Choose your projects folders");
    EXPECT_EQ(scanController.folders().locations(), (std::vector<FileURL>{dir("other")}));
    chooser->setAnswer({}); // dismissed
    // The scans started above report in the background; only what the dismissal sends counts.
    ASSERT_TRUE(waitUntil([&] { return !scanController.isScanning(); }));
    QCoreApplication::processEvents();
    events.clear();
    // Without an argument the start folder falls back to the current root, other.
    scanController.folders().chooseRoot();
    QCoreApplication::processEvents();
    EXPECT_EQ(chooser->requests()[3].startFolder, dir("other"));
    EXPECT_TRUE(events.empty());
    EXPECT_EQ(scanController.folders().locations(), (std::vector<FileURL>{dir("other")}));
}

TEST_F(ScanLocationsTest, SuggestionsAreFoundOnce)
{
    fs::create_directories(folder.path() / "home/Developer");
    fs::create_directories(folder.path() / "home/Documents");
    // Must come before make(), which copies home into the environment.
    home = dir("home");
    auto& scanController = make();
    // A copy, so the last check compares the list with its earlier contents and not with itself.
    const auto first = scanController.folders().suggestedLocations();
    EXPECT_GE(first.size(), 2u);
    // Equal addresses show that the call returns a reference to a kept list instead of building a
    // new one.
    EXPECT_EQ(&scanController.folders().suggestedLocations(), &scanController.folders().suggestedLocations());
    EXPECT_EQ(scanController.folders().suggestedLocations(), first);
}

} // namespace
} // namespace korvane::desktop
