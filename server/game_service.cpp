/*
 * Answers the game's requests: sign-up, login, events, battle seeds, promo codes and shop prices.
 * An event passes checkEvent, which deciphers it and finds its account, and then becomes a
 * function that the store runs on the account inside a transaction; the reply is built from what
 * that function left behind. Login and events each have a blocking form and one that finishes on
 * an I/O loop, sharing the same checks and replies. Battle reports can also be held until their
 * replay has been re-run, or be re-run after they are credited.
 */
#include "server/game_service.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/post.hpp>

#include "core/event_checksum.h"
#include "core/protocol.h"
#include "core/replay_field.h"
#include "core/replay_file.h"
#include "core/roster.h"
#include "core/trophy_rule.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"
#include "server/log.h"
#include "server/record_events.h"
#include "server/record_json.h"
#include "server/report_events.h"
#include "server/shop_offers.h"
#include "server/tokens.h"

namespace skarm::server {

namespace {

namespace ev = protocol::events;

// A missing field and an empty one look the same to the callers, which treat both as not sent.
std::string field(const Form& form, std::u16string_view name) {
  const std::string* v = form.find(toUtf8(name));
  return v ? *v : std::string();
}

Reply text(std::string_view body, int status = 200) { return Reply{status, std::string(body), false}; }
Reply json(std::string body) { return Reply{200, std::move(body), true}; }

std::string who(int32_t id) { return "account " + std::to_string(id); }

// For the log, after the callers have ruled out code 3, which is a refusal and carries no prize.
std::string describePrize(const Box& box) {
  if (box.code == 0) return std::to_string(box.coins) + " coins";
  if (box.code == 1) return std::to_string(box.gems) + " gems";
  return "character " + toUtf8(box.skarmerName);
}

const std::u16string kStoreTrouble = u"The server could not do that just now. Please try again.";

}  // namespace

Account accountRecord(const StoredAccount& s) {
  Account a;
  a.trophies = s.trophies;
  a.coins = s.coins;
  a.gems = s.gems;
  a.ID = s.id;
  for (auto key : accountCharacterOrder()) {
    // Varla is every player's starter, whatever the row says.
    const bool owned = key == kStarterFlagKey || s.owned.count(std::u16string(key));
    *a.flag(key) = owned ? u"True" : u"False";
  }
  a.name = s.name;
  a.icon = s.icon;
  // Zero is the ordinary answer; loginAs replaces it when the client must update.
  a.code = 0;
  return a;
}

GameService::GameService(AccountStore& store, const Policy& policy, const Settings& settings, const Clock& clock)
    : store_(store),
      policy_(policy),
      settings_(settings),
      utils_(settings.keyEncryptStorage),
      clock_(clock),
      perAccount_(policy.accountRequestsPerSecond, policy.accountBurst) {}

// Stops at the first code that cannot be stored; those before it stay stored. A seed without an
// expiry date keeps expiresAt at 0.
bool GameService::seedPromos() {
  for (const auto& seed : policy_.promos) {
    PromoCode p{seed.code, seed.coins, seed.uses, 0, 0};
    if (!seed.expires.empty()) parseExpiryDate(seed.expires, p.expiresAt);
    if (!store_.putPromo(p)) {
      logLine("cannot store the policy's promo codes");
      return false;
    }
  }
  return true;
}

void GameService::setVerification(VerifyMode mode, VerifierPool* pool, std::string ownBuild,
                                  std::vector<std::string> acceptedBuilds) {
  // Without a pool the mode falls back to Off. The code that submits replays relies on this: it
  // runs only in the other modes and uses verifier_ without a null check.
  verifyMode_ = pool ? mode : VerifyMode::Off;
  verifier_ = pool;
  acceptedBuilds_ = std::move(acceptedBuilds);
  acceptedBuilds_.insert(acceptedBuilds_.begin(), std::move(ownBuild));
}

bool GameService::overLongField(const Form& form, bool withReplay) const {
  // Only the battle report may carry its replay, and only that form may be longer than the
  // usual body: every other one stays within the usual bound, whatever the route lets in.
  size_t total = 0;
  const std::string replayName = toUtf8(protocol::FieldReplay);
  for (const auto& [k, v] : form.fields) {
    if (withReplay && k == replayName) continue;
    // Counts decoded bytes, plus 2 for the '=' and '&' of each field: a name of 5 bytes with a
    // value of 10 adds 17. The replay is skipped before this, so it counts towards neither the
    // total nor the limit per field.
    total += k.size() + v.size() + 2;
    // A value is measured in UTF-16 units and a name in bytes, so the same text can reach one
    // limit and not the other: "é" is one unit but two bytes.
    if (fromUtf8(v).size() > policy_.maxFieldUnits || k.size() > 64) return true;
  }
  return total > policy_.maxBodyBytes;
}

Reply GameService::create(const Form& form, const std::string& client) {
  if (overLongField(form, false)) {
    logRefusal("refused /create from " + client + ": a field is too long");
    return text("no.", 400);
  }
  const std::string token = newToken();
  // An empty token means that no secret could be drawn. Going on would file the account under the
  // hash of an empty string, which each later failure would share.
  if (token.empty()) {
    logRefusal("refused /create from " + client + ": the secure random source failed");
    return text(kTryLaterReply, 503);
  }
  StoredAccount start;
  start.trophies = policy_.startTrophies;
  start.coins = policy_.startCoins;
  start.gems = policy_.startGems;
  start.name = u"null";
  start.icon = policy_.startIcon;
  start.owned = {std::u16string(kStarterFlagKey)};
  start.createdAt = clock_.nowSeconds();
  start.device = {field(form, protocol::FieldDeviceId), field(form, protocol::FieldSystemLanguage),
                  field(form, protocol::FieldCreatedVersion), field(form, protocol::FieldDeviceModel),
                  field(form, protocol::FieldOsVersion)};
  // The store gets the token's hash; the token itself goes out in the reply below, so it cannot be
  // read back from the store for a player who loses it.
  auto id = store_.createAccount(tokenHash(token), start);
  if (!id) {
    logRefusal("refused /create from " + client + ": the account could not be stored");
    return text(kTryLaterReply, 503);
  }
  logLine("created " + who(*id) + " for " + client);
  return text(token);
}

// The blocking form of the three logins; all of them end in loginAs. An empty token does not reach
// the database.
Reply GameService::login(const Form& form, const std::string& client) {
  const std::string token = field(form, protocol::FieldToken);
  return loginAs(form, client,
                 token.empty() ? Lookup<StoredAccount>() : store_.loadAccountByTokenHash(tokenHash(token)));
}

// nullopt says that the store could not answer at once and the caller must take another way. That
// differs from a lookup that was tried and found the database unreachable, which does get a reply
// here.
std::optional<Reply> GameService::loginAtOnce(const Form& form, const std::string& client) {
  const std::string token = field(form, protocol::FieldToken);
  if (token.empty()) return loginAs(form, client, Lookup<StoredAccount>());
  auto account = store_.loadAccountByTokenHashAtOnce(tokenHash(token));
  if (!account) return std::nullopt;
  return loginAs(form, client, std::move(*account));
}

bool GameService::loginLater(const Form& form, const std::string& client, boost::asio::io_context& loop,
                             std::function<void(std::optional<Reply>)> answer) {
  const std::string token = field(form, protocol::FieldToken);
  // False means that this call starts nothing, and `answer` has not been called; the caller still
  // owes the client a reply.
  if (token.empty()) return false;
  // The callback outlives this call, so it takes copies of the form and the client's name. It also
  // holds `this`, so the service must outlive the lookup.
  return store_.loadAccountByTokenHashLater(
      tokenHash(token), loop,
      [this, form, client, answer = std::move(answer)](std::optional<Lookup<StoredAccount>> got) {
        if (!got) return answer(std::nullopt);
        // Called from the loop itself: a failure here is answered as the server's handlers'
        // are, and never leaves the loop.
        try {
          return answer(loginAs(form, client, std::move(*got)));
        } catch (const std::exception& e) {
          logLine("error in " + std::string(protocol::LoginPath) + " from " + client + ": " + e.what());
        } catch (...) {
          logLine("error in " + std::string(protocol::LoginPath) + " from " + client + ": unknown error");
        }
        answer(Reply{500, "try later.", false});
      });
}

// The order of the checks matters: an unreachable database first, then an unknown token, then the
// ban, then the client's version. A banned player is therefore told of the ban and not asked to
// update.
Reply GameService::loginAs(const Form& form, const std::string& client, Lookup<StoredAccount> account) {
  // Not "unknown.": the token may be fine, and the game must keep it and come back.
  if (account.isUnavailable()) {
    logRefusal("refused /login from " + client + ": the database could not be reached");
    return text(kTryLaterReply, 503);
  }
  if (!account) {
    logRefusal("refused /login from " + client + ": unknown token");
    return text(kUnknownTokenReply);
  }
  // Before the ban is looked at, so a banned account that tries to log in still counts as seen.
  seen(account->id);
  if (account->banned) {
    logRefusal("refused /login of " + who(account->id) + ": banned");
    return text(toUtf8(protocol::ReplyBanned));
  }
  Account record = accountRecord(*account);
  const std::string version = field(form, protocol::FieldCreatedVersion);
  // An empty minimum turns the check off. A client below it still gets its whole account, with the
  // code changed. The version is the client's own text, so the log takes at most 32 bytes of it.
  if (!policy_.minClientVersion.empty() && versionBelow(version, policy_.minClientVersion)) {
    logLine("asked " + who(account->id) + " to update: client version \"" + version.substr(0, 32) + "\" is below " +
            policy_.minClientVersion);
    record.code = protocol::AccountCodeUpdateRequired;
  }
  return json(accountJson(record));
}

// Gives a refusal in the shape the client expects for that event: a Box with code 3, a Shop with
// code 1, or a plain "no" for a report, where `reason` is dropped. All of them go out with status
// 200.
Reply GameService::refuseEvent(EventKind kind, const std::u16string& reason) const {
  if (kind == EventKind::Box) {
    Box box;
    box.code = 3;
    box.skarmersIs = u"False";
    box.Reason = reason;
    return json(boxJson(box));
  }
  if (kind == EventKind::Shop) {
    Shop shop;
    shop.code = 1;
    shop.Reason = reason;
    return json(shopJson(shop));
  }
  return text(toUtf8(protocol::ReplyNo));
}

// Ends in one of three ways, which callers must test in this order: `declined` (only with
// `onLoop`), `refusal` set, or `id` valid. Cheap checks of the form come before the token lookup,
// so a malformed request costs no database work.
GameService::CheckedEvent GameService::checkEvent(const Form& form, const std::string& client, bool onLoop) {
  CheckedEvent e;
  // The token is sent as it is, while the event's name, value and checksum pass through Cipher.
  // The sizes used below are those of the deciphered text.
  const std::u16string token = fromUtf8(field(form, protocol::FieldToken));
  e.name = utils_.Cipher(fromUtf8(field(form, protocol::FieldEvent)));
  e.value = utils_.Cipher(fromUtf8(field(form, protocol::FieldValue)));
  const std::u16string checksum = utils_.Cipher(fromUtf8(field(form, protocol::FieldChecksum)));

  // Settled before the first check that can refuse, so that even an overlong box request is
  // answered with a Box.
  EventKind kind = EventKind::Report;
  if (e.name == ev::OpenBoxFree || e.name == ev::OpenBoxPay) kind = EventKind::Box;
  if (e.name == ev::BuyCharacter) kind = EventKind::Shop;

  if (overLongField(form, e.name == ev::AddTrophies)) {
    logRefusal("refused /event from " + client + ": a field is too long");
    e.refusal = refuseEvent(kind, u"The request was too long.");
    return e;
  }
  const auto sent = parseInt32(checksum);
  // The checksum covers the lengths of the three texts in UTF-16 units, not their contents. One
  // that is not a number counts as a mismatch.
  if (!sent || *sent != eventChecksum(token.size(), e.value.size(), e.name.size(), settings_.EventChecksumFactor)) {
    logRefusal("refused /event from " + client + ": checksum mismatch");
    e.refusal = refuseEvent(kind, u"The request could not be checked. Please try again.");
    return e;
  }
  Lookup<int32_t> id;
  if (onLoop) {
    std::optional<Lookup<int32_t>> atOnce;
    // Declining happens before seen and the rate limiter, so when the caller runs the event again
    // on the blocking path it is charged once. An empty token is declined too, which leaves its
    // refusal to that path.
    if (takesOnLoop(e.name) && !token.empty()) atOnce = store_.findIdByTokenHashAtOnce(tokenHash(toUtf8(token)));
    if (!atOnce) {
      e.declined = true;
      return e;
    }
    id = *atOnce;
  } else if (!token.empty()) {
    id = store_.findIdByTokenHash(tokenHash(toUtf8(token)));
  }
  if (id.isUnavailable()) {
    logRefusal("refused /event from " + client + ": the database could not be reached");
    e.refusal = storeTrouble(kind);
    return e;
  }
  if (!id) {
    logRefusal("refused /event from " + client + ": unknown token");
    e.refusal = refuseEvent(kind, u"Your account is not known to the server. Please restart the game.");
    return e;
  }
  seen(*id);
  // Battle seeds and promo codes use the same key on the same limiter, so an account has one
  // allowance for all three. An event the limiter refuses has already been marked as seen.
  if (!perAccount_.allow("account:" + std::to_string(*id))) {
    if (metrics_) metrics_->countAccountRateRefusal();
    logRefusal("refused /event of " + who(*id) + ": rate limit");
    e.refusal = refuseEvent(kind, u"Too many requests. Please wait a moment.");
    return e;
  }
  e.id = *id;
  return e;
}

Reply GameService::runEvent(const CheckedEvent& e, const Form& form) {
  if (e.name == ev::OpenBoxFree) return openFreeBox(e.id, e.value);
  if (e.name == ev::OpenBoxPay) return openPaidBox(e.id, e.value);
  if (e.name == ev::BuyCharacter) return buyCharacter(e.id, e.value);
  if (e.name == ev::AddTrophies && verifyMode_ == VerifyMode::Enforce) {
    // Only eventLater can wait for a re-run; nothing is credited unchecked.
    return refuseTrophies(e.id, "not_verified", "no re-run on this path");
  }
  Reply reply = reportOnly(e.id, e.name, e.value);
  // "ok." is what reportReply sends for a change that was made, so a refused or failed report is
  // not re-run. The two texts must stay the same, or Log mode would check nothing.
  if (e.name == ev::AddTrophies && verifyMode_ == VerifyMode::Log && reply.body == "ok.")
    verifyAfterwards(e.id, e.value, form);
  return reply;
}

Reply GameService::event(const Form& form, const std::string& client) {
  const CheckedEvent e = checkEvent(form, client);
  if (e.refusal) return *e.refusal;
  return runEvent(e, form);
}

// Each name let through here must also be known to reportChange, because eventOnLoop calls the
// function it returns without testing it. Boxes, purchases and unknown events stay on the blocking
// path.
bool GameService::takesOnLoop(const std::u16string& event) const {
  // A checked battle report decodes its replay, which is no work for an I/O thread.
  if (event == ev::AddTrophies) return verifyMode_ == VerifyMode::Off;
  return event == ev::EditName || event == ev::EditIcon || event == ev::SkarmersUnlock;
}

// True means that `answer` has been called or will be; false means that it was not touched and the
// caller must run the event another way.
bool GameService::eventOnLoop(const Form& form, const std::string& client, boost::asio::io_context& loop,
                              std::function<void(std::optional<Reply>)> answer) {
  if (!store_.changesLater()) return false;
  const CheckedEvent e = checkEvent(form, client, true);
  if (e.declined) return false;
  if (e.refusal) {
    answer(*e.refusal);
    return true;
  }
  const int64_t now = clock_.nowSeconds();
  auto apply = reportChange(e.name, e.value, now);
  struct Outcome {
    std::string refusal;
    bool banned = false;
  };
  // Shared between `decide`, which the store runs, and the answer, which runs later on the loop,
  // when this call's own variables are gone.
  auto outcome = std::make_shared<Outcome>();
  {
    // Counted before the store gets the change, since its callback may run before
    // updateAccountForLater returns and would otherwise take the count below zero.
    std::lock_guard lock(laterMutex_);
    ++laterChanges_;
  }
  const AccountEvent event{now, toUtf8(e.name), toUtf8(e.value).substr(0, 256)};
  // As changeAccount: the ban is read inside the change's own transaction.
  auto decide = [apply, outcome](StoredAccount& a) {
    // Cleared on each call, so the outcome is that of the last run. A false from `decide` is not a
    // failure of the store: the ban or the refusal kept here tells the answer what happened.
    outcome->refusal.clear();
    outcome->banned = a.banned;
    if (a.banned) return false;
    outcome->refusal = apply(a);
    return outcome->refusal.empty();
  };
  store_.updateAccountForLater(
      e.id, event, std::move(decide),
      [this, &loop, answer = std::move(answer), outcome, id = e.id, eventName = event.name.substr(0, 40),
       client](bool ok) mutable {
        // The answer moves on with the post: once this count is down, nothing here may still
        // hold the loop's executor, as the loop may go.
        boost::asio::post(loop, [this, answer = std::move(answer), outcome, ok, id, eventName, client] {
          // On the loop itself: a failure here is answered as the server's handlers' are.
          try {
            // Failure is tested first, because `decide` may not have run and `outcome` would then
            // say nothing.
            const Change change = !ok ? Change::Failed : outcome->banned ? Change::Banned : Change::Done;
            return answer(reportReply(id, eventName, change, outcome->refusal));
          } catch (const std::exception& x) {
            logLine("error in " + std::string(protocol::EventPath) + " from " + client + ": " + x.what());
          } catch (...) {
            logLine("error in " + std::string(protocol::EventPath) + " from " + client + ": unknown error");
          }
          answer(Reply{500, "try later.", false});
        });
        // Counted down after the post, so a waiter that wakes knows the answers are already
        // queued. The notify happens under the lock: awaitLaterChanges cannot return, and its
        // caller cannot destroy the service, before notify_all is done.
        std::lock_guard lock(laterMutex_);
        if (--laterChanges_ == 0) laterDone_.notify_all();
      });
  return true;
}

// Waits for the store's callbacks, not for the posted answers to run. To be called before the
// service or the loop goes away, and once no more events can come in, as a new one would raise the
// count again.
void GameService::awaitLaterChanges() {
  std::unique_lock lock(laterMutex_);
  laterDone_.wait(lock, [&] { return laterChanges_ == 0; });
}

// Answers before returning, except for a battle report in Enforce mode, whose answer may come
// later from the verifier's callback. That is why `answer` is copied into it.
void GameService::eventLater(const Form& form, const std::string& client, const std::function<void(Reply)>& answer) {
  const CheckedEvent e = checkEvent(form, client);
  if (e.refusal) return answer(*e.refusal);
  if (e.name != ev::AddTrophies || verifyMode_ != VerifyMode::Enforce) return answer(runEvent(e, form));
  enforceTrophies(e.id, e.value, form, answer);
}

Reply GameService::refuseTrophies(int32_t id, std::string_view reason, const std::string& detail) const {
  countUnbacked(reason, true);
  logRefusal("refused add_trophies of " + who(id) + ": " + detail);
  return text(toUtf8(protocol::ReplyNo));
}

// Credits a battle report only after four steps: the replay fits the report, its re-run gives the
// same end, its seed is claimed for this account, and the ordinary change goes through. Each
// failing step answers and ends there, so `answer` is called once on each path.
void GameService::enforceTrophies(int32_t id, const std::u16string& value, const Form& form,
                                  const std::function<void(Reply)>& answer) {
  std::string file;
  Replay replay;
  const std::string why = replayCheck(form, value, file, &replay);
  if (!why.empty()) return answer(refuseTrophies(id, why, "its replay cannot back it (" + why + ")"));
  // The battle's randomness is the seed the server gave: the replay starts from that state.
  const std::string seed = hex64(replay.randomState[0]) + hex64(replay.randomState[1]);
  // Taken before `file` is moved into the queue below, which leaves it empty.
  const std::string digest = tokenHash(file);
  // replayCheck lets through just the two known reports, so what is not a win is a loss.
  const bool won = value == trophies::kWinReport;
  const bool queued = verifier_->submit(
      std::move(file), [this, id, value, won, seed, digest, answer](const VerifyOutcome& outcome) {
        if (metrics_) metrics_->countVerifyOutcome(outcomeName(outcome.kind));
        if (outcome.kind != VerifyOutcome::Kind::Verified)
          return answer(refuseTrophies(id, "not_verified",
                                       "its replay " + std::string(outcomeName(outcome.kind)) +
                                           (outcome.why.empty() ? "" : " (" + outcome.why + ")")));
        // replayCheck compared the report with what the replay claims; this compares it with what
        // the re-run produced. A reported win needs "won" and +kForWin, a loss "lost" and
        // -kForLoss.
        if (outcome.result != (won ? "won" : "lost") ||
            outcome.trophyChange != (won ? trophies::kForWin : -trophies::kForLoss))
          return answer(refuseTrophies(id, "outcome", "its replay re-ran to " + outcome.result));
        // After the re-run, so a replay that fails it does not use up the seed, and before the
        // credit, so that sending the same battle twice cannot pay twice.
        switch (store_.claimBattle(id, seed, digest, clock_.nowSeconds())) {
          case BattleClaim::Claimed: break;
          case BattleClaim::RepeatedReplay: return answer(refuseTrophies(id, "repeat", "its replay was sent before"));
          case BattleClaim::UnknownSeed:
            return answer(refuseTrophies(id, "seed", "its battle's seed was not given to this account"));
          case BattleClaim::UsedSeed: return answer(refuseTrophies(id, "seed", "its battle's seed was used before"));
          case BattleClaim::ExpiredSeed: return answer(refuseTrophies(id, "seed", "its battle's seed had expired"));
          case BattleClaim::Unavailable:
            logRefusal("refused add_trophies of " + who(id) + ": the database could not be reached");
            return answer(storeTrouble(EventKind::Report));
        }
        // The usual path of a report, so the ban and the rules of applyTrophies are still checked
        // inside the transaction.
        answer(reportOnly(id, std::u16string(ev::AddTrophies), value));
      });
  // The report has not been judged and its seed not claimed, so the client is told to try later
  // instead of getting the final "no".
  if (!queued) {
    countUnbacked("queue_full", true);
    logRefusal("refused add_trophies of " + who(id) + ": the verification queue is full");
    answer(text(kTryLaterReply, 503));
  }
}

// Gives an account the seed for its next battle, stored under that account first, so that
// enforceTrophies can later claim it. Bad requests get a plain "no", trouble on the server's side
// a 503.
Reply GameService::battleSeed(const Form& form, const std::string& client) {
  const std::string token = field(form, protocol::FieldToken);
  const std::string no = toUtf8(protocol::ReplyNo);
  if (overLongField(form, false)) {
    logRefusal("refused /battle_seed from " + client + ": a field is too long");
    return text(no);
  }
  auto id = token.empty() ? Lookup<int32_t>() : store_.findIdByTokenHash(tokenHash(token));
  if (id.isUnavailable()) {
    logRefusal("refused /battle_seed from " + client + ": the database could not be reached");
    return text(kTryLaterReply, 503);
  }
  if (!id) {
    logRefusal("refused /battle_seed from " + client + ": unknown token");
    return text(no);
  }
  if (!perAccount_.allow("account:" + std::to_string(*id))) {
    if (metrics_) metrics_->countAccountRateRefusal();
    logRefusal("refused /battle_seed of " + who(*id) + ": rate limit");
    return text(no);
  }
  const std::string seed = newBattleSeed();
  const int64_t now = clock_.nowSeconds();
  // An empty seed means the random source failed, and the || then keeps it from the store. A seed
  // handed out without being stored would make its battle's report fail as unknown.
  if (seed.empty() || !store_.putBattleSeed(*id, seed, now + protocol::BattleSeedSeconds, now)) {
    logRefusal("refused /battle_seed of " + who(*id) + ": the seed could not be stored");
    return text(kTryLaterReply, 503);
  }
  return text(seed);
}

// `refused` tells reports turned away in Enforce mode from those credited anyway in Log mode.
// Without metrics nothing is counted.
void GameService::countUnbacked(std::string_view reason, bool refused) const {
  if (metrics_) metrics_->countUnbacked(reason, refused);
}

// Empty if the replay fits the report, otherwise a short reason that is also the metric's label.
// `file` and `decoded` are filled on success alone. Nothing is re-run here: the replay's own
// claims are compared, which weeds out hopeless reports before they take a place in the queue.
std::string GameService::replayCheck(const Form& form, const std::u16string& value, std::string& file,
                                     Replay* decoded) const {
  const std::string* text = form.find(toUtf8(protocol::FieldReplay));
  if (!text || text->empty()) return "no_replay";
  auto bytes = replayFromField(*text);
  Replay replay;
  std::string error;
  // The || keeps decodeReplay from reading `bytes` when the field could not be decoded.
  if (!bytes || !decodeReplay(*bytes, replay, error)) return "bad_replay";
  if (std::find(acceptedBuilds_.begin(), acceptedBuilds_.end(), replay.buildId) == acceptedBuilds_.end())
    return "other_build";
  // What the report says and what its replay claims must be one battle's end.
  const bool won = value == trophies::kWinReport;
  const bool lost = value == trophies::kLossReport;
  // A value that is neither report makes both `won` and `lost` false, so it ends as "outcome" too.
  // So does a win whose replay claims a loss, or claims a win with another trophy change.
  if (!(won && replay.result == ReplayResult::Won && replay.trophyChange == trophies::kForWin) &&
      !(lost && replay.result == ReplayResult::Lost && replay.trophyChange == -trophies::kForLoss))
    return "outcome";
  file = std::move(*bytes);
  if (decoded) *decoded = std::move(replay);
  return {};
}

// Log mode's check, run once the trophies are credited: whatever it finds goes to the log and the
// metrics, and the credit stays.
void GameService::verifyAfterwards(int32_t id, const std::u16string& value, const Form& form) {
  std::string file;
  const std::string why = replayCheck(form, value, file);
  if (!why.empty()) {
    countUnbacked(why, false);
    logLine("credited add_trophies of " + who(id) + " without a verified replay: " + why);
    return;
  }
  const bool won = value == trophies::kWinReport;
  // The callback takes this pointer and not `this`, so it touches nothing of the service when it
  // runs later.
  Metrics* metrics = metrics_;
  const bool queued = verifier_->submit(std::move(file), [metrics, id, won](const VerifyOutcome& outcome) {
    if (metrics) metrics->countVerifyOutcome(outcomeName(outcome.kind));
    const bool backs = outcome.kind == VerifyOutcome::Kind::Verified && outcome.result == (won ? "won" : "lost");
    if (backs) return;
    // A re-run that finished with the other result counts as "outcome", one that did not finish as
    // "not_verified".
    if (metrics)
      metrics->countUnbacked(outcome.kind == VerifyOutcome::Kind::Verified ? "outcome" : "not_verified", false);
    logLine("credited add_trophies of " + who(id) + " that its replay does not back: " +
            std::string(outcomeName(outcome.kind)) + (outcome.why.empty() ? "" : ", " + outcome.why));
  });
  if (!queued) {
    countUnbacked("queue_full", false);
    logLine("credited add_trophies of " + who(id) + " without a re-run: the verification queue is full");
  }
}

void GameService::seen(int32_t id) const {
  if (lastSeen_) lastSeen_->saw(id, clock_.nowSeconds());
}

// Runs `decide` on the account inside a transaction. Done means that the store did its part, not
// that anything changed: it is also returned when `decide` said no, so callers look at the result
// their lambda left. `decide` does not run for a banned account.
GameService::Change GameService::changeAccount(int32_t id, std::u16string_view name, std::u16string_view value,
                                               const std::function<bool(StoredAccount&)>& decide) {
  bool banned = false;
  const AccountEvent event{clock_.nowSeconds(), toUtf8(name), toUtf8(value).substr(0, 256)};
  // The ban is read inside the change's own transaction, so a ban from the admin command
  // holds from the next request on, even one already past the token check.
  const bool ok = store_.updateAccountFor(id, event, [&](StoredAccount& a) {
    if (a.banned) {
      banned = true;
      return false;
    }
    return decide(a);
  });
  if (!ok) return Change::Failed;
  return banned ? Change::Banned : Change::Done;
}

// For outcomes other than Done; anything that is not a ban is treated as trouble with the store.
Reply GameService::refuseChange(EventKind kind, int32_t id, Change outcome) const {
  if (outcome == Change::Banned) {
    logRefusal("refused /event of " + who(id) + ": banned");
    return refuseEvent(kind, u"This account is banned.");
  }
  logRefusal("refused /event of " + who(id) + ": the account could not be changed");
  return storeTrouble(kind);
}

// A report gets a 503, but a box or a purchase gets a normal JSON reply with a reason in it.
Reply GameService::storeTrouble(EventKind kind) const {
  if (kind == EventKind::Report) return text(kTryLaterReply, 503);
  return refuseEvent(kind, kStoreTrouble);
}

// The box is drawn inside the transaction, from the account as it stands there, and handed out
// through `result`. Code 3, the timer still running, makes the lambda return false, so nothing is
// stored, yet the outcome is Done and the client gets that Box with its reason.
Reply GameService::openFreeBox(int32_t id, const std::u16string& value) {
  const bool big = value == u"big";
  if (!big && value != u"box") {
    logRefusal("refused open_box_free of " + who(id) + ": unknown box");
    return refuseEvent(EventKind::Box, u"There is no such box.");
  }
  const int64_t now = clock_.nowSeconds();
  Box result;
  const Change outcome = changeAccount(id, ev::OpenBoxFree, value, [&](StoredAccount& a) {
    result = openFreeBoxOn(a, big, now, policy_);
    return result.code != 3;
  });
  // Tested before `result` is read: after a ban or a failure it may still be an empty Box, whose
  // code would not tell of the refusal.
  if (outcome != Change::Done) return refuseChange(EventKind::Box, id, outcome);
  if (result.code == 3) logRefusal("refused open_box_free " + toUtf8(value) + " of " + who(id) + ": timer");
  else logLine("opened " + toUtf8(value) + " box for " + who(id) + ": " + describePrize(result));
  return json(boxJson(result));
}

// Works as openFreeBox does, with the balance in place of the timer; `gold` chooses which of the
// two balances pays.
Reply GameService::openPaidBox(int32_t id, const std::u16string& value) {
  const bool gold = value == u"big_gold";
  if (!gold && value != u"big_gems") {
    logRefusal("refused open_box_pay of " + who(id) + ": unknown payment");
    return refuseEvent(EventKind::Box, u"There is no such box.");
  }
  Box result;
  const Change outcome = changeAccount(id, ev::OpenBoxPay, value, [&](StoredAccount& a) {
    result = openPaidBoxOn(a, gold, policy_);
    return result.code != 3;
  });
  if (outcome != Change::Done) return refuseChange(EventKind::Box, id, outcome);
  if (result.code == 3) logRefusal("refused open_box_pay " + toUtf8(value) + " of " + who(id) + ": balance too low");
  else logLine("sold a big box for " + toUtf8(value) + " to " + who(id) + ": " + describePrize(result));
  return json(boxJson(result));
}

Reply GameService::buyCharacter(int32_t id, const std::u16string& value) {
  int slot = 0;
  if (value == u"slot_1") slot = 1;
  if (value == u"slot_2") slot = 2;
  if (value == u"slot_3") slot = 3;
  if (slot == 0) {
    logRefusal("refused by_character of " + who(id) + ": unknown slot");
    return refuseEvent(EventKind::Shop, u"There is no such offer.");
  }
  // The slot as it stands when the report arrives; an offer changes at midnight UTC.
  const ShopOffer offer = offersOfDay(policy_, clock_.nowSeconds())[slot - 1];
  Shop result;
  const Change outcome = changeAccount(id, ev::BuyCharacter, value, [&](StoredAccount& a) {
    result = buyOfferOn(a, offer);
    return result.code == 0;
  });
  if (outcome != Change::Done) return refuseChange(EventKind::Shop, id, outcome);
  if (result.code == 0)
    logLine("sold " + toUtf8(result.name) + " for " + std::to_string(offer.price) + " coins to " + who(id));
  else
    logRefusal("refused by_character slot " + std::to_string(slot) + " of " + who(id) + ": " + toUtf8(result.Reason));
  return json(shopJson(result));
}

// Turns a report into a function that changes the account and returns why it refused, or an empty
// string if it did not. The value is captured by copy, as eventOnLoop runs the function after this
// call's arguments are gone. An unknown event gives an empty function, which tests false.
std::function<std::string(StoredAccount&)> GameService::reportChange(const std::u16string& event,
                                                                     const std::u16string& value, int64_t now) const {
  if (event == ev::AddTrophies)
    return [this, value, now](StoredAccount& a) { return applyTrophies(a, value, now, policy_); };
  if (event == ev::EditName)
    return [this, value](StoredAccount& a) { return applyName(a, value, settings_.DeveloperNames); };
  if (event == ev::EditIcon) return [value](StoredAccount& a) { return applyIcon(a, value); };
  if (event == ev::SkarmersUnlock)
    return [this, value, now](StoredAccount& a) { return applyAdvertPrize(a, value, now, policy_); };
  return nullptr;
}

// Shared by the blocking path and the loop's, so both answer alike. `refusal` has meaning only
// when the outcome is Done.
Reply GameService::reportReply(int32_t id, const std::string& eventName, Change outcome,
                               const std::string& refusal) const {
  if (outcome != Change::Done) return refuseChange(EventKind::Report, id, outcome);
  if (!refusal.empty()) {
    logRefusal("refused " + eventName + " of " + who(id) + ": " + refusal);
    return text(toUtf8(protocol::ReplyNo));
  }
  return text("ok.");
}

Reply GameService::reportOnly(int32_t id, const std::u16string& event, const std::u16string& value) {
  const auto apply = reportChange(event, value, clock_.nowSeconds());
  // An unknown event's name is the client's own text, so the log takes at most 40 bytes of it.
  const std::string eventName = toUtf8(event).substr(0, 40);
  if (!apply) {
    logRefusal("ignored unknown event \"" + eventName + "\" of " + who(id));
    return text("ignored.");
  }
  std::string refusal;
  // A refusal makes the lambda return false, so a change that applyTrophies or the others turned
  // down is not stored.
  const Change outcome = changeAccount(id, event, value, [&](StoredAccount& a) {
    refusal = apply(a);
    return refusal.empty();
  });
  return reportReply(id, eventName, outcome, refusal);
}

// On success the body is the number of coins granted. Each refusal, the unreachable database
// included, is the same plain "no" with status 200, so the reason is found only in the log.
Reply GameService::promo(const Form& form, const std::string& client) {
  const std::string code = field(form, protocol::FieldPromo);
  const std::string token = field(form, protocol::FieldPromoToken);
  const std::string no = toUtf8(protocol::ReplyNo);
  if (overLongField(form, false)) {
    logRefusal("refused /shop/promo from " + client + ": a field is too long");
    return text(no);
  }
  auto id = token.empty() ? Lookup<int32_t>() : store_.findIdByTokenHash(tokenHash(token));
  if (id.isUnavailable()) {
    logRefusal("refused /shop/promo from " + client + ": the database could not be reached");
    return text(no);
  }
  if (!id) {
    logRefusal("refused /shop/promo from " + client + ": unknown token");
    return text(no);
  }
  if (!perAccount_.allow("account:" + std::to_string(*id))) {
    if (metrics_) metrics_->countAccountRateRefusal();
    logRefusal("refused /shop/promo of " + who(*id) + ": rate limit");
    return text(no);
  }
  int32_t coins = 0;
  // The store looks up the code and grants the coins in this one call; `coins` is read only for
  // Granted.
  switch (store_.redeemPromo(*id, code, clock_.nowSeconds(), coins)) {
    case PromoOutcome::Granted:
      logLine("promo code granted " + std::to_string(coins) + " coins to " + who(*id));
      return text(toUtf8(formatInt(coins)));
    case PromoOutcome::Unknown: logRefusal("refused /shop/promo of " + who(*id) + ": unknown code"); break;
    case PromoOutcome::Expired: logRefusal("refused /shop/promo of " + who(*id) + ": code expired"); break;
    case PromoOutcome::UsedUp: logRefusal("refused /shop/promo of " + who(*id) + ": code used up"); break;
    case PromoOutcome::AlreadyRedeemed: logRefusal("refused /shop/promo of " + who(*id) + ": already redeemed"); break;
    case PromoOutcome::NoAccount: logRefusal("refused /shop/promo of " + who(*id) + ": no account"); break;
    case PromoOutcome::Banned: logRefusal("refused /shop/promo of " + who(*id) + ": banned"); break;
    case PromoOutcome::Unavailable:
      logRefusal("refused /shop/promo of " + who(*id) + ": the database could not be reached");
      break;
  }
  return text(no);
}

// `slot` counts from 1, as in buyCharacter, and the caller must pass one that exists. The offers
// are worked out anew for each request, so the answer changes with the day.
Reply GameService::slotName(int slot) const {
  return text(toUtf8(offersOfDay(policy_, clock_.nowSeconds())[slot - 1].name));
}

Reply GameService::slotCost(int slot) const {
  return text(toUtf8(formatInt(offersOfDay(policy_, clock_.nowSeconds())[slot - 1].price)));
}

Reply GameService::bigBoxCost(bool gems) const {
  return text(toUtf8(formatInt(gems ? policy_.bigBoxGemsPrice : policy_.bigBoxGoldPrice)));
}

}  // namespace skarm::server
