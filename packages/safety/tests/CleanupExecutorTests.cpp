/*
 * Runs CleanupExecutor on real folders in a temporary project, with a Trash belonging to the test.
 * Every test builds a Review, which writes the project, plans its cleanup and installs hooks that
 * log calls before doing the real work. A test then changes the disk, the plan or a hook, runs the
 * executor, and compares the receipt or the refusal with what is left on disk. Two tests use the
 * production hooks instead, and one of them also takes the results through TrashRestorer. A plan
 * has to be remade after a deliberate change to a candidate folder, or the run is refused as out
 * of date.
 */
#include "korvane/safety/CleanupExecutor.hpp"

#include "korvane/platform/FileIdentity.hpp"
#include "korvane/platform/LinkFreeOpen.hpp"
#include "korvane/platform/Trash.hpp"
#include "korvane/safety/SafetyEngineError.hpp"
#include "korvane/safety/TrashRestorer.hpp"

#include "CleanupTestSupport.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>

using namespace cleanup_test;
using korvane::records::CandidateResult;
using korvane::records::CleanupMode;
using korvane::records::CleanupReceipt;
using korvane::records::CleanupStatus;
using korvane::records::Date;
using korvane::records::GeneratedItemExclusion;
using korvane::safety::CleanupCandidate;
using korvane::safety::CleanupExecutionHooks;
using korvane::safety::CleanupExecutor;
using korvane::safety::CleanupPlan;
using korvane::safety::CleanupTotals;
using korvane::safety::ProcessUsage;
using korvane::safety::ProjectUsage;
using korvane::safety::SafetyEngineError;
using korvane::safety::SafetyPolicy;
using korvane::safety::TrashedItem;
using korvane::safety::TrashRestorer;
using korvane::safety::WorkingTreeLocation;

namespace {

// A project whose listed folders are reviewed and approved, with hooks that log
// every call and a Trash of its own.
struct Review {
    IsolatedHome home;
    TemporaryFolder work;
    // Initialised from work, so it has to stay declared after it.
    std::string root = work / "shop";
    korvane::records::ProjectRecord record;
    std::optional<SafetyPolicy> policy;
    std::optional<CleanupPlan> plan;
    std::vector<std::string> calls;
    // Filled by the record hook with the index of the candidate and its result, in the order the
    // executor reports them.
    std::vector<std::pair<int, CandidateResult>> recorded;
    std::vector<std::pair<int, int>> progress;
    // Seconds between the making of the plan and the moment the run believes it is. A test sets it
    // to make a review look old without waiting.
    double age = 1;
    CleanupExecutionHooks hooks;

    // The files are written before the plan is made, since the plan describes the disk as it is at
    // that moment. The hooks capture this, so a Review must stay where it was constructed and not
    // be copied or moved.
    explicit Review(const std::vector<std::string>& folders, CleanupMode mode = CleanupMode::trash)
    {
        writeFile(root + "/package.json", "{}");
        writeFile(root + "/src/index.js", "1");
        std::vector<korvane::records::GeneratedItem> items;
        for (const auto& folder : folders) {
            // The folder's name is part of the content, so the files differ in text and length:
            // 5012 bytes for node_modules, 5005 for .next.
            writeFile(root + "/" + folder + "/data/file.bin", folder + std::string(5000, '.'));
            items.push_back(eligible(folder));
            auto parent = fs::path(root + "/" + folder).parent_path();
            // A nested folder gets a package.json beside it: packages/web/node_modules makes
            // packages/web a package of its own. For a folder directly in the root, the one
            // written above already serves.
            if (parent != root) writeFile(parent.string() + "/package.json", "{}");
        }
        record = project(root, items);
        policy.emplace(FileURL::directory(root), std::set<std::string>{});
        plan = policy->makePlan(record, record.generatedPaths, mode);
        // Tests index the candidates by the order of the folders they asked for, so a folder the
        // policy dropped has to show up here and not as a puzzling mismatch later.
        EXPECT_EQ(plan->candidates.size(), folders.size());

        // An empty optional means that nothing speaks against the folder, so the executor goes on
        // to move it. Only the last path component is logged, so two node_modules folders look
        // alike in calls.
        hooks.revalidate = [this](const CleanupCandidate& c) {
            calls.push_back("revalidate " + c.path.lastPathComponent());
            return std::optional<GeneratedItemExclusion>();
        };
        hooks.projectUsage = [this] {
            calls.push_back("usage");
            return ProjectUsage::free();
        };
        // Logged before the move, so an attempt that throws is in calls as well.
        hooks.trash = [this](const FileURL& url) {
            calls.push_back("trash " + url.lastPathComponent());
            return CleanupExecutionHooks::moveToTrash(url);
        };
        hooks.remove = [this](const FileURL& url) {
            calls.push_back("remove " + url.lastPathComponent());
            CleanupExecutionHooks::removeItem(url);
        };
        hooks.begin = [this] { calls.push_back("begin"); };
        hooks.record = [this](int index, const CandidateResult& result) { recorded.emplace_back(index, result); };
        hooks.progress = [this](int done, int total) { progress.emplace_back(done, total); };
        // The clock is derived from the plan's own creation date, so the age is exact however long
        // the setup took.
        hooks.now = [this] {
            calls.push_back("now");
            return plan->createdAt.addingTimeInterval(age);
        };
    }

