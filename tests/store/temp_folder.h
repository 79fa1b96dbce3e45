// A fresh folder under the system temp folder, removed with everything in it at the end.
#pragma once

#include <string>

namespace skarm::test {

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Runs SQL on a database file with the sqlite3 command-line shell; returns what it printed.
// Tests use it to prepare files the store itself would never write.
std::string runSqlite(const std::string& dbPath, const std::string& sql, int* exitCode = nullptr);

}  // namespace skarm::test
