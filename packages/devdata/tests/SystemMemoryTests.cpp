/*
 * Checks the memory snapshot against a folder laid out like /proc, where every figure is known
 * beforehand, and then against the real /proc, where only bounds and ordering can be. The laid-out
 * folder is passed as the root that the snapshot, the pressure level and the list of top
 * applications are read from. Processes are grouped under an application name, taken from their
 * cgroup scope if it names one and otherwise from their executable, so the naming rules have a
 * test of their own.
 */
#include "korvane/devdata/SystemMemory.hpp"
#include "korvane/platform/ProcessMemory.hpp"
#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

using namespace korvane::devdata;
using korvane::testing::TemporaryFolder;
using korvane::testing::writeFile;
using Pressure = SystemMemorySnapshot::Pressure;
using AppMemory = SystemMemorySnapshot::AppMemory;
namespace fs = std::filesystem;

namespace {

// statm counts in pages, so expected sizes are multiplied by this machine's page size.
const std::uint64_t page = static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE));

// A folder laid out like /proc.
struct FakeProc {
    TemporaryFolder folder;

    std::string root() const { return folder.path().string(); }

    void process(int pid, const std::string& executable, std::uint64_t residentPages, const std::string& cgroup) const
    {
        const auto dir = folder / std::to_string(pid);
        fs::create_directories(dir);
        // The link may point at nothing, as only its text matters. An empty name leaves it out, as
        // for a process whose executable can't be read.
        if (!executable.empty()) fs::create_symlink(executable, dir + "/exe");
        // The second number is the resident size; the others are filler.
        writeFile(dir + "/statm", "9999 " + std::to_string(residentPages) + " 10 1 0 100 0\n");
        writeFile(dir + "/cgroup", cgroup);
    }
};

// Text in the kernel's pressure format. Without `full10` the "full" line is missing altogether,
// which is not the same as a value of 0.
std::string pressureText(double some10, std::optional<double> full10)
{
    std::string text = "some avg10=" + std::to_string(some10) + " avg60=0.00 avg300=0.00 total=1\n";
    if (full10) text += "full avg10=" + std::to_string(*full10) + " avg60=0.00 avg300=0.00 total=1\n";
    return text;
}

} // namespace

