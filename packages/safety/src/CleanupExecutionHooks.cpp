#include "korvane/safety/CleanupExecutionHooks.hpp"

#include "korvane/platform/LinkFreeOpen.hpp"
#include "korvane/platform/Trash.hpp"
#include "korvane/safety/GeneratedDataClassifier.hpp"
#include "korvane/safety/ProcessUsageDetector.hpp"
#include "korvane/safety/SafetyEngineError.hpp"
#include "korvane/safety/SafetyPolicy.hpp"
#include "korvane/storage/StorageMeasurer.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace korvane::safety {

namespace {

using platform::UniqueDescriptor;

std::string systemReason(int code)
{
    char buffer[256];
    return ::strerror_r(code, buffer, sizeof buffer);
}

[[noreturn]] void removalFailed(const std::string& name, int code)
{
    std::string reason;
    switch (code) {
    case ELOOP:
    case ENOTDIR: reason = "a folder on its way changed since Korvane checked it"; break;
    case ESTALE: reason = "it changed since Korvane checked it"; break;
    case EXDEV: reason = "another disk is mounted inside it, and Korvane never deletes across a mount"; break;
    default: reason = systemReason(code); break;
    }
    throw StepError(code, "Couldn't remove " + name + ": " + reason + ".");
}

std::string parentOf(const std::string& path)
{
    auto slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

std::optional<std::string> canonical(const std::string& path)
{
    std::unique_ptr<char, decltype(&free)> resolved(::realpath(path.c_str(), nullptr), &free);
    if (!resolved) return std::nullopt;
    return std::string(resolved.get());
}

} // namespace

TrashedItem CleanupExecutionHooks::moveToTrash(const CheckedEntry& entry)
{
    auto moved = platform::moveToTrash(entry.url.path(), platform::CheckedPlace{entry.parent, entry.item});
    if (!moved) throw StepError(moved.error(), moved.message());
    TrashedItem item;
    item.url = records::FileURL::path(moved->trashPath, entry.url.isDirectory());
    if (moved->identity) {
        item.device = moved->identity->device;
        item.inode = moved->identity->inode;
        item.birthTime = moved->birthTime;
    }
    return item;
}

void CleanupExecutionHooks::removeItem(const CheckedEntry& entry)
{
    const auto& path = entry.url.path();
    auto name = entry.url.lastPathComponent();
    if (path.empty() || path.front() != '/' || path == "/" || name.empty() || name == "." || name == "..")
        removalFailed(path, EINVAL);
    // A checked entry names its parent resolved already; anyone else's is resolved once, here.
    auto parentPath = parentOf(path.back() == '/' ? path.substr(0, path.size() - 1) : path);
    if (!entry.parent) {
        auto resolved = canonical(parentPath);
        if (!resolved) removalFailed(name, errno);
        parentPath = *resolved;
    }
    auto parent = platform::openFolderWithoutLinks(parentPath, O_PATH);
    if (!parent) removalFailed(name, errno);
    platform::EntryStatus parentStatus;
    if (int code = platform::readEntryStatus(parent.get(), {}, parentStatus); code != 0) removalFailed(name, code);
    if (entry.parent && !parentStatus.identity.isSameItemAs(*entry.parent)) removalFailed(name, ESTALE);

    platform::EntryStatus itemStatus;
    if (int code = platform::readEntryStatus(parent.get(), name, itemStatus); code != 0) removalFailed(name, code);
    if (entry.item && !itemStatus.identity.isSameItemAs(*entry.item)) removalFailed(name, ESTALE);
    // Only folders are removed: a file or link swapped in for one stays.
    if (!itemStatus.isDirectory()) removalFailed(name, ESTALE);
    auto folder = platform::openChildFolderOnSameMount(parent.get(), name, O_RDONLY);
    if (!folder) removalFailed(name, errno);
    platform::EntryStatus opened;
    if (int code = platform::readEntryStatus(folder.get(), {}, opened); code != 0) removalFailed(name, code);
    if (!opened.identity.isSameItemAs(itemStatus.identity)) removalFailed(name, ESTALE);
    std::uint64_t freed = 0;
    if (int code = platform::removeFolderContents(folder.get(), freed); code != 0) removalFailed(name, code);
    if (::unlinkat(parent.get(), name.c_str(), AT_REMOVEDIR) != 0) removalFailed(name, errno);
}

CleanupExecutionHooks CleanupExecutionHooks::live(const records::ProjectRecord& project, const SafetyPolicy& policy,
                                                  std::shared_ptr<const GitTrackingProviding> gitProvider, Begin begin,
                                                  Record record, Progress progress)
{
    auto classifier = std::make_shared<const GeneratedDataClassifier>(project.path, policy.customGeneratedNames(),
                                                                      std::move(gitProvider));
    CleanupExecutionHooks hooks;
    hooks.revalidate = [classifier](const CleanupCandidate& candidate) {
        return classifier->revalidate(candidate.path, storage::StorageMeasurer());
    };
    hooks.projectUsage = [folder = project.path] {
        auto answers = ProcessUsageDetector().usage({folder});
        auto answer = answers.find(folder);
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
