#include "tests/platform/physics/physics_fixture.h"

namespace skarm {
namespace {

using Triggers = PhysicsTest;

// A ball walks through a trigger zone one frame at a time: outside, inside, inside, outside.
TEST_F(Triggers, EnterStayExitReachBothSidesForEveryKindOfOther) {
  enum Kind { Solid, Trigger, Character };
  for (Kind kind : {Solid, Trigger, Character}) {
    Object& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
    logOn(zone);
    Object* ball = nullptr;
    if (kind == Character) ball = &character("Ball", {-5, -1, 0}).object();
    else ball = &sphere("Ball", {-5, 0, 0}, 0.5f, kind == Trigger);
    logOn(*ball);
    std::vector<std::vector<std::string>> frames;
    for (float x : {-5.0f, 0.0f, 0.5f, 5.0f, 5.0f}) {
      ball->transform().setPosition({x, kind == Character ? -1.0f : 0.0f, 0});
      engine.step();
      frames.push_back(take());
    }
    using L = std::vector<std::string>;
    EXPECT_EQ(frames[0], L{}) << kind;
    EXPECT_EQ(frames[1], (L{"Zone enter Ball", "Ball enter Zone", "Zone stay Ball", "Ball stay Zone"})) << kind;
    EXPECT_EQ(frames[2], (L{"Zone stay Ball", "Ball stay Zone"})) << kind;
    EXPECT_EQ(frames[3], (L{"Zone exit Ball", "Ball exit Zone"})) << kind;
    EXPECT_EQ(frames[4], L{}) << kind;
    engine.destroy(zone);
    engine.destroy(*ball);
    engine.step();
  }
}

// Moved triggers keep their leaves in the trigger trees while the leaf's fattened box still
// holds them: a small step out of touch, well inside that box, still ends the overlap, and a
// step back begins it again.
TEST_F(Triggers, ATriggerSteppingJustOutOfAnotherHearsTheEnd) {
  Object& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
  logOn(zone);
  Object& ball = sphere("Ball", {1.4f, 0, 0}, 0.5f, true);
  logOn(ball);
  std::vector<std::vector<std::string>> frames;
  for (float x : {1.4f, 1.6f, 1.45f}) {
    ball.transform().setPosition({x, 0, 0});
    engine.step();
    frames.push_back(take());
  }
  using L = std::vector<std::string>;
  EXPECT_EQ(frames[0], (L{"Zone enter Ball", "Ball enter Zone", "Zone stay Ball", "Ball stay Zone"}));
  EXPECT_EQ(frames[1], (L{"Zone exit Ball", "Ball exit Zone"}));
  EXPECT_EQ(frames[2], (L{"Zone enter Ball", "Ball enter Zone", "Zone stay Ball", "Ball stay Zone"}));
}

TEST_F(Triggers, ARiderOnAMovingParentTouchesWhatTheParentRunsInto) {
  CharacterController& fighter = character("Fighter", {0, 0, 0});
  Object& shot = box("Shot", {0, 1, 0.6f}, {0.5f, 0.5f, 0.5f}, true, &fighter.object());
  logOn(shot);
  Object& target = box("Target", {0, 1, 10}, {1, 2, 1});
  engine.step();
  // Its own fighter is a contact like any other; whoever handles it decides.
  EXPECT_EQ(take(), (std::vector<std::string>{"Shot enter Fighter", "Shot stay Fighter"}));
  fighter.object().transform().setPosition({0, 0, 9});
  engine.step();
  const auto seen = take();
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Shot enter Target"), seen.end());
  EXPECT_NE(std::find(seen.begin(), seen.end(), "Shot stay Fighter"), seen.end()) << "rides along";
  (void)target;
}

TEST_F(Triggers, CollidersOfOneObjectNeverTouchEachOther) {
  Object& o = box("Crate", {0, 0, 0}, {2, 2, 2}, true);
  o.addComponent<SphereCollider>();
  logOn(o);
  engine.step();
  EXPECT_TRUE(take().empty());
}

TEST_F(Triggers, SwitchedOffSidesGetNoMoreCallsAndTheOtherHearsTheEnd) {
  Object& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
  logOn(zone).switchOffOnEnter = true;  // a pickup that vanishes at the first touch
  Object& ball = sphere("Ball", {0, 0, 0}, 0.5f);
  logOn(ball);
  engine.step();
  EXPECT_EQ(take(), (std::vector<std::string>{"Zone enter Ball"}));
  engine.step();
  EXPECT_TRUE(take().empty()) << "the ball never heard of the zone, so it hears no end either";

  Object& gate = box("Gate", {10, 0, 0}, {2, 2, 2}, true);
  logOn(gate);
  ball.transform().setPosition({10, 0, 0});
  engine.step();
  take();
  gate.setActive(false);
  engine.step();
  EXPECT_EQ(take(), (std::vector<std::string>{"Ball exit Gate"}));
  engine.destroy(ball);
  gate.setActive(true);
  engine.step();
  EXPECT_TRUE(take().empty());
}

TEST_F(Triggers, DisabledColliderComponentsTouchNothing) {
  Object& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
  logOn(zone);
  Object& ball = sphere("Ball", {0, 0, 0}, 0.5f);
  ball.getComponent<SphereCollider>()->enabled = false;
  engine.step();
  EXPECT_TRUE(take().empty());
  ball.getComponent<SphereCollider>()->enabled = true;
  engine.step();
  EXPECT_EQ(take().size(), 2u);
}

// A collider added while the game runs takes the measures its adder gives it right after, and
// removing just the collider ends its contacts for both sides.
TEST_F(Triggers, CollidersAddedAndRemovedAtRunTime) {
  Object& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
  logOn(zone);
  Object& ball = engine.createObject("Ball");
  ball.transform().setPosition({3, 0, 0});
  logOn(ball);
  engine.step();
  auto& grown = ball.addComponent<SphereCollider>();
  grown.radius = 2.5f;  // reaches into the zone only at this size
  engine.step();
  EXPECT_EQ(take(),
            (std::vector<std::string>{"Zone enter Ball", "Ball enter Zone", "Zone stay Ball", "Ball stay Zone"}));
  engine.destroy(grown);
  engine.step();
  EXPECT_EQ(take(), (std::vector<std::string>{"Zone exit Ball", "Ball exit Zone"}));
  engine.step();
  EXPECT_TRUE(take().empty());
}

TEST_F(Triggers, ShapesMeasuredInTheWorld) {
  // Table: a trigger of each shape, scaled by its parent, just touching or just missing a
  // small probe sphere (radius 0.1) on the x axis.
  struct Case {
    const char* what;
    float probeX;
    bool touches;
  } cases[] = {{"box", 1.05f, true},     {"box", 1.15f, false},    {"sphere", 1.05f, true},
               {"sphere", 1.15f, false}, {"capsule", 1.05f, true}, {"capsule", 1.15f, false}};
  for (const auto& c : cases) {
    Object& rig = engine.createObject("Rig");
    rig.transform().setLocalScale({2, 2, 2});
    Object& shape = engine.createObject("Shape", &rig);
    const std::string what = c.what;
    if (what == "box") shape.addComponent<BoxCollider>().isTrigger = true;          // half width 1
    if (what == "sphere") shape.addComponent<SphereCollider>().isTrigger = true;    // radius 1
    if (what == "capsule") shape.addComponent<CapsuleCollider>().isTrigger = true;  // radius 1
    logOn(shape);
    Object& probe = sphere("Probe", {c.probeX, 0, 0}, 0.1f);
    engine.step();
    EXPECT_EQ(!take().empty(), c.touches) << c.what << " at " << c.probeX;
    engine.destroy(rig);
    engine.destroy(probe);
    engine.step();
  }
}

// Components that answer only some of the trigger calls, one directly and one through a base
// class; the world skips types that answer none, and must not skip these or their copies.
class HearsExitOnly : public Component {
 public:
  std::vector<std::string>* lines = nullptr;
  void onTriggerExit(Object& other) override { lines->push_back("exit " + other.name()); }
};
class ExitListener : public ComponentOf<ExitListener, HearsExitOnly> {
 public:
  static constexpr const char* kTypeName = "ExitListener";
};
class EnterListener : public ComponentOf<EnterListener> {
 public:
  static constexpr const char* kTypeName = "EnterListener";
  std::vector<std::string>* lines = nullptr;
  void onTriggerEnter(Object& other) override { lines->push_back("enter " + other.name()); }
};
class Deaf : public ComponentOf<Deaf> {
 public:
  static constexpr const char* kTypeName = "Deaf";
};

TEST_F(Triggers, ComponentsAnsweringSomeCallsHearThemAlsoAsCopies) {
  EXPECT_FALSE(engine.createObject("Quiet").addComponent<Deaf>().hearsTriggers());
  Object& quiet = engine.createTemplate("QuietTemplate");
  quiet.addComponent<Deaf>();
  EXPECT_FALSE(engine.instantiate(quiet).getComponent<Deaf>()->hearsTriggers());
  Object& original = engine.createTemplate("Listener");
  original.addComponent<SphereCollider>().isTrigger = true;
  original.addComponent<EnterListener>().lines = &lines;
  original.addComponent<ExitListener>().lines = &lines;
  box("Zone", {0, 0, 0}, {2, 2, 2});
  Object& copy = engine.instantiate(original);
  ASSERT_TRUE(copy.getComponent<EnterListener>()->hearsTriggers());
  ASSERT_TRUE(copy.getComponent<ExitListener>()->hearsTriggers());
  engine.step();
  engine.step();
  copy.transform().setPosition({10, 0, 0});
  engine.step();
  EXPECT_EQ(take(), (std::vector<std::string>{"enter Zone", "exit Zone"}));
}

// A listener that stops hearing stays while they could not matter to it, as a spent hit volume
// does: the calls it switched off stop, the others go on, and the overlap is still one overlap.
class StayGate : public ComponentOf<StayGate> {
 public:
  static constexpr const char* kTypeName = "StayGate";
  std::vector<std::string>* lines = nullptr;
  void listen(bool on) { listenToTriggerCalls(kTriggerStay, on); }
  void onTriggerEnter(Object& other) override { lines->push_back("enter " + other.name()); }
  void onTriggerStay(Object& other) override { lines->push_back("stay " + other.name()); }
  void onTriggerExit(Object& other) override { lines->push_back("exit " + other.name()); }
};

TEST_F(Triggers, ACallSwitchedOffIsSkippedAndTheOverlapGoesOn) {
  Object& zone = box("Zone", {0, 0, 0}, {2, 2, 2}, true);
  EXPECT_EQ(zone.triggerCalls(), 0);  // a collider answers none
  StayGate& gate = zone.addComponent<StayGate>();
  gate.lines = &lines;
  EXPECT_EQ(zone.triggerCalls(), kEveryTriggerCall);
  gate.listen(false);
  EXPECT_EQ(zone.triggerCalls(), kTriggerEnter | kTriggerExit);
  Object& ball = sphere("Ball", {0, 0, 0}, 0.5f);
  engine.step();
  engine.step();
  EXPECT_EQ(take(), (std::vector<std::string>{"enter Ball"}));
  gate.listen(true);
  engine.step();
  EXPECT_EQ(take(), (std::vector<std::string>{"stay Ball"}));  // no second enter
  gate.listen(false);
  engine.step();
  ball.transform().setPosition({10, 0, 0});
  engine.step();
  EXPECT_EQ(take(), (std::vector<std::string>{"exit Ball"}));
  // A copy keeps what the original listened to; a destroyed listener leaves its object deaf.
  Object& copy = engine.instantiate(zone);
  EXPECT_EQ(copy.triggerCalls(), kTriggerEnter | kTriggerExit);
  engine.destroy(*copy.getComponent<StayGate>());
  engine.step();
  EXPECT_EQ(copy.triggerCalls(), 0);
}

}  // namespace
}  // namespace skarm
