// The menu's turning figure and the spinning decorations.
#include "shop/rotate_around.h"
#include "shop/skarmer_in_menu.h"
#include "tests/menu/menu_fixture.h"

namespace skarm::test {
namespace {

// The turn about the downward axis, in degrees, that takes `from` to `to`.
float turnAboutDown(Quat from, Quat to) {
  const Vec3 a = from * axis::Forward, b = to * axis::Forward;
  // Seen from above with y up, a turn about (0, -1, 0) by +d moves forward from z towards -x.
  return glm::degrees(std::atan2(a.z * -b.x + a.x * b.z, a.x * b.x + a.z * b.z));
}

class ShowcaseTest : public MenuTest {
 protected:
  SkarmerInMenu& build() {
    SkarmerInMenu& s = controller<SkarmerInMenu>();
    s.skarmer = make("Figure");
    return s;
  }
  // Runs one frame and gives the turn it made.
  float frameTurn(SkarmerInMenu& s) {
    const Quat before = s.skarmer->transform().rotation();
    step();
    return turnAboutDown(before, s.skarmer->transform().rotation());
  }
  Input& input() { return engine.input(); }
};

TEST_F(ShowcaseTest, AFingerTurnsTheFigureByItsDistanceFromWhereItWentDownOnEveryMovedFrame) {
  SkarmerInMenu& s = build();
  step();
  input().fingerDown(0, {500, 300});
  EXPECT_NEAR(frameTurn(s), 0, 1e-4);  // began
  EXPECT_NEAR(frameTurn(s), 0, 1e-4);  // held still
  input().fingerMove(0, {600, 340});   // 100 px right of the start
  EXPECT_NEAR(frameTurn(s), 4.0f, 1e-3);
  EXPECT_NEAR(frameTurn(s), 0, 1e-4);  // no movement this frame: no turn
  input().fingerMove(0, {550, 900});   // 50 px right, far up: vertical movement is ignored
  EXPECT_NEAR(frameTurn(s), 2.0f, 1e-3);
  input().fingerMove(0, {400, 300});  // 100 px left: the other way
  EXPECT_NEAR(frameTurn(s), -4.0f, 1e-3);
  EXPECT_FLOAT_EQ(s.startPos.x, 500);
  EXPECT_FLOAT_EQ(s.direction.x, -100);
}

TEST_F(ShowcaseTest, OnlyTheFirstFingerCounts) {
  SkarmerInMenu& s = build();
  step();
  input().fingerDown(0, {500, 300});
  input().fingerDown(1, {100, 100});
  step();
  input().fingerMove(1, {900, 100});  // the second finger moves 800 px: nothing
  EXPECT_NEAR(frameTurn(s), 0, 1e-4);
  input().fingerMove(0, {525, 300});
  EXPECT_NEAR(frameTurn(s), 1.0f, 1e-3);
}

TEST_F(ShowcaseTest, TheHorizontalAxisTurnsOneAndAHalfDegreesPerFrameAtFullDeflection) {
  SkarmerInMenu& s = build();
  step();
  for (float value : {1.0f, -1.0f, 0.5f, 0.0f}) {
    input().setAxis("Horizontal", value);
    EXPECT_NEAR(frameTurn(s), 1.5f * value, 1e-3) << "axis " << value;
  }
}

TEST_F(ShowcaseTest, ADecorationSpinsFiveDegreesPerFramePerUnitOfSpeedAboutItsOwnZ) {
  for (float speed : {1.0f, 0.0f, -1.0f, 2.5f}) {
    freshScene();
    Object& o = make("Decoration");
    o.transform().setLocalEulerAngles({30, 0, 0});  // tilted: the turn is about its own z
    o.addComponent<RotateAround>().speed = speed;
    const Quat before = o.transform().localRotation();
    step(3);
    const Quat expected = before * angleAxis(3 * 5.0f * speed, axis::Forward);
    EXPECT_NEAR(std::fabs(glm::dot(o.transform().localRotation(), expected)), 1.0f, 1e-5) << "speed " << speed;
  }
}

}  // namespace
}  // namespace skarm::test
