/*
 * Checks how SafetyPolicy sorts discovered paths into cleanup candidates and refusals, and how it
 * later tells whether a plan still fits the disk. makePlan takes the scanned project record, the
 * discovered paths and a mode; a path becomes a candidate when its location, its name, its type on
 * disk and the scan result all agree. The plan carries a fingerprint that isCurrent checks against
 * the present state, so tests make a plan first, change something and then ask. The CleanupPlan
 * tests store plans as JSON and read them back, with and without pins.
 */
#include "korvane/safety/SafetyPolicy.hpp"

#include "korvane/platform/LinkFreeOpen.hpp"

#include "CleanupTestSupport.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

using namespace cleanup_test;
using korvane::records::CleanupMode;
using korvane::records::Date;
using korvane::safety::CleanupCandidate;
using korvane::safety::CleanupPlan;
using korvane::safety::ProtectedPathReason;
using korvane::safety::SafetyPolicy;

namespace {

const std::string safeReason = "Rebuildable generated data identified by Korvane's safe rule set.";

// A web project beside a folder outside it, with every kind of entry a review meets.
struct WebProject {
    // work has to stay above root: members are initialised in order of declaration, and root is
    // built from work.
    TemporaryFolder work;
    std::string root = work / "shop";
    korvane::records::ProjectRecord record;

    WebProject()
    {
        writeFile(root + "/package.json", "{}");
        writeFile(root + "/package-lock.json", "{}");
        writeFile(root + "/src/index.js", "console.log(1);\n");
        writeFile(root + "/node_modules/left-pad/index.js", std::string(10000, 'x'));
        writeFile(root + "/dist/app.js", "built");
        // On disk but left out of the record, so the policy treats it as not yet verified.
        writeFile(root + "/.next/cache/x", "cache");
        // The record lists build as eligible although it is a file, so the refusal has to come
        // from looking at the disk.
        writeFile(root + "/build", "a file named build");
        writeFile(root + "/.git/HEAD", "ref: refs/heads/main\n");
        writeFile(root + "/packages/web/package.json", "{}");
        writeFile(root + "/packages/web/node_modules/react/index.js", "react");
        writeFile(work / "elsewhere/node_modules/x", "outside");
        // linked points to packages, which holds a valid node_modules; the same folder is accepted
        // by its real path and refused through the link.
        fs::create_directory_symlink(root + "/packages", root + "/linked");
        record = project(root, {eligible("node_modules"), excluded("dist", "Not listed in .gitignore — it may contain source files."),
                                eligible("packages/web/node_modules"), eligible("build")});
    }
    FileURL at(const std::string& relative) const { return FileURL::directory(root + "/" + relative); }
};

} // namespace

TEST(SafetyPolicy, EachDiscoveredPathIsCleanedOnlyWhenEveryRuleAllowsIt)
{
    WebProject p;
    SafetyPolicy policy(FileURL::directory(p.root), {});
    struct Case {
        FileURL discovered;
        std::string reportedPath;
        std::string reason;
    };
    // reportedPath is where the refusal arose, which can be above the discovered path: .git for
    // .git/hooks, linked for linked/web/node_modules, packages for a node_modules nested in
    // another one. In node_modules/../../elsewhere/node_modules the first .. leads back to shop
    // and the second to work, so the path lands in elsewhere, outside the project.
    const std::vector<Case> cases{
        {p.at("node_modules"), p.root + "/node_modules", safeReason},
        {p.at("packages/web/node_modules"), p.root + "/packages/web/node_modules", safeReason},
        {FileURL::directory(p.root), p.root, "Outside the selected project boundary."},
        {FileURL::directory(p.work / "elsewhere/node_modules"), p.work / "elsewhere/node_modules",
         "Outside the selected project boundary."},
        {p.at("node_modules/../../elsewhere/node_modules"), p.work / "elsewhere/node_modules",
         "Outside the selected project boundary."},
        {p.at("linked/web/node_modules"), p.root + "/linked", "Symlink boundaries are never crossed during cleanup."},
        {p.at(".git/hooks"), p.root + "/.git", "Git history and worktree metadata are never modified."},
        {p.at("package-lock.json"), p.root + "/package-lock.json", "Lockfiles are required to restore dependencies."},
        {p.at("dist"), p.root + "/dist", "Not listed in .gitignore — it may contain source files."},
        {p.at(".next"), p.root + "/.next", "Korvane hasn't verified this folder yet. Scan again to include it."},
        {p.at("coverage"), p.root + "/coverage", "This folder no longer exists."},
        {p.at("build"), p.root + "/build", "Is a file, not a folder — only generated folders are cleaned."},
        {p.at("src/lib"), p.root + "/src", "Source code and project configuration are never modified."},
        {p.at("packages/web/node_modules/react/node_modules"), p.root + "/packages",
         "Source code and project configuration are never modified."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.discovered.path());
        auto plan = policy.makePlan(p.record, {c.discovered}, CleanupMode::trash);
        std::vector<std::pair<std::string, std::string>> reported;
        // Candidates are collected before refusals, so an accepted path sits at index 0 even
        // though the refusal of dist is in the plan as well.
        for (const auto& candidate : plan.candidates) reported.emplace_back(candidate.id, candidate.reason);
        // The first refusal is the discovered path's; the scanned exclusion of dist follows.
        if (!plan.protectedReasons.empty()) reported.emplace_back(plan.protectedReasons[0].id, plan.protectedReasons[0].reason);
        ASSERT_FALSE(reported.empty());
        EXPECT_EQ(reported[0], std::make_pair(c.reportedPath, c.reason));
    }
}

