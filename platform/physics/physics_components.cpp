/*
 * Registers the collider shapes, character controller and falling body with the registry it is
 * given, which makes them the physics components scene files may name.
 */
#include "platform/physics/physics_components.h"

#include "platform/engine/component_registry.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/colliders.h"
#include "platform/physics/falling_body.h"

namespace skarm {

void registerPhysicsComponents(ComponentRegistry& registry) {
  registry.add<BoxCollider>();
  registry.add<SphereCollider>();
  registry.add<CapsuleCollider>();
  registry.add<CharacterController>();
  registry.add<FallingBody>();
}

}  // namespace skarm
