#include <gtest/gtest.h>

#include "battle/camera_swipe.h"
#include "battle/joystick.h"
#include "battle_fixture.h"
#include "platform/ui/rect_transform.h"

namespace skarm {
namespace {

// The camera's turn about the vertical axis, in degrees: a turn about the downward axis by
// a negative angle reads as a positive yaw.
float yaw(const Object& o) {
  const Vec3 f = o.transform().forward();
  return glm::degrees(std::atan2(f.x, f.z));
}

class CameraSwipeTest : public ::testing::Test, public test::BattleFixture {
 protected:
  void SetUp() override {
    Joystick& stick = test::buildTestJoystick(engine);
    camera = &engine.createObject("Camera");
    camera->addComponent<CameraSwipe>().joystick = &stick;
    engine.step();
  }
  Object* camera = nullptr;
};

TEST_F(CameraSwipeTest, SwipeOffTheStickTurnsByTheWholeDistanceInEveryMovingFrame) {
  engine.input().fingerDown(0, {1000, 500});
  engine.step();
  EXPECT_NEAR(yaw(*camera), 0, 1e-4);
  engine.input().fingerMove(0, {1100, 500});
  engine.step();
  EXPECT_NEAR(yaw(*camera), 8, 1e-3);
  engine.step();  // resting finger: no turn
  EXPECT_NEAR(yaw(*camera), 8, 1e-3);
  engine.input().fingerMove(0, {1100.5f, 520});
  engine.step();  // 100.5 pixels from the start: another 8.04 degrees
  EXPECT_NEAR(yaw(*camera), 16.04, 1e-3);
  engine.input().fingerMove(0, {950, 400});
  engine.step();  // left of the start: the other way
  EXPECT_NEAR(yaw(*camera), 12.04, 1e-3);
}

TEST_F(CameraSwipeTest, DragOnTheStickDoesNotTurn) {
  engine.input().fingerDown(0, {200, 200});
  engine.step();
  engine.input().fingerMove(0, {300, 210});
  engine.step();
  engine.input().fingerMove(0, {320, 260});
  engine.step();
  EXPECT_NEAR(yaw(*camera), 0, 1e-4);
}

TEST_F(CameraSwipeTest, KeyboardAxisTurnsThreeDegreesAFrame) {
  engine.input().setAxis("Horizontal", 1.0f);
  engine.step();
  EXPECT_NEAR(yaw(*camera), 3, 1e-3);
  frames(9);
  EXPECT_NEAR(yaw(*camera), 30, 1e-2);
  engine.input().setAxis("Horizontal", -0.5f);
  frames(2);
  EXPECT_NEAR(yaw(*camera), 27, 1e-2);
  // The camera only turns: it never leaves its place or tilts.
  EXPECT_EQ(camera->transform().position(), Vec3(0, 0, 0));
  EXPECT_NEAR(camera->transform().forward().y, 0, 1e-6);
}

}  // namespace
}  // namespace skarm
