/*
 * Drives the bot's body with keyboard axes through a joystick that nobody touches, and checks its
 * shift per frame, its heading, the "Move" flag and the remembered direction. The cases share one
 * body that is never put back, so each measures from where the last one ended.
 */
#include <gtest/gtest.h>

#include "battle/joystick.h"
#include "battle/logic_client_bot.h"
#include "battle_fixture.h"
#include "platform/anim/animator.h"
#include "platform/physics/character_controller.h"

namespace skarm {
namespace {

class LogicClientBotTest : public ::testing::Test, public test::BattleFixture {
 protected:
  void SetUp() override {
    Joystick& stick = test::buildTestJoystick(engine);
    mover = &engine.createObject("Ball");
    mover->addComponent<CharacterController>();
    animator = &mover->addComponent<Animator>();
    bot = &mover->addComponent<LogicClientBot>();
    bot->joystick = &stick;
    // A slanted heading shows that the shift follows the world axes and not the body's own, and
    // that the body is never turned.
    mover->transform().setEulerAngles({0, 40, 0});
    engine.step();
  }
  Object* mover = nullptr;
  Animator* animator = nullptr;
  LogicClientBot* bot = nullptr;
};

TEST_F(LogicClientBotTest, HeldStickShiftsTheBodyWithItsDriftAndNeverTurnsIt) {
  const Quat heading = mover->transform().rotation();
  // Each expected shift is the stick minus 1 on both x and z: (-0.5, 0.5) gives -1.5 and -0.5.
  // Full stick on an axis therefore cancels the drift on it.
  struct Case {
    Vec2 stick;
    Vec3 perFrame;
  } cases[] = {
      {{1, 0}, {0, 0, -1}},
      {{0, 1}, {-1, 0, 0}},
      {{-0.5f, 0.5f}, {-1.5f, 0, -0.5f}},
  };
  for (const Case& c : cases) {
    engine.input().setAxis("Horizontal", c.stick.x);
    engine.input().setAxis("Vertical", c.stick.y);
    const Vec3 before = mover->transform().position();
    frames(3);
    const Vec3 moved = mover->transform().position() - before;
    EXPECT_NEAR(glm::length(moved - 3.0f * c.perFrame), 0, 1e-4) << c.stick.x << "," << c.stick.y;
    EXPECT_TRUE(animator->getBool("Move"));
    EXPECT_FLOAT_EQ(bot->lastX, c.stick.x);
    EXPECT_FLOAT_EQ(bot->lastZ, c.stick.y);
    EXPECT_NEAR(glm::dot(mover->transform().rotation(), heading), 1.0f, 1e-6);
  }
  engine.input().setAxis("Horizontal", 0);
  engine.input().setAxis("Vertical", 0);
  // With the stick at zero the drift has to stop too, so the position must match exactly.
  const Vec3 rest = mover->transform().position();
  frames(3);
  EXPECT_EQ(mover->transform().position(), rest);
  EXPECT_FALSE(animator->getBool("Move"));
  EXPECT_FLOAT_EQ(bot->lastX, -0.5f);  // the last held direction is kept
}

}  // namespace
}  // namespace skarm
