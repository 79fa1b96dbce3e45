/*
 * Checks expiry before the use count, so a code both expired and used up reports Expired.
 */
#include "server/promo_rule.h"

namespace skarm::server {

std::optional<PromoOutcome> promoRefusal(const PromoCode& promo, int64_t now) {
  if (promo.expiresAt != 0 && now >= promo.expiresAt) return PromoOutcome::Expired;
  if (promo.maxUses > 0 && promo.used >= promo.maxUses) return PromoOutcome::UsedUp;
  return std::nullopt;
}

}  // namespace skarm::server
