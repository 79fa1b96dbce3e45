/*
 * Builds the server's settings in two steps: a set of built-in defaults, then a TOML file read
 * over them. The loader works on a copy of the caller's policy and hands it to one reader, which
 * goes through the sections in turn, checks key names, types and ranges, and keeps the first fault
 * as its error text. The copy replaces the caller's policy only when all sections pass, so a bad
 * file changes nothing. The version comparison and the date parser at the end stand on their own,
 * and the reader also uses them to check the minimum version and promo expiry dates.
 */
#include "server/policy.h"

#include <toml++/toml.h>

#include <algorithm>
#include <initializer_list>
#include <set>

#include "core/roster.h"
#include "platform/text/numbers.h"
#include "platform/text/utf.h"

namespace skarm::server {

Policy Policy::defaults() {
  Policy p;
  const auto boxes = skarm::boxCharacters();
  p.boxCharacters.assign(boxes.begin(), boxes.end());
  // Only characters the shop has a model for (no Kazo): see shopModelNames.
  for (const DefaultOffer& offer : defaultShopOffers())
    p.shopOffers.push_back({std::u16string(offer.name), offer.price});
  // The characters a finished advert can draw on the device, each once.
  for (std::u16string_view name : advertPrizes())
    if (std::find(p.advertPrizeList.begin(), p.advertPrizeList.end(), name) == p.advertPrizeList.end())
      p.advertPrizeList.emplace_back(name);
  // The values follow PromoSeed's field order: code, coins, uses, expires. So the code gives 100
  // coins, and 0 uses means no limit on redemptions.
  p.promos = {{"WELCOME", 100, 0, ""}};
  return p;
}

namespace {

// Holds the one error text that all section readers share. The value readers treat an absent key
// as success and leave `out` as it was, so a file needs to name only what it changes. A key that
// must be present therefore has to be tested separately by the caller.
struct Reader {
  std::string error;

  bool fail(const std::string& where, const std::string& why) {
    // A later fault must not overwrite the first. Returning false lets a caller write `return
    // fail(...)` in one step.
    if (error.empty()) error = where + ": " + why;
    return false;
  }

  // A misspelt key would otherwise be silently ignored and the default used.
  bool onlyKeys(const toml::table& t, const std::string& where, std::initializer_list<std::string_view> keys) {
    for (auto&& [k, v] : t) {
      (void)v;
      if (std::find(keys.begin(), keys.end(), k.str()) == keys.end())
        return fail(where, "unknown key \"" + std::string(k.str()) + "\"");
    }
    return true;
  }

  // Both bounds are inclusive and are tested on the 64-bit value before it is narrowed. The caller
  // must pass bounds that fit Int, because the cast itself checks nothing.
  template <typename Int>
  bool integer(const toml::table& t, std::string_view key, const std::string& where, Int& out, int64_t lo, int64_t hi) {
    auto node = t[key];
    if (!node) return true;
    // Only an integer node is read as one: the library converts a float such as 1e300 to
    // an integer without a range check, which is undefined.
    const auto v = node.is_integer() ? node.value<int64_t>() : std::nullopt;
    // The test for an empty optional comes first, so a node of the wrong type gets the same
    // message as a number out of range and is not dereferenced.
    if (!v || *v < lo || *v > hi)
      return fail(where + "." + std::string(key),
                  "must be an integer from " + std::to_string(lo) + " to " + std::to_string(hi));
    out = static_cast<Int>(*v);
    return true;
  }

  bool number(const toml::table& t, std::string_view key, const std::string& where, double& out, double lo, double hi) {
    auto node = t[key];
    if (!node) return true;
    auto v = node.value<double>();
    // Whole numbers are accepted too, so `burst = 60` works as well as `burst = 60.0`.
    if (!(node.is_integer() || node.is_floating_point()) || !v || *v < lo || *v > hi)
      return fail(where + "." + std::string(key),
                  "must be a number from " + std::to_string(lo) + " to " + std::to_string(hi));
    out = *v;
    return true;
  }

  bool boolean(const toml::table& t, std::string_view key, const std::string& where, bool& out) {
    auto node = t[key];
    if (!node) return true;
    if (!node.is_boolean()) return fail(where + "." + std::string(key), "must be true or false");
    // The type test above guarantees a value here, so the optional can be dereferenced directly.
    out = *node.value<bool>();
    return true;
  }

