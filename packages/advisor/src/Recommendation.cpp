/*
 * Builds recommendations and converts them to and from JSON. Construction joins project id and
 * kind into the id, and encoding writes that id beside its parts. Decoding reads each field
 * separately and does not check that the id agrees with them.
 */
#include "korvane/advisor/Recommendation.hpp"

namespace korvane::advisor {

using records::json::Json;

// The id is the project id, a colon and the kind's raw value: project p1 with a merged branch
// gives "p1:mergedBranch". The same project and kind therefore give the same id in every run,
// whatever the bytes or explanation.
Recommendation::Recommendation(std::string projectID, RecommendationKind kind, std::uint64_t estimatedBytes,
                               std::string explanation, DetectionConfidence confidence)
    : id_(projectID + ":" + std::string(records::rawValue(kind))), projectID_(std::move(projectID)), kind_(kind),
      estimatedBytes_(estimatedBytes), explanation_(std::move(explanation)), confidence_(confidence)
{
}

Json Recommendation::toJSON() const
{
    return Json{{"id", id_},
                {"projectID", projectID_},
                {"kind", records::rawValue(kind_)},
                {"estimatedBytes", estimatedBytes_},
                {"explanation", explanation_},
                {"confidence", records::rawValue(confidence_)}};
}

Recommendation Recommendation::fromJSON(const Json& value)
{
    using namespace records::json;
    Recommendation r;
    r.id_ = decodeString(require(value, "id"));
    r.projectID_ = decodeString(require(value, "projectID"));
    r.kind_ = decodeRaw<RecommendationKind>(require(value, "kind"), records::fromRawValue<RecommendationKind>);
    r.estimatedBytes_ = decodeUInt64(require(value, "estimatedBytes"));
    r.explanation_ = decodeString(require(value, "explanation"));
    r.confidence_ = decodeRaw<DetectionConfidence>(require(value, "confidence"), records::fromRawValue<DetectionConfidence>);
    return r;
}

} // namespace korvane::advisor
