// The account store for deployments of several server processes: one PostgreSQL database
// they all share. Every change is one transaction that holds the account's row lock from
// its read to its commit, so changes of one account are serialised whichever process makes
// them; conflicts and lost connections are retried a few times, then refused whole.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/account_store.h"
#include "server/schema_steps.h"

namespace skarm::server {

struct PgConnection;
class PgLoopReads;

class PostgresAccountStore final : public AccountStore {
 public:
  // Connects to `url` (postgresql://...) and brings the schema up to date; nullptr and
  // `error` on failure. At most `connections` connections are opened, as requests need them.
  static std::unique_ptr<PostgresAccountStore> open(const std::string& url, int connections, std::string& error);
  ~PostgresAccountStore() override;

  std::optional<int32_t> createAccount(const std::string& tokenHash, const StoredAccount& start) override;
  Lookup<int32_t> findIdByTokenHash(const std::string& tokenHash) override;
  std::optional<StoredAccount> loadAccount(int32_t id) override;
  Lookup<StoredAccount> loadAccountByTokenHash(const std::string& tokenHash) override;
  bool loadAccountByTokenHashLater(const std::string& tokenHash, boost::asio::io_context& loop,
                                   LaterLookup&& done) override;
  bool updateAccount(int32_t id, const std::function<bool(StoredAccount&)>& change) override;
  bool updateAccountFor(int32_t id, const AccountEvent& event,
                        const std::function<bool(StoredAccount&)>& change) override;
  bool recordLastSeen(const std::vector<std::pair<int32_t, int64_t>>& seen) override;
  std::optional<AccountActivity> activityOf(int32_t id, int events) override;
  PromoOutcome redeemPromo(int32_t id, const std::string& code, int64_t now, int32_t& coins) override;
  bool putPromo(const PromoCode& promo) override;
  bool putBattleSeed(int32_t id, const std::string& seed, int64_t expiresAt, int64_t now) override;
  BattleClaim claimBattle(int32_t id, const std::string& seed, const std::string& replayDigest, int64_t now) override;
  std::optional<PromoCode> findPromo(const std::string& code) override;
  bool ping() override;
  std::optional<std::vector<AccountSummary>> searchAccounts(const AccountQuery& query) override;
  bool deleteAccount(int32_t id) override;
  std::optional<std::vector<PromoCode>> listPromos() override;
  bool appendAudit(const AuditEntry& entry) override;
  std::optional<std::vector<AuditEntry>> listAudit(const std::string& text, int64_t beforeId, int limit) override;
  void stopping() override;

  static constexpr int kSchemaVersion = kAccountSchemaVersion;
  // Attempts of one transaction before it is refused.
  static constexpr int kAttempts = 4;
  // What the database gets before a call is answered "try again": a statement, a row lock,
  // a new connection, and the whole attempt as this side measures it (which also covers a
  // database that is not running at all, where its own time-outs never fire).
  static constexpr std::chrono::milliseconds kStatementTimeout{2000};
  static constexpr std::chrono::milliseconds kLockTimeout{1000};
  static constexpr std::chrono::milliseconds kConnectTimeout{2000};
  static constexpr std::chrono::milliseconds kAttemptTimeout{2500};
  static constexpr std::chrono::milliseconds kPingTimeout{1000};
  // After stopping(): what a call under way still gets.
  static constexpr std::chrono::milliseconds kStopTimeout{1000};
  // Connections each I/O thread opens for the logins it reads itself, besides the pool's.
  static constexpr int kLoopConnections = 2;
  // Logins under way at once on one of those: one waiting in the pipeline costs less than one
  // handed to the store's threads, which wait behind the same database.
  static constexpr int kLoopReadsPerConnection = 64;

  // How a transaction's body ended.
  enum class Step { Commit, Rollback, Failed };
  using Body = std::function<Step(PgConnection&)>;
  // Who opens and closes the transaction around a body: transact() (BEGIN before it, COMMIT
  // after a Step::Commit), nobody (a single read), or the body itself, which sends its BEGIN
  // and its COMMIT together with its statements to save round trips (Step::Commit: committed).
  enum class Framing { Transaction, OneStatement, ByBody };

 private:
  class Lease;
  using Deadline = std::chrono::steady_clock::time_point;
  PostgresAccountStore(std::string url, int connections);
  // `within` from now, or sooner once the server stops.
  Deadline deadlineIn(std::chrono::milliseconds within) const;
  bool migrate(std::string& error);
  bool change(int32_t id, const AccountEvent* event, const std::function<bool(StoredAccount&)>& decide);
  // Runs `body` in a transaction on a pooled connection, again after a serialization
  // failure, a deadlock or a lost connection, at most kAttempts times. True once it was
  // committed or rolled back as the body asked; false if it failed.
  bool transact(const char* what, const Body& body, Framing framing = Framing::Transaction);

  std::string url_;
  int maxConnections_;
  std::mutex poolMutex_;
  std::condition_variable poolFree_;
  std::vector<std::unique_ptr<PgConnection>> idle_;
  int open_ = 0;
  std::atomic<int64_t> stopBy_{INT64_MAX};  // steady-clock nanoseconds; the end of every wait once stopping
  std::unique_ptr<PgLoopReads> loopReads_;
};

}  // namespace skarm::server
