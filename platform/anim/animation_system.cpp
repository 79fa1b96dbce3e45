#include "platform/anim/animation_system.h"

#include <algorithm>
#include <cmath>
#include <string_view>

#include "platform/anim/animator.h"
#include "platform/engine/object.h"

namespace skarm {
namespace {

constexpr float kPi = 3.14159265f;
constexpr float kStrideHz = 2.2f;   // full leg cycles per second
constexpr float kLegSwing = 35.0f;  // degrees each way
constexpr float kArmSwing = 30.0f;
constexpr float kBob = 0.06f;            // body rise at mid-stride
constexpr float kBlendPerSecond = 8.0f;  // how fast a pose fades in or out
constexpr float kJumpSeconds = 0.6f;     // one victory hop
constexpr float kJumpHeight = 0.5f;
constexpr float kArmsUp = 150.0f;

enum PartKind { Body, Head, ArmL, ArmR, LegL, LegR, None };

int kindOf(std::string_view name) {
  for (int i = 0; i < 6; ++i)
    if (name == AnimationSystem::kPartNames[i]) return i;
  return None;
}

float approach(float value, float target, float step) {
  return value < target ? std::min(target, value + step) : std::max(target, value - step);
}

// Parts below `object`, not crossing into a subtree that has an animator of its own.
void collectParts(Object& object, Animator& owner, std::vector<Object*>& out, bool top) {
  if (!top) {
    if (auto* other = object.getComponent<Animator>(); other && other != &owner) return;
    if (kindOf(object.name()) != None) out.push_back(&object);
  }
  for (const auto& child : object.children())
    if (!child->isDestroyed()) collectParts(*child, owner, out, false);
}

// The object at the place under `to` where `part` sits under `from`; null when there is none.
Object* samePlace(const Object& part, const Object& from, Object& to) {
  std::vector<size_t> steps;
  for (const Object* o = &part; o != &from; o = o->parent()) {
    const Object* parent = o->parent();
    if (!parent) return nullptr;
    const auto& siblings = parent->children();
    const auto it = std::find_if(siblings.begin(), siblings.end(), [o](const auto& c) { return c.get() == o; });
    steps.push_back(static_cast<size_t>(it - siblings.begin()));
  }
  Object* at = &to;
  for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
    if (*step >= at->childCount()) return nullptr;
    at = &at->child(*step);
  }
  return at;
}

}  // namespace

void AnimationSystem::track(Animator& animator) {
  if (!posing_) return;
  for (const auto& a : animators_)
    if (a.get() == &animator) return;
  animators_.emplace_back(&animator);
}

void AnimationSystem::setPosing(bool on) {
  posing_ = on;
  if (!on) animators_.clear();
}

void AnimationSystem::onSceneLoaded(Engine& engine) {
  if (!posing_) return;
  std::erase_if(animators_, [](const Ref<Animator>& a) { return !a; });
  for (Object* root : engine.roots())
    for (Animator* a : root->getComponentsInChildren<Animator>()) track(*a);
}

void AnimationSystem::onAfterLateUpdate(Engine& engine) {
  std::erase_if(animators_, [](const Ref<Animator>& a) { return !a; });
  const float dt = engine.deltaTime();
  // Animators tracked while the others play wait for the next frame; nothing is copied.
  const size_t count = animators_.size();
  for (size_t i = 0; i < count && i < animators_.size(); ++i)
    if (Animator* a = animators_[i].get(); a && a->isActiveAndEnabled()) play(*a, dt);
}

