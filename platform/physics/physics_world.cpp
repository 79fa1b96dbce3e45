#include "platform/physics/physics_world.h"

#include <btBulletCollisionCommon.h>

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "platform/engine/object.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/colliders.h"
#include "platform/physics/falling_body.h"
#include "platform/physics/overlap.h"

namespace skarm {
namespace {

btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }

// A contact counts as an overlap up to this separation, which absorbs the narrowphase's
// rounding for shapes that exactly touch.
constexpr float kTouchTolerance = 1e-4f;

// What a body's shape was built from, in world units, so a rebuild happens only on change.
struct ShapeKey {
  int kind = -1;
  Vec3 dims{0, 0, 0};
  bool operator==(const ShapeKey&) const = default;
};

// The editor fields of a collider or character body; a change of any of them forces a re-sync
// even when the object did not move (fields set right after adding the component at run time).
struct FieldKey {
  int kind = -1;
  Vec3 a{0, 0, 0};
  Vec3 center{0, 0, 0};
  bool trigger = false;
  bool operator==(const FieldKey&) const = default;
};

bool isSelfOrBelow(const Object* candidate, const Object* root) {
  for (const Object* o = candidate; o; o = o->parent())
    if (o == root) return true;
  return false;
}

// The largest change stamp on the way from an object to its root: anything above it that moved
// or was re-parented moved it too.
uint64_t chainStamp(const Object& object) {
  uint64_t stamp = 0;
  for (const Object* o = &object; o; o = o->parent()) stamp = std::max(stamp, o->transform().changeStamp());
  return stamp;
}

}  // namespace

struct Body {
  // What the once-a-frame look at a resting body reads comes first, on one cache line.
  const Component* key = nullptr;  // the owner's address, for the lookup table
  Object* object = nullptr;
  uint64_t syncedStamp = 0;
  uint64_t lastMovedSync = 0;  // the full sync that last found it moved
  bool inWorld = false;
  bool removed = false;
  bool trigger = false;
  uint64_t id = 0;
  Ref<Component> owner;
  Collider* collider = nullptr;
  CharacterController* character = nullptr;
  FieldKey fieldKey;
  ShapeKey shapeKey;
  std::unique_ptr<btConvexShape> shape;
  btCollisionObject bt;

  bool alive() const { return !removed && owner.get() != nullptr; }
  bool active() const { return alive() && owner->isActiveAndEnabled(); }
};

namespace {

Body* bodyOf(const btCollisionObject* o) { return o ? static_cast<Body*>(o->getUserPointer()) : nullptr; }
Body* bodyOf(const btBroadphaseProxy* p) {
  return p ? bodyOf(static_cast<const btCollisionObject*>(p->m_clientObject)) : nullptr;
}

FieldKey fieldsOf(const Body& b) {
  FieldKey k;
  if (b.character) {
    k.kind = 3;
    k.a = {b.character->radius, b.character->height, 0};
    k.center = b.character->center;
    return k;
  }
  const Collider& c = *b.collider;
  k.kind = static_cast<int>(c.shape());
  k.center = c.center;
  k.trigger = c.isTrigger;
  k.a = c.dimensions();
  return k;
}

// Shapes in world size: the object's lossy scale stretches boxes per axis; spheres take the
// largest axis, capsules the larger horizontal axis for their radius.
ShapeKey worldShape(const FieldKey& f, Vec3 scale) {
  scale = glm::abs(scale);
  ShapeKey k;
  k.kind = f.kind;
  switch (f.kind) {
    case 0: k.dims = glm::max(glm::abs(f.a) * scale * 0.5f, Vec3(1e-4f)); break;
    case 1: k.dims = {std::max(std::abs(f.a.x) * std::max({scale.x, scale.y, scale.z}), 1e-4f), 0, 0}; break;
    default: {
      const float r = std::max(std::abs(f.a.x) * std::max(scale.x, scale.z), 1e-4f);
      const float h = std::max(std::abs(f.a.y) * scale.y, 2 * r);
      k.dims = {r, h - 2 * r, 0};
    }
  }
  return k;
}

std::unique_ptr<btConvexShape> makeShape(const ShapeKey& k) {
  if (k.kind == 0) {
    auto box = std::make_unique<btBoxShape>(toBt(k.dims));
    const float smallest = std::min({k.dims.x, k.dims.y, k.dims.z});
    box->setMargin(std::min(0.04f, smallest * 0.5f));
    return box;
  }
  if (k.kind == 1) return std::make_unique<btSphereShape>(k.dims.x);
  return std::make_unique<btCapsuleShape>(k.dims.x, k.dims.y);
}

// Filters shared by every query: active bodies only, never triggers (unless asked), never the
// asking object or its children.
struct QueryFilter {
  const Object* self = nullptr;
  bool withTriggers = false;
  bool accepts(const Body* b) const {
    if (!b || !b->active()) return false;
    if (b->trigger && !withTriggers) return false;
    if (self && isSelfOrBelow(b->object, self)) return false;
    return true;
  }
};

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

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
  QueryFilter filter;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(bodyOf(proxy)); }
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

