/*
 * Checks how InUseGuard decides whether running programs block a change, using a fixed process
 * list in place of the real one. Each guard gets its list through FixedProcesses, and check
 * compares it with the wanted names and folders. The verdict is free, in use or unknown, and
 * blockingReason turns it into the message to show, or nothing when free. The last test covers
 * RunningProcess::applicationName, which the process helper also calls, so a change there can
 * alter the guard's results too.
 */
#include "korvane/devdata/InUseGuard.hpp"

#include <gtest/gtest.h>

using namespace korvane::devdata;
using korvane::records::FileURL;

namespace {

class FixedProcesses : public RunningProcessSource {
public:
    // nullopt stands for a process table that could not be read; an empty vector is a readable
    // table with nothing running. The guard must keep the two apart.
    explicit FixedProcesses(std::optional<std::vector<RunningProcess>> list) : list_(std::move(list)) {}
    std::optional<std::vector<RunningProcess>> processes() const override { return list_; }

private:
    std::optional<std::vector<RunningProcess>> list_;
};

// Derives the other fields from the path, so a row needs only a path. The command name falls back
// to the file name; giving it separately, as with node run as npm, tests matching on either.
RunningProcess process(const std::string& path, const std::string& command = "")
{
    // Without a slash, rfind returns npos, and npos + 1 wraps to 0, so the whole path becomes the
    // name.
    auto slash = path.rfind('/');
    return RunningProcess{.pid = 100,
                          .name = path.substr(slash + 1),
                          .appName = RunningProcess::applicationName(path),
                          .executablePath = path,
                          .commandName = command.empty() ? path.substr(slash + 1) : command};
}

InUseGuard guardOver(std::optional<std::vector<RunningProcess>> list)
{
    return InUseGuard(std::make_shared<FixedProcesses>(std::move(list)));
}

const std::string unreadable = "Korvane couldn't check which apps are running, so it won't change anything.";

} // namespace

TEST(InUseGuard, EmptyTableIsFreeAndUnreadableIsUnknown)
{
    EXPECT_EQ(guardOver(std::vector<RunningProcess>{}).check({"uv"}, {FileURL::directory("/h/.cache/uv")}),
              InUseGuard::Verdict::free());
    // An unreadable table gives unknown even when no names or folders are asked about.
    auto unknown = guardOver(std::nullopt).check({}, {});
    EXPECT_EQ(unknown, InUseGuard::Verdict::unknown(unreadable));
    EXPECT_EQ(unknown.blockingReason(), unreadable);
    // A null source counts as an unreadable table, not as an empty one.
    EXPECT_EQ(InUseGuard(nullptr).check({}, {}), InUseGuard::Verdict::unknown(unreadable));
    EXPECT_EQ(guardOver(std::vector{process("/usr/bin/uv")}).check({}, {}), InUseGuard::Verdict::free());
    EXPECT_EQ(InUseGuard::Verdict::free().blockingReason(), std::nullopt);
}

TEST(InUseGuard, NamesMatchWholeAndWithoutCase)
{
    const std::vector<RunningProcess> table{
        process("/usr/bin/node", "npm"),
        process("/home/u/.local/bin/uv"),
        process("/var/lib/flatpak/app/com.google.Chrome/x86_64/stable/active/files/extra/chrome"),
        process("/opt/google/chrome/chrome"),
        process("/usr/share/code/code"),
        process("/home/u/Apps/Cursor-0.42.3-x86_64.AppImage"),
        process("/home/u/Android/Sdk/emulator/qemu/linux-x86_64/qemu-system-x86_64"),
    };
    // The message uses the running program's own spelling, so UV reports uv. The qemu row differs:
    // the table holds qemu-system-x86_64, yet asking for qemu-system-aarch64 matches and the
    // message repeats the asked name.
    struct Case {
        std::vector<std::string> names;
        std::optional<std::string> blocking;
    } cases[] = {
        {{"npm"}, "npm is running. Quit it, then try again."},
        {{"UV"}, "uv is running. Quit it, then try again."},
        {{"uvx"}, std::nullopt},
        {{"u"}, std::nullopt},
        {{"Code"}, "code is running. Quit it, then try again."},
        {{"cursor"}, "Cursor is running. Quit it, then try again."},
        {{"Google Chrome"}, "Google Chrome is running. Quit it, then try again."},
        {{"com.google.chrome"}, "com.google.Chrome is running. Quit it, then try again."},
        {{"qemu-system-aarch64"}, "qemu-system-aarch64 is running. Quit it, then try again."},
        {{"node"}, "node is running. Quit it, then try again."},
        {{"slack", "go"}, std::nullopt},
    };
    auto guard = guardOver(table);
    for (const auto& c : cases)
        EXPECT_EQ(guard.check(c.names, {}).blockingReason(), c.blocking) << c.names.front();
}