TEST(SafetyPolicy, PlanListsEachPathOnceAndFingerprintsTheDisk)
{
    WebProject p;
    SafetyPolicy policy(FileURL::directory(p.root), {});
    auto before = Date::now();
    // Five paths name four folders, since node_modules and node_modules/ are the same. Two become
    // candidates, and dist and src are refused.
    auto plan = policy.makePlan(p.record, {p.at("node_modules"), p.at("dist"), p.at("node_modules/"),
                                           p.at("packages/web/node_modules"), p.at("src")},
                                CleanupMode::trash);

    ASSERT_EQ(plan.candidates.size(), 2u);
    EXPECT_EQ(plan.candidates[0].path.path(), p.root + "/node_modules");
    EXPECT_EQ(plan.candidates[1].path.path(), p.root + "/packages/web/node_modules");
    EXPECT_GE(plan.candidates[0].estimatedBytes, 10000u);
    EXPECT_EQ(plan.estimatedBytes(), plan.candidates[0].estimatedBytes + plan.candidates[1].estimatedBytes);
    std::vector<std::string> protectedIDs;
    for (const auto& reason : plan.protectedReasons) protectedIDs.push_back(reason.id);
    EXPECT_EQ(protectedIDs, (std::vector<std::string>{p.root + "/dist", p.root + "/src"}))
        << "dist refused once although both the discovered path and the scanned item name it";
    EXPECT_EQ(plan.id, p.record.id + ":" + plan.fingerprint);
    EXPECT_GE(plan.createdAt, before);

    // The documented text, so other tools (and a later release) compute the same value.
    EXPECT_EQ(plan.fingerprint,
              documentedFingerprint(p.record, {p.root + "/packages/web/node_modules", p.root + "/node_modules"}, "trash"));
    EXPECT_TRUE(policy.isCurrent(plan, p.record));

    // Nothing was discovered, yet dist is still refused because the record itself excludes it.
    auto empty = policy.makePlan(p.record, {}, CleanupMode::trash);
    EXPECT_TRUE(empty.candidates.empty());
    EXPECT_EQ(empty.estimatedBytes(), 0u);
    ASSERT_EQ(empty.protectedReasons.size(), 1u);
    EXPECT_EQ(empty.protectedReasons[0].id, p.root + "/dist");
}

