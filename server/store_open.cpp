#include "server/store_open.h"

#include <filesystem>

#include "server/postgres_account_store.h"
#include "server/sqlite_account_store.h"

namespace skarm::server {

bool isDatabaseUrl(const std::string& location) {
  return location.rfind("postgresql://", 0) == 0 || location.rfind("postgres://", 0) == 0;
}

std::unique_ptr<AccountStore> openAccountStore(const std::string& location, int connections, std::string& error) {
  if (isDatabaseUrl(location)) {
    auto store = PostgresAccountStore::open(location, connections, error);
    if (!store) error = "database " + shownLocation(location) + ": " + error;
    return store;
  }
  // The play command points --db into a data folder that may not exist yet.
  const auto folder = std::filesystem::path(location).parent_path();
  std::error_code ec;
  if (!folder.empty()) std::filesystem::create_directories(folder, ec);
  if (ec) {
    error = "cannot open database " + location + ": cannot create its folder: " + ec.message();
    return nullptr;
  }
  return SqliteAccountStore::open(location, error);
}

std::string shownLocation(const std::string& location) {
  if (!isDatabaseUrl(location)) return location;
  // scheme://user:password@host/...: keep the user, hide the password.
  const size_t start = location.find("://") + 3;
  const size_t at = location.find('@', start);
  const size_t slash = location.find('/', start);
  if (at == std::string::npos || (slash != std::string::npos && slash < at)) return location;
  const size_t colon = location.find(':', start);
  if (colon == std::string::npos || colon > at) return location;
  return location.substr(0, colon) + ":***" + location.substr(at);
}

}  // namespace skarm::server
