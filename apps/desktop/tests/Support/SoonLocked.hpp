#pragma once

#include "Controllers/HistoryStore.hpp"

#include "korvane/persistence/HistoryLocation.hpp"

#include <chrono>

namespace korvane::desktop {

// The history as the application opens it, except that it gives up on another program's lock
// after a moment rather than SQLite's five seconds: a test that holds the lock sees the refusal
// it is about without sitting out the production wait.
inline HistoryStore::Opener historySoonLocked()
{
    return [] { return persistence::openHistoryStore(std::chrono::milliseconds(100)); };
}

} // namespace korvane::desktop
