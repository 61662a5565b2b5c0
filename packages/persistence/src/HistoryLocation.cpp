/*
 * Finds the history database, creates its folder and opens it. When the open fails with a damage
 * code, the file is renamed out of the way, a new store is opened under the same path, and that
 * store carries a notice naming the kept copy. Other open errors reach the caller and leave the
 * file where it is.
 */
#include "korvane/persistence/HistoryLocation.hpp"

#include "korvane/records/Date.hpp"
#include "korvane/platform/Paths.hpp"

#include <sys/stat.h>

#include <cstdio>

#include <cerrno>
#include <cstring>

namespace korvane::persistence {

namespace {

// Each missing folder of the path, from the top, is made owner-only.
void createPrivateFolders(const records::FileURL& folder)
{
    std::string path;
    auto components = folder.pathComponents();
    // Index 0 is skipped and each later component gets its own leading slash. A name that already
    // exists is accepted with the permissions it has.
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

// The file and its log files move together under one free name beside it, so the kept copy
// is the whole database as it was.
std::string setAside(const std::string& path)
{
    const auto stamp = records::Date::now().unixTime();
    std::string kept;
    // The first try is "<path>.damaged-<seconds>", later ones add "-1", "-2" and so on. rename
    // replaces an existing file, so the name must be free; lstat also counts a dangling link as
    // taken.
    for (int attempt = 0;; ++attempt) {
        kept = path + ".damaged-" + std::to_string(static_cast<long long>(stamp)) +
               (attempt > 0 ? "-" + std::to_string(attempt) : "");
        struct stat existing {};
        if (lstat(kept.c_str(), &existing) != 0 && errno == ENOENT) break;
        if (attempt > 1000) throw PersistenceError::openFailed("could not find a name to set the damaged history aside");
    }
    if (rename(path.c_str(), kept.c_str()) != 0)
        throw PersistenceError::openFailed("the history file is damaged and could not be set aside as " + kept + ": " +
                                           std::strerror(errno));
    // SQLite finds these files by the database's name, so one left behind would sit beside the new
    // database. Either may be absent, hence ENOENT is accepted.
    for (const char* suffix : {"-wal", "-shm"}) {
        const std::string companion = path + suffix;
        if (rename(companion.c_str(), (kept + suffix).c_str()) != 0 && errno != ENOENT)
            throw PersistenceError::openFailed("the history file was set aside as " + kept + ", but its " + suffix +
                                               " file could not follow it: " + std::strerror(errno));
    }
    return kept;
}

} // namespace

records::FileURL historyStoreURL()
{
    return records::FileURL::directory(platform::dataHome()).appending("Korvane", true).appending("history.sqlite");
}

std::unique_ptr<SQLiteStore> openHistoryStore(std::chrono::milliseconds lockWait)
{
    auto url = historyStoreURL();
    // SQLite creates a missing database file but not its folder, so this comes first.
    createPrivateFolders(url.deletingLastPathComponent());
    return openSettingAsideDamage(url, lockWait);
}

std::unique_ptr<SQLiteStore> openSettingAsideDamage(const records::FileURL& url, std::chrono::milliseconds lockWait)
{
    try {
        return std::make_unique<SQLiteStore>(url, lockWait);
    } catch (const PersistenceError& error) {
        if (!error.isDamage()) throw;
        const auto kept = setAside(url.path());
        // A failure of this second open is not caught here and goes to the caller.
        auto store = std::make_unique<SQLiteStore>(url, lockWait);
        store->addNotice("The history file was damaged (" + error.message() + "), so Korvane set it aside as " +
                         kept + " and started a new history. The old file is kept as it was.");
        return store;
    }
}

} // namespace korvane::persistence
