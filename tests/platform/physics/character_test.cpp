#include <cmath>

#include "tests/platform/physics/physics_fixture.h"

namespace skarm {
namespace {

constexpr float kNear = 0.01f;

using CharacterMove = PhysicsTest;

// A wall whose near face is at x = 2.5; the body (radius 0.5, skin 0.02) stops at x = 1.98.
TEST_F(CharacterMove, StopsAtSolidWallsAndSlidesAlongThem) {
  box("Wall", {3, 1, 0}, {1, 10, 40});
  struct Case {
    Vec3 motion;
    Vec3 expected;
  } cases[] = {
      {{5, 0, 0}, {1.98f, 0, 0}},  // head on
      {{3, 0, 3}, {1.98f, 0, 3}},  // slanted: what is left of the push goes along the wall
      {{-3, 0, 1}, {-3, 0, 1}},    // away from it
      {{1, 0, 0}, {1, 0, 0}},      // short of it
  };
  for (const auto& c : cases) {
    CharacterController& body = character("Runner", {0, 0, 0});
    const CollisionFlags flags = body.Move(c.motion);
    const Vec3 at = body.object().transform().position();
    EXPECT_NEAR(at.x, c.expected.x, kNear) << c.motion.x << "," << c.motion.z;
    EXPECT_NEAR(at.z, c.expected.z, kNear) << c.motion.x << "," << c.motion.z;
    EXPECT_NEAR(at.y, 0, kNear);
    EXPECT_EQ(flags == CollisionFlags::Sides, c.expected.x != c.motion.x);
    engine.destroy(body.object());
    engine.step();
  }
}

TEST_F(CharacterMove, LandsOnTheGroundAndRunsAlongItUnhindered) {
  box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  CharacterController& body = character("Runner", {0, 1, 0});
  EXPECT_EQ(body.Move({0, -3, 0}), CollisionFlags::Below);
  EXPECT_TRUE(body.isGrounded());
  EXPECT_NEAR(body.object().transform().position().y, 0.02f, kNear);
  // Touching the floor must not hold back a sideways run.
  EXPECT_EQ(body.Move({4, 0, 3}), CollisionFlags::None);
  EXPECT_FALSE(body.isGrounded());
  EXPECT_NEAR(body.object().transform().position().x, 4, 1e-4f);
  EXPECT_NEAR(body.object().transform().position().z, 3, 1e-4f);
}

TEST_F(CharacterMove, PassesTriggersItsOwnPartsAndSwitchedOffColliders) {
  box("Zone", {2, 1, 0}, {1, 4, 4}, /*trigger=*/true);
  Object& off = box("Crate", {4, 1, 0}, {1, 4, 4});
  off.setActive(false);
  Object& disabled = box("Rock", {6, 1, 0}, {1, 4, 4});
  disabled.getComponent<BoxCollider>()->enabled = false;
  CharacterController& body = character("Runner", {0, 0, 0});
  // A shield riding on the runner, right in its way.
  box("Shield", {0.9f, 1, 0}, {0.4f, 2, 2}, false, &body.object());
  engine.step();
  body.Move({8, 0, 0});
  EXPECT_NEAR(body.object().transform().position().x, 8, 1e-4f);
  // Switched back on, the crate blocks again at once, within the same frame.
  off.setActive(true);
  body.Move({-8, 0, 0});
  EXPECT_NEAR(body.object().transform().position().x, 5.02f, kNear);
}

TEST_F(CharacterMove, OtherCharacterBodiesBlock) {
  character("Other", {3, 0, 0});
  CharacterController& body = character("Runner", {0, 0, 0});
  body.Move({5, 0, 0});
  EXPECT_NEAR(body.object().transform().position().x, 1.98f, kNear);
}

TEST_F(CharacterMove, CollidersFollowTheirObjectsScaleAndParents) {
  Object& rig = engine.createObject("Rig");
  Object& wall = box("Wall", {3, 1, 0}, {1, 4, 4}, false, &rig);
  CharacterController& body = character("Runner", {0, 0, 0});
  engine.step();
  rig.transform().setPosition({10, 0, 0});  // wall now at x = 13
  engine.step();
  body.Move({5, 0, 0});
  EXPECT_NEAR(body.object().transform().position().x, 5, 1e-4f);
  // Stretched to 4 wide about x = 13: near face at x = 11.
  wall.transform().setLocalScale({4, 1, 1});
  engine.step();
  body.Move({10, 0, 0});
  EXPECT_NEAR(body.object().transform().position().x, 10.48f, kNear);
}

// Something that moves by its transform from frame to frame (a bot walking without collisions)
// is caught up with before every sweep, also between two frames.
TEST_F(CharacterMove, BodiesOnTheMoveAreWhereTheirObjectsAreAtEverySweep) {
  CharacterController& walker = character("Walker", {20, 0, 0});
  CharacterController& body = character("Runner", {0, 0, 0});
  for (int i = 0; i < 5; ++i) {
    walker.object().transform().setPosition({20.0f - i, 0, 0});
    engine.step();
  }
  walker.object().transform().setPosition({4, 0, 0});
  body.Move({5, 0, 0});
  EXPECT_NEAR(body.object().transform().position().x, 2.98f, kNear);
}

TEST_F(CharacterMove, StepsOutOfABlockThatAppearedInsideIt) {
  CharacterController& body = character("Runner", {0, 0, 0});
  engine.step();
  box("Rock", {0.9f, 1, 0}, {1, 4, 4});  // near face at x = 0.4, 0.1 into the body
  body.Move({0, 0, 0});
  const float x = body.object().transform().position().x;
  EXPECT_LT(x, -0.09f);
  EXPECT_GT(x, -0.15f);
}

TEST_F(CharacterMove, CollisionBeginsOnceForBothSidesWhileTheyKeepTouching) {
  Object& wall = box("Wall", {3, 1, 0}, {1, 4, 4});
  logOn(wall);
  CharacterController& body = character("Runner", {0, 0, 0});
  logOn(body.object());
  body.Move({5, 0, 0});
  EXPECT_EQ(take(), (std::vector<std::string>{"Runner collision Wall", "Wall collision Runner"}));
  for (int i = 0; i < 3; ++i) {
    engine.step();
    body.Move({1, 0, 0});
  }
  EXPECT_TRUE(take().empty());
  engine.step();
  body.Move({-1, 0, 0});  // a frame apart
  engine.step();
  body.Move({2, 0, 0});
  EXPECT_EQ(take().size(), 2u);
}

TEST_F(CharacterMove, BadMotionAndSwitchedOffBodiesStayPut) {
  CharacterController& body = character("Runner", {1, 0, 1});
  EXPECT_EQ(body.Move({NAN, 0, 1}), CollisionFlags::None);
  EXPECT_EQ(body.object().transform().position(), Vec3(1, 0, 1));
  body.object().setActive(false);
  EXPECT_EQ(body.Move({1, 0, 0}), CollisionFlags::None);
  EXPECT_EQ(body.object().transform().position(), Vec3(1, 0, 1));
}

// An object sent to a non-number place stays out of the world instead of spoiling it, and
// comes back once it is somewhere again.
TEST_F(CharacterMove, ObjectsAtNoPlaceWaitOutside) {
  Object& wall = box("Wall", {3, 1, 0}, {1, 4, 4});
  CharacterController& body = character("Runner", {0, 0, 0});
  engine.step();
  wall.transform().setPosition({NAN, 1, 0});
  engine.step();
  EXPECT_EQ(world->bodyCount(), 1u);
  body.Move({5, 0, 0});
  EXPECT_NEAR(body.object().transform().position().x, 5, 1e-4f);
  body.object().transform().setPosition({0, 0, INFINITY});
  EXPECT_EQ(body.Move({1, 0, 0}), CollisionFlags::None);
  body.object().transform().setPosition({0, 0, 0});
  wall.transform().setPosition({3, 1, 0});
  engine.step();
  body.Move({5, 0, 0});
  EXPECT_NEAR(body.object().transform().position().x, 1.98f, kNear);
}

TEST(CharacterWithoutWorld, MovesFreely) {
  Engine engine;
  Object& o = engine.createObject("Runner");
  auto& body = o.addComponent<CharacterController>();
  body.Move({0, 0, 10});
  EXPECT_EQ(o.transform().position(), Vec3(0, 0, 10));
}

TEST_F(CharacterMove, CopiesOfATemplateCollideAndLeaveWithTheirScene) {
  Object& tpl = engine.createTemplate("Block");
  tpl.addComponent<BoxCollider>().size = {1, 4, 4};
  engine.instantiate(tpl, Vec3(3, 1, 0), identityRotation());
  EXPECT_EQ(world->bodyCount(), 1u) << "the copy, not the template";
  CharacterController& body = character("Runner", {0, 0, 0});
  body.Move({5, 0, 0});
  EXPECT_NEAR(body.object().transform().position().x, 1.98f, kNear);
  EXPECT_EQ(world->bodyCount(), 2u);
  engine.registerScene("Empty", [](Engine&) {});
  engine.loadSceneNow("Empty");
  EXPECT_EQ(world->bodyCount(), 0u);
}

TEST_F(CharacterMove, RaycastFindsTheFirstSolidOne) {
  box("Zone", {0, 0, 2}, {2, 2, 1}, true);
  box("Near", {0, 0, 5}, {2, 2, 1});
  box("Far", {0, 0, 9}, {2, 2, 1});
  auto hit = world->raycast({0, 0, 0}, {0, 0, 1}, 20);
  ASSERT_TRUE(hit);
  EXPECT_EQ(hit->object->name(), "Near");
  EXPECT_NEAR(hit->distance, 4.5f, kNear);
  EXPECT_FALSE(world->raycast({0, 0, 0}, {0, 0, 1}, 4));
  EXPECT_FALSE(world->raycast({0, 0, 0}, {0, 0, 0}, 20));
}

}  // namespace
}  // namespace skarm
