#pragma once

#include <stdexcept>
#include <string>

// How the history database reports failure: by exception. Every failure to open, read or write
// the store throws PersistenceError, whose what() is the sentence shown to the user, with SQLite's
// result code where it came from SQLite. Opening the user's history sets a damaged file aside and
// starts afresh, naming the kept file in the store's notices(); a newer Korvane's file opens for
// reading only, and writes to it throw newerSchema.
namespace korvane::persistence {

// The one error of the history database. what() is the user-readable description.
class PersistenceError : public std::runtime_error {
public:
    // newerSchema: the file belongs to a newer version of Korvane; its message is a whole sentence.
    enum class Kind { openFailed, statementFailed, newerSchema };

    static PersistenceError openFailed(std::string message, int sqliteCode = 0);
    static PersistenceError statementFailed(std::string message, int sqliteCode = 0);
    static PersistenceError newerSchema(std::string message);

    Kind kind() const { return kind_; }
    // SQLite's own text, or the operation's.
    const std::string& message() const { return message_; }
    std::string description() const { return what(); }
    // SQLite's result code behind the failure; 0 when it did not come from SQLite.
    int sqliteCode() const { return sqliteCode_; }
    // Another connection held the lock longer than the store waits: it may free later.
    bool isBusy() const;
    // The file is not a database or its pages do not hold together.
    bool isDamage() const;
    // The disk that holds the file has no room for what was to be written.
    bool isFull() const;

private:
    PersistenceError(Kind kind, std::string message, int sqliteCode);

    Kind kind_;
    std::string message_;
    int sqliteCode_ = 0;
};

} // namespace korvane::persistence
