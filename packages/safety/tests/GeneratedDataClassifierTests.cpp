/*
 * Runs the classifier against real folders in a temporary tree while Git's answers are scripted,
 * and checks which entries become items and which exclusion each one carries. The fixture roots
 * its classifiers at folder p and shares one ScriptedGit with them, so a test can change an answer
 * between two calls on the same classifier. classify is handed names, byte counts and the sets of
 * nested-repository and unreadable names, while classifyNested and revalidate are given a
 * StorageMeasurer. Disk checks are expected to settle an entry before Git is asked about it, which
 * is why several tests also compare the recorded questions and their order. An item without an
 * exclusion is one that may be cleaned.
 */
#include "korvane/safety/GeneratedDataClassifier.hpp"

#include "korvane/records/Cancellation.hpp"
#include "korvane/testing/TemporaryTree.hpp"
#include "korvane/testing/HostileTrees.hpp"

#include "korvane/testing/AnotherUser.hpp"

#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>

#include <stdexcept>

namespace {

using korvane::records::CancellationError;
using korvane::records::FileURL;
using korvane::records::GeneratedItem;
using korvane::records::GeneratedItemExclusion;
using korvane::records::GeneratedItemKind;
using korvane::safety::GeneratedDataClassifier;
using korvane::safety::GitTrackingProviding;
using korvane::safety::WorkingTreeLocation;
using korvane::storage::StorageMeasurer;
using korvane::testing::TemporaryTree;
using Code = GeneratedItemExclusion::Code;

// Git's answers, set per test, with every question recorded.
class ScriptedGit : public GitTrackingProviding {
public:
    // Tests that leave this alone run as if p were the top of its own working tree, the one
    // location here where the ignore question is asked.
    WorkingTreeLocation location = WorkingTreeLocation::topLevel;
    // Names missing from this map count as zero tracked files, so a test lists just the folders
    // that should be held back.
    std::map<std::string, std::int64_t> tracked;
    std::set<std::string> ignored;
    // Thrown by the location question alone, which comes first; while it is set, the tracked and
    // ignored questions are not reached.
    std::optional<std::string> failure;
    // Makes the tracked count come back empty. A missing name means Git said nothing about the
    // folder, which must not be read as a count of zero.
    bool omitAnswers = false;
    // Mutable because the overrides are const. The order is kept, so a test can check both what
    // was asked and when.
    mutable std::vector<std::string> questions;

    WorkingTreeLocation workingTreeLocation(const FileURL& folder) const override
    {
        questions.push_back("location " + folder.lastPathComponent());
        if (failure) throw std::runtime_error(*failure);
        return location;
    }
    std::map<std::string, std::int64_t> trackedFileCounts(const FileURL&, const std::vector<std::string>& names) const override
    {
        questions.push_back("tracked " + joined(names));
        std::map<std::string, std::int64_t> out;
        if (omitAnswers) return out;
        // Each requested name gets an entry, even when its count is 0, so that only omitAnswers
        // produces a gap.
        for (const auto& name : names) out[name] = tracked.count(name) ? tracked.at(name) : 0;
        return out;
    }
    std::set<std::string> ignoredEntryNames(const FileURL&, const std::vector<std::string>& names) const override
    {
        questions.push_back("ignored " + joined(names));
        std::set<std::string> out;
        // Answers only about names that were asked for; an ignored name outside the request is not
        // volunteered.
        for (const auto& name : names)
            if (ignored.count(name)) out.insert(name);
        return out;
    }

private:
    static std::string joined(const std::vector<std::string>& names)
    {
        std::string out;
        // Keeps the order of the request, so {"dist", "build"} is recorded as "dist,build" and a
        // reordered batch would fail the comparison.
        for (const auto& name : names) out += (out.empty() ? "" : ",") + name;
        return out;
    }
};

// GoogleTest builds a new fixture for each test, so neither folders nor scripted answers carry
// over from one test to the next.
class Classifier : public ::testing::Test {
protected:
    // Only builds URLs and creates nothing on disk, which lets a test name an entry that does not
    // exist.
    std::vector<FileURL> entries(const std::vector<std::string>& names, const std::string& folder = "p")
    {
        std::vector<FileURL> out;
        for (const auto& name : names) out.push_back(tree.url(folder + "/" + name));
        return out;
    }
    // The classifier receives the same shared pointer the test holds, so later changes to git
    // reach a classifier that already exists. Without Git it receives a null provider.
    GeneratedDataClassifier classifier(std::set<std::string> custom = {}, bool withGit = true)
    {
        return GeneratedDataClassifier(tree.url("p"), custom, withGit ? git : nullptr);
    }
    // Wrapped in an optional to compare directly with an item's exclusion; both the code and the
    // exact message then have to match.
    static std::optional<GeneratedItemExclusion> excluded(Code code, const std::string& message)
    {
        return GeneratedItemExclusion{code, message};
    }

