#pragma once

#include "Presentation/CleanupResults.hpp"
#include "Presentation/CleanupReview.hpp"

#include <optional>
#include <string>

namespace korvane::desktop {

// The one review or results sheet of a project cleanup.
struct CleanupSheet {
    // The review's id.
    std::string id;
    CleanupReview review;
    // Set once an execution ended with something that needs the user; the sheet then shows results.
    std::optional<CleanupResults> results;

    bool operator==(const CleanupSheet&) const = default;
};

} // namespace korvane::desktop
