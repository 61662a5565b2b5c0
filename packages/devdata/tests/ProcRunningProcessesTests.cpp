/*
 * Runs a private copy of /bin/sleep and checks that the process reader finds it in the machine's
 * own process table, then that a guard built on the same reader refuses by tool name and by
 * folder. A second test points the reader at folders of its own, to tell an empty table from one
 * that can't be read.
 */
#include "korvane/devdata/InUseGuard.hpp"
#include "korvane/devdata/ProcRunningProcesses.hpp"

#include "korvane/testing/TemporaryFolder.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>

extern char** environ;

using namespace korvane::devdata;
using korvane::testing::TemporaryFolder;
using korvane::records::FileURL;

namespace {

// A copy of sleep under a name and folder of its own, stopped and reaped at the end of the test.
class SleepingTool {
public:
    SleepingTool(const TemporaryFolder& temp, const std::string& relative)
    {
        path_ = temp.path(relative);
        std::filesystem::create_directories(std::filesystem::path(path_).parent_path());
        // A copy and not a link: the system reports a running program by its resolved path, which
        // through a link would be that of /bin/sleep.
        std::filesystem::copy_file("/bin/sleep", path_);
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
        char* argv[] = {path_.data(), const_cast<char*>("60"), nullptr};
        // On failure posix_spawn leaves the pid unspecified, so -1 is put back for the destructor
        // to recognise.
        if (posix_spawn(&pid_, path_.c_str(), nullptr, nullptr, argv, environ) != 0) pid_ = -1;
    }
    ~SleepingTool()
    {
        // Must come before kill, for which -1 means every process this one may signal.
        if (pid_ <= 0) return;
        kill(pid_, SIGKILL);
        int status = 0;
        // Reaps the child, which would otherwise stay a zombie until the test program ends.
        waitpid(pid_, &status, 0);
    }
    SleepingTool(const SleepingTool&) = delete;
    SleepingTool& operator=(const SleepingTool&) = delete;

    pid_t pid() const { return pid_; }

private:
    std::string path_;
    pid_t pid_ = -1;
};

} // namespace

TEST(ProcRunningProcesses, GuardSeesARunningToolByNameAndByFolder)
{
    TemporaryFolder temp;
    SleepingTool tool(temp, "cache/tool/bin/korvane-probe-tool");
    ASSERT_GT(tool.pid(), 0);

    auto source = std::make_shared<ProcRunningProcesses>();
    auto processes = source->processes();
    ASSERT_TRUE(processes.has_value());
    auto found = std::find_if(processes->begin(), processes->end(),
                              [&](const RunningProcess& p) { return p.pid == tool.pid(); });
    ASSERT_NE(found, processes->end());
    EXPECT_EQ(found->name, "korvane-probe-tool");
    EXPECT_EQ(found->executablePath, temp.path("cache/tool/bin/korvane-probe-tool"));

    InUseGuard guard(source);
    // Names match whatever their case, and the message uses the process's own spelling.
    EXPECT_EQ(guard.check({"Korvane-Probe-Tool"}, {}),
              InUseGuard::Verdict::inUse("korvane-probe-tool is running. Quit it, then try again."));
    EXPECT_EQ(guard.check({}, {FileURL::directory(temp.path("cache/tool"))}),
              InUseGuard::Verdict::inUse("korvane-probe-tool is running from here. Quit it, then try again."));
    // Both are mere beginnings, of the tool's name and of the folder name "tool": only whole names
    // and whole path components count.
    EXPECT_EQ(guard.check({"korvane-probe"}, {FileURL::directory(temp.path("cache/to"))}),
              InUseGuard::Verdict::free());
}

TEST(ProcRunningProcesses, EmptyTableIsFreeAndUnreadableTableIsUnknown)
{
    TemporaryFolder temp;
    auto empty = temp.makeFolder("proc");
    InUseGuard overEmpty(std::make_shared<ProcRunningProcesses>(korvane::platform::ProcessTableOptions{empty, {}}));
    EXPECT_EQ(overEmpty.check({"uv"}, {}), InUseGuard::Verdict::free());

    InUseGuard overMissing(
        std::make_shared<ProcRunningProcesses>(korvane::platform::ProcessTableOptions{temp.path("missing"), {}}));
    EXPECT_EQ(overMissing.check({"uv"}, {}),
              InUseGuard::Verdict::unknown(
                  "Korvane couldn't check which apps are running, so it won't change anything."));
}
