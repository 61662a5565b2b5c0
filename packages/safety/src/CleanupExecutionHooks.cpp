#include "korvane/safety/CleanupExecutionHooks.hpp"

#include "korvane/platform/Trash.hpp"
#include "korvane/safety/GeneratedDataClassifier.hpp"
#include "korvane/safety/ProcessUsageDetector.hpp"
#include "korvane/safety/SafetyPolicy.hpp"
#include "korvane/storage/StorageMeasurer.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>
#include <vector>

namespace korvane::safety {

namespace {

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

[[noreturn]] void removalFailed(const std::string& name, int code)
{
    throw std::system_error(code, std::generic_category(), "Couldn't remove " + name);
}

// Empties the open folder `folder` entry by entry through descriptors, so a link
// swapped in meanwhile is unlinked, never followed.
void removeContents(int folder, const std::string& name)
{
    int listing = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) removalFailed(name, errno);
    DIR* directory = ::fdopendir(listing);
    if (!directory) {
        int code = errno;
        ::close(listing);
        removalFailed(name, code);
    }
    std::vector<std::string> children;
    errno = 0;
    while (dirent* entry = ::readdir(directory)) {
        std::string child = entry->d_name;
        if (child != "." && child != "..") children.push_back(std::move(child));
        errno = 0;
    }
    int listError = errno;
    ::closedir(directory);
    if (listError != 0) removalFailed(name, listError);

    for (const auto& child : children) {
        struct stat info {};
        if (::fstatat(folder, child.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT) continue;
            removalFailed(name, errno);
        }
        if (S_ISDIR(info.st_mode)) {
            Descriptor inner(::openat(folder, child.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
            if (!inner.valid()) removalFailed(name, errno);
            removeContents(inner.get(), name);
            if (::unlinkat(folder, child.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT) removalFailed(name, errno);
        } else if (::unlinkat(folder, child.c_str(), 0) != 0 && errno != ENOENT) {
            removalFailed(name, errno);
        }
    }
}

} // namespace

TrashedItem CleanupExecutionHooks::moveToTrash(const models::FileURL& url)
{
    auto moved = platform::moveToTrash(url.path());
    TrashedItem item;
    item.url = models::FileURL::path(moved.trashPath, url.isDirectory());
    if (moved.identity) {
        item.device = moved.identity->device;
        item.inode = moved.identity->inode;
    }
    return item;
}

void CleanupExecutionHooks::removeItem(const models::FileURL& url)
{
    const auto& path = url.path();
    auto name = url.lastPathComponent();
    auto parentPath = url.deletingLastPathComponent().path();
    if (path == "/" || name.empty() || name == "." || name == "..") removalFailed(path, EINVAL);
    Descriptor parent(::open(parentPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent.valid()) removalFailed(name, errno);
    struct stat info {};
    if (::fstatat(parent.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) removalFailed(name, errno);
    if (S_ISDIR(info.st_mode)) {
        Descriptor folder(::openat(parent.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder.valid()) removalFailed(name, errno);
        removeContents(folder.get(), name);
    }
    if (::unlinkat(parent.get(), name.c_str(), S_ISDIR(info.st_mode) ? AT_REMOVEDIR : 0) != 0) removalFailed(name, errno);
}

CleanupExecutionHooks CleanupExecutionHooks::live(const models::ProjectRecord& project, const SafetyPolicy& policy,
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
