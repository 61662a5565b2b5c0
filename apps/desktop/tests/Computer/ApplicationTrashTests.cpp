/*
 * Moves real files in a temporary home to the Trash through the controller and checks both the
 * reported Outcome and what is left on disk. TrashHome builds a controller whose map and app
 * scanners are stubs, so a test names the locations itself instead of taking them from an
 * inventory. Its move helper turns the callback of moveToTrash into a returned Outcome. A test
 * first lays out its files, then builds the controller, then moves. The last test uses no stubs:
 * it runs a default-constructed controller over such a home and waits for its scans to end.
 */
#include "Controllers/ComputerOverviewController.hpp"
#include "Support/ManualTime.hpp"
#include "Support/TemporaryHome.hpp"

#include <korvane/devdata/ProcRunningProcesses.hpp>
#include <korvane/testing/TemporaryFolder.hpp>

#include <QProcess>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace korvane::desktop {
namespace {

namespace fs = std::filesystem;
using korvane::testing::readFile;
using korvane::testing::writeFile;
using records::FileURL;
using Outcome = AppsInventoryController::TrashOutcome;

// Stands for a process table that can't be read. nullopt is a different answer from an empty
// vector, which would say that nothing is running and so let the move go on.
class NoProcesses final : public devdata::RunningProcessSource {
public:
    std::optional<std::vector<devdata::RunningProcess>> processes() const override { return std::nullopt; }
};

// A home folder of its own, with the XDG variables pointing into it, so the real Trash is the test's.
struct TrashHome : desktop::testing::TemporaryHome {
    // Without an argument the controller looks at the machine's real processes, which the
    // running-application test needs in order to find its child process. Passing a source replaces
    // that, as the unreadable-table test does.
    std::unique_ptr<ComputerOverviewController> controller(std::shared_ptr<const devdata::RunningProcessSource> processes = {})
    {
        ComputerOverviewController::Services services;
        // Both scanners return empty results at once, so no test that uses this helper waits for a
        // disk scan or depends on what one finds.
        services.mapScanner = [](const FileURLs&, const auto&, const auto&) { return devdata::DiskMap{}; };
        services.appScanner = [](const FileURLs&, const auto&) { return devdata::AppInventory{}; };
        services.processes = processes ? std::move(processes) : std::make_shared<devdata::ProcRunningProcesses>();
        // A fixed table in place of the system's package database, so the results don't change
        // with what is installed on the machine. It covers a file and a folder; for other paths
        // nullopt means no package owns them.
        services.packageOwner = [](const std::string& path) -> std::optional<std::string> {
            if (path == "/usr/share/applications/firefox-esr.desktop" || path == "/opt/google") return "firefox-esr";
            return std::nullopt;
        };
        services.paths = ComputerPaths::forHome(home);
        // The same ManualClock goes to the controller and to its timer factory, so both follow one
        // time.
        auto clock = std::make_shared<korvane::desktop::testing::ManualClock>();
        services.clock = clock;
        services.timers = std::make_shared<korvane::desktop::testing::ManualTimerFactory>(clock);
        return std::make_unique<ComputerOverviewController>(std::move(services));
    }

