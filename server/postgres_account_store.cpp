#include "server/postgres_account_store.h"

#include <libpq-fe.h>
#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <iterator>
#include <thread>
#include <utility>

#include "platform/text/utf.h"
#include "server/log.h"
#include "server/pg_loop_reads.h"
#include "server/promo_rule.h"
#include "server/store_open.h"

namespace skarm::server {

using SteadyClock = std::chrono::steady_clock;

// One connection, used by one thread at a time, with its statements prepared.
struct PgConnection {
  PGconn* conn = nullptr;
  bool prepared = false;
  bool lost = false;        // the connection broke during the current attempt
  bool committing = false;  // a COMMIT of the current attempt has been sent
  bool timedOut = false;    // the database did not answer in time; the connection is given up
  std::string lastState;    // SQLSTATE of the attempt's last failed statement
  // Every wait of the current attempt ends by this time, and by the store's stop.
  SteadyClock::time_point deadline = SteadyClock::time_point::max();
  const std::atomic<int64_t>* stopBy = nullptr;
  ~PgConnection() { PQfinish(conn); }
};

namespace {

// Every statement the store runs, prepared once per connection; every outside value is a
// parameter, never spliced into the text. Strings are bytea: the game's texts may hold any
// code unit, and a database in another encoding must not refuse or change them.
struct NamedSql {
  const char* name;
  const char* sql;
};
constexpr NamedSql kStatements[] = {
    {"create",
     "INSERT INTO accounts (token_hash, trophies, coins, gems, name, icon, created_at, device_id, system_language, "
     "created_version, device_model, os_version) VALUES ($1,$2,$3,$4,$5,$6,$7,$8,$9,$10,$11,$12) RETURNING id"},
    {"find_id", "SELECT id FROM accounts WHERE token_hash = $1"},
    // The row and its characters in one statement, so both come from the same snapshot.
    {"load_by_id",
     "SELECT a.id, trophies, coins, gems, name, icon, banned, created_at, last_free_box, last_big_box, "
     "last_advert_unlock, last_trophy_win, device_id, system_language, created_version, device_model, os_version, "
     "developer, c.flag_key FROM accounts a LEFT JOIN account_characters c ON c.account_id = a.id WHERE a.id = $1"},
    {"load_by_token",
     "SELECT a.id, trophies, coins, gems, name, icon, banned, created_at, last_free_box, last_big_box, "
     "last_advert_unlock, last_trophy_win, device_id, system_language, created_version, device_model, os_version, "
     "developer, c.flag_key FROM accounts a LEFT JOIN account_characters c ON c.account_id = a.id WHERE a.token_hash = "
     "$1"},
    // The change's own read: the row lock first, then the characters, which change only
    // under that lock, in a statement that starts after it was taken.
    {"lock_account",
     "SELECT id, trophies, coins, gems, name, icon, banned, created_at, last_free_box, last_big_box, "
     "last_advert_unlock, last_trophy_win, device_id, system_language, created_version, device_model, os_version, "
     "developer FROM accounts WHERE id = $1 FOR UPDATE"},
    {"characters", "SELECT flag_key FROM account_characters WHERE account_id = $1"},
    {"write",
     "UPDATE accounts SET trophies=$2, coins=$3, gems=$4, name=$5, icon=$6, banned=$7, last_free_box=$8, "
     "last_big_box=$9, last_advert_unlock=$10, last_trophy_win=$11, developer=$12 WHERE id=$1"},
    {"add_character", "INSERT INTO account_characters (account_id, flag_key) VALUES ($1, $2)"},
    {"drop_character", "DELETE FROM account_characters WHERE account_id = $1 AND flag_key = $2"},
    {"promo", "SELECT coins, max_uses, expires_at, used FROM promos WHERE code = $1"},
    // A use is counted only while one is left; the row lock it takes serialises the
    // redemptions of one code over every process.
    {"count_use",
     "UPDATE promos SET used = used + 1 WHERE code = $1 AND (max_uses = 0 OR used < max_uses) RETURNING coins"},
    {"redeem",
     "INSERT INTO promo_redemptions (code, account_id, redeemed_at) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING"},
    {"credit",
     "UPDATE accounts SET coins = LEAST(GREATEST(coins::bigint + $2, -2147483648), 2147483647)::integer "
     "WHERE id = $1"},
    {"put_promo",
     "INSERT INTO promos (code, coins, max_uses, expires_at) VALUES ($1, $2, $3, $4) ON CONFLICT (code) DO UPDATE "
     "SET coins = EXCLUDED.coins, max_uses = EXCLUDED.max_uses, expires_at = EXCLUDED.expires_at"},
    {"ping", "SELECT 1"},
    {"drop_old_seeds", "DELETE FROM battle_seeds WHERE account_id = $1 AND expires_at <= $2"},
    {"put_seed", "INSERT INTO battle_seeds (seed, account_id, expires_at) VALUES ($1, $2, $3)"},
    // A batch of the old rows of every account; rows another process is pruning or claiming
    // are left to it rather than waited for.
    {"prune_seeds",
     "DELETE FROM battle_seeds WHERE seed IN (SELECT seed FROM battle_seeds WHERE expires_at <= $1 LIMIT $2 "
     "FOR UPDATE SKIP LOCKED)"},
    {"prune_digests",
     "DELETE FROM replay_digests WHERE digest IN (SELECT digest FROM replay_digests WHERE seen_at <= $1 LIMIT $2 "
     "FOR UPDATE SKIP LOCKED)"},
    {"digest_seen", "SELECT 1 FROM replay_digests WHERE digest = $1"},
    // The seed's row lock serialises two claims of one seed over every process.
    {"lock_seed", "SELECT used, expires_at FROM battle_seeds WHERE seed = $1 AND account_id = $2 FOR UPDATE"},
    {"use_seed", "UPDATE battle_seeds SET used = 1 WHERE seed = $1"},
    {"keep_digest",
     "INSERT INTO replay_digests (digest, account_id, seen_at) VALUES ($1, $2, $3) ON CONFLICT DO NOTHING"},
    {"search_ids",
     "SELECT id, name, trophies, banned, device_id, created_at FROM accounts WHERE id = ANY($1::integer[]) "
     "ORDER BY id LIMIT $2 OFFSET $3"},
    {"search_name",
     "SELECT id, name, trophies, banned, device_id, created_at FROM accounts WHERE name >= $1 AND name < $2 "
     "ORDER BY name, id LIMIT $3 OFFSET $4"},
    {"search_name_open",
     "SELECT id, name, trophies, banned, device_id, created_at FROM accounts WHERE name >= $1 "
     "ORDER BY name, id LIMIT $2 OFFSET $3"},
    {"search_device",
     "SELECT id, name, trophies, banned, device_id, created_at FROM accounts WHERE device_id = $1 "
     "ORDER BY device_id, id LIMIT $2 OFFSET $3"},
    {"add_event", "INSERT INTO account_events (account_id, made_at, event, value) VALUES ($1, $2, $3, $4)"},
    // Under the account's row lock, so the events of one account are trimmed one at a time.
    {"trim_events",
     "DELETE FROM account_events WHERE account_id = $1 AND id <= (SELECT id FROM account_events WHERE account_id = $1 "
     "ORDER BY id DESC OFFSET $2 LIMIT 1)"},
    {"last_seen",
     "UPDATE accounts a SET last_seen = GREATEST(a.last_seen, s.at) FROM unnest($1::integer[], $2::bigint[]) AS "
     "s(id, at) WHERE a.id = s.id"},
    {"activity_seen", "SELECT last_seen FROM accounts WHERE id = $1"},
    {"activity_events",
     "SELECT made_at, event, value FROM account_events WHERE account_id = $1 ORDER BY id DESC LIMIT $2"},
    {"activity_redemptions",
     "SELECT code, redeemed_at FROM promo_redemptions WHERE account_id = $1 ORDER BY redeemed_at, code"},
    {"delete_events", "DELETE FROM account_events WHERE account_id = $1"},
    {"delete_characters", "DELETE FROM account_characters WHERE account_id = $1"},
    {"delete_redemptions", "DELETE FROM promo_redemptions WHERE account_id = $1"},
    {"delete_seeds", "DELETE FROM battle_seeds WHERE account_id = $1"},
    {"delete_digests", "DELETE FROM replay_digests WHERE account_id = $1"},
    {"delete_account", "DELETE FROM accounts WHERE id = $1"},
    {"list_promos", "SELECT code, coins, max_uses, expires_at, used FROM promos ORDER BY code"},
    {"append_audit",
     "INSERT INTO audit (made_at, who, what, target, before_value, after_value) VALUES ($1, $2, $3, $4, $5, $6)"},
    {"list_audit",
     "SELECT id, made_at, who, what, target, before_value, after_value FROM audit WHERE ($1::bigint = 0 OR id < $1) "
     "AND (length($2::bytea) = 0 OR position($2 in who) > 0 OR position($2 in what) > 0 OR position($2 in target) > 0) "
     "ORDER BY id DESC LIMIT $3"},
};

const char* kSchemaV1 = R"sql(
CREATE TABLE accounts (
  id integer GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  token_hash text NOT NULL UNIQUE,
  trophies integer NOT NULL,
  coins integer NOT NULL,
  gems integer NOT NULL,
  name bytea NOT NULL,
  icon bytea NOT NULL,
  banned boolean NOT NULL DEFAULT false,
  created_at bigint NOT NULL,
  last_free_box bigint NOT NULL DEFAULT 0,
  last_big_box bigint NOT NULL DEFAULT 0,
  last_advert_unlock bigint NOT NULL DEFAULT 0,
  last_trophy_win bigint NOT NULL DEFAULT 0,
  device_id bytea NOT NULL,
  system_language bytea NOT NULL,
  created_version bytea NOT NULL,
  device_model bytea NOT NULL,
  os_version bytea NOT NULL
);
CREATE TABLE account_characters (
  account_id integer NOT NULL REFERENCES accounts(id),
  flag_key bytea NOT NULL,
  PRIMARY KEY (account_id, flag_key)
);
CREATE TABLE promos (
  code bytea PRIMARY KEY,
  coins integer NOT NULL,
  max_uses integer NOT NULL,
  expires_at bigint NOT NULL,
  used integer NOT NULL DEFAULT 0
);
CREATE TABLE promo_redemptions (
  code bytea NOT NULL,
  account_id integer NOT NULL REFERENCES accounts(id),
  redeemed_at bigint NOT NULL,
  PRIMARY KEY (code, account_id)
);
)sql";

// The operator's developer mark.
const char* kSchemaV2 = R"sql(
ALTER TABLE accounts ADD COLUMN developer boolean NOT NULL DEFAULT false;
)sql";

