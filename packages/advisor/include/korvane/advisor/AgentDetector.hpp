#pragma once

#include "korvane/models/FileURL.hpp"
#include "korvane/models/JSONCoding.hpp"
#include "korvane/models/ProjectRecord.hpp"
#include "korvane/models/RawValue.hpp"

#include <string>
#include <unordered_set>
#include <vector>

namespace korvane::advisor {

enum class AgentProvider { codex, cursor, claude, aider, windsurf, continue_ };

enum class DetectionConfidence { high };

struct AgentDetection {
    AgentProvider provider;
    models::FileURL marker;
    DetectionConfidence confidence = DetectionConfidence::high;

    bool operator==(const AgentDetection&) const = default;

    models::json::Json toJSON() const;
    static AgentDetection fromJSON(const models::json::Json& value);
};

// The folder a provider leaves at the top of its workspace: "." and its raw value.
std::string markerName(AgentProvider provider);

// Tells a coding agent's workspace by the marker folders those tools leave at its top.
struct AgentDetector {
    // In provider order; a marker that is a file, or a link to an existing item, counts.
    std::vector<AgentDetection> detect(const models::FileURL& folder) const;

    // The ids of the projects whose folder holds at least one marker.
    std::unordered_set<std::string> workspaceProjectIDs(const std::vector<models::ProjectRecord>& projects) const;
};

} // namespace korvane::advisor

namespace korvane::models {

template <>
struct RawValues<advisor::AgentProvider> {
    using P = advisor::AgentProvider;
    static constexpr std::array<std::pair<P, std::string_view>, 6> table{{
        {P::codex, "codex"},
        {P::cursor, "cursor"},
        {P::claude, "claude"},
        {P::aider, "aider"},
        {P::windsurf, "windsurf"},
        {P::continue_, "continue"},
    }};
};

template <>
struct RawValues<advisor::DetectionConfidence> {
    static constexpr std::array<std::pair<advisor::DetectionConfidence, std::string_view>, 1> table{{
        {advisor::DetectionConfidence::high, "high"},
    }};
};

} // namespace korvane::models
