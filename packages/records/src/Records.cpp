/*
 * Writes the records to JSON and reads them back, with each record delegating nested values to
 * their own toJSON and fromJSON. Enumerations are stored by raw text, URLs as strings and dates as
 * seconds. Most fields are required and a bad one throws, which abandons the whole record. A few
 * may be absent or null, and the readers then choose a substitute, so those fallbacks decide how
 * older data is understood.
 */
#include "korvane/records/GeneratedItem.hpp"
#include "korvane/records/GitWorkingState.hpp"
#include "korvane/records/ProjectRecord.hpp"
#include "korvane/records/RepositoryRecord.hpp"

namespace korvane::records {

using json::Json;

// Writes one key named after the case, holding an object even when there is nothing to say:
// {"clean": {}} or {"unknown": {"reason": "..."}}. decodePayloadCase relies on this shape.
Json GitWorkingState::toJSON() const
{
    switch (case_) {
    case Case::clean: return Json{{"clean", Json::object()}};
    case Case::dirty: return Json{{"dirty", Json::object()}};
    case Case::unknown: return Json{{"unknown", Json{{"reason", reason_}}}};
    }
    return Json::object();
}

GitWorkingState GitWorkingState::fromJSON(const Json& value)
{
    auto decoded = json::decodePayloadCase(value, {"clean", "dirty", "unknown"});
    if (decoded.name == "clean") return clean();
    if (decoded.name == "dirty") return dirty();
    // The name is one of the three passed above, so unknown is what remains. Its reason is
    // required.
    return unknown(json::decodeString(json::require(*decoded.payload, "reason")));
}

Json GeneratedItemExclusion::toJSON() const
{
    return Json{{"code", rawValue(code)}, {"message", message}};
}

GeneratedItemExclusion GeneratedItemExclusion::fromJSON(const Json& value)
{
    return GeneratedItemExclusion{
        json::decodeRaw<Code>(json::require(value, "code"), fromRawValue<Code>),
        json::decodeString(json::require(value, "message")),
    };
}

Json GeneratedItem::toJSON() const
{
    Json out{{"relativePath", relativePath}, {"kind", rawValue(kind)}, {"bytes", bytes}, {"isDirectory", isDirectory}};
    // The key is left out when there is no exclusion, rather than written as null; the reader
    // accepts both.
    if (exclusion) out["exclusion"] = exclusion->toJSON();
    return out;
}

GeneratedItem GeneratedItem::fromJSON(const Json& value)
{
    GeneratedItem item;
    item.relativePath = json::decodeString(json::require(value, "relativePath"));
    item.kind = json::decodeRaw<GeneratedItemKind>(json::require(value, "kind"), fromRawValue<GeneratedItemKind>);
    item.bytes = json::decodeUInt64(json::require(value, "bytes"));
    item.isDirectory = json::decodeBool(json::require(value, "isDirectory"));
    if (const Json* exclusion = json::optional(value, "exclusion")) item.exclusion = GeneratedItemExclusion::fromJSON(*exclusion);
    return item;
}

// Built on the first call and kept for the life of the program, so the reference stays valid. The
// reason equals the default of gitState: equality compares reasons, and a different text would
// make a record read without a state differ from a fresh one.
const GitWorkingState& ProjectRecord::notInspectedGitState()
{
    static const GitWorkingState state = GitWorkingState::unknown("Not inspected");
    return state;
}

// A zero logical or allocated count is taken as not measured and replaced by totalBytes: with a
// total of 500, logical 0 and allocated 300, the estimate has 500 and 300. Reclaimable and shared
// bytes are passed on as they are, since zero is a real answer there.
StorageEstimate ProjectRecord::storageEstimate() const
{
    return StorageEstimate{
        logicalBytes == 0 ? totalBytes : logicalBytes,
        allocatedBytes == 0 ? totalBytes : allocatedBytes,
        reclaimableBytes,
        sharedBytes,
        storageUncertainty,
        CleanupMode::trash,
    };
}

Json ProjectRecord::toJSON() const
{
    // An explicit array, so that a record without uncertainties stores [] and not null, which the
    // required read in fromJSON would refuse.
    Json uncertainties = Json::array();
    for (auto u : storageUncertainty) uncertainties.push_back(rawValue(u));
    Json items = Json::array();
    for (const auto& item : generatedItems) items.push_back(item.toJSON());
    return Json{
        {"id", id},
        {"repositoryName", repositoryName},
        {"branchName", branchName},
        {"path", json::encodeURL(path)},
        {"packageManager", rawValue(packageManager)},
        {"lastSourceActivity", json::encodeDate(lastSourceActivity)},
        {"state", rawValue(state)},
        {"totalBytes", totalBytes},
        {"reclaimableBytes", reclaimableBytes},
        {"generatedPaths", json::encodeURLs(generatedPaths)},
        {"isGitWorktree", isGitWorktree},
        {"logicalBytes", logicalBytes},
        {"allocatedBytes", allocatedBytes},
        {"sharedBytes", sharedBytes},
        {"storageUncertainty", uncertainties},
        {"gitState", gitState.toJSON()},
        {"generatedItems", items},
        {"hasLockfile", hasLockfile},
    };
}

ProjectRecord ProjectRecord::fromJSON(const Json& value)
{
    using namespace json;
    // The values follow the field order of ProjectRecord, and several neighbors share a type, so a
    // new field in the middle must be added here at the same place. Braces evaluate from left to
    // right, so the first bad field decides which error is thrown. The list stops before
    // hasLockfile, which is set below in either case.
    ProjectRecord r{
        decodeString(require(value, "id")),
        decodeString(require(value, "repositoryName")),
        decodeString(require(value, "branchName")),
        decodeURL(require(value, "path")),
        decodeRaw<PackageManager>(require(value, "packageManager"), fromRawValue<PackageManager>),
        decodeDate(require(value, "lastSourceActivity")),
        decodeRaw<ProjectState>(require(value, "state"), fromRawValue<ProjectState>),
        decodeUInt64(require(value, "totalBytes")),
        decodeUInt64(require(value, "reclaimableBytes")),
        decodeURLs(require(value, "generatedPaths")),
        decodeBool(require(value, "isGitWorktree")),
        decodeUInt64(require(value, "logicalBytes")),
        decodeUInt64(require(value, "allocatedBytes")),
        decodeUInt64(require(value, "sharedBytes")),
        decodeArray<StorageUncertainty>(require(value, "storageUncertainty"),
                                        [](const Json& v) { return decodeRaw<StorageUncertainty>(v, fromRawValue<StorageUncertainty>); }),
        notInspectedGitState(),
        {},
    };
    // Absent or null keeps the "Not inspected" state from above; a state that is present but
    // malformed still throws.
    if (const Json* state = optional(value, "gitState")) r.gitState = GitWorkingState::fromJSON(*state);
    if (const Json* items = optional(value, "generatedItems")) r.generatedItems = decodeArray<GeneratedItem>(*items, GeneratedItem::fromJSON);
    // Written before it was recorded: npm alone may have been inferred from a bare manifest, and
    // a promise of an exact reinstall is not made on a guess.
    if (const Json* lockfile = optional(value, "hasLockfile"))
        r.hasLockfile = decodeBool(*lockfile);
    else
        r.hasLockfile = r.packageManager != PackageManager::npm && r.packageManager != PackageManager::unknown;
    return r;
}

Json WorktreeRecord::toJSON() const
{
    return Json{{"id", id}, {"path", json::encodeURL(path)}, {"branchName", branchName}, {"isMainWorktree", isMainWorktree}, {"gitState", gitState.toJSON()}};
}

// Prefers "gitState" and ignores "isDirty" when both are there.
WorktreeRecord WorktreeRecord::fromJSON(const Json& value)
{
    using namespace json;
    WorktreeRecord r{
        decodeString(require(value, "id")),
        decodeURL(require(value, "path")),
        decodeString(require(value, "branchName")),
        decodeBool(require(value, "isMainWorktree")),
        GitWorkingState::clean(),
    };
    // Without a state the old flag becomes required: true gives dirty and false gives clean, never
    // unknown. If both keys are missing, the read fails with keyNotFound instead of assuming a
    // clean tree.
    if (const Json* state = optional(value, "gitState"))
        r.gitState = GitWorkingState::fromJSON(*state);
    else
        r.gitState = decodeBool(require(value, "isDirty")) ? GitWorkingState::dirty() : GitWorkingState::clean();
    return r;
}

// Worktrees are written in their current order, which the reader keeps, so a record equals itself
// after a round trip only if that order is left alone.
Json RepositoryRecord::toJSON() const
{
    Json list = Json::array();
    for (const auto& w : worktrees) list.push_back(w.toJSON());
    return Json{{"id", id}, {"repositoryName", repositoryName}, {"root", json::encodeURL(root)}, {"worktrees", list}};
}

// One worktree that fails to decode makes the whole repository fail; none is skipped. An empty
// array is accepted, a missing or null one is not.
RepositoryRecord RepositoryRecord::fromJSON(const Json& value)
{
    using namespace json;
    return RepositoryRecord{
        decodeString(require(value, "id")),
        decodeString(require(value, "repositoryName")),
        decodeURL(require(value, "root")),
        decodeArray<WorktreeRecord>(require(value, "worktrees"), WorktreeRecord::fromJSON),
    };
}

} // namespace korvane::records
