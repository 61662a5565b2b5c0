#pragma once

#include <SQLiteCpp/Database.h>

namespace korvane::persistence::schema {

// Brings the connection's schema to the current version in one transaction, or
// leaves it exactly as it was. A newer version is left untouched.
void migrate(SQLite::Database& db);

} // namespace korvane::persistence::schema
