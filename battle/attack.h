// A fighter's burst attack: charges, reload routines and projectiles riding on the fighter.
#pragma once

#include <cstdint>
#include <vector>

#include "battle/projectile.h"
#include "platform/engine/engine.h"

namespace skarm {

class Attack : public ComponentOf<Attack> {
 public:
  static constexpr const char* kTypeName = "Attack";

  Ref<Object> projectileTemplate;  // must carry a Projectile
  bool canAttack = true;
  int32_t damage = 0;
  int32_t projectilesCount = 5;  // editor range 1..20
  int32_t attackDuration = 1;    // seconds, editor range 1..10
  int32_t maxAttackCount = 3;    // editor range 1..5
  float reloadingTime = 1.0f;    // seconds, editor range 0.5..3.0
  std::vector<Ref<Projectile>> _projectiles;
  int32_t _attackCount = 0;  // maxAttackCount at scene start

  // Where a projectile appears relative to the fighter, before its random spread.
  static constexpr Vec3 kProjectileOffset{0.0f, 5.0f, 6.0f};

  void start() override;
  void update() override;
  void visitFields(FieldVisitor& v) override;

  // The attack button's action.
  void EasyDamage();
  // Whether Damage would fire a burst now; when not, it ends at once having done nothing.
  bool readyToFire() const { return canAttack && _attackCount >= 1; }
  // The attack routine; bots start it on their own Attack.
  Routine Damage();
  Routine Reload();
};

}  // namespace skarm
