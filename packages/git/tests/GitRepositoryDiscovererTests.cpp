/*
 * Runs the repository discovery against real repositories in a temporary folder and compares the
 * complete result: repositories, their worktrees and states, and failures. The fixture provides a
 * home of its own, a Git to build repositories with and helpers that build the expected records.
 * Several tests put a script in Git's place, which logs its arguments, floods its output or hangs,
 * and then passes the other calls on to the real Git; the logs let them check how many processes a
 * scan costs. The rest covers cancellation, merged branch names, canonical paths and stable
 * identifiers.
 */
#include "GitTestSupport.hpp"

#include "korvane/git/CanonicalPath.hpp"
#include "korvane/git/GitRepositoryDiscoverer.hpp"
#include "korvane/records/Cancellation.hpp"

#include "korvane/testing/AnotherUser.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <sstream>
#include <thread>

namespace korvane::git {
namespace {

namespace fs = std::filesystem;
using records::FileURL;
using records::GitWorkingState;
using records::RepositoryRecord;
using records::WorktreeRecord;
using Kind = records::ScanIssue::Kind;

// Each expected gitFailed message starts with this text and ends with the reason, so the tests
// below append only the reason.
const std::string repositorySkipped = "Git couldn\u2019t read this repository, so it was skipped. ";

class GitRepositoryDiscovererTest : public ::testing::Test {
protected:
    GitRepositoryDiscovererTest() : isolatedHome_(home()), git_(home()) {}

    fs::path home() const { return temp_.path() / "home"; }
    fs::path at(const std::string& relative) const { return temp_.path() / relative; }

    // Both folders lie in the temporary home, so the locations the walk leaves out are found there
    // and not in the home of whoever runs the tests.
    GitRepositoryDiscoverer discoverer(GitCommandRunner runner = GitCommandRunner()) const
    {
        return GitRepositoryDiscoverer(std::move(runner), {FileURL::directory(home().string()),
                                                           FileURL::directory((home() / ".local/share").string())});
    }

    // The identifier is derived from the path text, so an expected record matches only if
    // discovery reports the very same spelling of the path. Clean is the default state; tests name
    // a state only where it differs.
    static WorktreeRecord worktree(const fs::path& path, const std::string& branch, bool main,
                                   GitWorkingState state = GitWorkingState::clean())
    {
        return {StableID::make(path.string()), FileURL::directory(path.string()), branch, main, std::move(state)};
    }

    // Identifier and name both follow from the root folder. For a bare repository that means the
    // worktree standing in for it: store.git is expected under the name store-one.
    static RepositoryRecord repository(const fs::path& root, std::vector<WorktreeRecord> worktrees)
    {
        return {StableID::make(root.string()), root.filename().string(), FileURL::directory(root.string()),
                std::move(worktrees)};
    }

