#pragma once

#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/records/PackageManager.hpp"
#include "korvane/safety/ProjectUsage.hpp"

#include <exception>
#include <optional>
#include <string>
#include <system_error>
#include <variant>
#include <vector>

// How the safety engine reports failure: by exception, and `what()` is always the text shown to
// the user. A call that cannot do what was asked throws SafetyEngineError; a step of a cleanup on
// one folder (its move to the Trash, its removal) throws StepError, which the executor records
// against that folder before going on; a cancelled call throws records::CancellationError. What a
// check cannot tell is an answer, not a failure: ProjectUsage's `unknown`, a classifier's
// exclusion, TrashRestorer's status.
namespace korvane::safety {

// A cleanup step that failed on one folder: the errno behind it (refusals take the nearest one,
// ESTALE for a folder that changed since the review) and one sentence for the user as what(), not
// the errno's own text appended.
class StepError : public std::system_error {
public:
    StepError(int code, std::string text) : std::system_error(code, std::generic_category()), text_(std::move(text)) {}
    const char* what() const noexcept override { return text_.c_str(); }

private:
    std::string text_;
};

// The error the safety engine's calls throw.
class SafetyEngineError : public std::exception {
public:
    struct NoWakeCommand {
        records::PackageManager packageManager;
        bool operator==(const NoWakeCommand&) const = default;
    };
    struct ProjectInUse {
        std::vector<ProcessUsage> users;
        bool operator==(const ProjectInUse&) const = default;
    };
    struct UsageUnknown {
        std::string reason;
        bool operator==(const UsageUnknown&) const = default;
    };
    struct ReceiptNotStarted {
        std::string error;
        bool operator==(const ReceiptNotStarted&) const = default;
    };
    // A change was made but its result could not be recorded: `unrecorded` says what.
    struct ReceiptNotRecorded {
        std::string reason;
        std::optional<records::CandidateResult> unrecorded;
        bool operator==(const ReceiptNotRecorded&) const = default;
    };
    struct ConfirmationRequired {
        bool operator==(const ConfirmationRequired&) const = default;
    };
    struct StalePlan {
        bool operator==(const StalePlan&) const = default;
    };
    struct PlanExpired {
        bool operator==(const PlanExpired&) const = default;
    };
    struct NothingToClean {
        bool operator==(const NothingToClean&) const = default;
    };
    using Case = std::variant<NoWakeCommand, ProjectInUse, UsageUnknown, ReceiptNotStarted, ReceiptNotRecorded,
                              ConfirmationRequired, StalePlan, PlanExpired, NothingToClean>;

    SafetyEngineError(Case value);

    const Case& value() const { return value_; }
    template <typename T>
    bool is() const { return std::holds_alternative<T>(value_); }
    template <typename T>
    const T* as() const { return std::get_if<T>(&value_); }

    const std::string& errorDescription() const { return description_; }
    const char* what() const noexcept override { return description_.c_str(); }

    bool operator==(const SafetyEngineError& other) const { return value_ == other.value_; }

private:
    Case value_;
    std::string description_;
};

} // namespace korvane::safety
