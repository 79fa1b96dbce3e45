#include "server/admin.h"

#include <ctime>

#include "platform/text/numbers.h"
#include "server/console/audit.h"
#include "server/game_service.h"
#include "server/policy.h"
#include "server/record_json.h"

namespace skarm::server {

namespace {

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
  if (!console::recordAudit(store, static_cast<int64_t>(std::time(nullptr)), console::commandLineOperator(), action,
                            target, before, after))
    err << "skarm-server admin: the change is made, but the audit trail did not take it\n";
}

std::string adminAccountJson(const StoredAccount& a) {
  std::string record = accountJson(accountRecord(a));
  record.pop_back();  // reopen the object for the bookkeeping members
  record += ",\"banned\":" + std::string(a.banned ? "true" : "false");
  record += ",\"createdAt\":" + std::to_string(a.createdAt);
  record += ",\"lastFreeBox\":" + std::to_string(a.lastFreeBox);
  record += ",\"lastBigBox\":" + std::to_string(a.lastBigBox);
  record += ",\"lastAdvertUnlock\":" + std::to_string(a.lastAdvertUnlock);
  record += ",\"lastTrophyWin\":" + std::to_string(a.lastTrophyWin);
  record += ",\"device\":{\"anroidID\":" + jsonStringUtf8(a.device.deviceId) +
            ",\"SystemLanguage\":" + jsonStringUtf8(a.device.systemLanguage) +
            ",\"createdVersion\":" + jsonStringUtf8(a.device.createdVersion) +
            ",\"deviceModel\":" + jsonStringUtf8(a.device.deviceModel) +
            ",\"osVersion\":" + jsonStringUtf8(a.device.osVersion) + "}}";
  return record;
}

int adminBan(AccountStore& store, const std::string& idText, bool banned, std::ostream& out, std::ostream& err) {
  int32_t id = 0;
  if (!parseId(idText, id, err)) return 2;
  bool found = false, was = false;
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
  auditCommandLine(store, banned ? "ban" : "unban", "player " + std::to_string(id),
                   std::string("{\"banned\":") + (was ? "true" : "false") + "}",
                   std::string("{\"banned\":") + (banned ? "true" : "false") + "}", err);
  out << (banned ? "banned" : "unbanned") << " account " << id << "\n";
  return 0;
}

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

int adminPromoAdd(AccountStore& store, const std::string& code, const std::string& coinsText,
                  const std::string& usesText, const std::string& expires, std::ostream& out, std::ostream& err) {
  if (code.empty() || code.size() > 256) {
    err << "skarm-server admin: a promo code needs 1 to 256 bytes\n";
    return 2;
  }
  auto coins = parseInt32(std::string_view(coinsText));
  if (!coins || *coins <= 0) {
    err << "skarm-server admin: COINS must be a positive number, not \"" << coinsText << "\"\n";
    return 2;
  }
  PromoCode promo{code, *coins, 0, 0, 0};
  if (!usesText.empty()) {
    auto uses = parseInt32(std::string_view(usesText));
    if (!uses || *uses <= 0) {
      err << "skarm-server admin: --uses must be a positive number, not \"" << usesText << "\"\n";
      return 2;
    }
    promo.maxUses = *uses;
  }
  if (!expires.empty() && !parseExpiryDate(expires, promo.expiresAt)) {
    err << "skarm-server admin: --expires must be a date YYYY-MM-DD, not \"" << expires << "\"\n";
    return 2;
  }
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
  auditCommandLine(store, existed ? "change promo" : "create promo", "promo " + code,
                   existing ? promoJson(*existing) : "null", promoJson(promo), err);
  out << (existed ? "updated" : "added") << " promo code of " << *coins << " coins"
      << (promo.maxUses ? ", " + std::to_string(promo.maxUses) + " uses" : std::string(", no use limit"))
      << (expires.empty() ? std::string(", no expiry") : ", valid through " + expires) << "\n";
  return 0;
}

}  // namespace skarm::server