TEST(SafetyPolicy, AnyChangeOfACandidateMakesThePlanStale)
{
    // change may alter the disk, the record or the plan itself; current is what isCurrent has to
    // return afterwards.
    struct Case {
        std::string name;
        std::function<void(WebProject&, CleanupPlan&)> change;
        bool current;
    };
    // Adding src/new.js touches src, which is neither a candidate nor the parent of one, so the
    // plan holds. The order of candidates doesn't matter either, but the mode, the project's path
    // and its id do, even with the disk untouched.
    const std::vector<Case> cases{
        {"nothing", [](WebProject&, CleanupPlan&) {}, true},
        {"candidates reordered", [](WebProject&, CleanupPlan& plan) { std::swap(plan.candidates[0], plan.candidates[1]); }, true},
        {"an entry of an unplanned folder changed", [](WebProject& p, CleanupPlan&) { writeFile(p.root + "/src/new.js", ""); },
         true},
        {"1 ns newer", [](WebProject& p, CleanupPlan&) { touchByOneNanosecond(p.root + "/node_modules"); }, false},
        {"entry added inside", [](WebProject& p, CleanupPlan&) { writeFile(p.root + "/node_modules/new", ""); }, false},
        {"deleted", [](WebProject& p, CleanupPlan&) { fs::remove_all(p.root + "/node_modules"); }, false},
        {"replaced by a symbolic link",
         [](WebProject& p, CleanupPlan&) {
             // The renamed folder keeps its contents and identity, so the change is visible only
             // when the path is read without following the link.
             fs::rename(p.root + "/node_modules", p.work / "moved");
             fs::create_directory_symlink(p.work / "moved", p.root + "/node_modules");
         },
         false},
        {"replaced by another folder",
         [](WebProject& p, CleanupPlan&) {
             // fresh is made while the old folder still exists, so the two can't share an inode
             // number. Deleting first could let the file system reuse it.
             fs::create_directory(p.work / "fresh");
             fs::remove_all(p.root + "/node_modules");
             fs::rename(p.work / "fresh", p.root + "/node_modules");
         },
         false},
        {"its parent replaced, the folder itself moved into the new one",
         [](WebProject& p, CleanupPlan&) {
             // Renaming inside work leaves node_modules the same folder at the same path. What
             // differs is its parent, and web-old still exists, so the new web can't have its
             // inode number.
             fs::rename(p.root + "/packages/web", p.work / "web-old");
             fs::create_directories(p.root + "/packages/web");
             fs::rename(p.work / "web-old/node_modules", p.root + "/packages/web/node_modules");
         },
         false},
        {"mode changed", [](WebProject&, CleanupPlan& plan) { plan.mode = CleanupMode::hibernate; }, false},
        {"project moved", [](WebProject& p, CleanupPlan&) { p.record.path = FileURL::directory(p.root + "-other"); }, false},
        {"another project id", [](WebProject& p, CleanupPlan&) { p.record.id = "0"; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets a new project, because the changes alter the tree and the record.
        WebProject p;
        SafetyPolicy policy(FileURL::directory(p.root), {});
        auto plan = policy.makePlan(p.record, {p.at("node_modules"), p.at("packages/web/node_modules")}, CleanupMode::trash);
        c.change(p, plan);
        EXPECT_EQ(policy.isCurrent(plan, p.record), c.current);
    }

    // A path lstat cannot read stays "unreadable", and so stays current while it stays so.
    WebProject p;
    SafetyPolicy policy(FileURL::directory(p.root), {});
    // Built by hand because makePlan refuses a folder that isn't there.
    CleanupPlan unreadable(p.record.id, CleanupMode::trash, {CleanupCandidate(p.at("gone"), safeReason, 1)}, {},
                           documentedFingerprint(p.record, {p.root + "/gone"}, "trash"),
                           Date::now());
    EXPECT_TRUE(policy.isCurrent(unreadable, p.record));
}

TEST(SafetyPolicy, CustomNamesAndLinkedRootsAreHonoured)
{
    WebProject p;
    writeFile(p.root + "/Artifacts/out.bin", "x");
    fs::create_directory_symlink(p.root, p.work / "shop-link");
    // Listed as eligible in the record, or the policy would take it for a folder the scan hasn't
    // verified, as with .next.
    p.record.generatedItems.push_back(eligible("Artifacts"));

    // ARTIFACTS is stored as artifacts and matches the folder Artifacts, so letter case doesn't
    // matter. The root given through a link is resolved, which is why paths under p.root count as
    // inside.
    SafetyPolicy policy(FileURL::directory(p.work / "shop-link"), {"ARTIFACTS"});
    EXPECT_EQ(policy.projectRoot().path(), p.root);
    EXPECT_EQ(policy.customGeneratedNames(), (std::set<std::string>{"artifacts"}));
    auto plan = policy.makePlan(p.record, {p.at("Artifacts")}, CleanupMode::trash);
    ASSERT_EQ(plan.candidates.size(), 1u);
    EXPECT_EQ(plan.candidates[0].id, p.root + "/Artifacts");

    // The record still calls Artifacts eligible, but without the custom name the policy refuses
    // it: a scan result alone can't widen the set of names.
    SafetyPolicy withoutName(FileURL::directory(p.root), {});
    auto refused = withoutName.makePlan(p.record, {p.at("Artifacts")}, CleanupMode::trash);
    EXPECT_TRUE(refused.candidates.empty());
    EXPECT_EQ(refused.protectedReasons[0].reason, "Source code and project configuration are never modified.");
}

TEST(CleanupPlan, SurvivesItsJSONForm)
{
    // The dot in /p/./node_modules is dropped when the candidate is built, and the space in "a b"
    // has to survive the JSON form.
    CleanupPlan plan("abc", CleanupMode::hibernate,
                     {CleanupCandidate(FileURL::directory("/p/./node_modules"), safeReason, 42),
                      CleanupCandidate(FileURL::directory("/p/a b/dist"), safeReason, 0)},
                     {ProtectedPathReason(FileURL::path("/p/src"), "Source code and project configuration are never modified.")},
                     std::string(64, 'f'), Date{1000.5});
    EXPECT_EQ(plan.candidates[0].id, "/p/node_modules");
    EXPECT_EQ(plan.id, "abc:" + std::string(64, 'f'));
    EXPECT_EQ(CleanupPlan::fromJSON(plan.toJSON()), plan);

    auto stored = plan.toJSON();
    // A stored id is taken as it is, not rebuilt from projectID and fingerprint.
    stored["id"] = "kept as stored";
    stored.erase("createdAt");
    auto read = CleanupPlan::fromJSON(stored);
    EXPECT_EQ(read.id, "kept as stored");
    EXPECT_EQ(read.createdAt, Date::distantPast()) << "a plan without a date is treated as expired";

    // Unlike createdAt, these keys are required. A fresh JSON copy per round leaves exactly one of
    // them missing.
    for (const auto* key : {"projectID", "mode", "candidates", "protectedReasons", "fingerprint", "id"}) {
        auto missing = plan.toJSON();
        missing.erase(key);
        EXPECT_THROW(CleanupPlan::fromJSON(missing), korvane::records::json::DecodingError) << key;
    }
    // An unknown mode is an error rather than a fallback to some default.
    auto badMode = plan.toJSON();
    badMode["mode"] = "shred";
    EXPECT_THROW(CleanupPlan::fromJSON(badMode), korvane::records::json::DecodingError);
}

TEST(CleanupPlan, KeepsEachCandidatesPinAndReadsPlansStoredWithoutOne)
{
    WebProject p;
    SafetyPolicy policy(FileURL::directory(p.root), {});
    auto plan = policy.makePlan(p.record, {p.at("node_modules"), p.at("packages/web/node_modules")}, CleanupMode::trash);
    ASSERT_EQ(plan.candidates.size(), 2u);
    for (const auto& candidate : plan.candidates) {
        ASSERT_TRUE(candidate.pin) << candidate.id;
        // Both identities are read from the disk again here, so the pin is compared with the
        // folder and its parent and not with itself.
        auto item = korvane::platform::entryStatusWithoutLinks(candidate.path.path());
        auto parent = korvane::platform::entryStatusWithoutLinks(candidate.path.deletingLastPathComponent().path());
        ASSERT_TRUE(item && parent);
        EXPECT_EQ(candidate.pin->item, item->identity);
        EXPECT_EQ(candidate.pin->parent, parent->identity);
    }
    EXPECT_EQ(CleanupPlan::fromJSON(plan.toJSON()), plan);

    // As written before pins were kept: it still loads, its candidates without pins.
    auto stored = plan.toJSON();
    // The loop variable is a reference, so the pins are erased in stored itself and not in copies.
    for (auto& candidate : stored["candidates"]) candidate.erase("pin");
    auto old = CleanupPlan::fromJSON(stored);
    EXPECT_FALSE(old.candidates[0].pin);
    EXPECT_EQ(old.candidates[0].path, plan.candidates[0].path);

    // The fingerprint covers the pins: one edited afterwards no longer matches.
    auto edited = plan;
    edited.candidates[0].pin->item.file.inode += 1;
    EXPECT_FALSE(policy.isCurrent(edited, p.record));
    auto birth = plan;
    // birthTime may be absent, since not every file system records it. value_or(0) + 1 gives a
    // different value either way: an absent one becomes 1, a present one grows by 1.
    birth.candidates[1].pin->parent.birthTime = birth.candidates[1].pin->parent.birthTime.value_or(0) + 1;
    EXPECT_FALSE(policy.isCurrent(birth, p.record));
    EXPECT_TRUE(policy.isCurrent(plan, p.record));
}
