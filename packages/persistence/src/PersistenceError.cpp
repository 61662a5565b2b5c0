/*
 * Builds storage errors that carry a kind, the bare message and an SQLite result code, and sorts
 * them by that code. what() gives the text with a prefix for its kind, while message_ keeps it
 * without one.
 */
#include "korvane/persistence/PersistenceError.hpp"

#include <sqlite3.h>

namespace korvane::persistence {

namespace {

std::string describe(PersistenceError::Kind kind, const std::string& message)
{
    switch (kind) {
    case PersistenceError::Kind::openFailed: return "Could not open Korvane storage: " + message;
    case PersistenceError::Kind::statementFailed: return "Korvane storage operation failed: " + message;
    case PersistenceError::Kind::newerSchema: return message;
    }
    return message;
}

} // namespace

// The base class is initialised first, so describe reads the message before it is moved from.
PersistenceError::PersistenceError(Kind kind, std::string message, int sqliteCode)
    : std::runtime_error(describe(kind, message)), kind_(kind), message_(std::move(message)), sqliteCode_(sqliteCode)
{
}

PersistenceError PersistenceError::openFailed(std::string message, int sqliteCode)
{
    return {Kind::openFailed, std::move(message), sqliteCode};
}

PersistenceError PersistenceError::statementFailed(std::string message, int sqliteCode)
{
    return {Kind::statementFailed, std::move(message), sqliteCode};
}

PersistenceError PersistenceError::newerSchema(std::string message) { return {Kind::newerSchema, std::move(message), 0}; }

bool PersistenceError::isBusy() const
{
    // Extended codes keep the primary code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xFF is 5, SQLITE_BUSY.
    const int primary = sqliteCode_ & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

bool PersistenceError::isDamage() const
{
    const int primary = sqliteCode_ & 0xFF;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

bool PersistenceError::isFull() const { return (sqliteCode_ & 0xFF) == SQLITE_FULL; }

} // namespace korvane::persistence
