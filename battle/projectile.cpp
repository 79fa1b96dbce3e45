#include "battle/projectile.h"

#include "battle/health.h"
#include "platform/engine/fields.h"

namespace skarm {

// A spent projectile's stays would all return at once, and a crowd's contacts are mostly
// those: it stops listening to them until it is armed again.
void Projectile::arm(bool armed) {
  isAttacking = armed;
  listenToTriggerCalls(kTriggerStay, armed);
}

void Projectile::start() { arm(true); }

void Projectile::onTriggerStay(Object& other) {
  // The cheap checks first: a spent projectile, or its own attacker, needs no lookup. The
  // three checks only read, so their order does not change what happens.
  if (!isAttacking || &other == object().parent()) return;
  Health* h = other.getComponent<Health>();
  if (!h) return;
  h->hp -= Damage;
  arm(false);
}

void Projectile::visitFields(FieldVisitor& v) {
  v.field("Damage", Damage);
  v.field("isAttacking", isAttacking);
  // A value written from outside (a scene file, a script) arms it or spends it as well.
  arm(isAttacking);
}

}  // namespace skarm
