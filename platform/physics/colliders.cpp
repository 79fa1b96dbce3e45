/*
 * Ties colliders to the physics world over their lifetime and lists their fields for a visitor.
 * Without a PhysicsWorld the lifetime hooks do nothing.
 */
#include "platform/physics/colliders.h"

#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/object.h"
#include "platform/physics/physics_world.h"

namespace skarm {

void Collider::awake() {
  if (auto* world = engine().system<PhysicsWorld>()) world->track(*this);
}

void Collider::onEnable() {
  if (auto* world = engine().system<PhysicsWorld>()) {
    world->track(*this);
    world->noteChanged();
  }
}

// The collider stays tracked while disabled; onDestroy is what untracks it.
void Collider::onDisable() {
  if (auto* world = engine().system<PhysicsWorld>()) world->noteChanged();
}

void Collider::onDestroy() {
  if (auto* world = engine().system<PhysicsWorld>()) world->untrack(*this);
}

// Collider's own fields first, then the shape's measures.
void BoxCollider::visitFields(FieldVisitor& v) {
  v.field("center", center);
  v.field("isTrigger", isTrigger);
  v.field("size", size);
}

// Collider declares no visitFields, so each shape lists center and isTrigger itself; a new shared
// field must be added to all three.
void SphereCollider::visitFields(FieldVisitor& v) {
  v.field("center", center);
  v.field("isTrigger", isTrigger);
  v.field("radius", radius);
}

void CapsuleCollider::visitFields(FieldVisitor& v) {
  v.field("center", center);
  v.field("isTrigger", isTrigger);
  v.field("radius", radius);
  v.field("height", height);
}

}  // namespace skarm
