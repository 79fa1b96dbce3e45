// Opens the account store that --db names: a postgresql:// (or postgres://) URL is a
// PostgreSQL database shared by any number of server processes; anything else is the path
// of a SQLite file, created with its folder if missing.
#pragma once

#include <memory>
#include <string>

#include "server/account_store.h"

namespace skarm::server {

bool isDatabaseUrl(const std::string& location);

// The store threads a policy's store_threads of 0 means. On SQLite a request waiting for its
// commit holds only its thread, and every one of them that waits rides the same commit, so
// the more the better under load; on PostgreSQL each holds a connection, which the
// database's own limit (100 by default) counts across every process.
inline constexpr int kSqliteStoreThreads = 128;
inline constexpr int kPostgresStoreThreads = 32;
int storeThreadsFor(int configured, const std::string& location);

// nullptr and `error` (a message that names the database) on failure. `connections`: the
// most a PostgreSQL store opens at once (one per request being served is enough).
std::unique_ptr<AccountStore> openAccountStore(const std::string& location, int connections, std::string& error);

// The location as a log line may show it: a URL's password (in its user part, or as a
// `password=` parameter) is replaced by "***".
std::string shownLocation(const std::string& location);

// `text` with every password the URL `location` carries, as written or decoded, replaced
// by "***": for the database library's messages, which may quote the URL.
std::string withoutPasswords(std::string text, const std::string& location);

}  // namespace skarm::server
