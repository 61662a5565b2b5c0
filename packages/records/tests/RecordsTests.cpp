/*
 * Pins the stored JSON form of the records, the inference of package managers from file names, and
 * the wording of estimates and receipts. The project tests start from sampleProject, change a few
 * fields or keys and read the result back. Failing reads go through failureOf, which turns a
 * thrown DecodingError into its kind. Some older stored forms must still load, while unknown enum
 * values must be refused.
 */
#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/records/GeneratedItem.hpp"
#include "korvane/records/ProjectRecord.hpp"
#include "korvane/records/RepositoryRecord.hpp"

#include <gtest/gtest.h>

using namespace korvane::records;
using json::DecodingError;
using json::Json;

namespace {

// The path holds a space, the date a fraction, and the two items show one without and one with an
// exclusion, so a round trip covers these forms.
ProjectRecord sampleProject()
{
    return ProjectRecord{
        "id1", "app", "main", FileURL::directory("/work/my app"), PackageManager::pnpm, Date{700'000'000.5},
        ProjectState::dormant, 5000, 3000, {FileURL::directory("/work/my app/node_modules")}, true, 4800, 5000, 0,
        {StorageUncertainty::apfsSharing}, GitWorkingState::dirty(),
        {GeneratedItem{"node_modules", GeneratedItemKind::dependencies, 3000, true, std::nullopt},
         GeneratedItem{"dist", GeneratedItemKind::buildOutput, 10, true,
                       GeneratedItemExclusion{GeneratedItemExclusion::Code::trackedByGit, "Tracked."}}},
    };
}

// Returns the kind of the DecodingError that read throws; any other exception passes through to
// the test framework. If nothing is thrown, ADD_FAILURE marks the test as failed, and the value
// returned after it only satisfies the signature.
DecodingError::Kind failureOf(const std::function<void()>& read)
{
    try {
        read();
    } catch (const DecodingError& e) {
        return e.kind;
    }
    ADD_FAILURE() << "decode did not fail";
    return DecodingError::Kind::dataCorrupted;
}

} // namespace

TEST(PackageManager, InferencePrecedence)
{
    // Rows with several lockfiles fix the precedence pnpm, yarn, bun, npm. The first row lists
    // yarn.lock before pnpm-lock.yaml and still expects pnpm, so position in the list does not
    // decide. Other rows show that letter case and leading folders are ignored.
    struct Case {
        std::vector<std::string> names;
        PackageManager expected;
    } cases[] = {
        {{"package.json", "yarn.lock", "pnpm-lock.yaml"}, PackageManager::pnpm},
        {{"package.json", "yarn.lock", "bun.lockb"}, PackageManager::yarn},
        {{"bun.lock"}, PackageManager::bun},
        {{"bun.lock", "package-lock.json"}, PackageManager::bun},
        {{"PACKAGE-LOCK.JSON"}, PackageManager::npm},
        {{"npm-shrinkwrap.json"}, PackageManager::npm},
        {{"package.json"}, PackageManager::npm},
        {{"/work/app/yarn.lock", "/work/app/package.json"}, PackageManager::yarn},
        {{"Cargo.toml"}, PackageManager::unknown},
        {{}, PackageManager::unknown},
    };
    for (const auto& c : cases) EXPECT_EQ(inferPackageManager(c.names), c.expected) << c.names.size();
}

// A bare manifest names npm, but nothing pins what an install of it would bring back.
TEST(PackageManager, LockfileIsTheManagersOwnFileNotTheManifest)
{
    // The whole file name must match, so package-lock.json.bak and lock do not count, though a
    // leading folder and capital letters are accepted.
    struct Case {
        std::vector<std::string> names;
        bool expected;
    } cases[] = {
        {{"package.json"}, false},
        {{"package.json", "README.md", "src"}, false},
        {{"package.json", "package-lock.json"}, true},
        {{"/work/app/NPM-SHRINKWRAP.JSON"}, true},
        {{"yarn.lock"}, true},
        {{"pnpm-lock.yaml"}, true},
        {{"bun.lockb"}, true},
        {{"bun.lock"}, true},
        {{"package-lock.json.bak", "lock"}, false},
        {{}, false},
    };
    for (const auto& c : cases) {
        // The check for an empty list is needed because front on an empty vector is undefined.
        SCOPED_TRACE(c.names.empty() ? "none" : c.names.front());
        EXPECT_EQ(containsLockfile(c.names), c.expected);
    }
}

