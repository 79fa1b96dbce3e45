/*
 * Steps the engine frame by frame and checks where objects with a FallingBody end up: resting on
 * solid ground, or still falling at no more than maxFallSpeed when nothing is below.
 */
#include "platform/physics/falling_body.h"
#include "tests/platform/physics/physics_fixture.h"

namespace skarm {
namespace {

using Falling = PhysicsTest;

TEST_F(Falling, ACoinDroppedFromHighUpRestsOnTheGround) {
  box("Ground", {0, -0.5f, 0}, {100, 1, 100});
  box("Grass", {0, 5, 0}, {4, 1, 4}, /*trigger=*/true);  // falls through what only hides
  // The ground's top is at y = 0, so the coin, of radius 0.5, rests with its centre at 0.5. The
  // pebble has no collider and comes down to 0 itself.
  Object& coin = sphere("coinCoin", {0, 30, 0}, 0.5f, /*trigger=*/true);
  auto& fall = coin.addComponent<FallingBody>();
  Object& pebble = engine.createObject("Pebble");
  pebble.transform().setPosition({3, 30, 0});
  pebble.addComponent<FallingBody>();
  for (int i = 0; i < 240; ++i) engine.step();
  EXPECT_TRUE(fall.resting);
  EXPECT_NEAR(coin.transform().position().y, 0.5f, 0.01f);
  EXPECT_NEAR(pebble.transform().position().y, 0.0f, 0.01f);
  for (int i = 0; i < 60; ++i) engine.step();
  EXPECT_NEAR(coin.transform().position().y, 0.5f, 0.01f) << "stays put once landed";
}

TEST_F(Falling, WithNothingBelowItKeepsFallingAtMostAtItsTopSpeed) {
  Object& coin = sphere("coinCoin", {0, 30, 0}, 0.5f, true);
  auto& fall = coin.addComponent<FallingBody>();
  fall.maxFallSpeed = 6;
  for (int i = 0; i < 120; ++i) engine.step();
  EXPECT_FALSE(fall.resting);
  EXPECT_FLOAT_EQ(fall.fallSpeed, 6);
  EXPECT_LT(coin.transform().position().y, 30 - 6);
}

}  // namespace
}  // namespace skarm
