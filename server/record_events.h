// The events the game reads a record back for: box openings and character purchases.
// Each decides on the account as loaded in the change's transaction; a refusal (Box code
// 3, Shop code 1) leaves the account as it was.
#pragma once

#include <cstdint>

#include "core/records.h"
#include "server/account_store.h"
#include "server/policy.h"

namespace skarm::server {

// "open_box_free": the box's own timer, then a prize of its table.
Box openFreeBoxOn(StoredAccount& account, bool big, int64_t now, const Policy& policy);

// "open_box_pay": the price in coins (gold) or gems, then a prize of the big box's table.
Box openPaidBoxOn(StoredAccount& account, bool gold, const Policy& policy);

// "by_character": the offer's character for its price, unless owned or too dear.
Shop buyOfferOn(StoredAccount& account, const ShopOffer& offer);

// "2 h 5 min", "12 min", "40 s": how long a player waits, in words a player reads.
std::u16string waitText(int64_t seconds);

}  // namespace skarm::server
