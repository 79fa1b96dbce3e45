// Input through the window: SDL events pushed into the queue reach the engine as touches,
// pointer events, axes and typed text.
#include <gtest/gtest.h>

#include "platform/ui/elements.h"
#include "platform/ui/event_system.h"
#include "platform/window/synthetic_events.h"
#include "tests/platform/render/window_fixture.h"

namespace skarm::test {
namespace {

// Records the pointer calls an element gets. A call repeated in a row is written once, so a drag
// over many frames is a single "drag", while lastPosition follows every call.
class PointerLog : public ComponentOf<PointerLog>,
                   public PointerDownHandler,
                   public DragHandler,
                   public PointerUpHandler {
 public:
  static constexpr const char* kTypeName = "PointerLog";
  std::vector<std::string> events;
  Vec2 lastPosition{0, 0};
  void onPointerDown(const PointerEventData& e) override { note("down", e); }
  void onDrag(const PointerEventData& e) override { note("drag", e); }
  void onPointerUp(const PointerEventData& e) override { note("up", e); }
  void note(const char* what, const PointerEventData& e) {
    if (events.empty() || events.back() != what) events.push_back(what);
    lastPosition = e.position;
  }
};

class WindowInput : public WindowTest {
 protected:
  // Builds the interface before the window opens: a pad that logs pointer calls, and a text field
  // with its text as a child. The two stand apart, so a test can press either one or neither.
  void SetUp() override {
    engine.addSystem(std::make_unique<UiEventSystem>());
    Object& canvas = engine.createObject("Canvas");
    canvas.addComponent<Canvas>();
    canvas.addComponent<RectTransform>();
    Object& pad = element(canvas, "Pad", {-500, 0}, {400, 300});
    log = &pad.addComponent<PointerLog>();
    Object& fieldObject = element(canvas, "NameField", {400, 200}, {600, 120});
    field = &fieldObject.addComponent<InputField>();
    Object& textObject = element(fieldObject, "Text", {0, 0}, {560, 100});
    Text& text = textObject.addComponent<Text>();
    // The text's image lies over most of the field. Taken out of the ray cast, it cannot catch the
    // press meant for the field.
    textObject.getComponent<Image>()->raycastTarget = false;
    field->textComponent = &text;
    // gtest does not run a test's body after a skip in SetUp, so the tests below use app without
    // asking IsSkipped().
    openWindow();
  }
  Object& element(Object& parent, const char* name, Vec2 position, Vec2 size) {
    Object& o = engine.createObject(name, &parent);
    auto& rt = o.addComponent<RectTransform>();
    rt.sizeDelta = size;
    rt.anchoredPosition = position;
    o.addComponent<Image>();
    return o;
  }
  // Events pushed beforehand are handled by the first pump, and the tick after it lets the engine
  // see them. A failed assertion here leaves this helper, not the calling test.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      ASSERT_TRUE(app->pumpEvents());
      app->tick();
    }
  }
  // Press and release get a frame each, so the engine sees the button held for one frame.
  void click(Vec2 at) {
    synthetic::mouseButton(windowX(at.x), windowY(at.y), true);
    frames(1);
    synthetic::mouseButton(windowX(at.x), windowY(at.y), false);
    frames(1);
  }
  const Touch& firstTouch() { return engine.input().getTouch(0); }

  PointerLog* log = nullptr;
  InputField* field = nullptr;
};

TEST_F(WindowInput, AMouseDragOnAnElementIsPressDragRelease) {
  const Vec2 c = centreOf("Pad");
  // Through run() itself: each event is pushed before a tick and handled at the next frame.
  int tick = 0;
  const int code = app->run([&] {
    // An event pushed in tick 2 is handled at the start of frame 3, so the even steps leave each
    // event a frame of its own. The release of tick 8 is long handled when tick 11 ends the loop.
    switch (++tick) {
      case 2: synthetic::mouseButton(windowX(c.x), windowY(c.y), true); break;
      case 4: synthetic::mouseMotion(windowX(c.x + 60), windowY(c.y + 20)); break;
      case 6: synthetic::mouseMotion(windowX(c.x + 90), windowY(c.y + 30)); break;
      case 8: synthetic::mouseButton(windowX(c.x + 90), windowY(c.y + 30), false); break;
      case 11: return false;
    }
    return true;
  });
  EXPECT_EQ(code, 0);
  // Two motions were sent, but the log folds them into one "drag"; the position below proves that
  // the second arrived.
  EXPECT_EQ(log->events, (std::vector<std::string>{"down", "drag", "up"}));
  EXPECT_NEAR(log->lastPosition.x, c.x + 90, 1.5f);
  EXPECT_NEAR(log->lastPosition.y, c.y + 30, 1.5f);
}