    TemporaryTree tree;
    std::shared_ptr<ScriptedGit> git = std::make_shared<ScriptedGit>();
};

TEST_F(Classifier, TopLevelOfAWorkingTreeAsksGitOnceAndTellsEachFolderWhy)
{
    for (auto name : {"node_modules", "dist", "build", "out", "coverage", "src", ".next"}) tree.folder("p/" + std::string(name));
    // Counts of 3 and 1 cover both wordings of the message, "3 files" and "1 file".
    git->tracked = {{"build", 3}, {"out", 1}, {".next", 2}};
    // Neither node_modules nor coverage is listed here. Only coverage is excluded for it, because
    // dependencies and caches do not need to be ignored.
    git->ignored = {"dist"};
    // The 99 bytes of src must vanish along with it, since no rule matches that name. Folders
    // without an entry here, such as build, are reported with 0 bytes.
    korvane::storage::EntryByteMap bytes{{"node_modules", 5000}, {"dist", 700}, {"src", 99}};

    auto items = classifier().classify(entries({"node_modules", "dist", "build", "out", "coverage", "src", ".next"}), bytes, {}, {});
    // Items follow the order of the entries passed in, with src left out.
    const std::vector<GeneratedItem> expected{
        {"node_modules", GeneratedItemKind::dependencies, 5000, true, std::nullopt},
        {"dist", GeneratedItemKind::buildOutput, 700, true, std::nullopt},
        {"build", GeneratedItemKind::buildOutput, 0, true, excluded(Code::trackedByGit, "Contains 3 files tracked by Git.")},
        {"out", GeneratedItemKind::buildOutput, 0, true, excluded(Code::trackedByGit, "Contains 1 file tracked by Git.")},
        {"coverage", GeneratedItemKind::buildOutput, 0, true,
         excluded(Code::notIgnoredByGit, "Not listed in .gitignore — it may contain source files.")},
        {".next", GeneratedItemKind::cache, 0, true, excluded(Code::trackedByGit, "Contains 2 files tracked by Git.")},
    };
    EXPECT_EQ(items, expected);
    // Three questions cover six folders. The ignore question leaves out node_modules and .next,
    // but still names build and out, although their tracked files already exclude them.
    EXPECT_EQ(git->questions, (std::vector<std::string>{"location p", "tracked node_modules,dist,build,out,coverage,.next",
                                                        "ignored dist,build,out,coverage"}));
}

TEST_F(Classifier, OutsideAnyRepositoryOnlyDependenciesAndCachesAreEligible)
{
    tree.folder("p/node_modules");
    tree.folder("p/dist");
    // With no repository there is nothing to count or ignore, so the location is the only question
    // expected below.
    git->location = WorkingTreeLocation::notInRepository;
    auto items = classifier().classify(entries({"dist", "node_modules"}), {}, {}, {});
    // Stops the test here if the list is short, before the lines below index into it.
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].exclusion, excluded(Code::notIgnoredByGit, "Not in a Git repository, so Korvane can't confirm this folder is generated."));
    EXPECT_EQ(items[1].exclusion, std::nullopt);
    EXPECT_EQ(git->questions, std::vector<std::string>{"location p"});
}