TEST(ProjectRecord, JsonRoundTripAndTolerantKeys)
{
    auto project = sampleProject();
    auto stored = project.toJSON();
    // Pins the number of top-level keys, so a key added to or dropped from the stored form shows
    // up here.
    EXPECT_EQ(stored.size(), 18u);
    EXPECT_EQ(stored["hasLockfile"], true);
    EXPECT_EQ(stored["path"], "file:///work/my%20app/");
    // An eligible item leaves the key out instead of writing null.
    EXPECT_FALSE(stored["generatedItems"][0].contains("exclusion"));
    // Goes through dump and parse so that the written text is tested, not just the tree in memory.
    EXPECT_EQ(ProjectRecord::fromJSON(Json::parse(stored.dump())), project);

    // A missing item list must read as empty and a null git state as unknown with a fixed reason.
    // Writing the record again puts both keys back.
    stored.erase("generatedItems");
    stored["gitState"] = nullptr;
    auto old = ProjectRecord::fromJSON(stored);
    EXPECT_EQ(old.gitState, GitWorkingState::unknown("Not inspected"));
    EXPECT_TRUE(old.generatedItems.empty());
    EXPECT_TRUE(old.toJSON().contains("gitState"));
    EXPECT_TRUE(old.toJSON().contains("generatedItems"));

    // Stored before the lockfile was recorded: only the managers known from a lockfile keep one.
    for (const auto& [manager, expected] : {std::pair{PackageManager::pnpm, true}, std::pair{PackageManager::yarn, true},
                                             std::pair{PackageManager::bun, true}, std::pair{PackageManager::npm, false},
                                             std::pair{PackageManager::unknown, false}}) {
        auto written = sampleProject();
        written.packageManager = manager;
        auto before = written.toJSON();
        // With the key gone, the value can only be inferred from the manager. The sample had the
        // flag set to true, yet npm and unknown must read back false.
        before.erase("hasLockfile");
        EXPECT_EQ(ProjectRecord::fromJSON(before).hasLockfile, expected) << rawValue(manager);
        // A stored false must win over the inference, even for managers where a missing key reads
        // as true.
        written.hasLockfile = false;
        EXPECT_FALSE(ProjectRecord::fromJSON(written.toJSON()).hasLockfile);
    }

    auto distant = sampleProject();
    distant.lastSourceActivity = Date::distantPast();
    // JSON has no infinity, so the earliest date has to be written as a finite number and read
    // back unchanged.
    EXPECT_EQ(distant.toJSON()["lastSourceActivity"].get<double>(), -63114076800.0);
    EXPECT_EQ(ProjectRecord::fromJSON(distant.toJSON()).lastSourceActivity, Date::distantPast());
}

TEST(ProjectRecord, DecodeFailures)
{
    // Each row damages one key. A value of the wrong JSON type is a typeMismatch, such as the
    // string 5 for totalBytes or the number 1 for a boolean. A value of the right type with
    // unusable content is dataCorrupted, such as the state sleeping.
    struct Case {
        const char* key;
        Json value;
        DecodingError::Kind kind;
    } cases[] = {
        {"sharedBytes", Json(), DecodingError::Kind::keyNotFound},
        {"state", "sleeping", DecodingError::Kind::dataCorrupted},
        {"path", "not a url", DecodingError::Kind::dataCorrupted},
        {"totalBytes", "5", DecodingError::Kind::typeMismatch},
        {"isGitWorktree", 1, DecodingError::Kind::typeMismatch},
        {"storageUncertainty", Json::array({"cosmicRays"}), DecodingError::Kind::dataCorrupted},
    };
    for (const auto& c : cases) {
        // Starts from a fresh record for each row, so damage does not add up.
        auto stored = sampleProject().toJSON();
        // A null in the table means that the key is erased, not that null is stored under it.
        if (c.value.is_null()) stored.erase(c.key);
        else stored[c.key] = c.value;
        EXPECT_EQ(failureOf([&] { ProjectRecord::fromJSON(stored); }), c.kind) << c.key;
    }
}

