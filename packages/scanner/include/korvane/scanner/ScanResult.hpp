#pragma once

#include "korvane/models/Date.hpp"
#include "korvane/models/FileURL.hpp"
#include "korvane/models/JSONCoding.hpp"
#include "korvane/models/ProjectRecord.hpp"
#include "korvane/models/RepositoryRecord.hpp"
#include "korvane/models/ScanIssue.hpp"

#include <vector>

namespace korvane::scanner {

// One scanned folder; its JSON form is the scan cache's payload.
struct ScanResult {
    // Standardized.
    models::FileURL root;
    models::Date scannedAt;
    // In the discovery's order.
    std::vector<models::RepositoryRecord> repositories;
    // Ascending by path.
    std::vector<models::ProjectRecord> projects;
    // In the order they were met.
    std::vector<models::ScanIssue> issues;

    bool operator==(const ScanResult&) const = default;

    models::json::Json toJSON() const;
    // All five keys are required; unknown keys are ignored.
    static ScanResult fromJSON(const models::json::Json& value);
};

} // namespace korvane::scanner
