#pragma once

#include "korvane/records/CleanupReceipt.hpp"
#include "korvane/records/Date.hpp"
#include "korvane/records/FileURL.hpp"
#include "korvane/records/GeneratedItem.hpp"
#include "korvane/records/ProjectRecord.hpp"
#include "korvane/platform/FileIdentity.hpp"
#include "korvane/platform/LinkFreeOpen.hpp"
#include "korvane/safety/CleanupPlan.hpp"
#include "korvane/safety/GitTrackingProviding.hpp"
#include "korvane/safety/ProjectUsage.hpp"
#include "korvane/safety/TrashedItem.hpp"

#include <functional>
#include <memory>
#include <optional>

namespace korvane::safety {

class SafetyPolicy;

// A folder as the executor checked it: its place with the parent's links resolved, and
// the folder and parent the review saw there. The default steps refuse to act once either
// identity changed. Made from a plain URL it carries none, and steps written for a URL take
// it as one.
struct CheckedEntry {
    CheckedEntry(records::FileURL url) : url(std::move(url)) {} // NOLINT: a URL is an unchecked entry
    CheckedEntry(records::FileURL url, platform::ItemIdentity parent, platform::ItemIdentity item)
        : url(std::move(url)), parent(parent), item(item)
    {
    }
    operator const records::FileURL&() const { return url; } // NOLINT: steps written for a URL

    records::FileURL url;
    // The folder holding it, reached with no link on the way.
    std::optional<platform::ItemIdentity> parent;
    std::optional<platform::ItemIdentity> item;
};

// Every effect of a cleanup run, replaceable one by one. The executor calls them
// in turn on its own thread, never two at once; each must be safe to call from
// any thread. An empty required step refuses the run or skips the folder, never
// crashes.
struct CleanupExecutionHooks {
    using Revalidate = std::function<std::optional<records::GeneratedItemExclusion>(const CleanupCandidate&)>;
    using UsageCheck = std::function<ProjectUsage()>;
    using Trash = std::function<TrashedItem(const CheckedEntry&)>;
    using Remove = std::function<void(const CheckedEntry&)>;
    using Begin = std::function<void()>;
    using Record = std::function<void(int index, const records::CandidateResult&)>;
    using Progress = std::function<void(int done, int total)>;
    using Now = std::function<records::Date()>;

    // Checks the folder's generated status once more; an exclusion skips it.
    Revalidate revalidate;
    UsageCheck projectUsage;
    // Throw with a user-readable what() on failure (StepError, to say the errno too).
    Trash trash = moveToTrash;
    Remove remove = removeItem;
    // Writes the planned receipt; throwing refuses the run before anything changes.
    Begin begin;
    // Records the result of plan.candidates[index]; throwing stops the run at once.
    Record record;
    Progress progress;
    Now now = records::Date::now;

    // The freedesktop.org Trash of the item's own disk, moved from a descriptor of its
    // parent. Throws StepError, with the Trash's errno and sentence.
    static TrashedItem moveToTrash(const CheckedEntry& entry);

    // Removes a folder for good (platform::removeFolderForGood): taken off its place into the
    // Trash of its disk and proved there to be the checked folder first, then deleted from
    // descriptors; it never follows a symbolic link, never steps onto another mount (a
    // bind-mounted folder inside stays whole and the removal fails), and never deletes
    // anything but a folder. Throws StepError.
    static void removeItem(const CheckedEntry& entry);

    // Production steps: re-classification through the project's classifier and
    // `gitProvider`, a fresh /proc reading for the project, the Trash, the clock;
    // begin, record and progress are the caller's.
    static CleanupExecutionHooks live(const records::ProjectRecord& project, const SafetyPolicy& policy,
                                      std::shared_ptr<const GitTrackingProviding> gitProvider, Begin begin,
                                      Record record, Progress progress);
};

} // namespace korvane::safety
