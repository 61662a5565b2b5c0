/*
 * Checks the sentence each SafetyEngineError case shows and when two errors are equal. An error is
 * built from one case with its payload, and errorDescription and what give the same text. The
 * longest rules belong to ReceiptNotRecorded, which tidies the reason and picks its sentence by
 * what had already happened to the item.
 */
#include "korvane/safety/SafetyEngineError.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using korvane::records::CandidateResult;
using korvane::records::PackageManager;
using korvane::safety::ProcessUsage;
using korvane::safety::SafetyEngineError;

TEST(SafetyEngineError, EveryCaseShowsItsText)
{
    struct Case {
        SafetyEngineError::Case error;
        std::string text;
    };
    // ProjectInUse names users in the order given and leaves out their folders, so 42 stays ahead
    // of 7. UsageUnknown passes its text on unchanged, while ReceiptNotStarted keeps its reason
    // out of the sentence.
    const std::vector<Case> cases{
        {SafetyEngineError::NoWakeCommand{PackageManager::unknown},
         "No lockfile-compatible wake command is available for unknown."},
        {SafetyEngineError::NoWakeCommand{PackageManager::pnpm},
         "No lockfile-compatible wake command is available for pnpm."},
        {SafetyEngineError::ProjectInUse{{ProcessUsage{42, "node", "/p"}}}, "In use by node (pid 42)."},
        {SafetyEngineError::ProjectInUse{{ProcessUsage{42, "node", "/p"}, ProcessUsage{7, "zsh", "/p/src"}}},
         "In use by node (pid 42), zsh (pid 7)."},
        {SafetyEngineError::UsageUnknown{"Couldn't inspect 1 running process, so Korvane can't confirm this project is idle."},
         "Couldn't inspect 1 running process, so Korvane can't confirm this project is idle."},
        {SafetyEngineError::ReceiptNotStarted{"disk I/O error"}, "Couldn't record a receipt, so nothing was changed."},
        {SafetyEngineError::ReceiptNotStarted{""}, "Couldn't record a receipt, so nothing was changed."},
        {SafetyEngineError::ConfirmationRequired{}, "An explicit confirmation is required before changing files."},
        {SafetyEngineError::StalePlan{}, "Files changed since review. Review it again."},
        {SafetyEngineError::PlanExpired{}, "This review is more than 10 minutes old. Review it again."},
        {SafetyEngineError::NothingToClean{}, "There's nothing to clean in this project."},
    };
    for (const auto& c : cases) {
        SafetyEngineError error(c.error);
        EXPECT_EQ(error.errorDescription(), c.text);
        // what gives a C string, so the characters are compared; comparing pointers would fail
        // even for equal text.
        EXPECT_STREQ(error.what(), c.text.c_str());
    }
}

TEST(SafetyEngineError, AnUnrecordedChangeSaysWhatHappenedAndWhy)
{
    // Trashed and Removed changed the disk, Skipped and Failed did not. That split decides the
    // wording: the first two say what was done to the item, the others read as if no item had been
    // given.
    auto trashed = CandidateResult{"/p/node_modules", CandidateResult::Trashed{"/t/node_modules", 5, 9}};
    auto removed = CandidateResult{"/p/dist", CandidateResult::Removed{}};
    auto skipped = CandidateResult{"/p/build", CandidateResult::Skipped{"No longer exists."}};
    auto failed = CandidateResult{"/p/out", CandidateResult::Failed{"Permission denied"}};
    auto unplaced = CandidateResult{"/p/.cache", CandidateResult::Trashed{"", std::nullopt, std::nullopt}};
    struct Case {
        std::string reason;
        std::optional<CandidateResult> unrecorded;
        std::string text;
    };
    // Surrounding whitespace goes first, then trailing dots. "disk full..." loses all three dots,
    // while "Stop!" keeps its mark. For " . . " the trim leaves ". ." and dropping the last dot
    // leaves ". ", which isn't trimmed again. From "..." nothing remains, so "unknown error" takes
    // its place. The item appears by its last path part, node_modules for /p/node_modules.
    const std::vector<Case> cases{
        {"database is locked", trashed,
         "Korvane moved node_modules to the Trash (/t/node_modules) but couldn't record it: database is locked. "
         "It stopped before changing anything else."},
        {"  database is locked.\n", removed,
         "Korvane permanently removed dist but couldn't record it: database is locked. It stopped before changing "
         "anything else."},
        {"disk full...", skipped,
         "Couldn't record the cleanup receipt (disk full), so Korvane stopped before changing anything else."},
        {"Stop!", failed, "Couldn't record the cleanup receipt (Stop!), so Korvane stopped before changing anything else."},
        {"", std::nullopt,
         "Couldn't record the cleanup receipt (unknown error), so Korvane stopped before changing anything else."},
        {" . . ", std::nullopt,
         "Couldn't record the cleanup receipt (. ), so Korvane stopped before changing anything else."},
        {"...", trashed,
         "Korvane moved node_modules to the Trash (/t/node_modules) but couldn't record it: unknown error. It stopped "
         "before changing anything else."},
        {"busy", unplaced,
         "Korvane moved .cache to the Trash but couldn't record it: busy. It stopped before changing anything else."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        EXPECT_EQ(SafetyEngineError(SafetyEngineError::ReceiptNotRecorded{c.reason, c.unrecorded}).errorDescription(),
                  c.text);
    }
}

TEST(SafetyEngineError, EqualMeansSameCaseAndPayload)
{
    // Separately built errors with the same case and payload compare equal; a different case or a
    // different payload is enough to make them differ.
    EXPECT_EQ(SafetyEngineError(SafetyEngineError::StalePlan{}), SafetyEngineError(SafetyEngineError::StalePlan{}));
    EXPECT_NE(SafetyEngineError(SafetyEngineError::StalePlan{}), SafetyEngineError(SafetyEngineError::PlanExpired{}));
    EXPECT_NE(SafetyEngineError(SafetyEngineError::UsageUnknown{"a"}), SafetyEngineError(SafetyEngineError::UsageUnknown{"b"}));
    EXPECT_NE(SafetyEngineError(SafetyEngineError::ReceiptNotStarted{"a"}),
              SafetyEngineError(SafetyEngineError::ReceiptNotStarted{"b"}))
        << "the payload counts even where the text hides it";
}
