#include "battle/projectile.h"

#include "battle/health.h"
#include "platform/engine/fields.h"

namespace skarm {

void Projectile::start() { isAttacking = true; }

void Projectile::onTriggerStay(Object& other) {
  // The cheap checks first: a spent projectile, or its own attacker, needs no lookup. The
  // three checks only read, so their order does not change what happens.
  if (!isAttacking || &other == object().parent()) return;
  Health* h = other.getComponent<Health>();
  if (!h) return;
  h->hp -= Damage;
  isAttacking = false;
}

void Projectile::visitFields(FieldVisitor& v) {
  v.field("Damage", Damage);
  v.field("isAttacking", isAttacking);
}

}  // namespace skarm
