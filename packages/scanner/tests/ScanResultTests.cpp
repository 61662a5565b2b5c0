/*
 * Checks how scan results turn into JSON and back, and how progress values and scanner errors
 * compare and read as text. A fixture builder returns a fresh, fully populated result on each
 * call, so a test can damage its own JSON copy without affecting another. The JSON tests follow
 * one path: build, serialise, change or remove a key, decode, then compare. Together they fix the
 * line between strict and tolerant reading: the five top-level keys must be present and well
 * formed, while certain nested fields fall back to defaults.
 */
#include "korvane/scanner/ScanProgress.hpp"
#include "korvane/scanner/ScanResult.hpp"
#include "korvane/scanner/ScannerError.hpp"

#include <gtest/gtest.h>

using namespace korvane::records;
using namespace korvane::scanner;
using json::DecodingError;
using json::Json;

namespace {

// Fields are filled with distinctive values so that a member dropped in the round trip shows up as
// an inequality. Later tests depend on positions here: worktree 0 and project 0 are dirty, and
// issue 1 is the permission error.
ScanResult sampleResult()
{
    WorktreeRecord main{"w1", FileURL::directory("/work/app"), "main", true, GitWorkingState::dirty()};
    WorktreeRecord linked{"w2", FileURL::directory("/work/app-feature"), "HEAD", false, GitWorkingState::unknown("Git timed out")};
    RepositoryRecord repository{"r1", "app", FileURL::directory("/work/app"), {main, linked}};

    ProjectRecord project;
    project.id = "p1";
    project.repositoryName = "app";
    project.branchName = "main";
    project.path = FileURL::directory("/work/app");
    project.packageManager = PackageManager::pnpm;
    // The fractions .25 here and .125 below are exact in binary, so dates can be compared with
    // plain equality after a round trip.
    project.lastSourceActivity = Date{790'000'000.25};
    project.state = ProjectState::recent;
    project.totalBytes = 9000;
    project.reclaimableBytes = 4096;
    project.generatedPaths = {FileURL::directory("/work/app/node_modules")};
    project.isGitWorktree = true;
    project.logicalBytes = 8000;
    project.allocatedBytes = 9000;
    project.storageUncertainty = {StorageUncertainty::sharedPackageStore};
    project.gitState = GitWorkingState::dirty();
    // The two items cover both forms, with and without an exclusion. The reclaimable total of 4096
    // matches node_modules alone; the excluded dist adds 512 to the items but not to that total.
    project.generatedItems = {
        GeneratedItem{"node_modules", GeneratedItemKind::dependencies, 4096, true, std::nullopt},
        GeneratedItem{"dist", GeneratedItemKind::buildOutput, 512, true,
                      GeneratedItemExclusion{GeneratedItemExclusion::Code::notIgnoredByGit, "Not listed in .gitignore — it may contain source files."}},
    };

    ScanIssue stale(FileURL::directory("/work/app-gone"), ScanIssue::Kind::staleWorktree,
                    "This Git worktree is no longer present on disk. It was skipped and no files were changed.");
    ScanIssue denied(FileURL::directory("/work/secret"), ScanIssue::Kind::permissionDenied, "No permission.");
    // The stale issue is listed twice on purpose: three entries must survive, so decoding may
    // neither merge duplicates nor reorder them.
    return ScanResult{FileURL::directory("/work"), Date{800'000'000.125}, {repository}, {project}, {stale, denied, stale}};
}

} // namespace

TEST(ScanResult, JsonRoundTripAndForm)
{
    const ScanResult result = sampleResult();
    Json stored = result.toJSON();
    EXPECT_EQ(stored.size(), 5u);
    EXPECT_EQ(stored["root"], "file:///work/");
    EXPECT_EQ(stored["scannedAt"].get<double>(), 800'000'000.125);
    EXPECT_EQ(stored["issues"].size(), 3u);
    // Going through dump and parse tests the actual text form, not just the in-memory JSON tree.
    EXPECT_EQ(ScanResult::fromJSON(Json::parse(stored.dump())), result);

    // Key order carries no meaning and unknown keys are passed over.
    Json reordered = Json::parse(R"({"issues":[],"projects":[],"extra":{"x":1},"repositories":[],
        "scannedAt":12.5,"root":"file:///home/dev/My%20Projects/"})");
    auto read = ScanResult::fromJSON(reordered);
    // The stored "%20" has to decode to a space for this to equal a URL built from the plain path.
    EXPECT_EQ(read.root, FileURL::directory("/home/dev/My Projects"));
    EXPECT_EQ(read.scannedAt, Date{12.5});
    EXPECT_TRUE(read.repositories.empty() && read.projects.empty() && read.issues.empty());
}

