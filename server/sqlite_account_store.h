// The default account store: one SQLite file in WAL mode. The operator's admin commands
// open the same file from another process while the server runs; SQLite's file locks and a
// busy timeout keep the two apart.
#pragma once

#include <memory>
#include <mutex>
#include <string>

#include "server/account_store.h"

struct sqlite3;

namespace skarm::server {

class SqliteAccountStore final : public AccountStore {
 public:
  // Opens (creating if needed) and brings the schema up to date. nullptr and `error` on failure.
  static std::unique_ptr<SqliteAccountStore> open(const std::string& path, std::string& error);
  ~SqliteAccountStore() override;

  std::optional<int32_t> createAccount(const std::string& tokenHash, const StoredAccount& start) override;
  std::optional<int32_t> findIdByTokenHash(const std::string& tokenHash) override;
  std::optional<StoredAccount> loadAccount(int32_t id) override;
  bool updateAccount(int32_t id, const std::function<bool(StoredAccount&)>& change) override;
  PromoOutcome redeemPromo(int32_t id, const std::string& code, int64_t now, int32_t& coins) override;
  bool putPromo(const PromoCode& promo) override;
  std::optional<PromoCode> findPromo(const std::string& code) override;

  static constexpr int kSchemaVersion = 1;

 private:
  explicit SqliteAccountStore(sqlite3* db) : db_(db) {}
  bool migrate(std::string& error);
  bool exec(const char* sql);
  std::optional<StoredAccount> loadLocked(int32_t id);
  bool writeLocked(const StoredAccount& account);

  sqlite3* db_;
  std::mutex mutex_;  // one connection, one transaction at a time
};

}  // namespace skarm::server