  bool text(const toml::table& t, std::string_view key, const std::string& where, std::string& out) {
    auto node = t[key];
    if (!node) return true;
    if (!node.is_string()) return fail(where + "." + std::string(key), "must be a string");
    out = *node.value<std::string>();
    return true;
  }

  // The list in the file replaces the one in `out` instead of adding to it. Repeated names are
  // dropped and the first position is kept; an empty array gives an empty list.
  bool characterList(const toml::table& t, std::string_view key, const std::string& where,
                     std::vector<std::u16string>& out) {
    auto node = t[key];
    if (!node) return true;
    auto* array = node.as_array();
    if (!array) return fail(where + "." + std::string(key), "must be an array of character names");
    std::vector<std::u16string> names;
    for (auto& item : *array) {
      auto s = item.value<std::string>();
      // An item that is not a string becomes an empty name here and is refused by the type test
      // below, where the message shows it as "?".
      std::u16string name = s ? fromUtf8(*s) : u"";
      if (!item.is_string() || !findByFlagKey(name))
        return fail(where + "." + std::string(key), "\"" + (s ? *s : "?") + "\" is not a character's flag key");
      if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
    }
    // Assigned only once all names have passed, so a bad entry leaves the former list whole.
    out = names;
    return true;
  }

  bool prizeTable(const toml::table& boxes, std::string_view key, PrizeTable& out) {
    auto node = boxes[key];
    if (!node) return true;
    const std::string where = "boxes." + std::string(key);
    auto* t = node.as_table();
    if (!t) return fail(where, "must be a table");
    if (!onlyKeys(
            *t, where,
            {"coins_weight", "coins_min", "coins_max", "gems_weight", "gems_min", "gems_max", "character_weight"}))
      return false;
    // Starts from the present table, so keys left out keep their values and the checks below see
    // the merged result. For the default small box, with coins from 20 to 60, a file that sets
    // only `coins_max = 10` is refused because 20 is above 10.
    PrizeTable p = out;
    const int64_t maxAmount = 1000000;
    if (!integer(*t, "coins_weight", where, p.coinsWeight, 0, 1000000) ||
        !integer(*t, "coins_min", where, p.coinsMin, 1, maxAmount) ||
        !integer(*t, "coins_max", where, p.coinsMax, 1, maxAmount) ||
        !integer(*t, "gems_weight", where, p.gemsWeight, 0, 1000000) ||
        !integer(*t, "gems_min", where, p.gemsMin, 1, maxAmount) ||
        !integer(*t, "gems_max", where, p.gemsMax, 1, maxAmount) ||
        !integer(*t, "character_weight", where, p.characterWeight, 0, 1000000))
      return false;
    if (p.coinsMin > p.coinsMax || p.gemsMin > p.gemsMax) return fail(where, "a minimum is above its maximum");
    // No weight can be negative, so the sum is 0 only when all three are. At most it is 3000000,
    // which fits an int.
    if (p.coinsWeight + p.gemsWeight + p.characterWeight == 0) return fail(where, "all weights are 0");
    out = p;
    return true;
  }

  // The table under `key`, or null when it is absent or (with the error set) not a table.
  const toml::table* table(const toml::table& root, std::string_view key) {
    auto node = root[key];
    if (!node) return nullptr;
    if (!node.is_table()) {
      fail(std::string(key), "must be a table");
      return nullptr;
    }
    return node.as_table();
  }

  // The file's top level: its known tables and the minimum client version.
  bool topLevel(const toml::table& root, Policy& p) {
    if (!onlyKeys(root, "policy",
                  {"min_client_version", "start", "boxes", "shop", "advert", "trophies", "limits", "promo"}))
      return false;
    if (!text(root, "min_client_version", "policy", p.minClientVersion)) return false;
    // No dotted number is below "0", so this comparison is true only for text that does not parse:
    // "1.0" becomes {1, 0} against {0, 0} and passes, while "abc" counts as older and is refused.
    // An empty text skips the test because it means that all versions are accepted.
    if (!p.minClientVersion.empty() && versionBelow(p.minClientVersion, "0"))
      return fail("min_client_version", "must be dotted numbers such as \"1.0\"");
    return true;
  }

