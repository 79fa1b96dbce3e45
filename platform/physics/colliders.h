// Collision volumes on objects. They are plain data: the physics world reads them, keeps a
// collision body in step with the object's world placement and reports contacts.
#pragma once

#include "platform/engine/component.h"
#include "platform/engine/math3d.h"
#include "platform/physics/body_slot.h"

namespace skarm {

enum class ColliderShape { Box, Sphere, Capsule };

// A collider is solid (it blocks character bodies and falling bodies) or a trigger (it only
// reports overlaps). `center` is in the object's local space, so it follows rotation and scale.
class Collider : public Component {
 public:
  Collider() { wantsFrameCalls_ = false; }
  Collider(const Collider& other) = default;

  // An identity of its own, so finding the colliders among an object's components (each
  // destroyed object's, each scene load's) is a pointer comparison, not a dynamic_cast.
  using ComponentSelf = Collider;
  static constexpr ComponentTypeId kComponentType{};
  bool isOfType(const ComponentTypeId* type) const override {
    return type == &kComponentType || Component::isOfType(type);
  }

  virtual ColliderShape shape() const = 0;
  // The shape's own measures: a box's size, (radius, 0, 0) of a sphere, (radius, height, 0)
  // of a capsule.
  virtual Vec3 dimensions() const = 0;

  Vec3 center{0, 0, 0};
  bool isTrigger = false;

  void awake() override;
  void onEnable() override;
  void onDisable() override;
  void onDestroy() override;

 private:
  friend class PhysicsWorld;
  BodySlot bodySlot_;
};

class BoxCollider : public ComponentOf<BoxCollider, Collider> {
 public:
  static constexpr const char* kTypeName = "BoxCollider";
  void visitFields(FieldVisitor& v) override;
  ColliderShape shape() const override { return ColliderShape::Box; }
  Vec3 dimensions() const override { return size; }
  Vec3 size{1, 1, 1};
};

class SphereCollider : public ComponentOf<SphereCollider, Collider> {
 public:
  static constexpr const char* kTypeName = "SphereCollider";
  void visitFields(FieldVisitor& v) override;
  ColliderShape shape() const override { return ColliderShape::Sphere; }
  Vec3 dimensions() const override { return {radius, 0, 0}; }
  float radius = 0.5f;
};

// Upright in the object's space: `height` is the whole length, both caps included.
class CapsuleCollider : public ComponentOf<CapsuleCollider, Collider> {
 public:
  static constexpr const char* kTypeName = "CapsuleCollider";
  void visitFields(FieldVisitor& v) override;
  ColliderShape shape() const override { return ColliderShape::Capsule; }
  Vec3 dimensions() const override { return {radius, height, 0}; }
  float radius = 0.5f;
  float height = 2.0f;
};

}  // namespace skarm