TEST_F(Classifier, InsideALargerWorkingTreeBuildOutputsCannotBeConfirmed)
{
    tree.folder("p/build");
    tree.folder("p/node_modules");
    git->location = WorkingTreeLocation::insideWorkingTree;
    // Git would call build ignored, yet it stays excluded: inside a larger working tree the ignore
    // question is not asked, as the recorded questions show. Tracked files are still counted.
    git->ignored = {"build"};
    auto items = classifier().classify(entries({"build", "node_modules"}), {}, {}, {});
    EXPECT_EQ(items[0].exclusion,
              excluded(Code::notIgnoredByGit, "Inside a larger Git repository, so Korvane can't confirm this folder is generated."));
    EXPECT_EQ(items[1].exclusion, std::nullopt);
    EXPECT_EQ(git->questions, (std::vector<std::string>{"location p", "tracked build,node_modules"}));
}

TEST_F(Classifier, LocalChecksComeFirstAndInOrder)
{
    tree.folder("elsewhere/node_modules");
    // The link leads to a real node_modules folder, so following it would make the entry look
    // eligible.
    tree.symlink(tree.path("elsewhere/node_modules"), "p/node_modules");
    tree.file("p/build", "not a folder");
    // No custom name can lift this protection: the classifier below is given .env.cache as a
    // user's own name, and the item still comes back as protected.
    tree.folder("p/.env.cache");
    tree.folder("p/tools");
    tree.folder("p/coverage");
    tree.folder("p/src");
    // tools is passed as a nested repository and as a sibling, coverage as unreadable. Being in
    // the nested set does not make tools an item, because a rule has to match its name first.
    auto items = classifier({".env.cache"}).classify(entries({"node_modules", "build", ".env.cache", "tools", "coverage", "src", "gone"}),
                                                     {}, {"tools"}, {"coverage"}, std::set<std::string>{"tools"});
    ASSERT_EQ(items.size(), 4u) << "no rule, or nothing on disk: no item";
    EXPECT_EQ(items[0].exclusion, excluded(Code::symbolicLink, "Symbolic links are never followed during cleanup."));
    EXPECT_EQ(items[1].exclusion, excluded(Code::notADirectory, "Is a file, not a folder — only generated folders are cleaned."));
    EXPECT_FALSE(items[1].isDirectory);
    EXPECT_EQ(items[2].exclusion, excluded(Code::protectedName, "Environment files are never modified."));
    EXPECT_EQ(items[3].exclusion, excluded(Code::unverified, "Couldn't read everything inside this folder."));
    // Each of the four items was settled on disk, so even the location question is skipped.
    EXPECT_TRUE(git->questions.empty()) << "no candidate survived, so Git is not asked";

    tree.folder("p/tools/x/y/z/w");
    tree.file("p/tools/x/y/z/package.json", "{}");
    // The last argument holds sibling names, not custom ones, so w matches no rule and gives no
    // item.
    auto deep = classifier().classify({tree.url("p/tools/x/y/z/w")}, {}, {}, {}, std::set<std::string>{"w"});
    EXPECT_TRUE(deep.empty());
    // With w as a custom name a rule does match. The folder lies under p, but five levels down
    // (tools, x, y, z, w), and is reported as outside the project.
    auto fiveDeep = classifier({"w"}).classify({tree.url("p/tools/x/y/z/w")}, {}, {}, {});
    ASSERT_EQ(fiveDeep.size(), 1u);
    EXPECT_EQ(fiveDeep[0].exclusion, excluded(Code::outsideProject, "Outside the selected project boundary."));
}

