// The collision world's insides, shared by its parts (keeping bodies in step, trigger
// contacts, the character sweep and fall): one body per tracked collider or character body,
// the query filters every question goes through, and the world itself. Not for outside use.
#pragma once

#include <btBulletCollisionCommon.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/engine/object.h"
#include "platform/physics/colliders.h"
#include "platform/physics/overlap.h"
#include "platform/physics/physics_world.h"
#include "platform/physics/trigger_trees.h"

namespace skarm {

class CharacterController;

inline btVector3 toBt(Vec3 v) { return {v.x, v.y, v.z}; }
inline Vec3 toVec(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
inline btQuaternion toBt(Quat q) { return {q.x, q.y, q.z, q.w}; }

// A contact counts as an overlap up to this separation, which absorbs the narrowphase's
// rounding for shapes that exactly touch.
inline constexpr float kTouchTolerance = 1e-4f;

// What a body's shape was built from, in world units, so a rebuild happens only on change.
// A character body is an upright capsule.
struct ShapeKey {
  ColliderShape kind = ColliderShape::Box;
  Vec3 dims{0, 0, 0};
  bool operator==(const ShapeKey&) const = default;
};

// The editor fields of a collider or character body; a change of any of them forces a re-sync
// even when the object did not move (fields set right after adding the component at run time).
struct FieldKey {
  ColliderShape kind = ColliderShape::Box;
  Vec3 a{0, 0, 0};
  Vec3 center{0, 0, 0};
  bool trigger = false;
  bool operator==(const FieldKey&) const = default;
};

// On a line of its own start, so what the trigger pass reads of a body is its first two lines.
struct alignas(64) Body {
  // What the once-a-frame look at a resting body reads comes first, on one cache line.
  const Component* key = nullptr;  // the owner's address: a slot names its body only for it
  Object* object = nullptr;
  uint64_t syncedStamp = 0;
  uint64_t lastMovedSync = 0;  // the full sync that last found it moved
  bool inWorld = false;
  bool removed = false;
  bool trigger = false;
  int layer = 0;  // the object's layer as of the last full sync
  uint64_t id = 0;
  // The trigger pass's scratch: where this body's pairs (as the first of two) start in the
  // sorted list, and how many there are. On the first line, which the pass reads anyway.
  uint32_t pairStart = 0, pairCount = 0;
  // The exact shape where the body was last placed, for the trigger pass's overlap tests.
  // Right after what the broadphase's callback reads: a crowd's candidates are scattered in
  // memory, and each one's test then reads the lines next to the one already fetched.
  overlap::Shape exact{overlap::Shape::Box, {0, 0, 0}, glm::mat3(1.0f)};
  // A trigger's box where it was last placed, for the trigger pass's query: close to the
  // rest of what the pass reads, so a crowd's triggers are not read from their shapes.
  btVector3 aabbLow{0, 0, 0}, aabbHigh{0, 0, 0};
  Ref<Component> owner;
  // Whether the object still exists: a contact that ended tells only sides that do. The body
  // holds it once, so a crowd's contacts, which come and go by the thousand, hold none.
  Ref<Object> objectLife;
  Collider* collider = nullptr;
  CharacterController* character = nullptr;
  FieldKey fieldKey;
  ShapeKey shapeKey;
  std::unique_ptr<btConvexShape> shape;
  btCollisionObject bt;
  // A trigger's leaf in the trigger trees, and which tree (see TriggerTrees); solid bodies and
  // character bodies are in the broadphase instead.
  btDbvtNode* leaf = nullptr;
  int tree = -1;
  uint32_t slot = 0;  // where the table of slots holds it (0: nowhere)
  // Removed before the trigger pass now under way began: no contact of this pass refers to
  // it, so it is freed at the pass's end, once last frame's contacts are done with.
  bool doomed = false;

  bool alive() const { return !removed && owner.get() != nullptr; }
  bool active() const { return alive() && owner->isActiveAndEnabled(); }
};

inline Body* bodyOf(const btCollisionObject* o) { return o ? static_cast<Body*>(o->getUserPointer()) : nullptr; }
inline Body* bodyOf(const btBroadphaseProxy* p) {
  return p ? bodyOf(static_cast<const btCollisionObject*>(p->m_clientObject)) : nullptr;
}

bool isSelfOrBelow(const Object* candidate, const Object* root);
// The largest change stamp on the way from an object to its root: anything above it that moved
// or was re-parented moved it too.
uint64_t chainStamp(const Object& object);
FieldKey fieldsOf(const Body& b);
overlap::Shape exactShapeOf(const Body& b);

// Which layers' colliders meet: a row of bits per layer, every bit set until told otherwise.
// Layers outside the 32 a row can name meet everything.
struct LayerMatrix {
  uint32_t rows[32];
  LayerMatrix() {
    for (uint32_t& r : rows) r = ~0u;
  }
  static bool named(int layer) { return layer >= 0 && layer < 32; }
  // A body's layer as its broadphase proxy carries it (-1: a layer the matrix cannot name), and
  // the row a trigger's query tests it against; see BoxQuery.
  static int proxyGroup(int layer) { return named(layer) ? static_cast<int>(1u << static_cast<unsigned>(layer)) : -1; }
  uint32_t row(int layer) const { return named(layer) ? rows[layer] : ~0u; }
  bool meet(int a, int b) const { return !named(a) || !named(b) || (rows[a] >> static_cast<unsigned>(b) & 1u) != 0; }
  void set(int a, int b, bool meets) {
    if (!named(a) || !named(b)) return;
    const uint32_t bitA = 1u << static_cast<unsigned>(a), bitB = 1u << static_cast<unsigned>(b);
    rows[a] = meets ? rows[a] | bitB : rows[a] & ~bitB;
    rows[b] = meets ? rows[b] | bitA : rows[b] & ~bitA;
  }
};

// Filters shared by every query: active bodies only, never triggers (they live in trees of
// their own, and a stray one is turned away here), never the asking object or its children,
// only layers that meet the asker's (when it has one).
struct QueryFilter {
  const Object* self = nullptr;
  const LayerMatrix* layers = nullptr;
  int layer = 0;
  bool meets(const Body* b) const { return !layers || layers->meet(layer, b->object->layer()); }
  bool accepts(const Body* b) const {
    if (!b || !b->active()) return false;
    if (b->trigger) return false;
    if (!meets(b)) return false;
    if (self && isSelfOrBelow(b->object, self)) return false;
    return true;
  }
};

struct RayCallback : btCollisionWorld::ClosestRayResultCallback {
  RayCallback(const btVector3& from, const btVector3& to) : ClosestRayResultCallback(from, to) {}
  QueryFilter filter;
  bool needsCollision(btBroadphaseProxy* proxy) const override { return filter.accepts(bodyOf(proxy)); }
};

// Bodies whose boxes overlap a query box, through the broadphase tree.
struct BoxQuery : btBroadphaseAabbCallback {
  QueryFilter filter;
  const Object* skipObject = nullptr;
  // Right after a full sync, with no game code run since, being in the world is being active
  // and the proxies carry their objects' layers.
  bool justSynced = false;
  std::vector<Body*> found;
  uint32_t row = ~0u;  // with justSynced: the asker's row of the layer matrix
  bool process(const btBroadphaseProxy* proxy) override {
    // The layer rule first, from the proxy itself: in a crowd most candidates are turned away
    // here without a look at their bodies.
    if (justSynced) {
      const int group = proxy->m_collisionFilterGroup;
      if (group != -1 && (static_cast<uint32_t>(group) & row) == 0) return true;
    }
    Body* b = bodyOf(proxy);
    if (!b || b->object == skipObject) return true;
    if (justSynced ? (b->inWorld && !b->removed) : filter.accepts(b)) {
      // The exact test reads the body's second line next; fetching it while the tree is still
      // walked hides most of a crowd's misses.
      if (justSynced) __builtin_prefetch(reinterpret_cast<const char*>(b) + 64);
      found.push_back(b);
    }
    return true;
  }
};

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

// Whether both sides of a contact are still active in the hierarchy, asked again only when
// some object went on or off since the last answer: a crowd's contacts are mostly calls that
// switch nothing.
class BothActive {
 public:
  // Nothing of the objects is read until the first question: most contacts ask none.
  BothActive(Object& a, Object& b) : a_(a), b_(b) {}
  bool operator()() {
    if (!engine_) engine_ = &a_.engine();
    const uint64_t changes = engine_->activityChanges();
    if (changes != seen_ || !asked_) {
      both_ = a_.activeInHierarchy() && b_.activeInHierarchy();
      seen_ = changes;
      asked_ = true;
    }
    return both_;
  }

 private:
  Object& a_;
  Object& b_;
  const Engine* engine_ = nullptr;
  uint64_t seen_ = 0;
  bool asked_ = false;
  bool both_ = false;
};

// Delivers one kind of contact call to the components of `to`, as long as both stay active,
// and says whether it went out (both were active when it began). `active` watches the two.
template <class Call>
bool deliver(Object& to, Object& other, BothActive& active, Call call) {
  if (!active()) return false;
  const Targets targets(to);
  for (size_t i = 0; i < targets.size(); ++i) {
    Component& c = *targets[i];
    if (!c.enabled || c.isDestroyed()) continue;
    call(c, other);
    if (!active()) break;
  }
  return true;
}

template <class Call>
bool deliver(Object& to, Object& other, Call call) {
  BothActive active(to, other);
  return deliver(to, other, active, call);
}

// A trigger overlap as the trigger pass keeps it from one frame to the next. Its bodies outlive
// it: a removed body is freed only by the pass after its removal, once that pass has done with
// the contacts of the frame before.
struct ContactPair {
  uint64_t key;  // the two body ids a < b in one number, a above b
  Body *bodyA, *bodyB;
  // Which sides were told the overlap began; only they hear that it ended.
  bool enteredA = false, enteredB = false;
};

// An overlap as this frame's trigger pass finds it: the body made first, and the other.
struct FoundContact {
  Body *a, *b;
};

struct PhysicsWorld::Impl {
  btDefaultCollisionConfiguration configuration;
  btCollisionDispatcher dispatcher{&configuration};
  // Every question is asked through the broadphase tree (sweeps, contact tests), never
  // through its pair list, so the pairs are not kept at all.
  btNullPairCache pairCache;
  btDbvtBroadphase broadphase{&pairCache};
  btCollisionWorld world{&dispatcher, &broadphase, &configuration};
  // Triggers are kept apart, one tree per layer; see trigger_trees.h.
  TriggerTrees triggerTrees;

  Impl() { broadphase.m_deferedcollide = true; }
  ~Impl();

  LayerMatrix layers;

  std::vector<std::unique_ptr<Body>> bodies;  // in tracking order
  // A component finds its body through the slot number it carries (see BodySlot); freed
  // numbers are given out again, so a crowd's projectiles come and go without allocating.
  std::vector<Body*> slots{nullptr};  // slot 0 is nobody's
  std::vector<uint32_t> freeSlots;
  uint64_t lastId = 0;
  uint64_t seenStamp = UINT64_MAX;
  // Bodies that moved in the last second of full syncs; the catch-up before a sweep looks at
  // these (and at new ones) only, so 650 resting blocks cost nothing between frames.
  uint64_t fullSyncs = 0;
  std::vector<Body*> moving;
  std::vector<Body*> triggers;  // in the world at the last full sync, in tracking order
  bool anyDoomed = false;       // some body waits to be freed at the end of the trigger pass

  std::vector<ContactPair> contacts;  // trigger overlaps delivered last frame, sorted by ids
  // The trigger pass's lists, kept between frames so a frame allocates nothing for them.
  std::vector<FoundContact> found, sortedFound;
  std::vector<ContactPair> spareContacts;
  std::vector<Body*> candidates;
  std::vector<const ContactPair*> ended;

  void leaveWorld(Body& b) {
    if (!b.inWorld) return;
    if (b.leaf) triggerTrees.remove(b);
    else world.removeCollisionObject(&b.bt);
    b.inWorld = false;
  }

  // Keeps the body's layer, and its proxy's copy of it or its trigger tree, up to date with
  // its object.
  void noteLayer(Body& b) {
    const int layer = b.object->layer();
    if (layer == b.layer) return;
    b.layer = layer;
    if (b.leaf) triggerTrees.relayer(b);
    else if (b.inWorld) b.bt.getBroadphaseHandle()->m_collisionFilterGroup = LayerMatrix::proxyGroup(layer);
  }

  // The body a component's slot names, when it is that component's: a copy of a component
  // starts with no slot, and a number given out again names another component's body.
  Body* bodyFor(const Component& c, const BodySlot& s) const {
    if (s.index == 0 || s.index >= slots.size()) return nullptr;
    Body* b = slots[s.index];
    return b && b->key == &c ? b : nullptr;
  }
  void giveSlot(Body& b, BodySlot& s) {
    if (freeSlots.empty()) {
      b.slot = static_cast<uint32_t>(slots.size());
      slots.push_back(&b);
    } else {
      b.slot = freeSlots.back();
      freeSlots.pop_back();
      slots[b.slot] = &b;
    }
    s.index = b.slot;
  }
  // The body leaves the table; the component's number may linger, naming nobody or, once
  // given out again, a body that is not its own.
  void freeSlot(Body& b) {
    if (b.slot == 0) return;
    slots[b.slot] = nullptr;
    freeSlots.push_back(b.slot);
    b.slot = 0;
  }

  // Puts a body where its object is, in the shape its fields give, entering the world if it
  // was outside.
  void place(Body& b, const FieldKey& fields);
};

}  // namespace skarm