// Bodies whose boxes overlap a query box, through the broadphase tree.
struct BoxQuery : btBroadphaseAabbCallback {
  QueryFilter filter;
  const Object* skipObject = nullptr;
  // Right after a full sync, with no game code run since, being in the world is being active.
  bool justSynced = false;
  std::vector<Body*> found;
  bool process(const btBroadphaseProxy* proxy) override {
    Body* b = bodyOf(proxy);
    if (!b || b->object == skipObject) return true;
    if (justSynced ? (b->inWorld && !b->removed) : filter.accepts(b)) found.push_back(b);
    return true;
  }
};

overlap::Shape exactShapeOf(const Body& b) {
  const btTransform& tr = b.bt.getWorldTransform();
  overlap::Shape s{overlap::Shape::Box, toVec(tr.getOrigin()), glm::mat3(1.0f)};
  const btMatrix3x3& basis = tr.getBasis();
  for (int i = 0; i < 3; ++i) s.axes[i] = toVec(basis.getColumn(i));
  if (b.shapeKey.kind == 0) {
    s.halfExtents = b.shapeKey.dims;
  } else if (b.shapeKey.kind == 1) {
    s.kind = overlap::Shape::Sphere;
    s.radius = b.shapeKey.dims.x;
  } else {
    s.kind = overlap::Shape::Capsule;
    s.radius = b.shapeKey.dims.x;
    s.halfLength = b.shapeKey.dims.y * 0.5f;
  }
  return s;
}

// The components of an object, copied so callbacks may add more; on the stack for the usual few.
class Targets {
 public:
  explicit Targets(const Object& o) {
    for (const auto& c : o.components()) {
      if (count_ < kInline) inline_[count_] = c.get();
      else more_.push_back(c.get());
      ++count_;
    }
  }
  size_t size() const { return count_; }
  Component* operator[](size_t i) const { return i < kInline ? inline_[i] : more_[i - kInline]; }

 private:
  static constexpr size_t kInline = 12;
  Component* inline_[kInline];
  std::vector<Component*> more_;
  size_t count_ = 0;
};

