/*
 * Picks the day's offers from the policy and the day number alone: a seeded generator shuffles the
 * offer indexes, and the first three with different characters win. Reordering the policy's offers
 * therefore changes the result.
 */
#include "server/shop_offers.h"

#include <vector>

#include "core/roster.h"

namespace skarm::server {

namespace {
uint64_t splitMix(uint64_t& state) {
  uint64_t z = (state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}
}  // namespace

std::u16string offerCharacter(const ShopOffer& offer) {
  return offer.name == kTikkVirusShopName ? std::u16string(u"Tikk") : offer.name;
}

std::array<ShopOffer, 3> offersOfDay(const Policy& policy, int64_t nowSeconds) {
  // Rounds down before 1970 too: second -1 gives day -1, where plain division would give 0.
  const int64_t day = nowSeconds >= 0 ? nowSeconds / 86400 : (nowSeconds - 86399) / 86400;
  uint64_t state = policy.shopRotationSeed * 0x100000001B3ull ^ static_cast<uint64_t>(day);
  std::vector<size_t> order(policy.shopOffers.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  // Fisher-Yates from the end; each step advances the generator's state.
  for (size_t i = order.size(); i > 1; --i) std::swap(order[i - 1], order[splitMix(state) % i]);

  std::array<ShopOffer, 3> picked{};
  size_t n = 0;
  for (size_t index : order) {
    const ShopOffer& offer = policy.shopOffers[index];
    bool repeat = false;
    // Compares the characters sold, so two looks of one character count as a repeat.
    for (size_t j = 0; j < n; ++j) repeat = repeat || offerCharacter(picked[j]) == offerCharacter(offer);
    if (repeat) continue;
    picked[n++] = offer;
    if (n == 3) break;
  }
  return picked;  // the policy loader guarantees three different characters
}

}  // namespace skarm::server
