/*
 * Checks how installed software is read from the layouts that dpkg, Flatpak and Snap leave behind,
 * and how the download folder is read from the user's configuration. Text formats are given as
 * literal strings, folder layouts are built with their links in a temporary folder, and dpkg-query
 * is replaced by a script that records its arguments. Each test mixes valid entries with ones that
 * must be left out, so the expected lists pin down both.
 */
#include "korvane/platform/FlatpakInstallation.hpp"
#include "korvane/platform/PackageDatabase.hpp"
#include "korvane/platform/SnapPackages.hpp"
#include "korvane/platform/UserDirectories.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <filesystem>

using namespace korvane::platform;
using korvane::testing::TemporaryFolder;
using korvane::testing::writeFile;
using korvane::testing::writeScript;
namespace fs = std::filesystem;

TEST(PackageDatabase, DpkgListsAndOwners)
{
    // The second letter of the status decides little here: "ii", "hi" and the half-finished "iU"
    // are kept, while "rc", "un" and a line without tabs are dropped. Sizes are given in KiB, so
    // 7164 becomes 7,335,936 bytes, and an empty size becomes nullopt rather than zero.
    auto packages = DpkgPackageDatabase::parsePackages("ii \tbash\t5.2.15-2+b2\t7164\n"
                                                       "rc \tgone-app\t1.0\t100\n"
                                                       "un \tnever\t\t\n"
                                                       "hi \theld\t2.0\t\n"
                                                       "iU \thalf\t3.0\t12\n"
                                                       "broken line\n");
    EXPECT_EQ(packages, (std::vector<InstalledPackage>{{"bash", "5.2.15-2+b2", 7164u * 1024},
                                                       {"held", "2.0", std::nullopt},
                                                       {"half", "3.0", 12u * 1024}}));
    // The maintainer, as many makers name themselves, without the address.
    EXPECT_EQ(DpkgPackageDatabase::parsePackages("ii \twps-office\t11.1\t1024\tKingsoft Office Corporation <wps@example.invalid>\n"
                                                 "ii \tmegasync\t5.0\t\t\"Mega Limited\" <support@example.invalid>\n"
                                                 "ii \tplain\t1.0\t1\t\n"),
              (std::vector<InstalledPackage>{{"wps-office", "11.1", 1024u * 1024, "Kingsoft Office Corporation"},
                                             {"megasync", "5.0", std::nullopt, "Mega Limited"},
                                             {"plain", "1.0", 1024u, ""}}));
    // Of four lines two yield an owner. The diversion and the error message are passed over, and
    // where several architectures share a path the first package is taken without its suffix, so
    // "libc6:amd64, libc6:i386" gives "libc6".
    auto owners = DpkgPackageDatabase::parseOwners("diversion by dash from: /bin/sh\n"
                                                   "vim-common: /usr/share/applications/vim.desktop\n"
                                                   "libc6:amd64, libc6:i386: /usr/share/doc/libc6\n"
                                                   "dpkg-query: no path found matching pattern /x\n");
    EXPECT_EQ(owners, (std::map<std::string, std::string>{{"/usr/share/applications/vim.desktop", "vim-common"},
                                                          {"/usr/share/doc/libc6", "libc6"}}));

    // Through a stand-in dpkg-query: owners survive the status 1 of paths without one, and
    // a path dpkg-query would read as a pattern is never passed.
    TemporaryFolder root;
    // Called with -W the script prints one package and succeeds. Otherwise it appends each
    // argument on its own line to "args", prints one owner and exits with 1, as for a query in
    // which some paths have no package.
    auto tool = writeScript(root / "dpkg-query",
                            "if [ \"$1\" = -W ]; then printf 'ii \\tcurl\\t7.88\\t500\\n'; exit 0; fi\n"
                            "for a in \"$@\"; do echo \"$a\" >> \"" + root / "args" + "\"; done\n"
                            "echo 'curl: /usr/share/applications/curl.desktop'; exit 1");
    DpkgPackageDatabase dpkg(tool);
    EXPECT_EQ(dpkg.installedPackages(), (std::vector<InstalledPackage>{{"curl", "7.88", 500u * 1024}}));
    EXPECT_EQ(dpkg.owners({"/usr/share/applications/curl.desktop", "/usr/share/applications/[x].desktop", "relative"}),
              (std::map<std::string, std::string>{{"/usr/share/applications/curl.desktop", "curl"}}));
    // Three paths were asked for and one was passed on: the one with brackets and the relative one
    // are held back. The "--" ends the options before the paths begin.
    EXPECT_EQ(korvane::testing::readFile(root / "args"), "-S\n--\n/usr/share/applications/curl.desktop\n");
    // A tool that does not exist gives an empty list, not an exception.
    EXPECT_TRUE(DpkgPackageDatabase(root / "missing").installedPackages().empty());
}

