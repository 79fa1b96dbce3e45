// Trigger contacts: each physics phase finds the overlaps of every trigger and delivers
// enter, stay and exit in a fixed order (see physics_world.h for who hears what).
#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "platform/physics/world_body.h"

namespace skarm {

namespace {

using Found = FoundContact;
using Pair = ContactPair;

// The two body ids of a pair in one number, the smaller above (a game makes far fewer than
// 2^32 bodies), so pairs sort by their first body, then their second.
uint64_t pairKey(uint64_t a, uint64_t b) { return a < b ? a << 32 | b : b << 32 | a; }

// The bodies a trigger's broadphase query found that its exact shape really touches.
void collectTouching(Body& t, const std::vector<Body*>& candidates, std::vector<Found>& found) {
  const overlap::Shape& mine = t.exact;
  for (Body* candidate : candidates) {
    Body& o = *candidate;
    // Two triggers find each other from both sides; the pair is weighed once, by the later one.
    if (&o == &t || (o.trigger && o.id < t.id)) continue;
    if (!overlap::touch(mine, o.exact, kTouchTolerance)) continue;
    if (t.id < o.id) found.push_back({&t, &o});
    else found.push_back({&o, &t});
  }
}

// Sorts the pairs by the ids of their bodies, first then second, so the order of calls stays
// the same from run to run. The world's bodies are in the order of their ids already, so the
// pairs are counted out to their first bodies in one walk, and only each body's own few are
// sorted by the second.
void sortByIds(const std::vector<std::unique_ptr<Body>>& bodies, std::vector<Found>& found, std::vector<Found>& out) {
  for (const Found& f : found) ++f.a->pairCount;
  uint32_t start = 0;
  for (const auto& b : bodies) {
    b->pairStart = start;
    start += b->pairCount;
    b->pairCount = 0;
  }
  out.resize(found.size());
  for (const Found& f : found) out[f.a->pairStart + f.a->pairCount++] = f;
  auto bySecond = [](const Found& x, const Found& y) { return x.b->id < y.b->id; };
  for (const auto& b : bodies) {
    if (b->pairCount > 1) {
      // Mostly in order already: the triggers are walked in the order of their ids, and a
      // body's pairs with later triggers come in that order.
      auto first = out.begin() + static_cast<std::ptrdiff_t>(b->pairStart);
      auto last = first + static_cast<std::ptrdiff_t>(b->pairCount);
      if (!std::is_sorted(first, last, bySecond)) std::sort(first, last, bySecond);
    }
    b->pairCount = 0;
  }
  found.swap(out);
}

// Both lists are sorted: one walk carries over the pairs that go on (with who heard the
// beginning) and finds the ends. What is left in `before` past the walk is only the ended
// pairs, which `ended` points at.
void carryOver(const std::vector<Found>& found, std::vector<Pair>& before, std::vector<Pair>& now,
               std::vector<const Pair*>& ended) {
  size_t j = 0;
  for (const Found& f : found) {
    const uint64_t key = pairKey(f.a->id, f.b->id);
    while (j < before.size() && before[j].key < key) ended.push_back(&before[j++]);
    if (j < before.size() && before[j].key == key) now.push_back(before[j++]);
    else now.push_back({key, f.a, f.b});
  }
  while (j < before.size()) ended.push_back(&before[j++]);
}

// `now` holds a pair for each of `found`, in its order. The objects of this frame's overlaps are
// alive through the frame (a destroyed one goes at its end), so they are read from the bodies
// without asking whether they still exist.
void deliverEnterAndStay(std::vector<Pair>& now, const std::vector<Found>& found) {
  auto enter = [](Component& c, Object& o) {
    if (c.triggerCalls() & kTriggerEnter) c.onTriggerEnter(o);
  };
  auto stay = [](Component& c, Object& o) {
    if (c.triggerCalls() & kTriggerStay) c.onTriggerStay(o);
  };
  // Most sides of a crowd's contacts (a fighter's body, a spent projectile's stays) have
  // nobody listening: no call would go out, and the delivery's answer is only whether both
  // are active, so the object's own set of calls is all that is read. Read again before each
  // call, since a call may change it.
  auto tell = [](Object& to, Object& other, BothActive& active, uint8_t call, auto fn) {
    return (to.triggerCalls() & call) != 0 ? deliver(to, other, active, fn) : active();
  };
  // The objects' flags, which sit just before their placement, are fetched a few pairs ahead:
  // a crowd's fighters and projectiles lie all over memory. (Objects stay through the frame.)
  auto fetchFlags = [](const Object* o) { __builtin_prefetch(reinterpret_cast<const char*>(&o->transform()) - 16); };
  for (size_t i = 0; i < now.size(); ++i) {
    if (i + 8 < now.size()) {
      fetchFlags(found[i + 8].a->object);
      fetchFlags(found[i + 8].b->object);
    }
    Pair& p = now[i];
    Object* a = found[i].a->object;
    Object* b = found[i].b->object;
    BothActive active(*a, *b);
    if (!p.enteredA) p.enteredA = tell(*a, *b, active, kTriggerEnter, enter);
    if (!p.enteredB) p.enteredB = tell(*b, *a, active, kTriggerEnter, enter);
    if (p.enteredA && (a->triggerCalls() & kTriggerStay) != 0) deliver(*a, *b, active, stay);
    if (p.enteredB && (b->triggerCalls() & kTriggerStay) != 0) deliver(*b, *a, active, stay);
  }
}

// An overlap that ended, also by one side being switched off: the side that is still there
// hears about it. A destroyed side is gone, so nobody hears of it.
void exitTo(Object& to, Object& other) {
  if ((to.triggerCalls() & kTriggerExit) == 0 || !to.activeInHierarchy()) return;
  const Targets targets(to);
  for (size_t i = 0; i < targets.size(); ++i) {
    Component& c = *targets[i];
    if (!c.enabled || c.isDestroyed() || (c.triggerCalls() & kTriggerExit) == 0) continue;
    c.onTriggerExit(other);
    if (!to.activeInHierarchy()) return;
  }
}

void deliverExits(const std::vector<const Pair*>& ended) {
  for (const Pair* p : ended) {
    Object* a = p->bodyA->objectLife.get();
    Object* b = p->bodyB->objectLife.get();
    if (!a || !b) continue;
    if (p->enteredA) exitTo(*a, *b);
    if (p->enteredB) exitTo(*b, *a);
  }
}

}  // namespace

void PhysicsWorld::deliverTriggers() {
  Impl& w = *impl_;
  std::vector<Found>& found = w.found;
  found.clear();
  // One query for all triggers, its list kept from frame to frame.
  BoxQuery query;
  query.justSynced = true;
  query.found.swap(w.candidates);
  const size_t triggerCount = w.triggers.size();
  for (size_t i = 0; i < triggerCount; ++i) {
    Body& t = *w.triggers[i];
    // A crowd's triggers lie all over memory: the next few are fetched while this one is
    // tested (its flags and shape, and its box).
    if (i + 4 < triggerCount) {
      const char* next = reinterpret_cast<const char*>(w.triggers[i + 4]);
      __builtin_prefetch(next);
      __builtin_prefetch(next + 64);
      __builtin_prefetch(next + 128);
    }
    // The list is of the triggers in the world at the full sync just done, with no game code
    // run since: being in the world is being active (as for the query's justSynced), so the
    // trigger's owner and the chain of its parents are not read again.
    if (!t.trigger || !t.inWorld || t.removed) continue;
    ++counts_.triggerTests;
    query.found.clear();
    query.skipObject = t.object;
    query.row = w.layers.row(t.layer);
    // Its box as placed: a trigger's shape and placement change only where it is placed.
    const btVector3& low = t.aabbLow;
    const btVector3& high = t.aabbHigh;
    const btVector3 pad(kTouchTolerance, kTouchTolerance, kTouchTolerance);
    // Solid and character bodies from the broadphase, triggers from the trees of the layers
    // that meet this one.
    w.broadphase.aabbTest(low - pad, high + pad, query);
    w.triggerTrees.query(query.row, low - pad, high + pad, t.object, query.found);
    collectTouching(t, query.found, found);
  }
  query.found.swap(w.candidates);
  // Each pair is found once (by its trigger, or by the later of two triggers).
  sortByIds(w.bodies, found, w.sortedFound);
  counts_.contacts += found.size();

  std::vector<Pair> before;
  before.swap(w.contacts);
  std::vector<Pair> now;
  now.swap(w.spareContacts);
  now.clear();
  now.reserve(found.size());
  std::vector<const Pair*>& ended = w.ended;
  ended.clear();
  carryOver(found, before, now, ended);
  deliverEnterAndStay(now, found);
  deliverExits(ended);
  ended.clear();
  w.contacts = std::move(now);
  before.clear();
  w.spareContacts = std::move(before);
  if (w.anyDoomed) std::erase_if(w.bodies, [](const std::unique_ptr<Body>& b) { return b->doomed; });
  w.anyDoomed = false;
}

}  // namespace skarm
