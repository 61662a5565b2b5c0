/*
 * Checks how ProcessUsageDetector turns a process table into one answer per project folder: in
 * use, free or unknown. Two tests feed it a FakeSource, so the table, the parent chain and the
 * number of hidden processes are fixed in advance. Another points ProcProcessSource at a made-up
 * proc tree to check how the table itself is read, and the last runs the default detector against
 * a real sleeping process.
 */
#include "korvane/safety/ProcessUsageDetector.hpp"

#include "CleanupTestSupport.hpp"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace cleanup_test;
using korvane::safety::ProcessSnapshot;
using korvane::safety::ProcessSource;
using korvane::safety::ProcessUsage;
using korvane::safety::ProcessUsageDetector;
using korvane::safety::ProcProcessSource;
using korvane::safety::ProjectUsage;

namespace {

// Hands out what the test stored. A disengaged snapshot, the default, stands for a table that
// couldn't be read, which is a different case from a snapshot with no processes in it.
class FakeSource : public ProcessSource {
public:
    std::optional<ProcessSnapshot> snapshot;
    std::map<std::int32_t, std::int32_t> parents;
    std::optional<ProcessSnapshot> takeSnapshot() const override { return snapshot; }
    std::optional<std::int32_t> parentPID(std::int32_t pid) const override
    {
        auto it = parents.find(pid);
        if (it == parents.end()) return std::nullopt;
        return it->second;
    }
};

const std::string unlisted = "Couldn't list running processes, so Korvane can't confirm this project is idle.";
const std::string unresolved = "Couldn't resolve this project's folder, so Korvane can't confirm this project is idle.";

} // namespace

TEST(ProcessUsageDetector, MatchesWholeFoldersAndNeverCountsKorvaneItself)
{
    TemporaryFolder work;
    // shop-admin starts with the text of shop, so a plain prefix comparison would wrongly count
    // vite, pid 602, as a user of shop.
    for (const auto* folder : {"shop/src", "shop-admin", "blog", "elsewhere"}) fs::create_directories(work / folder);
    fs::create_directory_symlink(work / "shop", work / "shop-link");
    auto source = std::make_shared<FakeSource>();
    // Korvane is 500, started by 400, started by 300 (a terminal), whose parent is init.
    source->parents = {{500, 400}, {400, 300}, {300, 1}};
    // Five of the six work in or below shop, but 500 is Korvane and 400 and 300 are its ancestors.
    // Leaving those out keeps the terminal that launched Korvane from blocking the project, so 601
    // and 603 remain.
    source->snapshot = ProcessSnapshot{{
                                           {300, "gnome-terminal", work / "shop"},
                                           {400, "bash", work / "shop/src"},
                                           {500, "korvane", work / "shop"},
                                           {601, "zsh", work / "shop/src"},
                                           {602, "vite", work / "shop-admin"},
                                           {603, "node", work / "shop"},
                                       },
                                       0};
    ProcessUsageDetector detector(source, 500);

    auto shop = FileURL::directory(work / "shop");
    auto viaLink = FileURL::directory(work / "shop-link");
    auto blog = FileURL::directory(work / "blog");
    auto gone = FileURL::directory(work / "gone");
    // Five requests give four answers because shop is asked twice and the result is keyed by
    // folder. The link keeps a key of its own.
    auto answers = detector.usage({shop, viaLink, blog, gone, shop});

    ASSERT_EQ(answers.size(), 4u);
    auto expectedShop = ProjectUsage::inUse({{601, "zsh", work / "shop/src"}, {603, "node", work / "shop"}});
    EXPECT_EQ(answers.at(shop), expectedShop) << "the sibling shop-admin is not inside shop";
    EXPECT_EQ(answers.at(viaLink), expectedShop) << "a folder reached through a link is the folder itself";
    EXPECT_EQ(answers.at(blog), ProjectUsage::free());
    EXPECT_EQ(answers.at(gone), ProjectUsage::unknown(unresolved));
}