TEST(InUseGuard, FoldersMatchByExecutablePrefix)
{
    // The toolbox process comes first on purpose: its path begins with the text /h/.cache/tool but
    // lies outside that folder, so a plain text prefix check would report run instead of server.
    auto guard = guardOver(std::vector{process("/h/.cache/toolbox/run"), process("/h/.cache/tool/bin/server"),
                                       process("/opt/Obsidian/obsidian")});
    // Trailing slashes and .. steps don't affect the match, but letter case does, unlike with
    // names. The message prefers the application name, hence Obsidian for the file obsidian.
    struct Case {
        std::string folder;
        std::optional<std::string> blocking;
    } cases[] = {
        {"/h/.cache/tool", "server is running from here. Quit it, then try again."},
        {"/h/.cache/tool/", "server is running from here. Quit it, then try again."},
        {"/h/.cache/tool/bin/../bin", "server is running from here. Quit it, then try again."},
        {"/h/.cache/too", std::nullopt},
        {"/h/.Cache", std::nullopt},
        {"/opt", "Obsidian is running from here. Quit it, then try again."},
    };
    for (const auto& c : cases)
        EXPECT_EQ(guard.check({}, {FileURL::directory(c.folder)}).blockingReason(), c.blocking) << c.folder;
}

TEST(InUseGuard, NameMatchComesBeforeAnEarlierPathMatch)
{
    // runner comes first in the table and lies in the checked folder, so a single pass testing
    // names and folders together would report it before reaching gradle.
    auto guard = guardOver(std::vector{process("/h/.cache/pw/bin/runner"), process("/usr/bin/gradle")});
    EXPECT_EQ(guard.check({"gradle"}, {FileURL::directory("/h/.cache/pw")}),
              InUseGuard::Verdict::inUse("gradle is running. Quit it, then try again."));
}

TEST(RunningProcess, ApplicationNameFromWhereTheExecutableLies)
{
    // Under /opt the first folder is the name, so a file directly in /opt has none. An AppImage
    // loses its extension, in any case, and its version tail: Cursor-0.42.3-x86_64.AppImage gives
    // Cursor. If nothing is left, the result is nullopt, not an empty name. For Flatpak it is the
    // id after flatpak/app.
    struct Case {
        const char* path;
        std::optional<std::string> app;
    } cases[] = {
        {"/opt/google/chrome/chrome", "google"},
        {"/opt/Slack/slack", "Slack"},
        {"/opt/tool", std::nullopt},
        {"/home/u/Apps/Cursor-0.42.3-x86_64.AppImage", "Cursor"},
        {"/home/u/Apps/Obsidian_1.5.3.appimage", "Obsidian"},
        {"/home/u/Apps/Slack.AppImage", "Slack"},
        {"/home/u/Apps/.AppImage", std::nullopt},
        {"/var/lib/flatpak/app/com.slack.Slack/x86_64/stable/active/files/bin/slack", "com.slack.Slack"},
        {"/home/u/.local/share/flatpak/app/org.mozilla.firefox/current/active/files/firefox", "org.mozilla.firefox"},
        {"/usr/bin/python3", std::nullopt},
        {"/Applications/Docker.app/Contents/MacOS/Docker", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(RunningProcess::applicationName(c.path), c.app) << c.path;
}
