// Where the triggers live: apart from the solid bodies, in one bounding-volume tree per layer.
// No sweep, ray or push-out ever asks for a trigger, so the solid tree they walk is the
// smaller for it; and a trigger's own query walks only the trees of layers that meet its own,
// so in a crowd the projectiles, which never meet each other, never walk each other's leaves.
// Not for outside use.
#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvt.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace skarm {

class Object;
struct Body;

class TriggerTrees {
 public:
  TriggerTrees() = default;
  TriggerTrees(const TriggerTrees&) = delete;
  TriggerTrees& operator=(const TriggerTrees&) = delete;

  // A body enters the tree of its layer (Body::layer) with the given box, moves to a new box,
  // or leaves; `moveTo` keeps a leaf whose fattened box still holds the new one, as the
  // broadphase does for solid bodies.
  void insert(Body& b, const btVector3& low, const btVector3& high);
  void moveTo(Body& b, const btVector3& low, const btVector3& high);
  void remove(Body& b);
  // After Body::layer changed: the body goes over to the tree of its new layer.
  void relayer(Body& b);

  // Bodies in the trees whose boxes overlap [low, high], from the trees of the layers whose
  // bits are set in `row` (and always the tree of the layers the matrix cannot name), except
  // those of `skip`.
  void query(uint32_t row, const btVector3& low, const btVector3& high, const Object* skip,
             std::vector<Body*>& found) const;

  size_t size() const;
  // One pass of incremental optimisation for every tree with leaves.
  void optimize();

 private:
  // One tree per layer the matrix names, and the last for all layers it cannot name.
  static constexpr int kTrees = 33;
  static int treeOf(int layer);
  btDbvt trees_[kTrees];
  uint64_t occupied_ = 0;  // a bit per tree that holds leaves
  mutable std::vector<const btDbvtNode*> stack_;
};

}  // namespace skarm
