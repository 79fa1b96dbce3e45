// The shop's three offers of the day. The same UTC day always gives the same offers, so
// every server instance agrees and a restart changes nothing.
#pragma once

#include <array>
#include <cstdint>

#include "server/policy.h"

namespace skarm::server {

// Three offers of three different characters.
std::array<ShopOffer, 3> offersOfDay(const Policy& policy, int64_t nowSeconds);

// The character an offer sells: "Tikk_Virus" is Tikk's look in the shop.
std::u16string offerCharacter(const ShopOffer& offer);

}  // namespace skarm::server
