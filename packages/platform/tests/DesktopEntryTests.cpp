#include "korvane/platform/DesktopEntry.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

using namespace korvane::platform;
using korvane::testing::TemporaryFolder;
using korvane::testing::writeFile;

TEST(DesktopEntry, ReadsTheMainGroupOnly)
{
    auto entry = DesktopEntry::parse("# comment\n[Desktop Entry]\nType=Application\nName = Text Editor \nName[fr]=Éditeur\n"
                                     "Exec=gedit\\s--new %U\nNoDisplay=false\nHidden=true\nX-Flatpak=org.gnome.gedit\n"
                                     "Name=Second\nbroken line\n[Desktop Action new]\nName=New Window\nExec=other\n");
    EXPECT_EQ(entry.type, "Application");
    EXPECT_EQ(entry.name, "Text Editor");
    EXPECT_EQ(entry.exec, "gedit --new %U");
    EXPECT_FALSE(entry.noDisplay);
    EXPECT_TRUE(entry.hidden);
    EXPECT_FALSE(entry.isShownApplication());
    EXPECT_EQ(entry.flatpakID, "org.gnome.gedit");
    EXPECT_EQ(entry.snapInstanceName, std::nullopt);
    EXPECT_FALSE(DesktopEntry::parse("[Desktop Entry]\nType=Link\nName=Site\n").isShownApplication());
    EXPECT_FALSE(DesktopEntry::parse("[Other]\nType=Application\nName=X\n").isShownApplication());
    EXPECT_TRUE(DesktopEntry::parse("[Desktop Entry]\r\nType=Application\r\nName=X\r\n").isShownApplication());
}

TEST(DesktopEntry, ExecArgumentsAndTheProgramThatRuns)
{
    struct Case {
        std::string exec;
        std::vector<std::string> arguments;
        std::optional<std::string> program;
    };
    const std::vector<Case> cases{
        {"firefox %u", {"firefox"}, "firefox"},
        {"\"/opt/My App/run\" --flag=%f 100%%", {"/opt/My App/run", "--flag=", "100%"}, "/opt/My App/run"},
        {"\"/a/say \\\"hi\\\"\" x", {"/a/say \"hi\"", "x"}, "/a/say \"hi\""},
        {"/usr/bin/env \"/opt/50%% off/run\" %U", {"/usr/bin/env", "/opt/50% off/run"}, "/opt/50% off/run"},
        {"env GDK_BACKEND=x11 -u FOO /usr/bin/app --x", {"env", "GDK_BACKEND=x11", "-u", "FOO", "/usr/bin/app", "--x"}, "/usr/bin/app"},
        {"/usr/bin/env LANG=C code %F", {"/usr/bin/env", "LANG=C", "code"}, "code"},
        {"  spaced   out  ", {"spaced", "out"}, "spaced"},
        {"%F", {}, std::nullopt},
        {"env \"\" x", {"env", "", "x"}, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(desktopExecArguments(c.exec), c.arguments) << c.exec;
        DesktopEntry entry;
        entry.exec = c.exec;
        EXPECT_EQ(entry.program(), c.program) << c.exec;
    }
    DesktopEntry tried;
    tried.exec = "sh -c 'start'";
    tried.tryExec = "/opt/tool/bin/tool";
    EXPECT_EQ(tried.program(), "/opt/tool/bin/tool");
    EXPECT_EQ(DesktopEntry{}.program(), std::nullopt);
}

TEST(DesktopEntry, IdsFromSubfoldersAndTheFirstFolderWins)
{
    TemporaryFolder root;
    writeFile(root / "user/applications/editor.desktop", "[Desktop Entry]\nType=Application\nName=Mine\nHidden=true\n");
    writeFile(root / "system/applications/editor.desktop", "[Desktop Entry]\nType=Application\nName=Editor\n");
    writeFile(root / "system/applications/kde4/viewer.desktop", "[Desktop Entry]\nType=Application\nName=Viewer\n");
    writeFile(root / "system/applications/mimeinfo.cache", "[MIME Cache]\n");
    writeFile(root / "system/applications/.hidden.desktop", "[Desktop Entry]\nType=Application\nName=Dot\n");

    auto entries = desktopEntries({root / "user", root / "missing", root / "system"});
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].id, "editor.desktop");
    EXPECT_EQ(entries[0].name, "Mine");
    EXPECT_EQ(entries[0].path, root / "user/applications/editor.desktop");
    EXPECT_EQ(entries[1].id, "kde4-viewer.desktop");
    EXPECT_EQ(entries[1].name, "Viewer");
    EXPECT_EQ(readDesktopEntry(root / "nothing.desktop", "x"), std::nullopt);
}
