#include "server/admin.h"

#include "platform/text/numbers.h"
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
  bool found = false;
  if (!store.updateAccount(id,
                           [&](StoredAccount& a) {
                             found = true;
                             a.banned = banned;
                             return true;
                           }) ||
      !found) {
    err << "skarm-server admin: no account with ID " << id << "\n";
    return 1;
  }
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
  const bool existed = store.findPromo(code).has_value();
  if (!store.putPromo(promo)) {
    err << "skarm-server admin: the promo code could not be stored\n";
    return 1;
  }
  out << (existed ? "updated" : "added") << " promo code of " << *coins << " coins"
      << (promo.maxUses ? ", " + std::to_string(promo.maxUses) + " uses" : std::string(", no use limit"))
      << (expires.empty() ? std::string(", no expiry") : ", valid through " + expires) << "\n";
  return 0;
}

}  // namespace skarm::server
