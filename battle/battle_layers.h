// The battle's collision layers and which of them meet. Projectiles and pickups are triggers
// that no component hears about each other (a projectile hurts fighters, a pickup counts for
// a collector), so their pairs among themselves are never formed: in a crowded battle those
// were most of the overlaps the physics phase weighed.
#pragma once

namespace skarm {

class PhysicsWorld;

namespace battle_layers {

inline constexpr int Projectile = 8;
inline constexpr int Pickup = 9;

// Projectile with projectile, pickup with pickup and projectile with pickup do not meet;
// everything else does.
void applyTo(PhysicsWorld& world);

}  // namespace battle_layers
}  // namespace skarm
