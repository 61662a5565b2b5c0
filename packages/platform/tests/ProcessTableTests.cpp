/*
 * Checks how a process table is read, first against the live system and then against made-up
 * folders laid out like /proc. The live test starts a sleeping child, looks it up by pid, stops it
 * and expects every lookup to come back without it. The others build a root in a temporary folder,
 * pass it through ProcessTableOptions with an optional uid to filter by, and compare the entries
 * returned. They pin down which folders count as processes, what replaces a missing name and which
 * read failures are kept in the entry.
 */
#include "korvane/platform/ProcessTable.hpp"

#include "korvane/testing/Mounts.hpp"
#include "korvane/testing/Processes.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryFolder.hpp"
#include "korvane/testing/TemporaryHome.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

using namespace korvane::testing;
using korvane::platform::parentProcessID;
using korvane::platform::ProcessEntry;
using korvane::platform::ProcessTableOptions;
using korvane::platform::readProcess;
using korvane::platform::readProcessTable;

namespace {

// The result points into `entries`, so it is valid only while that vector lives unchanged; a pid
// that isn't listed gives nullptr.
const ProcessEntry* find(const std::vector<ProcessEntry>& entries, std::int32_t pid)
{
    auto it = std::find_if(entries.begin(), entries.end(), [&](const ProcessEntry& e) { return e.pid == pid; });
    return it == entries.end() ? nullptr : &*it;
}

// A folder laid out like /proc for one process.
void fakeProcess(const std::string& root, int pid, const std::string& status, const std::optional<std::string>& comm,
                 const std::optional<std::string>& exe, const std::optional<std::string>& cwd)
{
    auto folder = root + "/" + std::to_string(pid);
    // The status file is written first because that also makes the pid folder, which the links
    // below need. A nullopt leaves its file or link out altogether, unlike an empty string, which
    // makes an empty comm.
    writeFile(folder + "/status", status);
    if (comm) writeFile(folder + "/comm", *comm);
    // A link may name a target that doesn't exist, so the tests can use paths such as /srv/app
    // without making them.
    if (exe) fs::create_symlink(*exe, folder + "/exe");
    if (cwd) fs::create_symlink(*cwd, folder + "/cwd");
}

} // namespace

TEST(ProcessTable, ReadsARealProcessWithItsFolder)
{
    TemporaryFolder work;
    fs::create_directory(work / "project");
    SleepingProcess sleeper(work / "project");

    auto table = readProcessTable();
    ASSERT_TRUE(table);
    auto* entry = find(*table, sleeper.pid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->name, "sleep");
    EXPECT_EQ(entry->parentPID, ::getpid());
    EXPECT_EQ(entry->realUID, ::getuid());
    EXPECT_EQ(entry->currentDirectory, work / "project");
    ASSERT_TRUE(entry->executablePath);
    EXPECT_EQ(fs::path(*entry->executablePath).filename(), "sleep");
    EXPECT_FALSE(entry->isNonDumpable());
    EXPECT_TRUE(std::is_sorted(table->begin(), table->end(),
                               [](const ProcessEntry& a, const ProcessEntry& b) { return a.pid < b.pid; }));

    EXPECT_EQ(parentProcessID(sleeper.pid()), ::getpid());
    EXPECT_EQ(parentProcessID(::getpid()), ::getppid());

    // The uid filter is set to one that isn't the sleeper's, so the reading succeeds but must lack
    // it.
    auto others = readProcessTable(ProcessTableOptions{"/proc", ::getuid() + 1});
    ASSERT_TRUE(others);
    EXPECT_EQ(find(*others, sleeper.pid()), nullptr) << "another uid's reading leaves this process out";

    // The pid is kept before stopping, so the lookups below still ask for the process that ended.
    auto pid = sleeper.pid();
    sleeper.stop();
    EXPECT_FALSE(readProcess(pid)) << "an exited process is not reported";
    EXPECT_FALSE(parentProcessID(pid));
    auto after = readProcessTable();
    ASSERT_TRUE(after);
    EXPECT_EQ(find(*after, pid), nullptr);
}

TEST(ProcessTable, TellsAnUnreadableTableFromAnEmptyOne)
{
    TemporaryFolder work;
    fs::create_directory(work / "empty");
    // The status text is complete, so only the folder's name, which isn't a number, can keep it
    // out of the table.
    writeFile(work / "notes/status", "PPid:\t1\nUid:\t0\t0\t0\t0\n");

    // A root that can't be opened gives no table at all, while an existing root without processes
    // gives a table of size zero.
    EXPECT_FALSE(readProcessTable(ProcessTableOptions{work / "missing", std::nullopt}));
    auto empty = readProcessTable(ProcessTableOptions{work / "empty", std::nullopt});
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
    auto notProcesses = readProcessTable(ProcessTableOptions{work.path().string(), std::nullopt});
    ASSERT_TRUE(notProcesses);
    EXPECT_TRUE(notProcesses->empty()) << "only numeric folders are processes";
}