TEST_F(Classifier, NestedRepositoriesUnlessABuildProducedThem)
{
    tree.file("p/Cargo.toml", "");
    tree.file("p/Package.swift", "");
    tree.file("p/target/debug/build/openssl-sys-1/out/openssl/.git/HEAD", "x");
    // Here .git is a file pointing elsewhere, as worktrees and submodules have it; it marks a
    // repository just as a .git folder does.
    tree.file("p/target/release/build/zstd-2/out/src/zstd/.git", "gitdir: x");
    tree.file("p/.build/checkouts/swift-nio/.git/HEAD", "x");
    tree.file("p/vendor/composer.json", "");
    tree.file("p/node_modules/dep/.git/HEAD", "x");
    // All three names are flagged as holding repositories, so the flag alone cannot decide: the
    // classifier has to look at where below each folder they lie.
    std::set<std::string> nested{"target", ".build", "node_modules"};
    // target needs this answer from Git to pass. .build passes below without being listed.
    git->ignored = {"target"};
    // Sibling names are given in lower case; cargo.toml lets target match its rule and
    // package.swift does the same for .build.
    const std::set<std::string> siblings{"cargo.toml", "package.swift", "target", ".build", "node_modules"};
    auto items = classifier().classify(entries({"target", ".build", "node_modules"}), {}, nested, {}, siblings);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].exclusion, std::nullopt) << "only build-produced repositories below target";
    EXPECT_EQ(items[1].exclusion, std::nullopt) << "only package checkouts below .build";
    EXPECT_EQ(items[2].exclusion, excluded(Code::nestedRepository, "Contains a nested Git repository."));

    // One repository outside the build folders used above is enough to exclude the whole of
    // target, even though the others in it were accepted a moment ago.
    tree.file("p/target/foo/.git/HEAD", "x");
    items = classifier().classify(entries({"target"}), {}, nested, {}, siblings);
    EXPECT_EQ(items[0].exclusion, excluded(Code::nestedRepository, "Contains a nested Git repository."));
}

TEST_F(Classifier, GitFailuresMarkEveryCandidateUnverified)
{
    tree.folder("p/node_modules");
    tree.folder("p/dist");
    tree.folder("p/.turbo");
    // .turbo is passed as unreadable, so it must keep its own reason, while the other two must
    // share the reason that came from Git. The message of the first is returned for comparison.
    auto reasonOf = [&](GeneratedDataClassifier c) {
        auto items = c.classify(entries({"node_modules", "dist", ".turbo"}), {}, {}, {".turbo"});
        EXPECT_EQ(items[2].exclusion->code, Code::unverified) << "local exclusions stay";
        EXPECT_EQ(items[0].exclusion, items[1].exclusion);
        return items[0].exclusion->message;
    };
    EXPECT_EQ(reasonOf(classifier({}, false)), "Couldn't check Git: Korvane wasn't given a way to run Git.");
    // Trailing punctuation and white space are trimmed before a single full stop is added:
    // "corrupt!!.. " followed by a line break ends up as "corrupt."
    git->failure = "fatal: index file corrupt!!.. \n";
    EXPECT_EQ(reasonOf(classifier()), "Couldn't check Git: fatal: index file corrupt.");
    // Trimming leaves nothing of this text, so a fixed wording takes its place instead of an empty
    // reason.
    git->failure = " \t..\n";
    EXPECT_EQ(reasonOf(classifier()), "Couldn't check Git: unknown error.");
    // The failure has to be cleared first, because it is thrown before the tracked count that
    // omitAnswers affects.
    git->failure.reset();
    git->omitAnswers = true;
    EXPECT_EQ(reasonOf(classifier()), "Couldn't check Git: Git didn't report on every folder.");
    git->omitAnswers = false;
    tree.file("p/web/package.json", "{}");
    tree.folder("p/web/node_modules");
    // Both entries are called node_modules but have different parents. Answers are keyed by bare
    // name, so one batch could not tell the two apart.
    auto mixed = classifier().classify({tree.url("p/node_modules"), tree.url("p/web/node_modules")}, {}, {}, {});
    ASSERT_EQ(mixed.size(), 2u);
    EXPECT_EQ(mixed[1].exclusion, excluded(Code::unverified, "Couldn't check Git: Git didn't report on every folder."))
        << "entries of two folders are never one batch";
}

