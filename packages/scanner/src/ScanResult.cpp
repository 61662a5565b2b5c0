/*
 * Converts a scan result to JSON and back under the same five keys, leaving the encoding of a
 * record to its own class, so a key changed in one direction must change in the other.
 */
#include "korvane/scanner/ScanResult.hpp"

namespace korvane::scanner {

using records::json::Json;

Json ScanResult::toJSON() const
{
    auto list = [](const auto& records) {
        // Starts as an array, so an empty list is written as [] and its key stays present.
        Json out = Json::array();
        for (const auto& record : records) out.push_back(record.toJSON());
        return out;
    };
    return Json{
        {"root", records::json::encodeURL(root)},
        {"scannedAt", records::json::encodeDate(scannedAt)},
        {"repositories", list(repositories)},
        {"projects", list(projects)},
        {"issues", list(issues)},
    };
}

ScanResult ScanResult::fromJSON(const Json& value)
{
    using namespace records::json;
    // The values are positional, so their order must follow the fields of ScanResult.
    return ScanResult{
        decodeURL(require(value, "root")),
        decodeDate(require(value, "scannedAt")),
        decodeArray<records::RepositoryRecord>(require(value, "repositories"), records::RepositoryRecord::fromJSON),
        decodeArray<records::ProjectRecord>(require(value, "projects"), records::ProjectRecord::fromJSON),
        decodeArray<records::ScanIssue>(require(value, "issues"), records::ScanIssue::fromJSON),
    };
}

} // namespace korvane::scanner
