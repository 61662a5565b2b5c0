#include "korvane/advisor/Recommendation.hpp"

namespace korvane::advisor {

using models::json::Json;

Recommendation::Recommendation(std::string projectID, RecommendationKind kind, std::uint64_t estimatedBytes,
                               std::string explanation, DetectionConfidence confidence)
    : id_(projectID + ":" + std::string(models::rawValue(kind))), projectID_(std::move(projectID)), kind_(kind),
      estimatedBytes_(estimatedBytes), explanation_(std::move(explanation)), confidence_(confidence)
{
}

Json Recommendation::toJSON() const
{
    return Json{{"id", id_},
                {"projectID", projectID_},
                {"kind", models::rawValue(kind_)},
                {"estimatedBytes", estimatedBytes_},
                {"explanation", explanation_},
                {"confidence", models::rawValue(confidence_)}};
}

Recommendation Recommendation::fromJSON(const Json& value)
{
    using namespace models::json;
    Recommendation r;
    r.id_ = decodeString(require(value, "id"));
    r.projectID_ = decodeString(require(value, "projectID"));
    r.kind_ = decodeRaw<RecommendationKind>(require(value, "kind"), models::fromRawValue<RecommendationKind>);
    r.estimatedBytes_ = decodeUInt64(require(value, "estimatedBytes"));
    r.explanation_ = decodeString(require(value, "explanation"));
    r.confidence_ = decodeRaw<DetectionConfidence>(require(value, "confidence"), models::fromRawValue<DetectionConfidence>);
    return r;
}

} // namespace korvane::advisor
