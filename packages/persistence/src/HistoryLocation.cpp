#include "korvane/persistence/HistoryLocation.hpp"

#include "korvane/platform/Paths.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace korvane::persistence {

namespace {

// Each missing folder of the path, from the top, is made owner-only.
void createPrivateFolders(const models::FileURL& folder)
{
    std::string path;
    auto components = folder.pathComponents();
    for (std::size_t i = 1; i < components.size(); ++i) {
        path += "/" + components[i];
        if (mkdir(path.c_str(), S_IRWXU) == 0) {
            // mkdir's mode passes through the umask; the folder must end up 0700 all the same.
            if (chmod(path.c_str(), S_IRWXU) != 0)
                throw PersistenceError::openFailed("could not set folder permissions of " + path +
                                                   " to 0700: " + std::strerror(errno));
        } else if (errno != EEXIST) {
            throw PersistenceError::openFailed("could not create folder " + path + ": " + std::strerror(errno));
        }
    }
}

} // namespace

models::FileURL historyStoreURL()
{
    return models::FileURL::directory(platform::dataHome()).appending("Korvane", true).appending("history.sqlite");
}

std::unique_ptr<SQLiteStore> openHistoryStore()
{
    auto url = historyStoreURL();
    createPrivateFolders(url.deletingLastPathComponent());
    return std::make_unique<SQLiteStore>(url);
}

} // namespace korvane::persistence
