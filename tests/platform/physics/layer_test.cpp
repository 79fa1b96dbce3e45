#include "tests/platform/physics/physics_fixture.h"

namespace skarm {
namespace {

using Layers = PhysicsTest;

TEST_F(Layers, TheRuleHoldsBothWaysRoundAndLayersOutsideTheMatrixMeetEverything) {
  EXPECT_TRUE(world->layersMeet(8, 9));
  world->setLayersMeet(8, 9, false);
  EXPECT_FALSE(world->layersMeet(8, 9));
  EXPECT_FALSE(world->layersMeet(9, 8));
  EXPECT_TRUE(world->layersMeet(8, 8));
  EXPECT_TRUE(world->layersMeet(9, 0));
  world->setLayersMeet(40, 8, false);
  EXPECT_TRUE(world->layersMeet(40, 8));
  EXPECT_TRUE(world->layersMeet(-1, 9));
  world->setLayersMeet(9, 8, true);
  EXPECT_TRUE(world->layersMeet(8, 9));
}

// A trigger on layer 8 sits in the middle of something on layer 9, for every kind of other.
TEST_F(Layers, LayersThatDoNotMeetFormNoContactsUntilTheyMeetAgain) {
  enum Kind { Solid, Trigger, Character };
  world->setLayersMeet(8, 9, false);
  for (Kind kind : {Solid, Trigger, Character}) {
    Object& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    zone.setLayer(8);
    logOn(zone);
    Object* other = kind == Character ? &character("Other", {0, -1, 0}).object()
                                      : &sphere("Other", {0, 0, 0}, 0.5f, kind == Trigger);
    other->setLayer(9);
    logOn(*other);
    engine.step();
    EXPECT_TRUE(take().empty()) << kind;
    // Moved to a layer that meets: the overlap begins; back again: it ends.
    other->setLayer(0);
    engine.step();
    EXPECT_EQ(take(),
              (std::vector<std::string>{"Zone enter Other", "Other enter Zone", "Zone stay Other", "Other stay Zone"}))
        << kind;
    other->setLayer(9);
    engine.step();
    EXPECT_EQ(take(), (std::vector<std::string>{"Zone exit Other", "Other exit Zone"})) << kind;
    engine.destroy(zone);
    engine.destroy(*other);
    engine.step();
  }
}

TEST_F(Layers, ACharacterWalksThroughSolidsOfALayerItDoesNotMeet) {
  world->setLayersMeet(0, 9, false);
  Object& ghostWall = box("GhostWall", {0, 1, 3}, {4, 2, 0.5f});
  ghostWall.setLayer(9);
  box("Wall", {0, 1, 6}, {4, 2, 0.5f});
  CharacterController& body = character("Walker", {0, 0, 0});
  engine.step();
  body.Move({0, 0, 8});
  // Through the ghost wall, stopped by the real one (its near face at 5.75, radius 0.5).
  EXPECT_NEAR(body.object().transform().position().z, 5.25f, 0.05f);
  EXPECT_TRUE(any(body.collisionFlags() & CollisionFlags::Sides));
}

}  // namespace
}  // namespace skarm
