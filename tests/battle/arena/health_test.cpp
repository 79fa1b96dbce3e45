/*
 * Runs a fighter's Health through whole engine frames and checks what it leaves behind: hit
 * points, bar sprite, number, reward copy and active state. The tests set values from outside,
 * call step and read the result, because the bar and death are handled during the frame. The first
 * step also starts the component and overwrites hp with maximumHp, so a test that needs another
 * value sets hp after that step.
 */
#include <gtest/gtest.h>

#include <string>

#include "battle/health.h"
#include "platform/engine/engine.h"

namespace skarm {
namespace {

// A fighter with its bar (green sprite and number as named children) and a reward template.
class Healths : public ::testing::Test {
 protected:
  void SetUp() override {
    engine.setLogSink([](const std::string&) {});
    reward = &engine.createTemplate("Coin");
    reward->transform().setRotation(eulerRotation({0, 0, 90}));
    fighter = &engine.createObject("Fighter");
    fighter->transform().setPosition({4, 1, -3});
    fighter->transform().setRotation(eulerRotation({0, 120, 0}));
    Object& bar = engine.createObject("hpBar", fighter);
    bar.transform().setLocalPosition({0, 3, 0});
    // Health is handed hpBar alone and finds its parts below it by name, so the names here have to
    // match exactly.
    green = &engine.createObject("hp_bar_green", &bar).addComponent<SpriteRenderer>();
    text = &engine.createObject("hpText", &bar).addComponent<TextMesh>();
    health = &fighter->addComponent<Health>();
    health->reward = reward;
    health->hpBar = &bar;
    health->maximumHp = 100;
  }

  Engine engine;
  Object* reward;
  Object* fighter;
  SpriteRenderer* green;
  TextMesh* text;
  Health* health;
};

TEST_F(Healths, BarNarrowsAndSlidesLeftWithTheNumber) {
  struct Case {
    int maximum, hp;
    float width, x;
    const char16_t* shown;
  };
  // Width is 0.95 * hp / maximum, and x is -0.525 times the missing share. At 50 of 100 that gives
  // 0.475 and -0.2625, so the bar's centre moves left as it shrinks.
  const Case cases[] = {
      {100, 100, 0.95f, 0.0f, u"100 / 100"},
      {100, 50, 0.475f, -0.2625f, u"50 / 100"},
      {100, 1, 0.0095f, -0.5197500f, u"1 / 100"},
      {3600, 3200, 0.95f * 3200.0f / 3600.0f, -0.525f * 400.0f / 3600.0f, u"3200 / 3600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.hp);
    health->maximumHp = c.maximum;
    engine.step();  // the first frame fills hp from maximumHp
    health->hp = c.hp;
    engine.step();
    EXPECT_NEAR(green->size.x, c.width, 1e-5f);
    EXPECT_FLOAT_EQ(green->size.y, 0.27f);
    EXPECT_NEAR(green->object().transform().localPosition().x, c.x, 1e-5f);
    EXPECT_EQ(green->object().transform().localPosition().y, 0.0f);
    EXPECT_EQ(green->object().transform().localPosition().z, 0.0f);
    EXPECT_EQ(text->text, c.shown);
    EXPECT_TRUE(fighter->activeSelf());
  }
}

TEST_F(Healths, SceneStartFillsTheHitPoints) {
  // The 7 must be lost at the start, while Kick takes effect at once without a frame: 250 - 60 =
  // 190.
  health->hp = 7;
  health->maximumHp = 250;
  engine.step();
  EXPECT_EQ(health->hp, 250);
  EXPECT_EQ(text->text, u"250 / 250");
  health->Kick(60);
  EXPECT_EQ(health->hp, 190);
}

TEST_F(Healths, DeathDropsTheRewardOnceAndSwitchesTheFighterOff) {
  for (int hp : {0, -35}) {
    SCOPED_TRACE(hp);
    Engine e;
    Object& r = e.createTemplate("Coin");
    r.transform().setRotation(eulerRotation({0, 0, 90}));
    Object& f = e.createObject("Fighter");
    f.transform().setPosition({4, 1, -3});
    f.transform().setRotation(eulerRotation({0, 120, 0}));
    Health& h = f.addComponent<Health>();
    h.reward = &r;
    e.step();
    h.hp = hp;
    e.step();
    EXPECT_FALSE(f.activeSelf());
    // The two roots are the fighter and the dropped coin; the template does not count as one.
    ASSERT_EQ(e.roots().size(), 2u);
    Object& copy = *e.roots().back();
    EXPECT_EQ(copy.name(), "Coin(Clone)");
    EXPECT_EQ(copy.parent(), nullptr);
    EXPECT_LT(glm::distance(copy.transform().position(), Vec3(4, 1, -3)), 1e-5f);
    // The fighter's 120 degrees about y must not reach the coin, which keeps the template's 90
    // about z.
    EXPECT_EQ(copy.transform().rotation(), r.transform().rotation());
    for (int i = 0; i < 5; ++i) e.step();
    EXPECT_EQ(e.roots().size(), 2u);  // the dead fighter stays, inactive, and drops nothing more
  }
}

TEST_F(Healths, MissingBarPartsAndRewardOnlySkipTheirShare) {
  Engine e;
  Object& f = e.createObject("Fighter");
  Object& bar = e.createObject("hpBar", &f);
  e.createObject("green", &bar).addComponent<SpriteRenderer>();  // wrong name: not the bar
  Health& h = f.addComponent<Health>();
  h.hpBar = &bar;
  h.maximumHp = 0;  // a fighter set up without hit points dies without dividing by zero
  // One frame covers both start and death: hp is filled with 0, and that already counts as dead.
  e.step();
  EXPECT_FALSE(h._hpBarGreen);
  EXPECT_FALSE(h._hpText);
  EXPECT_FALSE(f.activeSelf());
  EXPECT_EQ(e.roots().size(), 1u);
}

}  // namespace
}  // namespace skarm