  bool start(const toml::table& root, Policy& p) {
    const toml::table* t = table(root, "start");
    // A null table has two causes, and the error text tells them apart: with no section it is
    // empty and reading goes on, with a value that is not a table it is set and reading stops.
    if (!t) return error.empty();
    // Seeded with the present icon, so an absent key converts back to the same value before the
    // check against the known icons.
    std::string icon = toUtf8(p.startIcon);
    if (!onlyKeys(*t, "start", {"coins", "gems", "trophies", "icon"}) ||
        !integer(*t, "coins", "start", p.startCoins, 0, 1000000000) ||
        !integer(*t, "gems", "start", p.startGems, 0, 1000000000) ||
        !integer(*t, "trophies", "start", p.startTrophies, 0, 1000000000) || !text(*t, "icon", "start", icon))
      return false;
    p.startIcon = fromUtf8(icon);
    auto icons = iconValues();
    if (std::find(icons.begin(), icons.end(), p.startIcon) == icons.end())
      return fail("start.icon", "is not one of the nine icon values");
    return error.empty();
  }

  bool boxes(const toml::table& root, Policy& p) {
    const toml::table* t = table(root, "boxes");
    if (!t) return error.empty();
    // The file speaks in minutes and the policy in seconds. The defaults come out as 240 and 1440
    // and are written back below even when the keys are absent, so a default that is not a whole
    // number of minutes would be rounded down.
    int64_t freeMinutes = p.freeBoxSeconds / 60, bigMinutes = p.bigBoxSeconds / 60;
    if (!onlyKeys(*t, "boxes",
                  {"free_box_minutes", "big_box_minutes", "gold_price", "gems_price", "characters", "box", "big"}) ||
        !integer(*t, "free_box_minutes", "boxes", freeMinutes, 0, 525600) ||
        !integer(*t, "big_box_minutes", "boxes", bigMinutes, 0, 525600) ||
        !integer(*t, "gold_price", "boxes", p.bigBoxGoldPrice, 1, 1000000000) ||
        !integer(*t, "gems_price", "boxes", p.bigBoxGemsPrice, 1, 1000000000) ||
        !characterList(*t, "characters", "boxes", p.boxCharacters) || !prizeTable(*t, "box", p.smallBox) ||
        !prizeTable(*t, "big", p.bigBox))
      return false;
    p.freeBoxSeconds = freeMinutes * 60;
    p.bigBoxSeconds = bigMinutes * 60;
    return error.empty();
  }

  // One [[shop.offer]] entry: a known character (or the virus skin) with a price.
  bool shopOffer(const toml::node& item, ShopOffer& offer) {
    auto* o = item.as_table();
    if (!o) return fail("shop.offer", "must be an array of tables ([[shop.offer]])");
    std::string name;
    if (!onlyKeys(*o, "shop.offer", {"name", "price"}) || !text(*o, "name", "shop.offer", name) ||
        !integer(*o, "price", "shop.offer", offer.price, 1, 1000000000))
      return false;
    offer.name = fromUtf8(name);
    const bool known = offer.name == kTikkVirusShopName || findByFlagKey(offer.name);
    // The price is looked up again because integer() accepts a missing key and would leave the
    // offer at price 0.
    if (!known || !(*o)["price"])
      return fail("shop.offer", "needs a character's flag key (or \"Tikk_Virus\") and a price");
    // The game would show another character's model in the slot and sell this one.
    auto shown = shopModelNames();
    if (std::find(shown.begin(), shown.end(), offer.name) == shown.end())
      return fail("shop.offer", "\"" + name + "\" cannot be offered: the game's shop has no model for it");
    return true;
  }

  bool shopOffers(const toml::table& shopTable, std::vector<ShopOffer>& out) {
    auto node = shopTable["offer"];
    if (!node) return true;
    auto* offers = node.as_array();
    if (!offers) return fail("shop.offer", "must be an array of tables ([[shop.offer]])");
    std::vector<ShopOffer> list;
    std::set<std::u16string> characters;
    for (auto& item : *offers) {
      ShopOffer offer;
      if (!shopOffer(item, offer)) return false;
      // The virus skin counts as Tikk. Offers of Tikk, Tikk_Virus and one other character are
      // therefore only two different characters and fail the minimum of three below.
      characters.insert(offer.name == kTikkVirusShopName ? std::u16string(u"Tikk") : offer.name);
      list.push_back(offer);
    }
    if (characters.size() < 3) return fail("shop.offer", "needs offers of at least three different characters");
    // The file's offers replace the defaults as a whole. Without an `offer` key the early return
    // above keeps the defaults.
    out = list;
    return true;
  }

