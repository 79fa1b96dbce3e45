/*
 * Hands a character's moves to the physics world and works out which touches are new.
 * PhysicsWorld::moveCharacter sweeps the capsule, stores flags and velocity on the controller,
 * then passes each object met to noteTouch; those that land in `begun` get onCollisionEnter.
 * Without a world, Move shifts the transform itself and reports no contact.
 */
#include "platform/physics/character_controller.h"

#include <algorithm>

#include "platform/engine/engine.h"
#include "platform/engine/fields.h"
#include "platform/engine/object.h"
#include "platform/physics/physics_world.h"

namespace skarm {

CharacterController::CharacterController(const CharacterController& other)
    : ComponentOf<CharacterController>(other),
      radius(other.radius),
      height(other.height),
      center(other.center),
      skinWidth(other.skinWidth) {
  wantsFrameCalls_ = false;
}

CollisionFlags CharacterController::Move(Vec3 motion) {
  if (auto* world = engine().system<PhysicsWorld>()) return world->moveCharacter(*this, motion);
  if (!isActiveAndEnabled()) return CollisionFlags::None;
  object().transform().setPosition(object().transform().position() + motion);
  velocity_ = motion / engine().deltaTime();
  lastFlags_ = CollisionFlags::None;
  return lastFlags_;
}

void CharacterController::noteTouch(Object& other, std::vector<Object*>& begun) {
  const uint64_t frame = engine().frameCount();
  if (touchFrame_ != frame) {
    // An object touched in frames 7 and 8 is in touchedBefore_ during 8, so it is not new. If the
    // next touch comes in frame 10, 8 + 1 is not 10, the list is emptied and the contact begins
    // again.
    if (touchFrame_ + 1 == frame) touchedBefore_ = std::move(touchedNow_);
    else touchedBefore_.clear();
    // A moved-from vector has unspecified contents, so clear it before reuse.
    touchedNow_.clear();
    touchFrame_ = frame;
  }
  auto has = [&](const std::vector<Ref<Object>>& list) {
    return std::any_of(list.begin(), list.end(), [&](const Ref<Object>& r) { return r.get() == &other; });
  };
  // Several moves in one frame can meet the same object; it is reported once.
  if (has(touchedNow_)) return;
  touchedNow_.emplace_back(&other);
  if (!has(touchedBefore_)) begun.push_back(&other);
}

void CharacterController::awake() {
  if (auto* world = engine().system<PhysicsWorld>()) world->track(*this);
}

void CharacterController::onEnable() {
  if (auto* world = engine().system<PhysicsWorld>()) {
    world->track(*this);
    world->noteChanged();
  }
}

void CharacterController::onDisable() {
  if (auto* world = engine().system<PhysicsWorld>()) world->noteChanged();
}

void CharacterController::onDestroy() {
  if (auto* world = engine().system<PhysicsWorld>()) world->untrack(*this);
}

void CharacterController::visitFields(FieldVisitor& v) {
  v.field("radius", radius);
  v.field("height", height);
  v.field("center", center);
  v.field("skinWidth", skinWidth);
}

}  // namespace skarm
