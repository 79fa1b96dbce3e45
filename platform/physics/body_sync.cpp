// Keeping bodies in step with their objects: shapes in world size, placement, and the catch-up
// of every physics phase and before every sweep.
#include <algorithm>
#include <cmath>

#include "platform/physics/character_controller.h"
#include "platform/physics/world_body.h"

namespace skarm {
namespace {

// Shapes in world size: the object's lossy scale stretches boxes per axis; spheres take the
// largest axis, capsules the larger horizontal axis for their radius.
ShapeKey worldShape(const FieldKey& f, Vec3 scale) {
  scale = glm::abs(scale);
  ShapeKey k;
  k.kind = f.kind;
  switch (f.kind) {
    case ColliderShape::Box: k.dims = glm::max(glm::abs(f.a) * scale * 0.5f, Vec3(1e-4f)); break;
    case ColliderShape::Sphere:
      k.dims = {std::max(std::abs(f.a.x) * std::max({scale.x, scale.y, scale.z}), 1e-4f), 0, 0};
      break;
    case ColliderShape::Capsule: {
      const float r = std::max(std::abs(f.a.x) * std::max(scale.x, scale.z), 1e-4f);
      const float h = std::max(std::abs(f.a.y) * scale.y, 2 * r);
      k.dims = {r, h - 2 * r, 0};
    }
  }
  return k;
}

std::unique_ptr<btConvexShape> makeShape(const ShapeKey& k) {
  switch (k.kind) {
    case ColliderShape::Box: {
      auto box = std::make_unique<btBoxShape>(toBt(k.dims));
      const float smallest = std::min({k.dims.x, k.dims.y, k.dims.z});
      box->setMargin(std::min(0.04f, smallest * 0.5f));
      return box;
    }
    case ColliderShape::Sphere: return std::make_unique<btSphereShape>(k.dims.x);
    case ColliderShape::Capsule: break;
  }
  return std::make_unique<btCapsuleShape>(k.dims.x, k.dims.y);
}

}  // namespace

bool isSelfOrBelow(const Object* candidate, const Object* root) {
  for (const Object* o = candidate; o; o = o->parent())
    if (o == root) return true;
  return false;
}

uint64_t chainStamp(const Object& object) {
  uint64_t stamp = 0;
  for (const Object* o = &object; o; o = o->parent()) stamp = std::max(stamp, o->transform().changeStamp());
  return stamp;
}

FieldKey fieldsOf(const Body& b) {
  FieldKey k;
  if (b.character) {
    k.kind = ColliderShape::Capsule;
    k.a = {b.character->radius, b.character->height, 0};
    k.center = b.character->center;
    return k;
  }
  const Collider& c = *b.collider;
  k.kind = c.shape();
  k.center = c.center;
  k.trigger = c.isTrigger;
  k.a = c.dimensions();
  return k;
}

overlap::Shape exactShapeOf(const Body& b) {
  const btTransform& tr = b.bt.getWorldTransform();
  overlap::Shape s{overlap::Shape::Box, toVec(tr.getOrigin()), glm::mat3(1.0f)};
  const btMatrix3x3& basis = tr.getBasis();
  for (int i = 0; i < 3; ++i) s.axes[i] = toVec(basis.getColumn(i));
  switch (b.shapeKey.kind) {
    case ColliderShape::Box: s.halfExtents = b.shapeKey.dims; break;
    case ColliderShape::Sphere:
      s.kind = overlap::Shape::Sphere;
      s.radius = b.shapeKey.dims.x;
      break;
    case ColliderShape::Capsule:
      s.kind = overlap::Shape::Capsule;
      s.radius = b.shapeKey.dims.x;
      s.halfLength = b.shapeKey.dims.y * 0.5f;
      break;
  }
  return s;
}

PhysicsWorld::Impl::~Impl() {
  for (auto& b : bodies) leaveWorld(*b);
}

void PhysicsWorld::Impl::place(Body& b, const FieldKey& fields) {
  const Transform& t = b.object->transform();
  const ShapeKey shapeKey = worldShape(fields, t.lossyScale());
  const Vec3 origin = t.transformPoint(fields.center);
  // A character body stays upright whatever way its object faces.
  const Quat rotation = b.character ? identityRotation() : t.rotation();
  // An object sent to a non-number place (a division by zero somewhere) would spoil the
  // broadphase tree for everyone; it waits outside the world until it is somewhere again.
  auto finite = [](Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
  if (!finite(origin) || !finite(shapeKey.dims) || !std::isfinite(rotation.w) ||
      !finite({rotation.x, rotation.y, rotation.z})) {
    leaveWorld(b);
    b.fieldKey = fields;
    return;
  }
  const bool reshape = !b.shape || !(shapeKey == b.shapeKey) || fields.trigger != b.fieldKey.trigger;
  if (reshape && b.inWorld) leaveWorld(b);
  if (reshape) {
    b.shape = makeShape(shapeKey);
    b.shapeKey = shapeKey;
    b.bt.setCollisionShape(b.shape.get());
  }
  b.fieldKey = fields;
  b.trigger = fields.trigger;
  b.bt.setWorldTransform(btTransform(toBt(rotation), toBt(origin)));
  b.exact = exactShapeOf(b);
  if (b.trigger) {
    btVector3& low = b.aabbLow;
    btVector3& high = b.aabbHigh;
    b.shape->getAabb(b.bt.getWorldTransform(), low, high);
    if (b.inWorld) {
      triggerTrees.moveTo(b, low, high);
    } else {
      triggerTrees.insert(b, low, high);
      b.inWorld = true;
    }
  } else if (!b.inWorld) {
    // Every query filters by hand; the proxy's group carries the layer for the trigger pass.
    world.addCollisionObject(&b.bt);
    b.inWorld = true;
    b.bt.getBroadphaseHandle()->m_collisionFilterGroup = LayerMatrix::proxyGroup(b.layer);
  } else {
    world.updateSingleAabb(&b.bt);
  }
}

// A body that moved within this many full syncs counts as moving.
constexpr uint64_t kMovingSyncs = 60;
// Most frames only ask each resting body whether it moved. Whether it is still switched on
// in the hierarchy needs no asking (switching calls tell us, and mark the world dirty); the
// editor fields and the enabled flag of a resting body are looked at again in turns, one
// body in kRecheckTurns per frame, so a change of them shows within a fraction of a second.
constexpr uint64_t kRecheckTurns = 16;

void PhysicsWorld::syncOne(Body& b, bool thorough, bool full, uint64_t stampNow) const {
  Impl& w = *impl_;
  if (b.removed) return;
  FieldKey fields;
  if (thorough || !b.inWorld) {
    if (!b.alive()) {
      w.leaveWorld(b);
      w.freeSlot(b);
      b.removed = true;
      return;
    }
    w.noteLayer(b);
    if (!b.owner->isActiveAndEnabled()) {
      w.leaveWorld(b);
      return;
    }
    fields = fieldsOf(b);
  } else {
    w.noteLayer(b);
    if (!b.key->enabled) {
      w.leaveWorld(b);
      return;
    }
    if (chainStamp(*b.object) <= b.syncedStamp) return;
    fields = b.fieldKey;
  }
  if (b.inWorld && fields == b.fieldKey && chainStamp(*b.object) <= b.syncedStamp) return;
  // Arriving in the world is not moving: a scene's blocks arrive all at once and then rest.
  const bool arrived = !b.inWorld;
  const bool wasMoving = b.lastMovedSync != 0 && b.lastMovedSync + kMovingSyncs > w.fullSyncs;
  w.place(b, fields);
  b.syncedStamp = stampNow;
  if (arrived) return;
  b.lastMovedSync = std::max<uint64_t>(w.fullSyncs, 1);
  if (!full && !wasMoving) w.moving.push_back(&b);
}

void PhysicsWorld::syncAll(uint64_t stampNow) const {
  Impl& w = *impl_;
  const bool all = dirty_;
  for (size_t i = 0; i < w.bodies.size(); ++i)
    syncOne(*w.bodies[i], all || (i + w.fullSyncs) % kRecheckTurns == 0, true, stampNow);
  // Removed bodies stay until the trigger pass that follows has done with last frame's
  // contacts, which may name them.
  w.moving.clear();
  w.triggers.clear();
  w.anyDoomed = false;
  for (auto& b : w.bodies) {
    b->doomed = b->removed;
    w.anyDoomed = w.anyDoomed || b->removed;
    if (b->removed) continue;
    if (b->lastMovedSync != 0 && b->lastMovedSync + kMovingSyncs > w.fullSyncs) w.moving.push_back(b.get());
    if (b->trigger && b->inWorld) w.triggers.push_back(b.get());
  }
  // The broadphase tree is kept, never rebuilt: a body arriving or leaving touches its own
  // branch only (a scene's build arrives as one batch of such inserts), and moving leaves
  // settle a little every phase.
  w.broadphase.m_sets[0].optimizeIncremental(1);
  w.triggerTrees.optimize();
}

void PhysicsWorld::syncBodies(bool full) const {
  Impl& w = *impl_;
  const uint64_t stampNow = Transform::lastChangeStamp();
  if (!full && !dirty_ && stampNow == w.seenStamp) return;
  if (full) {
    ++w.fullSyncs;
    syncAll(stampNow);
  } else if (dirty_) {
    // Catch-up between two frames: bodies known to move, and everything when something was
    // added, switched on or off since the last look.
    for (auto& b : w.bodies) syncOne(*b, true, false, stampNow);
  } else {
    // By index: a sync may add to the list, and new entries wait for the next look.
    for (size_t i = 0, n = w.moving.size(); i < n; ++i) syncOne(*w.moving[i], true, false, stampNow);
  }
  w.seenStamp = stampNow;
  dirty_ = false;
}

}  // namespace skarm