// Parts that appeared since the last frame join with the pose they have now, which is their
// rest pose since nothing animated them yet. Nothing can have appeared, or become a part, while
// the model's tree stamp stands still.
void AnimationSystem::findParts(Animator& a) {
  Object& self = a.object();
  if (a.partsSeen_.treeStamp == self.treeStamp()) return;
  a.partsSeen_.treeStamp = self.treeStamp();
  std::vector<Object*>& found = partsFound_;
  found.clear();
  collectParts(self, a, found, true);
  // A copy keeps the rest poses it was made with, moved to its own parts: the parts it copied
  // may be mid-pose.
  for (Animator::Part& p : a.parts_) {
    if (p.root.get() == &self) continue;
    Object* mine = p.object && p.root ? samePlace(*p.object, *p.root, self) : nullptr;
    p.object = mine;
    p.root = &self;
  }
  std::erase_if(a.parts_, [](const Animator::Part& p) { return !p.object; });
  for (Object* o : found) {
    const bool known = std::any_of(a.parts_.begin(), a.parts_.end(),
                                   [&](const Animator::Part& p) { return p.object.get() == o; });
    if (!known)
      a.parts_.push_back({Ref<Object>(o), Ref<Object>(&self), kindOf(o->name()), o->transform().localPosition(),
                          o->transform().localRotation(), o->transform().localScale()});
  }
}

void AnimationSystem::play(Animator& a, float dt) {
  const bool win = a.getBool("Win");
  const bool move = a.getBool("Move") && !win;
  // A model standing at rest is left alone: nothing to write, and its parts stay as they are.
  if (!move && !win && a.runWeight_ == 0 && a.winWeight_ == 0 && !a.posed_) return;

  findParts(a);

  const float rate = std::max(0.0f, a.speed);
  a.runWeight_ = approach(a.runWeight_, move ? 1.0f : 0.0f, kBlendPerSecond * dt);
  a.winWeight_ = approach(a.winWeight_, win ? 1.0f : 0.0f, kBlendPerSecond * dt);
  if (a.runWeight_ > 0) a.runPhase_ = std::fmod(a.runPhase_ + dt * rate * kStrideHz * 2 * kPi, 2 * kPi);
  else a.runPhase_ = 0;
  if (a.winWeight_ > 0) a.winTime_ = std::fmod(a.winTime_ + dt * rate, kJumpSeconds);
  else a.winTime_ = 0;

  const float phaseSine = std::sin(a.runPhase_);
  const float swing = phaseSine * a.runWeight_;
  const float bob = kBob * std::abs(phaseSine) * a.runWeight_;
  const float hop = kJumpHeight * std::sin(kPi * a.winTime_ / kJumpSeconds) * a.winWeight_;
  const float armsUp = kArmsUp * a.winWeight_;
  a.posed_ = a.runWeight_ > 0 || a.winWeight_ > 0;

  // Left and right limbs turn by the same angles the opposite ways: one sine and cosine each.
  const TurnBothWays legs = angleAxisBothWays(kLegSwing * swing, axis::Right);
  const TurnBothWays armsSwing = angleAxisBothWays(kArmSwing * swing, axis::Right);
  const TurnBothWays armsRaised = angleAxisBothWays(armsUp, axis::Forward);
  for (const auto& part : a.parts_) {
    // A part moved out of the model and destroyed elsewhere leaves the stamp as it was; it
    // goes from the list at the next look.
    Object* o = part.object.get();
    if (!o) continue;
    Transform& t = o->transform();
    Vec3 position = part.restPosition + Vec3(0, bob + hop, 0);
    Quat turn = identityRotation();
    // Limbs turn about their upper end (hip or shoulder): the capsule meshes are two units long,
    // so the upper end sits one scaled unit above the part's centre.
    const Vec3 pivot = part.restPosition + Vec3(0, part.restScale.y, 0);
    switch (part.kind) {
      case LegL: turn = legs.plus; break;
      case LegR: turn = legs.minus; break;
      case ArmL: turn = armsSwing.minus * armsRaised.minus; break;
      case ArmR: turn = armsSwing.plus * armsRaised.plus; break;
      default: break;
    }
    if (part.kind >= ArmL && part.kind <= LegR)
      position = pivot + Vec3(0, bob + hop, 0) + turn * (part.restPosition - pivot);
    t.setLocalPosition(position);
    t.setLocalRotation(turn * part.restRotation);
  }
}

}  // namespace skarm
