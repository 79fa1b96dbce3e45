/*
 * Switches off three layer pairs in the given world; pairs not named here keep their setting.
 */
#include "battle/battle_layers.h"

#include "platform/physics/physics_world.h"

namespace skarm::battle_layers {

void applyTo(PhysicsWorld& world) {
  world.setLayersMeet(Projectile, Projectile, false);
  world.setLayersMeet(Pickup, Pickup, false);
  world.setLayersMeet(Projectile, Pickup, false);
}

}  // namespace skarm::battle_layers
