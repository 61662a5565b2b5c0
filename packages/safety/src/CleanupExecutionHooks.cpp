/*
 * Binds a cleanup run to the real system: the two steps that move a checked folder to the Trash or
 * delete it, and a factory that fills in the re-check, the running-process check and the caller's
 * receipt callbacks. Both steps pass the path along with the parent and item identities of the
 * CheckedEntry, and turn a failed platform result into a StepError.
 */
#include "korvane/safety/CleanupExecutionHooks.hpp"

#include "korvane/platform/LinkFreeOpen.hpp"
#include "korvane/platform/Trash.hpp"
#include "korvane/safety/GeneratedDataClassifier.hpp"
#include "korvane/safety/ProcessUsageDetector.hpp"
#include "korvane/safety/SafetyEngineError.hpp"
#include "korvane/safety/SafetyPolicy.hpp"
#include "korvane/storage/StorageMeasurer.hpp"

#include <memory>

namespace korvane::safety {

TrashedItem CleanupExecutionHooks::moveToTrash(const CheckedEntry& entry)
{
    auto moved = platform::moveToTrash(entry.url.path(), platform::CheckedPlace{entry.parent, entry.item});
    if (!moved) throw StepError(moved.error(), moved.message());
    TrashedItem item;
    item.url = records::FileURL::path(moved->trashPath, entry.url.isDirectory());
    // The identity is reported apart from the move itself: without it, device, inode and birthTime
    // stay empty and the item still counts as moved.
    if (moved->identity) {
        item.device = moved->identity->device;
        item.inode = moved->identity->inode;
        item.birthTime = moved->birthTime;
    }
    item.folder = records::FolderIdentity{moved->folder.file.device, moved->folder.file.inode, moved->folder.birthTime};
    return item;
}

void CleanupExecutionHooks::removeItem(const CheckedEntry& entry)
{
    auto removed = platform::removeFolderForGood(entry.url.path(), platform::CheckedPlace{entry.parent, entry.item});
    if (!removed) throw StepError(removed.error(), removed.message());
}

CleanupExecutionHooks CleanupExecutionHooks::live(const records::ProjectRecord& project, const SafetyPolicy& policy,
                                                  std::shared_ptr<const GitTrackingProviding> gitProvider, Begin begin,
                                                  Record record, Progress progress)
{
    // The lambda's copy of this pointer keeps the classifier alive after live returns, and copies
    // of the hooks share it.
    auto classifier = std::make_shared<const GeneratedDataClassifier>(project.path, policy.customGeneratedNames(),
                                                                      std::move(gitProvider));
    CleanupExecutionHooks hooks;
    hooks.revalidate = [classifier](const CleanupCandidate& candidate) {
        return classifier->revalidate(candidate.path, storage::StorageMeasurer());
    };
    hooks.projectUsage = [folder = project.path] {
        auto answers = ProcessUsageDetector().usage({folder});
        auto answer = answers.find(folder);
        // A folder missing from the answers becomes unknown rather than free, and
        // CleanupExecutor::execute refuses to start on unknown.
        if (answer == answers.end())
            return ProjectUsage::unknown("Korvane couldn't check this project for running processes.");
        return answer->second;
    };
    hooks.begin = std::move(begin);
    hooks.record = std::move(record);
    hooks.progress = std::move(progress);
    return hooks;
}

} // namespace korvane::safety
