#pragma once

#include "Models/OutsideText.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace korvane::desktop {

// Where a developer-data cleaning stands.
struct DevDataCleaningState {
    // Waiting for the user; a reason says why it cannot run now. While `checking`, the in-use check
    // has not answered yet, and nothing runs.
    struct Review {
        std::optional<std::string> blockingReason;
        bool checking = false;
        bool operator==(const Review&) const = default;
    };
    struct Running {
        bool operator==(const Running&) const = default;
    };
    // Bytes freed (command plans) or moved to the Trash; a problem when only part of it worked.
    struct Finished {
        std::uint64_t freedBytes = 0;
        std::optional<OutsideText> problem;
        // Of the items a plan removes one by one, how many it tried and how many went.
        int parts = 0;
        int partsDone = 0;
        // What else the user should know of what it gave back.
        std::optional<std::string> note{};
        bool operator==(const Finished&) const = default;
    };
    struct Failed {
        OutsideText reason;
        // The planned receipt could not be written because the disk had no room.
        bool noRoom = false;
        bool operator==(const Failed&) const = default;
    };

    std::variant<Review, Running, Finished, Failed> value = Review{};

    bool isRunning() const { return std::holds_alternative<Running>(value); }
    bool isFinal() const { return std::holds_alternative<Finished>(value) || std::holds_alternative<Failed>(value); }
    bool operator==(const DevDataCleaningState&) const = default;
};

// How much of the tools' output a cleaning's log keeps: its newest characters.
inline constexpr std::ptrdiff_t devDataCleaningLogLimit = 200'000;

} // namespace korvane::desktop
