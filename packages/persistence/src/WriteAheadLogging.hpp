#pragma once

#include "korvane/persistence/PersistenceError.hpp"
#include "korvane/persistence/SQLiteStore.hpp"

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

namespace korvane::persistence::wal {

using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;

inline constexpr Seconds retryLimit = SQLiteStore::defaultLockWait;

// The busy answer of one attempt; it never leaves the store.
struct SQLiteBusyError {
    std::string message;
};

// The wait before retry number n (from 1): 0.01 s, 0.02 s ... then 0.1 s.
inline Seconds retryDelay(int retry) { return Seconds(std::min(0.1, retry * 0.01)); }

// The journal-mode pragma answers the mode now in force, in any letter case.
inline void requireWalMode(const std::string& mode)
{
    std::string lowered = mode;
    for (char& c : lowered)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (lowered != "wal")
        throw PersistenceError::openFailed("could not switch storage to WAL journal mode (got \"" + mode + "\")");
}

// attempt() answers nothing on success, the busy error when SQLite was busy, and
// throws any other failure. Busy answers are retried until the first one at or
// after the deadline, `limit` from the first, which fails the open.
template <typename Attempt, typename Now, typename Sleep>
void retryWhileBusy(Attempt&& attempt, Now&& now, Sleep&& sleep, Seconds limit = retryLimit)
{
    const auto deadline = now() + std::chrono::duration_cast<Clock::duration>(limit);
    for (int retry = 1;; ++retry) {
        std::optional<SQLiteBusyError> busy = attempt();
        if (!busy) return;
        if (now() >= deadline)
            throw PersistenceError::openFailed("could not switch storage to WAL journal mode: " + busy->message,
                                               SQLITE_BUSY);
        sleep(retryDelay(retry));
    }
}

} // namespace korvane::persistence::wal
