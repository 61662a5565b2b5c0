/*
 * Carries out a reviewed cleanup plan one folder at a time and returns a receipt of what happened.
 * execute first refuses the whole run by throwing when confirmation, plan age, policy or process
 * usage doesn't allow it, and calls hooks.begin before the first change. Each candidate then goes
 * through carryOut, which turns refusals and failed steps into a skipped or failed result, and
 * that result is handed to hooks.record before the next folder is touched. CleanupTotals finally
 * turns the succeeded results into the receipt's paths, bytes and status.
 */
#include "korvane/safety/CleanupExecutor.hpp"

#include "korvane/platform/FileIdentity.hpp"
#include "korvane/platform/FileInfo.hpp"
#include "korvane/platform/LinkFreeOpen.hpp"
#include "korvane/platform/Trash.hpp"
#include "korvane/safety/SafetyEngineError.hpp"
#include "korvane/safety/WakePlan.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <exception>
#include <set>
#include <system_error>

namespace korvane::safety {

namespace {

using records::CandidateResult;
using records::FileURL;

constexpr const char* usageUncheckedReason = "Korvane couldn't check this project for running processes.";
constexpr const char* recheckFailedReason = "Korvane couldn't re-check this folder.";
constexpr const char* replacedReason = "Replaced since review by another folder, which stays.";
constexpr const char* parentReplacedReason = "The folder holding it was replaced since review, so it stays.";
constexpr const char* unpinnedReason = "Korvane has no record of the folder it reviewed here. Review it again.";

// A default step refused because what it opened is not what the review saw.
bool isIdentityRefusal(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::system_error& e) {
        // The category is compared as well as the number, because the same number in another
        // category can mean a different error.
        return e.code().category() == std::generic_category() && e.code().value() == ESTALE;
    } catch (...) {
        return false;
    }
}

// An exception_ptr can't be inspected directly, so it is rethrown to reach the message. A thrown
// object that isn't a std::exception gives "unknown error".
std::string describe(const std::exception_ptr& error)
{
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "unknown error";
    }
}

// A package manager without a lockfile install makes the builder throw. That only leaves the
// receipt without a wake command and doesn't stop the cleanup.
std::optional<std::string> wakeCommand(const records::ProjectRecord& project)
{
    try {
        return WakeCommandBuilder().make(project.packageManager, project.path, false).displayCommand();
    } catch (const SafetyEngineError&) {
        return std::nullopt;
    }
}

CandidateResult skipped(const std::string& path, std::string reason)
{
    return CandidateResult{path, CandidateResult::Skipped{std::move(reason)}};
}

// A missing hook and a throwing one both answer unknown, so a check that couldn't run is never
// taken for an idle project.
ProjectUsage checkUsage(const CleanupExecutionHooks& hooks)
{
    if (!hooks.projectUsage) return ProjectUsage::unknown(usageUncheckedReason);
    try {
        return hooks.projectUsage();
    } catch (...) {
        return ProjectUsage::unknown(usageUncheckedReason);
    }
}

