#include "server/report_events.h"

#include <algorithm>
#include <climits>

#include "core/roster.h"

namespace skarm::server {

namespace {

// Unicode's format characters (general category Cf) of the Basic Multilingual Plane.
bool isFormat(char16_t c) {
  return c == 0x00AD || (c >= 0x0600 && c <= 0x0605) || c == 0x061C || c == 0x06DD || c == 0x070F ||
         (c >= 0x0890 && c <= 0x0891) || c == 0x08E2 || c == 0x180E || (c >= 0x200B && c <= 0x200F) ||
         (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x2064) || (c >= 0x2066 && c <= 0x206F) || c == 0xFEFF ||
         (c >= 0xFFF9 && c <= 0xFFFB);
}

// The format characters beyond it, as code points.
bool isFormat(char32_t c) {
  return c == 0x110BD || c == 0x110CD || (c >= 0x13430 && c <= 0x1343F) || (c >= 0x1BCA0 && c <= 0x1BCA3) ||
         (c >= 0x1D173 && c <= 0x1D17A) || c == 0xE0001 || (c >= 0xE0020 && c <= 0xE007F);
}

}  // namespace

const char* unfitNameText(std::u16string_view text) {
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return "name with control characters";
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      const char32_t cp = 0x10000 + ((static_cast<char32_t>(c) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      if (isFormat(cp)) return "name with format characters";
      ++i;
      continue;
    }
    if (c >= 0xD800 && c <= 0xDFFF) return "name with a lone surrogate";
    if (isFormat(c)) return "name with format characters";
  }
  return nullptr;
}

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
  // Control characters would show as boxes at best, and break the name's line at worst;
  // format characters (bidirectional overrides, zero-width marks) make one name look like
  // another; a lone surrogate cannot be stored as UTF-8 and would come back changed.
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
