#pragma once

#include "korvane/records/FileURL.hpp"
#include "korvane/records/JSONCoding.hpp"
#include "korvane/records/ProjectRecord.hpp"
#include "korvane/records/RawValue.hpp"

#include <string>
#include <unordered_set>
#include <vector>

namespace korvane::advisor {

enum class AgentProvider { codex, cursor, claude, aider, windsurf, continue_ };

enum class DetectionConfidence { high };

struct AgentDetection {
    AgentProvider provider;
    records::FileURL marker;
    DetectionConfidence confidence = DetectionConfidence::high;

    bool operator==(const AgentDetection&) const = default;

    records::json::Json toJSON() const;
    static AgentDetection fromJSON(const records::json::Json& value);
};

// The folder a provider leaves at the top of its workspace: "." and its raw value.
std::string markerName(AgentProvider provider);

// Tells a coding agent's workspace by the marker folders those tools leave at its top.
struct AgentDetector {
    // In provider order; a marker that is a file, or a link to an existing item, counts.
    std::vector<AgentDetection> detect(const records::FileURL& folder) const;

    // The ids of the projects whose folder holds at least one marker.
    std::unordered_set<std::string> workspaceProjectIDs(const std::vector<records::ProjectRecord>& projects) const;
};

} // namespace korvane::advisor

namespace korvane::records {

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

} // namespace korvane::records