TEST(ScanResult, EveryKeyIsRequired)
{
    for (const char* key : {"root", "scannedAt", "repositories", "projects", "issues"}) {
        // Rebuilt for each key, so exactly one key is missing at a time.
        Json stored = sampleResult().toJSON();
        stored.erase(key);
        try {
            ScanResult::fromJSON(stored);
            // Reached only if decoding did not throw. The failure is non-fatal, so the remaining
            // keys are still tried.
            ADD_FAILURE() << key << " was not required";
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind, DecodingError::Kind::keyNotFound) << key;
        }
    }
    // Each case keeps its key but spoils the value: a bare path instead of a file URL, text
    // instead of a number, an object instead of an array, and an issue holding nothing but its
    // kind.
    struct Case {
        const char* key;
        Json value;
    } corrupt[] = {
        {"root", "/work"},
        {"scannedAt", "yesterday"},
        {"projects", Json::object()},
        {"issues", Json::array({Json{{"kind", "staleWorktree"}}})},
    };
    for (const auto& c : corrupt) {
        Json stored = sampleResult().toJSON();
        stored[c.key] = c.value;
        EXPECT_THROW(ScanResult::fromJSON(stored), DecodingError) << c.key;
    }
    EXPECT_THROW(ScanResult::fromJSON(Json::array()), DecodingError);
}

TEST(ScanResult, NestedRecordsReadTolerantly)
{
    Json stored = sampleResult().toJSON();
    // Older payloads: a worktree with "isDirty", a project without Git state or
    // items, an issue without a kind.
    auto& worktree = stored["repositories"][0]["worktrees"][0];
    // The sample worktree is dirty, so reading it back as clean proves that the state came from
    // "isDirty": false and not from a leftover "gitState".
    worktree.erase("gitState");
    worktree["isDirty"] = false;
    stored["projects"][0].erase("gitState");
    stored["projects"][0].erase("generatedItems");
    // This entry was permissionDenied, so getting unreadable below shows the default being
    // applied.
    stored["issues"][1].erase("kind");

    auto read = ScanResult::fromJSON(stored);
    EXPECT_EQ(read.repositories[0].worktrees[0].gitState, GitWorkingState::clean());
    EXPECT_EQ(read.projects[0].gitState, GitWorkingState::unknown("Not inspected"));
    EXPECT_TRUE(read.projects[0].generatedItems.empty());
    EXPECT_EQ(read.issues[1].kind(), ScanIssue::Kind::unreadable);
    // The untouched neighbour must still decode in full; a fallback in one issue does not leak
    // into others.
    EXPECT_EQ(read.issues[0], sampleResult().issues[0]);
}

TEST(ScanProgress, PhasesAndEquality)
{
    // The extra parentheses keep the commas inside the braces from being taken as macro argument
    // separators.
    EXPECT_EQ((std::vector<std::string_view>{rawValue(ScanProgress::Phase::discovering), rawValue(ScanProgress::Phase::measuring),
                                             rawValue(ScanProgress::Phase::completed)}),
              (std::vector<std::string_view>{"discovering", "measuring", "completed"}));
    ScanProgress a;
    a.phase = ScanProgress::Phase::measuring;
    a.currentLocation = FileURL::directory("/work");
    ScanProgress b = a;
    EXPECT_EQ(a, b);
    // Only this field differs between the copies, so the inequality shows that equality takes the
    // latest project into account.
    b.latestProject = sampleResult().projects[0];
    EXPECT_NE(a, b);
}

TEST(ScannerError, Texts)
{
    auto missing = ScannerError::rootDoesNotExist(FileURL::directory("/work/gone away"));
    EXPECT_EQ(missing.kind(), ScannerError::Case::rootDoesNotExist);
    // Compares characters, since what() returns a C string and EXPECT_EQ would compare pointers.
    // The path appears in full, with a plain space and no trailing slash.
    EXPECT_STREQ(missing.what(), "The selected scan folder does not exist: /work/gone away");
    auto unreadable = ScannerError::rootUnreadable(FileURL::directory("/work/Secret Stuff"));
    EXPECT_EQ(unreadable.kind(), ScannerError::Case::rootUnreadable);
    EXPECT_EQ(unreadable.root(), FileURL::directory("/work/Secret Stuff"));
    // Unlike the missing-folder text, this one shows just the last path component, and its
    // apostrophe is the typographic U+2019, so a plain ' would not match.
    EXPECT_EQ(unreadable.description(),
              "Korvane can\u2019t read Secret Stuff. Allow access when the system asks, then choose the folder again.");
}
