#include "server/report_events.h"

#include <algorithm>

#include "core/roster.h"
#include "core/trophy_rule.h"

namespace skarm::server {

std::string applyTrophies(StoredAccount& a, std::u16string_view value, int64_t now, const Policy& policy) {
  if (value == trophies::kWinReport) {
    // Battles take longer than this; a faster stream of wins is a replay, not play.
    if (a.lastTrophyWin != 0 && now >= a.lastTrophyWin && now - a.lastTrophyWin < policy.trophyWinMinIntervalSeconds)
      return "win reported too soon after the last one";
    a.trophies = trophies::afterWin(a.trophies);
    a.lastTrophyWin = now;
    return {};
  }
  if (value == trophies::kLossReport) {
    a.trophies = trophies::afterLoss(a.trophies);
    return {};
  }
  return "trophy change is neither 10 nor -6";
}

std::string applyName(StoredAccount& a, std::u16string_view value, std::span<const std::u16string> developerNames) {
  if (value.empty() || value.size() > kMaxNameUnits) return "name of " + std::to_string(value.size()) + " code units";
  // A lone surrogate cannot be stored as UTF-8 and would come back changed; the other
  // refused characters are the shared name rule's.
  if (const char* why = unfitNameText(value)) return why;
  // The game opens its developer panel for these names, whoever carries them.
  if (!a.developer && std::find(developerNames.begin(), developerNames.end(), value) != developerNames.end())
    return "a developer name, and the account is not marked as a developer's";
  a.name = value;
  return {};
}

std::string applyIcon(StoredAccount& a, std::u16string_view value) {
  auto icons = iconValues();
  if (std::find(icons.begin(), icons.end(), value) == icons.end()) return "unknown icon";
  a.icon = value;
  return {};
}

std::string applyAdvertPrize(StoredAccount& a, std::u16string_view value, int64_t now, const Policy& policy) {
  // The device draws this prize itself, so the server never sees the advert; what it can
  // do is cap how often such a prize arrives.
  const auto& list = policy.advertPrizeList;
  if (!policy.advertUnlockEnabled) return "advert prizes are switched off";
  if (std::find(list.begin(), list.end(), value) == list.end()) return "not an advert prize";
  if (a.owned.count(std::u16string(value))) return "character already owned";
  if (a.lastAdvertUnlock != 0 && now >= a.lastAdvertUnlock &&
      now - a.lastAdvertUnlock < policy.advertUnlockCooldownSeconds)
    return "advert prize too soon after the last one";
  a.owned.insert(std::u16string(value));
  a.lastAdvertUnlock = now;
  return {};
}

}  // namespace skarm::server