// The operator's console: its audit trail, and the indexes its searches by name and by
// device need among a million accounts.
const char* kSchemaV3 = R"sql(
CREATE TABLE audit (
  id bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY,
  made_at bigint NOT NULL,
  who bytea NOT NULL,
  what bytea NOT NULL,
  target bytea NOT NULL,
  before_value bytea NOT NULL,
  after_value bytea NOT NULL
);
CREATE INDEX accounts_by_name ON accounts (name, id);
CREATE INDEX accounts_by_device ON accounts (device_id, id);
)sql";

// The console's player page: when the game last talked to the server, and the account's
// recent events; and the index its export needs for an account's promo redemptions.
const char* kSchemaV4 = R"sql(
ALTER TABLE accounts ADD COLUMN last_seen bigint NOT NULL DEFAULT 0;
CREATE TABLE account_events (
  id bigserial PRIMARY KEY,
  account_id integer NOT NULL REFERENCES accounts(id),
  made_at bigint NOT NULL,
  event bytea NOT NULL,
  value bytea NOT NULL
);
CREATE INDEX account_events_by_account ON account_events (account_id, id);
CREATE INDEX promo_redemptions_by_account ON promo_redemptions (account_id);
)sql";

// Verified battles: the seeds given for battles, and the digests of the replays that were
// credited, so that neither counts twice over every process.
const char* kSchemaV5 = R"sql(
CREATE TABLE battle_seeds (
  seed bytea PRIMARY KEY,
  account_id integer NOT NULL,
  expires_at bigint NOT NULL,
  used integer NOT NULL DEFAULT 0
);
CREATE INDEX battle_seeds_by_account ON battle_seeds (account_id, expires_at);
CREATE TABLE replay_digests (
  digest bytea PRIMARY KEY,
  account_id integer NOT NULL,
  seen_at bigint NOT NULL
);
)sql";

// The verified battles' rows are pruned by age and go with their account.
const char* kSchemaV6 = R"sql(
CREATE INDEX battle_seeds_by_expiry ON battle_seeds (expires_at);
CREATE INDEX replay_digests_by_time ON replay_digests (seen_at);
CREATE INDEX replay_digests_by_account ON replay_digests (account_id);
)sql";

// The advisory lock that lets only one process at a time look at and change the schema.
constexpr const char* kMigrationLock = "SELECT pg_advisory_xact_lock(7370517)";

// A parameter list: integers as text, strings as binary bytea.
class Params {
 public:
  Params& text(std::string v) {
    values_.push_back(std::move(v));
    formats_.push_back(0);
    return *this;
  }
  Params& num(int64_t v) { return text(std::to_string(v)); }
  Params& bytes(std::string v) {
    values_.push_back(std::move(v));
    formats_.push_back(1);
    return *this;
  }
  Params& str(const std::u16string& v) { return bytes(toUtf8(v)); }