    // Must stay the first member: members are initialised in the order they are declared, and the
    // two below call home(), which reads this folder's path. It is also destroyed last, after both
    // of them.
    gittest::TemporaryFolder temp_;
    gittest::IsolatedHome isolatedHome_;
    gittest::FixtureGit git_;
};

TEST_F(GitRepositoryDiscovererTest, FindsNestedLinkedBareAndStaleWorktreesOnceEach)
{
    auto root = at("root");
    auto alpha = root / "alpha";
    git_.makeRepository(alpha);
    // Ignoring these folders keeps alpha's own state clean although repositories lie inside it. It
    // doesn't decide what is found: libs/inner is ignored as well and is still expected below,
    // while the other two are left out by the walk.
    gittest::writeFile(alpha / ".gitignore", "libs/\nNode_Modules/\nDerivedData/\n");
    git_(alpha, {"add", ".gitignore"});
    git_(alpha, {"commit", "-q", "-m", "ignore"});
    git_.makeRepository(alpha / "libs/inner");
    git_.makeRepository(alpha / "Node_Modules/pkg");
    git_.makeRepository(alpha / "DerivedData/cache");
    git_(alpha, {"worktree", "add", "-q", "-b", "feature", (root / "alpha-feature").string()});
    gittest::writeFile(root / "alpha-feature/new.txt", "untracked\n");
    git_(alpha, {"worktree", "add", "-q", "-b", "gone", (root / "alpha-gone").string()});
    // Deleting the folder by hand leaves Git's record of the worktree in place, so it is still
    // listed and must come back with an unknown state instead of disappearing.
    fs::remove_all(root / "alpha-gone");
    // Git lists this worktree for alpha, but it lies outside the scanned root, so the expected
    // record doesn't have it.
    git_(alpha, {"worktree", "add", "-q", "-b", "out", at("outside/alpha-out").string()});

    auto beta = at("outside/beta");
    git_.makeRepository(beta);
    // The reverse case: the main worktree is outside and only a linked one is inside. The
    // repository is still reported under beta's path, with just the worktree that lies in the
    // root.
    git_(beta, {"worktree", "add", "-q", "-b", "topic", (root / "beta-linked").string()});

    git_(temp_.path(), {"clone", "-q", "--bare", alpha.string(), (root / "store.git").string()});
    git_(root / "store.git", {"worktree", "add", "-q", "-b", "one", (root / "store-one").string()});
    git_(root / "store.git", {"worktree", "add", "-q", "-b", "two", (root / "store-two").string()});

    // A .git file that leads nowhere makes the folder a candidate that Git then rejects, which
    // gives the single failure expected below.
    gittest::writeFile(root / "broken/.git", "gitdir: /nonexistent\n");
    // The link must not add a second alpha, neither as a repository nor as a worktree under
    // another path.
    fs::create_directory_symlink(alpha, root / "link-to-alpha");

    git_.makeRepository(at("sub-source"));
    git_.makeRepository(root / "withsub");
    git_(root / "withsub", {"submodule", "add", "-q", at("sub-source").string(), "sub"});
    git_(root / "withsub", {"commit", "-q", "-m", "submodule"});
    // This change counts for the submodule alone: withsub/sub is expected dirty, while withsub
    // itself stays clean.
    gittest::writeFile(root / "withsub/sub/README.md", "changed inside the submodule\n");

    // Every run goes through a git that logs its arguments.
    auto log = at("git.log");
    // One write per call: the discovery runs several at once.
    auto logging = gittest::writeScript(at("bin/git"), "line=$(printf '%s ' \"$@\")\necho \"$line\" >> '" +
                                                           log.string() + "'\nexec /usr/bin/git \"$@\"");
    // Collects each reported count, so the check below sees a skipped or repeated report and not
    // just the last number.
    std::vector<std::size_t> progress;
    auto result = discoverer(GitCommandRunner(logging))
                      .discover(FileURL::directory(root.string()), {},
                                [&](std::size_t count) { progress.push_back(count); });

    GitDiscoveryResult expected;
    // Ordered by root path, not by the order of the walk: outside/beta comes before everything
    // below root.
    expected.repositories = {
        repository(beta, {worktree(root / "beta-linked", "topic", false)}),
        repository(alpha, {worktree(alpha, "main", true), worktree(root / "alpha-feature", "feature", false,
                                                                     GitWorkingState::dirty()),
                           worktree(root / "alpha-gone", "gone", false,
                                    GitWorkingState::unknown("Worktree folder is missing"))}),
        repository(alpha / "libs/inner", {worktree(alpha / "libs/inner", "main", true)}),
        // A bare repository has no main worktree: the first worktree found stands for it.
        repository(root / "store-one",
                   {worktree(root / "store-one", "one", false), worktree(root / "store-two", "two", false)}),
        repository(root / "withsub", {worktree(root / "withsub", "main", true)}),
        // Git names the submodule's Git folder as its main worktree; the real folder stands in for it.
        repository(root / "withsub/sub",
                   {worktree(root / "withsub/sub", "main", true, GitWorkingState::dirty())}),
    };
    expected.failures = {{FileURL::directory((root / "broken").string()), Kind::gitFailed,
                          repositorySkipped + "fatal: not a git repository: /nonexistent"}};
    EXPECT_EQ(result, expected);
    // The count grows by one for each of the six repositories; the broken folder doesn't move it.
    EXPECT_EQ(progress, (std::vector<std::size_t>{1, 2, 3, 4, 5, 6}));

    // One identity per candidate (from the worktree list for alpha, inner and withsub, whose
    // .git is their own folder), one list for each other repository, one state per present
    // worktree; configuration files that name no filter need no Git to read them. All hardened.
    std::istringstream calls(gittest::readFile(log));
    std::string call;
    int count = 0;
    while (std::getline(calls, call)) {
        ++count;
        EXPECT_TRUE(call.starts_with("-c core.fsmonitor=false -c core.hooksPath=/dev/null -c "
                                     "safe.bareRepository=explicit --no-optional-locks "))
            << call;
    }
    // Nine candidates need an identity: three get it from their worktree list and six from a call
    // of their own. Lists follow for beta, store.git and the submodule, then eight states, none
    // for the missing alpha-gone: 20 calls in all.
    EXPECT_EQ(count, (3 + 6) + 3 + 8);
}

TEST_F(GitRepositoryDiscovererTest, AChosenRepositoryIsItsOwnFirstCandidateAndOnlyItsInsideWorktreesCount)
{
    auto alpha = at("alpha");
    git_.makeRepository(alpha);
    git_(alpha, {"worktree", "add", "-q", "-b", "inside", (alpha / "trees/inside").string()});
    // This one belongs to alpha but lies next to the chosen folder, so it must not show up in the
    // result.
    git_(alpha, {"worktree", "add", "-q", "-b", "beside", at("beside").string()});

    auto result = discoverer().discover(FileURL::directory(alpha.string()));
    ASSERT_EQ(result.failures, std::vector<GitDiscoveryFailure>{});
    // trees/inside shows up as an untracked folder of the main worktree.
    EXPECT_EQ(result.repositories,
              (std::vector<RepositoryRecord>{repository(
                  alpha, {worktree(alpha, "main", true, GitWorkingState::dirty()),
                          worktree(alpha / "trees/inside", "inside", false)})}));
}

TEST_F(GitRepositoryDiscovererTest, ARepositoryWithNoWorktreeInsideIsLeftOutSilently)
{
    auto alpha = at("alpha");
    git_.makeRepository(alpha);
    git_(alpha, {"worktree", "add", "-q", "-b", "moved", at("elsewhere/moved").string()});
    // Moved by hand: Git still lists it at its old place, outside the chosen folder.
    fs::create_directories(at("root"));
    // The moved folder still leads Git to alpha, so it is a valid candidate. But the list names
    // only alpha and elsewhere/moved, both outside root, so no worktree is left to report and the
    // repository is dropped without a failure.
    fs::rename(at("elsewhere/moved"), at("root/moved"));

    auto result = discoverer().discover(FileURL::directory(at("root").string()));
    EXPECT_EQ(result, GitDiscoveryResult{});
}

TEST_F(GitRepositoryDiscovererTest, PathsComeBackIntactOrAsTheirFailure)
{
    auto root = at("root");
    // Names that are easy to damage: a space, a dash that could pass for an option, accents stored
    // as separate combining characters that must not be composed, and a first character outside
    // ASCII.
    const std::vector<std::string> intact{"with space", "-leading dash", "nfd-e\xcc\x81t\xcc\x81", "\xe2\x80\x94 dash"};
    for (const auto& name : intact) git_.makeRepository(root / name);
    // Git prints one path per line here, so a line feed within the name makes the answer ambiguous
    // and the folder has to fail instead of coming back under a shortened path.
    git_.makeRepository(root / "line\nfeed");
    // The byte 0xff can't occur in UTF-8, so Git's answer for this folder can't be read as text.
    git_.makeRepository(root / "bad-\xff");

    auto result = discoverer().discover(FileURL::directory(root.string()));
    std::vector<RepositoryRecord> expected;
    for (const auto& name : intact) expected.push_back(repository(root / name, {worktree(root / name, "main", true)}));
    // Strings compare as unsigned bytes, so the name that begins with the dash character 0xe2
    // sorts after \"with space\", and \"-leading dash\" comes first.
    std::sort(expected.begin(), expected.end(), [](auto& a, auto& b) { return a.root.path() < b.root.path(); });
    EXPECT_EQ(result.repositories, expected);
    EXPECT_EQ(result.failures,
              (std::vector<GitDiscoveryFailure>{
                  {FileURL::directory((root / "bad-\xff").string()), Kind::gitFailed,
                   repositorySkipped + "Git returned output Korvane couldn\u2019t read as text (`git rev-parse "
                                       "--git-common-dir --show-toplevel`)."},
                  {FileURL::directory((root / "line\nfeed").string()), Kind::gitFailed,
                   repositorySkipped + "Git didn\u2019t report a repository for this folder."}}));
}

TEST_F(GitRepositoryDiscovererTest, TheSkipListKeepsTheWalkOutOfTheTrash)
{
    git_.makeRepository(home() / "project");
    git_.makeRepository(home() / ".local/share/Trash/files/thrown-away");
    auto result = discoverer().discover(FileURL::directory(home().string()));
    // Stops the test on any other count, because the next line reads the first element.
    ASSERT_EQ(result.repositories.size(), 1u);
    EXPECT_EQ(result.repositories[0].root.path(), (home() / "project").string());
}

TEST_F(GitRepositoryDiscovererTest, AFolderThatCannotBeReadIsAFailureAndTheWalkGoesOn)
{
    // Permissions do not bind root: as root, the test runs as another user.
    KORVANE_AS_ANOTHER_USER();
    auto root = at("root");
    git_.makeRepository(root / "readable");
    fs::create_directories(root / "locked/inside");
    fs::permissions(root / "locked", fs::perms::none);
    auto result = discoverer().discover(FileURL::directory(root.string()));
    // Restored before the checks, so that the temporary folder can be emptied again whatever they
    // find.
    fs::permissions(root / "locked", fs::perms::owner_all);
    EXPECT_EQ(result.repositories.size(), 1u);
    EXPECT_EQ(result.failures, (std::vector<GitDiscoveryFailure>{
                                   {FileURL::directory((root / "locked").string()), Kind::permissionDenied,
                                    "Korvane doesn\u2019t have permission to read this folder, so it was skipped."}}));
}

TEST_F(GitRepositoryDiscovererTest, FilterDriversAreReadOncePerRepositoryAndTooManyLeaveTheStateUnknown)
{
    auto root = at("root");
    git_.makeRepository(root / "plain");
    // A named filter makes a configuration read necessary. The three worktrees share this
    // configuration, so one read has to serve them all.
    git_(root / "plain", {"config", "filter.lfs.clean", "git-lfs clean -- %f"});
    git_(root / "plain", {"worktree", "add", "-q", "-b", "w1", (root / "plain-w1").string()});
    git_(root / "plain", {"worktree", "add", "-q", "-b", "w2", (root / "plain-w2").string()});
    git_.makeRepository(root / "conditional");
    git_(root / "conditional", {"worktree", "add", "-q", "-b", "c1", (root / "conditional-c1").string()});
    // With a condition on the branch, each worktree may see a different configuration, so one read
    // per repository is not enough here. The included file is never created; the condition alone
    // makes the difference, and Git passes over a missing include.
    git_(root / "conditional", {"config", "includeIf.onbranch:c1.path", "../../c1.inc"});
    git_.makeRepository(root / "crowded");
    auto marker = at("marker");
    std::string config = gittest::readFile(root / "crowded/.git/config");
    // The loop includes its upper bound and so writes one driver more than the limit allows.
    // Writing the text in one go also saves a Git call for each driver.
    for (std::size_t i = 0; i <= GitCommandRunner::maxNeutralizedDrivers; ++i)
        config += "[filter \"d" + std::to_string(i) + "\"]\n\tclean = touch '" + marker.string() + "'\n";
    gittest::writeFile(root / "crowded/.git/config", config);
    // Assigns the first driver to every file, so a status call that had to compare contents could
    // run its command and create the marker.
    gittest::writeFile(root / "crowded/.gitattributes", "* filter=d0\n");

    auto log = at("git.log");
    // One write per call: the discovery runs several at once.
    auto logging = gittest::writeScript(at("bin/git"), "line=$(printf '%s ' \"$@\")\necho \"$line\" >> '" +
                                                           log.string() + "'\nexec /usr/bin/git \"$@\"");
    auto result = discoverer(GitCommandRunner(logging)).discover(FileURL::directory(root.string()));

    GitDiscoveryResult expected;
    expected.repositories = {
        repository(root / "conditional",
                   {worktree(root / "conditional", "main", true), worktree(root / "conditional-c1", "c1", false)}),
        repository(root / "crowded", {worktree(root / "crowded", "main", true,
                                               GitWorkingState::unknown(GitEngineError::tooManyFilterDrivers().description()))}),
        repository(root / "plain", {worktree(root / "plain", "main", true), worktree(root / "plain-w1", "w1", false),
                                    worktree(root / "plain-w2", "w2", false)}),
    };
    EXPECT_EQ(result, expected);
    // The unknown state alone wouldn't show that no driver ran; the absent marker does.
    EXPECT_FALSE(fs::exists(marker));

    // One read for each repository, and one for each worktree where includes hang on conditions.
    std::istringstream calls(gittest::readFile(log));
    std::string call;
    int configurationReads = 0, statuses = 0;
    while (std::getline(calls, call)) {
        configurationReads += call.find(" config ") != std::string::npos;
        statuses += call.find(" status ") != std::string::npos;
    }
    // In the order of the sum: one read for plain, two for conditional with its two worktrees, one
    // for crowded.
    EXPECT_EQ(configurationReads, 1 + 2 + 1);
    // Two states for conditional and three for plain. Crowded gets none: the number of its drivers
    // rules out the status call.
    EXPECT_EQ(statuses, 2 + 3);
    // Every candidate Git confirmed as the top of its working tree.
    EXPECT_EQ(result.confirmedTopLevels.size(), 6u);
}

TEST_F(GitRepositoryDiscovererTest, RepositoriesWithTheirOwnGitFolderAreIdentifiedByTheirWorktreeList)
{
    auto root = at("root");
    git_.makeRepository(root / "topic");
    git_(root / "topic", {"switch", "-q", "-c", "feature/x"});
    gittest::writeFile(root / "topic/new.txt", "untracked\n");
    git_.makeRepository(root / "staged");
    gittest::writeFile(root / "staged/README.md", "staged change\n");
    git_(root / "staged", {"add", "README.md"});
    git_.makeRepository(root / "detached");
    git_(root / "detached", {"switch", "-q", "--detach"});
    git_.makeRepository(root / "named");
    // A branch may really have this name. It must come back as \"(detached)\", while the detached
    // repository above is reported as \"HEAD\".
    git_(root / "named", {"switch", "-q", "-c", "(detached)"});
    git_.makeRepository(root / "outside");
    git_(root / "outside", {"update-ref", "refs/other/x", "HEAD"});
    // HEAD now points to a ref outside refs/heads, so there is no branch to name and \"HEAD\" is
    // expected, as for a detached one.
    git_(root / "outside", {"symbolic-ref", "HEAD", "refs/other/x"});
    fs::create_directories(root / "unborn");
    // Without a commit the branch exists only as the target of HEAD, and still its name and a
    // clean state are expected.
    git_(root / "unborn", {"init", "-q"});

    auto log = at("git.log");
    // Each argument is followed by a space, so the searches below can look for whole words such as
    // \" rev-parse \". The exec hands output and exit status of the real Git through unchanged.
    auto logging = gittest::writeScript(at("bin/git"), "line=$(printf '%s ' \"$@\")\necho \"$line\" >> '" +
                                                           log.string() + "'\nexec /usr/bin/git \"$@\"");
    auto result = discoverer(GitCommandRunner(logging)).discover(FileURL::directory(root.string()));
    // As the worktree list gives them.
    GitDiscoveryResult expected;
    expected.repositories = {
        repository(root / "detached", {worktree(root / "detached", "HEAD", true)}),
        repository(root / "named", {worktree(root / "named", "(detached)", true)}),
        repository(root / "outside", {worktree(root / "outside", "HEAD", true)}),
        repository(root / "staged", {worktree(root / "staged", "main", true, GitWorkingState::dirty())}),
        repository(root / "topic", {worktree(root / "topic", "feature/x", true, GitWorkingState::dirty())}),
        repository(root / "unborn", {worktree(root / "unborn", "main", true)}),
    };
    EXPECT_EQ(result, expected);

    std::istringstream calls(gittest::readFile(log));
    std::string call;
    int lists = 0, identities = 0;
    while (std::getline(calls, call)) {
        lists += call.find(" worktree list ") != std::string::npos;
        identities += call.find(" rev-parse ") != std::string::npos;
    }
    // One list for each of the six repositories and no identity call: the list alone told that the
    // folder is the main worktree.
    EXPECT_EQ(lists, 6);
    EXPECT_EQ(identities, 0);

    // Where the list cannot vouch for the folder, Git is asked for the identity as before.
    git_(root / "topic", {"config", "core.worktree", (root / "topic").string()});
    // The script appends to its log, so the first run's calls would be counted again if the file
    // stayed.
    fs::remove(log);
    // The setting names the folder the repository is in anyway, so the result must not change,
    // only the way the identity is found.
    EXPECT_EQ(discoverer(GitCommandRunner(logging)).discover(FileURL::directory(root.string())), expected);
    // A new stream is needed as well as new text: the loop above left the old one at its end,
    // where further reads fail.
    calls = std::istringstream(gittest::readFile(log));
    identities = 0;
    while (std::getline(calls, call)) identities += call.find(" rev-parse ") != std::string::npos;
    EXPECT_EQ(identities, 1) << "a configuration that sets a work tree";
}

TEST_F(GitRepositoryDiscovererTest, FoldersThatVanishDuringTheWalkAreNoFailure)
{
    auto root = at("root");
    git_.makeRepository(root / "kept");
    fs::create_directories(root / "gone/inside");
    fs::create_directories(root / "swapped/inside");
    // The walk asks before each entry it visits: the first time, after the root was listed,
    // one folder goes away and another turns into a file.
    bool changed = false;
    // The cancellation question doubles as a hook into the running walk. It answers false each
    // time, so nothing is cancelled, and the flag keeps the folders from being changed more than
    // once.
    auto result = discoverer().discover(FileURL::directory(root.string()), [&] {
        if (!changed) {
            changed = true;
            fs::remove_all(root / "gone");
            fs::remove_all(root / "swapped");
            gittest::writeFile(root / "swapped", "now a file");
        }
        return false;
    });
    EXPECT_EQ(result.repositories.size(), 1u);
    // The message is built only when the expectation fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(result.failures.empty()) << result.failures.front().message;
}

TEST_F(GitRepositoryDiscovererTest, AnUnreadableRootIsAnError)
{
    gittest::writeFile(at("file"), "x");
    for (const auto& path : {at("absent"), at("file")}) {
        auto folder = FileURL::directory(path.string());
        // Caught by hand because the error's value is compared too, including the folder it names;
        // reaching the line after the call means that nothing was thrown.
        try {
            discoverer().discover(folder);
            ADD_FAILURE() << path;
        } catch (const GitEngineError& error) {
            EXPECT_EQ(error, GitEngineError::unreadableRoot(folder));
        }
    }
}

TEST_F(GitRepositoryDiscovererTest, CancellationAtAnyCheckpointStopsWithoutAResult)
{
    auto root = at("root");
    git_.makeRepository(root / "a");
    git_.makeRepository(root / "b");
    git_(root / "a", {"worktree", "add", "-q", "-b", "w", (root / "a-w").string()});

    // A running Git is asked too, as often as it takes to answer, so one run may ask fewer times
    // than another: the test answers true from its stopAt-th question on, and a run that asked
    // that often must have stopped.
    int checks = 0;
    // The counter goes up from zero, so the answer is never true: this run completes and measures
    // how many questions a scan asks.
    discoverer().discover(FileURL::directory(root.string()), [&] { return ++checks < 0; });
    ASSERT_GT(checks, 5);
    // Each round repeats the whole scan and stops it one question later, so every checkpoint
    // counted above gets its turn.
    for (int stopAt = 1; stopAt <= checks; ++stopAt) {
        int asked = 0;
        try {
            discoverer().discover(FileURL::directory(root.string()), [&] { return ++asked >= stopAt; });
            // Reached only if the scan returned normally, which is right only when it asked fewer
            // than stopAt questions. With stopAt 3, a run that asked three times must have thrown
            // instead.
            EXPECT_LT(asked, stopAt) << "answered cancelled at question " << stopAt << " and went on";
        } catch (const records::CancellationError&) {
            EXPECT_GE(asked, stopAt);
        }
    }
}

// A git that answers `status` with far more than any working state needs gets that worktree's
// state unknown, with the reason; what is read of it stays bounded, and the other repository is
// read as usual.
TEST_F(GitRepositoryDiscovererTest, AGitThatFloodsItsAnswerLeavesThatStateUnknown)
{
    auto root = at("root");
    git_.makeRepository(root / "flooded");
    git_.makeRepository(root / "quiet");
    // Each worktree's status runs in its own folder, so the script can tell them apart by $PWD:
    // only flooded gets 200,000,000 zero bytes, and all other calls reach the real Git.
    auto fake = gittest::writeScript(at("bin/git"), "case \" $* \" in *\" status \"*)\n"
                                                    "  case \"$PWD\" in */flooded) exec head -c 200000000 /dev/zero;; esac;;\n"
                                                    "esac\nexec /usr/bin/git \"$@\"");

    auto result = discoverer(GitCommandRunner(fake)).discover(FileURL::directory(root.string()));

    GitDiscoveryResult expected;
    expected.repositories = {
        repository(root / "flooded",
                   {worktree(root / "flooded", "main", true,
                             GitWorkingState::unknown(GitEngineError::outputTooLarge(
                                 "git status --porcelain=v1 -z --untracked-files=normal").description()))}),
        repository(root / "quiet", {worktree(root / "quiet", "main", true)}),
    };
    EXPECT_EQ(result, expected);
}

// Cancelling a scan ends the Git processes running for it at once, not when Git's own time limit
// (20 s) would: a git that never answers (it waits on a FIFO nobody writes) is gone, and the
// discovery has stopped, well before that limit.
TEST_F(GitRepositoryDiscovererTest, CancellingEndsTheRunningGitProcesses)
{
    auto root = at("root");
    git_.makeRepository(root / "a");
    git_.makeRepository(root / "b");
    auto fifo = at("never");
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    auto pids = at("pids");
    // The shell writes down its process number and then becomes cat through exec, which keeps that
    // number. So the file names the very process that hangs on the FIFO.
    auto fake = gittest::writeScript(
        at("bin/git"), "case \" $* \" in *\" status \"*) echo $$ >> '" + pids.string() + "'; exec cat '" +
                           fifo.string() + "';; esac\nexec /usr/bin/git \"$@\"");

    // Atomic because this thread sets it while the scan on the other thread reads it.
    std::atomic<bool> cancelled = false;
    auto discovery = std::async(std::launch::async, [&] {
        discoverer(GitCommandRunner(fake)).discover(FileURL::directory(root.string()), [&] { return cancelled.load(); });
    });
    const auto started = [&] { return !gittest::readFile(pids).empty(); };
    // Waits up to 30 seconds in steps of 10 ms for a status call to begin. Cancelling earlier
    // could stop the scan before any Git process hangs, and the test would prove nothing.
    for (int i = 0; i < 3000 && !started(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(started());
    pid_t git = 0;
    // Reads the first number only; with two repositories a second one may follow it.
    std::istringstream(gittest::readFile(pids)) >> git;
    ASSERT_GT(git, 0);

    cancelled = true;
    // Ten seconds is half of Git's own limit, so a scan that ends within them wasn't ended by that
    // limit.
    const bool ended = discovery.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Opening the FIFO for writing wakes the waiting cat, and closing it gives cat the end of its
    // input. Otherwise get() below would go on waiting for the scan.
    if (!ended) {
        // Let the fake git go so the test can finish.
        int writer = ::open(fifo.c_str(), O_WRONLY | O_CLOEXEC);
        if (writer >= 0) ::close(writer);
    }
    EXPECT_TRUE(ended) << "the discovery went on after it was cancelled";
    // The scan's exception was stored in the future and is thrown again here, on the test's
    // thread.
    EXPECT_THROW(discovery.get(), records::CancellationError);
    // Signal 0 sends nothing and only asks whether the process exists. An ended process that
    // nobody has waited for still counts as existing, so it must have been collected too.
    EXPECT_NE(::kill(git, 0), 0) << "the git it ran is still there";
}

TEST_F(GitRepositoryDiscovererTest, MergedBranchesLeaveOutTheBaseAndUnmergedOnes)
{
    auto repo = at("repo");
    git_.makeRepository(repo);
    git_(repo, {"branch", "a"});
    git_(repo, {"branch", "b"});
    git_(repo, {"checkout", "-q", "-b", "c"});
    git_(repo, {"commit", "-q", "--allow-empty", "-m", "ahead"});
    git_(repo, {"checkout", "-q", "main"});

    auto folder = FileURL::directory(repo.string());
    EXPECT_EQ(discoverer().mergedBranchNames(folder, "main"), (std::vector<std::string>{"a", "b"}));
    // Seen from c, which is one commit ahead, main is merged like a and b. It is also checked out,
    // and must still come back as the bare name without Git's marker for the current branch.
    EXPECT_EQ(discoverer().mergedBranchNames(folder, "c"), (std::vector<std::string>{"a", "b", "main"}));
    try {
        // A base that doesn't exist must be an error, since an empty list would read as \"nothing
        // is merged\".
        discoverer().mergedBranchNames(folder, "trunk");
        ADD_FAILURE() << "no error for a missing base";
    } catch (const GitEngineError& error) {
        EXPECT_EQ(error.kind(), GitEngineError::Case::commandFailed);
        EXPECT_FALSE(error.description().empty());
    }
}

// The repository's own refs and configuration must not change what "merged into main" means
// or how the answer is laid out.
TEST_F(GitRepositoryDiscovererTest, MergedBranchesAnswerForTheBranchItselfOnePerLine)
{
    auto repo = at("repo");
    git_.makeRepository(repo);
    git_(repo, {"branch", "a"});
    git_(repo, {"checkout", "-q", "-b", "work"});
    git_(repo, {"commit", "-q", "--allow-empty", "-m", "unmerged"});
    git_(repo, {"checkout", "-q", "main"});
    // Git prefers a tag to a branch when a short name fits both. If the tag were taken as the
    // base, work would count as merged and join a in the answer.
    git_(repo, {"tag", "main", "work"});
    // This setting makes Git put several names on one line, which would break reading the answer
    // line by line.
    git_(repo, {"config", "column.ui", "always"});

    auto folder = FileURL::directory(repo.string());
    EXPECT_EQ(discoverer().mergedBranchNames(folder, "main"), (std::vector<std::string>{"a"}));

    git_(repo, {"tag", "-d", "main"});
    // Git looks for a short name directly in its own folder first, so this file would also turn
    // main into the tip of work. The tag is deleted before, so that each case is tested alone.
    gittest::writeFile(repo / ".git/main", git_(repo, {"rev-parse", "work"}));
    EXPECT_EQ(discoverer().mergedBranchNames(folder, "main"), (std::vector<std::string>{"a"}));
}

TEST_F(GitRepositoryDiscovererTest, MergedBranchLinesSplitAtEveryLineBreak)
{
    // Besides line feed and carriage return, the text uses vertical tab, form feed and, as octal
    // UTF-8 bytes, the breaks U+0085, U+2028 and U+2029.
    auto fake = gittest::writeScript(at("bin/fake-git"), "printf 'a\\r\\nb\\rc\\vd\\fe\\302\\205f\\342\\200\\250g\\342\\200\\251main\\n\\n h \\n'");
    auto names = discoverer(GitCommandRunner(fake)).mergedBranchNames(FileURL::directory(temp_.path().string()), "main");
    // The pair after a and the doubled line feed give no empty names, main is left out as the
    // base, and the spaces around h stay because names are not trimmed.
    EXPECT_EQ(names, (std::vector<std::string>{"a", "b", "c", "d", "e", "f", "g", " h "}));
}

TEST(CanonicalPathTest, ResolvesLinksInTheExistingPartAndKeepsTheMissingTail)
{
    gittest::TemporaryFolder temp;
    fs::create_directories(temp.path() / "real/folder");
    fs::create_directory_symlink(temp.path() / "real", temp.path() / "link");
    // Only real/folder exists. The link and the dots before it are resolved, while not/yet.txt is
    // kept as written although nothing is there.
    auto url = FileURL::path((temp.path() / "link/./folder/../folder/not/yet.txt").string());
    EXPECT_EQ(CanonicalPath::of(url).path(), (temp.path() / "real/folder/not/yet.txt").string());
    EXPECT_EQ(CanonicalPath::of(FileURL::directory("/")).path(), "/");
}

TEST(StableIDTest, IsTheFNVHashOfThePathText)
{
    EXPECT_EQ(StableID::make(""), "cbf29ce484222325");
    // Fixed text instead of a computed value: every record identifier is built this way, so a
    // change of hash or of hex format shows up here.
    EXPECT_EQ(StableID::make("a"), "af63dc4c8601ec8c");
    EXPECT_EQ(StableID::make("/Users/me/code/app"), records::stableIdentifier("/Users/me/code/app"));
}

} // namespace
} // namespace korvane::git
