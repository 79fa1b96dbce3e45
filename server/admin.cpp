/*
 * Carries out operator commands on the account store: arguments are checked as text first, then
 * the store is read or changed, then the result is printed. Bad arguments return 2, a missing
 * account or a refused change returns 1, and success returns 0. Commands that alter an account do
 * so inside an updateAccount callback, which also copies out the old value for the audit entry.
 * The audit comes after the change, so a failed record is reported on err but leaves the exit code
 * at 0.
 */
#include "server/admin.h"

#include <climits>
#include <ctime>
#include <optional>

#include "platform/text/numbers.h"
#include "server/console/audit.h"
#include "server/game_service.h"
#include "server/log.h"
#include "server/policy.h"
#include "server/record_json.h"

namespace skarm::server {

namespace {

// Zero and negative numbers are refused along with text that does not parse. On failure id keeps
// its old value and the message is already written, so callers just return 2.
bool parseId(const std::string& text, int32_t& id, std::ostream& err) {
  auto v = parseInt32(std::string_view(text));
  if (!v || *v <= 0) {
    err << "skarm-server admin: \"" << text << "\" is not an account ID (a positive number)\n";
    return false;
  }
  id = *v;
  return true;
}

}  // namespace

void auditCommandLine(AccountStore& store, const std::string& action, const std::string& target,
                      const std::string& before, const std::string& after, std::ostream& err) {
  // The entry carries the current time and the system user running the command, so callers pass
  // only what changed.
  if (!console::recordAudit(store, static_cast<int64_t>(std::time(nullptr)), console::commandLineOperator(), action,
                            target, before, after))
    err << "skarm-server admin: the change is made, but the audit trail did not take it\n";
}

std::string adminAccountJson(const StoredAccount& a) {
  std::string record = accountJson(accountRecord(a));
  // Relies on accountJson ending in the closing brace and holding at least one member, because the
  // next append starts with a comma: {"x":1} becomes {"x":1,"banned":false and so on.
  record.pop_back();  // reopen the object for the bookkeeping members
  record += ",\"banned\":" + std::string(a.banned ? "true" : "false");
  record += ",\"developer\":" + std::string(a.developer ? "true" : "false");
  record += ",\"createdAt\":" + std::to_string(a.createdAt);
  record += ",\"lastFreeBox\":" + std::to_string(a.lastFreeBox);
  record += ",\"lastBigBox\":" + std::to_string(a.lastBigBox);
  record += ",\"lastAdvertUnlock\":" + std::to_string(a.lastAdvertUnlock);
  record += ",\"lastTrophyWin\":" + std::to_string(a.lastTrophyWin);
  // jsonStringUtf8 supplies the quotes around each text value, while numbers and booleans are
  // appended bare. The final "}}" closes the device object and then the record reopened above.
  record += ",\"device\":{\"anroidID\":" + jsonStringUtf8(a.device.deviceId) +
            ",\"SystemLanguage\":" + jsonStringUtf8(a.device.systemLanguage) +
            ",\"createdVersion\":" + jsonStringUtf8(a.device.createdVersion) +
            ",\"deviceModel\":" + jsonStringUtf8(a.device.deviceModel) +
            ",\"osVersion\":" + jsonStringUtf8(a.device.osVersion) + "}}";
  return record;
}

// One path serves both ban and unban. Repeating a ban still succeeds and is audited, with before
// and after equal.
int adminBan(AccountStore& store, const std::string& idText, bool banned, std::ostream& out, std::ostream& err) {
  int32_t id = 0;
  if (!parseId(idText, id, err)) return 2;
  bool found = false, was = false;
  // The old flag must be read before it is overwritten, or the audit would show no change. found
  // stays false if the callback never ran, and either failure returns before anything is audited.
  if (!store.updateAccount(id,
                           [&](StoredAccount& a) {
                             found = true;
                             was = a.banned;
                             a.banned = banned;
                             return true;
                           }) ||
      !found) {
    err << "skarm-server admin: no account with ID " << id << "\n";
    return 1;
  }
  // Before and after hold just the changed member: lifting a ban records {"banned":true} and then
  // {"banned":false}.
  auditCommandLine(store, banned ? "ban" : "unban", "player " + std::to_string(id),
                   std::string("{\"banned\":") + (was ? "true" : "false") + "}",
                   std::string("{\"banned\":") + (banned ? "true" : "false") + "}", err);
  out << (banned ? "banned" : "unbanned") << " account " << id << "\n";
  return 0;
}

int adminDeveloper(AccountStore& store, const std::string& idText, const std::string& onOff, std::ostream& out,
                   std::ostream& err) {
  int32_t id = 0;
  if (!parseId(idText, id, err)) return 2;
  // The match is exact, so "ON" is refused. Checking here, before the store is touched, lets the
  // code below treat whatever is not "on" as "off".
  if (onOff != "on" && onOff != "off") {
    err << "skarm-server admin: developer takes \"on\" or \"off\", not \"" << onOff << "\"\n";
    return 2;
  }
  bool found = false, was = false;
  if (!store.updateAccount(id,
                           [&](StoredAccount& a) {
                             found = true;
                             was = a.developer;
                             a.developer = onOff == "on";
                             return true;
                           }) ||
      !found) {
    err << "skarm-server admin: no account with ID " << id << "\n";
    return 1;
  }
  auditCommandLine(store, "developer", "player " + std::to_string(id),
                   std::string("{\"developer\":") + (was ? "true" : "false") + "}",
                   std::string("{\"developer\":") + (onOff == "on" ? "true" : "false") + "}", err);
  logLine("admin marked account " + std::to_string(id) + (onOff == "on" ? " as" : " as not") + " a developer's");
  out << "account " << id << (onOff == "on" ? " may" : " may not") << " take a developer name\n";
  return 0;
}

// Changes nothing, so it leaves no audit entry.
int adminShow(AccountStore& store, const std::string& idText, std::ostream& out, std::ostream& err) {
  int32_t id = 0;
  if (!parseId(idText, id, err)) return 2;
  auto account = store.loadAccount(id);
  if (!account) {
    err << "skarm-server admin: no account with ID " << id << "\n";
    return 1;
  }
  out << adminAccountJson(*account) << "\n";
  return 0;
}

int adminGrant(AccountStore& store, const std::string& idText, const std::vector<std::string>& amounts,
               std::ostream& out, std::ostream& err) {
  int32_t id = 0;
  if (!parseId(idText, id, err)) return 2;
  std::optional<int32_t> coins, gems;
  // An empty or odd-length list skips the loop and is reported after it. An even count is also
  // what keeps amounts[i + 1] in range: for "coins 5 gems 2", i is 0 and then 2.
  const bool paired = !amounts.empty() && amounts.size() % 2 == 0;
  for (size_t i = 0; paired && i < amounts.size(); i += 2) {
    // Points at the total that the word names, or is null for an unknown word. A slot already
    // filled means a repeated word, so "coins 5 coins 6" is refused rather than summed or
    // overwritten.
    std::optional<int32_t>* slot = amounts[i] == "coins" ? &coins : amounts[i] == "gems" ? &gems : nullptr;
    if (!slot || slot->has_value()) {
      err << "skarm-server admin: grant takes \"coins N\", \"gems N\" or both, not \"" << amounts[i] << "\"\n";
      return 2;
    }
    auto n = parseInt32(std::string_view(amounts[i + 1]));
    if (!n || *n <= 0 || *n > 1000000000) {
      err << "skarm-server admin: " << amounts[i] << " must be a number from 1 to 1000000000, not \"" << amounts[i + 1]
          << "\"\n";
      return 2;
    }
    *slot = *n;
  }
  if (!paired) {
    err << "skarm-server admin: grant takes \"coins N\", \"gems N\" or both\n";
    return 2;
  }
  // The account is reachable only inside the callback, so the balances needed for the audit and
  // the messages are copied out through these.
  bool found = false, fits = true;
  int32_t nowCoins = 0, nowGems = 0, wasCoins = 0, wasGems = 0;
  const bool stored = store.updateAccount(id, [&](StoredAccount& a) {
    found = true;
    wasCoins = a.coins;
    wasGems = a.gems;
    // A balance past 32 bits cannot reach the game: the grant is refused whole.
    fits = int64_t{a.coins} + coins.value_or(0) <= INT32_MAX && int64_t{a.gems} + gems.value_or(0) <= INT32_MAX;
    // Leaves before either balance is touched. With 2000000000 coins, a grant of 500000000 would
    // make 2500000000, above 2147483647, so gems in the same grant are not added either. The sums
    // are widened to 64 bits because a 32-bit sum would overflow before the comparison.
    if (!fits) return false;
    a.coins += coins.value_or(0);
    a.gems += gems.value_or(0);
    nowCoins = a.coins;
    nowGems = a.gems;
    return true;
  });
  if (!stored || !found) {
    err << "skarm-server admin: " << (found ? "the grant could not be stored for account " : "no account with ID ")
        << id << "\n";
    return 1;
  }
  if (!fits) {
    err << "skarm-server admin: the grant would take account " << id << "'s balance past 2147483647; nothing granted\n";
    return 1;
  }
  auditCommandLine(store, "grant", "player " + std::to_string(id),
                   "{\"coins\":" + std::to_string(wasCoins) + ",\"gems\":" + std::to_string(wasGems) + "}",
                   "{\"coins\":" + std::to_string(nowCoins) + ",\"gems\":" + std::to_string(nowGems) + "}", err);
  // Shared by the log and the operator's output; a currency left out of the grant shows as 0.
  const std::string what = std::to_string(coins.value_or(0)) + " coins and " + std::to_string(gems.value_or(0)) +
                           " gems to account " + std::to_string(id) + ", now " + std::to_string(nowCoins) +
                           " coins and " + std::to_string(nowGems) + " gems";
  logLine("admin granted " + what);
  out << "granted " << what << "\n";
  return 0;
}

// Creates a code or replaces the one stored under the same name. Empty usesText or expires means
// that limit was not given.
int adminPromoAdd(AccountStore& store, const std::string& code, const std::string& coinsText,
                  const std::string& usesText, const std::string& expires, std::ostream& out, std::ostream& err) {
  // The length counts bytes, so characters outside ASCII use up more than one each.
  if (code.empty() || code.size() > 256) {
    err << "skarm-server admin: a promo code needs 1 to 256 bytes\n";
    return 2;
  }
  auto coins = parseInt32(std::string_view(coinsText));
  if (!coins || *coins <= 0) {
    err << "skarm-server admin: COINS must be a positive number, not \"" << coinsText << "\"\n";
    return 2;
  }
  // maxUses and expiresAt begin at zero and stay there when their argument is empty; the closing
  // message reports a zero maxUses as no use limit.
  PromoCode promo{code, *coins, 0, 0, 0};
  if (!usesText.empty()) {
    auto uses = parseInt32(std::string_view(usesText));
    if (!uses || *uses <= 0) {
      err << "skarm-server admin: --uses must be a positive number, not \"" << usesText << "\"\n";
      return 2;
    }
    promo.maxUses = *uses;
  }
  // The empty test comes first so that a missing date never reaches the parser, which writes its
  // result straight into promo.
  if (!expires.empty() && !parseExpiryDate(expires, promo.expiresAt)) {
    err << "skarm-server admin: --expires must be a date YYYY-MM-DD, not \"" << expires << "\"\n";
    return 2;
  }
  // Must run before putPromo: afterwards the lookup could no longer give the old values for the
  // audit or tell an added code from an updated one.
  const auto existing = store.findPromo(code);
  const bool existed = existing.has_value();
  if (!store.putPromo(promo)) {
    err << "skarm-server admin: the promo code could not be stored\n";
    return 1;
  }
  auto promoJson = [](const PromoCode& p) {
    return "{\"code\":" + jsonStringUtf8(p.code) + ",\"coins\":" + std::to_string(p.coins) +
           ",\"maxUses\":" + std::to_string(p.maxUses) + ",\"expiresAt\":" + std::to_string(p.expiresAt) +
           ",\"used\":" + std::to_string(p.used) + "}";
  };
  // A new code has no earlier state, so its before value is the JSON null.
  auditCommandLine(store, existed ? "change promo" : "create promo", "promo " + code,
                   existing ? promoJson(*existing) : "null", promoJson(promo), err);
  out << (existed ? "updated" : "added") << " promo code of " << *coins << " coins"
      << (promo.maxUses ? ", " + std::to_string(promo.maxUses) + " uses" : std::string(", no use limit"))
      << (expires.empty() ? std::string(", no expiry") : ", valid through " + expires) << "\n";
  return 0;
}

}  // namespace skarm::server
