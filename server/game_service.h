// The game server's answers, one function per endpoint, independent of the HTTP library.
// Every refusal is logged with the account's ID or the client address, never a token.
#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "core/records.h"
#include "core/replay_file.h"
#include "core/settings.h"
#include "core/utils_my.h"
#include "server/account_store.h"
#include "server/clock.h"
#include "server/form.h"
#include "server/last_seen.h"
#include "server/metrics.h"
#include "server/policy.h"
#include "server/rate_limiter.h"
#include "server/reply.h"
#include "server/verify/verifier_pool.h"

namespace skarm::server {

// What "/login" answers for a token the server does not know. Deliberately neither "ban."
// nor a record: the game then treats it as no connection and keeps its token.
inline constexpr std::string_view kUnknownTokenReply = "unknown.";
// What a request gets (with 503) when the database did not answer: the game treats it as no
// connection too, keeps its token and tries again later.
inline constexpr std::string_view kTryLaterReply = "try later.";

class GameService {
 public:
  GameService(AccountStore& store, const Policy& policy, const Settings& settings, const Clock& clock);

  Reply create(const Form& form, const std::string& client);
  Reply login(const Form& form, const std::string& client);
  // The login, if the store can read the account without waiting; nullopt otherwise.
  std::optional<Reply> loginAtOnce(const Form& form, const std::string& client);
  // The login read on the I/O thread's own loop, when the store can start one there; `answer`
  // as HttpStartHandler's.
  bool loginLater(const Form& form, const std::string& client, boost::asio::io_context& loop,
                  std::function<void(std::optional<Reply>)> answer);
  Reply event(const Form& form, const std::string& client);
  Reply promo(const Form& form, const std::string& client);
  // "/event" as the HTTP front runs it: at once, but under enforce an "add_trophies" report
  // is answered once its replay's re-run has come back (on a thread of the verifier pool).
  void eventLater(const Form& form, const std::string& client, const std::function<void(Reply)>& answer);
  // "/event" started on the I/O thread that read it, when the store takes the report's change
  // without a thread that waits (a report that is only written: a name, an icon, trophies
  // unchecked, an advert's prize), and its account is read there at once; `answer` as
  // HttpStartHandler's. False before anything was counted or changed, and the request then
  // goes to eventLater on the pool.
  bool eventOnLoop(const Form& form, const std::string& client, boost::asio::io_context& loop,
                   std::function<void(std::optional<Reply>)> answer);
  // Waits until every change eventOnLoop started has been handed back to its loop: the loops
  // must outlive what the store will still tell them.
  void awaitLaterChanges();
  // A seed for this account's next battle.
  Reply battleSeed(const Form& form, const std::string& client);
  Reply slotName(int slot) const;  // slot 1 to 3
  Reply slotCost(int slot) const;
  Reply bigBoxCost(bool gems) const;  // the paid big box's price in coins, or in gems

  // Puts the policy's promo codes into the store; false (and a log line) if it failed.
  bool seedPromos();

  // How battle reports are checked against their replays; `pool` runs the re-runs (needed
  // unless `mode` is off). `acceptedBuilds`: build ids besides `ownBuild` whose replays count.
  void setVerification(VerifyMode mode, VerifierPool* pool, std::string ownBuild,
                       std::vector<std::string> acceptedBuilds);
  VerifyMode verifyMode() const { return verifyMode_; }

  const Policy& policy() const { return policy_; }
  // Where refusals by the per-account rate limit are counted (none: not counted).
  void setMetrics(Metrics* metrics) { metrics_ = metrics; }
  // Where logins and reports tell when their account was last seen (none: not kept).
  void setLastSeen(LastSeen* lastSeen) { lastSeen_ = lastSeen; }

 private:
  Reply loginAs(const Form& form, const std::string& client, Lookup<StoredAccount> account);
  enum class EventKind { Box, Shop, Report };
  // An event report past its checks (checksum, token, rate), or the answer that refuses it.
  struct CheckedEvent {
    std::optional<Reply> refusal;
    int32_t id = 0;
    std::u16string name, value;
    bool declined = false;  // onLoop only: it would have to wait, and nothing was counted
  };
  // `onLoop`: declines instead of waiting to read the account, and what eventOnLoop does not take.
  CheckedEvent checkEvent(const Form& form, const std::string& client, bool onLoop = false);
  bool takesOnLoop(const std::u16string& event) const;
  Reply runEvent(const CheckedEvent& e, const Form& form);
  // Under enforce: credits only what a re-run of the report's replay backs.
  void enforceTrophies(int32_t id, const std::u16string& value, const Form& form,
                       const std::function<void(Reply)>& answer);
  Reply refuseTrophies(int32_t id, std::string_view reason, const std::string& detail) const;
  enum class Change { Done, Banned, Failed };
  // A change the game's report `name` with `value` asked for; kept among the account's
  // recent events when it is written.
  Change changeAccount(int32_t id, std::u16string_view name, std::u16string_view value,
                       const std::function<bool(StoredAccount&)>& decide);
  void seen(int32_t id) const;
  Reply refuseChange(EventKind kind, int32_t id, Change outcome) const;
  Reply refuseEvent(EventKind kind, const std::u16string& reason) const;
  // The refusal of an event the store could not take: "try again", never "no".
  Reply storeTrouble(EventKind kind) const;
  Reply openFreeBox(int32_t id, const std::u16string& value);
  Reply openPaidBox(int32_t id, const std::u16string& value);
  Reply buyCharacter(int32_t id, const std::u16string& value);
  Reply reportOnly(int32_t id, const std::u16string& event, const std::u16string& value);
  // What a report that is only written does to the account: its refusal, or "" (empty for an
  // event the server does not know).
  std::function<std::string(StoredAccount&)> reportChange(const std::u16string& event, const std::u16string& value,
                                                          int64_t now) const;
  Reply reportReply(int32_t id, const std::string& eventName, Change outcome, const std::string& refusal) const;
  bool overLongField(const Form& form, bool withReplay) const;
  // Under log: re-runs the report's replay after the report was credited, and counts.
  void verifyAfterwards(int32_t id, const std::u16string& value, const Form& form);
  // Why a report's replay cannot back it before any re-run ("" when it may), with the file.
  std::string replayCheck(const Form& form, const std::u16string& value, std::string& file,
                          Replay* replay = nullptr) const;
  void countUnbacked(std::string_view reason, bool refused) const;

  AccountStore& store_;
  Policy policy_;
  Settings settings_;
  UtilsMy utils_;
  const Clock& clock_;
  RateLimiter perAccount_;
  Metrics* metrics_ = nullptr;
  LastSeen* lastSeen_ = nullptr;
  VerifyMode verifyMode_ = VerifyMode::Off;
  VerifierPool* verifier_ = nullptr;
  std::vector<std::string> acceptedBuilds_;
  std::mutex laterMutex_;
  std::condition_variable laterDone_;
  int laterChanges_ = 0;  // started by eventOnLoop, not yet handed back to their loop
};

// The Account record of a stored account (code 0).
Account accountRecord(const StoredAccount& stored);

}  // namespace skarm::server
