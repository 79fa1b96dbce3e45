// Where accounts live. The handlers see only this interface, so another database (for a
// deployment with several server instances) is a new implementation, not a new handler.
//
// Every change of an account goes through updateAccount or redeemPromo, each one
// transaction: an implementation must make the read, the decision and the write atomic
// with respect to every other change of the same account, also across server processes
// (SQLite: one writer at a time; PostgreSQL: the account's row locked for the change).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/protocol.h"

namespace boost::asio {
class io_context;
}

namespace skarm::server {

struct DeviceFields {
  std::string deviceId, systemLanguage, createdVersion, deviceModel, osVersion;  // UTF-8
};

struct StoredAccount {
  int32_t id = 0;
  int32_t trophies = 0;
  int32_t coins = 0;
  int32_t gems = 0;
  std::u16string name;
  std::u16string icon;
  std::set<std::u16string> owned;  // flag keys
  bool banned = false;
  bool developer = false;  // the operator's mark: may take a name of the settings' DeveloperNames
  int64_t createdAt = 0;
  int64_t lastFreeBox = 0;  // Unix seconds of the last opening; 0 = never
  int64_t lastBigBox = 0;
  int64_t lastAdvertUnlock = 0;
  int64_t lastTrophyWin = 0;
  DeviceFields device;
};

struct PromoCode {
  std::string code;  // UTF-8, compared exactly
  int32_t coins = 0;
  int32_t maxUses = 0;    // 0 = no limit
  int64_t expiresAt = 0;  // first second it no longer works; 0 = never
  int32_t used = 0;
};

// A report of the game that changed its account, as the account's recent events keep it.
struct AccountEvent {
  int64_t at = 0;           // Unix seconds
  std::string name, value;  // UTF-8, as the game sent them (deciphered)
};

// A promo code the account redeemed.
struct Redemption {
  std::string code;  // UTF-8
  int64_t at = 0;    // Unix seconds
};

// What the operator's page of a player shows besides the account itself.
struct AccountActivity {
  int64_t lastSeen = 0;              // Unix seconds of the last login or report; 0 = not since it was kept
  std::vector<AccountEvent> events;  // the newest first
  std::vector<Redemption> redemptions;
};

// One line of an account list, as the operator's search shows it.
struct AccountSummary {
  int32_t id = 0;
  std::u16string name;
  int32_t trophies = 0;
  bool banned = false;
  std::string deviceId;  // UTF-8
  int64_t createdAt = 0;
};

// What the operator looks for: the accounts with these ids, those whose name starts with
// `text` (code units compared exactly, in name order), or those of the device `text`.
struct AccountQuery {
  enum class By { Ids, NamePrefix, DeviceId } by = By::Ids;
  std::vector<int32_t> ids;
  std::string text;  // UTF-8
  int offset = 0;
  int limit = 20;
};

// One change an operator made, from the console or the command line. `before` and `after`
// are JSON texts of what changed.
struct AuditEntry {
  int64_t id = 0;  // assigned by the store, growing
  int64_t at = 0;  // Unix seconds
  std::string who, action, target, before, after;
};

// What a read by token found: the value, no such token, or no answer at all (the database is
// down, locked or broken). The last is not "no such account": a player is never told that
// their token is unknown because the database was away for a moment.
template <class T>
class Lookup {
 public:
  Lookup() = default;  // no such token
  // Implicit, so that a store returns what it found as it would an optional.
  Lookup(T value) : value_(std::move(value)) {}
  static Lookup unavailable() {
    Lookup l;
    l.unavailable_ = true;
    return l;
  }
  bool found() const { return value_.has_value(); }
  explicit operator bool() const { return found(); }
  bool isUnavailable() const { return unavailable_; }
  const T& operator*() const { return *value_; }
  T& operator*() { return *value_; }
  const T* operator->() const { return &*value_; }
  T* operator->() { return &*value_; }
  friend bool operator==(const Lookup& l, const T& v) { return l.value_ == v; }

