#include "battle/attack.h"

#include "platform/audio/audio_system.h"
#include "platform/audio/sound_names.h"

#include "platform/engine/fields.h"

namespace skarm {

void Attack::start() { _attackCount = maxAttackCount; }

void Attack::update() {
  // A fresh reload every frame: once the first one has run its time, a spent charge comes
  // back at the next frame. Each is a Reload routine begun now, noted by its end time (the
  // time a wait of reloadingTime reads) for the one routine that walks them.
  Reloads& r = *reloads_.reloads;
  r.due.push_back(engine().time() + static_cast<double>(reloadingTime));
  if (!r.walked) {
    r.walked = true;
    startRoutine(walkReloads(reloads_.reloads));
  }
  if (_attackCount == maxAttackCount) canAttack = true;
}

void Attack::onDisable() {
  // Switched off with its object: the routines stop, the reloads begun with them.
  if (object().activeInHierarchy()) return;  // only this component switched off: they go on
  reloads_.reloads = std::make_shared<Reloads>();
}

Routine Attack::walkReloads(std::shared_ptr<Reloads> reloads) {
  // Ends with the routines of this component (its object switched off, the component or the
  // scene gone): whatever it still held ends with it.
  struct Ends {
    Reloads& r;
    ~Ends() {
      r.walked = false;
      r.due.clear();
    }
  } ends{*reloads};
  for (;;) {
    // A wait of no time is over at every frame's routine turn, the first one included: each
    // reload ends at the turn its own wait would have.
    co_await waitSeconds(0.0f);
    const double now = engine().time();
    // Each ended reload gives back a charge up to the most, which comes to the same in any
    // order.
    std::erase_if(reloads->due, [&](double end) {
      if (!(now + 1e-9 >= end)) return false;  // a wait's own test: a time that is no number never ends
      if (_attackCount < maxAttackCount) ++_attackCount;
      return true;
    });
  }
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