    // The result comes through a callback, so this waits until it has been stored. If the wait
    // runs out, the expectation records the failure and an empty Outcome is returned, so the
    // caller's checks still have a value to work on.
    static Outcome move(ComputerOverviewController& controller, FileURLs locations)
    {
        std::optional<Outcome> outcome;
        controller.apps().moveToTrash(std::move(locations), [&](Outcome result) { outcome = std::move(result); });
        EXPECT_TRUE(korvane::desktop::testing::waitUntil([&] { return outcome.has_value(); }));
        return outcome.value_or(Outcome{});
    }
};

TEST(ApplicationTrashTest, MovesTheUsersOwnAppImageLeftoverAndInstallerToTheRealTrash)
{
    TrashHome t;
    const std::string appImage = t.home + "/Applications/Tool-1.2-x86_64.AppImage";
    // The literal is split because a hex escape takes in each hex digit that follows it, and the E
    // of ELF is one.
    writeFile(appImage, "\x7f" "ELF appimage");
    const std::string leftover = t.home + "/.config/OldTool";
    writeFile(leftover + "/settings.json", "{}");
    const std::string installer = t.home + "/Downloads/tool.deb";
    writeFile(installer, "deb");
    auto controller = t.controller();

    const auto outcome = TrashHome::move(
        *controller, {FileURL::path(appImage), FileURL::directory(leftover), FileURL::path(installer)});
    // front() on an empty list is undefined, so the message is read only when something did fail.
    EXPECT_TRUE(outcome.failed.empty()) << (outcome.failed.empty() ? "" : outcome.failed.front().second);
    EXPECT_EQ(outcome.moved, (FileURLs{FileURL::path(appImage), FileURL::directory(leftover), FileURL::path(installer)}));

    // The freedesktop.org Trash keeps an item under files and a record of the same name plus
    // .trashinfo under info. Both halves are checked, since a file manager needs the record to
    // restore the item.
    const std::string trash = t.home + "/.local/share/Trash";
    EXPECT_FALSE(fs::exists(appImage));
    EXPECT_TRUE(fs::exists(trash + "/files/Tool-1.2-x86_64.AppImage"));
    const std::string info = readFile(trash + "/info/Tool-1.2-x86_64.AppImage.trashinfo");
    EXPECT_TRUE(info.starts_with("[Trash Info]\n")) << info;
    // The line breaks on both sides make this match a whole line, so a longer path that merely
    // begins with this one would not pass. The path is stored percent-encoded.
    EXPECT_NE(info.find("\nPath=" + records::percentEncodePath(appImage) + "\n"), std::string::npos) << info;
    EXPECT_NE(info.find("\nDeletionDate="), std::string::npos) << info;
    EXPECT_TRUE(fs::exists(trash + "/info/OldTool.trashinfo"));
    EXPECT_TRUE(fs::exists(trash + "/files/tool.deb"));
}

TEST(ApplicationTrashTest, ARunningApplicationStaysAndTheItemsAfterItStillMove)
{
    TrashHome t;
    const std::string runnerFolder = t.home + "/Applications/Runner";
    fs::create_directories(runnerFolder);
    const std::string runner = runnerFolder + "/runner";
    // A copy of sleep inside the folder gives the process an executable that lies in Runner.
    // Starting /bin/sleep itself would leave the folder unused and the move would have no reason
    // to refuse it.
    fs::copy_file("/bin/sleep", runner);
    fs::permissions(runner, fs::perms::owner_all);
    QProcess process;
    process.start(QString::fromStdString(runner), {"60"});
    // The process has to exist before the move looks for it, so the test stops here if it did not
    // start.
    ASSERT_TRUE(process.waitForStarted());
    const std::string after = t.home + "/Applications/After.AppImage";
    writeFile(after, "appimage");
    auto controller = t.controller();

    // Written with ".." it still names the folder the process runs from.
    const auto dotted = FileURL::directory(t.home + "/Applications/x/../Runner");
    const auto outcome = TrashHome::move(*controller, {dotted, FileURL::path(after)});
    // The child is ended ahead of the checks, because a failing ASSERT_EQ leaves the test at once.
    // Its 60 seconds just have to outlast the move.
    process.kill();
    process.waitForFinished();

    ASSERT_EQ(outcome.failed.size(), 1u);
    // The failure carries the location as the caller gave it, so a caller can match it to its own
    // list.
    EXPECT_EQ(outcome.failed[0].first, dotted);
    EXPECT_EQ(outcome.failed[0].second, "It's open. Quit it first.");
    EXPECT_TRUE(fs::exists(runner));
    EXPECT_EQ(outcome.moved, (FileURLs{FileURL::path(after)}));
    EXPECT_FALSE(fs::exists(after));
}

TEST(ApplicationTrashTest, PackageManagerInstallsAreNeverMovedButSayHowToRemoveThem)
{
    TrashHome t;
    // The Flatpak's id is the path component after app, here org.example.Tool, and it turns up in
    // the expected uninstall command.
    const std::string flatpak = t.home + "/.local/share/flatpak/app/org.example.Tool/current";
    fs::create_directories(flatpak + "/active");
    const std::string flatpakData = t.home + "/.var/app/org.example.Tool";
    writeFile(flatpakData + "/config/x", "x");
    const std::string elsewhere = t.root / "system/thing";
    writeFile(elsewhere, "x");
    auto controller = t.controller();

    // The test creates neither the firefox-esr entry, the snap nor /opt/google, so their refusals
    // can't depend on files it made. Five of the six locations are refused and the last one moves.
    const auto outcome = TrashHome::move(*controller, {FileURL::path("/usr/share/applications/firefox-esr.desktop"),
                                                           FileURL::directory(flatpak), FileURL::path("/var/lib/snapd/snaps/spotify_80.snap"),
                                                           FileURL::directory("/opt/google"), FileURL::path(elsewhere),
                                                           FileURL::directory(flatpakData)});
    // Failures come in the order of the request. The snap's name is the file name up to the
    // underscore, so spotify_80.snap gives spotify.
    const std::vector<std::pair<FileURL, std::string>> expected{
        {FileURL::path("/usr/share/applications/firefox-esr.desktop"), "Your package manager installed it. Remove it with: apt remove firefox-esr"},
        {FileURL::directory(flatpak), "Your package manager installed it. Remove it with: flatpak uninstall org.example.Tool"},
        {FileURL::path("/var/lib/snapd/snaps/spotify_80.snap"), "Your package manager installed it. Remove it with: snap remove spotify"},
        {FileURL::directory("/opt/google"), "Your package manager installed it. Remove it with: apt remove firefox-esr"},
        {FileURL::path(elsewhere), "Korvane only moves apps you installed yourself, their data and installers."},
    };
    EXPECT_EQ(outcome.failed, expected);
    EXPECT_TRUE(fs::exists(flatpak));
    EXPECT_TRUE(fs::exists(elsewhere));
    // A user Flatpak's own data is the user's to move.
    EXPECT_EQ(outcome.moved, (FileURLs{FileURL::directory(flatpakData)}));
}

TEST(ApplicationTrashTest, ALinkIsMovedAndWhatItPointsToStays)
{
    TrashHome t;
    // The target lies outside the home folder, in the same system folder whose file the previous
    // test sees refused. The link can therefore move only if it is judged by its own place and not
    // by where it leads.
    const std::string target = t.root / "system/App";
    writeFile(target + "/bin/app", "x");
    fs::create_directories(t.home + "/Applications");
    const std::string link = t.home + "/Applications/App";
    fs::create_directory_symlink(target, link);
    auto controller = t.controller();

    const auto outcome = TrashHome::move(*controller, {FileURL::directory(link)});
    EXPECT_EQ(outcome.moved, (FileURLs{FileURL::directory(link)}));
    EXPECT_TRUE(fs::exists(target + "/bin/app"));
    // is_symlink looks at the entry itself, while exists would follow the link and would also pass
    // for a copied folder.
    EXPECT_TRUE(fs::is_symlink(t.home + "/.local/share/Trash/files/App"));
}

TEST(ApplicationTrashTest, ADownloadFolderSetToTheHomeFolderMakesNothingOfTheHomeFolderMovable)
{
    TrashHome t;
    // The download folder becomes the home folder itself. If files in it counted as downloads
    // here, notes.txt and the rest of the home could be moved. The setting is written before
    // t.controller(), which works out the paths.
    writeFile(t.home + "/.config/user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/\"\n");
    const std::string notes = t.home + "/notes.txt";
    writeFile(notes, "mine");
    auto controller = t.controller();
    const auto outcome = TrashHome::move(*controller, {FileURL::path(notes)});
    ASSERT_EQ(outcome.failed.size(), 1u);
    EXPECT_EQ(outcome.failed[0].second, AppsInventoryController::notOwnText);
    EXPECT_TRUE(fs::exists(notes));
}

TEST(ApplicationTrashTest, NothingMovesWhenTheProcessTableCannotBeRead)
{
    TrashHome t;
    const std::string appImage = t.home + "/Applications/Tool.AppImage";
    writeFile(appImage, "x");
    auto controller = t.controller(std::make_shared<NoProcesses>());
    const auto outcome = TrashHome::move(*controller, {FileURL::path(appImage)});
    ASSERT_EQ(outcome.failed.size(), 1u);
    EXPECT_EQ(outcome.failed[0].second, "Korvane couldn't check which apps are running, so it won't change anything.");
    EXPECT_TRUE(fs::exists(appImage));
    // An empty request gives an empty Outcome even though the processes can't be read: with no
    // item there is nothing to report as failed.
    EXPECT_EQ(TrashHome::move(*controller, {}), Outcome{});
}

TEST(ComputerOverviewDefaultsTest, TheDefaultScannersMeasureTheHomeFolderAndFindItsAppImage)
{
    TrashHome t;
    writeFile(t.home + "/Applications/Tool.AppImage", std::string(60'000, 'x'));
    writeFile(t.home + "/work/site/node_modules/big.bin", std::string(1'000'000, 'x'));
    // This controller is not given t.home or any service. It has to find the home folder and
    // choose its scanners by itself, which the checks on the map and on the Trash path below
    // confirm.
    ComputerOverviewController controller;
    EXPECT_TRUE(controller.hasFullDiskAccess());
    controller.refresh();
    // The map scan and the reading of apps report their ends separately, so both must be over
    // before either result is read. The limit is set explicitly because real scanners are at work.
    ASSERT_TRUE(korvane::desktop::testing::waitUntil([&] { return !controller.isScanning() && !controller.apps().isReadingApps(); }, 120'000));
    ASSERT_TRUE(controller.map().has_value());
    EXPECT_NE(controller.map()->node(t.home), nullptr);
    EXPECT_TRUE(controller.map()->skipped.empty());
    ASSERT_TRUE(controller.apps().inventory().has_value());
    const auto& apps = controller.apps().inventory()->apps;
    EXPECT_TRUE(std::any_of(apps.begin(), apps.end(), [&](const devdata::InstalledApp& app) {
        return app.url.path() == t.home + "/Applications/Tool.AppImage";
    }));
    EXPECT_EQ(controller.paths().trash, t.home + "/.local/share/Trash");
}

} // namespace
} // namespace korvane::desktop