 private:
  std::optional<T> value_;
  bool unavailable_ = false;
};

// Unavailable: the store could not answer (database gone, retries used up); nothing changed.
enum class PromoOutcome { Granted, Unknown, Expired, UsedUp, AlreadyRedeemed, NoAccount, Banned, Unavailable };

// What a battle report's claim on its seed and its replay came to (see claimBattle).
enum class BattleClaim { Claimed, RepeatedReplay, UnknownSeed, UsedSeed, ExpiredSeed, Unavailable };

// How long the verified battles' rows are kept. A seed is good for protocol::BattleSeedSeconds
// and used once; its row stays an hour past its end, so that a late claim is told it expired. A
// replay's digest outlives its seed's row (it is kept from the claim, which came before the
// seed's end, for the seed's whole life and that hour); after that the seed is gone and
// refuses any copy of the replay by itself. Each new seed takes at most a batch of the old
// rows of each table away, so no transaction holds the lock long and the rows never pile up.
inline constexpr int64_t kSeedKeptAfterExpirySeconds = 3600;
inline constexpr int64_t kReplayDigestKeptSeconds = protocol::BattleSeedSeconds + kSeedKeptAfterExpirySeconds;
inline constexpr int kKeptRowsPrunedAtOnce = 64;

// What a store did since it opened, for the operator's metrics.
struct StoreCounters {
  std::atomic<uint64_t> commits{0};    // transactions that changed something and were committed
  std::atomic<uint64_t> rollbacks{0};  // transactions given up (an error, or a change that was refused)
  std::atomic<uint64_t> retries{0};    // transactions run again after a conflict or a lost connection
  std::atomic<uint64_t> errors{0};     // calls answered with a failure
};

// The least text greater than every text that starts with `prefix` (bytes compared), for a
// prefix search an index can answer; empty when there is none (the prefix is empty or all 0xFF).
inline std::string prefixUpperBound(std::string prefix) {
  while (!prefix.empty() && static_cast<unsigned char>(prefix.back()) == 0xFF) prefix.pop_back();
  if (!prefix.empty()) prefix.back() = static_cast<char>(static_cast<unsigned char>(prefix.back()) + 1);
  return prefix;
}

class AccountStore {
 public:
  virtual ~AccountStore() = default;

  // A new account holding `start` (its id is assigned); nullopt if it could not be stored.
  virtual std::optional<int32_t> createAccount(const std::string& tokenHash, const StoredAccount& start) = 0;

  virtual Lookup<int32_t> findIdByTokenHash(const std::string& tokenHash) = 0;
  virtual std::optional<StoredAccount> loadAccount(int32_t id) = 0;
  // The account a token names, read in one go (what every login does).
  virtual Lookup<StoredAccount> loadAccountByTokenHash(const std::string& tokenHash) = 0;
  // The same read, only if the store can make it at once without waiting for anything (a
  // lock, a connection, a database's answer); nullopt when it would have to wait, and the
  // caller then reads the waiting way on a thread that may. An event loop's thread asks this.
  virtual std::optional<Lookup<StoredAccount>> loadAccountByTokenHashAtOnce(const std::string&) { return std::nullopt; }
  // The same read started on an event loop's thread without waiting there: true, and `done`
  // is called once later on `loop`'s thread with what was read, or with nullopt when the
  // read went wrong in a way the waiting read may still mend (a lost connection); false
  // when it cannot start now (no connection of the loop's free), and `done` is never called.
  using LaterLookup = std::function<void(std::optional<Lookup<StoredAccount>>)>;
  virtual bool loadAccountByTokenHashLater(const std::string&, boost::asio::io_context&, LaterLookup&&) {
    return false;
  }

