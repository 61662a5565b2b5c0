#pragma once

#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"

#include <cstdint>
#include <optional>
#include <string>

namespace korvane::devdata {

// One removable entry of a target, identified by `id`.
struct DevDataItem {
    // Unique within a measurement; a walked entry's absolute path.
    std::string id{};
    // A walked entry's path relative to its location, "/" between components.
    std::string name{};
    std::optional<records::FileURL> url{};
    std::uint64_t freeableBytes = 0;
    // The newest content change seen inside the entry.
    std::optional<records::Date> lastModified{};
    // When present the entry stays at the level keepInUse, and the text says why.
    std::optional<std::string> keepReason{};

    bool operator==(const DevDataItem&) const = default;
};

} // namespace korvane::devdata
