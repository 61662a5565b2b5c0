#include "korvane/safety/TrashRestorer.hpp"

#include "korvane/models/PlatformWords.hpp"
#include "korvane/platform/FileIdentity.hpp"
#include "korvane/platform/Trash.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace korvane::safety {

namespace {

namespace words = models::platform_words;

std::string sendToFileManager(std::string_view opening)
{
    return std::string(opening) + " — use Show in Trash and " + std::string(words::fileManagersPutBack) + ".";
}

bool matches(const std::string& path, std::int64_t device, std::uint64_t inode)
{
    auto identity = platform::fileIdentity(path);
    return identity && identity->device == device && identity->inode == inode;
}

std::string parentOf(const std::string& path)
{
    auto slash = path.rfind('/');
    if (slash == std::string::npos) return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string systemText(int code)
{
    char buffer[256];
    return ::strerror_r(code, buffer, sizeof buffer);
}

} // namespace

std::vector<TrashRestorer::Result> TrashRestorer::restore(const std::vector<models::CandidateResult>& results) const
{
    std::vector<Result> out;
    for (const auto& result : results) {
        const auto* trashed = std::get_if<models::CandidateResult::Trashed>(&result.outcome);
        if (!trashed) continue;
        out.push_back(Result{result.path, restore(trashed->trashPath, result.path, trashed->device, trashed->inode)});
    }
    return out;
}

TrashRestorer::Outcome TrashRestorer::restore(const std::string& trashPath, const std::string& formerPath,
                                              std::optional<std::int64_t> device, std::optional<std::uint64_t> inode) const
{
    if (!device || !inode) return Outcome::unavailable(sendToFileManager("Korvane can't confirm this is the same folder"));
    if (matches(formerPath, *device, *inode)) return Outcome::restored();
    if (!matches(trashPath, *device, *inode)) return Outcome::unavailable("No longer in the Trash.");

    struct stat parent {};
    auto parentPath = parentOf(formerPath);
    if (parentPath.empty() || ::lstat(parentPath.c_str(), &parent) != 0 || !S_ISDIR(parent.st_mode))
        return Outcome::unavailable("The original folder no longer exists.");

    int code = platform::putBackFromTrash(trashPath, formerPath);
    if (code == 0) return Outcome::restored();
    if (code == EPERM || code == EACCES)
        return Outcome::failed(sendToFileManager(std::string(words::operatingSystemSubject) +
                                                 " didn't allow Korvane to move it back"));
    if (code == EEXIST || code == ENOTEMPTY) return Outcome::conflict("Something already exists at the original location.");
    return Outcome::failed(systemText(code));
}

} // namespace korvane::safety
