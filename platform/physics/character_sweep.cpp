// The character sweep (a capsule moved by a displacement, sliding along what it meets) and the
// fall of falling bodies.
#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/physics/character_controller.h"
#include "platform/physics/falling_body.h"
#include "platform/physics/world_body.h"

namespace skarm {
namespace {

struct SweepCallback : btCollisionWorld::ConvexResultCallback {
  QueryFilter filter;
  btVector3 direction{0, 0, 0};
  btVector3 normal{0, 0, 0};
  Body* hit = nullptr;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(bodyOf(proxy)); }
  btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool normalInWorldSpace) override {
    btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                     : r.m_hitCollisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
    // A surface we are leaving or sliding along does not stop us; without this a body that
    // rests against a wall could never step back from it.
    if (n.dot(direction) >= -1e-5f) return m_closestHitFraction;
    m_closestHitFraction = r.m_hitFraction;
    normal = n;
    hit = bodyOf(r.m_hitCollisionObject);
    return r.m_hitFraction;
  }
};

// Collects what overlaps one body, with the deepest push-out per other body.
struct OverlapCallback : btCollisionWorld::ContactResultCallback {
  QueryFilter filter;
  const btCollisionObject* me = nullptr;
  struct Found {
    Body* body;
    float depth;     // positive inside
    btVector3 push;  // direction that moves `me` out
  };
  std::vector<Found> found;
  bool needsCollision(btBroadphaseProxy* proxy) const override {
    Body* b = bodyOf(proxy);
    if (!b || b->object == bodyOf(me)->object) return false;
    return filter.accepts(b);
  }
  btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int, int,
                           const btCollisionObjectWrapper* w1, int, int) override {
    const float distance = cp.getDistance();
    if (distance > kTouchTolerance) return 0;
    const bool meFirst = w0->getCollisionObject() == me;
    Body* other = bodyOf(meFirst ? w1->getCollisionObject() : w0->getCollisionObject());
    // The normal points from the second object toward the first.
    const btVector3 push = meFirst ? cp.m_normalWorldOnB : -cp.m_normalWorldOnB;
    for (auto& f : found)
      if (f.body == other) {
        if (-distance > f.depth) f = {other, -distance, push};
        return 0;
      }
    found.push_back({other, -distance, push});
    return 0;
  }
};

// Something moved into us since the last move (a block placed on us, a body walked in by its
// transform): step out of it first, or every sweep would start stuck.
void stepOut(btDbvtBroadphase& broadphase, btCollisionWorld& world, Body* body, btConvexShape* shape,
             const QueryFilter& filter, float skin, btVector3& position) {
  btCollisionObject probe;
  probe.setCollisionShape(shape);
  for (int round = 0; round < 4; ++round) {
    probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), position));
    OverlapCallback overlap;
    overlap.me = &probe;
    overlap.filter = filter;
    probe.setUserPointer(body);
    // Most moves start clear of everything: a cheap overlap check first.
    BoxQuery query;
    query.filter = filter;
    btVector3 low, high;
    shape->getAabb(probe.getWorldTransform(), low, high);
    broadphase.aabbTest(low, high, query);
    bool inside = false;
    overlap::Shape me = exactShapeOf(*body);
    me.center = toVec(position);
    for (Body* b : query.found)
      if (overlap::touch(me, exactShapeOf(*b), -1e-3f)) {
        inside = true;
        break;
      }
    if (!inside) break;
    world.contactTest(&probe, overlap);
    const OverlapCallback::Found* deepest = nullptr;
    for (const auto& f : overlap.found)
      if (f.depth > 1e-3f && (!deepest || f.depth > deepest->depth)) deepest = &f;
    if (!deepest) break;
    position += deepest->push * (deepest->depth + skin * 0.5f);
  }
}

// Sweeps the shape along the move, sliding along what it meets, at most four legs; says which
// sides were hit and notes each object met once.
CollisionFlags sweepAndSlide(btCollisionWorld& world, PhysicsWorld::QueryCounts& counts, btConvexShape* shape,
                             const QueryFilter& filter, float skin, Vec3 motion, btVector3& position,
                             std::vector<Object*>& touched) {
  CollisionFlags flags = CollisionFlags::None;
  btVector3 remaining = toBt(motion);
  for (int i = 0; i < 4 && remaining.length2() > 1e-12f; ++i) {
    const btVector3 target = position + remaining;
    SweepCallback sweep;
    sweep.filter = filter;
    sweep.direction = remaining;
    ++counts.sweeps;
    world.convexSweepTest(shape, btTransform(btQuaternion::getIdentity(), position),
                          btTransform(btQuaternion::getIdentity(), target), sweep);
    if (!sweep.hit) {
      position = target;
      break;
    }
    const float length = remaining.length();
    const btVector3 dir = remaining / length;
    const float travel = std::max(0.0f, sweep.m_closestHitFraction * length - skin);
    position += dir * travel;
    btVector3 n = sweep.normal;
    if (n.length2() > 0) n.normalize();
    if (n.y() > 0.7f) flags |= CollisionFlags::Below;
    else if (n.y() < -0.7f) flags |= CollisionFlags::Above;
    else flags |= CollisionFlags::Sides;
    if (std::find(touched.begin(), touched.end(), sweep.hit->object) == touched.end())
      touched.push_back(sweep.hit->object);
    // Slide: keep what is left of the move along the surface.
    btVector3 left = remaining - dir * travel;
    left -= n * left.dot(n);
    remaining = left;
  }
  return flags;
}

}  // namespace

