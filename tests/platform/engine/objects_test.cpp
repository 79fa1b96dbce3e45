/*
 * Checks the life of objects and components: creation, start and update order, tags, activity,
 * deferred destruction, copying and reparenting. Recorder components write each call they receive
 * into one shared log, and the tests compare that log or search it after stepping the engine.
 * Structural changes are made between frames, inside a scene builder or, with Spawner, in the
 * middle of an update.
 */
#include <gtest/gtest.h>

#include "recorder.h"

namespace skarm {
namespace {

using test::callLog;
using test::Recorder;

class Objects : public ::testing::Test {
 protected:
  void SetUp() override {
    // The log outlives a single test, so entries from an earlier one would spoil the comparisons
    // of its whole contents.
    callLog().clear();
    engine.setLogSink(nullptr);
  }
  Engine engine;
};

TEST_F(Objects, StartsRunBeforeTheFirstUpdatesAndOrderIsExplicit) {
  engine.registerScene("S", [](Engine& e) {
    e.createObject("a").addComponent<Recorder>().label = "a";
    auto& b = e.createObject("b").addComponent<Recorder>();
    b.label = "b";
    b.order = -1;  // runs before a despite being created later
  });
  engine.loadSceneNow("S");
  // The labels are set after addComponent returns and yet appear here, so during a scene load
  // awake waits until the builder has finished. It follows creation order and ignores
  // executionOrder.
  EXPECT_EQ(callLog(), (std::vector<std::string>{"a.awake", "b.awake"}));
  callLog().clear();
  engine.step();
  // Each phase runs through both components before the next one begins, with the lower order value
  // first.
  EXPECT_EQ(callLog(), (std::vector<std::string>{"b.start", "a.start", "b.update", "a.update", "b.late", "a.late"}));
}

TEST_F(Objects, ActiveFlagsAndFindByTag) {
  Object& parent = engine.createObject("parent");
  Object& child = engine.createObject("child", &parent);
  child.setTag("Bot");
  Object& other = engine.createObject("other");
  other.setTag("Bot");
  EXPECT_EQ(engine.findAllWithTag("Bot").size(), 2u);
  // Switching off the parent leaves the child's own flag alone but hides it from the tag searches
  // and the count.
  parent.setActive(false);
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());
  EXPECT_EQ(engine.findAllWithTag("Bot"), std::vector<Object*>{&other});
  EXPECT_EQ(engine.countWithTag("Bot"), 1u);
  EXPECT_EQ(engine.findWithTag("Bot"), &other);
  other.setTag("Player");
  EXPECT_EQ(engine.findWithTag("Bot"), nullptr);
  EXPECT_EQ(engine.countWithTag("Bot"), 0u);
  EXPECT_EQ(engine.countWithTag("Nobody"), 0u);
  EXPECT_EQ(engine.findWithTag("Player"), &other);
}

TEST_F(Objects, DestroyTakesEffectAtTheEndOfTheFrame) {
  Object& a = engine.createObject("a");
  auto& rec = a.addComponent<Recorder>();
  rec.label = "a";
  // A Ref turns false once its object is gone, so it can be tested after the destruction, when a
  // plain reference would dangle.
  Ref<Object> ref(a);
  engine.step();
  engine.destroy(a);
  EXPECT_TRUE(ref);  // still there until the frame ends
  engine.step();
  EXPECT_FALSE(ref);
  EXPECT_NE(std::find(callLog().begin(), callLog().end(), "a.destroy"), callLog().end());
  EXPECT_TRUE(engine.roots().empty());
}

TEST_F(Objects, AComponentDestroyedWithItsObjectInOneFrameHearsOnDestroyOnce) {
  Object& a = engine.createObject("a");
  auto& rec = a.addComponent<Recorder>();
  rec.label = "a";
  engine.step();
  // The component is queued on its own and again through its object, so it could be reached twice
  // at the end of the frame.
  engine.destroy(rec);
  engine.destroy(a);
  engine.step();
  EXPECT_EQ(std::count(callLog().begin(), callLog().end(), "a.destroy"), 1);
  EXPECT_TRUE(engine.roots().empty());
}

TEST_F(Objects, InstantiateCopiesDeeplyAndRemapsInnerReferences) {
  // A template can be filled in like a normal object, but it and its children stay inactive and
  // out of searches.
  Object& tmpl = engine.createTemplate("Coin");
  tmpl.setTag("Pickup");
  tmpl.transform().setLocalPosition({1, 2, 3});
  Object& inner = engine.createObject("Inner", &tmpl);
  Object& outside = engine.createObject("Outside");
  auto& rec = tmpl.addComponent<Recorder>();
  rec.label = "coin";
  // This reference points inside the copied tree, the one set on rec2 points out of it. Copying
  // must treat the two differently.
  rec.target = &inner;
  auto& rec2 = inner.addComponent<Recorder>();
  rec2.target = &outside;
  EXPECT_FALSE(tmpl.activeInHierarchy());
  EXPECT_EQ(engine.findWithTag("Pickup"), nullptr);  // templates are not in the scene
  callLog().clear();

  // The given position replaces the template's own (1, 2, 3).
  Object& copy = engine.instantiate(tmpl, {10, 0, 0}, identityRotation());
  EXPECT_EQ(copy.name(), "Coin(Clone)");
  EXPECT_EQ(copy.transform().position(), Vec3(10, 0, 0));
  EXPECT_EQ(engine.findWithTag("Pickup"), &copy);
  ASSERT_EQ(copy.childCount(), 1u);
  EXPECT_EQ(copy.child(0).name(), "Inner");
  auto* copied = copy.getComponent<Recorder>();
  ASSERT_NE(copied, nullptr);
  EXPECT_EQ(copied->label, "coin");
  EXPECT_EQ(copied->target.get(), &copy.child(0));                            // inside the copy
  EXPECT_EQ(copy.child(0).getComponent<Recorder>()->target.get(), &outside);  // outside stays
  // The label is already there, so the fields are copied before awake runs, and the root wakes
  // before its child.
  EXPECT_EQ(callLog().front(), "coin.awake");

  Object& parent = engine.createObject("Parent");
  parent.transform().setLocalPosition({0, 5, 0});
  Object& local = engine.instantiate(tmpl, &parent);
  // Under a parent the template's local placement is kept, so the world position is (1, 2, 3) +
  // (0, 5, 0) = (1, 7, 3).
  EXPECT_EQ(local.transform().localPosition(), Vec3(1, 2, 3));
  EXPECT_EQ(local.transform().position(), Vec3(1, 7, 3));
}

// Makes its changes in frame 0 while the engine is still walking the components. Later updates do
// nothing.
struct Spawner : ComponentOf<Spawner> {
  static constexpr const char* kTypeName = "Spawner";
  Ref<Object> victim;
  void update() override {
    if (engine().frameCount() == 0) {
      engine().createObject("spawned").addComponent<Recorder>().label = "spawned";
      victim->setActive(false);
      engine().destroy(object());
    }
  }
};

TEST_F(Objects, ChangesDuringTheWalkAreSafe) {
  // An update that creates, destroys and switches off objects: new ones update next frame.
  auto& spawner = engine.createObject("spawner").addComponent<Spawner>();
  // Must be created after the spawner: with equal order values the spawner updates first and can
  // switch the victim off before its turn.
  Object& victim = engine.createObject("victim");
  victim.addComponent<Recorder>().label = "victim";
  spawner.victim = &victim;
  callLog().clear();
  engine.step();
  EXPECT_EQ(std::count(callLog().begin(), callLog().end(), "victim.update"), 0);
  EXPECT_EQ(std::count(callLog().begin(), callLog().end(), "spawned.update"), 0);
  engine.step();
  EXPECT_EQ(std::count(callLog().begin(), callLog().end(), "spawned.update"), 1);
  EXPECT_EQ(engine.find("spawner"), nullptr);
}

TEST_F(Objects, ReparentingKeepsWorldPlacement) {
  Object& a = engine.createObject("a");
  a.transform().setLocalPosition({5, 0, 0});
  a.transform().setLocalRotation(angleAxis(90, axis::Up));
  Object& b = engine.createObject("b");
  b.transform().setLocalPosition({5, 0, 1});
  // The world offset from a is (0, 0, 1). Undoing a's turn of +90 about y takes forward to left,
  // so the local position becomes (-1, 0, 0).
  b.setParent(&a);
  EXPECT_NEAR(glm::distance(b.transform().position(), Vec3(5, 0, 1)), 0, 1e-5);
  EXPECT_NEAR(glm::distance(b.transform().localPosition(), Vec3(-1, 0, 0)), 0, 1e-5);
  EXPECT_EQ(a.findChild("b"), &b);
  // With false the local values stay as they are, and the object jumps to world position (-1, 0,
  // 0).
  b.setParent(nullptr, false);
  EXPECT_NEAR(glm::distance(b.transform().position(), Vec3(-1, 0, 0)), 0, 1e-5);
}

}  // namespace
}  // namespace skarm
