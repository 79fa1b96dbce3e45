#include "battle/attack.h"

#include "platform/audio/audio_system.h"
#include "platform/audio/sound_names.h"

#include "platform/engine/fields.h"

namespace skarm {

void Attack::start() { _attackCount = maxAttackCount; }

void Attack::update() {
  // A fresh reload every frame: once the first one has run its time, a spent charge comes
  // back at the next frame.
  startRoutine(Reload());
  if (_attackCount == maxAttackCount) canAttack = true;
}

void Attack::visitFields(FieldVisitor& v) {
  v.field("projectileTemplate", projectileTemplate);
  v.field("canAttack", canAttack);
  v.field("damage", damage);
  v.field("projectilesCount", projectilesCount);
  v.field("attackDuration", attackDuration);
  v.field("maxAttackCount", maxAttackCount);
  v.field("reloadingTime", reloadingTime);
  v.field("_projectiles", _projectiles);
  v.field("_attackCount", _attackCount);
}

void Attack::EasyDamage() { startRoutine(Damage()); }

Routine Attack::Damage() {
  if (!readyToFire()) co_return;
  --_attackCount;
  playSound(engine(), sounds::Attack);
  canAttack = false;
  Random& random = engine().random();
  for (int32_t i = 0; i < projectilesCount; ++i) {
    if (!projectileTemplate) break;
    Object& copy = engine().instantiate(*projectileTemplate, &object());
    const float a = random.range(-2.0f, 4.0f);
    const float b = random.range(-1.0f, 2.0f);
    const float c = random.range(1.0f, 5.0f);
    Transform& t = copy.transform();
    t.setLocalPosition(t.localPosition() + kProjectileOffset + Vec3{a, b, c});
    t.setLocalScale({2.0f, random.range(2.0f, 3.0f), 2.0f});
    if (auto* projectile = copy.getComponent<Projectile>()) projectile->Damage = damage;
  }
  co_await waitSeconds(static_cast<float>(attackDuration));
  // Takes every projectile of this fighter, also those of attacks still running.
  _projectiles.clear();
  for (Projectile* p : object().getComponentsInChildren<Projectile>()) {
    _projectiles.emplace_back(p);
    engine().destroy(p->object());
  }
  co_await waitSeconds(1.0f);
  canAttack = true;
}

Routine Attack::Reload() {
  co_await waitSeconds(reloadingTime);
  if (_attackCount < maxAttackCount) ++_attackCount;
}

}  // namespace skarm
