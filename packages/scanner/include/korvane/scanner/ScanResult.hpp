#pragma once

#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/records/JSONCoding.hpp"
#include "korvane/records/ProjectRecord.hpp"
#include "korvane/records/RepositoryRecord.hpp"
#include "korvane/records/ScanIssue.hpp"

#include <vector>

namespace korvane::scanner {

// One scanned folder; its JSON form is the scan cache's payload.
struct ScanResult {
    // Standardized.
    records::FileURL root;
    records::Date scannedAt;
    // In the discovery's order.
    std::vector<records::RepositoryRecord> repositories;
    // Ascending by path.
    std::vector<records::ProjectRecord> projects;
    // In the order they were met.
    std::vector<records::ScanIssue> issues;

    bool operator==(const ScanResult&) const = default;

    records::json::Json toJSON() const;
    // All five keys are required; unknown keys are ignored.
    static ScanResult fromJSON(const records::json::Json& value);
};

} // namespace korvane::scanner
