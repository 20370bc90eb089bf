// The job store's schema, as the steps that bring a database from one version to the next.
// A step once released never changes: a new column or table is a new step at the end.
#pragma once

#include <span>
#include <string_view>

namespace quern {

struct StoreMigration {
    int version;                  // 1, 2, ...: the schema's version once the step is done
    std::string_view sqlite;      // the step's statements for SQLite
    std::string_view postgresql;  // and for PostgreSQL
};

std::span<const StoreMigration> StoreMigrations();
// The newest version this program knows (the last step's).
int NewestStoreVersion();

}  // namespace quern
