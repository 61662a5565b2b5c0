#pragma once

#include "korvane/records/FileURL.hpp"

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
        records::FileURL location;
        bool operator==(const Added&) const = default;
    };
    // The normalised folder asked for, and the location that covers it (the same folder when it was
    // already a location).
    struct AlreadyIncluded {
        records::FileURL location;
        records::FileURL by;
        bool operator==(const AlreadyIncluded&) const = default;
    };
    // The locations the new folder covers, in their former order, and the new folder in their place.
    struct Replaced {
        std::vector<records::FileURL> locations;
        records::FileURL by;
        bool operator==(const Replaced&) const = default;
    };
    using Outcome = std::variant<Added, AlreadyIncluded, Replaced>;

    LocationSet() = default;
    // Adds each in order; overlapping entries merge as `add` merges them.
    explicit LocationSet(const std::vector<records::FileURL>& urls);

    const std::vector<records::FileURL>& locations() const { return locations_; }

    Outcome add(const records::FileURL& url);
    // Removes the location `url` names; never the last one, so a scan always has a folder.
    bool remove(const records::FileURL& url);

    // Whether `other` lies inside `location` or is it. Case matters; "src" does not contain "src-old".
    static bool path(const records::FileURL& location, const records::FileURL& other);

    // Standardized, symbolic links resolved, marked as a directory.
    static records::FileURL normalized(const records::FileURL& url);

    bool operator==(const LocationSet&) const = default;

private:
    std::vector<records::FileURL> locations_;
};

} // namespace korvane::desktop