TEST_F(Classifier, CaseTwinsAreTwoItemsWithTheirOwnBytesAndCounts)
{
    // Needs a file system that distinguishes case; otherwise both lines would name the same
    // folder.
    tree.folder("p/Build");
    tree.folder("p/build");
    korvane::storage::EntryByteMap bytes;
    bytes.add("Build", 300);
    bytes.add("build", 40);
    // Only the capitalised folder has tracked files. Rules match names in any case, but bytes and
    // Git's answers must be looked up by exact spelling, or build would inherit the exclusion of
    // Build.
    git->tracked = {{"Build", 2}};
    git->ignored = {"build", "Build"};
    auto items = classifier().classify(entries({"Build", "build"}), bytes, {}, {});
    ASSERT_EQ(items.size(), 2u);
    EXPECT_EQ(items[0].relativePath, "Build");
    EXPECT_EQ(items[0].bytes, 300u);
    EXPECT_EQ(items[0].exclusion, excluded(Code::trackedByGit, "Contains 2 files tracked by Git."));
    EXPECT_EQ(items[1].bytes, 40u);
    EXPECT_EQ(items[1].exclusion, std::nullopt);
}

TEST_F(Classifier, SubprojectsAreMeasuredAndClassifiedBelowTheProject)
{
    tree.file("p/packages/web/package.json", "{}");
    tree.file("p/packages/web/node_modules/react/index.js", 6000, 'r');
    // A .git file directly inside the folder, in contrast to the repository placed deeper in .venv
    // below.
    tree.file("p/packages/web/node_modules/.git", "gitdir: elsewhere");
    tree.file("p/packages/web/.next/cache/x", 100, 'n');
    tree.file("p/packages/web/dist/app.js", 10, 'd');
    tree.file("p/packages/api/requirements.txt", "");
    tree.file("p/packages/api/.venv/lib/site.py", 2000, 'v');
    tree.file("p/packages/api/.venv/lib/pkg/.git/HEAD", "x");
    tree.file("p/packages/api/__pycache__/m.pyc", 50, 'c');
    git->location = WorkingTreeLocation::insideWorkingTree;

    auto c = classifier();
    // The last folder lies outside p and must add nothing to the list.
    auto items = c.classifyNested({tree.url("p/packages/web"), tree.url("p/packages/api"), tree.url("elsewhere")}, StorageMeasurer());
    std::vector<std::string> paths;
    for (const auto& item : items) paths.push_back(item.relativePath);
    // Items are grouped by subproject in the order given, and sorted by name within each one.
    EXPECT_EQ(paths, (std::vector<std::string>{"packages/web/.next", "packages/web/dist", "packages/web/node_modules",
                                               "packages/api/.venv", "packages/api/__pycache__"}));
    // Bytes are compared as allocated space, not file length. st_blocks counts units of 512 bytes,
    // so 6000 bytes stored in 4096-byte blocks take 16 units, or 8192 bytes.
    struct stat info {};
    stat(tree.path("p/packages/web/node_modules/react/index.js").c_str(), &info);
    EXPECT_EQ(items[2].bytes, static_cast<std::uint64_t>(info.st_blocks) * 512 + [&] {
        stat(tree.path("p/packages/web/node_modules/.git").c_str(), &info);
        return static_cast<std::uint64_t>(info.st_blocks) * 512;
    }());
    EXPECT_EQ(items[0].exclusion, std::nullopt);
    EXPECT_EQ(items[1].exclusion->code, Code::notIgnoredByGit);
    EXPECT_EQ(items[2].exclusion->code, Code::nestedRepository) << ".git directly inside";
    EXPECT_EQ(items[3].exclusion->code, Code::nestedRepository) << ".git deeper inside";
    EXPECT_EQ(items[4].exclusion, std::nullopt);

    // The callback answers false twice and true on the third call, so cancellation has to be
    // polled repeatedly even for one subproject, and it ends in an exception rather than a partial
    // list.
    int calls = 0;
    EXPECT_THROW(c.classifyNested({tree.url("p/packages/web")}, StorageMeasurer(), [&] { return ++calls > 2; }), CancellationError);
}

TEST_F(Classifier, UnreadableSubprojectFolderIsUnverified)
{
    // Permissions do not bind root: as root, the test runs as another user.
    KORVANE_AS_ANOTHER_USER();
    tree.file("p/web/package.json", "{}");
    tree.file("p/web/node_modules/a/b", 10, 'x');
    tree.file("p/web/.turbo/x", 10, 'x');
    // One folder is closed below its top and the other at its top; both must give the same
    // exclusion. The modes change last, since no file could be created inside a closed folder.
    tree.mode("p/web/node_modules/a", 0);
    tree.mode("p/web/.turbo", 0);
    auto items = classifier().classifyNested({tree.url("p/web")}, StorageMeasurer());
    ASSERT_EQ(items.size(), 2u);
    for (const auto& item : items)
        EXPECT_EQ(item.exclusion, excluded(Code::unverified, "Couldn't read everything inside this folder.")) << item.relativePath;
}

