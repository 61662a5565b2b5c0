/*
 * Prepares projects for a cleanup review and words the reasons why some cannot be reviewed.
 * reviewOrder removes duplicate records and sorts by name; CleanupPlanBuildResult::make asks the
 * detector which projects are in use and makes a plan for each free one. A project that is in use
 * or could not be checked becomes a BlockedProject, whose message explains it to the user. After
 * the run, CleanupReviewOutcome::receipts collects the receipts that exist.
 */
#include "Presentation/CleanupReview.hpp"

#include "korvane/safety/SafetyPolicy.hpp"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string_view>

namespace korvane::desktop {

namespace {

constexpr const char* uncheckedReason = "Korvane couldn't check this project for running processes.";

// Three items give "a, b and c", two give "a and b", and a single one stands alone.
std::string joinedWithAnd(const std::vector<std::string>& items)
{
    if (items.empty()) return {};
    std::string text = items.front();
    for (std::size_t i = 1; i < items.size(); ++i) {
        text += i + 1 == items.size() ? " and " : ", ";
        text += items[i];
    }
    return text;
}

std::string prefixOf(const records::ProjectRecord& project)
{
    return project.repositoryName + " / " + project.branchName;
}

} // namespace

// Built from the plan ids in item order, so the same plans in another order give a different id; a
// review without items gives an empty one.
std::string CleanupReview::id() const
{
    std::string text;
    for (const auto& item : items) {
        if (!text.empty()) text += ",";
        text += item.plan.id;
    }
    return text;
}

std::size_t CleanupReview::candidateCount() const
{
    std::size_t count = 0;
    for (const auto& item : items) count += item.plan.candidates.size();
    return count;
}

// The order of the cases matters: once free and unknown are ruled out, std::get can take the
// in-use case, and it would throw on any other.
std::string BlockedProject::message() const
{
    const auto prefix = prefixOf(project);
    if (usage.isFree()) return prefix + " is idle.";
    if (const auto* unknown = std::get_if<safety::ProjectUsage::Unknown>(&usage.value()))
        return prefix + ": " + unknown->reason;

    auto processes = std::get<safety::ProjectUsage::InUse>(usage.value()).users;
    // Sorted on a copy, so the usage stays untouched and the same processes are named in the same
    // order whatever order they were found in.
    std::stable_sort(processes.begin(), processes.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
    std::vector<std::string> written;
    for (std::size_t i = 0; i < processes.size() && i < 3; ++i)
        written.push_back(processes[i].name + " (pid " + std::to_string(processes[i].pid) + ")");
    std::string list;
    // Five processes name the three with the lowest pids "and 2 more". Only above three does
    // written surely hold the three entries indexed here.
    if (processes.size() > 3) {
        list = written[0] + ", " + written[1] + ", " + written[2] + " and " + std::to_string(processes.size() - 3) +
               " more";
    } else {
        list = joinedWithAnd(written);
    }
    return prefix + " is in use by " + list + ". " +
           (processes.size() == 1 ? "Stop that process" : "Stop those processes") + " and try again.";
}

std::vector<records::ProjectRecord> reviewOrder(const std::vector<records::ProjectRecord>& projects)
{
    // A later record of the same project replaces the earlier one.
    std::map<std::string, std::size_t> latest;
    // Later indexes overwrite earlier ones. For records A, B and a newer A the map ends with A at
    // 2 and B at 1, so the loop below keeps B and the newer A.
    for (std::size_t i = 0; i < projects.size(); ++i) latest[projects[i].id] = i;
    std::vector<records::ProjectRecord> distinct;
    distinct.reserve(latest.size());
    for (std::size_t i = 0; i < projects.size(); ++i)
        if (latest[projects[i].id] == i) distinct.push_back(projects[i]);

    UErrorCode status = U_ZERO_ERROR;
    // Without a language set (the POSIX locale) ICU would order by code point, upper case first.
    auto locale = icu::Locale::getDefault();
    if (std::string_view(locale.getName()).starts_with("en_US_POSIX")) locale = icu::Locale::getRoot();
    std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(locale, status));
    if (U_SUCCESS(status)) collator->setStrength(icu::Collator::SECONDARY); // case does not count
    auto compareNames = [&](const std::string& a, const std::string& b) -> int {
        // Without a working collator, names are compared by bytes, so the list is still sorted,
        // though by case as well.
        if (!collator || U_FAILURE(status)) return a.compare(b);
        UErrorCode compareStatus = U_ZERO_ERROR;
        auto result = collator->compareUTF8(a, b, compareStatus);
        if (U_FAILURE(compareStatus)) return a.compare(b);
        return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
    };
    // Worktrees of one repository share its name; their paths keep them in one order from run to run.
    std::stable_sort(distinct.begin(), distinct.end(), [&](const auto& a, const auto& b) {
        // "App" and "app" compare as equal at this strength, so their paths decide, just as for
        // worktrees that share a name.
        int byName = compareNames(a.repositoryName, b.repositoryName);
        if (byName != 0) return byName < 0;
        return a.path.path() < b.path.path();
    });
    return distinct;
}

// Each project reached ends in one of three lists: blocked, ready for review, or failed.
// Cancelling stops before the next project and returns what was sorted so far, so a result can
// cover fewer projects than were passed in.
CleanupPlanBuildResult CleanupPlanBuildResult::make(const std::vector<records::ProjectRecord>& projects,
                                                    records::CleanupMode mode,
                                                    const safety::ProcessUsageDetector& detector,
                                                    const std::function<bool()>& isCancelled)
{
    std::vector<records::FileURL> folders;
    folders.reserve(projects.size());
    for (const auto& project : projects) folders.push_back(project.path);
    // Asked once for all folders, before the loop. An exception thrown here is not caught and
    // leaves the function.
    const auto usages = detector.usage(folders);

    CleanupPlanBuildResult result;
    for (const auto& project : projects) {
        // An empty std::function is tested first because calling it would throw; passing none
        // means the build cannot be cancelled.
        if (isCancelled && isCancelled()) break;
        auto found = usages.find(project.path);
        // A folder the detector gave no answer for is treated as unknown and so blocked, never as
        // free.
        auto usage = found != usages.end() ? found->second : safety::ProjectUsage::unknown(uncheckedReason);
        if (!usage.isFree()) {
            result.blockedProjects.push_back(BlockedProject{project, std::move(usage)});
            continue;
        }
        // Caught inside the loop, so a project whose plan cannot be made becomes a failure message
        // and the remaining ones still get theirs.
        try {
            const safety::SafetyPolicy policy(project.path, {});
            result.reviewItems.push_back(
                CleanupReviewItem{project, policy.makePlan(project, project.generatedPaths, mode)});
        } catch (const std::exception& error) {
            result.failures.push_back("Could not prepare " + prefixOf(project) + ": " + error.what());
        }
    }
    return result;
}

// Keeps item order but skips items without a receipt, so positions here need not match positions
// in items.
std::vector<records::CleanupReceipt> CleanupReviewOutcome::receipts() const
{
    std::vector<records::CleanupReceipt> all;
    for (const auto& item : items)
        if (item.receipt) all.push_back(*item.receipt);
    return all;
}

} // namespace korvane::desktop