TEST(SystemMemory, SnapshotOfALaidOutProcReadsSwapFilesMemoryPressureAndApplications)
{
    FakeProc proc;
    TemporaryFolder disk;
    writeFile(disk / "swap file", std::string(300'000, 's'));
    struct stat status {};
    ASSERT_EQ(::lstat((disk / "swap file").c_str(), &status), 0);
    // st_blocks is in units of 512 bytes whatever the file system's block size, and gives the
    // space taken on disk, not the file's length.
    const auto swapFileBytes = static_cast<std::uint64_t>(status.st_blocks) * 512;
    // The kernel writes a space in a path as \040.
    std::string escaped = disk / "swap\\040file";
    // Of the three rows the partition isn't counted, which leaves two files. The missing one adds
    // to the count but no bytes, and the sizes come from the files themselves, not from the Size
    // column.
    writeFile(proc.folder / "swaps", "Filename\t\t\t\tType\t\tSize\t\tUsed\t\tPriority\n" + escaped +
                                         "\tfile\t\t8388604\t\t1024\t\t-2\n/dev/dm-1\tpartition\t1000\t0\t-3\n" +
                                         disk / "gone.swap" + "\tfile\t\t100\t\t0\t\t-4\n");
    // Swap in use is the total less the free part: 4,000,000 - 3,000,000 = 1,000,000 kB, each of
    // 1024 bytes.
    writeFile(proc.folder / "meminfo", "MemTotal:       16000000 kB\nMemFree:  1 kB\nSwapTotal:       4000000 kB\n"
                                       "SwapFree:        3000000 kB\n");
    writeFile(proc.folder / "pressure/memory", pressureText(12.5, 1.0));
    const std::string scope = "0::/user.slice/user-1000.slice/user@1000.service/app.slice/";
    // These two share a scope, so they become one application with 1000 + 500 = 1500 pages and two
    // processes.
    proc.process(101, "/usr/lib/firefox/firefox", 1000, scope + "app-gnome-org.mozilla.firefox-4242.scope\n");
    proc.process(102, "/usr/lib/firefox/firefox-bin", 500, scope + "app-gnome-org.mozilla.firefox-4242.scope\n");
    // The scope of a terminal tab names no application, so this one goes by its executable, bash.
    proc.process(103, "/usr/bin/bash", 700, scope + "app-org.gnome.Terminal.slice/vte-spawn-1a2b.scope\n");
    // With neither an executable nor an application scope there is no name to show, so its 900
    // pages appear nowhere in the list.
    proc.process(104, "", 900, "0::/\n");
    // The kernel adds " (deleted)" once the file of a running program is gone; the name must come
    // out as plain "tool".
    proc.process(105, "/opt/tool/bin/tool (deleted)", 700, "0::/\n");
    // The older cgroup layout has a line for each hierarchy, and the scope is found on the second.
    proc.process(106, "/usr/bin/zsh", 200, "12:pids:/\n1:name=systemd:/user.slice/app-kde-org.kde.konsole-77.scope\n");
    // Not a process number, so it must not be taken for a process.
    fs::create_directories(proc.folder / "self");

    auto snapshot = SystemMemory::snapshot(6, proc.root());
    EXPECT_EQ(snapshot.swapFileCount, 2);
    EXPECT_EQ(snapshot.swapFileBytes, swapFileBytes);
    EXPECT_EQ(snapshot.swapUsedBytes, 1'000'000ull * 1024);
    EXPECT_EQ(snapshot.physicalMemoryBytes, 16'000'000ull * 1024);
    EXPECT_EQ(snapshot.sleepImageBytes, 0u);
    // With no sleep image, the swap files are all there is on disk.
    EXPECT_EQ(snapshot.onDiskBytes(), swapFileBytes);
    EXPECT_EQ(snapshot.reclaimableByRestartBytes(), swapFileBytes);
    EXPECT_EQ(snapshot.pressure, Pressure::warning);
    // Equal sizes come in name order, so the same processes always give the same list.
    EXPECT_EQ(snapshot.topApps, (std::vector<AppMemory>{
                                    {"org.mozilla.firefox", 1500 * page, 2},
                                    {"bash", 700 * page, 1},
                                    {"tool", 700 * page, 1},
                                    {"org.kde.konsole", 200 * page, 1},
                                }));
    EXPECT_EQ(SystemMemory::topApps(2, proc.root()).size(), 2u);
    EXPECT_TRUE(SystemMemory::topApps(0, proc.root()).empty());

    // Nothing readable: zeros, no applications, pressure unknown.
    TemporaryFolder empty;
    EXPECT_EQ(SystemMemory::snapshot(6, empty / "none"), SystemMemorySnapshot{});
}

TEST(SystemMemory, PressureLevelsFromStallAverages)
{
    struct Case {
        std::optional<std::string> text;
        Pressure expected;
    };
    // The edges are tested from both sides: a "some" average of 10 warns where 9.99 doesn't, and a
    // "full" average of 20 is critical where 19.99 isn't. A "some" of 60 with no "full" line stays
    // a warning.
    const std::vector<Case> cases{
        {std::nullopt, Pressure::unknown},
        {"garbage\n", Pressure::unknown},
        {pressureText(0, 0), Pressure::normal},
        {pressureText(9.99, 5), Pressure::normal},
        {pressureText(10, 0), Pressure::warning},
        {pressureText(60, std::nullopt), Pressure::warning},
        {pressureText(30, 19.99), Pressure::warning},
        {pressureText(30, 20), Pressure::critical},
    };
    for (const auto& c : cases) {
        // A new folder for each case, so that the one without a file doesn't find the text of the
        // case before.
        FakeProc proc;
        if (c.text) writeFile(proc.folder / "pressure/memory", *c.text);
        EXPECT_EQ(SystemMemory::pressure(proc.root()), c.expected) << c.text.value_or("(no file)");
    }
    EXPECT_EQ(korvane::records::fromRawValue<Pressure>("critical"), Pressure::critical);
    EXPECT_EQ(korvane::records::fromRawValue<Pressure>("Critical"), std::nullopt);
}

TEST(SystemMemory, ApplicationNamesOfExecutablesAndScopes)
{
    EXPECT_EQ(SystemMemory::appName("/usr/bin/cc1plus"), "cc1plus");
    // A slash at the end is ignored, but the root itself keeps its slash so that the name isn't
    // empty.
    EXPECT_EQ(SystemMemory::appName("/opt/app/"), "app");
    EXPECT_EQ(SystemMemory::appName("/"), "/");
    EXPECT_EQ(SystemMemory::appName("node"), "node");
    using korvane::platform::applicationScopeID;
    // The "app-" prefix, a launcher such as gnome or flatpak and the last dashed part all go,
    // which leaves the application's id.
    EXPECT_EQ(applicationScopeID("/user.slice/app.slice/app-gnome-org.gnome.Nautilus-3311.scope"), "org.gnome.Nautilus");
    EXPECT_EQ(applicationScopeID("/app.slice/app-flatpak-com.spotify.Client-99.scope"), "com.spotify.Client");
    // systemd writes a dash inside a name as \x2d, so this one isn't taken for a separator:
    // "google\x2dchrome" becomes "google-chrome".
    EXPECT_EQ(applicationScopeID("/app.slice/app-gnome-google\\x2dchrome-17.scope"), "google-chrome");
    EXPECT_EQ(applicationScopeID("/app.slice/app-org.kde.dolphin-6c1f.scope"), "org.kde.dolphin");
    // The scope is also found when the process sits in a group below it.
    EXPECT_EQ(applicationScopeID("/app.slice/app-gnome-code-12.scope/sub"), "code");
    EXPECT_EQ(applicationScopeID("/app.slice/app-org.gnome.Terminal.slice/vte-spawn-5.scope"), std::nullopt);
    EXPECT_EQ(applicationScopeID("/system.slice/cron.service"), std::nullopt);
    EXPECT_EQ(applicationScopeID("/app.slice/app-.scope"), std::nullopt);
    EXPECT_EQ(applicationScopeID(""), std::nullopt);
}

TEST(SystemMemory, ThisMachinesProc)
{
    auto snapshot = SystemMemory::snapshot(6);
    EXPECT_GT(snapshot.physicalMemoryBytes, 0u);
    EXPECT_LE(snapshot.topApps.size(), 6u);
    ASSERT_FALSE(snapshot.topApps.empty());
    for (std::size_t i = 1; i < snapshot.topApps.size(); ++i) {
        const auto& before = snapshot.topApps[i - 1];
        const auto& after = snapshot.topApps[i];
        // Larger first, then by name. Two neighbours with the same size and name would fail too.
        EXPECT_TRUE(before.residentBytes > after.residentBytes ||
                    (before.residentBytes == after.residentBytes && before.name < after.name));
    }
    // Kernels without pressure accounting don't have this file, and unknown is then the right
    // answer.
    if (::access("/proc/pressure/memory", R_OK) == 0) {
        EXPECT_NE(snapshot.pressure, Pressure::unknown);
    }

    // This test process is counted, under its scope or its executable's name.
    char exe[4096] = {};
    // readlink writes no final zero, so one byte of the zeroed buffer is held back to end the
    // text.
    ASSERT_GT(::readlink("/proc/self/exe", exe, sizeof exe - 1), 0);
    auto processes = korvane::platform::readProcessMemory();
    ASSERT_TRUE(processes);
    auto self = std::find_if(processes->begin(), processes->end(), [](const auto& p) { return p.pid == ::getpid(); });
    ASSERT_NE(self, processes->end());
    EXPECT_EQ(self->executablePath, exe);
    EXPECT_GT(self->residentBytes, 0u);
    const auto name = korvane::platform::applicationScopeID(self->cgroup).value_or(SystemMemory::appName(exe));
    // A limit high enough that this small process isn't cut from the list.
    auto all = SystemMemory::topApps(100'000);
    auto mine = std::find_if(all.begin(), all.end(), [&](const AppMemory& app) { return app.name == name; });
    ASSERT_NE(mine, all.end());
    EXPECT_GE(mine->processCount, 1);
    // The two readings are taken at different moments and memory may shrink in between, so half is
    // enough.
    EXPECT_GE(mine->residentBytes, self->residentBytes / 2);
}
