#pragma once

#include <korvane/devdata/DevDataCategory.hpp>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane::desktop {

// How one step of a multi-step cleanup ended.
struct ReliefStepResult {
    // Bytes given back now.
    struct Freed {
        std::uint64_t bytes = 0;
        // What else the user should know of what it gave back.
        std::optional<std::string> note{};
        bool operator==(const Freed&) const = default;
    };
    // Bytes moved to the Trash.
    struct Moved {
        std::uint64_t bytes = 0;
        bool operator==(const Moved&) const = default;
    };
    // Part of it worked: `succeeded` of `total` parts, with what they gave back (moved to the
    // Trash when `movedToTrash`) and why the rest did not.
    struct Partial {
        std::uint64_t bytes = 0;
        bool movedToTrash = false;
        int succeeded = 0;
        int total = 0;
        std::string message;
        std::optional<std::string> note{};
        bool operator==(const Partial&) const = default;
    };
    struct Skipped {
        std::string reason;
        bool operator==(const Skipped&) const = default;
    };
    struct Failed {
        std::string message;
        bool operator==(const Failed&) const = default;
    };

    std::variant<Freed, Moved, Partial, Skipped, Failed> value = Skipped{};

    static ReliefStepResult freed(std::uint64_t bytes, std::optional<std::string> note = std::nullopt)
    {
        return {Freed{bytes, std::move(note)}};
    }
    static ReliefStepResult moved(std::uint64_t bytes) { return {Moved{bytes}}; }
    static ReliefStepResult skipped(std::string reason) { return {Skipped{std::move(reason)}}; }
    static ReliefStepResult failed(std::string message) { return {Failed{std::move(message)}}; }
    static ReliefStepResult partial(std::uint64_t bytes, bool movedToTrash, int succeeded, int total,
                                    std::string message, std::optional<std::string> note = std::nullopt)
    {
        return {Partial{bytes, movedToTrash, succeeded, total, std::move(message), std::move(note)}};
    }

    bool operator==(const ReliefStepResult&) const = default;
};

// "2 of 5 didn't finish: <reason>": the line of a partly done step.
std::string partialText(const ReliefStepResult::Partial& partial);

// One step of a multi-step cleanup, with the operation that does it.
struct ReliefStep {
    struct Item {
        std::string name;
        std::optional<std::uint64_t> bytes;
        bool operator==(const Item&) const = default;
    };
    // Called on the main thread; calls its argument once, on the main thread, when the work ends.
    using Run = std::function<void(std::function<void(ReliefStepResult)>)>;

    std::string id;
    std::string title;
    std::optional<std::string> how;
    std::vector<Item> items;
    std::optional<std::string> doing;
    std::optional<devdata::DevDataCategory> category;
    // A step that keeps no receipt of its own (deleting from the Trash, moving applications)
    // runs only once the run's own receipt is written; otherwise it is skipped.
    bool needsRunReceipt = false;
    // It deletes the application's items from the Trash, those the earlier steps of the run moved
    // there included.
    bool emptiesTrash = false;
    // The tool it runs ("docker", a target id), for the gate that keeps one tool from running
    // twice at once; none for a step that runs no tool.
    std::optional<std::string> tool;
    // The receipt of the run the step is part of, set by the runner as the step starts (none
    // outside a run, or when the run's receipt couldn't be written). Copies of a step share it,
    // so the step's operation, made before the run, files its own receipt under the run.
    std::shared_ptr<std::optional<std::string>> runReceiptID = std::make_shared<std::optional<std::string>>();
    Run run;
};

// The live state of one row of a run.
struct ReliefRowStatus {
    struct Done {
        std::uint64_t bytes = 0;
        std::optional<std::string> note{};
        bool operator==(const Done&) const = default;
    };
    struct Moved {
        std::uint64_t bytes = 0;
        bool operator==(const Moved&) const = default;
    };
    using Partial = ReliefStepResult::Partial;
    using Skipped = ReliefStepResult::Skipped;
    using Failed = ReliefStepResult::Failed;
    struct Waiting {
        bool operator==(const Waiting&) const = default;
    };
    struct Running {
        bool operator==(const Running&) const = default;
    };

    std::variant<Done, Moved, Partial, Skipped, Failed, Waiting, Running> value = Waiting{};

    template <class Case>
    bool is() const
    {
        return std::holds_alternative<Case>(value);
    }
    static ReliefRowStatus of(const ReliefStepResult& result);

    bool operator==(const ReliefRowStatus&) const = default;
};

enum class ReliefPhase { choosing, running, finished };

// One step of a run as the relief controller keeps it and the sheet draws it.
struct ReliefRow {
    std::string id;
    std::string title;
    ReliefRowStatus status;
    std::optional<std::string> how;
    std::vector<ReliefStep::Item> items;
    std::optional<std::string> doing;
    std::optional<devdata::DevDataCategory> category;
    bool operator==(const ReliefRow&) const = default;
};

} // namespace korvane::desktop