TEST_F(Classifier, RevalidateRepeatsEveryCheckAgainstTheDiskAsItIsNow)
{
    tree.file("p/node_modules/x/index.js", 10, 'x');
    tree.folder("p/dist");
    git->ignored = {"dist"};
    // One classifier serves the whole test, so a result remembered from an earlier call would show
    // up as a failure further down.
    auto c = classifier();
    EXPECT_EQ(c.revalidate(tree.url("p/node_modules"), StorageMeasurer()), std::nullopt);
    EXPECT_EQ(c.revalidate(tree.url("p/dist"), StorageMeasurer()), std::nullopt);

    // Nothing on disk changes here; only Git's answer does, and the next check has to pick that
    // up.
    git->ignored.clear();
    EXPECT_EQ(c.revalidate(tree.url("p/dist"), StorageMeasurer())->code, Code::notIgnoredByGit);

    tree.file("p/node_modules/x/.git/HEAD", "x");
    EXPECT_EQ(c.revalidate(tree.url("p/node_modules"), StorageMeasurer())->code, Code::nestedRepository);

    // A folder that is gone must yield an exclusion, because an empty result would read as still
    // eligible. The removal also frees the name for the link created below.
    std::filesystem::remove_all(tree.path("p/node_modules"));
    EXPECT_EQ(c.revalidate(tree.url("p/node_modules"), StorageMeasurer()),
              excluded(Code::unverified, "Korvane couldn't re-check this folder."));
    tree.folder("elsewhere");
    tree.symlink(tree.path("elsewhere"), "p/node_modules");
    EXPECT_EQ(c.revalidate(tree.url("p/node_modules"), StorageMeasurer())->code, Code::symbolicLink);
}

TEST_F(Classifier, ABareRepositoryIsARepositoryWhereverItLies)
{
    // `git init --bare node_modules` inside an ignored project, a bare clone deeper inside a
    // cache, and one inside a subproject: none is offered, at scan time or at execution time.
    tree.file("p/package.json", "{}");
    tree.file("p/.gitignore", "node_modules\n.cache\n");
    // A bare repository has HEAD, objects and refs directly in its folder and no .git entry, so a
    // search for .git alone would miss it.
    ASSERT_EQ(tree.git("p", {"init", "-q", "--bare", "node_modules"}), 0);
    tree.file("p/.cache/tool/mirror.git/HEAD", "ref: refs/heads/main\n");
    tree.folder("p/.cache/tool/mirror.git/objects");
    tree.folder("p/.cache/tool/mirror.git/refs");
    tree.file("p/packages/web/package.json", "{}");
    ASSERT_EQ(tree.git("p/packages/web", {"init", "-q", "--bare", "node_modules"}), 0);
    // The first of these two lies under a build's out folder, like the accepted ones in the nested
    // repository test. The second, in target/release/cache, does not, so target has to be
    // excluded.
    tree.file("p/target/debug/build/x/out/dep/HEAD", "ref: refs/heads/main\n");
    tree.folder("p/target/debug/build/x/out/dep/objects");
    tree.folder("p/target/debug/build/x/out/dep/refs");
    tree.file("p/target/release/cache/HEAD", "ref: refs/heads/main\n");
    tree.folder("p/target/release/cache/objects");
    tree.folder("p/target/release/cache/refs");
    tree.file("p/Cargo.toml", "");
    // Both names are ignored so that Git raises no objection, leaving the repository inside as the
    // reason for the exclusion.
    git->ignored = {".cache", "target"};

    const auto measurement = StorageMeasurer().measure(tree.url("p"));
    // The set holds the names of entries directly under p, however deep the repository lies:
    // packages is listed because of packages/web/node_modules.
    EXPECT_EQ(measurement.nestedRepositoryNames, (std::set<std::string>{".cache", "node_modules", "packages", "target"}));
    auto c = classifier();
    auto items = c.classify(entries({".cache", "node_modules", "target"}), measurement.generatedAllocatedBytes,
                            measurement.nestedRepositoryNames, measurement.unreadableEntryNames,
                            GeneratedDataClassifier::siblingNames(tree.url("p/target")));
    ASSERT_EQ(items.size(), 3u);
    for (const auto& item : items) EXPECT_EQ(item.exclusion->code, Code::nestedRepository) << item.relativePath;

    EXPECT_EQ(c.revalidate(tree.url("p/node_modules"), StorageMeasurer())->code, Code::nestedRepository);
    EXPECT_EQ(c.revalidate(tree.url("p/.cache"), StorageMeasurer())->code, Code::nestedRepository);
    auto nested = c.classifyNested({tree.url("p/packages/web")}, StorageMeasurer());
    ASSERT_EQ(nested.size(), 1u);
    EXPECT_EQ(nested[0].relativePath, "packages/web/node_modules");
    EXPECT_EQ(nested[0].exclusion->code, Code::nestedRepository);
}

