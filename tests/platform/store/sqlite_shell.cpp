/*
 * Feeds SQL to the sqlite3 shell from a script beside the database and returns its output and
 * errors as one string.
 */
#include "sqlite_shell.h"

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace skarm::test {

std::string runSqlite(const std::string& dbPath, const std::string& sql, int* exitCode) {
  const std::string script = dbPath + ".sql";
  // The temporary stream closes when this statement ends, so the script is fully written before
  // the shell reads it.
  std::ofstream(script) << sql << "\n";
  const std::string command = "sqlite3 -batch '" + dbPath + "' < '" + script + "' 2>&1";
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) throw std::runtime_error("cannot run sqlite3");
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
  const int status = pclose(pipe);
  if (exitCode) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::filesystem::remove(script);
  return out;
}

}  // namespace skarm::test
