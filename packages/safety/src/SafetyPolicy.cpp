/*
 * Builds a cleanup plan from discovered paths and later checks that the plan still fits what is on
 * disk. Each path is resolved and put through a chain of checks that makes it either a candidate
 * or a protected path with a reason. Candidates get a size and a pin of their identity, and a
 * fingerprint over project, mode and candidates is stored with the plan. The later check rebuilds
 * that fingerprint and reads the pins again, so nothing may alter the candidates in between.
 */
#include "korvane/safety/SafetyPolicy.hpp"

#include "korvane/records/RawValue.hpp"
#include "korvane/records/Text.hpp"
#include "korvane/platform/FileIdentity.hpp"
#include "korvane/platform/FileInfo.hpp"
#include "korvane/platform/Sha256.hpp"
#include "korvane/safety/EntryType.hpp"
#include "korvane/safety/GeneratedDataClassifier.hpp"
#include "korvane/safety/GeneratedDataRules.hpp"
#include "korvane/storage/StorageMeasurer.hpp"

#include <sys/stat.h>

#include <algorithm>
#include <map>
#include <optional>
#include <variant>

namespace korvane::safety {

namespace {

using records::FileURL;

constexpr const char* candidateReason = "Rebuildable generated data identified by Korvane's safe rule set.";

// Standardises before resolving links and again afterwards, so that paths can be compared as text.
// The directory flag is carried over from the input.
FileURL resolved(const FileURL& url)
{
    return FileURL::path(platform::resolvingSymbolicLinks(url.standardized().path()), url.isDirectory()).standardized();
}

// The root plus the first component below it, by count of components only.
FileURL topLevelEntry(const FileURL& root, const FileURL& url)
{
    // With root "/w/app", the path "/w/app/src/a.ts" gives "/w/app/src". A path with no more
    // components than the root gives the root itself.
    auto rootCount = root.pathComponents().size();
    auto components = url.pathComponents();
    if (components.size() <= rootCount) return root;
    return root.appending(components[rootCount]);
}

// Builds the key used to find a scanned item, such as "packages/web/dist". It skips as many
// components as the root has without comparing them, so the path must already be known to lie
// below the root.
std::string relativePath(const FileURL& root, const FileURL& url)
{
    auto rootCount = root.pathComponents().size();
    auto components = url.pathComponents();
    std::string out;
    for (std::size_t i = rootCount; i < components.size(); ++i) {
        if (!out.empty()) out += '/';
        out += components[i];
    }
    return out;
}

// Describes the entry itself, not a link's target: directory flag, link flag, device with inode,
// and modification time. A folder replaced under the same name gets a different inode or time, and
// one that has vanished becomes "unreadable", so either shows up in the fingerprint.
std::vector<std::string> attributes(const FileURL& url)
{
    struct stat info {};
    if (::lstat(url.path().c_str(), &info) != 0) return {"unreadable"};
    return {
        S_ISDIR(info.st_mode) ? "true" : "false",
        S_ISLNK(info.st_mode) ? "true" : "false",
        std::to_string(platform::encodedDevice(info.st_dev)) + ":" + std::to_string(static_cast<std::uint64_t>(info.st_ino)),
        std::to_string(static_cast<std::int64_t>(info.st_mtim.tv_sec)) + "." +
            std::to_string(static_cast<std::int64_t>(info.st_mtim.tv_nsec)),
    };
}

std::string identityText(const platform::ItemIdentity& identity)
{
    // A missing birth time is written as "-", which keeps it distinct from a birth time of zero.
    return std::to_string(identity.file.device) + ":" + std::to_string(identity.file.inode) + ":" +
           (identity.birthTime ? std::to_string(*identity.birthTime) : std::string("-"));
}

// Each candidate's path and what lstat says of it now, then the pin the plan holds for it,
// so a plan whose pins were changed after it was made no longer matches.
std::string makeFingerprint(const records::ProjectRecord& project, std::vector<CleanupCandidate> candidates,
                            records::CleanupMode mode)
{
    std::vector<std::string> parts{project.id, project.path.standardized().path(), std::string(records::rawValue(mode))};
    // Sorting the local copy makes the fingerprint independent of the order in which the
    // candidates were found.
    std::stable_sort(candidates.begin(), candidates.end(),
                     [](const CleanupCandidate& a, const CleanupCandidate& b) { return a.path.path() < b.path.path(); });
    for (const auto& candidate : candidates) {
        parts.push_back(candidate.path.standardized().path());
        for (auto& attribute : attributes(candidate.path)) parts.push_back(std::move(attribute));
        if (!candidate.pin) continue;
        parts.push_back("pin");
        parts.push_back(identityText(candidate.pin->parent));
        parts.push_back(identityText(candidate.pin->item));
    }
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) text += '|';
        text += parts[i];
    }
    return platform::sha256Hex(text);
}

struct Candidate {
    FileURL path;
};
struct Protected {
    FileURL path;
    std::string reason;
};
using Evaluation = std::variant<Candidate, Protected>;

