#pragma once

#include "korvane/models/FileURL.hpp"

#include <variant>
#include <vector>

namespace korvane::desktop {

// The folders a scan covers, kept free of overlap: a folder already covered changes nothing, and a
// folder that covers chosen ones takes their place. Every location is held normalised (standardized,
// links resolved, as a directory), so "inside" is a plain comparison of path components.
class LocationSet {
public:
    // The normalised folder was appended.
    struct Added {
        models::FileURL location;
        bool operator==(const Added&) const = default;
    };
    // The normalised folder asked for, and the location that covers it (the same folder when it was
    // already a location).
    struct AlreadyIncluded {
        models::FileURL location;
        models::FileURL by;
        bool operator==(const AlreadyIncluded&) const = default;
    };
    // The locations the new folder covers, in their former order, and the new folder in their place.
    struct Replaced {
        std::vector<models::FileURL> locations;
        models::FileURL by;
        bool operator==(const Replaced&) const = default;
    };
    using Outcome = std::variant<Added, AlreadyIncluded, Replaced>;

    LocationSet() = default;
    // Adds each in order; overlapping entries merge as `add` merges them.
    explicit LocationSet(const std::vector<models::FileURL>& urls);

    const std::vector<models::FileURL>& locations() const { return locations_; }

    Outcome add(const models::FileURL& url);
    // Removes the location `url` names; never the last one, so a scan always has a folder.
    bool remove(const models::FileURL& url);

    // Whether `other` lies inside `location` or is it. Case matters; "src" does not contain "src-old".
    static bool path(const models::FileURL& location, const models::FileURL& other);

    // Standardized, symbolic links resolved, marked as a directory.
    static models::FileURL normalized(const models::FileURL& url);

    bool operator==(const LocationSet&) const = default;

private:
    std::vector<models::FileURL> locations_;
};

} // namespace korvane::desktop