TEST_F(Classifier, AFolderHoldingOrBeingAMountIsUnverified)
{
    tree.file("p/package.json", "{}");
    tree.file("p/node_modules/.cache/kept", 10, 'k');
    tree.folder("p/node_modules/.cache/share");
    tree.folder("p/packages/web/node_modules");
    tree.file("p/packages/web/package.json", "{}");
    tree.file("data/precious", 10, 'p');
    // Each failed check returns its own number and ends the run, so the final comparison tells
    // which one it was.
    auto status = korvane::testing::inPrivateMountNamespace([&] {
        // The bind mount comes from the same temporary tree, so its device number need not differ
        // from that of the folder around it. The tmpfs is a separate file system that covers
        // node_modules itself.
        if (::mount(tree.path("data").c_str(), tree.path("p/node_modules/.cache/share").c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount("tmpfs", tree.path("p/packages/web/node_modules").c_str(), "tmpfs", 0, nullptr) != 0)
            return 77;
        const auto unverified = excluded(Code::unverified, "Couldn't read everything inside this folder.");
        auto c = classifier();
        // Measured after mounting, because an earlier measurement would not contain the mounts.
        const auto measurement = StorageMeasurer().measure(tree.url("p"));
        auto items = c.classify(entries({"node_modules"}), measurement.generatedAllocatedBytes, measurement.nestedRepositoryNames,
                                measurement.unreadableEntryNames);
        if (items.size() != 1 || items[0].exclusion != unverified) return 10;
        if (c.revalidate(tree.url("p/node_modules"), StorageMeasurer()) != unverified) return 11;
        auto nested = c.classifyNested({tree.url("p/packages/web")}, StorageMeasurer());
        if (nested.size() != 1 || nested[0].exclusion != unverified) return 12;
        if (c.revalidate(tree.url("p/packages/web/node_modules"), StorageMeasurer()) != unverified) return 13;
        return 0;
    });
    if (!status) GTEST_SKIP() << "this machine does not allow a private mount namespace (needs root and unshare)";
    EXPECT_EQ(*status, 0) << "10: scan offered a folder holding a mount, 11: so did the re-check, 12-13: a folder that is a mount";
}

TEST(GeneratedDataClassifierNames, SiblingNamesAreTheLowercasedParentListing)
{
    TemporaryTree tree;
    tree.file("p/Cargo.toml", "");
    tree.folder("p/target");
    // The listing includes the entry itself, not just its neighbours, and is lower-cased because
    // rule markers are compared in that form.
    EXPECT_EQ(GeneratedDataClassifier::siblingNames(tree.url("p/target")), (std::set<std::string>{"cargo.toml", "target"}));
    // A parent that cannot be listed gives an empty set instead of an exception, so rules that
    // need a marker simply do not match.
    EXPECT_TRUE(GeneratedDataClassifier::siblingNames(tree.url("missing/x")).empty());
}

} // namespace
