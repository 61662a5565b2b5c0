#pragma once

#include "korvane/records/FileURL.hpp"
#include "korvane/persistence/SQLiteStore.hpp"

#include <memory>

namespace korvane::persistence {

// $XDG_DATA_HOME/Korvane/history.sqlite (XDG_DATA_HOME defaulting to ~/.local/share).
records::FileURL historyStoreURL();

// Creates the missing folders of historyStoreURL() with mode 0700 and opens the
// store there. Throws PersistenceError (openFailed when a folder cannot be made).
std::unique_ptr<SQLiteStore> openHistoryStore(std::chrono::milliseconds lockWait = SQLiteStore::defaultLockWait);

// Opens the store at `url`; a file that is no database, or whose pages do not hold together, is
// renamed beside it ("<name>.damaged-<time>", with its log files) and a new one is made, whose
// notices() name the kept file. Other failures are thrown as they are.
std::unique_ptr<SQLiteStore> openSettingAsideDamage(const records::FileURL& url,
                                                   std::chrono::milliseconds lockWait = SQLiteStore::defaultLockWait);

} // namespace korvane::persistence