TEST(GitWorkingState, PayloadEnumerationForm)
{
    // A state is an object whose key names the case and whose value holds its payload. Payload
    // keys the case does not use are ignored.
    EXPECT_EQ(GitWorkingState::fromJSON(Json::parse(R"({"clean":{"extra":1}})")), GitWorkingState::clean());
    EXPECT_EQ(GitWorkingState::fromJSON(Json::parse(R"({"unknown":{"reason":"r"},"other":3})")), GitWorkingState::unknown("r"));
    // Only known case names count towards the one allowed key: the extra key other passes above,
    // while two cases or none fail with the same message.
    for (const char* text : {R"({"unknown":{"reason":"r"},"clean":{}})", "{}"}) {
        try {
            GitWorkingState::fromJSON(Json::parse(text));
            ADD_FAILURE() << text;
        } catch (const DecodingError& e) {
            EXPECT_EQ(e.kind, DecodingError::Kind::typeMismatch);
            EXPECT_STREQ(e.what(), "Invalid number of keys found, expected one.");
        }
    }
    // The payload must be an object even for a case that carries no data.
    EXPECT_EQ(failureOf([] { GitWorkingState::fromJSON(Json::parse(R"({"dirty":true})")); }), DecodingError::Kind::typeMismatch);
    EXPECT_EQ(failureOf([] { GitWorkingState::fromJSON(Json::parse(R"({"unknown":{}})")); }), DecodingError::Kind::keyNotFound);
    EXPECT_TRUE(GitWorkingState::dirty().hasUncommittedChanges());
    // False here does not prove a clean tree, since an unknown state also answers false.
    EXPECT_FALSE(GitWorkingState::unknown("x").hasUncommittedChanges());
    // The reason takes part in equality.
    EXPECT_NE(GitWorkingState::unknown("x"), GitWorkingState::unknown("y"));
}

