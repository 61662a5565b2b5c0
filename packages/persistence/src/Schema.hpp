#pragma once

#include <SQLiteCpp/Database.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane::persistence::schema {

struct Migration {
    // The stored version when it is newer than this code's; the file was left untouched.
    std::optional<std::int64_t> newerVersion;
    // Tables of the current schema that a file claiming it had lost, made again empty.
    std::vector<std::string> recreatedTables;
};

// Brings the connection's schema to the current version in one transaction, or
// leaves it exactly as it was. A newer version is left untouched.
Migration migrate(SQLite::Database& db);

} // namespace korvane::persistence::schema