TEST_F(WindowInput, APressOutsideEveryElementIsAPlainTouch) {
  const Vec2 at{30, 30};
  synthetic::mouseButton(windowX(at.x), windowY(at.y), true);
  frames(1);
  ASSERT_EQ(engine.input().touchCount(), 1);
  EXPECT_EQ(firstTouch().phase, TouchPhase::Began);
  EXPECT_EQ(firstTouch().fingerId, 0);
  EXPECT_NEAR(firstTouch().position.x, at.x, 1.5f);
  EXPECT_NEAR(firstTouch().position.y, at.y, 1.5f);
  // A frame without events turns Began into Stationary. Ended likewise lasts one frame, after
  // which the touch is gone from the list.
  frames(1);
  EXPECT_EQ(firstTouch().phase, TouchPhase::Stationary);
  synthetic::mouseMotion(windowX(at.x + 50), windowY(at.y));
  frames(1);
  EXPECT_EQ(firstTouch().phase, TouchPhase::Moved);
  EXPECT_NEAR(firstTouch().deltaPosition.x, 50, 1.5f);
  synthetic::mouseButton(windowX(at.x + 50), windowY(at.y), false);
  frames(1);
  EXPECT_EQ(firstTouch().phase, TouchPhase::Ended);
  frames(1);
  EXPECT_EQ(engine.input().touchCount(), 0);
  EXPECT_TRUE(log->events.empty());
  EXPECT_FALSE(engine.system<UiEventSystem>()->pointerOverUi());
}

TEST_F(WindowInput, TypedTextReachesTheFocusedField) {
  // Typed before any field has focus, this text is dropped and not held back: it does not turn up
  // after the click either.
  synthetic::text("lost");
  frames(1);
  EXPECT_EQ(field->text(), u"") << "no field has focus yet";
  click(centreOf("NameField"));
  ASSERT_TRUE(field->focused);
  // Two text events in one frame are joined in the order they came, and the Cyrillic letters
  // arrive as UTF-8 and are kept as UTF-16.
  synthetic::text("Имя ");
  synthetic::text("Ok");
  frames(1);
  EXPECT_EQ(field->text(), u"Имя Ok");
  synthetic::key(synthetic::Key::Backspace, true);
  synthetic::key(synthetic::Key::Backspace, false);
  frames(1);
  EXPECT_EQ(field->text(), u"Имя O");
  EXPECT_EQ(field->textComponent->text, u"Имя O");
  // The focused field shows a caret: a thin bar, the only difference once focus leaves.
  app->drawFrame();
  const std::vector<uint8_t> focusedPixels = app->readPixels();
  // Focus is taken away directly and no tick runs between the two drawings, so nothing else has a
  // chance to change the picture.
  engine.system<UiEventSystem>()->focus(nullptr);
  app->drawFrame();
  pixels = app->readPixels();
  const UiRect r = rectOf("NameField");
  int differing = 0;
  for (int y = static_cast<int>(r.y); y < r.y + r.height; ++y)
    for (int x = static_cast<int>(r.x); x < r.x + r.width; ++x) {
      // The same flip from bottom-left to top row first as in pixel(), which reads one buffer
      // where two are compared here. Just the red byte is looked at. For a field of 300 by 60
      // pixels, the limit below would be 540 differing pixels.
      const size_t i = (static_cast<size_t>(kHeight - 1 - y) * kWidth + x) * 4;
      differing += focusedPixels[i] != pixels[i];
    }
  EXPECT_GT(differing, 20) << "no caret";
  EXPECT_LT(differing, r.width * r.height * 0.03) << "more than a caret changed";
}

