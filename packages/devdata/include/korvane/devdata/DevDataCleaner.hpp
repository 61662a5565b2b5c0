#pragma once

#include "korvane/devdata/DevDataItem.hpp"
#include "korvane/devdata/DevDataTarget.hpp"
#include "korvane/devdata/DockerInventory.hpp"
#include "korvane/devdata/InUseGuard.hpp"
#include "korvane/devdata/ToolCommand.hpp"
#include "korvane/devdata/ToolCommandResult.hpp"
#include "korvane/devdata/ToolCommandRunner.hpp"
#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/safety/TrashedItem.hpp"

#include <cstdint>
#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane::devdata {

// What a command clean was given, what ran, and what it freed.
struct DevDataCommandOutcome {
    // Also the commands that never ran.
    std::vector<ToolCommand> commands{};
    // One per command that ran, in order.
    std::vector<ToolCommandResult> results{};
    std::uint64_t freedBytes = 0;
    // Set when the freed bytes could not be counted; they are 0 then.
    std::optional<std::string> freedNote{};
    // How much the engine's build cache grew while the commands ran: layers of removed images
    // Docker keeps as cache, not freed.
    std::uint64_t keptAsBuildCacheBytes = 0;

    // Every command ran and succeeded (no commands and no results count as succeeded).
    bool succeeded() const;
    // The failure text of the command that stopped the clean.
    std::optional<std::string> failureReason() const;

    bool operator==(const DevDataCommandOutcome&) const = default;
};

// One result per visited entry that had a location, and what went to the Trash.
struct DevDataTrashOutcome {
    std::vector<records::CandidateResult> results{};
    // The freeable bytes of the entries that went to the Trash.
    std::uint64_t movedBytes = 0;
    // Set when the clean stopped before its end.
    std::optional<std::string> stoppedReason{};

    bool operator==(const DevDataTrashOutcome&) const = default;
};

// Carries out one reviewed developer-data clean behind the in-use guard: a tool's own commands
// one after the other, or chosen entries into the Trash one by one. It writes no receipt: the
// caller records each result as it comes. Both operations block the calling thread.
class DevDataCleaner {
public:
    // Thrown only before anything ran or moved.
    class Refusal : public std::exception {
    public:
        enum class Kind { inUse, noCommands, nothingToMove };

        static Refusal inUse(std::string reason) { return Refusal(Kind::inUse, std::move(reason)); }
        static Refusal noCommands() { return Refusal(Kind::noCommands, "This item doesn't clean with a command."); }
        static Refusal nothingToMove() { return Refusal(Kind::nothingToMove, "Nothing here needs to go right now."); }

        Kind kind() const { return kind_; }
        const std::string& description() const { return description_; }
        const char* what() const noexcept override { return description_.c_str(); }

        bool operator==(const Refusal& other) const
        {
            return kind_ == other.kind_ && description_ == other.description_;
        }

    private:
        Refusal(Kind kind, std::string description) : kind_(kind), description_(std::move(description)) {}
        Kind kind_;
        std::string description_;
    };

    // How a command clean counts what it freed.
    struct FreedMeasure {
        // The target's freeable bytes before the commands minus those after them.
        struct Measure {
            DevDataTarget target;
            std::vector<records::FileURL> locations;
            std::optional<std::uint64_t> before;
            bool operator==(const Measure&) const = default;
        };
        // The images the removal's output reports as deleted.
        struct DockerImages {
            std::vector<DockerInventory::Image> images;
            bool operator==(const DockerImages&) const = default;
        };
        // One figure per command, counted for the commands that succeeded.
        struct PerCommand {
            std::vector<std::uint64_t> figures;
            // Each command removes an item of its own, so a refusal of one doesn't stop the next.
            bool eachOnItsOwn = false;
            bool operator==(const PerCommand&) const = default;
        };
        // The reclaimed totals Docker prints.
        struct DockerReported {
            bool operator==(const DockerReported&) const = default;
        };
        // What the engine's own totals lost from before the commands to after them.
        struct EngineTotals {
            // Each command removes an item of its own: a refusal of one doesn't stop the next.
            bool eachOnItsOwn = true;
            bool operator==(const EngineTotals&) const = default;
        };

        std::variant<Measure, DockerImages, PerCommand, DockerReported, EngineTotals> kind = DockerReported{};

        // Every command is tried, whatever the one before it answered.
        bool triesEach() const
        {
            if (const auto* engine = std::get_if<EngineTotals>(&kind)) return engine->eachOnItsOwn;
            const auto* perItem = std::get_if<PerCommand>(&kind);
            return perItem && perItem->eachOnItsOwn;
        }

        static FreedMeasure measure(DevDataTarget target, std::vector<records::FileURL> locations,
                                    std::optional<std::uint64_t> before = std::nullopt)
        {
            return {Measure{std::move(target), std::move(locations), before}};
        }
        static FreedMeasure dockerImages(std::vector<DockerInventory::Image> images)
        {
            return {DockerImages{std::move(images)}};
        }
        static FreedMeasure perCommand(std::vector<std::uint64_t> figures) { return {PerCommand{std::move(figures)}}; }
        // Per command, for commands that each remove one item: every one is tried.
        static FreedMeasure perItem(std::vector<std::uint64_t> figures) { return {PerCommand{std::move(figures), true}}; }
        static FreedMeasure dockerReported() { return {DockerReported{}}; }
        static FreedMeasure engineTotals() { return {EngineTotals{}}; }
        // The engine's totals over the steps of one clean, which stop at the first that fails.
        static FreedMeasure engineTotalsOfSteps() { return {EngineTotals{false}}; }

        bool operator==(const FreedMeasure&) const = default;
    };

    using Run = std::function<ToolCommandResult(const ToolCommand&, const OutputSink&)>;
    // The freeable bytes of a target at those folders now; nothing when they cannot be measured.
    using Measure = std::function<std::optional<std::uint64_t>(const DevDataTarget&, const std::vector<records::FileURL>&)>;
    // Throws with a user-readable what() when the item did not move.
    using MoveToTrash = std::function<safety::TrashedItem(const records::FileURL&)>;
    // The result's position in the outcome, counted from 0; throwing stops the clean.
    using Record = std::function<void(int, const records::CandidateResult&)>;

    static constexpr double commandTimeout = 900;
    static constexpr int commandOutputLimit = 262144;

    // Empty functions take the defaults: the tool runner with the login shell's PATH (900 s,
    // 256 KiB), the scanner's folder walk, and the freedesktop.org Trash of the safety engine.
    explicit DevDataCleaner(InUseGuard guardian, Run run = {}, Measure measure = {}, MoveToTrash moveToTrash = {});

    // Echoes "$ <command>" before each command's own output and stops at the first command
    // that fails; the freed bytes are counted either way.
    DevDataCommandOutcome run(const std::vector<ToolCommand>& commands, const std::vector<std::string>& guardNames,
                              const std::vector<records::FileURL>& guardPaths, const FreedMeasure& freed,
                              const OutputSink& onOutput = {}) const;

    // Moves each item that still lies inside `inside`, is still there and is not a link.
    DevDataTrashOutcome trash(const std::vector<DevDataItem>& items, const std::vector<records::FileURL>& inside,
                              const std::vector<std::string>& guardNames, const Record& record) const;

    // The walk's freeable bytes; nothing when the walk throws or could not read everything.
    static std::optional<std::uint64_t> measureFreeable(const DevDataTarget& target,
                                                        const std::vector<records::FileURL>& locations);

private:
    InUseGuard guardian_;
    Run run_;
    Measure measure_;
    MoveToTrash moveToTrash_;
};

} // namespace korvane::devdata
