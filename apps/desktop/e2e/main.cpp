// The road's own entry: a demo home made by the project's script, HOME and the XDG folders
// pointed into it and a session bus of its own, all before the application object exists.
#include "Road.hpp"
#include "Support/PrivateBus.hpp"
#include "Views/DesignSystem/KVResources.hpp"
#include "Views/DesignSystem/KVType.hpp"
#include "korvane/platform/Paths.hpp"
#include "korvane/platform/PrivateFolder.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <QApplication>
#include <QStyleFactory>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <exception>
#include <string>

namespace {

namespace fs = std::filesystem;

// Quotes a path for the shell.
std::string quoted(const std::string& text)
{
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

} // namespace

int main(int argc, char* argv[])
{
    using korvane::desktop::e2e::Road;
    ::testing::InitGoogleTest(&argc, argv);

    // Under the user's own cache, not /tmp: the tools run only in a folder no other user can write
    // above, and the demo home holds the folder they run in.
    auto& road = Road::shared();
    const auto base = korvane::platform::makePrivateFolder(korvane::platform::cacheHome() + "/korvane-e2e");
    if (!base.path) {
        // The road still runs from the temporary folder; only the tool's own clean is left out.
        road.toolFolderProblem = base.error;
        std::fprintf(stderr, "no private folder for the demo home (%s); using the temporary folder\n", base.error.c_str());
    }
    std::string folder = ((base.path ? fs::path(*base.path) : fs::temp_directory_path()) / "korvane-e2e-XXXXXX").string();
    if (!::mkdtemp(folder.data())) {
        std::perror("mkdtemp");
        return 2;
    }
    road.home = fs::path(folder) / "home";
    const std::string make = "bash " + quoted(KORVANE_DEMO_HOME_SCRIPT) + " " + quoted(road.home.string()) + " >/dev/null";
    if (std::system(make.c_str()) != 0) {
        std::fprintf(stderr, "the demo home could not be made in %s\n", road.home.c_str());
        return 2;
    }
    // The tools run on the PATH a login shell gives; the demo home's profile puts the stubs first.
    // A stub npm says what it does, then waits for the test's word, so its log is seen as it streams.
    try {
        korvane::testing::writeFile(road.home / ".profile", "PATH=\"$HOME/.local/bin:$PATH\"\nexport PATH\n");
        korvane::testing::writeFile(road.tools() / "npm",
                                    "#!/bin/sh\n"
                                    "echo \"npm $*\"\n"
                                    "echo 'Verifying cache and index integrity'\n"
                                    "i=0\n"
                                    "while [ ! -e " +
                                        quoted(road.npmMayFinish().string()) +
                                        " ] && [ $i -lt 1200 ]; do sleep 0.1; i=$((i+1)); done\n"
                                        "echo 'Cache verified and compressed'\n");
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "the demo home's tools could not be written: %s\n", failure.what());
        return 2;
    }
    fs::permissions(road.tools() / "npm", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec);
    ::setenv("SHELL", "/bin/sh", 1);
    ::setenv("HOME", road.home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (road.home / ".config").c_str(), 1);
    ::setenv("XDG_DATA_HOME", (road.home / ".local/share").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (road.home / ".cache").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (road.home / ".local/state").c_str(), 1);
    if (const char* shots = std::getenv("KORVANE_E2E_SHOTS")) road.shotsFolder = QString::fromLocal8Bit(shots);
    // "920x600": the window's size for the screenshots; KORVANE_E2E_SHOTS_DARK=1 takes them in dark.
    if (const char* size = std::getenv("KORVANE_E2E_SHOTS_WINDOW")) {
        const auto parts = QString::fromLatin1(size).split(QLatin1Char('x'));
        if (parts.size() == 2) road.shotsWindowSize = QSize(parts[0].toInt(), parts[1].toInt());
    }
    road.shotsInDark = qEnvironmentVariableIntValue("KORVANE_E2E_SHOTS_DARK") == 1;

    // Nothing the run posts or asks on the bus reaches the user's own session.
    korvane::desktop::testing::PrivateBus bus;
    if (!bus.isRunning()) {
        std::fprintf(stderr, "no private session bus: %s\n", qPrintable(bus.problem()));
        return 2;
    }
    ::setenv("DBUS_SESSION_BUS_ADDRESS", bus.address().toLocal8Bit().constData(), 1);
    road.busAddress = bus.address();

    int status = 0;
    {
        QApplication application(argc, argv);
        QApplication::setApplicationName(QStringLiteral("Korvane"));
        QApplication::setOrganizationName(QStringLiteral("Korvane"));
        QApplication::setDesktopFileName(QStringLiteral("korvane"));
        QApplication::setStyle(QStyleFactory::create(QStringLiteral("Fusion")));
        korvane::desktop::KVFont::registerFonts(korvane::desktop::kvResourceFolder());
        status = RUN_ALL_TESTS();
        if (road.isRunning()) road.quit();
    }
    // The home stays for a look when something failed.
    if (status == 0) fs::remove_all(folder);
    else std::fprintf(stderr, "the demo home is kept in %s\n", road.home.c_str());
    return status;
}