// The re-checks right before one folder changes, then the change itself.
CandidateResult carryOut(const CleanupCandidate& candidate, records::CleanupMode mode, const SafetyPolicy& policy,
                         const CleanupExecutionHooks& hooks)
{
    const auto& path = candidate.path.path();
    struct stat info {};
    // lstat looks at the entry itself. stat would follow a link and report its target, so the
    // symbolic link test below could never match.
    if (::lstat(path.c_str(), &info) != 0) return skipped(path, "No longer exists.");
    if (S_ISLNK(info.st_mode)) return skipped(path, "Changed into a symbolic link since review.");
    if (!S_ISDIR(info.st_mode)) return skipped(path, "Is no longer a folder.");

    // Only the parent's links are resolved; the last component is appended as it stands, so the
    // result names the entry in its real folder and not where a link of that name leads. With
    // /a/link leading to /b, the candidate /a/link/node_modules becomes /b/node_modules, and that
    // is the place the boundary checks judge.
    auto parent = FileURL::directory(platform::resolvingSymbolicLinks(candidate.path.deletingLastPathComponent().path()))
                      .standardized();
    auto entry = parent.appending(candidate.path.lastPathComponent(), true);
    if (!policy.boundary().isGeneratedEntryLocation(entry)) return skipped(path, "Outside the selected project boundary.");
    if (policy.boundary().isProtected(entry)) return skipped(path, policy.boundary().protectionReason(entry));

    // The checked place is what moves, and only while its parent, reached with no link on
    // the way, and the folder itself are still the ones the review saw: a folder renamed in
    // under the candidate's name, or a folder above swapped during the run, is never taken.
    if (!candidate.pin) return skipped(path, unpinnedReason);
    auto parentStatus = platform::entryStatusWithoutLinks(parent.path());
    if (!parentStatus || !parentStatus->isDirectory()) return skipped(path, recheckFailedReason);
    // Parent and item are compared separately so that the skip reason can say which of the two was
    // replaced.
    if (!parentStatus->identity.isSameItemAs(candidate.pin->parent)) return skipped(path, parentReplacedReason);
    auto itemStatus = platform::entryStatusWithoutLinks(entry.path());
    if (!itemStatus || !itemStatus->identity.isSameItemAs(candidate.pin->item)) return skipped(path, replacedReason);
    // Carries the identities from the review, not the ones just read, so the step that follows is
    // still held to what was reviewed.
    CheckedEntry checked(entry, candidate.pin->parent, candidate.pin->item);

    // An empty value here means the folder may go, so a missing or throwing revalidate hook has to
    // put an exclusion in its place.
    std::optional<records::GeneratedItemExclusion> exclusion;
    try {
        exclusion = hooks.revalidate ? hooks.revalidate(candidate)
                                     : records::GeneratedItemExclusion{records::GeneratedItemExclusion::Code::unverified,
                                                                      recheckFailedReason};
    } catch (...) {
        exclusion = records::GeneratedItemExclusion{records::GeneratedItemExclusion::Code::unverified, recheckFailedReason};
    }
    if (exclusion) return skipped(path, exclusion->message);

    try {
        switch (mode) {
        case records::CleanupMode::trash: {
            if (!hooks.trash) return CandidateResult{path, CandidateResult::Failed{"unknown error"}};
            auto moved = hooks.trash(checked);
            // A move whose place went unreported is stored with an empty path but still counts as
            // Trashed, because the folder has already left the project.
            return CandidateResult{path, CandidateResult::Trashed{moved.url ? moved.url->path() : std::string(),
                                                                  moved.device, moved.inode, moved.birthTime,
                                                                  moved.folder}};
        }
        case records::CleanupMode::hibernate:
            if (!hooks.remove) return CandidateResult{path, CandidateResult::Failed{"unknown error"}};
            hooks.remove(checked);
            return CandidateResult{path, CandidateResult::Removed{}};
        case records::CleanupMode::toolCommand:
            // Falls through to the skip after the try block, so this mode changes nothing.
            break;
        }
    } catch (...) {
        // The step can find a replaced folder that the comparison above still saw unchanged. That
        // is reported as the same skip, while other errors count as failures.
        if (isIdentityRefusal(std::current_exception())) return skipped(path, replacedReason);
        return CandidateResult{path, CandidateResult::Failed{describe(std::current_exception())}};
    }
    // A tool-command plan names no folder to move or delete.
    return skipped(path, "Korvane only moves or removes folders in a Trash or permanent cleanup.");
}

} // namespace

// Goes through the plan's candidates rather than the results, so paths keep the plan's order and
// sizes come from the reviewed estimates. Of three candidates, two trashed and one skipped give
// two paths and the status partial. Results without a single success give failed, and no results
// at all give canceled.
CleanupTotals::CleanupTotals(const std::vector<CandidateResult>& results, const CleanupPlan& plan)
{
    std::set<std::string> succeededPaths;
    for (const auto& result : results)
        if (succeeded(result)) succeededPaths.insert(result.path);
    for (const auto& candidate : plan.candidates) {
        if (!succeededPaths.count(candidate.path.path())) continue;
        paths.push_back(candidate.path.path());
        estimatedBytes += candidate.estimatedBytes;
    }
    if (results.empty()) status = records::CleanupStatus::canceled;
    else if (paths.empty()) status = records::CleanupStatus::failed;
    else if (paths.size() == plan.candidates.size()) status = records::CleanupStatus::completed;
    else status = records::CleanupStatus::partial;
}

