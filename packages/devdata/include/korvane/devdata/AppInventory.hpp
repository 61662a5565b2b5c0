#pragma once

#include "korvane/devdata/AppLeftover.hpp"
#include "korvane/devdata/DownloadedInstaller.hpp"
#include "korvane/devdata/InstalledApp.hpp"
#include "korvane/records/Date.hpp"

#include <cstdint>
#include <vector>

namespace korvane::devdata {

// One scan of the installed applications, leftovers and installers.
struct AppInventory {
    // Largest totalBytes first.
    std::vector<InstalledApp> apps{};
    // Largest first.
    std::vector<AppLeftover> leftovers{};
    // Largest first.
    std::vector<DownloadedInstaller> installers{};
    records::Date scannedAt{};

    std::uint64_t appBytes() const;
    std::uint64_t leftoverBytes() const;
    std::uint64_t installerBytes() const;

    bool operator==(const AppInventory&) const = default;
};

} // namespace korvane::devdata
