/*
 * Drives touch input and the canvas UI with simulated fingers and typed text, then checks touch
 * phases, rectangles, pointer events, clicks and field contents. The first test feeds an Input
 * directly and advances it with beginFrame. The others share the Ui fixture, where input is queued
 * on the engine and handled by the next step, so each result is read after stepping. Events reach
 * the tests through a Recording component, button actions or the text of an input field.
 */
#include <gtest/gtest.h>

#include "platform/engine/engine.h"
#include "platform/ui/elements.h"
#include "platform/ui/event_system.h"
#include "platform/ui/rect_transform.h"

namespace skarm {
namespace {

// Changes made between frames show at the next beginFrame, and a lifted finger stays listed for
// one frame as Ended before the count drops.
TEST(Input, TouchPhasesFollowTheFinger) {
  Input input;
  input.fingerDown(0, {10, 10});
  input.beginFrame();
  ASSERT_EQ(input.touchCount(), 1);
  EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Began);
  input.beginFrame();
  EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Stationary);
  input.fingerMove(0, {20, 15});
  input.beginFrame();
  EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Moved);
  // The delta is measured from the previous position: (20, 15) minus (10, 10) gives (10, 5).
  EXPECT_EQ(input.getTouch(0).deltaPosition, Vec2(10, 5));
  input.fingerUp(0);
  input.beginFrame();
  EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Ended);
  input.beginFrame();
  EXPECT_EQ(input.touchCount(), 0);
  // A tap between two frames still shows both ends.
  input.fingerDown(1, {1, 1});
  // Down and up wait in the same gap between frames, so the release is held back: one frame shows
  // Began, the next Ended, and the third has no touch.
  input.fingerUp(1);
  input.beginFrame();
  EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Began);
  input.beginFrame();
  EXPECT_EQ(input.getTouch(0).phase, TouchPhase::Ended);
  input.beginFrame();
  EXPECT_EQ(input.touchCount(), 0);
}

// Notes pointer calls in the order they arrive, with the latest position in the object's own
// coordinates. The object needs a RectTransform as well, because record goes straight through it.
class Recording : public ComponentOf<Recording>,
                  public PointerDownHandler,
                  public DragHandler,
                  public PointerUpHandler {
 public:
  static constexpr const char* kTypeName = "Recording";
  std::vector<std::string> events;
  Vec2 lastLocal{0, 0};
  void onPointerDown(const PointerEventData& e) override { record("down", e); }
  void onDrag(const PointerEventData& e) override { record("drag", e); }
  void onPointerUp(const PointerEventData& e) override { record("up", e); }
  void record(const char* what, const PointerEventData& e) {
    events.push_back(what);
    object().getComponent<RectTransform>()->screenPointToLocalPoint(e.position, e.pressEventCamera, lastLocal);
  }
};

// The tests count on a default screen of 1920 by 1080, so (960, 540) is its middle and x = 1920
// its right edge.
class Ui : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.addSystem(std::make_unique<UiEventSystem>());
    Object& canvasObject = engine.createObject("Canvas");
    canvasObject.addComponent<Canvas>();
    canvasObject.addComponent<RectTransform>();
    canvas = &canvasObject;
  }
  // Both anchors sit at one point, so nothing stretches with the parent: sizeDelta is the full
  // size and pos is the offset of the element's middle from the anchor. Of two overlapping
  // siblings, the one created later is on top.
  Object& element(const char* name, Vec2 anchor, Vec2 size, Vec2 pos, Object* parent = nullptr) {
    Object& o = engine.createObject(name, parent ? parent : canvas);
    auto& rt = o.addComponent<RectTransform>();
    rt.anchorMin = rt.anchorMax = anchor;
    rt.sizeDelta = size;
    rt.anchoredPosition = pos;
    o.addComponent<Image>();
    return o;
  }
  // Each half gets its own step, so press and release have both been handled when tap returns.
  // Queued together, the release would not show until a second frame.
  void tap(Vec2 p) {
    engine.input().fingerDown(0, p);
    engine.step();
    engine.input().fingerUp(0);
    engine.step();
  }
  Engine engine;
  Object* canvas;
};

