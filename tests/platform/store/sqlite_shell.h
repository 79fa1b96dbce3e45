// Runs SQL on a database file with the sqlite3 command-line shell; returns what it printed.
// Tests use it to prepare files the store itself would never write.
#pragma once

#include <string>

namespace skarm::test {

std::string runSqlite(const std::string& dbPath, const std::string& sql, int* exitCode = nullptr);

}  // namespace skarm::test
