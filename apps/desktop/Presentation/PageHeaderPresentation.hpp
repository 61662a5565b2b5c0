#pragma once

#include "Models/VolumeStorage.hpp"

#include "korvane/devdata/AppInventory.hpp"
#include "korvane/devdata/DiskMap.hpp"
#include "korvane/devdata/DockerInventory.hpp"
#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::desktop {

// The line under each page's title, one rule per page.
struct PageHeaderPresentation {
    PageHeaderPresentation() = delete;

    // `isAvailable` absent: not known yet.
    static std::string docker(const std::optional<devdata::DockerInventory>& inventory, std::optional<bool> isAvailable);
    static std::string developerData(bool isScanning, bool hasMeasurements, std::uint64_t totalOnDiskBytes);
    // `insights` absent while nothing counts them yet.
    static std::string smartCare(bool smartScan, std::optional<std::size_t> insights);
    static std::string apps(const std::optional<devdata::AppInventory>& inventory);
    // The folder name of the one location, or "<n> locations".
    static std::string projectsName(const std::vector<records::FileURL>& locations, const std::optional<records::FileURL>& root);
    static std::string projects(const std::string& name, bool isScanning, std::optional<records::Date> lastScannedAt,
                                records::Date now);
    static std::string activity(const std::vector<records::CleanupReceipt>& receipts);
    static std::string myComputer(bool isMeasuring, const std::optional<devdata::DiskMapProgress>& progress,
                                  const std::optional<VolumeStorage>& volume);
};

} // namespace korvane::desktop
