#include "server/report_events.h"

#include <algorithm>
#include <climits>

#include "core/roster.h"

namespace skarm::server {

std::string applyTrophies(StoredAccount& a, std::u16string_view value, int64_t now, const Policy& policy) {
  if (value == u"10") {
    // Battles take longer than this; a faster stream of wins is a replay, not play.
    if (a.lastTrophyWin != 0 && now >= a.lastTrophyWin && now - a.lastTrophyWin < policy.trophyWinMinIntervalSeconds)
      return "win reported too soon after the last one";
    a.trophies = a.trophies > INT32_MAX - 10 ? INT32_MAX : std::max(0, a.trophies) + 10;
    a.lastTrophyWin = now;
    return {};
  }
  if (value == u"-6") {
    // The game lowers its count only from 6 up and keeps 1 to 5 as they are; the next login
    // copies this count onto the device, so the two must agree.
    if (a.trophies >= 6) a.trophies -= 6;
    return {};
  }
  return "trophy change is neither 10 nor -6";
}

std::string applyName(StoredAccount& a, std::u16string_view value) {
  if (value.empty() || value.size() > kMaxNameUnits) return "name of " + std::to_string(value.size()) + " code units";
  // A lone surrogate cannot be stored as UTF-8 and would come back changed; the other
  // refused characters are the shared name rule's.
  if (const char* why = unfitNameText(value)) return why;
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