  bool shop(const toml::table& root, Policy& p) {
    const toml::table* t = table(root, "shop");
    if (!t) return error.empty();
    if (!onlyKeys(*t, "shop", {"rotation_seed", "offer"}) ||
        !integer(*t, "rotation_seed", "shop", p.shopRotationSeed, 0, INT64_MAX))
      return false;
    if (!shopOffers(*t, p.shopOffers)) return false;
    return error.empty();
  }

  bool advert(const toml::table& root, Policy& p) {
    const toml::table* t = table(root, "advert");
    if (!t) return error.empty();
    // Converted to whole days and back, as with the box timers: the default of 1209600 seconds
    // becomes 14.
    int64_t days = p.advertUnlockCooldownSeconds / 86400;
    if (!onlyKeys(*t, "advert", {"unlock_enabled", "unlock_cooldown_days", "prize_list"}) ||
        !boolean(*t, "unlock_enabled", "advert", p.advertUnlockEnabled) ||
        !integer(*t, "unlock_cooldown_days", "advert", days, 0, 3650) ||
        !characterList(*t, "prize_list", "advert", p.advertPrizeList))
      return false;
    p.advertUnlockCooldownSeconds = days * 86400;
    return error.empty();
  }

  bool trophies(const toml::table& root, Policy& p) {
    const toml::table* t = table(root, "trophies");
    if (!t) return error.empty();
    if (!onlyKeys(*t, "trophies", {"win_min_interval_seconds"}) ||
        !integer(*t, "win_min_interval_seconds", "trophies", p.trophyWinMinIntervalSeconds, 0, 86400))
      return false;
    return error.empty();
  }

  bool limits(const toml::table& root, Policy& p) {
    const toml::table* t = table(root, "limits");
    if (!t) return error.empty();
    // A new limit has to be added to this list as well as to the reads below, or onlyKeys()
    // refuses the file that sets it.
    if (!onlyKeys(*t, "limits",
                  {"http_threads", "store_threads", "store_queue", "max_body_bytes", "max_field_length",
                   "requests_per_second", "burst", "account_requests_per_second", "account_burst", "creates_per_hour",
                   "connections_per_address"}) ||
        !integer(*t, "http_threads", "limits", p.httpThreads, 0, 256) ||
        !integer(*t, "store_threads", "limits", p.storeThreads, 0, 1024) ||
        !integer(*t, "store_queue", "limits", p.storeQueue, 0, 1 << 20) ||
        !integer(*t, "max_body_bytes", "limits", p.maxBodyBytes, 256, 1 << 20) ||
        !integer(*t, "max_field_length", "limits", p.maxFieldUnits, 16, 4096) ||
        !number(*t, "requests_per_second", "limits", p.requestsPerSecond, 0, 1e6) ||
        !number(*t, "burst", "limits", p.requestBurst, 1, 1e6) ||
        !number(*t, "account_requests_per_second", "limits", p.accountRequestsPerSecond, 0, 1e6) ||
        !number(*t, "account_burst", "limits", p.accountBurst, 1, 1e6) ||
        !integer(*t, "creates_per_hour", "limits", p.createsPerHour, 0, 1000000) ||
        !integer(*t, "connections_per_address", "limits", p.connectionsPerAddress, 1, 65536))
      return false;
    return error.empty();
  }

  // One [[promo]] entry: a code with its coins, and optionally uses and an expiry date.
  bool promo(const toml::node& item, PromoSeed& seed) {
    auto* t = item.as_table();
    if (!t) return fail("promo", "must be an array of tables ([[promo]])");
    if (!onlyKeys(*t, "promo", {"code", "coins", "uses", "expires"}) || !text(*t, "code", "promo", seed.code) ||
        !integer(*t, "coins", "promo", seed.coins, 1, 1000000000) ||
        !integer(*t, "uses", "promo", seed.uses, 0, 1000000000) || !text(*t, "expires", "promo", seed.expires))
      return false;
    // Only receives the parser's result. The seed keeps the date as text, so the call serves
    // purely as a check.
    int64_t end = 0;
    // Like an offer's price, `coins` must be looked up here because integer() lets a missing key
    // pass. Missing `uses` and `expires` are fine and keep the seed's defaults.
    if (seed.code.empty() || !(*t)["coins"]) return fail("promo", "needs a non-empty code and coins");
    if (!seed.expires.empty() && !parseExpiryDate(seed.expires, end))
      return fail("promo.expires", "must be a date YYYY-MM-DD");
    return true;
  }

