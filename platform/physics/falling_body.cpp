#include "platform/physics/falling_body.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/physics/physics_world.h"

namespace skarm {

void FallingBody::update() {
  // Without a collision world there is no ground to find, so nothing falls.
  auto* world = engine().system<PhysicsWorld>();
  if (!world || !(gravity > 0)) return;
  const float dt = engine().deltaTime();
  fallSpeed = std::min(maxFallSpeed, std::max(0.0f, fallSpeed) + gravity * dt);
  world->fall(*this, fallSpeed * dt);
}

void FallingBody::visitFields(FieldVisitor& v) {
  v.field("gravity", gravity);
  v.field("maxFallSpeed", maxFallSpeed);
  v.field("fallSpeed", fallSpeed);
  v.field("resting", resting);
}

}  // namespace skarm
