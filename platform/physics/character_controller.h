// A character body: an upright capsule that moves only when told to, by a displacement,
// sliding along solid colliders instead of passing through them.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/engine/component.h"
#include "platform/engine/math3d.h"
#include "platform/engine/ref.h"
#include "platform/physics/body_slot.h"
#include "platform/physics/collision_flags.h"

namespace skarm {

class Object;

class CharacterController : public ComponentOf<CharacterController> {
 public:
  static constexpr const char* kTypeName = "CharacterController";
  void visitFields(FieldVisitor& v) override;
  CharacterController() { wantsFrameCalls_ = false; }
  // A copy starts with no contacts of its own.
  CharacterController(const CharacterController& other);

  float radius = 0.5f;
  float height = 2.0f;      // whole length, caps included
  Vec3 center{0, 1, 0};     // local space of the object
  float skinWidth = 0.02f;  // gap kept from what it slides along

  // Moves the object by `motion` (world units), sweeping the capsule and sliding along solid
  // colliders (triggers never block). Colliders on this object and its children are ignored.
  // It climbs no steps: nothing pulls our fighters down again, so a fighter that stepped onto
  // a low crate would run on at that height in mid-air.
  // The first frame it touches an object, that object and this one get onCollisionEnter with
  // each other. Without a physics world the object simply moves.
  CollisionFlags Move(Vec3 motion);

  bool isGrounded() const { return any(lastFlags_ & CollisionFlags::Below); }
  CollisionFlags collisionFlags() const { return lastFlags_; }
  Vec3 velocity() const { return velocity_; }

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class PhysicsWorld;
  // Objects touched in the frame `touchFrame_` and in the frame before it; a touch is new
  // (a collision begins) when the object was not touched in the previous frame.
  void noteTouch(Object& other, std::vector<Object*>& begun);
  BodySlot bodySlot_;
  CollisionFlags lastFlags_ = CollisionFlags::None;
  Vec3 velocity_{0, 0, 0};
  uint64_t touchFrame_ = UINT64_MAX;
  std::vector<Ref<Object>> touchedBefore_;
  std::vector<Ref<Object>> touchedNow_;
};

}  // namespace skarm