bool CleanupTotals::succeeded(const CandidateResult& result)
{
    return std::holds_alternative<CandidateResult::Trashed>(result.outcome) ||
           std::holds_alternative<CandidateResult::Removed>(result.outcome);
}

// Makes the receipt as it stands before any change, with zero bytes and the status planned.
// execute fills in paths, bytes, status and results once the run is over.
records::CleanupReceipt CleanupExecutor::plannedReceipt(const CleanupPlan& plan, const records::ProjectRecord& project,
                                                       const std::string& id, records::Date createdAt)
{
    records::CleanupReceipt receipt;
    receipt.id = id;
    receipt.projectID = project.id;
    receipt.mode = plan.mode;
    receipt.createdAt = createdAt;
    receipt.estimatedBytes = 0;
    receipt.status = records::CleanupStatus::planned;
    receipt.wakeCommand = wakeCommand(project);
    receipt.repositoryName = project.repositoryName;
    receipt.branchName = project.branchName;
    return receipt;
}

records::CleanupReceipt CleanupExecutor::execute(const CleanupPlan& plan, const records::ProjectRecord& project,
                                                const SafetyPolicy& policy, bool confirmation,
                                                const std::string& receiptID, records::Date createdAt,
                                                const CleanupExecutionHooks& hooks) const
{
    if (!confirmation) throw SafetyEngineError(SafetyEngineError::ConfirmationRequired{});
    if (plan.candidates.empty()) throw SafetyEngineError(SafetyEngineError::NothingToClean{});

    // This system time stays in force when hooks.now is missing or throws.
    records::Date now = records::Date::now();
    try {
        if (hooks.now) now = hooks.now();
    } catch (...) {
    }
    // Written so that an age that is not a number is refused too.
    if (!(now.timeIntervalSince(plan.createdAt) <= CleanupPlan::maximumAge))
        throw SafetyEngineError(SafetyEngineError::PlanExpired{});
    if (!policy.isCurrent(plan, project)) throw SafetyEngineError(SafetyEngineError::StalePlan{});

    // Asked once for the whole run and before hooks.begin, so a project in use is refused without
    // a receipt being started.
    auto usage = checkUsage(hooks);
    if (auto* inUse = std::get_if<ProjectUsage::InUse>(&usage.value()))
        throw SafetyEngineError(SafetyEngineError::ProjectInUse{inUse->users});
    if (auto* unknown = std::get_if<ProjectUsage::Unknown>(&usage.value()))
        throw SafetyEngineError(SafetyEngineError::UsageUnknown{unknown->reason});

    // Nothing changes unless every result can be handed to a recorder.
    if (!hooks.begin || !hooks.record)
        throw SafetyEngineError(SafetyEngineError::ReceiptNotStarted{"Korvane wasn't given a way to record the receipt"});
    try {
        hooks.begin();
    } catch (...) {
        throw SafetyEngineError(SafetyEngineError::ReceiptNotStarted{describe(std::current_exception())});
    }

    std::vector<CandidateResult> results;
    int total = static_cast<int>(plan.candidates.size());
    for (int index = 0; index < total; ++index) {
        auto result = carryOut(plan.candidates[static_cast<std::size_t>(index)], plan.mode, policy, hooks);
        // A result that can't be recorded ends the run, and the exception carries that result so
        // the caller still learns what happened to this folder. The folders before it have been
        // recorded, and those after it stay untouched.
        try {
            hooks.record(index, result);
        } catch (...) {
            throw SafetyEngineError(SafetyEngineError::ReceiptNotRecorded{describe(std::current_exception()), result});
        }
        results.push_back(std::move(result));
        if (hooks.progress) {
            try {
                // Counts finished folders: with three candidates the calls are (1, 3), (2, 3) and
                // (3, 3).
                hooks.progress(index + 1, total);
            } catch (...) {
                // Progress is shown, not recorded: a failing display never stops a run.
            }
        }
    }

    // Has to come before results is moved into the receipt, because the totals are computed from
    // it.
    CleanupTotals totals(results, plan);
    auto receipt = plannedReceipt(plan, project, receiptID, createdAt);
    receipt.paths = totals.paths;
    receipt.estimatedBytes = totals.estimatedBytes;
    receipt.status = totals.status;
    receipt.results = std::move(results);
    return receipt;
}

} // namespace korvane::safety