TEST_F(WindowInput, TouchFingersAreFurtherTouches) {
  // Finger positions are fractions of the window measured from its top left, so y = 0.75 is a
  // quarter of the height from the bottom: 135 of 540. The device's finger number 7 becomes
  // fingerId 0.
  synthetic::finger(7, 0.25f, 0.75f, true);
  frames(1);
  ASSERT_EQ(engine.input().touchCount(), 1);
  EXPECT_EQ(firstTouch().fingerId, 0);  // the first finger on a phone is the first touch
  EXPECT_NEAR(firstTouch().position.x, kWidth * 0.25f, 1);
  EXPECT_NEAR(firstTouch().position.y, kHeight * 0.25f, 1);
  synthetic::finger(9, 0.5f, 0.5f, true);
  synthetic::fingerMotion(7, 0.3f, 0.75f);
  frames(1);
  ASSERT_EQ(engine.input().touchCount(), 2);
  EXPECT_EQ(engine.input().getTouch(1).fingerId, 1);
  EXPECT_EQ(firstTouch().phase, TouchPhase::Moved);
  synthetic::finger(7, 0.3f, 0.75f, false);
  synthetic::finger(9, 0.5f, 0.5f, false);
  // One frame shows the touches as ended, the next removes them.
  frames(2);
  EXPECT_EQ(engine.input().touchCount(), 0);
  // A mouse pressed while a finger holds the first touch becomes a touch of its own.
  synthetic::finger(3, 0.1f, 0.1f, true);
  frames(1);
  synthetic::mouseButton(700, 100, true);
  frames(1);
  ASSERT_EQ(engine.input().touchCount(), 2);
  EXPECT_EQ(engine.input().getTouch(1).fingerId, 1);
  // The half is the middle of the pixel the mouse is on.
  EXPECT_NEAR(engine.input().getTouch(1).position.x, 700.5f, 1);
  synthetic::mouseButton(700, 100, false);
  synthetic::finger(3, 0.1f, 0.1f, false);
  frames(2);
  EXPECT_EQ(engine.input().touchCount(), 0);
}

TEST_F(WindowInput, ArrowsAndLettersDriveTheSmoothedAxes) {
  synthetic::key(synthetic::Key::Right, true);
  // The axis moves 0.05 a frame at the fixed step: 10 frames give 0.5, 20 would give 1, and the
  // further 30 show that it stops there.
  frames(10);
  EXPECT_NEAR(engine.input().getAxis("Horizontal"), 0.5f, 0.01f);
  frames(30);
  EXPECT_FLOAT_EQ(engine.input().getAxis("Horizontal"), 1.0f);
  synthetic::key(synthetic::Key::Right, false);
  synthetic::key(synthetic::Key::A, true);  // reversing starts from zero
  // From 1 the axis drops to 0 and takes its first step the other way within one frame. Sliding
  // back would give 0.95 here.
  frames(1);
  EXPECT_NEAR(engine.input().getAxis("Horizontal"), -0.05f, 0.001f);
  synthetic::key(synthetic::Key::A, false);
  synthetic::key(synthetic::Key::W, true);
  // Horizontal needs a single frame to return from -0.05 to 0; Vertical needs all 20 to reach 1.
  frames(20);
  EXPECT_FLOAT_EQ(engine.input().getAxis("Horizontal"), 0.0f);
  EXPECT_FLOAT_EQ(engine.input().getAxis("Vertical"), 1.0f);
}

TEST_F(WindowInput, AResizedWindowResizesTheEngineScreen) {
  synthetic::resizeWindow(640, 360);
  frames(1);
  EXPECT_EQ(engine.screenWidth(), 640);
  EXPECT_EQ(engine.screenHeight(), 360);
  // The interface follows: the canvas scale shrinks with the screen.
  EXPECT_NEAR(engine.find("Canvas")->getComponent<Canvas>()->scaleFactor(), 1.0f / 3.0f, 1e-4f);
  app->drawFrame();
}

TEST_F(WindowInput, EscapeOrClosingEndsTheLoop) {
  synthetic::key(synthetic::Key::Escape, true);
  // The key is in the queue before run() starts and is handled ahead of the first callback, so the
  // count stays at 0. The second run() shows that the same window can be run again after its loop
  // ended.
  int ticks = 0;
  EXPECT_EQ(app->run([&] { return ++ticks < 100; }), 0);
  EXPECT_EQ(ticks, 0);
  synthetic::quit();
  EXPECT_EQ(app->run([&] { return ++ticks < 100; }), 0);
  EXPECT_EQ(ticks, 0);
}

}  // namespace
}  // namespace skarm::test
