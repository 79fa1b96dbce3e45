#include "battle/projectile.h"

#include "battle/health.h"

namespace skarm {

void Projectile::start() { isAttacking = true; }

void Projectile::onTriggerStay(Object& other) {
  Health* h = other.getComponent<Health>();
  if (!h || !isAttacking) return;
  if (&other == object().parent()) return;
  h->hp -= Damage;
  isAttacking = false;
}

}  // namespace skarm
