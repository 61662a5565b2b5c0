#pragma once

#include "korvane/records/Date.hpp"
#include "korvane/records/RawValue.hpp"
#include "korvane/records/StorageEstimate.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane::records {

enum class CleanupStatus { planned, completed, partial, failed, canceled, reverted, emptied };

template <>
struct RawValues<CleanupStatus> {
    static constexpr std::array<std::pair<CleanupStatus, std::string_view>, 7> table{{
        {CleanupStatus::planned, "planned"},
        {CleanupStatus::completed, "completed"},
        {CleanupStatus::partial, "partial"},
        {CleanupStatus::failed, "failed"},
        {CleanupStatus::canceled, "canceled"},
        {CleanupStatus::reverted, "reverted"},
        {CleanupStatus::emptied, "emptied"},
    }};
};

std::string_view displayName(CleanupStatus status);

// Device, inode and birth time (nanoseconds since 1970, where the file system keeps one) of a
// folder, as a receipt keeps them.
struct FolderIdentity {
    std::int64_t device = 0;
    std::uint64_t inode = 0;
    std::optional<std::int64_t> birthTime;
    bool operator==(const FolderIdentity&) const = default;
};

struct CandidateResult {
    struct Trashed {
        std::string trashPath;
        std::optional<std::int64_t> device;
        std::optional<std::uint64_t> inode;
        // Birth time of the moved item in nanoseconds since 1970, where its file system keeps one.
        std::optional<std::int64_t> birthTime = std::nullopt;
        // The folder that held it when it moved; absent in receipts written before it was kept.
        std::optional<FolderIdentity> folder = std::nullopt;
        bool operator==(const Trashed&) const = default;
    };
    struct Removed {
        bool operator==(const Removed&) const = default;
    };
    struct Skipped {
        std::string reason;
        bool operator==(const Skipped&) const = default;
    };
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };
    using Outcome = std::variant<Trashed, Removed, Skipped, Failed>;

    std::string path;
    Outcome outcome;
    // What the item held when it was moved or removed, where the cleanup knew it.
    std::optional<std::uint64_t> bytes = std::nullopt;

    bool operator==(const CandidateResult&) const = default;
};

struct CleanupReceipt {
    std::string id;
    std::string projectID;
    CleanupMode mode = CleanupMode::trash;
    Date createdAt;
    std::vector<std::string> paths;
    std::uint64_t estimatedBytes = 0;
    CleanupStatus status = CleanupStatus::planned;
    std::optional<std::string> wakeCommand;
    std::optional<std::string> repositoryName;
    std::optional<std::string> branchName;
    std::vector<CandidateResult> results;
    std::optional<std::string> command;
    // Why the receipt ended as it did, when its results cannot say it (a run that never ran).
    std::optional<std::string> note = std::nullopt;

    bool operator==(const CleanupReceipt&) const = default;
};

} // namespace korvane::records
