#pragma once

#include "korvane/models/FileURL.hpp"
#include "korvane/persistence/SQLiteStore.hpp"

#include <memory>

namespace korvane::persistence {

// $XDG_DATA_HOME/Korvane/history.sqlite (XDG_DATA_HOME defaulting to ~/.local/share).
models::FileURL historyStoreURL();

// Creates the missing folders of historyStoreURL() with mode 0700 and opens the
// store there. Throws PersistenceError (openFailed when a folder cannot be made).
std::unique_ptr<SQLiteStore> openHistoryStore();

} // namespace korvane::persistence
