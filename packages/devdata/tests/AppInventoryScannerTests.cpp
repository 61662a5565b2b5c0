/*
 * Builds a small fake Linux system in a temporary folder and checks what the scanner reports about
 * it: applications, leftover data folders and installers. A test first gets a Machine, adds data
 * folders, programs or packages to it, and then hands its sources to a scanner. Expected sizes are
 * measured from the same files on disk, so they hold whatever the block size of the file system.
 * Write times matter as much as content, because last use and abandonment are read from them;
 * folders are therefore stamped after everything has been written into them. The package database
 * is a fake shared between the Machine and its sources, so a change made before a scan is seen by
 * it.
 */
#include "korvane/devdata/AppInventoryScanner.hpp"
#include "korvane/devdata/DiskMapScanner.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <set>

using namespace korvane::devdata;
using korvane::records::Date;
using korvane::records::FileURL;
using korvane::testing::TemporaryFolder;
using korvane::testing::writeFile;
namespace fs = std::filesystem;

namespace {

// The smallest size at which a data folder is offered as a leftover. Test folders are mostly
// 40'000 bytes, clearly above it, so that size does not decide those cases.
constexpr std::uint64_t floorBytes = 30'000;

// Space taken on disk, not file length: a file of 35'000 bytes on 4'096-byte blocks takes nine of
// them and gives 36'864. The blocks of directories themselves are left out. A path that cannot be
// read gives 0, so a mistyped path shows up as a failed comparison and not as an exception.
std::uint64_t allocated(const std::string& path)
{
    std::uint64_t sum = 0;
    struct stat status {};
    if (::lstat(path.c_str(), &status) != 0) return 0;
    // lstat describes a link itself, not its target, so a link counts with its own blocks.
    // Anything that is not a directory is answered here, since the iterator below needs one.
    if (!S_ISDIR(status.st_mode)) return status.st_blocks > 0 ? static_cast<std::uint64_t>(status.st_blocks) * 512 : 0;
    // The iterator does not descend into linked directories by default, so nothing outside the
    // tree is added. The status variable is reused; its earlier content is no longer needed at
    // this point.
    for (const auto& entry : fs::recursive_directory_iterator(path))
        if (::lstat(entry.path().c_str(), &status) == 0 && !S_ISDIR(status.st_mode)) sum += static_cast<std::uint64_t>(status.st_blocks) * 512;
    return sum;
}

// Sets the write time of a file or folder. Creating an entry inside a folder moves that folder's
// time to the present, so call this after the last write into it. The date travels through a
// double, which is why dates read back are compared within a millisecond and not for equality.
void touch(const std::string& path, Date when)
{
    fs::last_write_time(path, std::chrono::file_clock::from_sys(std::chrono::system_clock::time_point(
                                  std::chrono::duration_cast<std::chrono::system_clock::duration>(
                                      std::chrono::duration<double>(when.unixTime())))));
}

// Answers from two plain containers that tests fill in directly. Both queries are const, as the
// interface demands, and hand out new containers, so a scan cannot change what a test has set up.
class FakePackages : public korvane::platform::PackageDatabase {
public:
    std::vector<korvane::platform::InstalledPackage> packages;
    std::map<std::string, std::string> owned;
    // Mutable because owners() is const but must still record its question.
    mutable std::vector<std::string> askedOwners;

    std::vector<korvane::platform::InstalledPackage> installedPackages() const override { return packages; }
    std::map<std::string, std::string> owners(const std::vector<std::string>& paths) const override
    {
        // Replaces the previous list, so after several calls only the last question is kept.
        askedOwners = paths;
        std::map<std::string, std::string> out;
        // A path nobody owns is left out of the answer instead of being mapped to an empty name.
        for (const auto& path : paths)
            if (owned.count(path)) out.emplace(path, owned.at(path));
        return out;
    }
};

// A temporary system: a home with desktop entries, data folders, an AppImage and a download
// folder; system entries; a Flatpak installation; /opt; a PATH with two tools.
struct Machine {
    // Must stay the first member: members are initialized in the order of their declaration, and
    // home is built from root.
    TemporaryFolder root;
    std::string home = root / "home";
    // Shared with the sources that sources() returns. Tests may therefore add or clear packages
    // after construction and still reach the scanner.
    std::shared_ptr<FakePackages> packages = std::make_shared<FakePackages>();
    // Read once, so that all ages in a test are offsets from the same instant. Tests near the
    // thirty-day limit also give it to the scanner as its clock.
    Date now = Date::now();

    std::string at(const std::string& relative) const { return root / relative; }
    std::string inHome(const std::string& relative) const { return home + "/" + relative; }

    // Adds only the group header; the keys must bring their own line breaks.
    void entry(const std::string& path, const std::string& keys) const { writeFile(path, "[Desktop Entry]\n" + keys); }
    // Makes a data folder with one file of the given size. With a date, both the file and the
    // folder are stamped, but not the folders above them; without one, both keep the time of their
    // creation, which is the present.
    void data(const std::string& relative, std::size_t size, std::optional<Date> modified = std::nullopt) const
    {
        writeFile(inHome(relative + "/content.bin"), std::string(size, 'd'));
        if (modified) {
            touch(inHome(relative + "/content.bin"), *modified);
            // Comes after the file was written, because creating the file moved the folder's time.
            touch(inHome(relative), *modified);
        }
    }
    // The shebang line comes on top of the requested size, so compare against allocated() and not
    // against this number.
    void executable(const std::string& path, std::size_t size = 100) const
    {
        writeFile(path, "#!/bin/sh\n" + std::string(size, '#'));
        fs::permissions(path, fs::perms::owner_all);
    }

