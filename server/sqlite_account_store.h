// The default account store: one SQLite file in WAL mode. The operator's admin commands
// open the same file from another process while the server runs; SQLite's file locks and a
// busy timeout keep the two apart.
//
// Changes are group-committed: one writer thread takes every change queued meanwhile, runs
// each in a savepoint of one transaction and commits them with one fsync; each caller is
// answered only once the commit that holds its change is on disk. CommitPacing decides how
// long the writer gathers before a commit. The log is copied back into the database file
// (a checkpoint, two more fsyncs) by a thread of its own; a commit that callers wait for
// copies only the little left over when the log is to start again.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/account_store.h"
#include "server/commit_pacing.h"
#include "server/schema_steps.h"

struct sqlite3;

namespace skarm::server {

struct SqliteConnection;

class SqliteAccountStore final : public AccountStore {
 public:
  // Opens (creating if needed) and brings the schema up to date. nullptr and `error` on failure.
  static std::unique_ptr<SqliteAccountStore> open(const std::string& path, std::string& error);
  ~SqliteAccountStore() override;

  std::optional<int32_t> createAccount(const std::string& tokenHash, const StoredAccount& start) override;
  Lookup<int32_t> findIdByTokenHash(const std::string& tokenHash) override;
  std::optional<StoredAccount> loadAccount(int32_t id) override;
  Lookup<StoredAccount> loadAccountByTokenHash(const std::string& tokenHash) override;
  std::optional<Lookup<StoredAccount>> loadAccountByTokenHashAtOnce(const std::string& tokenHash) override;
  bool updateAccount(int32_t id, const std::function<bool(StoredAccount&)>& change) override;
  bool updateAccountFor(int32_t id, const AccountEvent& event,
                        const std::function<bool(StoredAccount&)>& change) override;
  std::optional<Lookup<int32_t>> findIdByTokenHashAtOnce(const std::string& tokenHash) override;
  bool changesLater() const override { return true; }
  // Queued as it is, without reading the account first: a refusal then rides a commit too,
  // which the game's reports rarely meet, and the change is a read and two thread wake-ups
  // nearer its commit. `done` is called on the writer's thread.
  void updateAccountForLater(int32_t id, const AccountEvent& event, std::function<bool(StoredAccount&)> change,
                             LaterChange done) override;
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

  static constexpr int kSchemaVersion = kAccountSchemaVersion;

 private:
  class ReadLease;
  class Arrival;
  // One change for the writer thread: true if it did what it should (its savepoint stays).
  using WriteJob = std::function<bool(SqliteConnection&)>;
  struct Pending;

  SqliteAccountStore(std::string path, std::unique_ptr<SqliteConnection> writer);
  bool migrate(std::string& error);
  bool change(int32_t id, const AccountEvent* event, const std::function<bool(StoredAccount&)>& decide);
  // Queues the job (a change of `account`, 0 for none yet) and waits until the transaction
  // holding it is committed (true) or given up. `arrival`: the caller announced itself.
  bool submit(int32_t account, Arrival* arrival, const WriteJob& job);
  // The same without waiting: `done` is told the outcome by the writer.
  void submitLater(int32_t account, Arrival* arrival, WriteJob job, LaterChange done);
  // The writer's job of a change: reads the account, lets `decide` change it, writes it.
  static bool changeJob(SqliteConnection& c, int32_t id, const AccountEvent* event,
                        const std::function<bool(StoredAccount&)>& decide);
  void writerLoop();
  // With the queue's lock held and a change queued: waits for the changes worth taking into
  // the same commit. `answered`: the callers the last commit answered.
  void gather(std::unique_lock<std::mutex>& lock, size_t answered);
  void commitBatch(std::vector<Pending*>& batch);
  // The writer's commit left the log `pages` long.
  void logGrew(int pages);
  void checkpointLoop();
  static Lookup<StoredAccount> load(SqliteConnection& c, int32_t id);
  // The login's read on a connection: the token's account in one read transaction.
  static Lookup<StoredAccount> loadByTokenHash(SqliteConnection& c, const std::string& tokenHash);
  static bool write(SqliteConnection& c, const StoredAccount& account, const std::set<std::u16string>& ownedBefore);

  std::string path_;
  // Changes go through the one writer connection, one transaction at a time; reads take a
  // connection of their own so that logins never queue behind a commit (WAL readers see
  // the last committed state).
  std::unique_ptr<SqliteConnection> writer_;
  std::mutex queueMutex_;
  std::condition_variable queued_;
  std::vector<Pending*> queue_;
  // Callers that entered the store on their way to the queue, and those of them that have
  // queued or gone (a refusal needs no write): the writer waits for the ones on their way
  // when it starts gathering, not for every later one, which under load never stop coming.
  uint64_t arrivals_ = 0;
  uint64_t arrivalsDone_ = 0;
  size_t queuedSinceAnswer_ = 0;  // changes queued since the last commit was answered
  // The writer numbers its batches as it takes them (1, 2, ...; under queueMutex_), and
  // announces each one's end, committed or failed, in the word of its number's parity: a
  // caller that queued while batch N-1 was taken rides batch N and sleeps on word N % 2
  // until it holds N or later. Waking each caller under a lock of its own cost the writer
  // two system calls per change, about a tenth of its time at 16 callers.
  uint32_t batchesTaken_ = 0;
  std::array<std::atomic<uint32_t>, 2> answeredBatch_{};
  bool stopping_ = false;
  CommitPacing pacing_;
  std::thread writerThread_;

  // The checkpoints' own connection and thread, woken when the log has grown long enough.
  std::unique_ptr<SqliteConnection> checkpointer_;
  std::mutex checkpointMutex_;
  std::condition_variable checkpointDue_;
  bool checkpointWanted_ = false;
  bool checkpointStopping_ = false;
  int logAtCheckpoint_ = 0;  // the log's pages when a checkpoint was last asked for; writer only
  std::thread checkpointThread_;

  std::mutex readMutex_;
  std::condition_variable readFree_;
  std::vector<std::unique_ptr<SqliteConnection>> idleReaders_;
  int openReaders_ = 0;
};

}  // namespace skarm::server
