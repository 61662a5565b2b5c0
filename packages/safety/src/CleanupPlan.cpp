/*
 * Holds the values of a reviewed cleanup plan and their JSON form: the folders to clean, the ones
 * kept back with a reason, and the pins that tie a folder to what the review saw. A pin is read
 * from the file system and later compared by identity instead of by path. Candidates and protected
 * reasons derive their id from the standardized path, and the plan from its project and
 * fingerprint. Decoding goes through the same constructors and then puts the stored id in place of
 * the derived one.
 */
#include "korvane/safety/CleanupPlan.hpp"

#include "korvane/records/RawValue.hpp"

#include <limits>

namespace korvane::safety {

namespace json = records::json;

namespace {

json::Json encodeIdentity(const platform::ItemIdentity& identity)
{
    json::Json out{{"device", identity.file.device}, {"inode", identity.file.inode}};
    // Left out when unknown, so that a missing birth time can't be mistaken for a real one after
    // decoding.
    if (identity.birthTime) out["birthTime"] = *identity.birthTime;
    return out;
}

platform::ItemIdentity decodeIdentity(const json::Json& value)
{
    json::requireObject(value, "ItemIdentity");
    platform::ItemIdentity identity;
    identity.file.device = json::decodeInt64(json::require(value, "device"));
    identity.file.inode = json::decodeUInt64(json::require(value, "inode"));
    if (const auto* birthTime = json::optional(value, "birthTime")) identity.birthTime = json::decodeInt64(*birthTime);
    return identity;
}

} // namespace

// Reads the folder and its parent without following links, and needs both. If either can't be read
// there is no pin, and CleanupExecutor skips a candidate without one.
std::optional<CandidatePin> CandidatePin::read(const records::FileURL& path)
{
    auto item = platform::entryStatusWithoutLinks(path.standardized().path());
    auto parent = platform::entryStatusWithoutLinks(path.standardized().deletingLastPathComponent().path());
    if (!item || !parent) return std::nullopt;
    return CandidatePin{parent->identity, item->identity};
}

// Both halves must match: a new folder under the old name fails on the item, and the same folder
// below another parent fails on the parent.
bool CandidatePin::holds(const CandidatePin& now) const
{
    return parent.isSameItemAs(now.parent) && item.isSameItemAs(now.item);
}

json::Json CandidatePin::toJSON() const
{
    return json::Json{{"parent", encodeIdentity(parent)}, {"item", encodeIdentity(item)}};
}

CandidatePin CandidatePin::fromJSON(const json::Json& value)
{
    json::requireObject(value, "CandidatePin");
    return CandidatePin{decodeIdentity(json::require(value, "parent")), decodeIdentity(json::require(value, "item"))};
}

CleanupCandidate::CleanupCandidate(const records::FileURL& path, std::string reason, std::uint64_t estimatedBytes)
    : path(path.standardized()), reason(std::move(reason)), estimatedBytes(estimatedBytes)
{
    // The parameter hides the member of the same name and is not standardized, so this-> is needed
    // to take the id from the standardized path.
    id = this->path.path();
}

json::Json CleanupCandidate::toJSON() const
{
    json::Json out{{"id", id}, {"path", json::encodeURL(path)}, {"reason", reason}, {"estimatedBytes", estimatedBytes}};
    if (pin) out["pin"] = pin->toJSON();
    return out;
}

CleanupCandidate CleanupCandidate::fromJSON(const json::Json& value)
{
    json::requireObject(value, "CleanupCandidate");
    CleanupCandidate candidate(json::decodeURL(json::require(value, "path")),
                               json::decodeString(json::require(value, "reason")),
                               json::decodeUInt64(json::require(value, "estimatedBytes")));
    // Overwrites the id the constructor derived, so a decoded candidate keeps the id it was stored
    // with.
    candidate.id = json::decodeString(json::require(value, "id"));
    // A record without a pin still decodes, but the executor will ask for a new review instead of
    // cleaning it.
    if (const auto* pin = json::optional(value, "pin")) candidate.pin = CandidatePin::fromJSON(*pin);
    return candidate;
}

ProtectedPathReason::ProtectedPathReason(const records::FileURL& path, std::string reason)
    : path(path.standardized()), reason(std::move(reason))
{
    id = this->path.path();
}

json::Json ProtectedPathReason::toJSON() const
{
    return json::Json{{"id", id}, {"path", json::encodeURL(path)}, {"reason", reason}};
}

ProtectedPathReason ProtectedPathReason::fromJSON(const json::Json& value)
{
    json::requireObject(value, "ProtectedPathReason");
    ProtectedPathReason reason(json::decodeURL(json::require(value, "path")),
                               json::decodeString(json::require(value, "reason")));
    reason.id = json::decodeString(json::require(value, "id"));
    return reason;
}

CleanupPlan::CleanupPlan(std::string projectID, records::CleanupMode mode, std::vector<CleanupCandidate> candidates,
                         std::vector<ProtectedPathReason> protectedReasons, std::string fingerprint, records::Date createdAt)
    : projectID(std::move(projectID)), mode(mode), candidates(std::move(candidates)),
      protectedReasons(std::move(protectedReasons)), fingerprint(std::move(fingerprint)), createdAt(createdAt)
{
    // The parameters have been moved from by now, so the id must be built from the members.
    // Project "p1" with fingerprint "abc" gives "p1:abc".
    id = this->projectID + ":" + this->fingerprint;
}

std::uint64_t CleanupPlan::estimatedBytes() const
{
    std::uint64_t total = 0;
    for (const auto& candidate : candidates) {
        // Saturates rather than wrapping to a small, wrong figure.
        if (candidate.estimatedBytes > std::numeric_limits<std::uint64_t>::max() - total)
            return std::numeric_limits<std::uint64_t>::max();
        // Can't overflow after the check above: with 10 bytes left below the maximum, a candidate
        // of 10 is added, and one of 11 returns the maximum instead.
        total += candidate.estimatedBytes;
    }
    return total;
}

json::Json CleanupPlan::toJSON() const
{
    // Started as an explicit array so that a plan without candidates still encodes a list.
    json::Json candidateList = json::Json::array();
    for (const auto& candidate : candidates) candidateList.push_back(candidate.toJSON());
    json::Json protectedList = json::Json::array();
    for (const auto& reason : protectedReasons) protectedList.push_back(reason.toJSON());
    return json::Json{{"id", id},
                      {"projectID", projectID},
                      {"mode", records::rawValue(mode)},
                      {"candidates", candidateList},
                      {"protectedReasons", protectedList},
                      {"fingerprint", fingerprint},
                      {"createdAt", json::encodeDate(createdAt)}};
}

CleanupPlan CleanupPlan::fromJSON(const json::Json& value)
{
    json::requireObject(value, "CleanupPlan");
    // The one plan field that may be missing. The distant past stands in for it, so the executor's
    // age limit treats such a plan as expired rather than new.
    auto createdAt = json::optional(value, "createdAt");
    CleanupPlan plan(json::decodeString(json::require(value, "projectID")),
                     json::decodeRaw<records::CleanupMode>(json::require(value, "mode"),
                                                          records::fromRawValue<records::CleanupMode>),
                     json::decodeArray<CleanupCandidate>(json::require(value, "candidates"), CleanupCandidate::fromJSON),
                     json::decodeArray<ProtectedPathReason>(json::require(value, "protectedReasons"),
                                                            ProtectedPathReason::fromJSON),
                     json::decodeString(json::require(value, "fingerprint")),
                     createdAt ? json::decodeDate(*createdAt) : records::Date::distantPast());
    plan.id = json::decodeString(json::require(value, "id"));
    return plan;
}

} // namespace korvane::safety
