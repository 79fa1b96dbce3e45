/*
 * Picks a box's prize by rolling once over the summed weights, then drawing the amount or the
 * character within the chosen kind.
 */
#include "server/box_prizes.h"

#include <random>

#include "server/tokens.h"

namespace skarm::server {

uint64_t drawBelow(uint64_t bound) {
  thread_local std::mt19937_64 engine(secureRandom64());
  // Also keeps a bound of 0 from wrapping to the largest value in bound - 1.
  if (bound <= 1) return 0;
  return std::uniform_int_distribution<uint64_t>(0, bound - 1)(engine);
}

namespace {
int32_t drawBetween(int32_t lo, int32_t hi) {
  // Both ends are included: 5 to 8 draws from four values.
  return lo + static_cast<int32_t>(drawBelow(static_cast<uint64_t>(hi - lo) + 1));
}
}  // namespace

Box drawBoxPrize(const PrizeTable& table, const std::vector<std::u16string>& characters,
                 const std::set<std::u16string>& owned) {
  std::vector<std::u16string> open;
  for (const auto& c : characters)
    if (!owned.count(c)) open.push_back(c);

  const uint64_t total = static_cast<uint64_t>(table.coinsWeight) + table.gemsWeight + table.characterWeight;
  const uint64_t roll = drawBelow(total);
  Box box;
  box.skarmersIs = u"False";
  // With weights 70, 20 and 10, rolls 90 to 99 land here; if open is empty they fail both tests
  // and reach the coin branch.
  if (roll >= static_cast<uint64_t>(table.coinsWeight) + table.gemsWeight && !open.empty()) {
    box.code = 2;
    box.skarmerName = open[drawBelow(open.size())];
    box.skarmersIs = u"True";
  } else if (roll >= static_cast<uint64_t>(table.coinsWeight) &&
             roll < static_cast<uint64_t>(table.coinsWeight) + table.gemsWeight) {
    box.code = 1;
    box.gems = drawBetween(table.gemsMin, table.gemsMax);
  } else {
    box.code = 0;
    box.coins = drawBetween(table.coinsMin, table.coinsMax);
  }
  return box;
}

}  // namespace skarm::server
