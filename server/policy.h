// Everything the protocol leaves to the server: balances, timers, prices, odds, the shop's
// offers, promo codes, the advert prize and the limits. Defaults are playable as they are;
// a TOML file (see docs/policy.example.toml) overrides any of them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace skarm::server {

struct PrizeTable {
  int coinsWeight = 0;
  int32_t coinsMin = 0;
  int32_t coinsMax = 0;
  int gemsWeight = 0;
  int32_t gemsMin = 0;
  int32_t gemsMax = 0;
  int characterWeight = 0;
};

struct ShopOffer {
  std::u16string name;  // the slot's name reply: a flag-key name or "Tikk_Virus"
  int32_t price = 0;
};

struct PromoSeed {
  std::string code;  // UTF-8, exactly as the player types it
  int32_t coins = 0;
  int32_t uses = 0;     // redemptions over all accounts; 0 means no limit
  std::string expires;  // "YYYY-MM-DD" (valid through that UTC day) or empty
};

struct Policy {
  std::string minClientVersion = "1.0";  // empty: every version is accepted

  int32_t startCoins = 100;
  int32_t startGems = 10;
  int32_t startTrophies = 0;
  std::u16string startIcon = u"Varla";

  int64_t freeBoxSeconds = int64_t{4} * 3600;  // "open_box_free" "box"
  int64_t bigBoxSeconds = int64_t{24} * 3600;  // "open_box_free" "big"
  int32_t bigBoxGoldPrice = 500;               // "open_box_pay" "big_gold", in coins
  int32_t bigBoxGemsPrice = 50;                // "open_box_pay" "big_gems", in gems
  PrizeTable smallBox{60, 20, 60, 30, 2, 6, 10};
  PrizeTable bigBox{50, 100, 300, 35, 10, 30, 15};
  std::vector<std::u16string> boxCharacters;  // flag keys a box may give

  std::vector<ShopOffer> shopOffers;
  uint64_t shopRotationSeed = 1;

  // Off: the game writes "False" for every fighter it does not own at each login, so only a
  // forged report ever reaches this grant.
  bool advertUnlockEnabled = false;
  int64_t advertUnlockCooldownSeconds = int64_t{14} * 86400;
  std::vector<std::u16string> advertPrizeList;

  int64_t trophyWinMinIntervalSeconds = 20;

  int httpThreads = 0;              // I/O threads; 0: half the cores (ioThreadsFor)
  int storeThreads = 0;             // threads for the requests that use the database; 0: the store's (storeThreadsFor)
  int storeQueue = 1024;            // such requests waiting for one of them; beyond, 503 "try later."
  int connectionsPerAddress = 128;  // open connections per client address (phones behind one router share it)
  size_t maxBodyBytes = 4096;
  size_t maxFieldUnits = 256;
  double requestsPerSecond = 20;  // per client address (several phones may share one); 0 = off
  double requestBurst = 60;
  double accountRequestsPerSecond = 5;  // per account, for "/event" and "/shop/promo"; 0 = off
  double accountBurst = 20;
  int createsPerHour = 20;  // per client address; 0 switches it off

  std::vector<PromoSeed> promos;

  static Policy defaults();
};

// Reads a policy file over the defaults. On a bad file, false and `error` says why.
bool loadPolicyFile(const std::string& path, Policy& policy, std::string& error);

// "1.0" < "1.0.1" < "1.2" < "1.10"; a text that is not dotted numbers is older than anything.
bool versionBelow(std::string_view version, std::string_view minimum);

// Checks a "YYYY-MM-DD" text; gives the first second after that UTC day.
bool parseExpiryDate(std::string_view text, int64_t& endOfDay);

}  // namespace skarm::server