// The checks run from the outside in, and the first refusal decides the reason. Only a real
// directory in an allowed place, matched by a rule, found by a scan and not excluded becomes a
// candidate.
Evaluation evaluate(const FileURL& root, const ProjectBoundary& boundary, const std::set<std::string>& customNames,
                    const FileURL& url, const std::map<std::string, const records::GeneratedItem*>& itemsByName)
{
    auto standardized = url.standardized();
    auto real = resolved(url);
    // Tests the resolved path, so a link inside the project that leads out of it is refused here,
    // before the general answer for links.
    if (!boundary.contains(real)) return Protected{standardized, "Outside the selected project boundary."};
    // Any link on the way makes the two paths differ, even if its target lies inside the project.
    // The entry is then reported under the path as given, because that is where the link sits.
    if (standardized.path() != real.path())
        return Protected{topLevelEntry(root, standardized), "Symlink boundaries are never crossed during cleanup."};
    if (boundary.isProtected(real)) return Protected{topLevelEntry(root, real), boundary.protectionReason(real)};

    if (boundary.isGeneratedEntryLocation(real) &&
        GeneratedDataRules::rule(real.lastPathComponent(), GeneratedDataClassifier::siblingNames(real), customNames)) {
        switch (entryType(real)) {
        case EntryType::symbolicLink:
            return Protected{real, "Symbolic links are never followed during cleanup."};
        case EntryType::file:
            return Protected{real, "Is a file, not a folder — only generated folders are cleaned."};
        case EntryType::missing:
            return Protected{real, "This folder no longer exists."};
        case EntryType::directory:
            break;
        }
        // A name that fits a rule isn't enough: the project record must hold an item with the same
        // relative path, so a folder created since the last scan is refused.
        auto item = itemsByName.find(relativePath(root, real));
        if (item == itemsByName.end())
            return Protected{real, "Korvane hasn't verified this folder yet. Scan again to include it."};
        if (item->second->exclusion) return Protected{real, item->second->exclusion->message};
        return Candidate{real};
    }
    return Protected{topLevelEntry(root, real), "Source code and project configuration are never modified."};
}

} // namespace

// Both members resolve the same root, so the component counts taken from projectRoot_ agree with
// the boundary. The user's names are lower-cased once here.
SafetyPolicy::SafetyPolicy(const records::FileURL& projectRoot, const std::set<std::string>& customGeneratedNames)
    : projectRoot_(resolved(projectRoot)), boundary_(ProjectBoundary::forProject(projectRoot))
{
    for (const auto& name : customGeneratedNames) customGeneratedNames_.insert(records::lowercased(name));
}

CleanupPlan SafetyPolicy::makePlan(const records::ProjectRecord& project, const std::vector<records::FileURL>& discoveredPaths,
                                   records::CleanupMode mode) const
{
    // The pointers refer into the project record, which outlives this call. If two items share a
    // relative path, emplace keeps the first.
    std::map<std::string, const records::GeneratedItem*> itemsByName;
    for (const auto& item : project.generatedItems) itemsByName.emplace(item.relativePath, &item);

    std::vector<CleanupCandidate> candidates;
    std::vector<ProtectedPathReason> protectedReasons;
    // Several files below one folder are reported as that folder, so "src/a.ts" and "src/b.ts"
    // would both name "src". The entry id keeps such repeats out of the list.
    std::set<std::string> reported;
    auto addProtected = [&](const FileURL& path, const std::string& reason) {
        ProtectedPathReason entry(path, reason);
        if (reported.insert(entry.id).second) protectedReasons.push_back(std::move(entry));
    };

    storage::StorageMeasurer measurer;
    for (const auto& discovered : discoveredPaths) {
        auto evaluation = evaluate(projectRoot_, boundary_, customGeneratedNames_, discovered, itemsByName);
        if (auto* refused = std::get_if<Protected>(&evaluation)) {
            addProtected(refused->path, refused->reason);
            continue;
        }
        const auto& path = std::get<Candidate>(evaluation).path;
        // Different spellings of one folder end in the same resolved path, which must not be
        // planned or counted twice.
        bool known = std::any_of(candidates.begin(), candidates.end(),
                                 [&](const CleanupCandidate& c) { return c.path.path() == path.path(); });
        if (known) continue;
        std::uint64_t bytes = 0;
        try {
            bytes = measurer.freeableBytes(path);
        } catch (...) {
            // A folder that can't be measured stays in the plan with a size of zero, since the
            // size is no condition for cleaning.
            bytes = 0;
        }
        candidates.emplace_back(path, candidateReason, bytes);
        // The pin has to be read before the fingerprint is made, because its identities are part
        // of it.
        candidates.back().pin = CandidatePin::read(path);
    }
    // Excluded items are listed even when discoveredPaths doesn't mention them, and addProtected
    // drops those already reported.
    for (const auto& item : project.generatedItems)
        if (item.exclusion) addProtected(projectRoot_.appending(item.relativePath), item.exclusion->message);

    // Must come before the return, which moves the candidates into the plan.
    auto fingerprint = makeFingerprint(project, candidates, mode);
    return CleanupPlan(project.id, mode, std::move(candidates), std::move(protectedReasons), std::move(fingerprint),
                       records::Date::now());
}

bool SafetyPolicy::isCurrent(const CleanupPlan& plan, const records::ProjectRecord& project) const
{
    // Uses the project, the mode and fresh lstat values, but the pins stored in the plan. Any
    // difference in these makes the plan stale.
    if (makeFingerprint(project, plan.candidates, plan.mode) != plan.fingerprint) return false;
    return std::all_of(plan.candidates.begin(), plan.candidates.end(), [](const CleanupCandidate& candidate) {
        if (!candidate.pin) return true;
        // Reads the identity from disk again, as the fingerprint only covers the stored pin. A pin
        // that can't be read any more counts as a change.
        auto now = CandidatePin::read(candidate.path);
        return now && candidate.pin->holds(*now);
    });
}

} // namespace korvane::safety
