/*
 * Checks how an animator moves a character's parts when its "Move" and "Win" flags change. The
 * tests build a model from named parts, note its resting pose, set flags and step the engine,
 * whose animation system does the moving. Most then clear the flags, allow 30 frames to settle and
 * look for the resting pose again. The later tests change the tree, nest animators or copy a model
 * while it runs.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "platform/anim/animation_system.h"
#include "platform/anim/animator.h"
#include "platform/engine/engine.h"

namespace skarm {
namespace {

struct Pose {
  Vec3 position;
  Quat rotation;
  // The comparison is exact, with no tolerance, so a model that comes back even slightly off its
  // rest pose fails. Scale is not part of it.
  bool operator==(const Pose&) const = default;
};

class Animation : public ::testing::Test {
 protected:
  void SetUp() override { engine.addSystem(std::make_unique<AnimationSystem>()); }

  // A model laid out like the character models: six parts under one root.
  Object& model(const std::string& name, Object* parent = nullptr) {
    Object& root = engine.createObject(name, parent);
    // The names matter: they are how the animator recognises its parts, as the renaming test below
    // shows. No rotation is set, so each part rests at identity.
    struct PartSpec {
      const char* name;
      Vec3 at;
      Vec3 scale;
    } parts[] = {{"Body", {0, 1, 0}, {0.8f, 0.45f, 0.6f}},           {"Head", {0, 1.75f, 0}, {0.6f, 0.6f, 0.6f}},
                 {"ArmL", {-0.55f, 1.05f, 0}, {0.22f, 0.3f, 0.22f}}, {"ArmR", {0.55f, 1.05f, 0}, {0.22f, 0.3f, 0.22f}},
                 {"LegL", {-0.2f, 0.3f, 0}, {0.25f, 0.3f, 0.25f}},   {"LegR", {0.2f, 0.3f, 0}, {0.25f, 0.3f, 0.25f}}};
    for (const auto& p : parts) {
      Object& part = root.createChild(p.name);
      part.transform().setLocalPosition(p.at);
      part.transform().setLocalScale(p.scale);
    }
    return root;
  }
  // Covers direct children only, keyed by name: a part deeper down is not seen, and of two
  // children with one name the later wins.
  static std::map<std::string, Pose> poses(const Object& root) {
    std::map<std::string, Pose> out;
    for (const auto& c : root.children())
      out[c->name()] = {c->transform().localPosition(), c->transform().localRotation()};
    return out;
  }
  void run(int frames) {
    for (int i = 0; i < frames; ++i) engine.step();
  }

  Engine engine;
};

TEST_F(Animation, ParametersReadBackAndUnknownOnesAreFalse) {
  Object& root = model("varla");
  auto& a = root.addComponent<Animator>();
  EXPECT_FALSE(a.getBool("Move"));
  a.setBool("Move", true);
  a.setBool("Win", false);
  EXPECT_TRUE(a.getBool("Move"));
  EXPECT_FALSE(a.getBool("Win"));
  // Parameter names are case-sensitive, so "move" is still unknown although "Move" is true.
  EXPECT_FALSE(a.getBool("move"));
}

TEST_F(Animation, RunningSwingsTheLegsAgainstEachOtherAndStoppingComesBackExactlyToRest) {
  Object& root = model("varla");
  auto& a = root.addComponent<Animator>();
  // Taken before the first frame, while nothing has moved the parts yet.
  const auto rest = poses(root);
  a.setBool("Move", true);
  float widest = 0;
  for (int i = 0; i < 600; ++i) {
    engine.step();
    const auto now = poses(root);
    // A resting leg points straight down, so the angle between the rotated down vector and down
    // itself is the size of the swing. Both legs must swing equally far, within half a degree.
    const float left = angleBetween(now.at("LegL").rotation * Vec3(0, -1, 0), Vec3(0, -1, 0));
    const float right = angleBetween(now.at("LegR").rotation * Vec3(0, -1, 0), Vec3(0, -1, 0));
    EXPECT_NEAR(left, right, 0.5f);
    widest = std::max(widest, left);
    // The foot goes forward when the other goes back.
    EXPECT_LE((now.at("LegL").rotation * Vec3(0, -1, 0)).z * (now.at("LegR").rotation * Vec3(0, -1, 0)).z, 1e-6f);
  }
  // Legs that never moved would pass the checks inside the loop; this one demands a real swing.
  EXPECT_GT(widest, 25.0f);
  a.setBool("Move", false);
  run(30);
  EXPECT_EQ(poses(root), rest) << "ten seconds of running leave no trace";
}

TEST_F(Animation, VictoryJumpLiftsTheModelWithArmsUp) {
  Object& root = model("varla");
  auto& a = root.addComponent<Animator>();
  const auto rest = poses(root);
  a.setBool("Move", true);
  a.setBool("Win", true);  // a win outranks running
  float highest = 0;
  for (int i = 0; i < 60; ++i) {
    engine.step();
    // The greatest height is kept over all 60 frames, because the last one may fall at any point
    // of the jump.
    highest = std::max(highest, root.findChild("Body")->transform().localPosition().y - rest.at("Body").position.y);
  }
  EXPECT_GT(highest, 0.3f);
  // The arm hangs down at rest, so the rotated down vector shows where the hand points. ArmL sits
  // at x = -0.55, which makes negative x the outward side.
  const Vec3 hand = root.findChild("ArmL")->transform().localRotation() * Vec3(0, -1, 0);
  EXPECT_GT(hand.y, 0.5f) << "the left arm points up";
  EXPECT_LT(hand.x, 0.0f) << "and outward";
  a.setBool("Win", false);
  a.setBool("Move", false);
  run(30);
  EXPECT_EQ(poses(root), rest);
}

TEST_F(Animation, AnAnimatorAboveTheModelsMovesTheirPartsButNotThoseOfAnotherAnimator) {
  Object& fighter = engine.createObject("Fighter");
  auto& a = fighter.addComponent<Animator>();
  Object& shown = model("tikk", &fighter);
  Object& own = model("zuda", &fighter);
  // This nested animator has no flag set. Its parts must stay still although the outer animator is
  // running and stands above both models.
  own.addComponent<Animator>();
  const auto restShown = poses(shown), restOwn = poses(own);
  a.setBool("Move", true);
  run(10);
  EXPECT_NE(poses(shown), restShown);
  EXPECT_EQ(poses(own), restOwn);
}

// The parts are looked for again only when the model's tree changed; every kind of change
// made while it runs must still be seen, and a part that left must not be touched after.
TEST_F(Animation, WhatChangesInAModelMidRunIsSeenByTheNextFrame) {
  Object& root = model("varla");
  auto& a = root.addComponent<Animator>();
  a.setBool("Move", true);
  run(5);
  // Comparing with identity is enough to see a swing, because the parts used here have no rotation
  // of their own at rest.
  auto swings = [](const Object& part) { return part.transform().localRotation() != identityRotation(); };

  Object& hip = root.createChild("Hip");
  // The model's first LegL is still in place, so two parts of one name must both be driven.
  Object& added = hip.createChild("LegL");  // a part deeper down, made mid-run
  Object& tail = root.createChild("Tail");
  run(3);
  EXPECT_TRUE(swings(added));
  EXPECT_FALSE(swings(tail));

  tail.setName("ArmR");  // renamed into a part
  run(3);
  EXPECT_TRUE(swings(tail));

  Object& hat = root.createChild("Hat");  // a model of its own from the frame it is made
  Object& hatLeg = hat.createChild("LegR");
  hat.addComponent<Animator>();
  run(3);
  EXPECT_FALSE(swings(hatLeg));

  // A part destroyed, and one moved to another model and destroyed there: the rest run on.
  Object& other = engine.createObject("other");
  Object& moved = *root.findChild("LegR");
  // The new parent has no animator, so from here on nobody may move this leg. Its destruction two
  // frames later happens outside the first model's tree, so that animator must have let go of it
  // by then.
  moved.setParent(&other, false);
  run(2);
  engine.destroy(moved);
  run(3);
  EXPECT_TRUE(swings(added));
  // This part is destroyed in place, without being moved out first.
  engine.destroy(*root.findChild("ArmL"));
  run(3);
  EXPECT_EQ(root.findChild("ArmL"), nullptr);
  EXPECT_TRUE(swings(added));
  a.setBool("Move", false);
  run(30);
  EXPECT_FALSE(swings(added));
  EXPECT_FALSE(swings(tail));
}

TEST_F(Animation, ACopyMadeMidRunKeepsTheOriginalsRestPose) {
  Object& root = model("varla");
  auto& a = root.addComponent<Animator>();
  const auto rest = poses(root);
  a.setBool("Move", true);
  run(7);
  // The copy is made mid-swing, with its parts away from rest. Had it taken that pose as its
  // resting one, it would settle in the wrong place after stopping.
  Object& copy = engine.instantiate(root);
  copy.getComponent<Animator>()->setBool("Move", false);
  a.setBool("Move", false);
  run(30);
  EXPECT_EQ(poses(copy), rest);
  EXPECT_EQ(poses(root), rest);
}

}  // namespace
}  // namespace skarm