    // Lays out the base system that every test starts from. Besides the eight applications that a
    // scan should find, it holds entries that must not show up: a masked one, a hidden one, a link
    // and a stale Flatpak export.
    Machine()
    {
        const auto userApps = inHome(".local/share/applications/");
        const auto systemApps = at("usr/share/applications/");
        // The program lies in opt/vscode/bin, and the scan is expected to report opt/vscode as the
        // bundle, so the whole folder is measured and not just the program.
        entry(userApps + "code.desktop", "Type=Application\nName=Visual Studio Code\nExec=" + at("opt/vscode/bin/code") +
                                             " --unity-launch %F\n");
        executable(at("opt/vscode/bin/code"), 70'000);
        // Shares its file name with the system entry further down. Hidden=true in the user's
        // folder masks that one too, so neither "Masked" nor "Masked App" may appear.
        entry(userApps + "masked.desktop", "Type=Application\nName=Masked\nHidden=true\n");
        // The path is quoted, and the %U after it is no part of it. The parser has to take the
        // quotes off before the entry can be matched with the AppImage.
        entry(userApps + "obsidian.desktop", "Type=Application\nName=Obsidian Notes\nExec=\"" +
                                                 inHome("Applications/Obsidian-1.5.3.AppImage") + "\" %U\n");
        writeFile(inHome("Applications/Obsidian-1.5.3.AppImage"), std::string(50'000, 'a'));
        // No desktop entry starts this one. It is found by its file alone, named "Tool" without
        // version and architecture, and has no identifier.
        writeFile(inHome("Applications/Tool_2.0-x86_64.AppImage"), std::string(20'000, 'a'));
        writeFile(inHome("Applications/readme.txt"), "not an application");
        // "Twin App" and "Twin-App" both normalize to "twinapp", so they compete for the same data
        // folder.
        entry(userApps + "twin-a.desktop", "Type=Application\nName=Twin App\nExec=twin-a\n");
        entry(userApps + "twin-b.desktop", "Type=Application\nName=Twin-App\nExec=twin-b\n");

        entry(systemApps + "masked.desktop", "Type=Application\nName=Masked App\nExec=masked\n");
        // The localized name must not replace the plain one: the application is expected as
        // "Files". Exec has no path, so the program is the one in bin, the only folder on the
        // PATH.
        entry(systemApps + "org.gnome.Nautilus.desktop", "Type=Application\nName=Files\nName[de]=Dateien\nExec=nautilus --new-window %U\n");
        executable(at("bin/nautilus"));
        executable(at("bin/zoxide"));
        // NoDisplay keeps vim out of the list, and so does Type=Link for the next entry.
        entry(systemApps + "vim.desktop", "Type=Application\nName=Vim\nNoDisplay=true\nExec=vim %F\n");
        entry(systemApps + "help.desktop", "Type=Link\nName=Help\nURL=https://example.invalid\n");
        // Lies one folder deeper on purpose. The subfolder becomes part of the identifier, joined
        // with a dash: "kde-org.kde.kate".
        entry(systemApps + "kde/org.kde.kate.desktop", "Type=Application\nName=Kate\nExec=kate -b %U\n");
        // Only nautilus has a desktop entry. frobnicate-common shows up as no application, but its
        // name still claims data folders. The list must not be empty, or the scan holds back
        // leftovers outside the Flatpak containers.
        packages->packages = {{"nautilus", "43.2-1", 5'000'000}, {"frobnicate-common", "1.0", 1024}};
        // Ties the entry to its package; version 43.2-1 and the 5'000'000 bytes of "Files" come
        // from there and not from measuring files.
        packages->owned = {{systemApps + "org.gnome.Nautilus.desktop", "nautilus"}};

        const auto flatpak = at("var/lib/flatpak/");
        const auto deploy = flatpak + "app/org.example.Sketchy/x86_64/stable/0123abcd";
        writeFile(deploy + "/files/bin/sketchy", std::string(30'000, 'f'));
        // Two releases, the newer one first: the expected version is 2.1.0.
        writeFile(deploy + "/files/share/metainfo/org.example.Sketchy.metainfo.xml",
                  "<component><releases>\n<release date=\"2024-02-01\" version=\"2.1.0\"/>\n<release version=\"2.0.0\"/>"
                  "</releases></component>");
        // Link targets are relative to the folder of the link, as in "stable/active" pointing to
        // "0123abcd" beside it. The scan must report the real deployment folder, not a path
        // through these links.
        fs::create_directory_symlink("0123abcd", flatpak + "app/org.example.Sketchy/x86_64/stable/active");
        fs::create_directory_symlink("x86_64/stable", flatpak + "app/org.example.Sketchy/current");
        fs::create_directories(flatpak + "runtime/org.freedesktop.Platform/x86_64/23.08");
        entry(flatpak + "exports/share/applications/org.example.Sketchy.desktop",
              "Type=Application\nName=Sketchy Paint\nExec=/usr/bin/flatpak run org.example.Sketchy\nX-Flatpak=org.example.Sketchy\n");
        // Exported, but without a folder under app/. An entry alone does not make an installed
        // Flatpak, so "Stale" is not listed.
        entry(flatpak + "exports/share/applications/org.gone.Stale.desktop", "Type=Application\nName=Stale\nX-Flatpak=org.gone.Stale\n");

        // Moves the download folder to Inbox. A file in Downloads is then no installer for the
        // scan.
        writeFile(inHome(".config/user-dirs.dirs"), "# written by xdg-user-dirs-update\nXDG_DOWNLOAD_DIR=\"$HOME/Inbox\"\n");
    }

    // Passes an explicit environment and root, so the user's real home, PATH and data folders have
    // no influence. The real package database is replaced by the fake one.
    InstalledAppSources sources() const
    {
        auto sources = InstalledAppSources::fromEnvironment(
            {{"HOME", home}, {"PATH", at("bin")}, {"XDG_DATA_DIRS", at("usr/share") + ":" + at("var/lib/flatpak/exports/share")}},
            root.path().string());
        sources.packages = packages;
        return sources;
    }
};

// The pointer leads into inventory.apps and is valid only while that inventory lives unchanged. It
// is null when no application has the name, so check it before use. With equal names the first one
// is returned.
const InstalledApp* app(const AppInventory& inventory, const std::string& name)
{
    auto found = std::find_if(inventory.apps.begin(), inventory.apps.end(), [&](const InstalledApp& a) { return a.name == name; });
    return found == inventory.apps.end() ? nullptr : &*found;
}

// Gives texts such as "Caches: nautilus" in the order of the locations, so comparing them also
// checks the sorting.
std::vector<std::string> names(const std::vector<AppDataLocation>& locations)
{
    std::vector<std::string> out;
    for (const auto& location : locations) out.push_back(location.kind + ": " + location.url.lastPathComponent());
    return out;
}

} // namespace

TEST(AppInventoryScanner, FindsEachApplicationWithItsBundleDataAndLastUse)
{
    Machine machine;
    const Date tenDaysAgo = machine.now.addingTimeInterval(-10 * 86'400);
    const Date twoDaysAgo = machine.now.addingTimeInterval(-2 * 86'400);
    // The three folders get different ages so that the date of last use tells which one it came
    // from: ten days for data, two for the cache, and the present for settings.
    machine.data(".local/share/nautilus", 20'000, tenDaysAgo);
    machine.data(".cache/nautilus", 40'000, twoDaysAgo);
    machine.data(".config/nautilus", 1'000, machine.now);
    machine.data(".config/Code", 5'000, machine.now);
    machine.data(".var/app/org.example.Sketchy", 8'000, tenDaysAgo);
    machine.data(".config/obsidian", 3'000);
    machine.data(".local/share/twinapp", 3'000);

    auto inventory = AppInventoryScanner(machine.sources(), floorBytes).scan();

    std::vector<std::string> found;
    for (const auto& a : inventory.apps) found.push_back(a.name);
    // The scan orders by size, which depends on the file system here, so the names are sorted
    // before they are compared. The order by size is checked separately below.
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"Files", "Kate", "Obsidian Notes", "Sketchy Paint", "Tool", "Twin App", "Twin-App",
                                               "Visual Studio Code"}));
    // Starts at the second element and looks back, which also keeps an empty list from
    // underflowing. Equal sizes are allowed in either order.
    for (std::size_t i = 1; i < inventory.apps.size(); ++i)
        EXPECT_GE(inventory.apps[i - 1].totalBytes(), inventory.apps[i].totalBytes());

    const auto* files = app(inventory, "Files");
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(files->url, FileURL::path(machine.at("usr/share/applications/org.gnome.Nautilus.desktop")));
    EXPECT_EQ(files->bundleID, "org.gnome.Nautilus");
    EXPECT_EQ(files->version, "43.2-1");
    EXPECT_EQ(files->bundleBytes, 5'000'000u);
    // Expected for the org.gnome entry, but for neither Visual Studio Code nor the org.example
    // Flatpak.
    EXPECT_TRUE(files->isApple);
    EXPECT_FALSE(files->isAppStore);
    // Largest first: 40'000 bytes of cache, 20'000 of data, 1'000 of settings.
    EXPECT_EQ(names(files->dataLocations),
              (std::vector<std::string>{"Caches: nautilus", "Application Support: nautilus", "Preferences: nautilus"}));
    EXPECT_EQ(files->dataLocations[0].bytes, allocated(machine.inHome(".cache/nautilus")));
    EXPECT_EQ(files->totalBytes(), 5'000'000u + files->dataBytes());
    // The settings changed last, but settings never date a use.
    ASSERT_TRUE(files->lastUsed);
    EXPECT_NEAR(files->lastUsed->secondsSinceReferenceDate, twoDaysAgo.secondsSinceReferenceDate, 1e-3);
    EXPECT_TRUE(files->lastUsedIsEstimate);
    EXPECT_EQ(files->idleDays(machine.now), 2);

    const auto* code = app(inventory, "Visual Studio Code");
    ASSERT_NE(code, nullptr);
    EXPECT_EQ(code->url, FileURL::directory(machine.at("opt/vscode")));
    EXPECT_EQ(code->bundleBytes, allocated(machine.at("opt/vscode")));
    EXPECT_FALSE(code->isApple);
    // Settings are the only data found for it, and settings date no use. That leaves last use
    // empty, and idle days empty as well instead of zero.
    EXPECT_EQ(names(code->dataLocations), (std::vector<std::string>{"Preferences: Code"}));
    EXPECT_FALSE(code->lastUsed);
    EXPECT_FALSE(code->lastUsedIsEstimate);
    EXPECT_EQ(code->idleDays(machine.now), std::nullopt);

    const auto* sketchy = app(inventory, "Sketchy Paint");
    ASSERT_NE(sketchy, nullptr);
    EXPECT_EQ(sketchy->url.path(), machine.at("var/lib/flatpak/app/org.example.Sketchy/x86_64/stable/0123abcd"));
    EXPECT_EQ(sketchy->version, "2.1.0");
    EXPECT_EQ(sketchy->bundleID, "org.example.Sketchy");
    EXPECT_TRUE(sketchy->isAppStore);
    EXPECT_FALSE(sketchy->isApple);
    EXPECT_EQ(names(sketchy->dataLocations), (std::vector<std::string>{"Container: org.example.Sketchy"}));
    EXPECT_EQ(sketchy->idleDays(machine.now), 10);

    // The desktop entry names the AppImage it starts; the AppImage is one application.
    const auto* obsidian = app(inventory, "Obsidian Notes");
    ASSERT_NE(obsidian, nullptr);
    EXPECT_EQ(obsidian->url.path(), machine.inHome("Applications/Obsidian-1.5.3.AppImage"));
    EXPECT_EQ(obsidian->bundleBytes, allocated(machine.inHome("Applications/Obsidian-1.5.3.AppImage")));
    // The folder carries the name of the entry file, obsidian.desktop, and not the displayed
    // "Obsidian Notes".
    EXPECT_EQ(names(obsidian->dataLocations), (std::vector<std::string>{"Preferences: obsidian"}));
    const auto* tool = app(inventory, "Tool");
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(tool->bundleID, std::nullopt);

    const auto* kate = app(inventory, "Kate");
    ASSERT_NE(kate, nullptr);
    EXPECT_EQ(kate->bundleID, "kde-org.kde.kate");
    EXPECT_EQ(kate->version, std::nullopt);

    // Two names that normalize alike: the first application found takes the folder.
    EXPECT_EQ(names(app(inventory, "Twin App")->dataLocations), (std::vector<std::string>{"Application Support: twinapp"}));
    EXPECT_TRUE(app(inventory, "Twin-App")->dataLocations.empty());

    // Owners are looked up only for system entries that remain after filtering. The hidden, masked
    // and link entries are not asked about, and neither are those of the user or of Flatpak.
    EXPECT_EQ(machine.packages->askedOwners,
              (std::vector<std::string>{machine.at("usr/share/applications/kde/org.kde.kate.desktop"),
                                        machine.at("usr/share/applications/org.gnome.Nautilus.desktop")}));
}

TEST(AppInventoryScanner, LeftoversAreWhatNothingInstalledClaims)
{
    Machine machine;
    // Forty days lies beyond the thirty during which a changed folder counts as in use.
    const Date then = machine.now.addingTimeInterval(-40 * 86'400);
    // The three folders that must be offered, each from a different place: 60'000, 45'000 and
    // 35'000 bytes. The expected list below has them in this falling order, and it is compared in
    // order.
    machine.data(".var/app/org.gone.Editor", 60'000, then);
    machine.data(".cache/com.gone.tool", 45'000, then);
    machine.data(".local/share/oldtool", 35'000, then);
    machine.data(".cache/com.small.tool", 1'000);
    machine.data(".var/app/org.example.Sketchy", 40'000);
    machine.data(".cache/sketchy", 40'000);
    machine.data(".local/share/zoxide", 40'000);
    machine.data(".local/share/frobnicate", 40'000);
    machine.data(".local/share/Applesauce", 40'000);
    machine.data(".local/share/AppleWorks", 40'000);
    machine.data(".local/share/Trash", 40'000);
    machine.data(".local/share/flatpak", 40'000);
    machine.data(".cache/huggingface/hub", 40'000);
    machine.data(".config/oldcli", 40'000);
    machine.data(".local/state/oldtool-state", 40'000);
    machine.data(".local/share/.hidden-tool", 40'000);
    machine.data(".local/share/org.freedesktop.Platform", 40'000);

    auto inventory = AppInventoryScanner(machine.sources(), floorBytes).scan();
    std::vector<std::pair<std::string, std::string>> leftovers;
    for (const auto& leftover : inventory.leftovers) leftovers.emplace_back(leftover.kind, leftover.name());
    EXPECT_EQ(leftovers, (std::vector<std::pair<std::string, std::string>>{
                             {"Container", "org.gone.Editor"},
                             {"Caches", "com.gone.tool"},
                             {"Application Support", "oldtool"},
                         }));
    EXPECT_EQ(inventory.leftovers[0].bytes, allocated(machine.inHome(".var/app/org.gone.Editor")));
    ASSERT_TRUE(inventory.leftovers[0].lastModified);
    EXPECT_NEAR(inventory.leftovers[0].lastModified->secondsSinceReferenceDate, then.secondsSinceReferenceDate, 1e-3);
    EXPECT_EQ(inventory.leftoverBytes(), inventory.leftovers[0].bytes + inventory.leftovers[1].bytes + inventory.leftovers[2].bytes);

    // A folder exactly at the floor is listed.
    const auto exact = allocated(machine.inHome(".local/share/oldtool"));
    auto atFloor = AppInventoryScanner(machine.sources(), exact).scan();
    EXPECT_EQ(atFloor.leftovers.back().name(), "oldtool");
    auto aboveFloor = AppInventoryScanner(machine.sources(), exact + 1).scan();
    EXPECT_EQ(aboveFloor.leftovers.size(), 2u);
}

// Programs keep data under their maker's name: Qt's organisation (data/<maker>/<program> when
// the program names none), Electron's. A folder named after an installed package's maker is in
// use; the settings folder offers only what holds a program's own stores, never a tool's
// configuration.
TEST(AppInventoryScanner, MakersClaimTheirFoldersAndSettingsNeedAProgramsStores)
{
    Machine machine;
    // The fourth field is the maker. Its first word is enough to claim a folder: "Kingsoft Office
    // Corporation" covers Kingsoft.
    machine.packages->packages.push_back({"wps-office", "11.1", 1'000'000, "Kingsoft Office Corporation"});
    machine.packages->packages.push_back({"megasync", "5.0", 1'000'000, "Mega Limited"});
    machine.packages->packages.push_back({"signal-desktop", "7.0", 1'000'000, "Signal Messenger"});
    const Date then = machine.now.addingTimeInterval(-40 * 86'400);
    // A folder and what lies directly in it, all untouched since `then`.
    auto folder = [&](const std::string& relative, const std::vector<std::string>& entries) {
        for (const auto& entry : entries) writeFile(machine.inHome(relative + "/" + entry + "/blob"), std::string(10'000, 'x'));
        writeFile(machine.inHome(relative + "/settings.json"), std::string(5'000, 's'));
        // A second loop, because the writes above moved the times of the folders. Stamping has to
        // wait until nothing more is created in them.
        for (const auto& entry : entries) {
            touch(machine.inHome(relative + "/" + entry + "/blob"), then);
            touch(machine.inHome(relative + "/" + entry), then);
        }
        touch(machine.inHome(relative + "/settings.json"), then);
        touch(machine.inHome(relative), then);
    };
    const std::vector<std::string> electron{"Cache", "Code Cache", "GPUCache", "Local Storage", "IndexedDB"};
    struct Case {
        std::string folder;
        std::vector<std::string> entries;
        bool leftover;
    };
    // OldChat and Signal hold the same entries, so only the installed signal-desktop tells them
    // apart. A single "Cache" folder, as in halfcli, does not make a settings folder a program's
    // store, while the two storage folders of joplin-desktop do, even with "plugins" beside them.
    // The name alone is not enough either: oldcli holds nothing but configuration and stays.
    const std::vector<Case> cases{
        {".local/share/Kingsoft", {"backup", "office6"}, false},
        {".local/share/data/Mega Limited/MEGAsync", {"logs"}, false},
        {".config/Kingsoft", {"Office"}, false},
        {".config/OldChat", electron, true},
        {".config/joplin-desktop", {"Local Storage", "Session Storage", "plugins"}, true},
        {".config/Signal", electron, false},
        {".config/oldcli", {"profiles", "completions"}, false},
        {".config/halfcli", {"Cache", "hosts"}, false},
        {".local/share/oldtool", {"db", "index", "store"}, true},
    };
    for (const auto& c : cases) folder(c.folder, c.entries);
    // Creating the subfolders gave these two a present date. The scan judges "data" as one folder,
    // and without these stamps it would pass as recently changed whatever it holds.
    touch(machine.inHome(".local/share/data/Mega Limited"), then);
    touch(machine.inHome(".local/share/data"), then);

    // The empty arguments leave measuring, the lookup of last use and the protected places at
    // their defaults. The last one is the clock, fixed to the Machine's own time.
    auto inventory = AppInventoryScanner(machine.sources(), floorBytes, {}, {}, {}, [&] { return machine.now; }).scan();
    // Kind and name: the settings folder's entries are "Preferences", the data folder's
    // "Application Support"; Qt's folder is judged, and offered, as "data".
    auto offered = [](const AppInventory& found) {
        std::set<std::pair<std::string, std::string>> out;
        for (const auto& leftover : found.leftovers) out.emplace(leftover.kind, leftover.name());
        return out;
    };
    auto leftovers = offered(inventory);
    for (const auto& c : cases) {
        const bool settings = c.folder.starts_with(".config/");
        // Turns a case into the name the scan would offer: ".config/OldChat" gives "OldChat" under
        // Preferences, while ".local/share/data/Mega Limited/MEGAsync" gives "data" under
        // Application Support.
        const auto name = c.folder.starts_with(".local/share/data/") ? std::string("data")
                                                                     : c.folder.substr(c.folder.rfind('/') + 1);
        EXPECT_EQ(leftovers.count({settings ? "Preferences" : "Application Support", name}) > 0, c.leftover) << c.folder;
    }
    // Once only another organisation's program is in Qt's folder, the folder is offered as a whole.
    fs::remove_all(machine.inHome(".local/share/data/Mega Limited"));
    // Three entries of 10'000 bytes and the settings file come to 35'000, above the floor.
    folder(".local/share/data/Gone Labs/Tool", {"state", "index", "store"});
    touch(machine.inHome(".local/share/data/Gone Labs"), then);
    // Needed again, since removing one maker's folder and creating another moved the time of
    // "data".
    touch(machine.inHome(".local/share/data"), then);
    inventory = AppInventoryScanner(machine.sources(), floorBytes, {}, {}, {}, [&] { return machine.now; }).scan();
    EXPECT_EQ(offered(inventory).count({"Application Support", "data"}), 1u);
}

TEST(AppInventoryScanner, DataOfAnInstalledApplicationIsNoLeftoverWhateverItAppends)
{
    Machine machine;
    // Anki from a desktop entry, its program and its package; DBeaver from a packaged entry.
    machine.entry(machine.inHome(".local/share/applications/anki.desktop"), "Type=Application\nName=Anki\nExec=anki %f\n");
    machine.executable(machine.at("bin/anki"));
    const auto dbeaverEntry = machine.at("usr/share/applications/dbeaver-ce.desktop");
    machine.entry(dbeaverEntry, "Type=Application\nName=DBeaver\nExec=" + machine.at("usr/share/dbeaver-ce/dbeaver") + "\n");
    machine.executable(machine.at("usr/share/dbeaver-ce/dbeaver"));
    machine.packages->packages.push_back({"anki", "2.1.15", 40'000'000});
    machine.packages->packages.push_back({"dbeaver-ce", "23.0.0", 90'000'000});
    // The entry lies in a system folder, so its package is found through owners() and not by a
    // similar name.
    machine.packages->owned.emplace(dbeaverEntry, "dbeaver-ce");

    const Date then = machine.now.addingTimeInterval(-40 * 86'400);
    struct Case {
        std::string folder;
        bool leftover;
    };
    // Names are compared in normalized form, and either one may begin the other. "Anki2" becomes
    // "anki2" and begins with "anki"; "Frob" becomes "frob", which begins "frobnicatecommon".
    // "Frobnicat0r" departs from it at the zero, "ankh" from "anki" at the fourth letter. "kat"
    // would begin "kate" but is too short to count.
    const std::vector<Case> cases{
        {".local/share/Anki2", false},
        {".local/share/DBeaverData", false},
        // The application's name, its program, a package, a program on the PATH.
        {".cache/Obsidian Notes Updater", false},
        {".cache/obsidian-updater", false},
        {".local/share/dbeaver-ce-backup", false},
        {".local/share/zoxidedb", false},
        // A name that begins an installed one: frobnicate-common.
        {".local/share/Frob", false},
        {".local/share/Frobnicat0r", true},
        // Three letters are too few to tell.
        {".local/share/kat", true},
        {".local/share/ankh", true},
        {".local/share/oldtool", true},
    };
    // Same size and same age for all, so only the name can decide whether a folder is offered.
    for (const auto& c : cases) machine.data(c.folder, 40'000, then);

    auto inventory = AppInventoryScanner(machine.sources(), floorBytes, {}, {}, {}, [&] { return machine.now; }).scan();
    std::set<std::string> leftovers;
    for (const auto& leftover : inventory.leftovers) leftovers.insert(leftover.name());
    for (const auto& c : cases) {
        const auto name = c.folder.substr(c.folder.rfind('/') + 1);
        EXPECT_EQ(leftovers.count(name) > 0, c.leftover) << c.folder;
    }
    // Makes sure the two were found as applications; their packages alone could have claimed the
    // folders above.
    ASSERT_NE(app(inventory, "Anki"), nullptr);
    ASSERT_NE(app(inventory, "DBeaver"), nullptr);
}

// A package or program name is often the application's name with a flavour after "-" or "_"
// ("dbeaver-ce" keeps "DBeaverData"): the part before it claims data too, from four characters.
TEST(AppInventoryScanner, ThePartOfAnInstalledNameBeforeADashOrUnderscoreClaimsData)
{
    Machine machine;
    // No desktop entries here: the claims rest on program and package names alone. gitahead_qt
    // exists only as a program, rclone_browser only as a package.
    machine.executable(machine.at("bin/dbeaver-ce"));
    machine.executable(machine.at("bin/gitahead_qt"));
    machine.packages->packages.push_back({"dbeaver-ce", "23.0.0", 90'000'000});
    machine.packages->packages.push_back({"rclone_browser", "1.8", 1'000'000});
    machine.packages->packages.push_back({"abc-tools", "1.0", 1'000});

    const Date then = machine.now.addingTimeInterval(-40 * 86'400);
    struct Case {
        std::string folder;
        bool leftover;
    };
    // "dbeaver-ce" is cut at the dash to "dbeaver", which begins "dbeaverdata"; "gitahead_qt" is
    // cut at the underscore to "gitahead". The uncut name keeps counting as well: "rclonebrowser"
    // begins "rclonebrowsercache". "abc-tools" would leave "abc", below the four characters
    // needed, so abcdata is offered.
    const std::vector<Case> cases{
        {".local/share/DBeaverData", false},
        {".cache/dbeaver", false},
        {".local/share/GitAheadFiles", false},
        {".cache/RcloneData", false},
        {".cache/RcloneBrowserCache", false},
        // Three characters before the dash are too few to tell.
        {".local/share/abcdata", true},
        // What nothing installed claims is still offered.
        {".local/share/oldtool", true},
    };
    for (const auto& c : cases) machine.data(c.folder, 40'000, then);

    auto inventory = AppInventoryScanner(machine.sources(), floorBytes, {}, {}, {}, [&] { return machine.now; }).scan();
    std::set<std::string> leftovers;
    for (const auto& leftover : inventory.leftovers) leftovers.insert(leftover.name());
    for (const auto& c : cases) {
        const auto name = c.folder.substr(c.folder.rfind('/') + 1);
        EXPECT_EQ(leftovers.count(name) > 0, c.leftover) << c.folder;
    }
}

TEST(AppInventoryScanner, AFolderChangedInTheLastThirtyDaysIsNoLeftover)
{
    Machine machine;
    const Date now = machine.now;
    const Date old = now.addingTimeInterval(-40 * 86'400);
    machine.data(".local/share/oldtool", 40'000, old);
    // Changed 29 days ago: the folder itself, or only a file at its top level.
    machine.data(".local/share/recenttool", 40'000, now.addingTimeInterval(-29 * 86'400));
    machine.data(".local/share/busytool", 40'000, old);
    // Only the file is recent; the folder keeps its old date, because changing a file's time does
    // not touch the folder around it.
    touch(machine.inHome(".local/share/busytool/content.bin"), now.addingTimeInterval(-3 * 86'400));
    machine.data(".local/share/renamedtool", 40'000, old);
    writeFile(machine.inHome(".local/share/renamedtool/journal/entry"), "x");
    touch(machine.inHome(".local/share/renamedtool/journal/entry"), old);
    // The recent date sits on a subfolder, whose own content is old. Entries directly in the
    // folder count whether they are files or folders.
    touch(machine.inHome(".local/share/renamedtool/journal"), now.addingTimeInterval(-86'400));
    touch(machine.inHome(".local/share/renamedtool"), old);
    // A clock set back leaves dates in the future: not evidence of abandonment either.
    machine.data(".local/share/futuretool", 40'000, now.addingTimeInterval(5 * 86'400));
    // Only the top level is read: a change two levels down is not seen.
    machine.data(".local/share/deeptool", 40'000, old);
    // The new file and the folder "b" keep their present date. Stamping "a" and the top folder as
    // old hides the change from a look at the top level.
    writeFile(machine.inHome(".local/share/deeptool/a/b/new"), "x");
    touch(machine.inHome(".local/share/deeptool/a"), old);
    touch(machine.inHome(".local/share/deeptool"), old);

    // Scans the same tree with the clock set to the given date, so folders can age without being
    // touched. The clock is also what the inventory reports as the time of the scan.
    auto scanAt = [&](Date when) {
        auto inventory = AppInventoryScanner(machine.sources(), floorBytes, {}, {}, {}, [=] { return when; }).scan();
        std::vector<std::string> names;
        for (const auto& leftover : inventory.leftovers) names.push_back(leftover.name());
        std::sort(names.begin(), names.end());
        EXPECT_EQ(inventory.scannedAt, when);
        return names;
    };
    // At the present only the two folders with an old top level are offered. With the clock 31
    // days on, recenttool is 60 days old, busytool 34 and renamedtool 32, all past the limit;
    // futuretool is 31 - 5 = 26 days old and still held back.
    EXPECT_EQ(scanAt(now), (std::vector<std::string>{"deeptool", "oldtool"}));
    // The same folders seen 31 days on: only the future date still holds.
    EXPECT_EQ(scanAt(now.addingTimeInterval(31 * 86'400)),
              (std::vector<std::string>{"busytool", "deeptool", "oldtool", "recenttool", "renamedtool"}));
}

TEST(AppInventoryScanner, InstallersInTheDownloadFolder)
{
    Machine machine;
    const auto inbox = machine.inHome("Inbox/");
    // The capital letters check that the ending is compared without regard to case.
    writeFile(inbox + "Setup.DMG", std::string(30'000, 'i'));
    writeFile(inbox + "tool_1.0_amd64.deb", std::string(20'000, 'i'));
    writeFile(inbox + "Portable.AppImage", std::string(10'000, 'i'));
    writeFile(inbox + "app.flatpakref", std::string(5'000, 'i'));
    // An empty file is not listed, although its ending would fit.
    writeFile(inbox + "x.pkg", "");
    writeFile(inbox + "notes.txt", std::string(50'000, 'i'));
    writeFile(inbox + "archive.tar.gz", std::string(50'000, 'i'));
    // Nothing stands before the ending, so this is a hidden file called ".deb" and no package.
    writeFile(inbox + ".deb", std::string(50'000, 'i'));
    writeFile(machine.inHome("Downloads/elsewhere.deb"), std::string(50'000, 'i'));
    const Date then = machine.now.addingTimeInterval(-3600);
    touch(inbox + "Setup.DMG", then);

    AppInventoryScanner scanner(machine.sources(), floorBytes);
    // Works without a scan before it. The result is ordered by size, largest first, which the
    // expected names below rely on.
    auto installers = scanner.installers();
    std::vector<std::string> found;
    for (const auto& installer : installers) found.push_back(installer.url.lastPathComponent());
    EXPECT_EQ(found, (std::vector<std::string>{"Setup.DMG", "tool_1.0_amd64.deb", "Portable.AppImage", "app.flatpakref"}));
    EXPECT_EQ(installers[0].bytes, allocated(inbox + "Setup.DMG"));
    ASSERT_TRUE(installers[0].downloadedAt);
    EXPECT_NEAR(installers[0].downloadedAt->secondsSinceReferenceDate, then.secondsSinceReferenceDate, 1e-3);

    // A protected download folder is not read.
    AppInventoryScanner guarded(machine.sources(), floorBytes, {}, {}, std::set<std::string>{machine.inHome("Inbox")});
    EXPECT_TRUE(guarded.installers().empty());
}

TEST(AppInventoryScanner, ProtectedPlacesAreNeverMeasuredEvenThroughLinks)
{
    Machine machine;
    // The cache home is a link into a protected folder.
    writeFile(machine.inHome("Private/cache/nautilus/thumbs.db"), std::string(40'000, 'p'));
    writeFile(machine.inHome("Private/cache/com.gone.tool/blob"), std::string(60'000, 'p'));
    touch(machine.inHome("Private/cache/nautilus"), machine.now);
    // Works only while .cache does not exist yet, so no cache folder may be made through
    // machine.data() before this line.
    fs::create_directory_symlink(machine.inHome("Private/cache"), machine.inHome(".cache"));
    machine.data(".local/share/nautilus", 5'000, machine.now.addingTimeInterval(-5 * 86'400));

    std::vector<std::string> measured;
    // Notes each path that the scanner measures and then measures it as usual, so a protected path
    // would be caught even if its size went unused.
    auto measure = [&](const FileURL& url) {
        measured.push_back(url.path());
        return DiskMapScanner::allocatedBytes(url);
    };
    AppInventoryScanner scanner(machine.sources(), floorBytes, measure, {}, std::set<std::string>{machine.inHome("Private")});
    // The path as written lies outside Private; only following the link shows where it leads.
    // PrivateNotes below merely begins with the same letters, so whole path components must be
    // compared.
    EXPECT_TRUE(scanner.isProtected(FileURL::path(machine.inHome(".cache/nautilus"))));
    EXPECT_TRUE(scanner.isProtected(FileURL::path(machine.inHome("Private"))));
    EXPECT_FALSE(scanner.isProtected(FileURL::path(machine.inHome("PrivateNotes"))));

    auto inventory = scanner.scan();
    const auto* files = app(inventory, "Files");
    ASSERT_NE(files, nullptr);
    // The protected cache is still listed as belonging to the application, but with zero bytes,
    // which puts it last.
    EXPECT_EQ(names(files->dataLocations), (std::vector<std::string>{"Application Support: nautilus", "Caches: nautilus"}));
    EXPECT_EQ(files->dataLocations[1].bytes, 0u);
    EXPECT_TRUE(inventory.leftovers.empty());
    for (const auto& path : measured) EXPECT_EQ(path.find(machine.inHome(".cache")), std::string::npos) << path;
    // Only the unprotected location dates the last use.
    ASSERT_TRUE(files->lastUsed);
    // The cache was stamped with the present and would give 0 days, had it been read.
    EXPECT_EQ(files->idleDays(machine.now), 5);
}

TEST(AppInventoryScanner, LastUseFromTheSystemWinsAndCancellationKeepsWhatWasRead)
{
    Machine machine;
    machine.data(".cache/nautilus", 4'000, machine.now);
    machine.data(".cache/com.gone.tool", 40'000);
    writeFile(machine.inHome("Inbox/setup.run"), std::string(9'000, 'r'));
    const Date recorded = machine.now.addingTimeInterval(-30 * 86'400);
    // Knows a date for one entry only. For the others it returns nothing, which leaves the
    // estimate from data folders.
    auto lastOpened = [&](const FileURL& url) -> std::optional<Date> {
        if (url.lastPathComponent() == "org.gnome.Nautilus.desktop") return recorded;
        return std::nullopt;
    };
    auto inventory = AppInventoryScanner(machine.sources(), floorBytes, {}, lastOpened).scan();
    const auto* files = app(inventory, "Files");
    ASSERT_NE(files, nullptr);
    // The recorded thirty days win over the cache changed just now, and the date is passed on
    // unaltered, hence the comparison for equality.
    EXPECT_EQ(files->lastUsed, recorded);
    EXPECT_FALSE(files->lastUsedIsEstimate);

    // Cancels at the first question. Applications and leftovers stay empty, but the download
    // folder is read all the same.
    auto cancelled = AppInventoryScanner(machine.sources(), floorBytes).scan([] { return true; });
    EXPECT_TRUE(cancelled.apps.empty());
    EXPECT_TRUE(cancelled.leftovers.empty());
    ASSERT_EQ(cancelled.installers.size(), 1u);
    EXPECT_EQ(cancelled.installers[0].url.lastPathComponent(), "setup.run");
}

TEST(AppInventoryScanner, EntriesBelongByIdentifierLooseWordOrName)
{
    struct Case {
        std::string entry;
        std::optional<std::string> bundleID;
        std::vector<std::string> names;
        bool loose;
        bool belongs;
    };
    const std::optional<std::string> maker = "com.maker.app";
    // An identifier matches as a whole, regardless of case, followed by a dot or preceded by
    // "group."; "com.maker.application" goes on without a dot and fails. Loose matching also
    // accepts a single part such as "maker" or "sketchy", but not general words like "com",
    // "macos" or "desktop". Names are compared in normalized form, and the two letters of "go" are
    // too few. An empty identifier matches nothing.
    const std::vector<Case> cases{
        {"com.maker.app.plist", maker, {}, false, true},
        {"com.maker.app.savedState", maker, {}, false, true},
        {"com.maker.app.agent", maker, {}, false, true},
        {"group.com.maker.app", maker, {}, false, true},
        {"Com.Maker.App", maker, {}, false, true},
        {"com.maker.application", maker, {}, false, false},
        {"Sketchy", "com.maker.sketchy", {}, true, true},
        {"Sketchy", "com.maker.sketchy", {}, false, false},
        {"maker", "com.maker.sketchy", {}, true, true},
        {"com", "com.maker.sketchy", {}, true, false},
        {"macos", "com.maker.macos", {}, true, false},
        {"Desktop", "org.maker.desktop", {}, true, false},
        {"visual-studio-code", std::nullopt, {"Visual Studio Code"}, false, true},
        {"go", std::nullopt, {"Go"}, false, false},
        {"Ünïcode Tööl", std::nullopt, {"ünïcodetööl"}, false, true},
        {"anything", "", {}, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AppInventoryScanner::belongs(c.entry, c.bundleID, c.names, c.loose), c.belongs)
            << c.entry << " / " << c.bundleID.value_or("-");

    // Spaces, dashes and punctuation go, digits and letters of other scripts stay. The last case
    // keeps both the "e" with a separate combining accent and the ready-made accented letter:
    // neither form is converted into the other.
    EXPECT_EQ(AppInventoryScanner::normalized("visual studio code 2"), "visualstudiocode2");
    EXPECT_EQ(AppInventoryScanner::normalized("日本語-アプリ"), "日本語アプリ");
    EXPECT_EQ(AppInventoryScanner::normalized("e\xCC\x81t\xC3\xA9!"), "e\xCC\x81t\xC3\xA9");
}

TEST(AppInventoryScanner, IdleDaysCountWholeDaysAndNeverGoBelowZero)
{
    const Date now = Date::now();
    struct Case {
        std::optional<Date> lastUsed;
        std::optional<std::int64_t> days;
    };
    // 1.9 days count as 1, since a begun day is not counted. A date in the future gives 0, and no
    // date gives no number.
    const std::vector<Case> cases{
        {now.addingTimeInterval(-1.9 * 86'400), 1},
        {now.addingTimeInterval(86'400), 0},
        {now, 0},
        {now.addingTimeInterval(-400 * 86'400), 400},
        {std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        InstalledApp app;
        app.lastUsed = c.lastUsed;
        EXPECT_EQ(app.idleDays(now), c.days);
    }
}

TEST(AppInventoryScanner, AnAppImageThatAnEntryStartsIsNotAnInstaller)
{
    Machine machine;
    const auto inbox = machine.inHome("Inbox/");
    // By its ending this file would be an installer. The entry written below starts it, so it must
    // appear as an application and in no second list.
    writeFile(inbox + "Portable.AppImage", std::string(40'000, 'i'));
    writeFile(inbox + "Other.AppImage", std::string(30'000, 'i'));
    machine.entry(machine.inHome(".local/share/applications/portable.desktop"),
                  "Type=Application\nName=Portable\nExec=\"" + inbox + "Portable.AppImage\" %U\n");

    auto inventory = AppInventoryScanner(machine.sources(), floorBytes).scan();
    const auto* portable = app(inventory, "Portable");
    ASSERT_NE(portable, nullptr);
    EXPECT_EQ(portable->url.path(), inbox + "Portable.AppImage");
    std::vector<std::string> found;
    for (const auto& installer : inventory.installers) found.push_back(installer.url.lastPathComponent());
    EXPECT_EQ(found, (std::vector<std::string>{"Other.AppImage"}));
}

TEST(AppInventoryScanner, NoDataFolderLeftoversWhileThePackageListIsUnknown)
{
    Machine machine;
    // dpkg-query failed or the database is empty: the package names cannot vouch for anything.
    machine.packages->packages.clear();
    const Date then = machine.now.addingTimeInterval(-40 * 86'400);
    machine.data(".local/share/frobnicate", 40'000, then);
    machine.data(".cache/com.gone.tool", 40'000, then);
    // The one that is still offered: a Flatpak container is judged by the installed Flatpaks, for
    // which the package list is not needed.
    machine.data(".var/app/org.gone.Editor", 40'000, then);

    auto inventory = AppInventoryScanner(machine.sources(), floorBytes).scan();
    std::vector<std::string> leftovers;
    for (const auto& leftover : inventory.leftovers) leftovers.push_back(leftover.name());
    EXPECT_EQ(leftovers, (std::vector<std::string>{"org.gone.Editor"}));
}

TEST(AppInventoryScanner, ADataFolderThatIsTheHomeOrAboveItIsNotSearched)
{
    Machine machine;
    machine.data("Documents", 40'000);
    // Named like an installed application. If the home were searched as a cache, this folder would
    // be taken for that application's data.
    machine.data("Obsidian Notes", 40'000);
    // The home itself, the home with a trailing slash and the root above it: the check must not
    // depend on how the path is spelled.
    for (const auto& cache : {machine.home, machine.home + "/", machine.at("")}) {
        auto sources = InstalledAppSources::fromEnvironment({{"HOME", machine.home},
                                                             {"PATH", machine.at("bin")},
                                                             {"XDG_CACHE_HOME", cache},
                                                             {"XDG_DATA_DIRS", machine.at("usr/share")}},
                                                            machine.root.path().string());
        sources.packages = machine.packages;
        auto inventory = AppInventoryScanner(sources, floorBytes).scan();
        EXPECT_TRUE(inventory.leftovers.empty()) << cache;
        // Besides leftovers, no application may have been given a folder lying directly in the
        // home.
        for (const auto& a : inventory.apps)
            for (const auto& location : a.dataLocations)
                EXPECT_NE(location.url.deletingLastPathComponent().standardized().path(), machine.home) << cache;
    }
}

// Writes deep inside a data folder don't move the folder's own time: an application used
// today is dated by the newest change found inside, not by its top folder.
TEST(AppInventoryScanner, LastUseIsTheNewestChangeInsideItsDataFolders)
{
    Machine machine;
    const Date sixtyDaysAgo = machine.now.addingTimeInterval(-60 * 86'400);
    const Date today = machine.now.addingTimeInterval(-60);
    machine.data(".local/share/nautilus", 4'000, sixtyDaysAgo);
    writeFile(machine.inHome(".local/share/nautilus/tracker/db/state.db"), "written today");
    touch(machine.inHome(".local/share/nautilus/tracker/db/state.db"), today);
    // The empty string stands for the data folder itself. Creating the subfolders moved all these
    // times, so they are set back, and the file deep inside remains the only recent thing.
    for (const auto* folder : {"/tracker/db", "/tracker", ""})
        touch(machine.inHome(std::string(".local/share/nautilus") + folder), sixtyDaysAgo);
    // Sketchy's data holds nothing newer than its folder: it is dated by that.
    machine.data(".var/app/org.example.Sketchy", 8'000, sixtyDaysAgo);

    auto inventory = AppInventoryScanner(machine.sources(), floorBytes).scan();

    const auto* files = app(inventory, "Files");
    ASSERT_NE(files, nullptr);
    ASSERT_TRUE(files->lastUsed);
    EXPECT_NEAR(files->lastUsed->secondsSinceReferenceDate, today.secondsSinceReferenceDate, 1e-3);
    EXPECT_TRUE(files->lastUsedIsEstimate);
    // One minute ago is less than a whole day, hence zero.
    EXPECT_EQ(files->idleDays(machine.now), 0);
    const auto* sketchy = app(inventory, "Sketchy Paint");
    ASSERT_NE(sketchy, nullptr);
    EXPECT_EQ(sketchy->idleDays(machine.now), 60);
}

// A data folder too large to read whole within the bound gives only a lower bound on the
// last use: nothing proves the application unused.
TEST(AppInventoryScanner, ADataFolderTooLargeToReadWholeIsNoEvidenceOfDisuse)
{
    Machine machine;
    const Date sixtyDaysAgo = machine.now.addingTimeInterval(-60 * 86'400);
    const auto folder = machine.inHome(".var/app/org.example.Sketchy");
    // Counts up to and including the limit, which makes one file more than may be read, even
    // before the folders are counted.
    for (std::size_t i = 0; i <= AppInventoryScanner::lastUseEntryLimit; ++i) {
        // Spreads the files over 64 subfolders: number 130 goes to cache/2/130.
        const auto file = folder + "/cache/" + std::to_string(i % 64) + "/" + std::to_string(i);
        writeFile(file, "");
        touch(file, sixtyDaysAgo);
    }
    // Creating the files left the folders with present dates. The iterator does not yield the
    // starting folder, so that one is stamped separately afterwards.
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_directory()) touch(entry.path().string(), sixtyDaysAgo);
    touch(folder, sixtyDaysAgo);

    auto inventory = AppInventoryScanner(machine.sources(), floorBytes).scan();

    const auto* sketchy = app(inventory, "Sketchy Paint");
    ASSERT_NE(sketchy, nullptr);
    // A date is still given, but marked as a lower bound: an entry that was not read could be
    // newer.
    ASSERT_TRUE(sketchy->lastUsed);
    EXPECT_TRUE(sketchy->lastUsedIsEstimate);
    EXPECT_TRUE(sketchy->lastUsedIsLowerBound);
}
