/*
 * Applies box openings and shop purchases to a StoredAccount in memory and returns the outcome.
 * Each operation checks its wait, price or ownership before it changes anything, so a refusal
 * leaves the account as it was. An accepted box is drawn against the characters owned so far, then
 * credited; nothing here stores the account.
 */
#include "server/record_events.h"

#include <algorithm>
#include <climits>

#include "core/roster.h"
#include "platform/text/numbers.h"
#include "server/box_prizes.h"
#include "server/shop_offers.h"

namespace skarm::server {

namespace {

int32_t credited(int32_t balance, int32_t amount) {
  // The sum is taken in 64 bits, so a balance near the limit stops at INT32_MAX instead of
  // overflowing.
  return static_cast<int32_t>(std::min<int64_t>(static_cast<int64_t>(balance) + amount, INT32_MAX));
}

// Other codes, such as the 3 of a refusal, change nothing.
void applyPrize(StoredAccount& a, const Box& box) {
  if (box.code == 0) a.coins = credited(a.coins, box.coins);
  if (box.code == 1) a.gems = credited(a.gems, box.gems);
  if (box.code == 2) a.owned.insert(box.skarmerName);
}

Box refusal(std::u16string reason) {
  Box box;
  box.code = 3;
  box.skarmersIs = u"False";
  box.Reason = std::move(reason);
  return box;
}

// Names in reasons as the game shows them ("TIKK").
std::u16string displayName(const std::u16string& flagKey) {
  const Character* c = findByFlagKey(flagKey);
  return c ? std::u16string(c->displayName) : flagKey;
}

}  // namespace

std::u16string waitText(int64_t seconds) {
  if (seconds < 60) return formatInt(std::max<int64_t>(seconds, 1)) + u" s";
  // Rounds up: 61 s gives 120 / 60 = 2 min, and 3541 s gives 60 minutes, shown as "1 h".
  const int64_t minutes = (seconds + 59) / 60;  // never promise a box sooner than it opens
  if (minutes < 60) return formatInt(minutes) + u" min";
  const int64_t h = minutes / 60, m = minutes % 60;
  return m == 0 ? formatInt(h) + u" h" : formatInt(h) + u" h " + formatInt(m) + u" min";
}

Box openFreeBoxOn(StoredAccount& a, bool big, int64_t now, const Policy& policy) {
  int64_t& last = big ? a.lastBigBox : a.lastFreeBox;
  // A clock set back (or a hand-edited row) must not lock the box for years.
  const int64_t next = last > now ? now : last + (big ? policy.bigBoxSeconds : policy.freeBoxSeconds);
  // A `last` of 0 means no opening yet, so there is no wait. With last = 1000 and now = 400, next
  // is 400: the box opens and `last` becomes 400, which brings back the normal wait.
  if (last != 0 && now < next)
    return refusal((big ? u"The big box opens again in " : u"The box opens again in ") + waitText(next - now) + u".");
  Box prize = drawBoxPrize(big ? policy.bigBox : policy.smallBox, policy.boxCharacters, a.owned);
  applyPrize(a, prize);
  last = now;
  return prize;
}

Box openPaidBoxOn(StoredAccount& a, bool gold, const Policy& policy) {
  const int32_t price = gold ? policy.bigBoxGoldPrice : policy.bigBoxGemsPrice;
  int32_t& balance = gold ? a.coins : a.gems;
  if (balance < price)
    return refusal(u"The big box costs " + formatInt(price) + (gold ? u" coins" : u" gems") + u"; you have " +
                   formatInt(balance) + u".");
  // Paying before the prize is credited leaves room below the INT32_MAX cap for coins or gems won.
  balance -= price;
  Box prize = drawBoxPrize(policy.bigBox, policy.boxCharacters, a.owned);
  applyPrize(a, prize);
  return prize;
}

Shop buyOfferOn(StoredAccount& a, const ShopOffer& offer) {
  const std::u16string character = offerCharacter(offer);
  Shop result;
  // The starter character counts as owned even when the set lacks it.
  if (a.owned.count(character) || character == kStarterFlagKey) {
    result.code = 1;
    result.Reason = u"You already own " + displayName(character) + u".";
    return result;
  }
  if (a.coins < offer.price) {
    result.code = 1;
    result.Reason = displayName(character) + u" costs " + formatInt(offer.price) + u" coins; you have " +
                    formatInt(a.coins) + u".";
    return result;
  }
  a.coins -= offer.price;
  a.owned.insert(character);
  result.code = 0;
  result.name = character;
  return result;
}

}  // namespace skarm::server