TEST_F(Ui, RectanglesFollowAnchorsPivotAndScreenSize) {
  Object& o = element("corner", {0, 0}, {200, 100}, {150, 100});
  auto* rt = o.getComponent<RectTransform>();
  // The pivot is in the middle, so the left edge is 150 - 200 / 2 = 50 and the lower coordinate in
  // y is 100 - 100 / 2 = 50.
  UiRect r = rt->screenRect();
  EXPECT_FLOAT_EQ(r.x, 50);
  EXPECT_FLOAT_EQ(r.y, 50);
  EXPECT_FLOAT_EQ(r.width, 200);
  // The local rectangle is measured from the pivot and begins at minus half the width, -100.
  UiRect local = rt->rect();
  EXPECT_FLOAT_EQ(local.x, -100);
  EXPECT_FLOAT_EQ(local.height, 100);
  engine.setScreenSize(960, 540);  // half the reference size: everything halves
  r = rt->screenRect();
  EXPECT_FLOAT_EQ(r.x, 25);
  EXPECT_FLOAT_EQ(r.width, 100);
  Vec2 p;
  // At half scale the pivot (150, 100) lands on pixel (75, 50), which is the local origin.
  ASSERT_TRUE(rt->screenPointToLocalPoint({75, 50}, nullptr, p));
  EXPECT_FLOAT_EQ(p.x, 0);
  EXPECT_FLOAT_EQ(p.y, 0);
  // 25 pixels from the pivot on each axis are 50 local units, since the scale of 0.5 is divided
  // out again.
  ASSERT_TRUE(rt->screenPointToLocalPoint({100, 75}, nullptr, p));
  EXPECT_FLOAT_EQ(p.x, 50);
  EXPECT_FLOAT_EQ(p.y, 50);
}

TEST_F(Ui, PressDragReleaseGoToTheElementPressed) {
  // The pad covers 100 to 500 on both axes, so the first move stays inside it and the second ends
  // well outside.
  Object& pad = element("pad", {0, 0}, {400, 400}, {300, 300});
  auto& rec = pad.addComponent<Recording>();
  engine.input().fingerDown(0, {300, 300});
  engine.step();
  engine.input().fingerMove(0, {350, 320});
  engine.step();
  engine.input().fingerMove(0, {900, 900});  // leaves the element: still its drag
  engine.step();
  engine.input().fingerUp(0);
  engine.step();
  EXPECT_EQ(rec.events, (std::vector<std::string>{"down", "drag", "drag", "up"}));
  // Local positions are not clamped to the element: 900 - 300 = 600 on each axis.
  EXPECT_EQ(rec.lastLocal, Vec2(600, 600));
}

TEST_F(Ui, ButtonsClickOnlyWhenReleasedOnThemAndTopmostWins) {
  // In x this one covers 760 to 1160 and the next 860 to 1060, so they overlap at the centre and
  // the outer strips belong to the lower button alone.
  Object& below = element("below", {0.5f, 0.5f}, {400, 200}, {0, 0});
  Object& above = element("above", {0.5f, 0.5f}, {200, 200}, {0, 0});
  int belowClicks = 0, aboveClicks = 0;
  below.addComponent<Button>().addAction([&] { ++belowClicks; });
  above.addComponent<Button>().addAction([&] { ++aboveClicks; });
  tap({960, 540});
  EXPECT_EQ(aboveClicks, 1);
  EXPECT_EQ(belowClicks, 0);
  // x = 810 misses the upper button, which begins at 860, but lies on the lower one.
  tap({960 - 150, 540});
  EXPECT_EQ(belowClicks, 1);
  // Pressed on one, released elsewhere: no click.
  engine.input().fingerDown(0, {960, 540});
  engine.step();
  engine.input().fingerMove(0, {10, 10});
  engine.step();
  engine.input().fingerUp(0);
  engine.step();
  EXPECT_EQ(aboveClicks, 1);
  // A button that is not interactable keeps its action but does not run it. Whether the tap falls
  // through to the lower button is left unchecked.
  above.getComponent<Button>()->interactable = false;
  tap({960, 540});
  EXPECT_EQ(aboveClicks, 1);
}

TEST_F(Ui, EachFingerHasItsOwnPress) {
  // One thumb holds the pad while the other taps a button.
  Object& pad = element("pad", {0, 0}, {400, 400}, {300, 300});
  auto& rec = pad.addComponent<Recording>();
  // Anchored at the right edge, its middle is at x = 1920 - 200 = 1720, where the second finger
  // lands.
  Object& buttonObject = element("attack", {1, 0}, {200, 200}, {-200, 200});
  int clicks = 0;
  buttonObject.addComponent<Button>().addAction([&] { ++clicks; });
  engine.input().fingerDown(0, {300, 300});
  engine.step();
  engine.input().fingerDown(1, {1920 - 200, 200});
  // The first finger moves in the same frame as the second one presses, so the two must be told
  // apart by their ids.
  engine.input().fingerMove(0, {320, 300});
  engine.step();
  engine.input().fingerUp(1);
  engine.step();
  EXPECT_EQ(clicks, 1);
  engine.input().fingerMove(0, {340, 300});
  engine.step();
  engine.input().fingerUp(0);
  engine.step();
  // The frame in which finger 0 stayed still adds no drag, which leaves two drags for its two
  // moves.
  EXPECT_EQ(rec.events, (std::vector<std::string>{"down", "drag", "drag", "up"}));
}

