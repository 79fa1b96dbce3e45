// What a box holds: one weighted draw over coins, gems and a character not yet owned.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "core/records.h"
#include "server/policy.h"

namespace skarm::server {

// Uniform integer in [0, bound) from a per-thread generator seeded from the secure source.
uint64_t drawBelow(uint64_t bound);

// A Box record with code 0 (coins), 1 (gems) or 2 (character). A character draw with
// nothing left to give becomes a coin prize.
Box drawBoxPrize(const PrizeTable& table, const std::vector<std::u16string>& characters,
                 const std::set<std::u16string>& owned);

}  // namespace skarm::server