CollisionFlags PhysicsWorld::moveCharacter(CharacterController& controller, Vec3 motion) {
  Object& self = controller.object();
  if (!controller.isActiveAndEnabled()) return CollisionFlags::None;
  syncBodies(false);
  Impl& w = *impl_;
  Body* body = w.bodyFor(controller, controller.bodySlot_);
  if (!body || !body->inWorld) {
    track(controller);
    syncBodies(false);
    body = w.bodyFor(controller, controller.bodySlot_);
  }
  Transform& t = self.transform();
  const Vec3 startPosition = t.position();
  if (!body || !body->inWorld || !std::isfinite(motion.x) || !std::isfinite(motion.y) || !std::isfinite(motion.z))
    return CollisionFlags::None;

  // The body may lag behind its object when the object was just moved by its transform.
  if (const FieldKey fields = fieldsOf(*body); !(fields == body->fieldKey) || chainStamp(self) > body->syncedStamp) {
    w.place(*body, fields);
    body->syncedStamp = Transform::lastChangeStamp();
    if (!body->inWorld) return CollisionFlags::None;
  }
  btConvexShape* shape = body->shape.get();
  const btVector3 originOffset = body->bt.getWorldTransform().getOrigin() - toBt(startPosition);
  btVector3 position = body->bt.getWorldTransform().getOrigin();
  const float skin = std::max(0.0f, controller.skinWidth);
  QueryFilter filter;
  filter.self = &self;
  filter.layers = &w.layers;
  filter.layer = self.layer();

  stepOut(w.broadphase, w.world, body, shape, filter, skin, position);

  std::vector<Object*> touched;
  const CollisionFlags flags = sweepAndSlide(w.world, counts_, shape, filter, skin, motion, position, touched);

  t.setPosition(toVec(position - originOffset));
  body->bt.setWorldTransform(btTransform(btQuaternion::getIdentity(), position));
  body->exact = exactShapeOf(*body);
  w.world.updateSingleAabb(&body->bt);
  body->syncedStamp = Transform::lastChangeStamp();
  controller.lastFlags_ = flags;
  controller.velocity_ = (t.position() - startPosition) / self.engine().deltaTime();

  std::vector<Object*> begun;
  for (Object* o : touched) controller.noteTouch(*o, begun);
  for (Object* o : begun) {
    deliver(self, *o, [](Component& c, Object& other) { c.onCollisionEnter(other); });
    deliver(*o, self, [](Component& c, Object& other) { c.onCollisionEnter(other); });
  }
  return flags;
}

void PhysicsWorld::fall(FallingBody& body, float distance) {
  Object& self = body.object();
  syncBodies(false);
  Impl& w = *impl_;
  Transform& t = self.transform();
  const Vec3 start = t.position();
  QueryFilter filter;
  filter.self = &self;
  filter.layers = &w.layers;
  filter.layer = self.layer();

  // The object's own solid or trigger collider lands; without one its origin does.
  Body* own = nullptr;
  for (Collider* c : self.getComponents<Collider>())
    if (Body* b = w.bodyFor(*c, c->bodySlot_); b && b->inWorld) {
      own = b;
      break;
    }
  // The cast starts a little above the object: short casts that begin right on a surface
  // slip through it.
  constexpr float kLift = 0.05f;
  const float total = distance + kLift;
  float fraction = 1.0f;
  if (own) w.place(*own, fieldsOf(*own));
  if (own && !own->inWorld) return;
  if (own) {
    btTransform from = own->bt.getWorldTransform();
    from.setOrigin(from.getOrigin() + btVector3(0, kLift, 0));
    btTransform to = from;
    to.setOrigin(from.getOrigin() - btVector3(0, total, 0));
    SweepCallback sweep;
    sweep.filter = filter;
    sweep.direction = btVector3(0, -1, 0);
    ++counts_.sweeps;
    w.world.convexSweepTest(own->shape.get(), from, to, sweep);
    if (sweep.hit) fraction = sweep.m_closestHitFraction;
  } else {
    const btVector3 from = toBt(start) + btVector3(0, kLift, 0), to = from - btVector3(0, total, 0);
    RayCallback ray(from, to);
    ray.filter = filter;
    w.world.rayTest(from, to, ray);
    if (ray.hasHit()) fraction = ray.m_closestHitFraction;
  }
  if (fraction < 1.0f) {
    const float drop = fraction * total - kLift - 1e-3f;
    if (drop > 0) t.setPosition(start - Vec3(0, drop, 0));
    body.resting = true;
    body.fallSpeed = 0;
  } else {
    t.setPosition(start - Vec3(0, distance, 0));
    body.resting = false;
  }
}

}  // namespace skarm