TEST_F(Ui, TypedTextReachesTheFocusedFieldWithinItsLimit) {
  Object& fieldObject = element("name", {0.5f, 0.5f}, {400, 80}, {0, 0});
  Object& label = engine.createObject("Text", &fieldObject);
  label.addComponent<RectTransform>();
  auto& text = label.addComponent<Text>();
  auto& field = fieldObject.addComponent<InputField>();
  // The field writes its content into this label too, so both are compared below.
  field.textComponent = &text;
  field.characterLimit = 5;
  engine.input().typeText(u"ignored");
  engine.step();
  EXPECT_EQ(field.text(), u"");
  tap({960, 540});
  EXPECT_TRUE(field.focused);
  engine.input().typeText(u"Жора");
  engine.step();
  // Four characters are already in and the limit is 5, so x fits while y and z are dropped. The
  // newline does not enter the text either.
  engine.input().typeText(u"xyz\n");
  engine.step();
  EXPECT_EQ(field.text(), u"Жораx");
  EXPECT_EQ(text.text, u"Жораx");
  engine.input().typeBackspace();
  engine.step();
  EXPECT_EQ(field.text(), u"Жора");
  tap({10, 10});
  EXPECT_FALSE(field.focused);
}

TEST_F(Ui, AFieldWithARuleTakesOnlyTheCharactersItAccepts) {
  Object& fieldObject = element("name", {0.5f, 0.5f}, {400, 80}, {0, 0});
  auto& field = fieldObject.addComponent<InputField>();
  field.characterLimit = 4;
  // The rule gets whole code points, so a character stored as two UTF-16 units is judged once and
  // not by halves.
  field.acceptsCharacter = [](char32_t c) { return c != U'x' && c != U'\U0001F600'; };
  // Refused characters leave no room taken: the limit counts what is kept.
  field.setText(u"axb\U0001F600cde");
  EXPECT_EQ(field.text(), u"abcd");
  field.setText(u"");
  tap({960, 540});
  // x and the first emoji are refused. y takes one unit and the second emoji two, so the kept text
  // uses 3 of the 4 allowed.
  engine.input().typeText(u"x\U0001F600y\U0001F601");
  engine.step();
  EXPECT_EQ(field.text(), u"y\U0001F601");
}

TEST_F(Ui, TheCharacterLimitNeverCutsACharacterInHalf) {
  const std::u16string smile = u"\U0001F600";  // two code units
  // The limit of 16 counts UTF-16 units. 15 + 2 is too long, so the pair is dropped whole; 14 + 2
  // fits exactly, and a further b does not. In the last case 1 + 7 * 2 = 15, and the eighth pair
  // would need a seventeenth unit.
  const struct {
    std::u16string text, kept;
  } cases[] = {
      {std::u16string(15, u'a') + smile, std::u16string(15, u'a')},
      {std::u16string(14, u'a') + smile, std::u16string(14, u'a') + smile},
      {std::u16string(14, u'a') + smile + u"b", std::u16string(14, u'a') + smile},
      {u"a" + smile + smile + smile + smile + smile + smile + smile + smile,
       u"a" + smile + smile + smile + smile + smile + smile + smile},
  };
  Object& fieldObject = element("name", {0.5f, 0.5f}, {400, 80}, {0, 0});
  auto& field = fieldObject.addComponent<InputField>();
  field.characterLimit = 16;
  for (const auto& c : cases) {
    field.setText(u"");
    field.setText(c.text);
    EXPECT_EQ(field.text(), c.kept);
  }
  // Typed at the fifteenth unit, a two-unit character does not fit and is not taken.
  field.setText(std::u16string(15, u'a'));
  tap({960, 540});
  engine.input().typeText(smile);
  engine.step();
  EXPECT_EQ(field.text(), std::u16string(15, u'a'));
}

}  // namespace
}  // namespace skarm