TEST(UserDirectories, DownloadFolderFromUserDirs)
{
    struct Case {
        std::optional<std::string> file;
        std::string expected;
    };
    TemporaryFolder root;
    const std::string home = root / "home";
    // A trailing slash is removed, and "$HOME/" alone means the home folder itself. A relative
    // path falls back to Downloads, as does "$HOMEWORK", where HOME is only the start of a longer
    // variable name. Escaped quotes are kept as plain quotes.
    const std::vector<Case> cases{
        {std::nullopt, home + "/Downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n", home + "/Téléchargements"},
        {"XDG_DESKTOP_DIR=\"$HOME/Desk\"\nXDG_DOWNLOAD_DIR=\"/data/dl/\"\n", "/data/dl"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/\"\n", home},
        {"XDG_DOWNLOAD_DIR=\"relative/dl\"\n", home + "/Downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOMEWORK/dl\"\n", home + "/Downloads"},
        {"XDG_DOWNLOAD_DIR=\"$HOME/a \\\"b\\\"\"\n", home + "/a \"b\""},
    };
    for (const auto& c : cases) {
        // The position of the case in the vector gives each one its own folder. The first case
        // writes no file, so its "config-0" does not exist at all.
        const std::string config = root / ("config-" + std::to_string(&c - cases.data()));
        if (c.file) writeFile(config + "/user-dirs.dirs", *c.file);
        EXPECT_EQ(downloadDirectory(home, config), c.expected) << c.file.value_or("(no file)");
    }
}

TEST(FlatpakInstallation, DeployedAppsWithNamesAndVersions)
{
    TemporaryFolder root;
    const std::string installation = root / "flatpak";
    // Builds one deployed app the way Flatpak lays it out: "active" links to the commit and
    // "current" to the architecture and branch, both relative. It returns the real commit folder,
    // which is the location the results must hold after both links are followed.
    auto deploy = [&](const std::string& id, const std::string& commit) {
        const auto app = installation + "/app/" + id;
        fs::create_directories(app + "/x86_64/stable/" + commit + "/files");
        fs::create_directory_symlink(commit, app + "/x86_64/stable/active");
        fs::create_directory_symlink("x86_64/stable", app + "/current");
        return app + "/x86_64/stable/" + commit;
    };
    const auto editor = deploy("org.example.Editor", "c0ffee");
    // The Editor's desktop file is in the installation's shared exports, the Player's only inside
    // its own deployment, so both places have to be searched for a name.
    writeFile(installation + "/exports/share/applications/org.example.Editor.desktop", "[Desktop Entry]\nName=Editor\n");
    // The release tag is split over two lines and uses both kinds of quotes, so a reader that
    // expects one line or only double quotes would miss version 4.0.
    writeFile(editor + "/files/share/appdata/org.example.Editor.appdata.xml",
              "<component><releases><release\n  timestamp=\"1\" version='4.0'/></releases></component>");
    const auto player = deploy("org.example.Player", "beef");
    writeFile(player + "/export/share/applications/org.example.Player.desktop", "[Desktop Entry]\nName=Player\n");
    // This app has a branch folder but neither link, and the runtime is not an app. Both must be
    // missing from the app list and still appear among the ref IDs below.
    fs::create_directories(installation + "/app/org.example.Undeployed/x86_64/stable");
    fs::create_directories(installation + "/runtime/org.gnome.Platform/x86_64/45");

    auto apps = flatpakApps(installation);
    EXPECT_EQ(apps, (std::vector<FlatpakApp>{{"org.example.Editor", installation, editor, "Editor", "4.0"},
                                             {"org.example.Player", installation, player, "Player", std::nullopt}}));
    EXPECT_EQ(flatpakRefIDs(installation), (std::vector<std::string>{"org.example.Editor", "org.example.Player",
                                                                     "org.example.Undeployed", "org.gnome.Platform"}));
    EXPECT_TRUE(flatpakApps(root / "none").empty());
    // The tag name must match in full: "releasex" is passed over and its 9 is not taken. The same
    // goes for the attribute in the "subversion" case below.
    EXPECT_EQ(appStreamReleaseVersion("<releases><releasex version=\"9\"/><release date=\"x\" version=\"1.2\"/></releases>"), "1.2");
    EXPECT_EQ(appStreamReleaseVersion("<release date=\"x\"/>"), std::nullopt);
    EXPECT_EQ(appStreamReleaseVersion("<release subversion=\"3\"/>"), std::nullopt);
}

TEST(SnapPackages, CurrentRevisionsWithVersionAndType)
{
    TemporaryFolder root;
    // Writes one revision with its metadata and points "current" at it, which is how the revision
    // in use is found.
    auto snap = [&](const std::string& name, const std::string& revision, const std::string& yaml) {
        fs::create_directories(root / ("snap/" + name + "/" + revision + "/meta"));
        fs::create_directory_symlink(revision, root / ("snap/" + name + "/current"));
        writeFile(root / ("snap/" + name + "/" + revision + "/meta/snap.yaml"), yaml);
    };
    // The indented version belongs to the app entry and must not replace the top-level one. With
    // no type given, "app" is expected.
    snap("firefox", "4848", "name: firefox\nversion: '124.0-1'\napps:\n  firefox:\n    version: nested\n");
    snap("core22", "1380", "name: core22\nversion: \"20240111\"\ntype: base\n");
    // Neither "bin" nor "half" has a "current" link, so both are left out, even though "half"
    // holds a revision folder.
    fs::create_directories(root / "snap/bin");
    fs::create_directories(root / "snap/half/12");

    auto snaps = snapPackages(root / "snap", root / "snaps");
    // The package file's path is put together from name and revision, as in "core22_1380.snap", in
    // the second folder passed in. That folder is never created here, so the path is reported
    // without the file having to exist.
    EXPECT_EQ(snaps, (std::vector<SnapPackage>{{"core22", "1380", root / "snaps/core22_1380.snap", "20240111", "base"},
                                               {"firefox", "4848", root / "snaps/firefox_4848.snap", "124.0-1", "app"}}));
}