TEST(ProcessTable, FallsBackForNamesAndKeepsWhatCouldNotBeRead)
{
    TemporaryFolder proc;
    auto root = proc.path().string();
    fakeProcess(root, 10, "Name:\tnode\nPPid:\t1\nUid:\t1000\t1000\t1000\t1000\n", "node\n", "/usr/bin/node", "/srv/app");
    // An empty comm and no Name line leave the last part of the exe link as the name, "watcher".
    // The Uid line starts with 1000 and goes on with zeros, so the expected 1000 shows that the
    // first number, the real uid, is taken.
    fakeProcess(root, 11, "PPid:\t10\nUid:\t1000\t0\t0\t0\n", "", "/opt/tools/bin/watcher", std::nullopt);
    // With neither comm nor exe the name becomes "unknown process", and the " (deleted)" ending of
    // the folder is kept as read.
    fakeProcess(root, 12, "PPid:\t10\nUid:\t1000\t1000\t1000\t1000\n", std::nullopt, std::nullopt, "/home/u/gone (deleted)");
    fakeProcess(root, 13, "PPid:\t1\n", "broken", std::nullopt, "/");
    fakeProcess(root, 14, "PPid:\t1\nUid:\t2000\t2000\t2000\t2000\n", "other", std::nullopt, "/");

    auto table = readProcessTable(ProcessTableOptions{root, std::nullopt});
    ASSERT_TRUE(table);
    struct Expected {
        int pid;
        std::string name;
        std::int32_t parent;
        std::uint32_t uid;
        std::optional<std::string> cwd;
    };
    const Expected expected[]{
        {10, "node", 1, 1000, "/srv/app"},
        {11, "watcher", 10, 1000, std::nullopt},
        {12, "unknown process", 10, 1000, "/home/u/gone (deleted)"},
        {14, "other", 1, 2000, "/"},
    };
    // This has to stop the test on a mismatch, since the loop indexes `expected` by the table's
    // size. Pid 13 drops out, so indexes 0 to 3 stand for pids 10, 11, 12 and 14.
    ASSERT_EQ(table->size(), std::size(expected)) << "a status without Uid is unreadable and left out";
    for (std::size_t i = 0; i < table->size(); ++i) {
        const auto& entry = (*table)[i];
        SCOPED_TRACE(entry.pid);
        EXPECT_EQ(entry.pid, expected[i].pid);
        EXPECT_EQ(entry.name, expected[i].name);
        EXPECT_EQ(entry.parentPID, expected[i].parent);
        EXPECT_EQ(entry.realUID, expected[i].uid);
        EXPECT_EQ(entry.currentDirectory, expected[i].cwd);
    }
    // Index 1 is pid 11, which was made without a cwd link; the ENOENT from reading it is what
    // counts as having exited meanwhile.
    EXPECT_EQ((*table)[1].currentDirectoryError, ENOENT);
    EXPECT_TRUE((*table)[1].exitedWhileRead());
    EXPECT_FALSE((*table)[0].exitedWhileRead());

    // Pids 10, 11 and 12 match 1000, the second by its real uid although its other uids are 0; pid
    // 14 belongs to 2000.
    auto mine = readProcessTable(ProcessTableOptions{root, 1000});
    ASSERT_TRUE(mine);
    EXPECT_EQ(mine->size(), 3u);
}

TEST(ProcessTable, MarksProcessesWhoseEntriesTheKernelGaveToRoot)
{
    if (::getuid() != 0) GTEST_SKIP() << "handing a folder to root needs root";
    TemporaryFolder proc;
    auto root = proc.path().string();
    fakeProcess(root, 20, "PPid:\t1\nUid:\t1000\t1000\t1000\t1000\n", "ssh-agent", std::nullopt, std::nullopt);
    fakeProcess(root, 21, "PPid:\t1\nUid:\t1000\t1000\t1000\t1000\n", "bash", std::nullopt, "/home/u");
    // Only the pid folder itself changes owner. Root made both folders, so 21 has to be handed to
    // 1000 explicitly to differ from 20.
    ASSERT_EQ(::lchown((root + "/20").c_str(), 0, 0), 0);
    ASSERT_EQ(::lchown((root + "/21").c_str(), 1000, 1000), 0);

    auto table = readProcessTable(ProcessTableOptions{root, 1000});
    ASSERT_TRUE(table);
    // Both entries pass the filter for 1000 although root owns folder 20, so the uid compared is
    // the one in the status file.
    ASSERT_EQ(table->size(), 2u);
    EXPECT_TRUE((*table)[0].isNonDumpable());
    EXPECT_FALSE((*table)[1].isNonDumpable());
}