  bool promos(const toml::table& root, Policy& p) {
    auto node = root["promo"];
    if (!node) return error.empty();
    auto* items = node.as_array();
    if (!items) return fail("promo", "must be an array of tables ([[promo]])");
    std::vector<PromoSeed> list;
    for (auto& item : *items) {
      PromoSeed seed;
      if (!promo(item, seed)) return false;
      list.push_back(seed);
    }
    // Replaces the default codes too: a file with any [[promo]] entry must list WELCOME itself to
    // keep it.
    p.promos = list;
    return error.empty();
  }
};

}  // namespace

bool loadPolicyFile(const std::string& path, Policy& policy, std::string& error) {
  toml::table root;
  try {
    root = toml::parse_file(path);
  } catch (const toml::parse_error& e) {
    error = "policy file " + path + ": " + std::string(e.description());
    return false;
  }
  // Keys that the file leaves out keep the values the caller passed in, so the caller chooses the
  // base, such as Policy::defaults().
  Policy p = policy;
  Reader r;
  // The tables are read in this order and the first fault stops the reading, so it is the one reported.
  const bool ok = r.topLevel(root, p) && r.start(root, p) && r.boxes(root, p) && r.shop(root, p) && r.advert(root, p) &&
                  r.trophies(root, p) && r.limits(root, p) && r.promos(root, p);
  if (!ok) {
    error = "policy file " + path + ": " + r.error;
    return false;
  }
  policy = p;
  return true;
}

// Compares part by part as numbers, not as text, so "1.2" is below "1.10" because 2 < 10. An
// unreadable minimum is tested first and makes the result false whatever the version is.
bool versionBelow(std::string_view version, std::string_view minimum) {
  auto parts = [](std::string_view text, std::vector<int64_t>& out) {
    if (text.empty()) return false;
    size_t start = 0;
    while (true) {
      size_t dot = text.find('.', start);
      std::string_view piece = text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start);
      // The empty test catches "1..2", ".1" and a trailing dot: for "1." the next start equals the
      // text's length, which substr allows and answers with an empty piece.
      if (piece.empty() || piece.size() > 9 ||
          !std::all_of(piece.begin(), piece.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return false;
      out.push_back(*parseInt32(piece));  // nine digits or fewer always fit
      if (dot == std::string_view::npos) return true;
      start = dot + 1;
    }
  };
  std::vector<int64_t> have, need;
  if (!parts(minimum, need)) return false;
  if (!parts(version, have)) return true;
  size_t n = std::max(have.size(), need.size());
  // Vector comparison puts a shorter vector below a longer one that begins with it, so without the
  // zeros "1.0" would count as older than "1.0.0".
  have.resize(n, 0);
  need.resize(n, 0);
  return have < need;
}

bool parseExpiryDate(std::string_view text, int64_t& endOfDay) {
  // The length must be tested first: the indexing here and the fixed positions read below rely on
  // ten characters.
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  // Gives -1 for a part that cannot be read, which the lower bounds on year, month and day then
  // refuse.
  auto num = [&](size_t at, size_t len) {
    auto v = parseInt32(text.substr(at, len));
    return (v && *v >= 0 && text[at] != '-') ? *v : -1;
  };
  int y = num(0, 4), m = num(5, 2), d = num(8, 2);
  if (y < 1970 || m < 1 || m > 12 || d < 1) return false;
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  // The month is already known to be 1 to 12, so the index stays inside the table. 2024-02-29 and
  // 2000-02-29 pass, 2100-02-29 does not.
  if (d > kDays[m - 1] + (m == 2 && leap ? 1 : 0)) return false;
  // Days from the civil date (proleptic Gregorian), the usual era-based conversion.
  const int yy = y - (m <= 2 ? 1 : 0);
  // Years are counted from March, so January and February belong to the year before and a leap day
  // falls at the year's end. An era is 400 such years, or 146097 days.
  const int era = yy / 400;
  const int yoe = yy - era * 400;
  const int doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // The subtraction moves day 0 to 1970-01-01. For 2024-03-01, era is 5, yoe 24, doy 0 and doe
  // 8766, so days is 730485 + 8766 - 719468 = 19783.
  const int64_t days = static_cast<int64_t>(era) * 146097 + doe - 719468;
  // One day is added so the named day still counts in full; the result is the first second that is
  // too late. 1970-01-01 gives 86400.
  endOfDay = (days + 1) * 86400;
  return true;
}

}  // namespace skarm::server
