/*
 * Finds coding-agent workspaces by asking the file system whether each provider's marker exists
 * directly inside a folder. Detection goes through the provider table, and the project query
 * reduces its result to the ids with at least one hit. The JSON pair stores provider and
 * confidence as raw text and the marker as an encoded URL.
 */
#include "korvane/advisor/AgentDetector.hpp"

#include <sys/stat.h>

namespace korvane::advisor {

using records::json::Json;

// The raw value is used rather than the enumerator's name, so continue_ gives ".continue".
std::string markerName(AgentProvider provider) { return "." + std::string(records::rawValue(provider)); }

std::vector<AgentDetection> AgentDetector::detect(const records::FileURL& folder) const
{
    std::vector<AgentDetection> detections;
    for (auto provider : records::allCases<AgentProvider>()) {
        auto marker = folder.appending(markerName(provider));
        struct stat info {};
        // stat follows links, so a link whose target is gone does not count. Any other failure,
        // such as a denied directory, also reads as no marker.
        if (::stat(marker.path().c_str(), &info) == 0) detections.push_back({provider, marker, DetectionConfidence::high});
    }
    return detections;
}

std::unordered_set<std::string> AgentDetector::workspaceProjectIDs(const std::vector<records::ProjectRecord>& projects) const
{
    std::unordered_set<std::string> ids;
    for (const auto& project : projects)
        if (!detect(project.path).empty()) ids.insert(project.id);
    return ids;
}

Json AgentDetection::toJSON() const
{
    return Json{{"provider", records::rawValue(provider)}, {"marker", records::json::encodeURL(marker)},
                {"confidence", records::rawValue(confidence)}};
}

AgentDetection AgentDetection::fromJSON(const Json& value)
{
    using namespace records::json;
    return AgentDetection{
        decodeRaw<AgentProvider>(require(value, "provider"), records::fromRawValue<AgentProvider>),
        decodeURL(require(value, "marker")),
        decodeRaw<DetectionConfidence>(require(value, "confidence"), records::fromRawValue<DetectionConfidence>),
    };
}

} // namespace korvane::advisor
