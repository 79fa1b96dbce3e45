#include "server/sqlite_account_store.h"

#include <linux/futex.h>
#include <pthread.h>
#include <sqlite3.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <iterator>
#include <unordered_map>
#include <utility>

#include "platform/text/utf.h"
#include "server/log.h"
#include "server/promo_rule.h"
#include "server/sqlite_sync_counter.h"

namespace skarm::server {

// One SQLite connection with its prepared statements, used by one thread at a time.
struct SqliteConnection {
  sqlite3* db = nullptr;
  std::unordered_map<const char*, sqlite3_stmt*> statements;  // keyed by the SQL literal
  ~SqliteConnection();
};

namespace {

constexpr int kBusyTimeoutMs = 5000;
// The checkpoints' thread copies the log back into the database every kCheckpointPages
// pages the log grows. The log starts again from its beginning only at a write that finds
// it copied whole, which a copy made beside a busy writer never is: at kRestartPages the
// writer copies the little that is left itself (SQLite's own default copies everything
// there every 1000 pages).
constexpr int kCheckpointPages = 256;
constexpr int kRestartPages = 4000;

// Reuses the connection's prepared statement for that SQL text; every outside text is
// bound, never spliced. The statement is reset for its next use when this goes away.
class Statement {
 public:
  Statement(SqliteConnection& c, const char* sql) : db_(c.db) {
    sqlite3_stmt*& cached = c.statements[sql];
    if (!cached && sqlite3_prepare_v2(db_, sql, -1, &cached, nullptr) != SQLITE_OK) {
      logRefusal(std::string("database: cannot prepare statement: ") + sqlite3_errmsg(db_));
      cached = nullptr;
    }
    stmt_ = cached;
  }
  ~Statement() {
    if (stmt_) {
      sqlite3_reset(stmt_);
      sqlite3_clear_bindings(stmt_);
    }
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& bind(int i, int64_t v) {
    if (stmt_) sqlite3_bind_int64(stmt_, i, v);
    return *this;
  }
  Statement& bindText(int i, const std::string& v) {
    if (stmt_) sqlite3_bind_text(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  Statement& bindBlob(int i, const std::string& v) {
    if (stmt_) sqlite3_bind_blob(stmt_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
    return *this;
  }
  // SQLITE_ROW, SQLITE_DONE or an error code.
  int step() {
    if (!stmt_) return SQLITE_ERROR;
    int rc = sqlite3_step(stmt_);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) logRefusal(std::string("database: ") + sqlite3_errmsg(db_));
    return rc;
  }
  // As step(), without the log line: for a caller that has another way when the database is busy.
  int stepQuietly() { return stmt_ ? sqlite3_step(stmt_) : SQLITE_ERROR; }
  bool run() { return step() == SQLITE_DONE; }
  int64_t integer(int col) const { return sqlite3_column_int64(stmt_, col); }
  bool null(int col) const { return sqlite3_column_type(stmt_, col) == SQLITE_NULL; }
  int32_t int32(int col) const {
    // A hand-edited row must not turn into a wrapped balance.
    return static_cast<int32_t>(std::clamp<int64_t>(integer(col), INT32_MIN, INT32_MAX));
  }
  std::string text(int col) const {
    auto* p = reinterpret_cast<const char*>(sqlite3_column_blob(stmt_, col));
    return p ? std::string(p, static_cast<size_t>(sqlite3_column_bytes(stmt_, col))) : std::string();
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

// Runs a statement without outside values (BEGIN, SAVEPOINT, COMMIT, ...) from the
// connection's cache: the writer runs several for every change, and parsing them each time
// is a good part of a small change's cost.
bool control(SqliteConnection& c, const char* sql) { return Statement(c, sql).run(); }

// Ends the transaction with a rollback unless it was committed.
class Transaction {
 public:
  explicit Transaction(SqliteConnection& c, const char* begin = "BEGIN IMMEDIATE") : c_(c) {
    begun_ = control(c_, begin);
    if (!begun_) logRefusal(std::string("database: cannot begin a transaction: ") + sqlite3_errmsg(c_.db));
  }
  ~Transaction() {
    // SQLite may have rolled back already (a full disk, an I/O error).
    if (begun_ && !done_ && !sqlite3_get_autocommit(c_.db)) control(c_, "ROLLBACK");
  }
  Transaction(const Transaction&) = delete;
  Transaction& operator=(const Transaction&) = delete;
  bool begun() const { return begun_; }
  bool commit() {
    if (!begun_) return false;
    if (!control(c_, "COMMIT")) {
      logRefusal(std::string("database: commit failed: ") + sqlite3_errmsg(c_.db));
      return false;
    }
    done_ = true;
    return true;
  }

 private:
  SqliteConnection& c_;
  bool begun_ = false;
  bool done_ = false;
};

const char* kSchemaV1 = R"sql(
CREATE TABLE accounts (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  token_hash TEXT NOT NULL UNIQUE,
  trophies INTEGER NOT NULL,
  coins INTEGER NOT NULL,
  gems INTEGER NOT NULL,
  name TEXT NOT NULL,
  icon TEXT NOT NULL,
  banned INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  last_free_box INTEGER NOT NULL DEFAULT 0,
  last_big_box INTEGER NOT NULL DEFAULT 0,
  last_advert_unlock INTEGER NOT NULL DEFAULT 0,
  last_trophy_win INTEGER NOT NULL DEFAULT 0,
  device_id TEXT NOT NULL,
  system_language TEXT NOT NULL,
  created_version TEXT NOT NULL,
  device_model TEXT NOT NULL,
  os_version TEXT NOT NULL
);
CREATE TABLE account_characters (
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  flag_key TEXT NOT NULL,
  PRIMARY KEY (account_id, flag_key)
) WITHOUT ROWID;
CREATE TABLE promos (
  code BLOB PRIMARY KEY,
  coins INTEGER NOT NULL,
  max_uses INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE TABLE promo_redemptions (
  code BLOB NOT NULL,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  redeemed_at INTEGER NOT NULL,
  PRIMARY KEY (code, account_id)
) WITHOUT ROWID;
)sql";

// The operator's developer mark.
const char* kSchemaV2 = R"sql(
ALTER TABLE accounts ADD COLUMN developer INTEGER NOT NULL DEFAULT 0;
)sql";

// The operator's console: its audit trail, and the indexes its searches by name and by
// device need among a million accounts.
const char* kSchemaV3 = R"sql(
CREATE TABLE audit (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  made_at INTEGER NOT NULL,
  who BLOB NOT NULL,
  what BLOB NOT NULL,
  target BLOB NOT NULL,
  before_value BLOB NOT NULL,
  after_value BLOB NOT NULL
);
CREATE INDEX accounts_by_name ON accounts (name, id);
CREATE INDEX accounts_by_device ON accounts (device_id, id);
)sql";

// The console's player page: when the game last talked to the server, and the account's
// recent events; and the index its export needs for an account's promo redemptions.
const char* kSchemaV4 = R"sql(
ALTER TABLE accounts ADD COLUMN last_seen INTEGER NOT NULL DEFAULT 0;
CREATE TABLE account_events (
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts(id),
  made_at INTEGER NOT NULL,
  event BLOB NOT NULL,
  value BLOB NOT NULL
);
CREATE INDEX account_events_by_account ON account_events (account_id, id);
CREATE INDEX promo_redemptions_by_account ON promo_redemptions (account_id);
)sql";

// Verified battles: the seeds given for battles, and the digests of the replays that were
// credited, so that neither counts twice.
const char* kSchemaV5 = R"sql(
CREATE TABLE battle_seeds (
  seed BLOB PRIMARY KEY,
  account_id INTEGER NOT NULL,
  expires_at INTEGER NOT NULL,
  used INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX battle_seeds_by_account ON battle_seeds (account_id, expires_at);
CREATE TABLE replay_digests (
  digest BLOB PRIMARY KEY,
  account_id INTEGER NOT NULL,
  seen_at INTEGER NOT NULL
) WITHOUT ROWID;
)sql";

// The verified battles' rows are pruned by age and go with their account.
const char* kSchemaV6 = R"sql(
CREATE INDEX battle_seeds_by_expiry ON battle_seeds (expires_at);
CREATE INDEX replay_digests_by_time ON replay_digests (seen_at);
CREATE INDEX replay_digests_by_account ON replay_digests (account_id);
)sql";

int32_t clampedAdd(int32_t a, int64_t b) {
  return static_cast<int32_t>(std::clamp<int64_t>(static_cast<int64_t>(a) + b, INT32_MIN, INT32_MAX));
}

bool exec(SqliteConnection& c, const char* sql) {
  return sqlite3_exec(c.db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

std::unique_ptr<SqliteConnection> connect(const std::string& path, bool create, std::string& error) {
  sqlite3* db = nullptr;
  const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
  if (sqlite3_open_v2(path.c_str(), &db, flags, countingSqliteVfs()) != SQLITE_OK) {
    error = "cannot open database " + path + ": " + (db ? sqlite3_errmsg(db) : "out of memory");
    sqlite3_close(db);
    return nullptr;
  }
  auto c = std::make_unique<SqliteConnection>();
  c->db = db;
  // The admin commands run in another process; wait for their short transactions.
  sqlite3_busy_timeout(db, kBusyTimeoutMs);
  // WAL lets the admin commands and the readers work while the server writes; FULL makes
  // every committed change survive a power cut, not only a killed process.
  if (!exec(*c, "PRAGMA journal_mode=WAL") || !exec(*c, "PRAGMA synchronous=FULL") ||
      !exec(*c, "PRAGMA foreign_keys=ON")) {
    error = "cannot set up database " + path + ": " + sqlite3_errmsg(db);
    return nullptr;
  }
  return c;
}

}  // namespace

SqliteConnection::~SqliteConnection() {
  for (auto& [sql, stmt] : statements) sqlite3_finalize(stmt);
  sqlite3_close(db);
}

// Borrows an idle reader connection, opening one while fewer than kMaxReaders exist.
class SqliteAccountStore::ReadLease {
 public:
  // Every pool thread and every I/O thread may read at once; a reader costs a file handle
  // and a page cache.
  static constexpr int kMaxReaders = 64;
  // Only an idle connection, or none: opening one may wait for the file's locks.
  struct IdleOnly {};
  ReadLease(SqliteAccountStore& store, IdleOnly) : store_(store) {
    std::lock_guard lock(store_.readMutex_);
    if (store_.idleReaders_.empty()) return;
    connection_ = std::move(store_.idleReaders_.back());
    store_.idleReaders_.pop_back();
  }
  explicit ReadLease(SqliteAccountStore& store) : store_(store) {
    std::unique_lock lock(store_.readMutex_);
    store_.readFree_.wait(lock, [&] { return !store_.idleReaders_.empty() || store_.openReaders_ < kMaxReaders; });
    if (!store_.idleReaders_.empty()) {
      connection_ = std::move(store_.idleReaders_.back());
      store_.idleReaders_.pop_back();
      return;
    }
    ++store_.openReaders_;
    lock.unlock();
    std::string error;
    connection_ = connect(store_.path_, false, error);
    if (!connection_) {
      logRefusal("database: " + error);
      std::lock_guard again(store_.readMutex_);
      --store_.openReaders_;
      store_.readFree_.notify_one();
    }
  }
  ~ReadLease() {
    if (!connection_) return;
    std::lock_guard lock(store_.readMutex_);
    store_.idleReaders_.push_back(std::move(connection_));
    store_.readFree_.notify_one();
  }
  SqliteConnection* get() { return connection_.get(); }

 private:
  SqliteAccountStore& store_;
  std::unique_ptr<SqliteConnection> connection_;
};

// One queued change. Its caller sleeps on the word of the batch that takes it (see
// answeredBatch_), which lives in the store: the writer's last touch of this is before it
// announces the batch, so the caller may take it away as soon as it sees the announcement.
struct SqliteAccountStore::Pending {
  Pending(const WriteJob& j, int32_t a) : job(&j), account(a) {}
  const WriteJob* job;
  int32_t account;
  bool ok = false;
  // A change whose caller does not wait: its job, and whom the writer tells; owned by the
  // queue and then by the writer.
  WriteJob ownJob;
  LaterChange done;
};

namespace {

// Whether `announced` is batch `batch` or a later one; the numbers wrap.
bool reached(uint32_t announced, uint32_t batch) { return static_cast<int32_t>(announced - batch) >= 0; }

void sleepWhileIs(std::atomic<uint32_t>& word, uint32_t seen) {
  // Returns at once when the word moved meanwhile; a spurious return only loops again.
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, nullptr, nullptr, 0);
}

void wakeAllOn(std::atomic<uint32_t>& word) {
  syscall(SYS_futex, reinterpret_cast<uint32_t*>(&word), FUTEX_WAKE_PRIVATE, INT_MAX, nullptr, nullptr, 0);
}

}  // namespace

// A caller inside the store that will queue a change in a moment (it reads the account
// first): the writer waits for it rather than commit without it.
class SqliteAccountStore::Arrival {
 public:
  Arrival(SqliteAccountStore& store, int32_t account) : store_(store) {
    store_.pacing_.arriving(account, std::chrono::steady_clock::now());
    std::lock_guard lock(store_.queueMutex_);
    ++store_.arrivals_;
  }
  ~Arrival() {
    if (queued_) return;
    {
      std::lock_guard lock(store_.queueMutex_);
      ++store_.arrivalsDone_;
    }
    store_.queued_.notify_one();
  }
  Arrival(const Arrival&) = delete;
  Arrival& operator=(const Arrival&) = delete;
  // Called by submit under the queue's lock.
  void queued() {
    queued_ = true;
    ++store_.arrivalsDone_;
  }

