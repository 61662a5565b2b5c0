#include "korvane/persistence/PersistenceError.hpp"

namespace korvane::persistence {

namespace {

std::string describe(PersistenceError::Kind kind, const std::string& message)
{
    switch (kind) {
    case PersistenceError::Kind::openFailed: return "Could not open Korvane storage: " + message;
    case PersistenceError::Kind::statementFailed: return "Korvane storage operation failed: " + message;
    }
    return message;
}

} // namespace

PersistenceError::PersistenceError(Kind kind, std::string message)
    : std::runtime_error(describe(kind, message)), kind_(kind), message_(std::move(message))
{
}

PersistenceError PersistenceError::openFailed(std::string message) { return {Kind::openFailed, std::move(message)}; }

PersistenceError PersistenceError::statementFailed(std::string message)
{
    return {Kind::statementFailed, std::move(message)};
}

} // namespace korvane::persistence
