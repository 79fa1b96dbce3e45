// Trigger contacts: each physics phase finds the overlaps of every trigger and delivers
// enter, stay and exit in a fixed order (see physics_world.h for who hears what).
#include <algorithm>
#include <vector>

#include "platform/physics/world_body.h"

namespace skarm {

namespace {

struct Found {
  uint64_t key;  // the two body ids in one number (a game makes far fewer than 2^32 bodies)
  uint64_t a, b;
  Object *objectA, *objectB;
};

// The bodies a trigger's broadphase query found that its exact shape really touches.
void collectTouching(const Body& t, const std::vector<Body*>& candidates, std::vector<Found>& found) {
  const overlap::Shape mine = exactShapeOf(t);
  for (Body* candidate : candidates) {
    Body& o = *candidate;
    // Two triggers find each other from both sides; the pair is weighed once, by the later one.
    if (&o == &t || (o.trigger && o.id < t.id)) continue;
    if (!overlap::touch(mine, exactShapeOf(o), kTouchTolerance)) continue;
    if (t.id < o.id) found.push_back({t.id << 32 | o.id, t.id, o.id, t.object, o.object});
    else found.push_back({o.id << 32 | t.id, o.id, t.id, o.object, t.object});
  }
}

// Both lists are sorted: one walk carries over who heard the beginning and finds the ends.
template <class Pair>
void carryOver(std::vector<Pair>& now, std::vector<Pair>& before, std::vector<const Pair*>& ended) {
  auto byIds = [](const Pair& x, const Pair& y) { return x.a != y.a ? x.a < y.a : x.b < y.b; };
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

template <class Pair>
void deliverEnterAndStay(std::vector<Pair>& now) {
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
}

// An overlap that ended, also by one side being switched off: the side that is still there
// hears about it. A destroyed side is gone, so nobody hears of it.
void exitTo(Object& to, Object& other) {
  if (!to.activeInHierarchy()) return;
  const Targets targets(to);
  for (size_t i = 0; i < targets.size(); ++i) {
    Component& c = *targets[i];
    if (!c.enabled || c.isDestroyed()) continue;
    c.onTriggerExit(other);
    if (!to.activeInHierarchy()) return;
  }
}

template <class Pair>
void deliverExits(const std::vector<const Pair*>& ended) {
  for (const Pair* p : ended) {
    Object* a = p->objectA.get();
    Object* b = p->objectB.get();
    if (!a || !b) continue;
    if (p->enteredA) exitTo(*a, *b);
    if (p->enteredB) exitTo(*b, *a);
  }
}

}  // namespace

void PhysicsWorld::deliverTriggers() {
  Impl& w = *impl_;
  std::vector<Found> found;
  found.reserve(w.contacts.size() + 16);
  // One query for all triggers, so its list is allocated once a frame, not once a trigger.
  BoxQuery query;
  query.justSynced = true;
  for (Body* tp : w.triggers) {
    Body& t = *tp;
    if (!t.trigger || !t.inWorld || !t.active()) continue;
    ++counts_.triggerTests;
    query.found.clear();
    query.skipObject = t.object;
    query.row = w.layers.row(t.layer);
    btVector3 low, high;
    t.bt.getCollisionShape()->getAabb(t.bt.getWorldTransform(), low, high);
    const btVector3 pad(kTouchTolerance, kTouchTolerance, kTouchTolerance);
    w.broadphase.aabbTest(low - pad, high + pad, query);
    collectTouching(t, query.found, found);
  }
  // Each pair is found once (by its trigger, or by the later of two triggers); sorted by ids
  // the order of calls stays the same from run to run.
  std::sort(found.begin(), found.end(), [](const Found& x, const Found& y) { return x.key < y.key; });
  counts_.contacts += found.size();
  std::vector<Impl::Pair> now;
  now.reserve(found.size());
  for (const Found& f : found) now.push_back({f.a, f.b, Ref<Object>(f.objectA), Ref<Object>(f.objectB)});

  std::vector<Impl::Pair> before;
  before.swap(w.contacts);
  std::vector<const Impl::Pair*> ended;
  carryOver(now, before, ended);
  deliverEnterAndStay(now);
  deliverExits(ended);
  w.contacts = std::move(now);
}

}  // namespace skarm
