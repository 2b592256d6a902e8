#pragma once
// The PostgreSQL schema as numbered steps, the same tables and rules as the SQLite schema of
// migrations.h in PostgreSQL's own types: amounts are BIGINT, names are unique whatever their
// case. Step i (1-based) moves a database from version i-1 to i; the version is kept in the
// table schema_version. Steps are only ever appended, never edited.

#include <vector>

namespace server {

const std::vector<const char*>& postgresMigrations();

}  // namespace server
