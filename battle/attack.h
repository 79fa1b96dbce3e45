// A fighter's burst attack: charges, reload routines and projectiles riding on the fighter.
#pragma once

#include <cstdint>
#include <memory>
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
  void onDisable() override;
  void visitFields(FieldVisitor& v) override;

  // The attack button's action.
  void EasyDamage();
  // Whether Damage would fire a burst now; when not, it ends at once having done nothing.
  bool readyToFire() const { return canAttack && _attackCount >= 1; }
  // The attack routine; bots start it on their own Attack.
  Routine Damage();
  // One reload: after reloadingTime a spent charge comes back.
  Routine Reload();

 private:
  // The reloads of the frames so far, each due at its time, as one routine walks them: what a
  // Reload routine started every frame does, without a routine (and its allocation) a frame.
  // Shared with the walking routine, which may outlive this component's fields.
  struct Reloads {
    std::vector<double> due;  // the times they end, in the order begun
    bool walked = false;      // a routine walks them
  };
  struct ReloadsHandle {
    std::shared_ptr<Reloads> reloads = std::make_shared<Reloads>();
    ReloadsHandle() = default;
    // A copy of the fighter has no routines: none of the original's reloads.
    ReloadsHandle(const ReloadsHandle&) {}
    ReloadsHandle& operator=(const ReloadsHandle&) = delete;
  };
  Routine walkReloads(std::shared_ptr<Reloads> reloads);
  ReloadsHandle reloads_;
};

}  // namespace skarm
