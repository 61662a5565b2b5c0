#pragma once

#include "korvane/devdata/DevDataCleaning.hpp"
#include "korvane/devdata/DevDataTarget.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace korvane::devdata {

// The 55 known developer-data locations, with this platform's folders.
struct DevDataCatalog {
    DevDataCatalog() = delete;

    // In scanning order; built once on first use, then shared read-only.
    static const std::vector<DevDataTarget>& targets();

    // The cleaning of both Docker-engine targets.
    static const DevDataCleaning& dockerCleaning();

    // Ids compare exactly, case included.
    static const DevDataTarget* target(std::string_view id);
};

} // namespace korvane::devdata