  // Loads the account, lets `change` decide, and writes it back in the same transaction
  // if `change` returns true. False if there is no such account or the store failed.
  // `change` may run more than once (on SQLite first on the last committed state, so that a
  // refusal needs no write lock; again after a conflict), so it decides from the account
  // alone and whatever it reports is what its last run set.
  virtual bool updateAccount(int32_t id, const std::function<bool(StoredAccount&)>& change) = 0;
  // The same for a report of the game: a change that is written keeps `event` among the
  // account's recent events (the last kRecentEvents) in the same transaction.
  virtual bool updateAccountFor(int32_t id, const AccountEvent& event,
                                const std::function<bool(StoredAccount&)>& change) = 0;
  static constexpr int kRecentEvents = 50;
  // The id a token names, only if the store can read it at once (as
  // loadAccountByTokenHashAtOnce); nullopt when it would have to wait.
  virtual std::optional<Lookup<int32_t>> findIdByTokenHashAtOnce(const std::string&) { return std::nullopt; }
  // Whether updateAccountForLater takes changes without a thread that waits for them.
  virtual bool changesLater() const { return false; }
  // updateAccountFor started from an event loop's thread, which it never holds up: `done` is
  // called once with what updateAccountFor would have returned, once that is known (after
  // the commit), from whatever thread knows it, and must only hand the outcome on. Only
  // where changesLater(); elsewhere it waits as updateAccountFor does.
  using LaterChange = std::function<void(bool)>;
  virtual void updateAccountForLater(int32_t id, const AccountEvent& event, std::function<bool(StoredAccount&)> change,
                                     LaterChange done) {
    const auto decide = std::move(change);
    const auto tell = std::move(done);
    tell(updateAccountFor(id, event, decide));
  }
  // Moves each account's last sighting forward to its time (never back), in one transaction.
  virtual bool recordLastSeen(const std::vector<std::pair<int32_t, int64_t>>& seen) = 0;

  // Checks the account and the code, records the redemption and credits the coins in one
  // transaction.
  virtual PromoOutcome redeemPromo(int32_t id, const std::string& code, int64_t now, int32_t& coins) = 0;

  // Adds the code or replaces its coins, uses and expiry (its redemptions stay).
  virtual bool putPromo(const PromoCode& promo) = 0;
  virtual std::optional<PromoCode> findPromo(const std::string& code) = 0;

  // A seed given to the account for one battle, good until `expiresAt` (Unix seconds); the
  // account's seeds expired at `now` go, and a batch of every account's rows past their
  // keeping (kSeedKeptAfterExpirySeconds, kReplayDigestKeptSeconds).
  virtual bool putBattleSeed(int32_t id, const std::string& seed, int64_t expiresAt, int64_t now) = 0;
  // In one transaction: the seed given to this account is used up and the replay's digest
  // kept; neither when the digest is kept already, or the seed is not this account's, is
  // used or has expired at `now`. Kept in the database, so every server process agrees.
  virtual BattleClaim claimBattle(int32_t id, const std::string& seed, const std::string& replayDigest,
                                  int64_t now) = 0;

  // The operator's side; each is nullopt (or false) when the store could not answer.
  virtual std::optional<std::vector<AccountSummary>> searchAccounts(const AccountQuery& query) = 0;
  // The account's last sighting, its recent events (at most `events`) and every promo code it
  // redeemed; nullopt when the store could not answer.
  virtual std::optional<AccountActivity> activityOf(int32_t id, int events) = 0;
  // Takes the account, its characters, its events, its promo redemptions, its battle seeds and
  // its replays' digests away (the uses it counted stay).
  virtual bool deleteAccount(int32_t id) = 0;
  virtual std::optional<std::vector<PromoCode>> listPromos() = 0;
  virtual bool appendAudit(const AuditEntry& entry) = 0;
  // The newest entries first, older than `beforeId` (0: from the newest), whose who, action
  // or target holds `text` (empty: all).
  virtual std::optional<std::vector<AuditEntry>> listAudit(const std::string& text, int64_t beforeId, int limit) = 0;

  // True when the database answers a trivial query now (the health check).
  virtual bool ping() = 0;
  // The server is stopping: calls under way and to come give up on a database that does not
  // answer within a second, so that the stop does not wait for it.
  virtual void stopping() {}
  const StoreCounters& counters() const { return counters_; }

 protected:
  StoreCounters counters_;
};

}  // namespace skarm::server