  int count() const { return static_cast<int>(values_.size()); }
  std::vector<const char*> pointers() const {
    std::vector<const char*> p;
    for (const auto& v : values_) p.push_back(v.data());
    return p;
  }
  std::vector<int> lengths() const {
    std::vector<int> l;
    for (const auto& v : values_) l.push_back(static_cast<int>(v.size()));
    return l;
  }
  const int* formats() const { return formats_.data(); }

 private:
  std::vector<std::string> values_;
  std::vector<int> formats_;
};

// A result that clears itself; ok() when the statement did what it should.
class Result {
 public:
  explicit Result(PGresult* r) : r_(r) {}
  ~Result() { PQclear(r_); }
  Result(const Result&) = delete;
  Result& operator=(const Result&) = delete;
  Result(Result&& o) noexcept : r_(o.r_) { o.r_ = nullptr; }

  const PGresult* get() const { return r_; }
  bool ok() const {
    const auto s = PQresultStatus(r_);
    return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
  }
  std::string state() const {
    const char* s = r_ ? PQresultErrorField(r_, PG_DIAG_SQLSTATE) : nullptr;
    return s ? s : "";
  }
  int rows() const { return PQntuples(r_); }
  // Rows an INSERT, UPDATE or DELETE touched.
  int affected() const { return std::atoi(PQcmdTuples(r_)); }
  int64_t integer(int row, int col) const {
    if (PQgetisnull(r_, row, col)) return 0;
    return std::strtoll(PQgetvalue(r_, row, col), nullptr, 10);
  }
  int32_t int32(int row, int col) const {
    return static_cast<int32_t>(std::clamp<int64_t>(integer(row, col), INT32_MIN, INT32_MAX));
  }
  bool boolean(int row, int col) const { return PQgetvalue(r_, row, col)[0] == 't'; }
  bool null(int row, int col) const { return PQgetisnull(r_, row, col); }
  std::string bytes(int row, int col) const {
    if (PQgetisnull(r_, row, col)) return {};
    size_t n = 0;
    unsigned char* raw = PQunescapeBytea(reinterpret_cast<const unsigned char*>(PQgetvalue(r_, row, col)), &n);
    if (!raw) return {};
    std::string out(reinterpret_cast<const char*>(raw), n);
    PQfreemem(raw);
    return out;
  }

 private:
  PGresult* r_;
};

// Conflicts another transaction caused: running the same transaction again is safe.
bool isConflict(const std::string& state) { return state == "40001" || state == "40P01"; }

// The connection's socket is ready for `events`, or false once the attempt's time is up (the
// connection is then given up: libpq cannot be asked for a result it has not got without
// blocking). Waits in short slices, so that a stop shortens a wait under way.
bool awaitSocket(PgConnection& c, short events) {
  for (;;) {
    auto end = c.deadline;
    if (c.stopBy) end = std::min(end, SteadyClock::time_point(SteadyClock::duration(c.stopBy->load())));
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - SteadyClock::now()).count();
    if (left <= 0) {
      c.timedOut = c.lost = true;
      return false;
    }
    pollfd p{PQsocket(c.conn), events, 0};
    if (p.fd < 0) {
      c.lost = true;
      return false;
    }
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<long long>(left, 100)));
    if (ready > 0) return true;
    if (ready < 0 && errno != EINTR) {
      c.lost = true;
      return false;
    }
  }
}

// Sends what libpq still holds (the connection is non-blocking); false if it could not.
bool flushed(PgConnection& c) {
  for (;;) {
    const int left = PQflush(c.conn);
    if (left == 0) return true;
    if (left < 0 || !awaitSocket(c, POLLIN | POLLOUT)) return false;
    // The server may answer before it has read everything; take that in so it can go on.
    if (!PQconsumeInput(c.conn)) return false;
  }
}

// The next result without blocking past the deadline; null at the end of a statement's
// results, and when the connection was given up (then `lost`, and `timedOut` if it was time).
PGresult* nextResult(PgConnection& c) {
  if (c.timedOut) return nullptr;
  while (PQisBusy(c.conn)) {
    if (!awaitSocket(c, POLLIN)) return nullptr;
    if (!PQconsumeInput(c.conn)) {
      c.lost = true;
      return nullptr;
    }
  }
  return PQgetResult(c.conn);
}

// The last result of what was just sent (a statement gives one; a text of several, the
// last one's).
Result finishSent(PgConnection& c, bool sent) {
  if (!sent || !flushed(c)) {
    if (c.timedOut || PQstatus(c.conn) == CONNECTION_BAD) c.lost = true;
    return Result(nullptr);
  }
  PGresult* last = nullptr;
  while (PGresult* r = nextResult(c)) {
    PQclear(last);
    last = r;
  }
  if (c.timedOut) {
    PQclear(last);
    return Result(nullptr);
  }
  return Result(last);
}

Result run(PgConnection& c, const char* name, const Params& p = Params()) {
  const auto values = p.pointers();
  const auto lengths = p.lengths();
  Result r = finishSent(c, !c.timedOut && PQsendQueryPrepared(c.conn, name, p.count(), values.data(), lengths.data(),
                                                              p.formats(), 0) == 1);
  if (!r.ok()) {
    if (PQstatus(c.conn) == CONNECTION_BAD) c.lost = true;
    c.lastState = r.state();
    // A conflict is retried and counted; only other failures are worth a line.
    if (!c.lost && !isConflict(r.state())) logRefusal(std::string("database: ") + name + ": " + PQerrorMessage(c.conn));
  }
  return r;
}

Result plain(PgConnection& c, const char* sql) {
  Result r = finishSent(c, !c.timedOut && PQsendQuery(c.conn, sql) == 1);
  if (!r.ok() && PQstatus(c.conn) == CONNECTION_BAD) c.lost = true;
  return r;
}

// One statement of a pipeline: a prepared one with its parameters, or a fixed text (BEGIN,
// COMMIT).
struct Queued {
  const char* statement;
  Params params;
  bool prepared = true;
};
Queued fixed(const char* sql) { return Queued{sql, Params(), false}; }

// Up to the sync, skipping every result, so the connection can leave pipeline mode; false if
// the connection broke on the way.
bool drainToSync(PgConnection& c) {
  int idle = 0;
  while (idle < 2 && PQstatus(c.conn) == CONNECTION_OK) {
    PGresult* r = nextResult(c);
    if (c.timedOut) return false;
    if (!r) {
      ++idle;
      continue;
    }
    idle = 0;
    const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
    PQclear(r);
    if (sync) return true;
  }
  return false;
}

