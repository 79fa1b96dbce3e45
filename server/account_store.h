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

// What a store did since it opened, for the operator's metrics.
struct StoreCounters {
  std::atomic<uint64_t> commits{0};    // transactions that changed something and were committed
  std::atomic<uint64_t> rollbacks{0};  // transactions given up (an error, or a change that was refused)
  std::atomic<uint64_t> retries{0};    // transactions run again after a conflict or a lost connection
  std::atomic<uint64_t> errors{0};     // calls answered with a failure
};

class AccountStore {
 public:
  virtual ~AccountStore() = default;

  // A new account holding `start` (its id is assigned); nullopt if it could not be stored.
  virtual std::optional<int32_t> createAccount(const std::string& tokenHash, const StoredAccount& start) = 0;

  virtual Lookup<int32_t> findIdByTokenHash(const std::string& tokenHash) = 0;
  virtual std::optional<StoredAccount> loadAccount(int32_t id) = 0;
  // The account a token names, read in one go (what every login does).
  virtual Lookup<StoredAccount> loadAccountByTokenHash(const std::string& tokenHash) = 0;

  // Loads the account, lets `change` decide, and writes it back in the same transaction
  // if `change` returns true. False if there is no such account or the store failed.
  // `change` may run more than once (first on the last committed state, so that a refusal
  // needs no write lock; again after a conflict), so it decides from the account alone and
  // whatever it reports is what its last run set.
  virtual bool updateAccount(int32_t id, const std::function<bool(StoredAccount&)>& change) = 0;

  // Checks the account and the code, records the redemption and credits the coins in one
  // transaction.
  virtual PromoOutcome redeemPromo(int32_t id, const std::string& code, int64_t now, int32_t& coins) = 0;

  // Adds the code or replaces its coins, uses and expiry (its redemptions stay).
  virtual bool putPromo(const PromoCode& promo) = 0;
  virtual std::optional<PromoCode> findPromo(const std::string& code) = 0;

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
