// The collision world: keeps a collision body for every active collider and character body,
// in step with the objects' world placement, answers sweeps and queries, and delivers
// trigger contacts in the physics phase of the frame. Collision detection only: nothing
// here is pushed around by forces.
//
// Keeping in step: every physics phase catches up with all placements (a resting body costs
// one look at its change stamps). Before a sweep, between two phases, it catches up with the
// bodies that moved within the last second, and with everything after a switch on or off;
// a body that had rested longer and is moved in the middle of a frame is seen from the next
// frame's physics phase. A collider's own measures changed while it rests are seen within
// sixteen frames.
//
// Trigger contacts: each frame a trigger overlaps another collider or character body (of
// another object), both objects' components hear onTriggerEnter on the first such frame and
// onTriggerStay on every frame including the first; onTriggerExit when the overlap ends, also
// by the other side being switched off. A side switched off or destroyed hears nothing more,
// and only a side that heard the beginning hears the end. Only bodies whose layers meet (see
// setLayersMeet) ever touch.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/engine/engine.h"
#include "platform/engine/math3d.h"
#include "platform/physics/body_slot.h"
#include "platform/physics/collision_flags.h"

namespace skarm {

class Collider;
class CharacterController;
class FallingBody;
class Object;
struct Body;

struct RaycastHit {
  Object* object = nullptr;
  Collider* collider = nullptr;  // null when the hit was a character body
  Vec3 point{0, 0, 0};
  Vec3 normal{0, 0, 0};
  float distance = 0;
};

class PhysicsWorld : public EngineSystem {
 public:
  PhysicsWorld();
  ~PhysicsWorld() override;

  // Engine hooks: once a frame the world catches up with every change of placement, shape
  // or activity, then tests the triggers and delivers enter/stay/exit.
  void onPhysics(Engine& engine) override;
  void onObjectDestroyed(Object& object) override;
  void onSceneLoaded(Engine& engine) override;

  // The first solid collider or character body along a ray (triggers are passed through).
  std::optional<RaycastHit> raycast(Vec3 origin, Vec3 direction, float maxDistance) const;
  // Which layers' colliders meet (the layer matrix): every pair of layers meets until told
  // otherwise, and the rule holds both ways round. Bodies on layers that do not meet never
  // form trigger contacts and never block each other's sweeps; the rule is checked before any
  // exact overlap test, so such pairs cost nothing. Layers outside 0 to 31 meet everything.
  void setLayersMeet(int a, int b, bool meet);
  bool layersMeet(int a, int b) const;
  // How many collision bodies the world holds at the moment (active ones only).
  size_t bodyCount() const;

  // Running counts of the narrow questions asked, for benchmarks and tuning.
  struct QueryCounts {
    uint64_t sweeps = 0;        // shape casts of moving and falling bodies
    uint64_t triggerTests = 0;  // triggers tested against their surroundings
    uint64_t contacts = 0;      // trigger overlaps found, summed over the phases
  };
  const QueryCounts& queryCounts() const { return counts_; }

 private:
  // The physics components' way in: they join and leave the world, mark it changed and move.
  friend class Collider;
  friend class CharacterController;
  friend class FallingBody;
  void track(Collider& collider);
  void track(CharacterController& character);
  void untrack(Collider& collider);
  void untrack(CharacterController& character);
  void track(Component& body, BodySlot& slot);
  void untrack(Component& body, BodySlot& slot);
  void noteChanged() { dirty_ = true; }
  CollisionFlags moveCharacter(CharacterController& controller, Vec3 motion);
  void fall(FallingBody& body, float distance);

  struct Impl;
  void syncBodies(bool full) const;
  void syncOne(Body& b, bool thorough, bool full, uint64_t stampNow) const;
  void syncAll(uint64_t stampNow) const;
  void deliverTriggers();
  std::unique_ptr<Impl> impl_;
  mutable bool dirty_ = true;
  QueryCounts counts_;
};

}  // namespace skarm
