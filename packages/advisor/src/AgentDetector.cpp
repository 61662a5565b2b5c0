#include "korvane/advisor/AgentDetector.hpp"

#include <sys/stat.h>

namespace korvane::advisor {

using models::json::Json;

std::string markerName(AgentProvider provider) { return "." + std::string(models::rawValue(provider)); }

std::vector<AgentDetection> AgentDetector::detect(const models::FileURL& folder) const
{
    std::vector<AgentDetection> detections;
    for (auto provider : models::allCases<AgentProvider>()) {
        auto marker = folder.appending(markerName(provider));
        struct stat info {};
        if (::stat(marker.path().c_str(), &info) == 0) detections.push_back({provider, marker, DetectionConfidence::high});
    }
    return detections;
}

std::unordered_set<std::string> AgentDetector::workspaceProjectIDs(const std::vector<models::ProjectRecord>& projects) const
{
    std::unordered_set<std::string> ids;
    for (const auto& project : projects)
        if (!detect(project.path).empty()) ids.insert(project.id);
    return ids;
}

Json AgentDetection::toJSON() const
{
    return Json{{"provider", models::rawValue(provider)}, {"marker", models::json::encodeURL(marker)},
                {"confidence", models::rawValue(confidence)}};
}

AgentDetection AgentDetection::fromJSON(const Json& value)
{
    using namespace models::json;
    return AgentDetection{
        decodeRaw<AgentProvider>(require(value, "provider"), models::fromRawValue<AgentProvider>),
        decodeURL(require(value, "marker")),
        decodeRaw<DetectionConfidence>(require(value, "confidence"), models::fromRawValue<DetectionConfidence>),
    };
}

} // namespace korvane::advisor