    CleanupReceipt run(bool confirmation = true)
    {
        // The receipt's date of 5000 is unrelated to the plan's age, which is judged by hooks.now.
        // The fixed id and date let tests compare them literally.
        return CleanupExecutor().execute(*plan, record, *policy, confirmation, "receipt-1", Date{5000}, hooks);
    }
    std::string path(const std::string& folder) const { return root + "/" + folder; }
    // The files folder may not exist before the first move, so a missing one counts as empty.
    bool trashIsEmpty() const { return !fs::exists(home.trash() + "/files") || fs::is_empty(home.trash() + "/files"); }
};

// Runs a review that is expected to be refused and returns the error. Any other exception passes
// through to the test framework.
SafetyEngineError refusal(Review& review, bool confirmation = true)
{
    try {
        review.run(confirmation);
    } catch (const SafetyEngineError& error) {
        return error;
    }
    ADD_FAILURE() << "the run was not refused";
    // Only gives the caller a value to return with; the failure has been reported already.
    return SafetyEngineError(SafetyEngineError::NothingToClean{});
}

CandidateResult::Skipped skippedBecause(const std::string& reason) { return CandidateResult::Skipped{reason}; }

} // namespace

// Each case breaks one condition for a run and expects an exception with the exact text, not a
// receipt. The expected calls show how far the run came, which fixes the order of the checks:
// confirmation, empty plan, age, changed files, running processes, and last the start of the
// receipt.
TEST(CleanupExecutor, RefusesBeforeAnythingChanges)
{
    const std::vector<std::string> folders{"node_modules", ".next"};
    struct Case {
        std::string name;
        std::function<void(Review&)> arrange;
        bool confirmation;
        std::string text;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases{
        {"not confirmed", [](Review&) {}, false, "An explicit confirmation is required before changing files.", {}},
        {"nothing to clean, and old",
         [](Review& r) {
             r.plan->candidates.clear();
             // Far beyond ten minutes, yet the expected text speaks of an empty plan and no call
             // is expected: emptiness is decided before the clock is read.
             r.age = 100000;
         },
         true, "There's nothing to clean in this project.", {}},
        {"601 s old", [](Review& r) { r.age = 601; }, true, "This review is more than 10 minutes old. Review it again.", {"now"}},
        {"600.001 s old", [](Review& r) { r.age = 600.001; }, true,
         "This review is more than 10 minutes old. Review it again.", {"now"}},
        {"read back without a date",
         [](Review& r) {
             r.plan->createdAt = Date::distantPast();
             // The usual hook adds the age to the plan's date and would make even this plan one
             // second old. The real clock shows the distance from the distant past.
             r.hooks.now = [&r] {
                 r.calls.push_back("now");
                 return Date::now();
             };
         },
         true,
         "This review is more than 10 minutes old. Review it again.", {"now"}},
        {"1 ns change", [](Review& r) { touchByOneNanosecond(r.path(".next")); }, true,
         "Files changed since review. Review it again.", {"now"}},
        {"candidate deleted after review", [](Review& r) { fs::remove_all(r.path("node_modules")); }, true,
         "Files changed since review. Review it again.", {"now"}},
        {"candidate replaced by a link after review",
         [](Review& r) {
             fs::rename(r.path("node_modules"), r.work / "kept");
             // The link leads to the very folder that was reviewed, so a check that followed it
             // would find the same contents and miss the change.
             fs::create_directory_symlink(r.work / "kept", r.path("node_modules"));
         },
         true, "Files changed since review. Review it again.", {"now"}},
        {"in use",
         [](Review& r) {
             // This replacement doesn't log itself, so the expected calls end at the clock
             // although the usage check was asked.
             r.hooks.projectUsage = [] {
                 return ProjectUsage::inUse({{42, "node", "/shop"}, {7, "zsh", "/shop/src"}});
             };
         },
         true, "In use by node (pid 42), zsh (pid 7).", {"now"}},
        {"usage unknown",
         [](Review& r) {
             // Not knowing whether the project is in use stops the run just as a process found in
             // it does, and the reason reaches the user unchanged.
             r.hooks.projectUsage = [] {
                 return ProjectUsage::unknown("Couldn't inspect 1 running process, so Korvane can't confirm this project is idle.");
             };
         },
         true, "Couldn't inspect 1 running process, so Korvane can't confirm this project is idle.", {"now"}},
        {"usage check missing", [](Review& r) { r.hooks.projectUsage = nullptr; }, true,
         "Korvane couldn't check this project for running processes.", {"now"}},
        {"receipt not started",
         [](Review& r) { r.hooks.begin = [] { throw std::runtime_error("database is locked"); }; }, true,
         "Couldn't record a receipt, so nothing was changed.", {"now", "usage"}},
        {"no recorder", [](Review& r) { r.hooks.record = nullptr; }, true,
         "Couldn't record a receipt, so nothing was changed.", {"now", "usage"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new project for each case, because arranging one may delete or replace folders.
        Review review(folders);
        c.arrange(review);
        // Taken after the case was arranged, so the comparison below shows only what the run
        // itself changed.
        auto folderTree = tree(review.root);
        auto error = refusal(review, c.confirmation);
        EXPECT_EQ(error.errorDescription(), c.text);
        EXPECT_EQ(review.calls, c.calls);
        EXPECT_TRUE(review.recorded.empty());
        EXPECT_TRUE(review.trashIsEmpty());
        EXPECT_EQ(tree(review.root), folderTree) << "nothing moved";
    }
}

// The plain successful run, checked from each side: the order of the calls, the place and identity
// in the Trash, what the hooks were told, and each field of the receipt.
TEST(CleanupExecutor, MovesEveryApprovedFolderAndRecordsEachInOrder)
{
    Review review({"node_modules", ".next", "packages/web/node_modules"});
    // The last age that is accepted; 600.001 seconds is refused in the test above.
    review.age = 600;
    std::vector<korvane::platform::FileIdentity> identities;
    std::vector<std::optional<std::int64_t>> birthTimes;
    // The folder each came from, as the receipt keeps it for Put Back.
    std::vector<korvane::records::FolderIdentity> folders;
    // Identities have to be read before the run, as nothing is left at these paths afterwards. A
    // move within one file system keeps device, inode and birth time, so the receipt must show the
    // same values.
    for (const auto& c : review.plan->candidates) {
        identities.push_back(*korvane::platform::fileIdentity(c.path.path()));
        birthTimes.push_back(korvane::platform::entryStatusWithoutLinks(c.path.path())->identity.birthTime);
        auto folder = korvane::platform::entryStatusWithoutLinks(c.path.deletingLastPathComponent().path())->identity;
        folders.push_back({folder.file.device, folder.file.inode, folder.birthTime});
    }

    auto receipt = review.run();

    // The second node_modules in the log is packages/web/node_modules. Each folder is re-checked
    // just before its own move, not all of them up front.
    EXPECT_EQ(review.calls, (std::vector<std::string>{"now", "usage", "begin", "revalidate node_modules", "trash node_modules",
                                                      "revalidate .next", "trash .next", "revalidate node_modules",
                                                      "trash node_modules"}))
        << "exactly 600 s old is still valid; one folder at a time";
    ASSERT_EQ(receipt.results.size(), 3u);
    // The first and third folder share a name, so the later one gets a number in the Trash.
    const std::vector<std::string> trashNames{"node_modules", ".next", "node_modules.2"};
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const auto& result = receipt.results[i];
        EXPECT_EQ(result.path, review.plan->candidates[i].path.path());
        EXPECT_EQ(result.outcome, (CandidateResult::Outcome{CandidateResult::Trashed{
                                      review.home.trash() + "/files/" + trashNames[i], identities[i].device,
                                      identities[i].inode, birthTimes[i], folders[i]}}));
        // The hook receives the same result the receipt ends up with, under an index that counts
        // from 0.
        EXPECT_EQ(review.recorded[i], std::make_pair(static_cast<int>(i), result));
        EXPECT_TRUE(fs::exists(review.home.trash() + "/info/" + trashNames[i] + ".trashinfo"));
        EXPECT_FALSE(fs::exists(result.path));
    }
    // Progress counts finished folders and so starts at 1, unlike the index given to record.
    EXPECT_EQ(review.progress, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_EQ(receipt.status, CleanupStatus::completed);
    // All three folders moved, so the receipt's size equals the whole plan's estimate.
    EXPECT_EQ(receipt.estimatedBytes, review.plan->estimatedBytes());
    EXPECT_EQ(receipt.paths, (std::vector<std::string>{review.path("node_modules"), review.path(".next"),
                                                       review.path("packages/web/node_modules")}));
    EXPECT_EQ(receipt.id, "receipt-1");
    EXPECT_EQ(receipt.projectID, review.record.id);
    EXPECT_EQ(receipt.mode, CleanupMode::trash);
    EXPECT_EQ(receipt.createdAt, Date{5000});
    EXPECT_EQ(receipt.wakeCommand, "npm ci --ignore-scripts");
    EXPECT_EQ(receipt.repositoryName, "shop");
    EXPECT_EQ(receipt.branchName, "main");
    EXPECT_FALSE(receipt.command);
    EXPECT_TRUE(fs::exists(review.path("src/index.js")));
}

// Eight folders meet different fates in one run, which shows that a skip or a failure doesn't keep
// the following folders from being handled. The expected outcomes are listed in the order of the
// folders below.
TEST(CleanupExecutor, ChecksEachFolderAgainRightBeforeItMoves)
{
    Review review({"node_modules", ".next", ".turbo", "packages/web/node_modules", "packages/api/node_modules", ".vite",
                   ".parcel-cache", ".angular"});
    // The usage check runs after the fingerprint check: these changes land during the run.
    review.hooks.projectUsage = [&] {
        fs::rename(review.path("node_modules"), review.work / "kept");
        // The link stands where the first candidate was and leads to its old contents, which must
        // survive in kept.
        fs::create_directory_symlink(review.work / "kept", review.path("node_modules"));
        fs::remove_all(review.path(".next"));
        fs::remove_all(review.path(".turbo"));
        writeFile(review.path(".turbo"), "now a file");
        // Here the parent is renamed. The candidate itself still exists under
        // packages/web-renamed, but at its reviewed path there is nothing, so it counts as gone.
        fs::rename(review.path("packages/web"), review.path("packages/web-renamed"));
        fs::rename(review.path("packages/api"), review.work / "elsewhere-api");
        // The candidate is still a real folder when reached through this link, but it now lies
        // outside the project, and so it is refused for its place and not as a link.
        fs::create_directory_symlink(review.work / "elsewhere-api", review.path("packages/api"));
        return ProjectUsage::free();
    };
    // Stands for a re-check that finds a reason against one folder. The text of the exclusion
    // becomes the reason of the skip.
    review.hooks.revalidate = [](const CleanupCandidate& c) -> std::optional<GeneratedItemExclusion> {
        if (c.path.lastPathComponent() == ".angular")
            return GeneratedItemExclusion{GeneratedItemExclusion::Code::trackedByGit, "Contains 3 files tracked by Git."};
        return std::nullopt;
    };
    review.hooks.trash = [](const FileURL& url) -> TrashedItem {
        // A step that throws affects only its own folder: its message becomes the Failed outcome,
        // and .angular after it is still examined.
        if (url.lastPathComponent() == ".parcel-cache")
            throw korvane::safety::StepError(EACCES, "Couldn't move .parcel-cache to the Trash: Permission denied.");
        return CleanupExecutionHooks::moveToTrash(url);
    };

    auto receipt = review.run();

    ASSERT_EQ(receipt.results.size(), 8u);
    std::vector<CandidateResult::Outcome> outcomes;
    for (const auto& r : receipt.results) outcomes.push_back(r.outcome);
    // The identity of the moved folder is known only from the run, so this entry is taken from the
    // results and put into the expected list. Its place in the Trash is checked separately below.
    auto vite = std::get<CandidateResult::Trashed>(outcomes[5]);
    EXPECT_EQ(outcomes, (std::vector<CandidateResult::Outcome>{
                            skippedBecause("Changed into a symbolic link since review."),
                            skippedBecause("No longer exists."),
                            skippedBecause("Is no longer a folder."),
                            skippedBecause("No longer exists."),
                            skippedBecause("Outside the selected project boundary."),
                            vite,
                            CandidateResult::Failed{"Couldn't move .parcel-cache to the Trash: Permission denied."},
                            skippedBecause("Contains 3 files tracked by Git."),
                        }));
    EXPECT_EQ(vite.trashPath, review.home.trash() + "/files/.vite");
    EXPECT_TRUE(fs::exists(review.work / "kept/data/file.bin")) << "a link's target is never touched";
    EXPECT_TRUE(fs::exists(review.work / "elsewhere-api/node_modules/data/file.bin"));
    EXPECT_TRUE(fs::exists(review.path(".parcel-cache/data/file.bin")));
    EXPECT_TRUE(fs::exists(review.path(".angular/data/file.bin")));
    // One of eight folders moved, which is enough for partial; paths and size count that one
    // alone.
    EXPECT_EQ(receipt.status, CleanupStatus::partial);
    EXPECT_EQ(receipt.paths, (std::vector<std::string>{review.path(".vite")}));
    EXPECT_EQ(receipt.estimatedBytes, review.plan->candidates[5].estimatedBytes);
    EXPECT_EQ(review.recorded.size(), 8u);
    // Skipped and failed folders count as done, so progress reaches the total.
    EXPECT_EQ(review.progress.back(), std::make_pair(8, 8));
}

TEST(CleanupExecutor, APlanNamingPlacesOutsideItsProjectMovesNothingThere)
{
    // As a plan edited or read back from storage could be: the fingerprint matches the disk.
    Review review({"node_modules"});
    writeFile(review.work / "other/node_modules/x", "another project's");
    writeFile(review.path("src/node_modules/y"), "below a source folder");
    // The order matches the outcomes checked below. The last path is a proper candidate and shows
    // that the bad ones before it don't stop the run.
    std::vector<std::string> paths{review.work / "other/node_modules", review.root, review.path("src/node_modules"),
                                   review.path(".git"), review.path("node_modules")};
    fs::create_directory(review.path(".git"));
    std::vector<CleanupCandidate> candidates;
    for (const auto& path : paths) {
        candidates.emplace_back(FileURL::directory(path), "edited", 1);
        // Each pin is read from the folder that really is there, so the identity matches and only
        // the rules about places can refuse it. The .git folder has to exist by now for the same
        // reason.
        candidates.back().pin = korvane::safety::CandidatePin::read(FileURL::directory(path));
    }
    // Built directly and not through makePlan, so the policy has had no say in the candidates
    // before the run.
    review.plan.emplace(review.record.id, CleanupMode::trash, candidates, std::vector<korvane::safety::ProtectedPathReason>{},
                        documentedFingerprint(review.record, paths, "trash"), Date::now());
    review.hooks.now = Date::now;

    auto receipt = review.run();

    std::vector<CandidateResult::Outcome> outcomes;
    for (const auto& r : receipt.results) outcomes.push_back(r.outcome);
    ASSERT_EQ(outcomes.size(), 5u);
    // Three kinds of wrong place share this answer: another project's folder, the project root
    // itself, and a node_modules folder below src.
    EXPECT_EQ(outcomes[0], CandidateResult::Outcome{skippedBecause("Outside the selected project boundary.")});
    EXPECT_EQ(outcomes[1], CandidateResult::Outcome{skippedBecause("Outside the selected project boundary.")});
    EXPECT_EQ(outcomes[2], CandidateResult::Outcome{skippedBecause("Outside the selected project boundary.")});
    // The .git folder lies inside the project, so it gets a reason of its own and not the one
    // about the boundary.
    EXPECT_EQ(outcomes[3], CandidateResult::Outcome{skippedBecause("Git history and worktree metadata are never modified.")});
    EXPECT_TRUE(std::holds_alternative<CandidateResult::Trashed>(outcomes[4]));
    EXPECT_EQ(readFile(review.work / "other/node_modules/x"), "another project's");
    EXPECT_EQ(readFile(review.path("src/node_modules/y")), "below a source folder");
    EXPECT_TRUE(fs::exists(review.path("package.json")));
}

// A plan read back from a form that kept no pins still matches the disk, but nothing says
// which folder the review saw: its candidates are never moved, and the run says why.
TEST(CleanupExecutor, ACandidateWithoutAPinIsNeverMoved)
{
    Review review({"node_modules", ".next"});
    auto stored = review.plan->toJSON();
    // Only the pins go; the paths and all other fields stay as the plan wrote them.
    for (auto& candidate : stored["candidates"]) candidate.erase("pin");
    // The fingerprint is computed again for the form without pins. If it didn't match, the whole
    // run would be refused with an exception, and the candidates would never be looked at one by
    // one.
    stored["fingerprint"] = documentedFingerprint(review.record, {review.path("node_modules"), review.path(".next")},
                                                  "trash", false);
    review.plan = CleanupPlan::fromJSON(stored);
    auto before = tree(review.path("node_modules"));

    auto receipt = review.run();

    ASSERT_EQ(receipt.results.size(), 2u);
    for (const auto& result : receipt.results)
        EXPECT_EQ(result.outcome, CandidateResult::Outcome{skippedBecause(
                                      "Korvane has no record of the folder it reviewed here. Review it again.")});
    // A skip has to leave the contents as they were, not just the folder in place.
    EXPECT_EQ(tree(review.path("node_modules")), before);
    EXPECT_TRUE(review.trashIsEmpty());
}

// When a result can't be stored, the run ends with an exception that carries that result. The
// folder has already moved by then, so dropping the result would leave a move nobody knows of.
TEST(CleanupExecutor, StopsAtTheFirstResultItCannotRecord)
{
    Review review({"node_modules", ".next", ".turbo"});
    review.hooks.record = [&](int index, const CandidateResult& result) {
        // Index 1 is .next, so one result is recorded before the failure and one folder is still
        // waiting after it.
        if (index == 1) throw std::runtime_error("disk full.\n");
        review.recorded.emplace_back(index, result);
    };

    auto error = refusal(review);

    auto* stop = error.as<SafetyEngineError::ReceiptNotRecorded>();
    ASSERT_NE(stop, nullptr);
    // The reason is kept as thrown. The text for the user below drops the line break and has a
    // single full stop after it.
    EXPECT_EQ(stop->reason, "disk full.\n");
    // Stops the test here if the result is missing, as the lines below dereference it.
    ASSERT_TRUE(stop->unrecorded);
    EXPECT_EQ(stop->unrecorded->path, review.path(".next"));
    auto trashed = std::get<CandidateResult::Trashed>(stop->unrecorded->outcome);
    EXPECT_EQ(trashed.trashPath, review.home.trash() + "/files/.next");
    EXPECT_EQ(error.errorDescription(), "Korvane moved .next to the Trash (" + trashed.trashPath +
                                            ") but couldn't record it: disk full. It stopped before changing anything else.");
    ASSERT_EQ(review.recorded.size(), 1u);
    EXPECT_EQ(review.recorded[0].first, 0);
    // The second folder did move, but no progress is reported for it because recording it failed
    // first.
    EXPECT_EQ(review.progress, (std::vector<std::pair<int, int>>{{1, 3}}));
    EXPECT_TRUE(fs::exists(review.path(".turbo/data/file.bin"))) << "the third folder is untouched";
    // The third folder isn't even re-checked, so the run ends right at the failure.
    EXPECT_EQ(std::count(review.calls.begin(), review.calls.end(), "revalidate .turbo"), 0);

    // What the application then works out from what was recorded plus the unrecorded result.
    std::vector<CandidateResult> known{review.recorded[0].second, *stop->unrecorded};
    // Recorded and unrecorded moves count alike: two of the three planned folders are gone, which
    // makes partial.
    CleanupTotals totals(known, *review.plan);
    EXPECT_EQ(totals.status, CleanupStatus::partial);
    EXPECT_EQ(totals.paths, (std::vector<std::string>{review.path("node_modules"), review.path(".next")}));
}

TEST(CleanupExecutor, PermanentModeRemovesWithoutFollowingLinks)
{
    Review review({"node_modules", ".next"}, CleanupMode::hibernate);
    writeFile(review.work / "outside/precious.txt", "keep me");
    // The link lies deep inside a candidate and leads out of the project. Removal has to delete
    // the link and leave its target.
    fs::create_directory_symlink(review.work / "outside", review.path("node_modules/data/linked"));
    // The link was added after the first plan, so the folder has to be reviewed again as it now
    // stands.
    review.plan = review.policy->makePlan(review.record, review.record.generatedPaths, CleanupMode::hibernate);

    auto receipt = review.run();

    EXPECT_EQ(receipt.results, (std::vector<CandidateResult>{{review.path("node_modules"), CandidateResult::Removed{}},
                                                             {review.path(".next"), CandidateResult::Removed{}}}));
    // A permanent cleanup must not take the way through the Trash, not even for a moment.
    EXPECT_EQ(std::count_if(review.calls.begin(), review.calls.end(),
                            [](const std::string& call) { return call.rfind("trash", 0) == 0; }),
              0);
    EXPECT_FALSE(fs::exists(review.path("node_modules")));
    EXPECT_EQ(readFile(review.work / "outside/precious.txt"), "keep me");
    EXPECT_TRUE(review.trashIsEmpty());
    EXPECT_EQ(receipt.status, CleanupStatus::completed);
    EXPECT_EQ(receipt.mode, CleanupMode::hibernate);
}

TEST(CleanupExecutor, APlanForAToolCommandNeverDeletesFolders)
{
    Review review({"node_modules"});
    // Replaces the plan for the Trash made by the constructor; the folder and the record stay the
    // same.
    review.plan = review.policy->makePlan(review.record, review.record.generatedPaths, CleanupMode::toolCommand);

    auto receipt = review.run();

    // The mode isn't refused up front: the run yields a receipt in which the folder is skipped
    // with a reason.
    ASSERT_EQ(receipt.results.size(), 1u);
    EXPECT_EQ(receipt.results[0].outcome,
              CandidateResult::Outcome{
                  skippedBecause("Korvane only moves or removes folders in a Trash or permanent cleanup.")});
    EXPECT_TRUE(fs::exists(review.path("node_modules/data/file.bin")));
    EXPECT_EQ(receipt.status, CleanupStatus::failed);
}

TEST(CleanupExecutor, AMoveWhosePlaceWentUnreportedIsStillRecordedAsAMove)
{
    Review review({"node_modules"});
    korvane::platform::FileIdentity moved{};
    std::optional<std::int64_t> birthTime;
    std::optional<korvane::records::FolderIdentity> folder;
    // The folder really moves, but its address is removed from what the step returns. The identity
    // is kept aside first, to compare with the receipt.
    review.hooks.trash = [&](const FileURL& url) {
        auto item = CleanupExecutionHooks::moveToTrash(url);
        moved = {*item.device, *item.inode};
        birthTime = item.birthTime;
        folder = item.folder;
        item.url.reset();
        return item;
    };

    auto receipt = review.run();

    ASSERT_EQ(receipt.results.size(), 1u);
    // An empty Trash path still goes with a Trashed outcome, and the identity remains to tell
    // which folder it was. The folder has left the project, so the receipt counts as completed.
    EXPECT_EQ(receipt.results[0].outcome,
              (CandidateResult::Outcome{CandidateResult::Trashed{"", moved.device, moved.inode, birthTime, folder}}));
    EXPECT_EQ(receipt.status, CleanupStatus::completed);
}

// The totals are first computed from handmade results, without any run, and then once through the
// executor.
TEST(CleanupExecutor, ReceiptStatusFollowsTheResults)
{
    Review review({"node_modules", ".next"});
    auto bytes0 = review.plan->candidates[0].estimatedBytes;
    // The path and numbers of the Trash entry are invented; the totals need only the folder's path
    // and the kind of outcome.
    auto trashed = [](const std::string& path) { return CandidateResult{path, CandidateResult::Trashed{"/t", 1, 2}}; };
    auto skipped = [](const std::string& path) { return CandidateResult{path, CandidateResult::Skipped{"No longer exists."}}; };
    struct Case {
        std::vector<CandidateResult> results;
        CleanupStatus status;
        std::vector<std::string> paths;
        std::uint64_t bytes;
    };
    // No results at all mean canceled, while results without a change mean failed. Moved and
    // removed folders count the same. In the fourth case the results come in reverse, yet the
    // paths are expected in the plan's order. In the last one a path the plan doesn't have adds
    // neither a path nor bytes.
    const std::vector<Case> cases{
        {{}, CleanupStatus::canceled, {}, 0},
        {{skipped(review.path("node_modules")), skipped(review.path(".next"))}, CleanupStatus::failed, {}, 0},
        {{trashed(review.path("node_modules")), skipped(review.path(".next"))}, CleanupStatus::partial,
         {review.path("node_modules")}, bytes0},
        {{CandidateResult{review.path(".next"), CandidateResult::Removed{}}, trashed(review.path("node_modules"))},
         CleanupStatus::completed, {review.path("node_modules"), review.path(".next")}, review.plan->estimatedBytes()},
        {{trashed(review.path("elsewhere"))}, CleanupStatus::failed, {}, 0},
    };
    for (const auto& c : cases) {
        CleanupTotals totals(c.results, *review.plan);
        EXPECT_EQ(totals.status, c.status);
        EXPECT_EQ(totals.paths, c.paths);
        EXPECT_EQ(totals.estimatedBytes, c.bytes);
    }

    // Every folder is now excluded on the re-check, so a real run has to arrive at the same status
    // as the case with two skips.
    review.hooks.revalidate = [](const CleanupCandidate&) {
        return std::optional<GeneratedItemExclusion>(
            GeneratedItemExclusion{GeneratedItemExclusion::Code::unverified, "Korvane couldn't re-check this folder."});
    };
    auto receipt = review.run();
    EXPECT_EQ(receipt.status, CleanupStatus::failed);
    EXPECT_TRUE(receipt.paths.empty());
    EXPECT_EQ(receipt.estimatedBytes, 0u);
}

TEST(CleanupExecutor, PlannedReceiptCarriesTheWakeCommandWhenThereIsOne)
{
    Review review({"node_modules"});
    // The planned receipt describes a run before it has any result. Comparing whole receipts also
    // means that the fields not set below, such as the results, must still have their default
    // values.
    auto planned = CleanupExecutor::plannedReceipt(*review.plan, review.record, "r", Date{10});
    CleanupReceipt expected;
    expected.id = "r";
    expected.projectID = review.record.id;
    expected.mode = CleanupMode::trash;
    expected.createdAt = Date{10};
    expected.status = CleanupStatus::planned;
    expected.wakeCommand = "npm ci --ignore-scripts";
    expected.repositoryName = "shop";
    expected.branchName = "main";
    EXPECT_EQ(planned, expected);

    // For an unknown package manager there is no command that would reinstall the folders. The
    // plan is made again so that it belongs to the changed record.
    review.record.packageManager = korvane::records::PackageManager::unknown;
    review.plan = review.policy->makePlan(review.record, review.record.generatedPaths, CleanupMode::trash);
    EXPECT_FALSE(CleanupExecutor::plannedReceipt(*review.plan, review.record, "r", Date{10}).wakeCommand);
    // The missing command doesn't prevent the cleanup; the run succeeds and its receipt just has
    // no command.
    EXPECT_FALSE(review.run().wakeCommand);
}

// The whole road with the production hooks: a plan, the run, the Trash as other
// tools see it, and Put Back.
TEST(CleanupExecutor, LiveRunTrashesRecordsAndPutsBackByteForByte)
{
    Review review({"node_modules", "dist", "packages/web/node_modules"});
    writeFile(review.path("node_modules/.bin/tool"), "#!/bin/sh\necho hi\n");
    // The link is relative and stays inside node_modules: from .bin it leads to data/file.bin. The
    // file and the link give the comparison after Put Back more than plain data to check.
    fs::create_symlink("../data/file.bin", review.path("node_modules/.bin/link"));
    // Both entries above were added after the constructor's plan, so the folder is reviewed again.
    review.plan = review.policy->makePlan(review.record, review.record.generatedPaths, CleanupMode::trash);
    // Keyed by the folder's original path, the same path a restored result reports.
    std::map<std::string, std::map<std::string, std::string>> before;
    for (const auto& c : review.plan->candidates) before[c.path.path()] = tree(c.path.path());

    std::vector<CandidateResult> recorded;
    bool begun = false;
    auto hooks = CleanupExecutionHooks::live(
        review.record, *review.policy, std::make_shared<FakeGit>(WorkingTreeLocation::topLevel), [&] { begun = true; },
        [&](int, const CandidateResult& result) { recorded.push_back(result); }, [](int, int) {});

    auto receipt = CleanupExecutor().execute(*review.plan, review.record, *review.policy, true, "live", Date::now(), hooks);

    EXPECT_TRUE(begun);
    ASSERT_EQ(receipt.results.size(), 3u);
    // What was handed over for storing during the run must be the same as what the receipt shows
    // at the end.
    EXPECT_EQ(recorded, receipt.results);
    EXPECT_EQ(receipt.status, CleanupStatus::completed);
    for (const auto& result : receipt.results) {
        SCOPED_TRACE(result.path);
        auto* trashed = std::get_if<CandidateResult::Trashed>(&result.outcome);
        ASSERT_NE(trashed, nullptr);
        // Both values are dereferenced in the next check, so the test stops here without them.
        ASSERT_TRUE(trashed->device && trashed->inode);
        EXPECT_EQ(korvane::platform::fileIdentity(trashed->trashPath),
                  (korvane::platform::FileIdentity{*trashed->device, *trashed->inode}));
        auto name = fs::path(trashed->trashPath).filename().string();
        // Searches for the whole line, so a longer path that merely starts the same way can't
        // match. The trashinfo format percent-encodes special characters, so the plain comparison
        // needs a test path without any.
        EXPECT_NE(readFile(review.home.trash() + "/info/" + name + ".trashinfo").find("\nPath=" + result.path + "\n"),
                  std::string::npos);
    }

    std::string why;
    // An independent look at the same Trash. Where gio can't be used, only this part is left out
    // and the reason is printed; the rest of the test goes on.
    if (auto listed = gioTrash({"--list"}, why)) {
        for (const auto& result : receipt.results)
            EXPECT_NE(listed->find("\t" + result.path + "\n"), std::string::npos) << *listed;
    } else {
        std::cout << "[ SKIPPED  ] gio's view of the Trash: " << why << "\n";
    }

    // No accepted folders are given, so each parent has to be the one recorded in the receipt.
    auto restored = TrashRestorer().restore(receipt.results);
    ASSERT_EQ(restored.size(), 3u);
    for (const auto& r : restored) {
        EXPECT_EQ(r.outcome, TrashRestorer::Outcome::restored()) << r.path;
        EXPECT_EQ(tree(r.path), before[r.path]) << r.path;
    }
    // Each restored item must take its trashinfo file along, or other tools would list something
    // that is no longer there.
    EXPECT_TRUE(fs::is_empty(review.home.trash() + "/info")) << "no ghost entries";
    // The same receipt is used again. The folder at the original path has the recorded identity,
    // which is recognised before the Trash is searched.
    EXPECT_EQ(TrashRestorer().restore(receipt.results)[0].outcome, TrashRestorer::Outcome::alreadyInPlace())
        << "Put Back twice changes nothing, and says nothing was put back";
}

TEST(CleanupExecutor, LiveRunRefusesAProjectARunningProcessWorksIn)
{
    Review review({"node_modules"});
    // The process works in src, not in the folder to be cleaned: use anywhere in the project has
    // to stop the run.
    SleepingProcess sleeper(review.path("src"));
    ASSERT_GT(sleeper.pid(), 0);
    // No Git is passed, because the usage check ends the run before a candidate would be
    // re-checked.
    auto hooks = CleanupExecutionHooks::live(review.record, *review.policy, nullptr, [] {},
                                             [](int, const CandidateResult&) {}, [](int, int) {});
    try {
        CleanupExecutor().execute(*review.plan, review.record, *review.policy, true, "live", Date::now(), hooks);
        ADD_FAILURE() << "ran although sleep works in the project";
    } catch (const SafetyEngineError& error) {
        // The full text is compared, so no process other than the sleeper may be named, such as
        // the test itself.
        EXPECT_EQ(error.errorDescription(), "In use by sleep (pid " + std::to_string(sleeper.pid()) + ").");
    }
    EXPECT_TRUE(fs::exists(review.path("node_modules/data/file.bin")));
    EXPECT_TRUE(review.trashIsEmpty());
}

// A folder above the candidate, or the candidate itself, swapped while the executor
// re-checks it: the default steps act on what was checked or on nothing.
TEST(CleanupExecutor, AFolderSwappedDuringTheRecheckRedirectsNothing)
{
    // The parent becomes a link to another project's folder of the same layout, so the old path
    // still leads to a node_modules folder, only the wrong one.
    const auto toLink = [](Review& r) {
        fs::rename(r.path("packages/web"), r.work / "web-kept");
        fs::create_directory_symlink(r.work / "other/packages/web", r.path("packages/web"));
    };
    // The parent is replaced by a real folder from the other project. No link is involved, so only
    // the candidate's identity can tell the difference.
    const auto toOthersParent = [](Review& r) {
        fs::rename(r.path("packages/web"), r.work / "web-kept");
        fs::rename(r.work / "other/packages/web", r.path("packages/web"));
    };
    // The parent stays, and only the candidate itself is exchanged for the other project's folder.
    const auto toOthersFolder = [](Review& r) {
        fs::rename(r.path("packages/web/node_modules"), r.work / "web-kept");
        fs::rename(r.work / "other/packages/web/node_modules", r.path("packages/web/node_modules"));
    };
    // A plain file takes the candidate's place. Removing by path would delete it, although it was
    // never reviewed.
    const auto toFile = [](Review& r) {
        fs::rename(r.path("packages/web/node_modules"), r.work / "web-kept");
        fs::rename(r.work / "other/packages/web/node_modules/tracked.txt", r.path("packages/web/node_modules"));
    };
    struct Case {
        std::string name;
        CleanupMode mode;
        std::function<void(Review&)> swap;
        // Where the other project's file lies after the swap, below the test's folder.
        std::string othersFile;
        // A failure's text, or, for a folder that is not the reviewed one, the skip's whole reason.
        std::string reason;
    };
    const std::string replaced = "Replaced since review by another folder, which stays.";
    const std::string folderAbove = "a folder on its way changed since Korvane checked it";
    const std::vector<Case> cases{
        {"a folder above, for a link", CleanupMode::trash, toLink, "other/packages/web/node_modules/tracked.txt",
         folderAbove},
        {"a folder above, for a link, removing", CleanupMode::hibernate, toLink,
         "other/packages/web/node_modules/tracked.txt", folderAbove},
        {"a folder above, for another project's folder", CleanupMode::trash, toOthersParent,
         "shop/packages/web/node_modules/tracked.txt", replaced},
        {"the folder, for another project's folder", CleanupMode::trash, toOthersFolder,
         "shop/packages/web/node_modules/tracked.txt", replaced},
        {"the folder, for another project's folder, removing", CleanupMode::hibernate, toOthersFolder,
         "shop/packages/web/node_modules/tracked.txt", replaced},
        {"the folder, for a file, removing", CleanupMode::hibernate, toFile, "shop/packages/web/node_modules", replaced},
    };
    // Each swap is tried with openat2 and with the fallback for kernels lacking it, as both ways
    // have to give the same answer.
    for (const auto& c : cases) for (bool withoutOpenat2 : {false, true}) {
        SCOPED_TRACE(c.name + (withoutOpenat2 ? ", on a kernel without openat2" : ""));
        korvane::platform::simulateMissingOpenat2(withoutOpenat2);
        Review review({"packages/web/node_modules"}, c.mode);
        // Another project's folder of the same name, which is not rebuildable.
        writeFile(review.work / "other/packages/web/node_modules/tracked.txt", "another project's");
        review.plan = review.policy->makePlan(review.record, review.record.generatedPaths, c.mode);
        // The default steps themselves are under test here, so they replace the logging ones.
        review.hooks.trash = CleanupExecutionHooks::moveToTrash;
        review.hooks.remove = CleanupExecutionHooks::removeItem;
        // The swap happens inside the re-check and then reports no objection, so whatever notices
        // it has to do so after this hook has returned.
        review.hooks.revalidate = [&](const CleanupCandidate&) {
            c.swap(review);
            return std::optional<GeneratedItemExclusion>();
        };

        auto receipt = review.run();

        ASSERT_EQ(receipt.results.size(), 1u);
        // A different folder at the end of the path is a skip with a fixed reason. A link on the
        // way makes the step itself fail, and its message is only searched for the telling part.
        if (c.reason == replaced) {
            EXPECT_EQ(receipt.results[0].outcome, CandidateResult::Outcome{skippedBecause(replaced)});
        } else {
            auto* failed = std::get_if<CandidateResult::Failed>(&receipt.results[0].outcome);
            EXPECT_NE(failed, nullptr) << "the change went ahead";
            if (failed) {
                EXPECT_NE(failed->message.find(c.reason), std::string::npos) << failed->message;
            }
        }
        // Depending on the swap, this file now lies inside the project at the reviewed path,
        // exactly where a careless move or removal would take it.
        EXPECT_EQ(readFile(review.work / c.othersFile), "another project's");
        EXPECT_TRUE(fs::exists(review.work / "web-kept")) << "the checked folder, moved aside by the swap, is whole";
        EXPECT_TRUE(review.trashIsEmpty());
        EXPECT_EQ(receipt.status, CleanupStatus::failed);
    }
    // The switch outlives the loop, so it is set back for the tests that follow.
    korvane::platform::simulateMissingOpenat2(false);
}

TEST(CleanupExecutor, APermanentCleanupNeverDeletesAcrossAMount)
{
    Review review({"node_modules"}, CleanupMode::hibernate);
    writeFile(review.work / "shared-data/precious.db", "not rebuildable");
    // The other folder now appears inside the candidate without any link, so a removal that only
    // avoided links would go on into it.
    BindMount bind(review.work / "shared-data", review.path("node_modules/.cache/share"));
    // Mounting isn't possible everywhere; the test is then reported as skipped with the reason.
    if (!bind.mounted()) GTEST_SKIP() << bind.why();
    // The mount changed what lies below the candidate, so the plan is made again with it in place.
    review.plan = review.policy->makePlan(review.record, review.record.generatedPaths, CleanupMode::hibernate);
    review.hooks.remove = CleanupExecutionHooks::removeItem;
    // The fallback for kernels without openat2 tells the mount by its mount-root attribute.
    korvane::platform::simulateMissingOpenat2(true);
    auto fallback = review.run();
    korvane::platform::simulateMissingOpenat2(false);
    EXPECT_EQ(fallback.results.at(0).outcome,
              (CandidateResult::Outcome{CandidateResult::Failed{
                  "Couldn't remove node_modules: another disk is mounted inside it, and Korvane never deletes across a "
                  "mount."}}));
    // The first run may have left the folder changed, and a plan that no longer matches the disk
    // would be refused before the removal is tried.
    review.plan = review.policy->makePlan(review.record, review.record.generatedPaths, CleanupMode::hibernate);

    auto receipt = review.run();

    ASSERT_EQ(receipt.results.size(), 1u);
    EXPECT_EQ(receipt.results[0].outcome,
              (CandidateResult::Outcome{CandidateResult::Failed{
                  "Couldn't remove node_modules: another disk is mounted inside it, and Korvane never deletes across a "
                  "mount."}}));
    // The mounted data has to survive both runs, as it is read only after the second.
    EXPECT_EQ(readFile(review.work / "shared-data/precious.db"), "not rebuildable");
    EXPECT_EQ(receipt.status, CleanupStatus::failed);
}