// The statements sent together and answered in order (libpq's pipeline mode): one round trip
// for all of them instead of one each. The server runs them one after the other; after a
// failed one it skips the rest (their results are not ok), so a transaction fails whole.
// One result per statement, failed ones where nothing came back.
std::vector<Result> pipelined(PgConnection& c, const std::vector<Queued>& queue) {
  std::vector<Result> results;
  bool sent = PQenterPipelineMode(c.conn) == 1;
  for (size_t i = 0; sent && i < queue.size(); ++i) {
    const Queued& q = queue[i];
    const auto values = q.params.pointers();
    const auto lengths = q.params.lengths();
    sent = q.prepared ? PQsendQueryPrepared(c.conn, q.statement, q.params.count(), values.data(), lengths.data(),
                                            q.params.formats(), 0) == 1
                      : PQsendQueryParams(c.conn, q.statement, 0, nullptr, nullptr, nullptr, nullptr, 0) == 1;
  }
  sent = sent && PQpipelineSync(c.conn) == 1 && flushed(c);
  for (size_t i = 0; sent && i < queue.size(); ++i) {
    PGresult* r = nextResult(c);
    if (!r) break;
    results.emplace_back(r);
    // Each statement's results end with a null one.
    while (PGresult* more = nextResult(c)) PQclear(more);
    if (c.timedOut) break;
  }
  const bool synced = sent && drainToSync(c);
  if (!synced || PQexitPipelineMode(c.conn) != 1 || PQstatus(c.conn) == CONNECTION_BAD) c.lost = true;
  while (results.size() < queue.size()) results.emplace_back(nullptr);
  for (size_t i = 0; i < results.size(); ++i) {
    if (results[i].ok() || PQresultStatus(results[i].get()) == PGRES_PIPELINE_ABORTED) continue;
    c.lastState = results[i].state();
    if (!c.lost && !isConflict(c.lastState))
      logRefusal(std::string("database: ") + queue[i].statement + ": " + PQerrorMessage(c.conn));
    break;
  }
  return results;
}

bool allOk(const std::vector<Result>& results) {
  return std::all_of(results.begin(), results.end(), [](const Result& r) { return r.ok(); });
}

// Connects without blocking past `deadline` (nor the store's stop): a database that accepts
// connections but never answers (a stopped server, a full backlog) must not hold a request.
std::unique_ptr<PgConnection> connect(const std::string& url, SteadyClock::time_point deadline,
                                      const std::atomic<int64_t>* stopBy, std::string& error) {
  // The URL's own settings come after these and win.
  const char* keys[] = {"connect_timeout", "application_name", "dbname", nullptr};
  const char* values[] = {"3", "skarm-server", url.c_str(), nullptr};
  auto c = std::make_unique<PgConnection>();
  c->deadline = deadline;
  c->stopBy = stopBy;
  c->conn = PQconnectStartParams(keys, values, 1);
  auto fail = [&](const std::string& why) {
    std::string message = why;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
    error = "cannot connect to the database: " + withoutPasswords(message, url);
    return nullptr;
  };
  if (!c->conn) return fail("out of memory");
  // As libpq asks: the first poll is for writing.
  PostgresPollingStatusType step = PGRES_POLLING_WRITING;
  while (step != PGRES_POLLING_OK) {
    if (step == PGRES_POLLING_FAILED || PQstatus(c->conn) == CONNECTION_BAD) return fail(PQerrorMessage(c->conn));
    if (!awaitSocket(*c, step == PGRES_POLLING_READING ? POLLIN : POLLOUT))
      return fail(c->timedOut ? std::string("no answer in time") : std::string(PQerrorMessage(c->conn)));
    step = PQconnectPoll(c->conn);
  }
  PQsetNoticeProcessor(
      c->conn, [](void*, const char*) {}, nullptr);
  if (PQsetnonblocking(c->conn, 1) != 0) return fail(PQerrorMessage(c->conn));
  return c;
}

// The server's own time-outs for a statement and for a row lock: a call that waits longer
// fails and is answered "try again" instead of holding a connection (a row held by another
// connection, a long query). Set after the URL's settings, so these hold whatever it says.
bool limitWaits(PgConnection& c, std::string& error) {
  const std::string sql = "SET statement_timeout = " + std::to_string(PostgresAccountStore::kStatementTimeout.count()) +
                          "; SET lock_timeout = " + std::to_string(PostgresAccountStore::kLockTimeout.count()) +
                          "; SET idle_in_transaction_session_timeout = 10000";
  if (plain(c, sql.c_str()).ok()) return true;
  error = std::string("cannot set the time-outs: ") + (c.timedOut ? "no answer" : PQerrorMessage(c.conn));
  return false;
}

bool prepare(PgConnection& c, std::string& error) {
  for (const auto& s : kStatements) {
    Result r = finishSent(c, PQsendPrepare(c.conn, s.name, s.sql, 0, nullptr) == 1);
    if (!r.ok()) {
      error = std::string("cannot prepare ") + s.name + ": " + (c.timedOut ? "no answer" : PQerrorMessage(c.conn));
      return false;
    }
  }
  c.prepared = true;
  return true;
}

// The account's columns in the order of the load statements, from row `row`.
StoredAccount accountFrom(const Result& r, int row) {
  StoredAccount a;
  a.id = r.int32(row, 0);
  a.trophies = r.int32(row, 1);
  a.coins = r.int32(row, 2);
  a.gems = r.int32(row, 3);
  a.name = fromUtf8(r.bytes(row, 4));
  a.icon = fromUtf8(r.bytes(row, 5));
  a.banned = r.boolean(row, 6);
  a.createdAt = r.integer(row, 7);
  a.lastFreeBox = r.integer(row, 8);
  a.lastBigBox = r.integer(row, 9);
  a.lastAdvertUnlock = r.integer(row, 10);
  a.lastTrophyWin = r.integer(row, 11);
  a.device = {r.bytes(row, 12), r.bytes(row, 13), r.bytes(row, 14), r.bytes(row, 15), r.bytes(row, 16)};
  a.developer = r.boolean(row, 17);
  return a;
}

// The joined load: one row per character (or one row with a null key for none).
std::optional<StoredAccount> joinedAccount(const Result& r) {
  if (!r.ok() || r.rows() == 0) return std::nullopt;
  StoredAccount a = accountFrom(r, 0);
  for (int row = 0; row < r.rows(); ++row)
    if (!r.null(row, 18)) a.owned.insert(fromUtf8(r.bytes(row, 18)));
  return a;
}

// The statements that write a changed account under its row lock: the row, then its
// character set.
std::vector<Queued> writeOf(const StoredAccount& a, const std::set<std::u16string>& before) {
  std::vector<Queued> queue;
  Params p;
  p.num(a.id).num(a.trophies).num(a.coins).num(a.gems).str(a.name).str(a.icon).text(a.banned ? "true" : "false");
  p.num(a.lastFreeBox).num(a.lastBigBox).num(a.lastAdvertUnlock).num(a.lastTrophyWin);
  p.text(a.developer ? "true" : "false");
  queue.push_back({"write", std::move(p)});
  for (const auto& key : before)
    if (!a.owned.count(key)) queue.push_back({"drop_character", Params().num(a.id).str(key)});
  for (const auto& key : a.owned)
    if (!before.count(key)) queue.push_back({"add_character", Params().num(a.id).str(key)});
  return queue;
}

