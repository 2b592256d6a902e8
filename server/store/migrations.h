#pragma once
// The schema as numbered steps. Step i (1-based) moves a file from version i-1 to i; the file's
// version is kept in SQLite's user_version. Steps are only ever appended, never edited.

#include <vector>

namespace server {

const std::vector<const char*>& schemaMigrations();

}  // namespace server
