#pragma once

#include <stdexcept>
#include <string>

namespace korvane::persistence {

// The one error of the history database. what() is the user-readable description.
class PersistenceError : public std::runtime_error {
public:
    enum class Kind { openFailed, statementFailed };

    static PersistenceError openFailed(std::string message);
    static PersistenceError statementFailed(std::string message);

    Kind kind() const { return kind_; }
    // SQLite's own text, or the operation's.
    const std::string& message() const { return message_; }
    std::string description() const { return what(); }

private:
    PersistenceError(Kind kind, std::string message);

    Kind kind_;
    std::string message_;
};

} // namespace korvane::persistence
