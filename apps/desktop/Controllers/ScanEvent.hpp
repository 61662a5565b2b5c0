#pragma once

#include "korvane/records/FileURL.hpp"
#include "korvane/scanner/ScanProgress.hpp"
#include "korvane/scanner/ScanResult.hpp"

#include <exception>
#include <string>
#include <variant>

namespace korvane::desktop {

// What the scan controller reports, one value per happening, on the main thread.
namespace scan_events {

// A scan has started.
struct Started {
    records::FileURL root;
    bool operator==(const Started&) const = default;
};
// A batch carried newer progress.
struct Progressed {
    scanner::ScanProgress progress;
    bool operator==(const Progressed&) const = default;
};
// A scan finished and its merged result is shown.
struct Completed {
    scanner::ScanResult result;
    records::FileURL root;
    bool operator==(const Completed&) const = default;
};
// The user cancelled, or the engine stopped because it was asked to.
struct Cancelled {
    records::FileURL root;
    // Whether the results put back show anything.
    bool restoredPrevious = false;
    bool operator==(const Cancelled&) const = default;
};
// The engine ended with any other error.
struct Failed {
    std::exception_ptr error;
    // The error's user-readable text.
    std::string description;
    bool operator==(const Failed& other) const { return description == other.description; }
};
// A folder to add is already covered by `by` (the same folder when it already is a location).
struct LocationAlreadyIncluded {
    records::FileURL url;
    records::FileURL by;
    bool operator==(const LocationAlreadyIncluded&) const = default;
};
// The access record of a newly chosen root could not be saved.
struct RootAccessNotSaved {
    bool operator==(const RootAccessNotSaved&) const = default;
};
// The locations were replaced by choosing a root or roots.
struct RootSelected {
    bool operator==(const RootSelected&) const = default;
};
// A cleanup is executing, so a scan or a change of locations was refused.
struct BlockedByCleanup {
    bool operator==(const BlockedByCleanup&) const = default;
};
// A scanned location is the file-system root or the home folder.
struct BroadRoot {
    bool operator==(const BroadRoot&) const = default;
};
// A project-usage sweep applied its result.
struct UsageRefreshed {
    bool operator==(const UsageRefreshed&) const = default;
};

} // namespace scan_events

using ScanEvent = std::variant<scan_events::Started, scan_events::Progressed, scan_events::Completed,
                               scan_events::Cancelled, scan_events::Failed, scan_events::LocationAlreadyIncluded,
                               scan_events::RootAccessNotSaved, scan_events::RootSelected,
                               scan_events::BlockedByCleanup, scan_events::BroadRoot, scan_events::UsageRefreshed>;

} // namespace korvane::desktop
