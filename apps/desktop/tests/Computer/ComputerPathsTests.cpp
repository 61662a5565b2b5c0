/*
 * Turns a home folder into the set of paths that disk space is sorted by, then asks those paths
 * which store or package an install belongs to. The first test writes a real user-dirs.dirs file
 * into a temporary folder and checks what forHome makes of it; the second works on path strings
 * under a fixed home. The removal commands take the same paths object, so a store name read
 * wrongly would also change the command offered.
 */
#include "Presentation/AppRemoval.hpp"
#include "Presentation/ComputerPaths.hpp"

#include <korvane/testing/TemporaryFolder.hpp>

#include <gtest/gtest.h>

namespace korvane::desktop {
namespace {

using korvane::testing::TemporaryFolder;
using korvane::testing::writeFile;

TEST(ComputerPathsTest, XdgDefaultsAndTheUserDirectoriesFile)
{
    TemporaryFolder folder;
    const std::string home = folder / "home";
    // A disabled folder names the home folder itself; one outside the home folder is not the user's.
    writeFile(home + "/.config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n"
                                                "XDG_VIDEOS_DIR=\"/mnt/videos\"\nXDG_DOWNLOAD_DIR=\"$HOME/Téléchargements\"\n");
    const auto paths = ComputerPaths::forHome(home);
    EXPECT_EQ(paths.libraryFolders,
              (std::vector<std::string>{home + "/.local/share", home + "/.cache", home + "/.config", home + "/.local/state"}));
    EXPECT_EQ(paths.trash, home + "/.local/share/Trash");
    EXPECT_EQ(paths.mediaFolders, (std::vector<std::string>{home + "/Bilder"}));
    EXPECT_EQ(paths.downloads, home + "/Téléchargements");
    EXPECT_EQ(paths.applicationFolders,
              (std::vector<std::string>{"/opt", "/usr/local", home + "/.local/share/flatpak", "/var/lib/flatpak", home + "/Applications",
                                        "/snap", "/var/lib/snapd/snaps"}));
    // A library folder matches only as itself; pip inside .cache does not count as one.
    EXPECT_TRUE(paths.isLibraryFolder(home + "/.cache"));
    EXPECT_FALSE(paths.isLibraryFolder(home + "/.cache/pip"));
}

TEST(ComputerPathsTest, StoreNamesAndBoundaries)
{
    const auto paths = ComputerPaths::forHome("/home/me");
    EXPECT_EQ(paths.flatpakID("/var/lib/flatpak/app/org.gimp.GIMP/x86_64/stable"), "org.gimp.GIMP");
    EXPECT_EQ(paths.flatpakID("/var/lib/flatpak/runtime/org.gnome.Platform"), std::nullopt);
    // The name ends at the underscore, so core22_1380.snap gives core22.
    EXPECT_EQ(paths.snapName("/var/lib/snapd/snaps/core22_1380.snap"), "core22");
    EXPECT_EQ(paths.snapName("/snap/firefox/4173"), "firefox");
    EXPECT_EQ(paths.snapName("/snapshots/x"), std::nullopt);
    // isInside accepts the folder itself and compares whole path components, so /home/meg is not
    // in /home/me. isBelow leaves the folder itself out.
    EXPECT_TRUE(isInside("/home/me", "/home/me"));
    EXPECT_TRUE(isInside("/home/me/a", "/home/me"));
    EXPECT_FALSE(isInside("/home/meg", "/home/me"));
    EXPECT_FALSE(isBelow("/home/me", "/home/me"));
    EXPECT_EQ(packageRemoveCommand("/usr/share/applications/gimp.desktop", paths, "gimp"), "apt remove gimp");
    // A name holding shell syntax gives no command at all, since pasted text such as "x; rm -rf ~"
    // would run as two commands.
    EXPECT_EQ(packageRemoveCommand("/usr/share/applications/x.desktop", paths, "x; rm -rf ~"), std::nullopt);
    EXPECT_EQ(packageRemoveCommand("/var/lib/flatpak/app/org.example.$(id)/x", paths), std::nullopt);
    EXPECT_EQ(packageRemoveCommand("/home/me/Applications/Tool.AppImage", paths), std::nullopt);
}

} // namespace
} // namespace korvane::desktop