TEST(ProcessUsageDetector, CannotConfirmIdleWithoutAFullReading)
{
    TemporaryFolder work;
    fs::create_directory(work / "p");
    auto folder = FileURL::directory(work / "p");
    struct Case {
        std::string name;
        std::optional<ProcessSnapshot> snapshot;
        ProjectUsage expected;
    };
    // Finding no user proves something only if other processes were visible: a table with just pid
    // 500, the detector's own, counts as no table. A user that was found settles the matter, so
    // pid 7 in p gives in use despite 2 hidden processes, while pid 7 in /home with 1 hidden gives
    // unknown.
    const std::vector<Case> cases{
        {"no table", std::nullopt, ProjectUsage::unknown(unlisted)},
        {"empty table", ProcessSnapshot{{}, 0}, ProjectUsage::unknown(unlisted)},
        {"only Korvane", ProcessSnapshot{{{500, "korvane", "/"}}, 0}, ProjectUsage::unknown(unlisted)},
        {"all inspected", ProcessSnapshot{{{7, "bash", "/home"}}, 0}, ProjectUsage::free()},
        {"one hidden", ProcessSnapshot{{{7, "bash", "/home"}}, 1},
         ProjectUsage::unknown("Couldn't inspect 1 running process, so Korvane can't confirm this project is idle.")},
        {"three hidden", ProcessSnapshot{{{7, "bash", "/home"}}, 3},
         ProjectUsage::unknown("Couldn't inspect 3 running processes, so Korvane can't confirm this project is idle.")},
        {"in use wins over hidden", ProcessSnapshot{{{7, "bash", work / "p"}}, 2},
         ProjectUsage::inUse({{7, "bash", work / "p"}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto source = std::make_shared<FakeSource>();
        source->snapshot = c.snapshot;
        auto answers = ProcessUsageDetector(source, 500).usage({folder});
        ASSERT_EQ(answers.size(), 1u);
        EXPECT_EQ(answers.at(folder), c.expected);
    }
    EXPECT_TRUE(ProcessUsageDetector(std::make_shared<FakeSource>(), 500).usage({}).empty());
}

TEST(ProcessUsageDetector, ReadsTheUsersProcessesFromProc)
{
    if (::getuid() != 0) GTEST_SKIP() << "handing fake /proc entries to other users needs root";
    TemporaryFolder proc;
    auto root = proc.path().string();
    // Writes the status and comm entries of one process and returns its folder so the caller can
    // add cwd. uid fills the four Uid columns while owner is given to the folder, which lets pid
    // 14 belong to 1000 and still have a root-owned folder.
    auto process = [&](int pid, unsigned uid, unsigned owner, const std::string& comm) {
        auto folder = root + "/" + std::to_string(pid);
        auto id = std::to_string(uid);
        writeFile(folder + "/status", "PPid:\t1\nUid:\t" + id + "\t" + id + "\t" + id + "\t" + id + "\n");
        writeFile(folder + "/comm", comm + "\n");
        EXPECT_EQ(::lchown(folder.c_str(), owner, owner), 0);
        return folder;
    };
    fs::create_symlink("/tmp", process(10, 1000, 1000, "vim") + "/cwd");
    process(11, 1000, 1000, "exited");                                   // no cwd: gone meanwhile
    writeFile(process(12, 1000, 1000, "locked") + "/cwd", "not a link");  // unreadable for another reason
    fs::create_symlink("/tmp", process(13, 2000, 2000, "other") + "/cwd");
    // Non-dumpable: the kernel handed its entries to root, so its folder is hidden from its own user.
    writeFile(process(14, 1000, 0, "ssh-agent") + "/cwd", "not a link");

    // The source is asked for uid 1000 although the test runs as root; pid 13, with uid 2000, is
    // neither listed nor counted.
    auto snapshot = ProcProcessSource(root, 1000).takeSnapshot();
    ASSERT_TRUE(snapshot);
    // /tmp may itself be a link, so the expected path is its resolved form.
    EXPECT_EQ(snapshot->processes, (std::vector<ProcessUsage>{{10, "vim", fs::canonical("/tmp").string()}}));
    EXPECT_EQ(snapshot->uninspectableCount, 1)
        << "only the locked process counts; the exited one and the non-dumpable one are passed over";

    EXPECT_FALSE(ProcProcessSource(proc / "missing", 1000).takeSnapshot());
}

TEST(ProcessUsageDetector, FindsARealProcessWorkingInAProject)
{
    TemporaryFolder work;
    fs::create_directories(work / "shop/src");
    fs::create_directory(work / "blog");
    // Declared after work, so it is destroyed before the folder it works in.
    SleepingProcess sleeper(work / "shop/src");
    ASSERT_GT(sleeper.pid(), 0);

    auto shop = FileURL::directory(work / "shop");
    auto blog = FileURL::directory(work / "blog");
    auto answers = ProcessUsageDetector().usage({shop, blog});

    auto* inUse = std::get_if<ProjectUsage::InUse>(&answers.at(shop).value());
    ASSERT_NE(inUse, nullptr);
    EXPECT_EQ(inUse->users, (std::vector<ProcessUsage>{{sleeper.pid(), "sleep", work / "shop/src"}}));
    // Not checked for free: a real machine may run processes that can't be inspected, which turns
    // free into unknown.
    EXPECT_FALSE(std::holds_alternative<ProjectUsage::InUse>(answers.at(blog).value()));
}
