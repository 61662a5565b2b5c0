/*
 * Checks how Git's answers about tracked files, ignored names and working trees are read, and that
 * an unusable answer raises GitEngineError instead of passing as a result. The tests build
 * repositories in a temporary tree and ask the provider, which runs either real Git or a small
 * shell script with a fixed output and exit status. The parsing tests feed text straight to the
 * static functions. The last group hands the provider and a storage measurement to
 * GeneratedDataClassifier, which follows Git's answers up to the exclusion a folder gets.
 */
#include "korvane/scanner/GitCLITrackingProvider.hpp"

#include "korvane/git/GitEngineError.hpp"
#include "korvane/safety/GeneratedDataClassifier.hpp"
#include "korvane/storage/StorageMeasurer.hpp"
#include "korvane/testing/ScopedEnvironment.hpp"
#include "korvane/testing/TemporaryTree.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <optional>

namespace {

using korvane::git::GitCommandRunner;
using korvane::git::GitEngineError;
using korvane::records::GeneratedItemExclusion;
using korvane::safety::WorkingTreeLocation;
using korvane::scanner::GitCLITrackingProvider;
using korvane::testing::ScopedEnvironment;
using korvane::testing::TemporaryTree;
using Code = GeneratedItemExclusion::Code;

// The same visible name in two encodings: the accented letter as one code point (bytes C3 A9), and
// below as a plain e followed by a combining accent (65 CC 81). The two strings compare unequal,
// which the normalization tests rely on.
const std::string cafeNFC = "caf\xC3\xA9";
const std::string cafeNFD = "cafe\xCC\x81";

// Git reads no configuration of the machine's user while these tests run.
class ProviderTest : public ::testing::Test {
protected:

    // A stand-in git that prints fixed answers, for what real Git never prints.
    GitCLITrackingProvider scripted(const std::string& body)
    {
        // The counter is raised here and reused in the next line, so both name the same file, and
        // two scripts of one test get separate names (fake-git-1, fake-git-2).
        const std::string script = tree.path("fake-git-" + std::to_string(++scripts));
        tree.file("fake-git-" + std::to_string(scripts), "#!/bin/sh\n" + body + "\n");
        // Sets the execute bit, without which the script couldn't be started as a program.
        chmod(script.c_str(), 0755);
        return GitCLITrackingProvider(GitCommandRunner(script));
    }

    // Returns the text of the GitEngineError that the call raises and checks its kind. Another
    // exception type isn't caught and fails the test; a call that succeeds gives "no error", which
    // matches none of the expected texts.
    std::string message(const std::function<void()>& call)
    {
        try {
            call();
        } catch (const GitEngineError& error) {
            EXPECT_EQ(error.kind(), GitEngineError::Case::commandFailed);
            return error.what();
        }
        return "no error";
    }

