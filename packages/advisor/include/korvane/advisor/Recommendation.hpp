/*
 * Holds one suggested cleanup as a value that is complete once constructed and has no setters.
 * There are two ways in: the public constructor derives the id, while fromJSON starts from the
 * private empty object and fills in the stored fields. The raw-value table at the end gives each
 * kind the text used both in derived ids and in JSON.
 */
#pragma once

#include "korvane/advisor/AgentDetector.hpp"
#include "korvane/records/JSONCoding.hpp"
#include "korvane/records/RawValue.hpp"

#include <cstdint>
#include <string>

namespace korvane::advisor {

enum class RecommendationKind { dormantWorktree, agentWorkspace, mergedBranch, unusedEnvironment };

// A suggested cleanup of one project; identified by `id`.
class Recommendation {
public:
    // Forms the id from the project id and the kind.
    Recommendation(std::string projectID, RecommendationKind kind, std::uint64_t estimatedBytes, std::string explanation,
                   DetectionConfidence confidence = DetectionConfidence::high);

    const std::string& id() const { return id_; }
    const std::string& projectID() const { return projectID_; }
    RecommendationKind kind() const { return kind_; }
    std::uint64_t estimatedBytes() const { return estimatedBytes_; }
    const std::string& explanation() const { return explanation_; }
    DetectionConfidence confidence() const { return confidence_; }

    bool operator==(const Recommendation&) const = default;

    records::json::Json toJSON() const;
    // The stored id is kept as it stands, not formed again.
    static Recommendation fromJSON(const records::json::Json& value);

private:
    // Private so that only fromJSON can start from an object without an id.
    Recommendation() = default;

    // Must stay declared before projectID_: members initialize in this order, and the constructor
    // reads its projectID argument for the id before moving it away.
    std::string id_;
    std::string projectID_;
    RecommendationKind kind_ = RecommendationKind::dormantWorktree;
    std::uint64_t estimatedBytes_ = 0;
    std::string explanation_;
    DetectionConfidence confidence_ = DetectionConfidence::high;
};

} // namespace korvane::advisor

namespace korvane::records {

template <>
struct RawValues<advisor::RecommendationKind> {
    using K = advisor::RecommendationKind;
    // Changing a text here changes new ids and makes JSON stored with the old text unreadable for
    // that kind.
    static constexpr std::array<std::pair<K, std::string_view>, 4> table{{
        {K::dormantWorktree, "dormantWorktree"},
        {K::agentWorkspace, "agentWorkspace"},
        {K::mergedBranch, "mergedBranch"},
        {K::unusedEnvironment, "unusedEnvironment"},
    }};
};

} // namespace korvane::records
