#pragma once

#include "korvane/records/FileURL.hpp"

#include <string>
#include <vector>

namespace korvane::desktop {

// A likely project folder in the home folder, offered on the first-run screen.
struct SuggestedLocation {
    records::FileURL url;
    std::string title;
    std::string detail;
    std::string systemImage;
    // Opening the folder needs the user's permission (the folders inside Documents).
    bool requiresPermission = false;

    // The standardized path.
    std::string id() const;
    // The path with the current user's home folder written "~".
    std::string displayPath() const;

    // The candidates that exist as folders below `home`, in their fixed order and each path once,
    // the two in Documents last.
    static std::vector<SuggestedLocation> compute(const records::FileURL& home);

    bool operator==(const SuggestedLocation&) const = default;
};

} // namespace korvane::desktop