// Delivers one kind of contact call to the components of `to`, as long as both stay active,
// and says whether it went out (both were active when it began). Only a call can switch
// objects off, so activity is asked again after each call only.
template <class Call>
bool deliver(Object& to, Object& other, Call call) {
  if (!to.activeInHierarchy() || !other.activeInHierarchy()) return false;
  const Targets targets(to);
  for (size_t i = 0; i < targets.size(); ++i) {
    Component& c = *targets[i];
    if (!c.enabled || c.isDestroyed()) continue;
    call(c, other);
    if (!to.activeInHierarchy() || !other.activeInHierarchy()) break;
  }
  return true;
}

}  // namespace

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  // Every question is asked through the broadphase tree (sweeps, contact tests), never
  // through its pair list, so the pairs are not kept at all.
  btNullPairCache pairCache;
  btDbvtBroadphase broadphase{&pairCache};
  btCollisionWorld world{&dispatcher, &broadphase, &configuration};

  Impl() { broadphase.m_deferedcollide = true; }

  std::vector<std::unique_ptr<Body>> bodies;  // in tracking order
  std::unordered_map<const Component*, Body*> byOwner;
  uint64_t lastId = 0;
  uint64_t seenStamp = UINT64_MAX;
  // Bodies that moved in the last second of full syncs; the catch-up before a sweep looks at
  // these (and at new ones) only, so 650 resting blocks cost nothing between frames.
  uint64_t fullSyncs = 0;
  int insertedSinceRebuild = 0;
  std::vector<Body*> moving;
  std::vector<Body*> triggers;  // in the world at the last full sync, in tracking order

  struct Pair {
    uint64_t a, b;  // body ids, a < b
    Ref<Object> objectA, objectB;
    // Which sides were told the overlap began; only they hear that it ended.
    bool enteredA = false, enteredB = false;
  };
  std::vector<Pair> contacts;  // trigger overlaps delivered last frame, sorted by ids

  ~Impl() {
    for (auto& b : bodies)
      if (b->inWorld) world.removeCollisionObject(&b->bt);
  }

  void leaveWorld(Body& b) {
    if (!b.inWorld) return;
    world.removeCollisionObject(&b.bt);
    b.inWorld = false;
  }

  Body* bodyFor(const Component& c) const {
    auto it = byOwner.find(&c);
    return it == byOwner.end() ? nullptr : it->second;
  }

  void place(Body& b, const FieldKey& fields) {
    const Transform& t = b.object->transform();
    const ShapeKey shapeKey = worldShape(fields, t.lossyScale());
    const Vec3 origin = t.transformPoint(fields.center);
    // A character body stays upright whatever way its object faces.
    const Quat rotation = b.character ? identityRotation() : t.rotation();
    // An object sent to a non-number place (a division by zero somewhere) would spoil the
    // broadphase tree for everyone; it waits outside the world until it is somewhere again.
    auto finite = [](Vec3 v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    if (!finite(origin) || !finite(shapeKey.dims) || !std::isfinite(rotation.w) || !finite({rotation.x, rotation.y, rotation.z})) {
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
    if (!b.inWorld) {
      // Every query filters by hand, so the broadphase's groups are left as they come.
      world.addCollisionObject(&b.bt);
      b.inWorld = true;
      ++insertedSinceRebuild;
    } else {
      world.updateSingleAabb(&b.bt);
    }
  }
};

PhysicsWorld::PhysicsWorld() : impl_(std::make_unique<Impl>()) {}
PhysicsWorld::~PhysicsWorld() = default;

void PhysicsWorld::track(Component& component) {
  if (auto it = impl_->byOwner.find(&component); it != impl_->byOwner.end()) {
    if (it->second->alive()) return;
    // A component that died unannounced left its address behind for a newcomer.
    impl_->leaveWorld(*it->second);
    it->second->removed = true;
    impl_->byOwner.erase(it);
  }
  auto body = std::make_unique<Body>();
  body->owner = Ref<Component>(&component);
  body->key = &component;
  body->object = &component.object();
  body->collider = dynamic_cast<Collider*>(&component);
  body->character = dynamic_cast<CharacterController*>(&component);
  if (!body->collider && !body->character) return;
  body->id = ++impl_->lastId;
  body->bt.setUserPointer(body.get());
  impl_->byOwner[&component] = body.get();
  impl_->bodies.push_back(std::move(body));
  dirty_ = true;
}

void PhysicsWorld::untrack(Component& component) {
  auto it = impl_->byOwner.find(&component);
  if (it == impl_->byOwner.end()) return;
  impl_->leaveWorld(*it->second);
  it->second->removed = true;
  impl_->byOwner.erase(it);
  dirty_ = true;
}

void PhysicsWorld::onObjectDestroyed(Object& object) {
  for (const auto& c : object.components()) untrack(*c);
}

void PhysicsWorld::onSceneLoaded(Engine& engine) {
  // Bodies made before this world was added to the engine are picked up here.
  for (Object* root : engine.roots()) {
    for (Collider* c : root->getComponentsInChildren<Collider>()) track(*c);
    for (CharacterController* c : root->getComponentsInChildren<CharacterController>()) track(*c);
  }
}

size_t PhysicsWorld::bodyCount() const {
  syncBodies(false);
  return static_cast<size_t>(impl_->world.getNumCollisionObjects());
}

void PhysicsWorld::syncBodies(bool full) const {
  Impl& w = *impl_;
  const uint64_t stampNow = Transform::lastChangeStamp();
  if (!full && !dirty_ && stampNow == w.seenStamp) return;
  constexpr uint64_t kMovingSyncs = 60;
  // Most frames only ask each resting body whether it moved. Whether it is still switched on
  // in the hierarchy needs no asking (switching calls tell us, and mark the world dirty); the
  // editor fields and the enabled flag of a resting body are looked at again in turns, one
  // body in kRecheckTurns per frame, so a change of them shows within a fraction of a second.
  constexpr uint64_t kRecheckTurns = 16;
  if (full) ++w.fullSyncs;
  auto syncOne = [&](Body& b, bool thorough) {
    if (b.removed) return;
    FieldKey fields;
    if (thorough || !b.inWorld) {
      if (!b.alive()) {
        w.leaveWorld(b);
        w.byOwner.erase(b.key);
        b.removed = true;
        return;
      }
      if (!b.owner->isActiveAndEnabled()) {
        w.leaveWorld(b);
        return;
      }
      fields = fieldsOf(b);
    } else {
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
  };
  if (full) {
    const bool all = dirty_;
    for (size_t i = 0; i < w.bodies.size(); ++i)
      syncOne(*w.bodies[i], all || (i + w.fullSyncs) % kRecheckTurns == 0);
    std::erase_if(w.bodies, [](const std::unique_ptr<Body>& b) { return b->removed; });
    w.moving.clear();
    w.triggers.clear();
    for (auto& b : w.bodies) {
      if (b->lastMovedSync != 0 && b->lastMovedSync + kMovingSyncs > w.fullSyncs) w.moving.push_back(b.get());
      if (b->trigger && b->inWorld) w.triggers.push_back(b.get());
    }
    // Bodies inserted one by one leave the broadphase tree lopsided; rebuild it after a batch
    // (a scene's worth of blocks), and let moving bodies' leaves settle a little every frame.
    if (w.insertedSinceRebuild > 32) {
      w.broadphase.optimize();
      w.insertedSinceRebuild = 0;
    } else {
      w.broadphase.m_sets[0].optimizeIncremental(1);
    }
  } else {
    // Catch-up between two frames: bodies known to move, and everything when something was
    // added, switched on or off since the last look.
    if (dirty_) {
      for (auto& b : w.bodies) syncOne(*b, true);
    } else {
      // By index: a sync may add to the list, and new entries wait for the next look.
      for (size_t i = 0, n = w.moving.size(); i < n; ++i) syncOne(*w.moving[i], true);
    }
  }
  w.seenStamp = stampNow;
  dirty_ = false;
}

void PhysicsWorld::onPhysics(Engine&) {
  syncBodies(true);
  deliverTriggers();
}

void PhysicsWorld::deliverTriggers() {
  Impl& w = *impl_;
  struct Found {
    uint64_t key;  // the two body ids in one number (a game makes far fewer than 2^32 bodies)
    uint64_t a, b;
    Object *objectA, *objectB;
  };
  std::vector<Found> found;
  found.reserve(w.contacts.size() + 16);
  for (Body* tp : w.triggers) {
    Body& t = *tp;
    if (!t.trigger || !t.inWorld || !t.active()) continue;
    ++counts_.triggerTests;
    BoxQuery query;
    query.justSynced = true;
    query.skipObject = t.object;
    btVector3 low, high;
    t.bt.getCollisionShape()->getAabb(t.bt.getWorldTransform(), low, high);
    const btVector3 pad(kTouchTolerance, kTouchTolerance, kTouchTolerance);
    w.broadphase.aabbTest(low - pad, high + pad, query);
    const overlap::Shape mine = exactShapeOf(t);
    for (Body* candidate : query.found) {
      Body& o = *candidate;
      // Two triggers find each other from both sides; the pair is weighed once, by the later one.
      if (&o == &t || (o.trigger && o.id < t.id)) continue;
      if (!overlap::touch(mine, exactShapeOf(o), kTouchTolerance)) continue;
      if (t.id < o.id) found.push_back({t.id << 32 | o.id, t.id, o.id, t.object, o.object});
      else found.push_back({o.id << 32 | t.id, o.id, t.id, o.object, t.object});
    }
  }
  // Each pair is found once (by its trigger, or by the later of two triggers); sorted by ids
  // the order of calls stays the same from run to run.
  std::sort(found.begin(), found.end(), [](const Found& x, const Found& y) { return x.key < y.key; });
  counts_.contacts += found.size();
  std::vector<Impl::Pair> now;
  now.reserve(found.size());
  for (const Found& f : found) now.push_back({f.a, f.b, Ref<Object>(f.objectA), Ref<Object>(f.objectB)});
  auto byIds = [](const Impl::Pair& x, const Impl::Pair& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; };

  std::vector<Impl::Pair> before;
  before.swap(w.contacts);
  // Both lists are sorted: one walk carries over who heard the beginning and finds the ends.
  std::vector<const Impl::Pair*> ended;
  {
    size_t j = 0;
    for (auto& p : now) {
      while (j < before.size() && byIds(before[j], p)) ended.push_back(&before[j++]);
      if (j < before.size() && before[j].a == p.a && before[j].b == p.b) {
        p.enteredA = before[j].enteredA;
        p.enteredB = before[j].enteredB;
        ++j;
      }
    }
    while (j < before.size()) ended.push_back(&before[j++]);
  }

  auto enter = [](Component& c, Object& o) { c.onTriggerEnter(o); };
  auto stay = [](Component& c, Object& o) { c.onTriggerStay(o); };
  for (auto& p : now) {
    Object* a = p.objectA.get();
    Object* b = p.objectB.get();
    if (!a || !b) continue;
    if (!p.enteredA) p.enteredA = deliver(*a, *b, enter);
    if (!p.enteredB) p.enteredB = deliver(*b, *a, enter);
    if (p.enteredA) deliver(*a, *b, stay);
    if (p.enteredB) deliver(*b, *a, stay);
  }
  // An overlap that ended, also by one side being switched off: the side that is still there
  // hears about it. A destroyed side is gone, so nobody hears of it.
  auto exitTo = [](Object& to, Object& other) {
    if (!to.activeInHierarchy()) return;
    const Targets targets(to);
    for (size_t i = 0; i < targets.size(); ++i) {
      Component& c = *targets[i];
      if (!c.enabled || c.isDestroyed()) continue;
      c.onTriggerExit(other);
      if (!to.activeInHierarchy()) return;
    }
  };
  for (const Impl::Pair* p : ended) {
    Object* a = p->objectA.get();
    Object* b = p->objectB.get();
    if (!a || !b) continue;
    if (p->enteredA) exitTo(*a, *b);
    if (p->enteredB) exitTo(*b, *a);
  }
  w.contacts = std::move(now);
}

std::optional<RaycastHit> PhysicsWorld::raycast(Vec3 origin, Vec3 direction, float maxDistance) const {
  syncBodies(false);
  const float length = glm::length(direction);
  if (length <= 0 || !(maxDistance > 0) || !std::isfinite(maxDistance)) return std::nullopt;
  const Vec3 to = origin + direction / length * maxDistance;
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
  hit.distance = ray.m_closestHitFraction * maxDistance;
  return hit;
}

CollisionFlags PhysicsWorld::moveCharacter(CharacterController& controller, Vec3 motion) {
  Object& self = controller.object();
  if (!controller.isActiveAndEnabled()) return CollisionFlags::None;
  syncBodies(false);
  Impl& w = *impl_;
  Body* body = w.bodyFor(controller);
  if (!body || !body->inWorld) {
    track(controller);
    syncBodies(false);
    body = w.bodyFor(controller);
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

  // Something moved into us since the last move (a block placed on us, a body walked in by its
  // transform): step out of it first, or every sweep would start stuck.
  {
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
      w.broadphase.aabbTest(low, high, query);
      bool inside = false;
      overlap::Shape me = exactShapeOf(*body);
      me.center = toVec(position);
      for (Body* b : query.found)
        if (overlap::touch(me, exactShapeOf(*b), -1e-3f)) {
          inside = true;
          break;
        }
      if (!inside) break;
      w.world.contactTest(&probe, overlap);
      const OverlapCallback::Found* deepest = nullptr;
      for (const auto& f : overlap.found)
        if (f.depth > 1e-3f && (!deepest || f.depth > deepest->depth)) deepest = &f;
      if (!deepest) break;
      position += deepest->push * (deepest->depth + skin * 0.5f);
    }
  }

  CollisionFlags flags = CollisionFlags::None;
  std::vector<Object*> touched;
  btVector3 remaining = toBt(motion);
  for (int i = 0; i < 4 && remaining.length2() > 1e-12f; ++i) {
    const btVector3 target = position + remaining;
    SweepCallback sweep;
    sweep.filter = filter;
    sweep.direction = remaining;
    ++counts_.sweeps;
    w.world.convexSweepTest(shape, btTransform(btQuaternion::getIdentity(), position),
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

  t.setPosition(toVec(position - originOffset));
  body->bt.setWorldTransform(btTransform(btQuaternion::getIdentity(), position));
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

  // The object's own solid or trigger collider lands; without one its origin does.
  Body* own = nullptr;
  for (Collider* c : self.getComponents<Collider>())
    if (Body* b = w.bodyFor(*c); b && b->inWorld) {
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