TEST(WorktreeRecord, ReadsTheOlderDirtyFlag)
{
    // The older form has a boolean isDirty and no gitState. Reading maps it to the dirty state and
    // writing emits only gitState, so saving a record once moves it to the newer form.
    auto old = Json::parse(R"({"id":"w","path":"file:///r/w/","branchName":"b","isMainWorktree":false,"isDirty":true})");
    auto worktree = WorktreeRecord::fromJSON(old);
    EXPECT_TRUE(worktree.isDirty());
    auto written = worktree.toJSON();
    EXPECT_EQ(written["gitState"], Json::parse(R"({"dirty":{}})"));
    EXPECT_FALSE(written.contains("isDirty"));

    old.erase("isDirty");
    // With isDirty gone, a null gitState counts as missing and the read fails. A project differs
    // here, since its null gitState reads as unknown.
    old["gitState"] = nullptr;
    EXPECT_EQ(failureOf([&] { WorktreeRecord::fromJSON(old); }), DecodingError::Kind::keyNotFound);

    // Reuses the converted worktree, so the round trip also covers records nested in a repository.
    RepositoryRecord repository{"r", "app", FileURL::directory("/r"), {worktree}};
    EXPECT_EQ(RepositoryRecord::fromJSON(repository.toJSON()), repository);
}

TEST(GeneratedItem, ExclusionIsOptionalAndCodesAreStrict)
{
    // A null exclusion reads like an absent one and leaves the item eligible.
    auto eligible = GeneratedItem::fromJSON(Json::parse(R"({"relativePath":"a","kind":"cache","bytes":1,"isDirectory":true,"exclusion":null})"));
    EXPECT_TRUE(eligible.isEligible());
    EXPECT_EQ(eligible.id(), "a");
    // An unknown code fails the whole item. If it were dropped instead, an excluded item would
    // read back as eligible.
    EXPECT_EQ(failureOf([] {
                  GeneratedItem::fromJSON(Json::parse(
                      R"({"relativePath":"a","kind":"cache","bytes":1,"isDirectory":true,"exclusion":{"code":"nope","message":"m"}})"));
              }),
              DecodingError::Kind::dataCorrupted);
}

TEST(StorageEstimate, RecoverySentence)
{
    using U = StorageUncertainty;
    // The first two rows hold the same uncertainties in opposite order and expect the same single
    // caveat. An unavailable allocated size adds no sentence, and the modes other than trash share
    // the permanent wording.
    struct Case {
        CleanupMode mode;
        std::vector<U> uncertainty;
        const char* text;
    } cases[] = {
        {CleanupMode::trash, {U::apfsSharing, U::sharedPackageStore},
         "Move 1.5 MB to Trash; space is reclaimed after Trash is emptied. Some bytes are shared with a package store and may remain in use."},
        {CleanupMode::trash, {U::sharedPackageStore, U::apfsSharing},
         "Move 1.5 MB to Trash; space is reclaimed after Trash is emptied. Some bytes are shared with a package store and may remain in use."},
        {CleanupMode::trash, {U::apfsSharing},
         "Move 1.5 MB to Trash; space is reclaimed after Trash is emptied. Shared copy-on-write blocks make the physical recovery estimate conservative."},
        {CleanupMode::toolCommand, {}, "Permanently remove 1.5 MB of approved generated data."},
        {CleanupMode::hibernate, {U::allocatedSizeUnavailable}, "Permanently remove 1.5 MB of approved generated data."},
        {CleanupMode::trash, {U::allocatedSizeUnavailable}, "Move 1.5 MB to Trash; space is reclaimed after Trash is emptied."},
    };
    for (const auto& c : cases) {
        // The other sizes are zero, so the 1.5 MB in the text can only come from the reclaimable
        // bytes.
        StorageEstimate estimate{0, 0, 1'500'000, 0, c.uncertainty, c.mode};
        EXPECT_EQ(estimate.recoveryDescription(), c.text);
    }

    auto project = sampleProject();
    // Zero in both fields must read as not measured, so the estimate takes 5000 from another size
    // of the project instead of reporting nothing.
    project.logicalBytes = 0;
    project.allocatedBytes = 0;
    auto estimate = project.storageEstimate();
    EXPECT_EQ(estimate.logicalBytes, 5000u);
    EXPECT_EQ(estimate.allocatedBytes, 5000u);
    // Trash is the mode when the caller names none.
    EXPECT_EQ(estimate.mode, CleanupMode::trash);
}

TEST(CleanupReceipt, StatusTextsAndOutcomeEquality)
{
    EXPECT_EQ(displayName(CleanupStatus::reverted), "Put back");
    EXPECT_EQ(displayName(CleanupStatus::emptied), "Emptied from the Trash");
    EXPECT_EQ(displayName(CleanupStatus::partial), "Partial");
    EXPECT_EQ(fromRawValue<CleanupStatus>("canceled"), CleanupStatus::canceled);
    // Raw values match by exact case, so a capitalized word gives no status.
    EXPECT_FALSE(fromRawValue<CleanupStatus>("Canceled"));

    using T = CandidateResult::Trashed;
    EXPECT_EQ(CandidateResult::Outcome(T{"/t", std::nullopt, 9}), CandidateResult::Outcome(T{"/t", std::nullopt, 9}));
    // An absent value and an explicit 0 are different outcomes.
    EXPECT_NE(CandidateResult::Outcome(T{"/t", std::nullopt, 9}), CandidateResult::Outcome(T{"/t", 0, 9}));

    CleanupReceipt planned{"r", "p", CleanupMode::trash, Date{1}, {}, 0, CleanupStatus::planned, std::nullopt, std::nullopt,
                           std::nullopt, {}, std::nullopt};
    // The copy differs in status alone, so the comparison fails if equality leaves that field out.
    auto canceled = planned;
    canceled.status = CleanupStatus::canceled;
    EXPECT_NE(planned, canceled);
}
