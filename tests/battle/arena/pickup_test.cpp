/*
 * Lets trigger spheres touch a collector's box in a real physics world and checks the score, its
 * text and whether the items are gone. Several frames are run each time, so a touch that was
 * counted twice would show in the score. The icon test needs no physics: it starts a collector in
 * an engine of its own and looks at the picture its ItemType picked.
 */
#include <gtest/gtest.h>

#include <string>

#include "battle/collector.h"
#include "battle/pickable.h"
#include "platform/engine/engine.h"
#include "platform/physics/colliders.h"
#include "platform/physics/physics_world.h"
#include "platform/ui/rect_transform.h"

namespace skarm {
namespace {

// Both sizes differ from the 10 by 10 the icon starts with, so a missing resize cannot go
// unnoticed.
const Sprite kGem{"gem", {64, 48}};
const Sprite kPowerUp{"powerup", {96, 96}};

// A collector with a solid box and its icon and score text; pickables are trigger spheres.
class Pickups : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.setLogSink([](const std::string&) {});
    engine.addSystem(std::make_unique<PhysicsWorld>());
    Object& canvas = engine.createObject("Canvas");
    canvas.addComponent<Canvas>();
    canvas.addComponent<RectTransform>();
    Object& iconObject = engine.createObject("Icon", &canvas);
    iconRect = &iconObject.addComponent<RectTransform>();
    iconRect->sizeDelta = {10, 10};
    icon = &iconObject.addComponent<Image>();
    Object& c = engine.createObject("Collector");
    c.addComponent<BoxCollider>();
    collector = &c.addComponent<Collector>();
    collector->Icons = {kGem, kPowerUp};
    collector->icon = icon;
    collector->scoreText = &engine.createObject("Score", &c).addComponent<TextMesh>();
  }

  Object& pickable(Vec3 at) {
    Object& p = engine.createObject("Pickup");
    p.transform().setPosition(at);
    p.addComponent<SphereCollider>().isTrigger = true;
    p.addComponent<Pickable>();
    return p;
  }

  Engine engine;
  RectTransform* iconRect;
  Image* icon;
  Collector* collector;
};

TEST_F(Pickups, ThreeTouchesCountThreeAndTheItemsAreGone) {
  // Held as Ref and not as plain references, because a Ref turns false once its object is
  // destroyed and can still be tested then.
  Ref<Object> a = pickable({0, 0, 0.2f}), b = pickable({0.3f, 0, 0}), c = pickable({0, 0.3f, 0});
  Ref<Object> away = pickable({20, 0, 0});
  for (int i = 0; i < 3; ++i) engine.step();
  EXPECT_EQ(collector->Score, 3);
  EXPECT_EQ(collector->scoreText->text, u"3");
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  EXPECT_FALSE(c);
  EXPECT_TRUE(away);
}

// Both boxes sit at the origin and touch the item together. Which collector gets the point is left
// open; the sum must be 1.
TEST_F(Pickups, AnItemTouchingTwoCollectorsCountsOnce) {
  Object& second = engine.createObject("Second");
  second.addComponent<BoxCollider>();
  Collector& other = second.addComponent<Collector>();
  pickable({0, 0, 0});
  for (int i = 0; i < 3; ++i) engine.step();
  EXPECT_EQ(collector->Score + other.Score, 1);
}

TEST_F(Pickups, AnItemTouchingNoCollectorStays) {
  // The wall is solid and touches the item but has no Collector, so contact alone must not use the
  // item up.
  Object& wall = engine.createObject("Wall");
  wall.transform().setPosition({10, 0, 0});
  wall.addComponent<BoxCollider>();
  Ref<Object> p = pickable({10, 0, 0.2f});
  for (int i = 0; i < 3; ++i) engine.step();
  EXPECT_TRUE(p);
  EXPECT_EQ(collector->Score, 0);
}

TEST_F(Pickups, TheKindPicksTheIconAndTheIconTakesItsNativeSize) {
  struct Case {
    Types type;
    Sprite shown;
  };
  // The last case casts 7, a value with no entry in the two Icons, and expects the collector's
  // sprite to stay empty.
  for (const Case& c :
       {Case{Types::Gem, kGem}, Case{Types::PowerUp, kPowerUp}, Case{static_cast<Types>(7), Sprite{}}}) {
    SCOPED_TRACE(static_cast<int>(c.type));
    Engine e;
    Object& iconObject = e.createObject("Icon");
    auto& rect = iconObject.addComponent<RectTransform>();
    rect.sizeDelta = {10, 10};
    Image& image = iconObject.addComponent<Image>();
    image.sprite = Sprite{"old", {30, 20}};
    Collector& col = e.createObject("Collector").addComponent<Collector>();
    col.ItemType = c.type;
    col.Icons = {kGem, kPowerUp};
    col.icon = &image;
    e.step();
    EXPECT_EQ(col.sprite, c.shown);
    // An unknown kind keeps the icon's own picture, still fitted to it.
    const Sprite expected = c.shown.valid() ? c.shown : Sprite{"old", {30, 20}};
    EXPECT_EQ(image.sprite, expected);
    EXPECT_EQ(rect.sizeDelta, expected.size);
  }
}

}  // namespace
}  // namespace skarm