 private:
  SqliteAccountStore& store_;
  bool queued_ = false;
};

SqliteAccountStore::SqliteAccountStore(std::string path, std::unique_ptr<SqliteConnection> writer)
    : path_(std::move(path)), writer_(std::move(writer)) {}

std::unique_ptr<SqliteAccountStore> SqliteAccountStore::open(const std::string& path, std::string& error) {
  auto writer = connect(path, true, error);
  if (!writer) return nullptr;
  std::unique_ptr<SqliteAccountStore> store(new SqliteAccountStore(path, std::move(writer)));
  if (!store->migrate(error)) {
    error = "database " + path + ": " + error;
    return nullptr;
  }
  // After the schema is made: a checkpoint of its own while migrating would not matter.
  store->checkpointer_ = connect(path, false, error);
  if (!store->checkpointer_) {
    error = "database " + path + ": " + error;
    return nullptr;
  }
  // Replaces SQLite's own checkpoint after every commit that leaves a long log.
  sqlite3_wal_hook(
      store->writer_->db,
      [](void* self, sqlite3*, const char*, int pages) {
        static_cast<SqliteAccountStore*>(self)->logGrew(pages);
        return SQLITE_OK;
      },
      store.get());
  store->checkpointThread_ = std::thread([s = store.get()] {
    pthread_setname_np(pthread_self(), "skarm-checkpt");
    s->checkpointLoop();
  });
  store->writerThread_ = std::thread([s = store.get()] {
    // Named for the operator's thread view (top -H): the one thread every change passes.
    pthread_setname_np(pthread_self(), "skarm-writer");
    s->writerLoop();
  });
  return store;
}

SqliteAccountStore::~SqliteAccountStore() {
  {
    std::lock_guard lock(queueMutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  if (writerThread_.joinable()) writerThread_.join();
  {
    std::lock_guard lock(checkpointMutex_);
    checkpointStopping_ = true;
  }
  checkpointDue_.notify_all();
  if (checkpointThread_.joinable()) checkpointThread_.join();
}

void SqliteAccountStore::logGrew(int pages) {
  if (pages >= kRestartPages) {
    // Passive: it waits for nobody; what a reader still needs stays, and the next commit
    // tries again.
    sqlite3_wal_checkpoint_v2(writer_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    return;
  }
  if (pages < logAtCheckpoint_) logAtCheckpoint_ = 0;  // the log started again
  if (pages - logAtCheckpoint_ < kCheckpointPages) return;
  logAtCheckpoint_ = pages;
  {
    std::lock_guard lock(checkpointMutex_);
    checkpointWanted_ = true;
  }
  checkpointDue_.notify_one();
}

void SqliteAccountStore::checkpointLoop() {
  std::unique_lock lock(checkpointMutex_);
  while (true) {
    checkpointDue_.wait(lock, [&] { return checkpointStopping_ || checkpointWanted_; });
    if (checkpointStopping_) return;
    checkpointWanted_ = false;
    lock.unlock();
    // Passive: the writer goes on committing meanwhile, and frames it adds wait for the next
    // one. Busy (another process checkpoints) is fine: the next commit asks again.
    const int rc = sqlite3_wal_checkpoint_v2(checkpointer_->db, nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
    if (rc != SQLITE_OK && rc != SQLITE_BUSY)
      logRefusal(std::string("database: checkpoint failed: ") + sqlite3_errmsg(checkpointer_->db));
    lock.lock();
  }
}

bool SqliteAccountStore::submit(int32_t account, Arrival* arrival, const WriteJob& job) {
  Pending pending(job, account);
  uint32_t batch = 0;
  {
    std::lock_guard lock(queueMutex_);
    if (arrival) arrival->queued();
    if (stopping_) return false;
    queue_.push_back(&pending);
    ++queuedSinceAnswer_;
    batch = batchesTaken_ + 1;  // the writer's next take holds everything queued now
  }
  queued_.notify_one();
  std::atomic<uint32_t>& word = answeredBatch_[batch & 1];
  for (uint32_t seen = word.load(std::memory_order_acquire); !reached(seen, batch);
       seen = word.load(std::memory_order_acquire))
    sleepWhileIs(word, seen);
  if (!pending.ok) ++counters_.errors;
  return pending.ok;
}

void SqliteAccountStore::submitLater(int32_t account, Arrival* arrival, WriteJob job, LaterChange done) {
  auto pending = std::make_unique<Pending>(job, account);
  pending->ownJob = std::move(job);
  pending->job = &pending->ownJob;
  pending->done = std::move(done);
  {
    std::lock_guard lock(queueMutex_);
    if (arrival) arrival->queued();
    if (!stopping_) {
      queue_.push_back(pending.release());
      ++queuedSinceAnswer_;
    }
  }
  if (!pending) return queued_.notify_one();
  ++counters_.errors;
  pending->done(false);
}

void SqliteAccountStore::gather(std::unique_lock<std::mutex>& lock, size_t answered) {
  // Waiting for the callers just answered pays only when they are back before a commit
  // would be over; the callers already on their way are always worth their few microseconds.
  const size_t returns = pacing_.worthWaitingForReturns() ? answered : 0;
  const uint64_t onTheirWay = arrivals_;
  const auto deadline = std::chrono::steady_clock::now() + pacing_.budget();
  queued_.wait_until(lock, deadline,
                     [&] { return stopping_ || (arrivalsDone_ >= onTheirWay && queuedSinceAnswer_ >= returns); });
}

void SqliteAccountStore::writerLoop() {
  using Clock = std::chrono::steady_clock;
  std::vector<Pending*> batch;
  std::vector<std::unique_ptr<Pending>> later;
  std::vector<int32_t> accounts;
  size_t answered = 0;
  while (true) {
    uint32_t number = 0;
    {
      std::unique_lock lock(queueMutex_);
      queued_.wait(lock, [&] { return stopping_ || !queue_.empty(); });
      gather(lock, answered);
      if (queue_.empty()) return;  // stopping, and nobody waits any more
      batch.swap(queue_);
      number = ++batchesTaken_;
    }
    const auto start = Clock::now();
    commitBatch(batch);
    const auto end = Clock::now();
    accounts.clear();
    for (const Pending* p : batch) accounts.push_back(p->account);
    pacing_.committed(end - start, accounts, end);
    {
      std::lock_guard lock(queueMutex_);
      queuedSinceAnswer_ = 0;
    }
    answered = batch.size();
    later.clear();
    for (Pending* p : batch)
      if (p->done) later.emplace_back(p);
    batch.clear();  // its waiting callers' changes may be gone once the batch is announced
    // One wake-up call for the whole batch. A caller of the next batch sleeps on the other
    // word, so it is not woken for nothing.
    std::atomic<uint32_t>& word = answeredBatch_[number & 1];
    word.store(number, std::memory_order_release);
    wakeAllOn(word);
    for (auto& p : later) {
      if (!p->ok) ++counters_.errors;
      // Only hands the outcome on; were it to fail, the writer must still go on for the rest.
      try {
        p->done(p->ok);
      } catch (const std::exception& e) {
        logLine(std::string("error telling a change's outcome: ") + e.what());
      }
      p.reset();  // what it was told with goes now, not at the next batch
    }
  }
}

// Every job gets a savepoint, so a job that fails takes back only its own writes; the
// batch then commits once. A failed commit fails every job of the batch: none of them is
// answered as done, and none of their changes is there.
void SqliteAccountStore::commitBatch(std::vector<Pending*>& batch) {
  SqliteConnection& c = *writer_;
  if (!control(c, "BEGIN IMMEDIATE")) {
    logRefusal(std::string("database: cannot begin a transaction: ") + sqlite3_errmsg(c.db));
    return;
  }
  for (Pending* p : batch) {
    if (!control(c, "SAVEPOINT job")) break;
    p->ok = (*p->job)(c);
    if (sqlite3_get_autocommit(c.db)) {
      // SQLite rolled the whole transaction back (a full disk, an I/O error): every job
      // before this one is gone with it.
      for (Pending* q : batch) q->ok = false;
      ++counters_.rollbacks;
      return;
    }
    if (!p->ok) {
      control(c, "ROLLBACK TO job");
      ++counters_.rollbacks;
    }
    control(c, "RELEASE job");
  }
  if (!control(c, "COMMIT")) {
    logRefusal(std::string("database: commit failed: ") + sqlite3_errmsg(c.db));
    if (!sqlite3_get_autocommit(c.db)) control(c, "ROLLBACK");
    for (Pending* p : batch) p->ok = false;
    return;
  }
  ++counters_.commits;
}

bool SqliteAccountStore::ping() {
  ReadLease lease(*this);
  if (!lease.get()) return false;
  Statement s(*lease.get(), "SELECT count(*) FROM sqlite_master");
  return s.step() == SQLITE_ROW;
}

bool SqliteAccountStore::migrate(std::string& error) {
  SqliteConnection& c = *writer_;
  Transaction tx(c);
  if (!tx.begun()) {
    error = std::string("cannot lock: ") + sqlite3_errmsg(c.db);
    return false;
  }
  int64_t version = 0;
  {
    Statement s(c, "PRAGMA user_version");
    if (s.step() == SQLITE_ROW) version = s.integer(0);
  }
  if (version > kSchemaVersion) {
    error = "schema version " + std::to_string(version) + " is newer than this server (" +
            std::to_string(kSchemaVersion) + "); use a newer skarm-server";
    return false;
  }
  // This store's SQL of each step; later versions add theirs here and in schema_steps.h.
  const char* const steps[] = {kSchemaV1, kSchemaV2, kSchemaV3, kSchemaV4, kSchemaV5, kSchemaV6};
  static_assert(std::size(steps) == kSchemaVersion);
  for (int64_t step = std::max<int64_t>(version, 0); step < kSchemaVersion; ++step) {
    if (!exec(c, steps[step])) {
      error = std::string(kSchemaStepFailures[step]) + ": " + sqlite3_errmsg(c.db);
      return false;
    }
  }
  if (version < kSchemaVersion && !exec(c, ("PRAGMA user_version=" + std::to_string(kSchemaVersion)).c_str())) {
    error = std::string("cannot record the schema version: ") + sqlite3_errmsg(c.db);
    return false;
  }
  if (!tx.commit()) {
    error = std::string("cannot commit the schema: ") + sqlite3_errmsg(c.db);
    return false;
  }
  // The cached "PRAGMA user_version" must not keep a schema snapshot alive.
  for (auto& [sql, stmt] : c.statements) sqlite3_finalize(stmt);
  c.statements.clear();
  return true;
}

std::optional<int32_t> SqliteAccountStore::createAccount(const std::string& tokenHash, const StoredAccount& a) {
  int32_t created = 0;
  const bool ok = submit(0, nullptr, [&](SqliteConnection& c) {
    Statement s(c,
                "INSERT INTO accounts (token_hash, trophies, coins, gems, name, icon, created_at, device_id, "
                "system_language, created_version, device_model, os_version) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    s.bindText(1, tokenHash).bind(2, a.trophies).bind(3, a.coins).bind(4, a.gems);
    s.bindText(5, toUtf8(a.name)).bindText(6, toUtf8(a.icon)).bind(7, a.createdAt);
    s.bindText(8, a.device.deviceId).bindText(9, a.device.systemLanguage).bindText(10, a.device.createdVersion);
    s.bindText(11, a.device.deviceModel).bindText(12, a.device.osVersion);
    if (!s.run()) return false;
    const int64_t id = sqlite3_last_insert_rowid(c.db);
    // The game keeps the id in 32 bits; past that an account cannot be represented.
    if (id <= 0 || id > INT32_MAX) return false;
    StoredAccount stored = a;
    stored.id = static_cast<int32_t>(id);
    if (!write(c, stored, {})) return false;
    created = stored.id;
    return true;
  });
  if (!ok) return std::nullopt;
  return created;
}

Lookup<int32_t> SqliteAccountStore::findIdByTokenHash(const std::string& tokenHash) {
  ReadLease lease(*this);
  if (!lease.get()) {
    ++counters_.errors;
    return Lookup<int32_t>::unavailable();
  }
  Statement s(*lease.get(), "SELECT id FROM accounts WHERE token_hash = ?");
  s.bindText(1, tokenHash);
  const int rc = s.step();
  if (rc == SQLITE_ROW) return s.int32(0);
  if (rc == SQLITE_DONE) return {};
  ++counters_.errors;
  return Lookup<int32_t>::unavailable();
}

std::optional<Lookup<int32_t>> SqliteAccountStore::findIdByTokenHashAtOnce(const std::string& tokenHash) {
  ReadLease lease(*this, ReadLease::IdleOnly{});
  SqliteConnection* c = lease.get();
  if (!c) return std::nullopt;
  // As the login's read at once: only the rare exclusive lock makes it wait, and then the
  // request goes to the pool.
  sqlite3_busy_timeout(c->db, 0);
  Statement s(*c, "SELECT id FROM accounts WHERE token_hash = ?");
  s.bindText(1, tokenHash);
  const int rc = s.stepQuietly();
  sqlite3_busy_timeout(c->db, kBusyTimeoutMs);
  if (rc == SQLITE_ROW) return Lookup<int32_t>(s.int32(0));
  if (rc == SQLITE_DONE) return Lookup<int32_t>();
  if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED) return std::nullopt;
  ++counters_.errors;
  logRefusal(std::string("database: ") + sqlite3_errmsg(c->db));
  return Lookup<int32_t>::unavailable();
}

std::optional<StoredAccount> SqliteAccountStore::loadAccount(int32_t id) {
  ReadLease lease(*this);
  if (!lease.get()) return std::nullopt;
  // One read transaction, so the row and its characters come from the same commit.
  Transaction tx(*lease.get(), "BEGIN");
  if (!tx.begun()) return std::nullopt;
  auto account = load(*lease.get(), id);
  if (!account) return std::nullopt;
  return std::move(*account);
}

namespace {

constexpr const char* kLoadByTokenHash =
    "SELECT a.id, trophies, coins, gems, name, icon, banned, created_at, last_free_box, last_big_box, "
    "last_advert_unlock, last_trophy_win, device_id, system_language, created_version, device_model, os_version, "
    "developer, c.flag_key FROM accounts a LEFT JOIN account_characters c ON c.account_id = a.id "
    "WHERE a.token_hash = ?";

// The row of kLoadByTokenHash (and of the account part of every load) from column `at` on.
void readAccount(const Statement& s, int at, StoredAccount& a) {
  a.trophies = s.int32(at + 0);
  a.coins = s.int32(at + 1);
  a.gems = s.int32(at + 2);
  a.name = fromUtf8(s.text(at + 3));
  a.icon = fromUtf8(s.text(at + 4));
  a.banned = s.integer(at + 5) != 0;
  a.createdAt = s.integer(at + 6);
  a.lastFreeBox = s.integer(at + 7);
  a.lastBigBox = s.integer(at + 8);
  a.lastAdvertUnlock = s.integer(at + 9);
  a.lastTrophyWin = s.integer(at + 10);
  a.device = {s.text(at + 11), s.text(at + 12), s.text(at + 13), s.text(at + 14), s.text(at + 15)};
  a.developer = s.integer(at + 16) != 0;
}

// The account and its characters in one statement, so one read transaction (one snapshot)
// without a BEGIN and a COMMIT around it. `busy`: the database was locked (nothing read).
Lookup<StoredAccount> readByTokenHash(SqliteConnection& c, const std::string& tokenHash, bool quiet, bool& busy) {
  Statement s(c, kLoadByTokenHash);
  s.bindText(1, tokenHash);
  std::optional<StoredAccount> found;
  int rc = SQLITE_ROW;
  while ((rc = quiet ? s.stepQuietly() : s.step()) == SQLITE_ROW) {
    if (!found) {
      found.emplace();
      found->id = s.int32(0);
      readAccount(s, 1, *found);
    }
    if (!s.null(18)) found->owned.insert(fromUtf8(s.text(18)));
  }
  busy = rc == SQLITE_BUSY || rc == SQLITE_LOCKED;
  if (rc != SQLITE_DONE) return Lookup<StoredAccount>::unavailable();
  if (!found) return {};
  return std::move(*found);
}

}  // namespace

Lookup<StoredAccount> SqliteAccountStore::loadByTokenHash(SqliteConnection& c, const std::string& tokenHash) {
  bool busy = false;
  return readByTokenHash(c, tokenHash, false, busy);
}

Lookup<StoredAccount> SqliteAccountStore::loadAccountByTokenHash(const std::string& tokenHash) {
  // A database that does not answer is an error for the operator's metrics, whichever step
  // found it.
  auto lookup = [&]() -> Lookup<StoredAccount> {
    ReadLease lease(*this);
    if (!lease.get()) return Lookup<StoredAccount>::unavailable();
    return loadByTokenHash(*lease.get(), tokenHash);
  };
  Lookup<StoredAccount> found = lookup();
  if (found.isUnavailable()) ++counters_.errors;
  return found;
}

std::optional<Lookup<StoredAccount>> SqliteAccountStore::loadAccountByTokenHashAtOnce(const std::string& tokenHash) {
  ReadLease lease(*this, ReadLease::IdleOnly{});
  SqliteConnection* c = lease.get();
  if (!c) return std::nullopt;
  // A WAL reader never waits for the writer; it waits only for the rare exclusive lock (a
  // recovery, another process's checkpoint), and then this read is handed to the pool.
  sqlite3_busy_timeout(c->db, 0);
  bool busy = false;
  Lookup<StoredAccount> found = readByTokenHash(*c, tokenHash, true, busy);
  sqlite3_busy_timeout(c->db, kBusyTimeoutMs);
  if (busy) return std::nullopt;
  if (found.isUnavailable()) {
    ++counters_.errors;
    logRefusal(std::string("database: ") + sqlite3_errmsg(c->db));
  }
  return found;
}

Lookup<StoredAccount> SqliteAccountStore::load(SqliteConnection& c, int32_t id) {
  Statement s(c,
              "SELECT trophies, coins, gems, name, icon, banned, created_at, last_free_box, last_big_box, "
              "last_advert_unlock, last_trophy_win, device_id, system_language, created_version, device_model, "
              "os_version, developer FROM accounts WHERE id = ?");
  s.bind(1, id);
  const int rc = s.step();
  if (rc == SQLITE_DONE) return {};
  if (rc != SQLITE_ROW) return Lookup<StoredAccount>::unavailable();
  StoredAccount a;
  a.id = id;
  readAccount(s, 0, a);
  Statement chars(c, "SELECT flag_key FROM account_characters WHERE account_id = ?");
  chars.bind(1, id);
  int step = SQLITE_ROW;
  while ((step = chars.step()) == SQLITE_ROW) a.owned.insert(fromUtf8(chars.text(0)));
  if (step != SQLITE_DONE) return Lookup<StoredAccount>::unavailable();
  return a;
}

bool SqliteAccountStore::write(SqliteConnection& c, const StoredAccount& a, const std::set<std::u16string>& before) {
  Statement s(c,
              "UPDATE accounts SET trophies=?, coins=?, gems=?, name=?, icon=?, banned=?, last_free_box=?, "
              "last_big_box=?, last_advert_unlock=?, last_trophy_win=?, developer=? WHERE id=?");
  s.bind(1, a.trophies).bind(2, a.coins).bind(3, a.gems).bindText(4, toUtf8(a.name)).bindText(5, toUtf8(a.icon));
  s.bind(6, a.banned ? 1 : 0).bind(7, a.lastFreeBox).bind(8, a.lastBigBox).bind(9, a.lastAdvertUnlock);
  s.bind(10, a.lastTrophyWin).bind(11, a.developer ? 1 : 0).bind(12, a.id);
  if (!s.run()) return false;
  for (const auto& key : before) {
    if (a.owned.count(key)) continue;
    Statement del(c, "DELETE FROM account_characters WHERE account_id = ? AND flag_key = ?");
    del.bind(1, a.id).bindText(2, toUtf8(key));
    if (!del.run()) return false;
  }
  for (const auto& key : a.owned) {
    if (before.count(key)) continue;
    Statement ins(c, "INSERT INTO account_characters (account_id, flag_key) VALUES (?, ?)");
    ins.bind(1, a.id).bindText(2, toUtf8(key));
    if (!ins.run()) return false;
  }
  return true;
}

namespace {

// Keeps the event among the account's newest kRecentEvents, under the change's transaction.
bool addEvent(SqliteConnection& c, int32_t id, const AccountEvent& event) {
  Statement add(c, "INSERT INTO account_events (account_id, made_at, event, value) VALUES (?, ?, ?, ?)");
  add.bind(1, id).bind(2, event.at).bindBlob(3, event.name).bindBlob(4, event.value);
  if (!add.run()) return false;
  Statement trim(c,
                 "DELETE FROM account_events WHERE account_id = ?1 AND id <= (SELECT id FROM account_events "
                 "WHERE account_id = ?1 ORDER BY id DESC LIMIT 1 OFFSET ?2)");
  trim.bind(1, id).bind(2, AccountStore::kRecentEvents);
  return trim.run();
}

}  // namespace

bool SqliteAccountStore::updateAccount(int32_t id, const std::function<bool(StoredAccount&)>& decide) {
  return change(id, nullptr, decide);
}

bool SqliteAccountStore::updateAccountFor(int32_t id, const AccountEvent& event,
                                          const std::function<bool(StoredAccount&)>& decide) {
  return change(id, &event, decide);
}

bool SqliteAccountStore::change(int32_t id, const AccountEvent* event,
                                const std::function<bool(StoredAccount&)>& change) {
  Arrival arrival(*this, id);
  // Decided on the last committed state first: a refusal (a box still closed, a short
  // balance) is then answered from a reader without queueing behind the commits.
  {
    auto snapshot = loadAccount(id);
    if (!snapshot) return false;
    if (!change(*snapshot)) return true;
  }
  return submit(id, &arrival, [&](SqliteConnection& c) { return changeJob(c, id, event, change); });
}

bool SqliteAccountStore::changeJob(SqliteConnection& c, int32_t id, const AccountEvent* event,
                                   const std::function<bool(StoredAccount&)>& decide) {
  auto account = load(c, id);
  if (!account) return false;
  const std::set<std::u16string> before = account->owned;
  if (!decide(*account)) return true;  // nothing to write after all
  account->id = id;
  return write(c, *account, before) && (!event || addEvent(c, id, *event));
}

void SqliteAccountStore::updateAccountForLater(int32_t id, const AccountEvent& event,
                                               std::function<bool(StoredAccount&)> change, LaterChange done) {
  // Queued at once, so there is no way in between for the writer to wait for; the return
  // is still timed for the pacing.
  pacing_.arriving(id, std::chrono::steady_clock::now());
  submitLater(
      id, nullptr,
      [id, event, change = std::move(change)](SqliteConnection& c) { return changeJob(c, id, &event, change); },
      std::move(done));
}

bool SqliteAccountStore::recordLastSeen(const std::vector<std::pair<int32_t, int64_t>>& seen) {
  if (seen.empty()) return true;
  return submit(0, nullptr, [&](SqliteConnection& c) {
    for (const auto& [id, at] : seen) {
      Statement s(c, "UPDATE accounts SET last_seen = max(last_seen, ?2) WHERE id = ?1");
      s.bind(1, id).bind(2, at);
      if (!s.run()) return false;
    }
    return true;
  });
}

std::optional<AccountActivity> SqliteAccountStore::activityOf(int32_t id, int events) {
  ReadLease lease(*this);
  if (!lease.get()) return std::nullopt;
  SqliteConnection& c = *lease.get();
  // One snapshot for the three reads.
  Transaction tx(c, "BEGIN");
  if (!tx.begun()) return std::nullopt;
  AccountActivity activity;
  {
    Statement s(c, "SELECT last_seen FROM accounts WHERE id = ?");
    s.bind(1, id);
    const int rc = s.step();
    if (rc == SQLITE_ROW) activity.lastSeen = s.integer(0);
    else if (rc != SQLITE_DONE) return std::nullopt;
  }
  Statement e(c, "SELECT made_at, event, value FROM account_events WHERE account_id = ? ORDER BY id DESC LIMIT ?");
  e.bind(1, id).bind(2, events);
  int rc = SQLITE_ROW;
  while ((rc = e.step()) == SQLITE_ROW) activity.events.push_back({e.integer(0), e.text(1), e.text(2)});
  if (rc != SQLITE_DONE) return std::nullopt;
  Statement r(c, "SELECT code, redeemed_at FROM promo_redemptions WHERE account_id = ? ORDER BY redeemed_at, code");
  r.bind(1, id);
  while ((rc = r.step()) == SQLITE_ROW) activity.redemptions.push_back({r.text(0), r.integer(1)});
  if (rc != SQLITE_DONE) return std::nullopt;
  return activity;
}

PromoOutcome SqliteAccountStore::redeemPromo(int32_t id, const std::string& code, int64_t now, int32_t& coins) {
  PromoOutcome outcome = PromoOutcome::Unavailable;
  int32_t grant = 0;
  // Refusals return true: nothing was written, and the job's savepoint is simply released.
  const bool ok = submit(id, nullptr, [&](SqliteConnection& c) {
    auto account = load(c, id);
    if (!account) return (outcome = PromoOutcome::NoAccount), true;
    if (account->banned) return (outcome = PromoOutcome::Banned), true;
    {
      Statement p(c, "SELECT coins, max_uses, expires_at, used FROM promos WHERE code = ?");
      p.bindBlob(1, code);
      if (p.step() != SQLITE_ROW) return (outcome = PromoOutcome::Unknown), true;
      const PromoCode promo{code, p.int32(0), p.int32(1), p.integer(2), p.int32(3)};
      grant = promo.coins;
      if (auto refused = promoRefusal(promo, now)) return (outcome = *refused), true;
    }
    {
      Statement r(c, "SELECT 1 FROM promo_redemptions WHERE code = ? AND account_id = ?");
      r.bindBlob(1, code).bind(2, id);
      if (r.step() == SQLITE_ROW) return (outcome = PromoOutcome::AlreadyRedeemed), true;
    }
    Statement r(c, "INSERT INTO promo_redemptions (code, account_id, redeemed_at) VALUES (?, ?, ?)");
    r.bindBlob(1, code).bind(2, id).bind(3, now);
    Statement u(c, "UPDATE promos SET used = used + 1 WHERE code = ?");
    u.bindBlob(1, code);
    const std::set<std::u16string> before = account->owned;
    account->coins = clampedAdd(account->coins, grant);
    if (!r.run() || !u.run() || !write(c, *account, before)) return false;
    outcome = PromoOutcome::Granted;
    return true;
  });
  if (!ok) return PromoOutcome::Unavailable;
  if (outcome == PromoOutcome::Granted) coins = grant;
  return outcome;
}

bool SqliteAccountStore::putPromo(const PromoCode& promo) {
  return submit(0, nullptr, [&](SqliteConnection& c) {
    Statement s(c,
                "INSERT INTO promos (code, coins, max_uses, expires_at) VALUES (?, ?, ?, ?) "
                "ON CONFLICT(code) DO UPDATE SET coins=excluded.coins, max_uses=excluded.max_uses, "
                "expires_at=excluded.expires_at");
    s.bindBlob(1, promo.code).bind(2, promo.coins).bind(3, promo.maxUses).bind(4, promo.expiresAt);
    return s.run();
  });
}

bool SqliteAccountStore::putBattleSeed(int32_t id, const std::string& seed, int64_t expiresAt, int64_t now) {
  return submit(0, nullptr, [&](SqliteConnection& c) {
    Statement old(c, "DELETE FROM battle_seeds WHERE account_id = ? AND expires_at <= ?");
    old.bind(1, id).bind(2, now);
    Statement s(c, "INSERT INTO battle_seeds (seed, account_id, expires_at) VALUES (?, ?, ?)");
    s.bindBlob(1, seed).bind(2, id).bind(3, expiresAt);
    Statement seeds(c,
                    "DELETE FROM battle_seeds WHERE seed IN (SELECT seed FROM battle_seeds WHERE expires_at <= ? "
                    "LIMIT ?)");
    seeds.bind(1, now - kSeedKeptAfterExpirySeconds).bind(2, kKeptRowsPrunedAtOnce);
    Statement digests(c,
                      "DELETE FROM replay_digests WHERE digest IN (SELECT digest FROM replay_digests WHERE seen_at <= "
                      "? LIMIT ?)");
    digests.bind(1, now - kReplayDigestKeptSeconds).bind(2, kKeptRowsPrunedAtOnce);
    return old.run() && s.run() && seeds.run() && digests.run();
  });
}

BattleClaim SqliteAccountStore::claimBattle(int32_t id, const std::string& seed, const std::string& replayDigest,
                                            int64_t now) {
  BattleClaim outcome = BattleClaim::Unavailable;
  const bool ok = submit(id, nullptr, [&](SqliteConnection& c) {
    outcome = BattleClaim::Unavailable;
    Statement seen(c, "SELECT 1 FROM replay_digests WHERE digest = ?");
    seen.bindBlob(1, replayDigest);
    const int digestRow = seen.step();
    if (digestRow == SQLITE_ROW) return (outcome = BattleClaim::RepeatedReplay), true;
    if (digestRow != SQLITE_DONE) return false;
    Statement given(c, "SELECT used, expires_at FROM battle_seeds WHERE seed = ? AND account_id = ?");
    given.bindBlob(1, seed).bind(2, id);
    const int seedRow = given.step();
    if (seedRow == SQLITE_DONE) return (outcome = BattleClaim::UnknownSeed), true;
    if (seedRow != SQLITE_ROW) return false;
    if (given.int32(0) != 0) return (outcome = BattleClaim::UsedSeed), true;
    if (given.integer(1) <= now) return (outcome = BattleClaim::ExpiredSeed), true;
    Statement use(c, "UPDATE battle_seeds SET used = 1 WHERE seed = ?");
    use.bindBlob(1, seed);
    Statement keep(c, "INSERT INTO replay_digests (digest, account_id, seen_at) VALUES (?, ?, ?)");
    keep.bindBlob(1, replayDigest).bind(2, id).bind(3, now);
    if (!use.run() || !keep.run()) return false;
    outcome = BattleClaim::Claimed;
    return true;
  });
  return ok ? outcome : BattleClaim::Unavailable;
}

std::optional<PromoCode> SqliteAccountStore::findPromo(const std::string& code) {
  ReadLease lease(*this);
  if (!lease.get()) return std::nullopt;
  Statement s(*lease.get(), "SELECT coins, max_uses, expires_at, used FROM promos WHERE code = ?");
  s.bindBlob(1, code);
  if (s.step() != SQLITE_ROW) return std::nullopt;
  return PromoCode{code, s.int32(0), s.int32(1), s.integer(2), s.int32(3)};
}

namespace {

AccountSummary summaryFrom(const Statement& s) {
  AccountSummary a;
  a.id = s.int32(0);
  a.name = fromUtf8(s.text(1));
  a.trophies = s.int32(2);
  a.banned = s.integer(3) != 0;
  a.deviceId = s.text(4);
  a.createdAt = s.integer(5);
  return a;
}

bool collect(Statement& s, std::vector<AccountSummary>& out) {
  int rc = SQLITE_ROW;
  while ((rc = s.step()) == SQLITE_ROW) out.push_back(summaryFrom(s));
  return rc == SQLITE_DONE;
}

}  // namespace

std::optional<std::vector<AccountSummary>> SqliteAccountStore::searchAccounts(const AccountQuery& q) {
  ReadLease lease(*this);
  if (!lease.get()) return std::nullopt;
  SqliteConnection& c = *lease.get();
  std::vector<AccountSummary> found;
  bool ok = true;
  switch (q.by) {
    case AccountQuery::By::Ids:
      for (int32_t id : q.ids) {
        Statement s(c, "SELECT id, name, trophies, banned, device_id, created_at FROM accounts WHERE id = ?");
        s.bind(1, id);
        ok = ok && collect(s, found);
      }
      std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.id < b.id; });
      if (static_cast<size_t>(q.offset) >= found.size()) found.clear();
      else found.erase(found.begin(), found.begin() + q.offset);
      if (found.size() > static_cast<size_t>(q.limit)) found.resize(static_cast<size_t>(q.limit));
      break;
    case AccountQuery::By::NamePrefix: {
      const std::string upper = prefixUpperBound(q.text);
      if (upper.empty()) {
        Statement s(c,
                    "SELECT id, name, trophies, banned, device_id, created_at FROM accounts WHERE name >= ? "
                    "ORDER BY name, id LIMIT ? OFFSET ?");
        s.bindText(1, q.text).bind(2, q.limit).bind(3, q.offset);
        ok = collect(s, found);
      } else {
        Statement s(c,
                    "SELECT id, name, trophies, banned, device_id, created_at FROM accounts WHERE name >= ? AND "
                    "name < ? ORDER BY name, id LIMIT ? OFFSET ?");
        s.bindText(1, q.text).bindText(2, upper).bind(3, q.limit).bind(4, q.offset);
        ok = collect(s, found);
      }
      break;
    }
    case AccountQuery::By::DeviceId: {
      Statement s(c,
                  "SELECT id, name, trophies, banned, device_id, created_at FROM accounts WHERE device_id = ? "
                  "ORDER BY device_id, id LIMIT ? OFFSET ?");
      s.bindText(1, q.text).bind(2, q.limit).bind(3, q.offset);
      ok = collect(s, found);
      break;
    }
  }
  if (!ok) {
    ++counters_.errors;
    return std::nullopt;
  }
  return found;
}

bool SqliteAccountStore::deleteAccount(int32_t id) {
  return submit(id, nullptr, [&](SqliteConnection& c) {
    Statement chars(c, "DELETE FROM account_characters WHERE account_id = ?");
    chars.bind(1, id);
    Statement redemptions(c, "DELETE FROM promo_redemptions WHERE account_id = ?");
    redemptions.bind(1, id);
    Statement events(c, "DELETE FROM account_events WHERE account_id = ?");
    events.bind(1, id);
    Statement seeds(c, "DELETE FROM battle_seeds WHERE account_id = ?");
    seeds.bind(1, id);
    Statement digests(c, "DELETE FROM replay_digests WHERE account_id = ?");
    digests.bind(1, id);
    Statement account(c, "DELETE FROM accounts WHERE id = ?");
    account.bind(1, id);
    return chars.run() && redemptions.run() && events.run() && seeds.run() && digests.run() && account.run();
  });
}

std::optional<std::vector<PromoCode>> SqliteAccountStore::listPromos() {
  ReadLease lease(*this);
  if (!lease.get()) return std::nullopt;
  Statement s(*lease.get(), "SELECT code, coins, max_uses, expires_at, used FROM promos ORDER BY code");
  std::vector<PromoCode> promos;
  int rc = SQLITE_ROW;
  while ((rc = s.step()) == SQLITE_ROW) promos.push_back({s.text(0), s.int32(1), s.int32(2), s.integer(3), s.int32(4)});
  if (rc != SQLITE_DONE) return std::nullopt;
  return promos;
}

bool SqliteAccountStore::appendAudit(const AuditEntry& e) {
  return submit(0, nullptr, [&](SqliteConnection& c) {
    Statement s(c,
                "INSERT INTO audit (made_at, who, what, target, before_value, after_value) VALUES (?, ?, ?, ?, ?, ?)");
    s.bind(1, e.at).bindBlob(2, e.who).bindBlob(3, e.action).bindBlob(4, e.target).bindBlob(5, e.before);
    s.bindBlob(6, e.after);
    return s.run();
  });
}

std::optional<std::vector<AuditEntry>> SqliteAccountStore::listAudit(const std::string& text, int64_t beforeId,
                                                                     int limit) {
  ReadLease lease(*this);
  if (!lease.get()) return std::nullopt;
  Statement s(*lease.get(),
              "SELECT id, made_at, who, what, target, before_value, after_value FROM audit WHERE (?1 = 0 OR id < ?1) "
              "AND (length(?2) = 0 OR instr(who, ?2) > 0 OR instr(what, ?2) > 0 OR instr(target, ?2) > 0) "
              "ORDER BY id DESC LIMIT ?3");
  s.bind(1, beforeId).bindBlob(2, text).bind(3, limit);
  std::vector<AuditEntry> entries;
  int rc = SQLITE_ROW;
  while ((rc = s.step()) == SQLITE_ROW)
    entries.push_back({s.integer(0), s.integer(1), s.text(2), s.text(3), s.text(4), s.text(5), s.text(6)});
  if (rc != SQLITE_DONE) return std::nullopt;
  return entries;
}

}  // namespace skarm::server