bool writeAccount(PgConnection& c, const StoredAccount& a, const std::set<std::u16string>& before) {
  for (const Queued& q : writeOf(a, before))
    if (!run(c, q.statement, q.params).ok()) return false;
  return true;
}

}  // namespace

// Borrows an idle connection, opening one while fewer than the maximum exist.
// Everything waits until `deadline` at most: the pool, the connecting, the statements.
class PostgresAccountStore::Lease {
 public:
  Lease(PostgresAccountStore& store, Deadline deadline) : store_(store) {
    std::unique_lock lock(store_.poolMutex_);
    if (!store_.poolFree_.wait_until(lock, deadline,
                                     [&] { return !store_.idle_.empty() || store_.open_ < store_.maxConnections_; })) {
      timedOut_ = true;
      return;
    }
    if (!store_.idle_.empty()) {
      connection_ = std::move(store_.idle_.back());
      store_.idle_.pop_back();
      connection_->deadline = deadline;
      return;
    }
    ++store_.open_;
    lock.unlock();
    std::string error;
    connection_ = connect(store_.url_, std::min(deadline, SteadyClock::now() + kConnectTimeout), &store_.stopBy_,
                          error);
    if (connection_) connection_->deadline = deadline;
    if (connection_ && (!limitWaits(*connection_, error) || !prepare(*connection_, error))) connection_.reset();
    if (!connection_) {
      timedOut_ = SteadyClock::now() >= deadline || error.find("no answer") != std::string::npos;
      logRefusal("database: " + error);
      release();
    }
  }
  ~Lease() {
    if (!connection_) return;
    // A broken connection is not given back: the next lease opens a fresh one.
    if (connection_->lost || PQstatus(connection_->conn) != CONNECTION_OK) {
      connection_.reset();
      release();
      return;
    }
    std::lock_guard lock(store_.poolMutex_);
    store_.idle_.push_back(std::move(connection_));
    store_.poolFree_.notify_one();
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  PgConnection* get() { return connection_.get(); }
  // No connection, because the database did not answer in time (or the pool stayed full).
  bool timedOut() const { return timedOut_; }

 private:
  void release() {
    std::lock_guard lock(store_.poolMutex_);
    --store_.open_;
    store_.poolFree_.notify_one();
  }
  PostgresAccountStore& store_;
  std::unique_ptr<PgConnection> connection_;
  bool timedOut_ = false;
};

PostgresAccountStore::PostgresAccountStore(std::string url, int connections)
    : url_(std::move(url)), maxConnections_(std::max(1, connections)) {}

PostgresAccountStore::Deadline PostgresAccountStore::deadlineIn(std::chrono::milliseconds within) const {
  const Deadline stop{SteadyClock::duration(stopBy_.load())};
  return std::min(SteadyClock::now() + within, stop);
}

void PostgresAccountStore::stopping() {
  const int64_t by = (SteadyClock::now() + kStopTimeout).time_since_epoch().count();
  int64_t was = stopBy_.load();
  while (by < was && !stopBy_.compare_exchange_weak(was, by)) {
  }
}

PostgresAccountStore::~PostgresAccountStore() = default;

std::unique_ptr<PostgresAccountStore> PostgresAccountStore::open(const std::string& url, int connections,
                                                                 std::string& error) {
  std::unique_ptr<PostgresAccountStore> store(new PostgresAccountStore(url, connections));
  if (!store->migrate(error)) return nullptr;
  PgLoopSettings loop;
  loop.url = url;
  loop.setup = "SELECT set_config('statement_timeout', '" + std::to_string(kStatementTimeout.count()) +
               "', false), set_config('lock_timeout', '" + std::to_string(kLockTimeout.count()) +
               "', false), set_config('idle_in_transaction_session_timeout', '10000', false)";
  for (const auto& s : kStatements)
    if (std::strcmp(s.name, "load_by_token") == 0) loop.read = s.sql;
  loop.parse = [](PGresult* raw) {
    Result r(raw);
    if (!r.ok()) return Lookup<StoredAccount>::unavailable();
    auto account = joinedAccount(r);
    if (!account) return Lookup<StoredAccount>();
    return Lookup<StoredAccount>(std::move(*account));
  };
  loop.connectionsPerLoop = kLoopConnections;
  loop.readsPerConnection = kLoopReadsPerConnection;
  loop.readTimeout = kAttemptTimeout;
  loop.connectTimeout = kConnectTimeout;
  loop.stopBy = &store->stopBy_;
  loop.counters = &store->counters_;
  store->loopReads_ = std::make_unique<PgLoopReads>(std::move(loop));
  return store;
}

bool PostgresAccountStore::migrate(std::string& error) {
  // Other processes may be migrating at the same moment; the start waits for them a while.
  auto c = connect(url_, SteadyClock::now() + kConnectTimeout, &stopBy_, error);
  if (c) c->deadline = SteadyClock::now() + std::chrono::seconds(30);
  if (!c) return false;
  auto fail = [&](const std::string& what) {
    error = "database: " + what + ": " + PQerrorMessage(c->conn);
    while (!error.empty() && error.back() == '\n') error.pop_back();
    return false;
  };
  if (!plain(*c, "BEGIN").ok()) return fail("cannot begin");
  // Several processes may start at once on an empty database; one of them creates it.
  if (!plain(*c, kMigrationLock).ok()) return fail("cannot lock the schema");
  if (!plain(*c, "CREATE TABLE IF NOT EXISTS skarm_schema (version integer NOT NULL)").ok())
    return fail("cannot create the schema table");
  int64_t version = 0;
  {
    Result r = plain(*c, "SELECT max(version) FROM skarm_schema");
    if (!r.ok()) return fail("cannot read the schema version");
    if (r.rows() > 0) version = r.integer(0, 0);
  }
  if (version > kSchemaVersion) {
    error = "database: schema version " + std::to_string(version) + " is newer than this server (" +
            std::to_string(kSchemaVersion) + "); use a newer skarm-server";
    return false;
  }
  // This store's SQL of each step; later versions add theirs here and in schema_steps.h.
  const char* const steps[] = {kSchemaV1, kSchemaV2, kSchemaV3, kSchemaV4, kSchemaV5, kSchemaV6};
  static_assert(std::size(steps) == kSchemaVersion);
  for (int64_t step = std::max<int64_t>(version, 0); step < kSchemaVersion; ++step)
    if (!plain(*c, steps[step]).ok()) return fail(kSchemaStepFailures[step]);
  if (version < kSchemaVersion) {
    const std::string record = "DELETE FROM skarm_schema; INSERT INTO skarm_schema VALUES (" +
                               std::to_string(kSchemaVersion) + ")";
    if (!plain(*c, record.c_str()).ok()) return fail("cannot record the schema version");
  }
  if (!plain(*c, "COMMIT").ok()) return fail("cannot commit the schema");
  return true;
}

// What one attempt of a transaction came to.
enum class Attempt { Done, Again, GiveUp };

namespace {

// Commits; a conflict may be run again, a connection lost during the commit may not: the
// commit may or may not have happened, and running the change again could apply it twice,
// so it is refused and the player asked to try again.
Attempt commit(PgConnection& c, const char* what, StoreCounters& counters) {
  Result r = plain(c, "COMMIT");
  if (r.ok()) {
    ++counters.commits;
    return Attempt::Done;
  }
  if (c.lost || PQstatus(c.conn) == CONNECTION_BAD) {
    c.lost = true;
    logRefusal(std::string("database: connection lost while committing ") + what + "; not retried");
    return Attempt::GiveUp;
  }
  if (isConflict(r.state())) return Attempt::Again;
  logRefusal(std::string("database: commit of ") + what + " failed: " + PQerrorMessage(c.conn));
  return Attempt::GiveUp;
}

// A failed body: a conflict or a lost connection never committed anything, so running the
// whole transaction again is safe; any other failure would only fail again. A connection
// lost after the body sent its COMMIT is as one lost during commit(): not run again.
Attempt afterFailure(PgConnection& c, const char* what, bool inTransaction) {
  // A database that did not answer in time is not asked again: the request is answered "try
  // again" now, and the player's own retry comes later.
  if (c.timedOut) {
    logRefusal(std::string("database: no answer in time for ") + what +
               (c.committing ? "; its commit is not known" : ""));
    return Attempt::GiveUp;
  }
  if (c.lost || PQstatus(c.conn) == CONNECTION_BAD) {
    c.lost = true;
    if (!c.committing) return Attempt::Again;
    logRefusal(std::string("database: connection lost while committing ") + what + "; not retried");
    return Attempt::GiveUp;
  }
  if (inTransaction) plain(c, "ROLLBACK");
  return isConflict(c.lastState) ? Attempt::Again : Attempt::GiveUp;
}

}  // namespace

namespace {

// Ends the transaction the way its body's step asks; Done also for a rollback it asked for.
Attempt endAttempt(PgConnection& c, PostgresAccountStore::Step step, PostgresAccountStore::Framing framing,
                   const char* what, StoreCounters& counters) {
  using Step = PostgresAccountStore::Step;
  const bool oneStatement = framing == PostgresAccountStore::Framing::OneStatement;
  if (step == Step::Rollback) {
    if (!oneStatement) {
      plain(c, "ROLLBACK");
      ++counters.rollbacks;
    }
    return Attempt::Done;
  }
  if (step == Step::Commit && framing == PostgresAccountStore::Framing::ByBody) {
    ++counters.commits;
    return Attempt::Done;
  }
  if (step == Step::Commit) return commit(c, what, counters);
  ++counters.rollbacks;
  return afterFailure(c, what, !oneStatement);
}

}  // namespace

bool PostgresAccountStore::transact(const char* what, const Body& body, Framing framing) {
  for (int attempt = 1; attempt <= kAttempts; ++attempt) {
    if (attempt > 1) {
      ++counters_.retries;
      // A little more each time, so that processes which collided do not collide again.
      std::this_thread::sleep_for(std::chrono::milliseconds(5 * attempt * attempt));
    }
    const Deadline deadline = deadlineIn(kAttemptTimeout);
    if (deadline <= SteadyClock::now()) break;  // stopping, and its time is up
    Lease lease(*this, deadline);
    PgConnection* c = lease.get();
    // No connection now: the database may be back in a moment, unless it just let the
    // attempt's whole time pass.
    if (!c && lease.timedOut()) break;
    if (!c) continue;
    c->lost = false;
    c->timedOut = false;
    c->committing = false;
    c->lastState.clear();
    // A single statement is a transaction of its own; a read needs no BEGIN around it.
    if (framing == Framing::Transaction && !plain(*c, "BEGIN").ok()) {
      if (c->timedOut) break;
      continue;
    }
    const Attempt outcome = endAttempt(*c, body(*c), framing, what, counters_);
    if (outcome == Attempt::Done) return true;
    if (outcome == Attempt::GiveUp) break;
  }
  ++counters_.errors;
  logRefusal(std::string("database: gave up on ") + what);
  return false;
}

bool PostgresAccountStore::ping() {
  Lease lease(*this, deadlineIn(kPingTimeout));
  return lease.get() && run(*lease.get(), "ping").ok();
}

std::optional<int32_t> PostgresAccountStore::createAccount(const std::string& tokenHash, const StoredAccount& a) {
  int32_t created = 0;
  const bool ok = transact("a new account", [&](PgConnection& c) {
    Params p;
    p.text(tokenHash).num(a.trophies).num(a.coins).num(a.gems).str(a.name).str(a.icon).num(a.createdAt);
    p.bytes(a.device.deviceId).bytes(a.device.systemLanguage).bytes(a.device.createdVersion);
    p.bytes(a.device.deviceModel).bytes(a.device.osVersion);
    Result r = run(c, "create", p);
    if (!r.ok() || r.rows() != 1) return Step::Failed;
    StoredAccount stored = a;
    stored.id = r.int32(0, 0);
    if (stored.id <= 0 || !writeAccount(c, stored, {})) return Step::Failed;
    created = stored.id;
    return Step::Commit;
  });
  if (!ok || created == 0) return std::nullopt;
  return created;
}

Lookup<int32_t> PostgresAccountStore::findIdByTokenHash(const std::string& tokenHash) {
  std::optional<int32_t> id;
  const bool answered = transact(
      "a token lookup",
      [&](PgConnection& c) {
        Result r = run(c, "find_id", Params().text(tokenHash));
        if (!r.ok()) return Step::Failed;
        if (r.rows() == 1) id = r.int32(0, 0);
        return Step::Rollback;
      },
      Framing::OneStatement);
  if (!answered) return Lookup<int32_t>::unavailable();
  if (!id) return {};
  return *id;
}

std::optional<StoredAccount> PostgresAccountStore::loadAccount(int32_t id) {
  std::optional<StoredAccount> account;
  transact(
      "an account read",
      [&](PgConnection& c) {
        Result r = run(c, "load_by_id", Params().num(id));
        if (!r.ok()) return Step::Failed;
        account = joinedAccount(r);
        return Step::Rollback;
      },
      Framing::OneStatement);
  return account;
}

Lookup<StoredAccount> PostgresAccountStore::loadAccountByTokenHash(const std::string& tokenHash) {
  std::optional<StoredAccount> account;
  const bool answered = transact(
      "a login",
      [&](PgConnection& c) {
        Result r = run(c, "load_by_token", Params().text(tokenHash));
        if (!r.ok()) return Step::Failed;
        account = joinedAccount(r);
        return Step::Rollback;
      },
      Framing::OneStatement);
  if (!answered) return Lookup<StoredAccount>::unavailable();
  if (!account) return {};
  return std::move(*account);
}

bool PostgresAccountStore::loadAccountByTokenHashLater(const std::string& tokenHash, boost::asio::io_context& loop,
                                                       LaterLookup&& done) {
  return loopReads_ && loopReads_->start(loop, tokenHash, std::move(done));
}

bool PostgresAccountStore::updateAccount(int32_t id, const std::function<bool(StoredAccount&)>& decide) {
  return change(id, nullptr, decide);
}

bool PostgresAccountStore::updateAccountFor(int32_t id, const AccountEvent& event,
                                            const std::function<bool(StoredAccount&)>& decide) {
  return change(id, &event, decide);
}

bool PostgresAccountStore::change(int32_t id, const AccountEvent* event,
                                  const std::function<bool(StoredAccount&)>& change) {
  bool found = false;
  // Two round trips: the lock and the characters come with the BEGIN, and the writes with
  // the COMMIT. The characters' statement still starts only once the lock is granted, since
  // the server runs a pipeline's statements one after the other. Decided under the lock
  // only: a read of the committed state first would cost every change a round trip more to
  // spare a refusal its moment of the row lock.
  const bool ok = transact(
      "an account change",
      [&](PgConnection& c) {
        const auto opened = pipelined(
            c, {fixed("BEGIN"), {"lock_account", Params().num(id)}, {"characters", Params().num(id)}});
        if (!allOk(opened)) return Step::Failed;
        found = opened[1].rows() == 1;
        if (!found) return Step::Rollback;
        StoredAccount account = accountFrom(opened[1], 0);
        for (int row = 0; row < opened[2].rows(); ++row) account.owned.insert(fromUtf8(opened[2].bytes(row, 0)));
        const std::set<std::u16string> before = account.owned;
        if (!change(account)) return Step::Rollback;  // nothing to write after all
        account.id = id;
        std::vector<Queued> writes = writeOf(account, before);
        if (event) {
          writes.push_back({"add_event", Params().num(id).num(event->at).bytes(event->name).bytes(event->value)});
          writes.push_back({"trim_events", Params().num(id).num(kRecentEvents)});
        }
        writes.push_back(fixed("COMMIT"));
        c.committing = true;
        return allOk(pipelined(c, writes)) ? Step::Commit : Step::Failed;
      },
      Framing::ByBody);
  return ok && found;
}

PromoOutcome PostgresAccountStore::redeemPromo(int32_t id, const std::string& code, int64_t now, int32_t& coins) {
  PromoOutcome outcome = PromoOutcome::Unavailable;
  int32_t grant = 0;
  const bool ok = transact("a promo redemption", [&](PgConnection& c) {
    outcome = PromoOutcome::Unavailable;
    // The account's lock first, as every change takes it, so that two transactions never
    // wait for each other's locks in the opposite order.
    Result account = run(c, "lock_account", Params().num(id));
    if (!account.ok()) return Step::Failed;
    if (account.rows() != 1) return (outcome = PromoOutcome::NoAccount), Step::Rollback;
    if (account.boolean(0, 6)) return (outcome = PromoOutcome::Banned), Step::Rollback;
    Result promo = run(c, "promo", Params().bytes(code));
    if (!promo.ok()) return Step::Failed;
    if (promo.rows() != 1) return (outcome = PromoOutcome::Unknown), Step::Rollback;
    const PromoCode read{code, promo.int32(0, 0), promo.int32(0, 1), promo.integer(0, 2), promo.int32(0, 3)};
    if (auto refused = promoRefusal(read, now)) return (outcome = *refused), Step::Rollback;
    // The use is counted only while the limit allows it, so two redemptions at once cannot
    // both take the last one.
    Result use = run(c, "count_use", Params().bytes(code));
    if (!use.ok()) return Step::Failed;
    if (use.rows() != 1) return (outcome = PromoOutcome::UsedUp), Step::Rollback;
    grant = use.int32(0, 0);
    // The redemption's key is (code, account): a second one inserts nothing, and the
    // rollback takes the counted use back.
    Result redeemed = run(c, "redeem", Params().bytes(code).num(id).num(now));
    if (!redeemed.ok()) return Step::Failed;
    if (redeemed.affected() != 1) return (outcome = PromoOutcome::AlreadyRedeemed), Step::Rollback;
    if (!run(c, "credit", Params().num(id).num(grant)).ok()) return Step::Failed;
    outcome = PromoOutcome::Granted;
    return Step::Commit;
  });
  if (!ok) return PromoOutcome::Unavailable;
  if (outcome == PromoOutcome::Granted) coins = grant;
  return outcome;
}

bool PostgresAccountStore::putPromo(const PromoCode& promo) {
  return transact("a promo code", [&](PgConnection& c) {
    Params p;
    p.bytes(promo.code).num(promo.coins).num(promo.maxUses).num(promo.expiresAt);
    return run(c, "put_promo", p).ok() ? Step::Commit : Step::Failed;
  });
}

bool PostgresAccountStore::putBattleSeed(int32_t id, const std::string& seed, int64_t expiresAt, int64_t now) {
  return transact("a battle seed", [&](PgConnection& c) {
    if (!run(c, "drop_old_seeds", Params().num(id).num(now)).ok()) return Step::Failed;
    if (!run(c, "put_seed", Params().bytes(seed).num(id).num(expiresAt)).ok()) return Step::Failed;
    if (!run(c, "prune_seeds", Params().num(now - kSeedKeptAfterExpirySeconds).num(kKeptRowsPrunedAtOnce)).ok())
      return Step::Failed;
    return run(c, "prune_digests", Params().num(now - kReplayDigestKeptSeconds).num(kKeptRowsPrunedAtOnce)).ok()
               ? Step::Commit
               : Step::Failed;
  });
}

BattleClaim PostgresAccountStore::claimBattle(int32_t id, const std::string& seed, const std::string& replayDigest,
                                              int64_t now) {
  BattleClaim outcome = BattleClaim::Unavailable;
  const bool ok = transact("a verified battle", [&](PgConnection& c) {
    outcome = BattleClaim::Unavailable;
    Result seen = run(c, "digest_seen", Params().bytes(replayDigest));
    if (!seen.ok()) return Step::Failed;
    if (seen.rows() > 0) return (outcome = BattleClaim::RepeatedReplay), Step::Rollback;
    Result given = run(c, "lock_seed", Params().bytes(seed).num(id));
    if (!given.ok()) return Step::Failed;
    if (given.rows() == 0) return (outcome = BattleClaim::UnknownSeed), Step::Rollback;
    if (given.int32(0, 0) != 0) return (outcome = BattleClaim::UsedSeed), Step::Rollback;
    if (given.integer(0, 1) <= now) return (outcome = BattleClaim::ExpiredSeed), Step::Rollback;
    // Another process may have kept the same digest since the look above: it waits for that
    // one's commit and then inserts nothing.
    Result kept = run(c, "keep_digest", Params().bytes(replayDigest).num(id).num(now));
    if (!kept.ok()) return Step::Failed;
    if (kept.affected() != 1) return (outcome = BattleClaim::RepeatedReplay), Step::Rollback;
    if (!run(c, "use_seed", Params().bytes(seed)).ok()) return Step::Failed;
    outcome = BattleClaim::Claimed;
    return Step::Commit;
  });
  return ok ? outcome : BattleClaim::Unavailable;
}

std::optional<PromoCode> PostgresAccountStore::findPromo(const std::string& code) {
  std::optional<PromoCode> found;
  transact(
      "a promo lookup",
      [&](PgConnection& c) {
        Result r = run(c, "promo", Params().bytes(code));
        if (!r.ok()) return Step::Failed;
        if (r.rows() == 1) found = PromoCode{code, r.int32(0, 0), r.int32(0, 1), r.integer(0, 2), r.int32(0, 3)};
        return Step::Rollback;
      },
      Framing::OneStatement);
  return found;
}

namespace {

std::vector<AccountSummary> summariesOf(const Result& r) {
  std::vector<AccountSummary> out;
  out.reserve(static_cast<size_t>(r.rows()));
  for (int row = 0; row < r.rows(); ++row)
    out.push_back({r.int32(row, 0), fromUtf8(r.bytes(row, 1)), r.int32(row, 2), r.boolean(row, 3), r.bytes(row, 4),
                   r.integer(row, 5)});
  return out;
}

}  // namespace

std::optional<std::vector<AccountSummary>> PostgresAccountStore::searchAccounts(const AccountQuery& q) {
  std::optional<std::vector<AccountSummary>> found;
  transact(
      "an account search",
      [&](PgConnection& c) {
        std::optional<Result> r;
        if (q.by == AccountQuery::By::Ids) {
          std::string ids = "{";
          for (int32_t id : q.ids) ids += (ids.size() > 1 ? "," : "") + std::to_string(id);
          r.emplace(run(c, "search_ids", Params().text(ids + "}").num(q.limit).num(q.offset)));
        } else if (q.by == AccountQuery::By::DeviceId) {
          r.emplace(run(c, "search_device", Params().bytes(q.text).num(q.limit).num(q.offset)));
        } else if (const std::string upper = prefixUpperBound(q.text); upper.empty()) {
          r.emplace(run(c, "search_name_open", Params().bytes(q.text).num(q.limit).num(q.offset)));
        } else {
          r.emplace(run(c, "search_name", Params().bytes(q.text).bytes(upper).num(q.limit).num(q.offset)));
        }
        if (!r->ok()) return Step::Failed;
        found = summariesOf(*r);
        return Step::Rollback;
      },
      Framing::OneStatement);
  return found;
}

bool PostgresAccountStore::recordLastSeen(const std::vector<std::pair<int32_t, int64_t>>& seen) {
  if (seen.empty()) return true;
  std::string ids = "{", times = "{";
  for (const auto& [id, at] : seen) {
    ids += (ids.size() > 1 ? "," : "") + std::to_string(id);
    times += (times.size() > 1 ? "," : "") + std::to_string(at);
  }
  return transact(
      "the last sightings",
      [&](PgConnection& c) {
        return run(c, "last_seen", Params().text(ids + "}").text(times + "}")).ok() ? Step::Commit : Step::Failed;
      },
      Framing::OneStatement);
}

std::optional<AccountActivity> PostgresAccountStore::activityOf(int32_t id, int events) {
  std::optional<AccountActivity> found;
  transact(
      "a player's activity",
      [&](PgConnection& c) {
        Result seen = run(c, "activity_seen", Params().num(id));
        Result recent = run(c, "activity_events", Params().num(id).num(events));
        Result redeemed = run(c, "activity_redemptions", Params().num(id));
        if (!seen.ok() || !recent.ok() || !redeemed.ok()) return Step::Failed;
        AccountActivity a;
        if (seen.rows() == 1) a.lastSeen = seen.integer(0, 0);
        for (int row = 0; row < recent.rows(); ++row)
          a.events.push_back({recent.integer(row, 0), recent.bytes(row, 1), recent.bytes(row, 2)});
        for (int row = 0; row < redeemed.rows(); ++row)
          a.redemptions.push_back({redeemed.bytes(row, 0), redeemed.integer(row, 1)});
        found = std::move(a);
        return Step::Rollback;
      },
      Framing::OneStatement);
  return found;
}

bool PostgresAccountStore::deleteAccount(int32_t id) {
  return transact("an account deletion", [&](PgConnection& c) {
    for (const char* statement : {"delete_characters", "delete_redemptions", "delete_events", "delete_seeds",
                                  "delete_digests", "delete_account"})
      if (!run(c, statement, Params().num(id)).ok()) return Step::Failed;
    return Step::Commit;
  });
}

std::optional<std::vector<PromoCode>> PostgresAccountStore::listPromos() {
  std::optional<std::vector<PromoCode>> promos;
  transact(
      "a promo list",
      [&](PgConnection& c) {
        Result r = run(c, "list_promos");
        if (!r.ok()) return Step::Failed;
        promos.emplace();
        for (int row = 0; row < r.rows(); ++row)
          promos->push_back({r.bytes(row, 0), r.int32(row, 1), r.int32(row, 2), r.integer(row, 3), r.int32(row, 4)});
        return Step::Rollback;
      },
      Framing::OneStatement);
  return promos;
}

bool PostgresAccountStore::appendAudit(const AuditEntry& e) {
  return transact("an audit entry", [&](PgConnection& c) {
    Params p;
    p.num(e.at).bytes(e.who).bytes(e.action).bytes(e.target).bytes(e.before).bytes(e.after);
    return run(c, "append_audit", p).ok() ? Step::Commit : Step::Failed;
  });
}

std::optional<std::vector<AuditEntry>> PostgresAccountStore::listAudit(const std::string& text, int64_t beforeId,
                                                                       int limit) {
  std::optional<std::vector<AuditEntry>> entries;
  transact(
      "an audit read",
      [&](PgConnection& c) {
        Result r = run(c, "list_audit", Params().num(beforeId).bytes(text).num(limit));
        if (!r.ok()) return Step::Failed;
        entries.emplace();
        entries->reserve(static_cast<size_t>(r.rows()));
        for (int row = 0; row < r.rows(); ++row)
          entries->push_back({r.integer(row, 0), r.integer(row, 1), r.bytes(row, 2), r.bytes(row, 3), r.bytes(row, 4),
                              r.bytes(row, 5), r.bytes(row, 6)});
        return Step::Rollback;
      },
      Framing::OneStatement);
  return entries;
}

}  // namespace skarm::server
