#include "korvane/scanner/ScanResult.hpp"

namespace korvane::scanner {

using models::json::Json;

Json ScanResult::toJSON() const
{
    auto list = [](const auto& records) {
        Json out = Json::array();
        for (const auto& record : records) out.push_back(record.toJSON());
        return out;
    };
    return Json{
        {"root", models::json::encodeURL(root)},
        {"scannedAt", models::json::encodeDate(scannedAt)},
        {"repositories", list(repositories)},
        {"projects", list(projects)},
        {"issues", list(issues)},
    };
}

ScanResult ScanResult::fromJSON(const Json& value)
{
    using namespace models::json;
    return ScanResult{
        decodeURL(require(value, "root")),
        decodeDate(require(value, "scannedAt")),
        decodeArray<models::RepositoryRecord>(require(value, "repositories"), models::RepositoryRecord::fromJSON),
        decodeArray<models::ProjectRecord>(require(value, "projects"), models::ProjectRecord::fromJSON),
        decodeArray<models::ScanIssue>(require(value, "issues"), models::ScanIssue::fromJSON),
    };
}

} // namespace korvane::scanner
