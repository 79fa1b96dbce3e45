#include <gtest/gtest.h>

#include <cmath>

#include "battle/joystick.h"
#include "battle_fixture.h"
#include "platform/ui/rect_transform.h"

namespace skarm {
namespace {

// A 400 x 200 background with its centre at screen (250, 150), so the two axes scale
// differently and the knob's full-deflection path is an ellipse, not a circle.
class JoystickTest : public ::testing::Test, public test::BattleFixture {
 protected:
  void SetUp() override {
    Object& canvas = engine.createObject("Canvas");
    canvas.addComponent<Canvas>();
    canvas.addComponent<RectTransform>().stretchToParent();
    Object& bg = engine.createObject("Joystick", &canvas);
    auto& rt = bg.addComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = Vec2(0, 0);
    rt.sizeDelta = {400, 200};
    rt.anchoredPosition = {250, 150};
    bg.addComponent<Image>();
    stick = &bg.addComponent<Joystick>();
    Object& knob = engine.createObject("Knob", &bg);
    knobRect = &knob.addComponent<RectTransform>();
    knobRect->sizeDelta = {120, 120};
    knob.addComponent<Image>().raycastTarget = false;
    engine.step();
  }
  void drag(Vec2 screen) {
    PointerEventData e;
    e.position = screen;
    stick->onDrag(e);
  }
  Joystick* stick = nullptr;
  RectTransform* knobRect = nullptr;
};

TEST_F(JoystickTest, DragMathsInsideOnTheRimAndOutside) {
  const Vec2 centre{250, 150};
  struct Case {
    const char* what;
    Vec2 offset;  // from the centre, screen pixels
    Vec2 input;
    Vec2 knob;
  } cases[] = {
      {"centre", {0, 0}, {0, 0}, {0, 0}},
      {"inside, right", {100, 0}, {0.5f, 0}, {100, 0}},
      {"inside, down-left", {-50, -25}, {-0.25f, -0.25f}, {-50, -25}},
      {"on the rim, right", {200, 0}, {1, 0}, {200, 0}},
      {"on the rim, top", {0, 100}, {0, 1}, {0, 100}},
      {"outside, far right", {900, 0}, {1, 0}, {200, 0}},
      {"outside, corner", {400, 200}, {0.70710678f, 0.70710678f}, {141.421356f, 70.710678f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    drag(centre + c.offset);
    EXPECT_NEAR(stick->currentInput().x, c.input.x, 1e-5);
    EXPECT_NEAR(stick->currentInput().y, c.input.y, 1e-5);
    EXPECT_LE(glm::length(stick->currentInput()), 1.0f + 1e-6f);
    EXPECT_NEAR(knobRect->anchoredPosition.x, c.knob.x, 1e-3);
    EXPECT_NEAR(knobRect->anchoredPosition.y, c.knob.y, 1e-3);
  }
  // Any drag beyond the rectangle puts the knob on the ellipse inscribed in it.
  for (Vec2 off : {Vec2(-1000, 300), Vec2(10, -700), Vec2(333, 444)}) {
    drag(centre + off);
    const Vec2 k = knobRect->anchoredPosition;
    EXPECT_NEAR((k.x / 200) * (k.x / 200) + (k.y / 100) * (k.y / 100), 1.0, 1e-4);
    EXPECT_NEAR(glm::length(stick->currentInput()), 1.0, 1e-5);
  }
}

TEST_F(JoystickTest, TouchesThroughTheEventSystemAndRelease) {
  engine.input().fingerDown(0, {350, 150});  // pressing counts as a drag at once
  engine.step();
  EXPECT_NEAR(stick->Horizontal(), 0.5f, 1e-5);
  engine.input().fingerMove(0, {250, 250});
  engine.step();
  EXPECT_NEAR(stick->Vertical(), 1.0f, 1e-5);
  EXPECT_NEAR(knobRect->anchoredPosition.y, 100, 1e-3);
  engine.input().fingerUp(0);
  engine.step();
  EXPECT_EQ(stick->currentInput(), Vec2(0, 0));
  EXPECT_EQ(knobRect->anchoredPosition, Vec2(0, 0));
}

TEST_F(JoystickTest, KeyboardAxesSpeakPerAxisWhileTheStickIsZeroOnIt) {
  engine.input().setAxis("Horizontal", -0.75f);
  engine.input().setAxis("Vertical", 0.25f);
  EXPECT_FLOAT_EQ(stick->Horizontal(), -0.75f);
  EXPECT_FLOAT_EQ(stick->Vertical(), 0.25f);
  // A drag along the horizontal centre line leaves y at 0, so the keyboard still gives y.
  drag({350, 150});
  EXPECT_FLOAT_EQ(stick->Horizontal(), 0.5f);
  EXPECT_FLOAT_EQ(stick->Vertical(), 0.25f);
  engine.input().setAxis("Horizontal", 0);
  engine.input().setAxis("Vertical", 0);
  stick->onPointerUp({});
  EXPECT_EQ(stick->Horizontal(), 0.0f);
  EXPECT_EQ(stick->Vertical(), 0.0f);
}

// A copy of a joystick that is already running drives its own knob, even when pressed before
// its first frame.
TEST_F(JoystickTest, ACopyDrivesItsOwnKnob) {
  Object& copy = engine.instantiate(stick->object(), stick->object().parent());
  copy.getComponent<RectTransform>()->anchoredPosition = {250, 650};
  PointerEventData e;
  e.position = {350, 650};
  copy.getComponent<Joystick>()->onDrag(e);
  EXPECT_NEAR(copy.getComponent<Joystick>()->currentInput().x, 0.5f, 1e-5);
  EXPECT_NEAR(copy.child(0).getComponent<RectTransform>()->anchoredPosition.x, 100, 1e-3);
  EXPECT_EQ(knobRect->anchoredPosition, Vec2(0, 0));
}

}  // namespace
}  // namespace skarm