    // Declared first because the two members below take paths from it in their initializers.
    // Members are destroyed in reverse order, so the tree outlives both environment changes.
    TemporaryTree tree;
    ScopedEnvironment home{"HOME", tree.path("home")};
    ScopedEnvironment config{"XDG_CONFIG_HOME", tree.path("home/.config")};
    GitCLITrackingProvider git;
    int scripts = 0;
};

TEST_F(ProviderTest, WorkingTreeLocationComparesResolvedPaths)
{
    tree.repository("repo");
    tree.folder("repo/src/deep");
    tree.symlink(tree.path("repo"), "alias");
    tree.folder("plain/sub");
    EXPECT_EQ(git.workingTreeLocation(tree.url("repo")), WorkingTreeLocation::topLevel);
    // The URL names the link while Git prints the resolved folder; compared as plain strings the
    // two would differ.
    EXPECT_EQ(git.workingTreeLocation(tree.url("alias")), WorkingTreeLocation::topLevel);
    EXPECT_EQ(git.workingTreeLocation(tree.url("repo/src/deep")), WorkingTreeLocation::insideWorkingTree);
    EXPECT_EQ(git.workingTreeLocation(tree.url("plain/sub")), WorkingTreeLocation::notInRepository);
}

TEST_F(ProviderTest, ARepositoryGitCannotReadIsNamedNotHidden)
{
    // An empty .git folder is no repository Git accepts. The error must name that folder even when
    // the question was about a subfolder, instead of the answer being notInRepository.
    tree.folder("broken/.git");
    tree.folder("broken/inner");
    // The marker is found whatever its case, and the message keeps the spelling on disk.
    tree.folder("upper/.GIT");
    EXPECT_EQ(message([&] { git.workingTreeLocation(tree.url("broken/inner")); }),
              "Git couldn't read the repository at " + tree.path("broken/.git") + ".");
    EXPECT_EQ(message([&] { git.workingTreeLocation(tree.url("upper")); }),
              "Git couldn't read the repository at " + tree.path("upper/.GIT") + ".");
}

TEST_F(ProviderTest, UnusableAnswersOfRevParseFail)
{
    tree.folder("f");
    // Two lines, the folder and an empty one, are refused although the first alone would do, as
    // the last check of this test shows with the same path and a single newline.
    EXPECT_EQ(message([&] { scripted("printf '%s\\n\\n' \"$PWD\"").workingTreeLocation(tree.url("f")); }),
              "Git reported a repository location Korvane couldn\u2019t resolve.");
    EXPECT_EQ(message([&] { scripted("exit 0").workingTreeLocation(tree.url("f")); }),
              "Git reported a repository location Korvane couldn\u2019t resolve.");
    // A failing status without error text gets a fixed sentence. With error text, as in the next
    // check, Git's own words are passed on with the spaces around them trimmed.
    EXPECT_EQ(message([&] { scripted("exit 3").workingTreeLocation(tree.url("f")); }),
              "Git couldn't locate this folder's repository.");
    EXPECT_EQ(message([&] { scripted("echo '  fatal: odd  ' >&2; exit 128").workingTreeLocation(tree.url("f")); }),
              "fatal: odd");
    EXPECT_EQ(scripted("printf '%s\\n' \"$PWD\"").workingTreeLocation(tree.url("f")), WorkingTreeLocation::topLevel);
}

TEST_F(ProviderTest, TrackedCountsMatchNamesLiterallyAndWithoutCase)
{
    tree.repository("repo");
    tree.file("repo/dist/a.js", "a");
    tree.file("repo/dist/sub/b.js", "b");
    tree.file("repo/out", "a file named like the entry");
    tree.file("repo/[x]/c", "c");
    tree.file("repo/x/d", "d");
    tree.file("repo/untracked/e", "e");
    tree.commitAll("repo");
    tree.file("repo/untracked/e2", "not added");
    // An asked name has a key in the result even when its count is 0. "[x]" is also a glob for x,
    // so read as a pattern it would match x/d. "untracked" counts 1, because e was committed and
    // e2 was written later.
    auto counts = git.trackedFileCounts(tree.url("repo"), {"dist", "out", "[x]", "untracked", "missing"});
    EXPECT_EQ(counts, (std::map<std::string, std::int64_t>{{"dist", 2}, {"out", 1}, {"[x]", 1}, {"untracked", 1}, {"missing", 0}}));
}

TEST_F(ProviderTest, CaseTwinsAreEachCountedForTheirOwnFiles)
{
    tree.repository("repo");
    tree.file("repo/Build/one", "1");
    tree.file("repo/build/two", "2");
    tree.file("repo/build/three", "3");
    tree.commitAll("repo");
    // With one spelling asked, the files of Build and build add up to 1 + 2 = 3. Asked together,
    // each name keeps its own files.
    EXPECT_EQ(git.trackedFileCounts(tree.url("repo"), {"build"}), (std::map<std::string, std::int64_t>{{"build", 3}}))
        << "a name asked alone gets every spelling's files";
    EXPECT_EQ(git.trackedFileCounts(tree.url("repo"), {"Build", "build"}),
              (std::map<std::string, std::int64_t>{{"Build", 1}, {"build", 2}}));

    // The length is given because the text holds NUL separators, at which the plain constructor
    // would stop: 3 records of 7 characters and a NUL make 24 bytes.
    const std::string output = std::string("BUILD/x\0build/y\0Build/z\0", 24);
    // BUILD/x matches neither asked name exactly, so it counts for both: build gets x and y, Build
    // gets x and z. Asking for build twice doesn't double its count.
    EXPECT_EQ(GitCLITrackingProvider::trackedFileCounts(output, {"build", "Build", "build"}),
              (std::map<std::string, std::int64_t>{{"build", 2}, {"Build", 2}}))
        << "a spelling asked for no one counts for every name equal in lower case";
}

TEST_F(ProviderTest, IgnoredNamesComeBackAsAsked)
{
    tree.repository("repo");
    tree.file("repo/.gitignore", "dist/\ncoverage\n" + cafeNFD + "/\nspace name\n");
    for (auto name : {"dist", "coverage", "out", "space name"}) tree.folder("repo/" + std::string(name));
    tree.folder("repo/" + cafeNFD);
    // The names include a space and a non-ASCII spelling, which Git may print in quotes; the
    // result must hold the same bytes that were asked.
    auto ignored = git.ignoredEntryNames(tree.url("repo"), {"dist", "out", cafeNFD, "space name", "coverage"});
    EXPECT_EQ(ignored, (std::set<std::string>{"dist", cafeNFD, "space name", "coverage"}));
    EXPECT_TRUE(git.ignoredEntryNames(tree.url("repo"), {"out"}).empty()) << "status 1: nothing ignored";
}

// Holds the combined listing to the two separate calls: the counts must be equal, and its ignored
// names plus the answer for its undecided names must equal the answer for the whole list.
TEST_F(ProviderTest, OneListingAnswersAsTheTwoQuestionsDo)
{
    tree.repository("repo");
    // A pattern ending in a slash matches folders only, so the symbolic link "linked" isn't
    // ignored by linked/. The line starting with ! takes kept/a back, which leaves one ignored and
    // one ordinary file in kept.
    tree.file("repo/.gitignore", "dist/\nnode_modules/\ncoverage\nempty/\nlinked/\nspace name\nkept/*\n!kept/a\nnm\n" +
                                     cafeNFD + "/\nbuild/\n");
    tree.file("repo/Build/one", "tracked in capitals");
    tree.file("repo/out/tracked.txt", "tracked");
    tree.file("repo/nm/tracked.js", "tracked below an ignored name");
    tree.commitAll("repo");
    // git add leaves out ignored paths, so -f is needed to get a tracked file below an ignored
    // name.
    ASSERT_EQ(tree.git("repo", {"add", "-f", "nm/tracked.js"}), 0);
    ASSERT_EQ(tree.git("repo", {"commit", "-q", "-m", "forced"}), 0);
    tree.file("repo/build/two", "untracked twin of a tracked folder");
    tree.file("repo/dist/a.js", "ignored");
    tree.file("repo/node_modules/x/i.js", "ignored");
    tree.folder("repo/empty");
    tree.folder("repo/bare");
    tree.file("repo/kept/a", "re-included");
    tree.file("repo/kept/b", "ignored");
    tree.file("repo/space name/x", "ignored");
    tree.file("repo/" + cafeNFD + "/x", "ignored");
    tree.file("repo/untracked/x", "not ignored");
    tree.symlink(tree.path("repo/dist"), "linked");
    // Git doesn't list named pipes among untracked or ignored files. The listing therefore says
    // nothing about these two names, one matched by a pattern and one not.
    ASSERT_EQ(mkfifo(tree.path("repo/coverage").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(tree.path("repo/fifo").c_str(), 0600), 0);
    // The link is the repository's entry "linked", not the tree's.
    std::rename(tree.path("linked").c_str(), tree.path("repo/linked").c_str());

    const std::vector<std::string> names{"dist", "node_modules", "coverage", "fifo", "empty", "bare", "linked", "kept",
                                         "space name", cafeNFD, "nm", "out", "build", "Build", "untracked", "missing"};
    // core.ignoreCase decides whether the pattern build/ also covers Build, so both settings are
    // compared. The setting stays in the repository after the loop, so the last check of the test
    // runs with "true".
    for (const char* ignoreCase : {"false", "true"}) {
        ASSERT_EQ(tree.git("repo", {"config", "core.ignoreCase", ignoreCase}), 0);
        for (const auto& asked : {names, std::vector<std::string>{"build", "dist", "fifo"}}) {
            auto listed = git.trackedAndIgnoredEntryNames(tree.url("repo"), asked);
            EXPECT_EQ(listed.counts, git.trackedFileCounts(tree.url("repo"), asked)) << ignoreCase;
            auto ignored = listed.ignored;
            if (!listed.undecided.empty()) ignored.merge(git.ignoredEntryNames(tree.url("repo"), listed.undecided));
            EXPECT_EQ(ignored, git.ignoredEntryNames(tree.url("repo"), asked)) << "core.ignoreCase " << ignoreCase;
        }
    }
    auto listed = git.trackedAndIgnoredEntryNames(tree.url("repo"), names);
    // These are vectors, so the undecided names must also come in the order in which they were
    // asked.
    EXPECT_EQ(listed.undecided, (std::vector<std::string>{"coverage", "fifo", "build", "missing"}))
        << "only special files, other spellings and absent entries are left to check-ignore";
}

TEST_F(ProviderTest, NoNamesRunNoGit)
{
    // A runner without a Git path can't run anything. The two empty answers thus show that an
    // empty list returns before Git is needed, and the call with one name throws.
    GitCLITrackingProvider noGit{GitCommandRunner(std::optional<std::string>())};
    EXPECT_TRUE(noGit.trackedFileCounts(tree.url(), {}).empty());
    EXPECT_TRUE(noGit.ignoredEntryNames(tree.url(), {}).empty());
    EXPECT_THROW(noGit.trackedFileCounts(tree.url(), {"dist"}), GitEngineError);
}

TEST_F(ProviderTest, FailingOrStrayAnswersFailTheCall)
{
    tree.folder("f");
    EXPECT_EQ(message([&] { scripted("echo 'fatal: bad' >&2; exit 128").ignoredEntryNames(tree.url("f"), {"dist"}); }), "fatal: bad");
    // For ignored names status 2 is a failure, whereas 1 means that none is ignored. Listing
    // tracked files has no such meaning for 1, so the next check expects an error there.
    EXPECT_EQ(message([&] { scripted("exit 2").ignoredEntryNames(tree.url("f"), {"dist"}); }), "Git couldn\u2019t read the ignore rules.");
    EXPECT_EQ(message([&] { scripted("exit 1").trackedFileCounts(tree.url("f"), {"dist"}); }), "Git couldn\u2019t list the tracked files.");
    // An answer naming src, which wasn't asked about, fails the call; the stray name isn't just
    // dropped.
    EXPECT_EQ(message([&] { scripted("echo src").ignoredEntryNames(tree.url("f"), {"dist"}); }),
              "Git reported an ignore result Korvane didn\u2019t ask for.");
    EXPECT_EQ(message([&] { scripted("echo '\"caf\\x\"'").ignoredEntryNames(tree.url("f"), {"dist"}); }),
              "Git printed a quoted path Korvane couldn\u2019t decode.");
}

// A Git that exits 0 with its listing cut, its separators dropped or changed, or nothing at all is
// not believed: the folder's state is unknown, never "all ignored", so a tracked folder is never
// offered. Real Git answers through a wrapper that garbles only the listings.
TEST_F(ProviderTest, ACutOrGarbledListingIsUnknownNeverIgnored)
{
    tree.repository("repo");
    tree.file("repo/.gitignore", "node_modules/\n");
    tree.file("repo/build/keep.txt", "tracked");
    tree.file("repo/dist/app.js", "tracked");
    tree.file("repo/dist/app.css", "tracked");
    tree.commitAll("repo");
    tree.file("repo/node_modules/x/index.js", "ignored");
    const std::vector<std::string> names{"build", "dist", "node_modules"};
    // Establishes the true counts first, so that the errors below come from the filters and not
    // from the repository.
    ASSERT_EQ(git.trackedFileCounts(tree.url("repo"), names),
              (std::map<std::string, std::int64_t>{{"build", 1}, {"dist", 2}, {"node_modules", 0}}));

    // The filters read the NUL-separated listing from standard input: "head -c 3" ends inside the
    // first record, "head -c -1" removes just the final byte, and the last one prints nothing. A
    // pipeline ends with the status of its last command, so the provider can't notice the damage
    // from the exit status.
    const std::vector<std::pair<std::string, std::string>> garbles{
        {"cut mid-record", "head -c 3"},
        {"cut before its last separator", "head -c -1"},
        {"separators dropped", "tr -d '\\000'"},
        {"separators turned into newlines", "tr '\\000' '\\n'"},
        {"empty", "cat >/dev/null"},
    };
    for (const auto& [name, filter] : garbles) {
        SCOPED_TRACE(name);
        // The spaces around $* let " ls-files " match as a whole word wherever it stands among the
        // arguments. Other commands go to real Git through exec, with output and status unchanged.
        auto lying = scripted("case \" $* \" in *\" ls-files \"*) /usr/bin/git \"$@\" | " + filter +
                              " ;; *) exec /usr/bin/git \"$@\" ;; esac");
        EXPECT_THROW(lying.trackedFileCounts(tree.url("repo"), names), GitEngineError);
        try {
            auto listed = lying.trackedAndIgnoredEntryNames(tree.url("repo"), names);
            // Reached when no exception came, which fails the test anyway; the loop adds which
            // tracked folder was taken for ignored. A count missing from the map reads as 0
            // through operator[], so it is caught too.
            for (const std::string tracked : {"build", "dist"})
                EXPECT_FALSE(listed.ignored.count(tracked) && listed.counts[tracked] == 0) << tracked << " offered";
            ADD_FAILURE() << "a garbled listing was believed";
        } catch (const GitEngineError&) {
        }

        // The same provider behind the classifier: with Git's state unknown, even node_modules,
        // which really is ignored, must carry an exclusion.
        korvane::safety::GeneratedDataClassifier classifier(tree.url("repo"), {},
                                                            std::make_shared<GitCLITrackingProvider>(lying));
        std::vector<korvane::records::FileURL> entries;
        for (const auto& entry : names) entries.push_back(tree.url("repo/" + entry));
        auto measurement = korvane::storage::StorageMeasurer().measure(tree.url("repo"));
        for (const auto& item : classifier.classify(entries, measurement.generatedAllocatedBytes,
                                                    measurement.nestedRepositoryNames, measurement.unreadableEntryNames))
            EXPECT_TRUE(item.exclusion.has_value()) << item.relativePath << " offered on a garbled answer";
    }
}

TEST(GitCLITrackingProviderParsing, QuotedLinesMatchAskedNamesInEitherNormalizationForm)
{
    // Octal 303 251 are the bytes C3 A9, so the line spells the composed form. Asked for the
    // decomposed name alone, the parser returns that name as it was asked.
    const std::string line = "\"caf\\303\\251\"\n";
    EXPECT_EQ(GitCLITrackingProvider::ignoredEntryNames(line, {"dist", cafeNFD}), std::set<std::string>{cafeNFD});
    EXPECT_EQ(GitCLITrackingProvider::ignoredEntryNames(line, {cafeNFC}), std::set<std::string>{cafeNFC});
    EXPECT_EQ(GitCLITrackingProvider::ignoredEntryNames(line, {cafeNFD, cafeNFC}), std::set<std::string>{cafeNFC})
        << "of two canonically equal folders, the one spelled exactly wins";
}

TEST(GitCLITrackingProviderParsing, UnquotesGitsCStyleQuoting)
{
    struct Case {
        std::string quoted;
        std::optional<std::string> plain;
    };
    // Quoted text needs both an opening and a closing quote, so a lone quote and an escaped last
    // quote give nullopt. An octal escape takes three digits up to 377: 400 would be 256, 38 has a
    // digit that isn't octal, and 3 is too short. 303 gives the byte C3, which starts a two-byte
    // UTF-8 character with nothing after it, and is refused too.
    const Case cases[]{
        {"\"caf\\303\\251\"", cafeNFC},
        {"\"a\\\"b\\\\c\"", "a\"b\\c"},
        {"\"\\a\\b\\f\\n\\r\\t\\v\"", "\a\b\f\n\r\t\v"},
        {"\"tab\\there\"", "tab\there"},
        {"\"\"", ""},
        {"\"", std::nullopt},
        {"plain", std::nullopt},
        {"\"end\\\"", std::nullopt},
        {"\"\\x41\"", std::nullopt},
        {"\"\\400\"", std::nullopt},
        {"\"\\38\"", std::nullopt},
        {"\"\\3\"", std::nullopt},
        {"\"\\303\"", std::nullopt},
    };
    for (const auto& c : cases) EXPECT_EQ(GitCLITrackingProvider::unquoted(c.quoted), c.plain) << c.quoted;
}

// The classifier over real repositories and the real provider.
class ClassifiedRepository : public ProviderTest {
protected:
    // Returns the exclusion by relative path. A name the classifier gives no item for is absent
    // from the map, while one mapped to nullopt is an eligible folder.
    std::map<std::string, std::optional<GeneratedItemExclusion>> classify(const std::string& project, const std::vector<std::string>& names,
                                                                          std::set<std::string> custom = {})
    {
        korvane::safety::GeneratedDataClassifier classifier(tree.url(project), custom,
                                                            std::make_shared<GitCLITrackingProvider>());
        std::vector<korvane::records::FileURL> entries;
        for (const auto& name : names) entries.push_back(tree.url(project + "/" + name));
        auto measurement = korvane::storage::StorageMeasurer().measure(tree.url(project));
        std::map<std::string, std::optional<GeneratedItemExclusion>> out;
        for (auto& item : classifier.classify(entries, measurement.generatedAllocatedBytes, measurement.nestedRepositoryNames,
                                              measurement.unreadableEntryNames))
            out[item.relativePath] = item.exclusion;
        return out;
    }
};

TEST_F(ClassifiedRepository, TopLevelFoldersAreConfirmedByGit)
{
    tree.repository("app");
    tree.file("app/package.json", "{}");
    tree.file("app/.gitignore", "dist/\nnode_modules/\n" + cafeNFD + "/\n");
    tree.file("app/build/keep.txt", "tracked");
    tree.commitAll("app");
    tree.file("app/dist/bundle.js", "x");
    tree.file("app/out/index.html", "x");
    tree.file("app/node_modules/left-pad/index.js", "x");
    tree.file("app/" + cafeNFD + "/cache", "x");

    auto items = classify("app", {"build", "dist", "node_modules", "out", "src", cafeNFD}, {cafeNFC});
    // Six names are asked and src yields no item. The count is checked before the lookups because
    // operator[] inserts a missing key with nullopt, which would look like an eligible folder.
    EXPECT_EQ(items.size(), 5u);
    EXPECT_EQ(items["dist"], std::nullopt);
    EXPECT_EQ(items["node_modules"], std::nullopt);
    EXPECT_EQ(items[cafeNFD], std::nullopt) << "a user's name matches the NFD folder, and Git's quoted answer matches it";
    EXPECT_EQ(items["build"], (GeneratedItemExclusion{Code::trackedByGit, "Contains 1 file tracked by Git."}));
    EXPECT_EQ(items["out"], (GeneratedItemExclusion{Code::notIgnoredByGit, "Not listed in .gitignore — it may contain source files."}));
}

TEST_F(ClassifiedRepository, SubprojectInsideALargerRepositoryCannotConfirmBuildOutput)
{
    tree.repository("mono");
    tree.file("mono/.gitignore", "dist/\nnode_modules/\n");
    tree.file("mono/packages/web/package.json", "{}");
    tree.commitAll("mono");
    tree.file("mono/packages/web/dist/app.js", "x");
    tree.file("mono/packages/web/node_modules/react/index.js", "x");

    korvane::safety::GeneratedDataClassifier classifier(tree.url("mono"), {}, std::make_shared<GitCLITrackingProvider>());
    // The rule dist/ at the top of mono covers this folder, yet that doesn't make it eligible
    // below the top level; node_modules in the same place is.
    auto items = classifier.classifyNested({tree.url("mono/packages/web")}, korvane::storage::StorageMeasurer());
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].relativePath, "packages/web/dist");
    EXPECT_EQ(items[0].exclusion,
              (GeneratedItemExclusion{Code::notIgnoredByGit, "Inside a larger Git repository, so Korvane can't confirm this folder is generated."}));
    EXPECT_EQ(items[1].relativePath, "packages/web/node_modules");
    EXPECT_EQ(items[1].exclusion, std::nullopt);
}

TEST_F(ClassifiedRepository, OutsideAnyRepositoryOnlyDependenciesAreEligible)
{
    tree.file("local/package.json", "{}");
    tree.file("local/dist/a.js", "x");
    tree.file("local/node_modules/a/index.js", "x");
    // Without a repository nothing confirms dist, so it is excluded, while node_modules needs no
    // confirmation.
    auto items = classify("local", {"dist", "node_modules"});
    EXPECT_EQ(items["dist"]->code, Code::notIgnoredByGit);
    EXPECT_EQ(items["node_modules"], std::nullopt);
}

} // namespace
