// The promo rule, one for every store: a code works until its expiry second (0: never) and
// for at most maxUses redemptions (0: no limit). The stores only read the code and count its
// use; whether the account is banned or has redeemed the code already are facts they read.
#pragma once

#include <cstdint>
#include <optional>

#include "server/account_store.h"

namespace skarm::server {

// Expired or UsedUp when the code cannot be redeemed at `now`; nullopt when it can.
std::optional<PromoOutcome> promoRefusal(const PromoCode& promo, int64_t now);

}  // namespace skarm::server
