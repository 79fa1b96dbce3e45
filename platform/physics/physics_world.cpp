// The collision world's own face: tracking bodies, the physics phase, and ray casts. Keeping
// bodies in step, trigger contacts and the character sweep live in files of their own.
#include "platform/physics/physics_world.h"

#include <cmath>

#include "platform/physics/character_controller.h"
#include "platform/physics/colliders.h"
#include "platform/physics/world_body.h"

namespace skarm {

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::track(Collider& collider) { track(collider, collider.bodySlot_); }
void PhysicsWorld::track(CharacterController& character) { track(character, character.bodySlot_); }
void PhysicsWorld::untrack(Collider& collider) { untrack(collider, collider.bodySlot_); }
void PhysicsWorld::untrack(CharacterController& character) { untrack(character, character.bodySlot_); }

void PhysicsWorld::track(Component& component, BodySlot& slot) {
  // Tracking a live component again changes nothing. A body whose owner is gone is retired first,
  // so its slot number can be given out again.
  if (Body* known = impl_->bodyFor(component, slot)) {
    if (known->alive()) return;
    impl_->leaveWorld(*known);
    known->removed = true;
    impl_->freeSlot(*known);
  }
  auto body = std::make_unique<Body>();
  body->owner = Ref<Component>(&component);
  body->key = &component;
  body->object = &component.object();
  body->objectLife = Ref<Object>(body->object);
  body->collider = componentAs<Collider>(&component);
  body->character = componentAs<CharacterController>(&component);
  if (!body->collider && !body->character) return;
  // Ids rise in the order bodies are appended, so the list stays sorted by id, which sortByIds in
  // the trigger pass relies on.
  body->id = ++impl_->lastId;
  body->bt.setUserPointer(body.get());
  impl_->giveSlot(*body, slot);
  impl_->bodies.push_back(std::move(body));
  dirty_ = true;
}

void PhysicsWorld::untrack(Component& component, BodySlot& slot) {
  Body* b = impl_->bodyFor(component, slot);
  if (!b) return;
  impl_->leaveWorld(*b);
  // Only marked here: last frame's contacts may still point to the body, so it stays in the list
  // until a trigger pass frees it.
  b->removed = true;
  impl_->freeSlot(*b);
  dirty_ = true;
}

void PhysicsWorld::onObjectDestroyed(Object& object) {
  for (const auto& c : object.components()) {
    if (auto* collider = componentAs<Collider>(c.get())) untrack(*collider);
    else if (auto* character = componentAs<CharacterController>(c.get())) untrack(*character);
  }
}

void PhysicsWorld::onSceneLoaded(Engine& engine) {
  // Bodies made before this world was added to the engine are picked up here.
  for (Object* root : engine.roots()) {
    for (Collider* c : root->getComponentsInChildren<Collider>()) track(*c);
    for (CharacterController* c : root->getComponentsInChildren<CharacterController>()) track(*c);
  }
}

void PhysicsWorld::setLayersMeet(int a, int b, bool meet) { impl_->layers.set(a, b, meet); }
bool PhysicsWorld::layersMeet(int a, int b) const { return impl_->layers.meet(a, b); }

size_t PhysicsWorld::bodyCount() const {
  syncBodies(false);
  // Solid and character bodies are Bullet's collision objects and triggers are tree leaves, so
  // each counts once.
  return static_cast<size_t>(impl_->world.getNumCollisionObjects()) + impl_->triggerTrees.size();
}

void PhysicsWorld::onPhysics(Engine&) {
  // The full sync must come first, because the trigger pass takes being in the world as being
  // active and uses the boxes just placed.
  syncBodies(true);
  deliverTriggers();
}

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance) const {
  syncBodies(false);
  const float length = glm::length(direction);
  // A zero direction cannot be normalised, and the negated test turns away a NaN distance as well
  // as zero or less.
  if (length <= 0 || !(maxDistance > 0) || !std::isfinite(maxDistance)) return std::nullopt;
  const Vec3 to = origin + direction / length * maxDistance;
  // The filter keeps its defaults, so bodies on every layer can be hit and no object is skipped as
  // the asker.
  RayCallback ray(toBt(origin), toBt(to));
  impl_->world.rayTest(toBt(origin), toBt(to), ray);
  if (!ray.hasHit()) return std::nullopt;
  Body* b = bodyOf(ray.m_collisionObject);
  if (!b) return std::nullopt;
  RaycastHit hit;
  hit.object = b->object;
  hit.collider = b->collider;
  hit.point = toVec(ray.m_hitPointWorld);
  hit.normal = toVec(ray.m_hitNormalWorld);
  // The fraction is of the whole segment: with maxDistance 20, a hit at 0.25 is 5 units away,
  // whatever the direction's length.
  hit.distance = ray.m_closestHitFraction * maxDistance;
  return hit;
}

}  // namespace skarm
