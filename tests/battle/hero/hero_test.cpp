/*
 * Runs the hero through movement, coin pickups and the end of a battle, reading results from the
 * fighter, the preference store and the scripted server. The fighter lives in a registered scene
 * whose builder refills the fixture's pointers on each load, so a test can reload "HeroTest" for a
 * fresh battle while the store and the server keep what earlier battles left. Input and health
 * changes take effect only when the engine is stepped. Some coin tests call the hero's methods
 * directly instead of walking.
 */
#include <gtest/gtest.h>

#include "battle/health.h"
#include "battle/hero.h"
#include "battle/joystick.h"
#include "battle_fixture.h"
#include "platform/anim/animator.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/colliders.h"
#include "platform/text/numbers.h"

namespace skarm {
namespace {

// A fighter with its body, hero and health in a scene of its own, so that the battle's end
// can really load "MenuScene".
class HeroTest : public ::testing::Test, public test::BattleFixture {
 protected:
  // Loads the scene but steps no frame, so a test can still change preferences or the fighter
  // before the hero first runs.
  void SetUp() override {
    engine.registerScene("MenuScene", [](Engine& e) { e.createObject("Menu"); });
    engine.registerScene("HeroTest", [this](Engine& e) { build(e); });
    ASSERT_TRUE(engine.loadSceneNow("HeroTest"));
  }
  // Runs at each load of "HeroTest" and points the fixture at the new objects. The bot pointer is
  // set only with withBot on; after a reload without a bot it must not be used.
  void build(Engine& e) {
    stick = &test::buildTestJoystick(e);
    Object& labelObject = e.createObject("Money");
    label = &labelObject.addComponent<Text>();
    coinTemplate = &e.createTemplate("Coin");
    coinTemplate->addComponent<SphereCollider>().center = {0, 0.5f, 0};
    fighter = &e.createObject("Player");
    fighter->setTag("Player");
    fighter->addComponent<CharacterController>();
    animator = &fighter->addComponent<Animator>();
    h = &fighter->addComponent<hero>();
    h->joystick = stick;
    h->money = label;
    h->ch_animator = animator;
    h->coinsTemplate = coinTemplate;
    // The base of the numbers below: 0.2 units a frame at full stick, so 30 frames cover 6 units.
    h->speedMove = 0.2f;
    health = &fighter->addComponent<Health>();
    health->maximumHp = 100;
    if (withBot) {
      bot = &e.createObject("Bot");
      bot->setTag("Bot");
      bot->transform().setPosition({50, 0, 50});
    }
  }
  Object& coinAt(Vec3 where) {
    Object& coin = engine.createObject("coinCoin");
    coin.transform().setPosition(where);
    coin.addComponent<SphereCollider>().center = {0, 0.5f, 0};
    return coin;
  }

  // Read only by build(), so a change needs a reload of the scene: SetUp has already built one
  // with a bot.
  bool withBot = true;
  Joystick* stick = nullptr;
  Text* label = nullptr;
  Object* coinTemplate = nullptr;
  Object* fighter = nullptr;
  Object* bot = nullptr;
  Animator* animator = nullptr;
  hero* h = nullptr;
  Health* health = nullptr;
};

TEST_F(HeroTest, UntouchedStickNeitherMovesNorTurns) {
  // A heading other than the default, so that a reset to facing +z would be noticed as well as a
  // turn.
  fighter->transform().setEulerAngles({0, 30, 0});
  const Quat before = fighter->transform().rotation();
  frames(5);
  EXPECT_EQ(fighter->transform().position(), Vec3(0, 0, 0));
  EXPECT_NEAR(glm::dot(fighter->transform().rotation(), before), 1.0f, 1e-6);
  EXPECT_FALSE(animator->getBool("Move"));
}

// One radian is 57.29578 degrees. The first stick points 30 degrees from +z and is reached in one
// frame; the others ask for 90, 135 and 180 degrees and are cut to the limit.
TEST_F(HeroTest, TurnsAtMostOneRadianAFrame) {
  struct Case {
    Vec2 stick;
    float expectedDegrees;  // turn of the first frame, from facing +z
  } cases[] = {
      {{0.5f, 0.8660254f}, 30.0f},  // within reach: faces the stick at once
      {{1, 0}, 57.29578f},
      {{-1, -1}, 57.29578f},
      {{0, -1}, 57.29578f},  // straight behind
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.stick.x << "," << c.stick.y);
    // Each case measures a first frame from +z, so the turn left by the previous case has to be
    // undone.
    fighter->transform().setRotation(identityRotation());
    engine.input().setAxis("Horizontal", c.stick.x);
    engine.input().setAxis("Vertical", c.stick.y);
    engine.step();
    const Vec3 f = fighter->transform().forward();
    EXPECT_NEAR(angleBetween(axis::Forward, f), c.expectedDegrees, 0.05f);
    EXPECT_NEAR(f.y, 0, 1e-5);
    EXPECT_TRUE(animator->getBool("Move"));
  }
}

TEST_F(HeroTest, MovesByStickTimesSpeedEveryFrame) {
  engine.input().setAxis("Horizontal", 0.5f);
  engine.input().setAxis("Vertical", -0.25f);
  frames(10);
  const Vec3 p = fighter->transform().position();
  EXPECT_NEAR(p.x, 10 * 0.5f * 0.2f, 1e-4);
  EXPECT_NEAR(p.y, 0, 1e-5);
  EXPECT_NEAR(p.z, 10 * -0.25f * 0.2f, 1e-4);
  engine.input().setAxis("Horizontal", 0);
  engine.input().setAxis("Vertical", 0);
  frames(3);
  // 10 frames of 0.5 * 0.2 gave 1.0, and three frames with the stick released add nothing: the
  // fighter does not slide on.
  EXPECT_NEAR(fighter->transform().position().x, 1.0f, 1e-4);
  EXPECT_FALSE(animator->getBool("Move"));
}

TEST_F(HeroTest, EveryTenthCoinUpToTheHundredthRaisesTheSpeed) {
  prefs().setString(keys::Coins, u"41");
  for (int n = 1; n <= 101; ++n) {
    Object& coin = coinAt({500, 0, 500});
    h->onCollisionEnter(coin);
    // Coin 9 leaves the speed at 0.2, coin 10 makes it 1.2 and coin 100 makes it 10.2. The min
    // keeps the expectation there for coin 101.
    const int tens = std::min(n, 100) / 10;
    const float raises = static_cast<float>(tens);
    ASSERT_FLOAT_EQ(h->speedMove, 0.2f + raises) << "after coin " << n;
    engine.step();
  }
  EXPECT_EQ(h->moneyCount, 101);
  EXPECT_EQ(label->text, u"Money: 101");
  // From 41, 101 pickups store 142, while this field ends one behind the stored balance, at 141.
  EXPECT_EQ(h->coins, 141);
  EXPECT_EQ(prefs().getString(keys::Coins), u"142");
  // Each pickup dropped a new coin under the name that is collected again.
  ASSERT_TRUE(h->coinsGeo);
  EXPECT_EQ(h->coinsGeo->name(), "coinCoin");
}

// The whole text must read as a 32-bit number or it counts as 0: "12x" becomes 1 after a pickup,
// not 13, while "-3" is valid and becomes -2. The largest value stays where it is instead of
// overflowing, and one above it no longer reads as a number, so it restarts at 1.
TEST_F(HeroTest, StoredCoinBalanceThatIsNoNumberCountsAsZero) {
  h->onCollisionEnter(coinAt({500, 0, 500}));  // nothing stored yet
  EXPECT_EQ(prefs().getString(keys::Coins), u"1");
  struct Case {
    const char16_t* stored;
    const char16_t* after;
  } cases[] = {{u"", u"1"},
               {u"abc", u"1"},
               {u"12x", u"1"},
               {u"-3", u"-2"},
               {u"9", u"10"},
               // Beyond what reads back as a number: the balance would be lost at the next pickup.
               {u"2147483647", u"2147483647"},
               {u"2147483648", u"1"}};
  for (const Case& c : cases) {
    prefs().setString(keys::Coins, c.stored);
    h->onCollisionEnter(coinAt({500, 0, 500}));
    EXPECT_EQ(prefs().getString(keys::Coins), c.after) << "stored \"" << toUtf8(c.stored) << "\"";
  }
}

TEST_F(HeroTest, WalkingIntoACoinCollectsItAndDropsTheNextOne) {
  Object& first = coinAt({0, 0, 3});
  Object& notACoin = engine.createObject("coinCoin(Clone)");
  notACoin.transform().setPosition({3, 0, 0});
  notACoin.addComponent<SphereCollider>().center = {0, 0.5f, 0};
  Ref<Object> firstRef = &first;
  engine.input().setAxis("Vertical", 1);
  frames(30);
  // The reference turns empty once its object is destroyed, so this shows that the collected coin
  // itself is gone.
  EXPECT_FALSE(firstRef);
  EXPECT_EQ(h->moneyCount, 1);
  ASSERT_TRUE(h->coinsGeo);
  EXPECT_TRUE(h->coinsGeo->activeSelf());
  // Still at the drop height of 30, so this is the replacement and not the coin that lay on the
  // ground.
  EXPECT_EQ(h->coinsGeo->transform().position().y, 30.0f);
  engine.input().setAxis("Vertical", 0);
  engine.input().setAxis("Horizontal", 1);
  frames(30);
  EXPECT_EQ(h->moneyCount, 1);  // only the exact name counts
}

TEST_F(HeroTest, DroppedCoinsLandOnTheCoinField) {
  int low = 0, high = 0;
  float minX = 1e9f, maxX = -1e9f;
  for (int i = 0; i < 3000; ++i) {
    // Called directly, without a pickup; the new coin is then read back through coinsGeo.
    h->SpawnMoney();
    Object& c = *h->coinsGeo;
    const Vec3 p = c.transform().position();
    ASSERT_GE(p.x, 802);
    ASSERT_LE(p.x, 1073);
    ASSERT_GE(p.z, -699);
    ASSERT_LE(p.z, -99);
    ASSERT_EQ(p.y, 30.0f);
    ASSERT_EQ(p, glm::round(p));
    ASSERT_EQ(c.name(), "coinCoin");
    ASSERT_EQ(c.parent(), nullptr);
    ASSERT_NEAR(glm::dot(c.transform().rotation(), identityRotation()), 1.0f, 1e-6);
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    (p.z < -263 ? low : high) += 1;
    engine.destroy(c);
    if (i % 500 == 0) engine.step();
  }
  // Some draw must come within 8 whole units of the lower edge, 802 to 809, and the next check
  // asks the same of 1066 to 1073. A range that had shrunk would pass the bounds above but fail
  // here.
  EXPECT_LT(minX, 810);
  EXPECT_GT(maxX, 1065);
  // About 126 of the 701 first draws are moved into the strip -263..-99, where 38 first
  // draws also stay: roughly a quarter of the coins land there.
  EXPECT_GT(high, 450);
  // By the count above, 164 of 701 draws land in the strip, about 700 of 3000 coins, which leaves
  // about 2300 here. Both limits sit well below those figures to allow for chance.
  EXPECT_GT(low, 1800);
}

// The report carries the rule's amount even where the count moves differently: a loss at 5 keeps 5
// but still reports -6, and a win 4 below the maximum adds only 4 but reports 10. The case with
// nothing stored must stay first, because each battle after it finds trophies in the shared store.
TEST_F(HeroTest, TrophyRules) {
  struct Case {
    const char* what;
    bool stored;
    int32_t trophies;
    bool win;
    int32_t after;
    const char16_t* report;
  } cases[] = {
      {"loss with nothing stored", false, 0, false, 0, u"-6"},
      {"loss at 5 keeps 5", true, 5, false, 5, u"-6"},
      {"loss at 6 leaves 0", true, 6, false, 0, u"-6"},
      {"loss at 40", true, 40, false, 34, u"-6"},
      {"win at 0", true, 0, true, 10, u"10"},
      {"win at 37", true, 37, true, 47, u"10"},
      {"win near the top stops at the top", true, INT32_MAX - 4, true, INT32_MAX, u"10"},
      {"loss at the top", true, INT32_MAX, false, INT32_MAX - 6, u"-6"},
  };
  size_t reported = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.stored) prefs().setInt(keys::Trophies, c.trophies);
    ASSERT_TRUE(engine.loadSceneNow("HeroTest"));
    // One frame with the bot present comes before the battle is decided; isLoaded is set by then,
    // whereas it stays false in a battle that never had a bot.
    engine.step();
    ASSERT_TRUE(h->isLoaded);
    if (c.win) bot->setActive(false);
    else health->hp = 0;
    engine.step();
    EXPECT_EQ(engine.activeSceneName(), "MenuScene");
    EXPECT_EQ(prefs().getInt(keys::Trophies), c.after);
    // The new count must already be written out when the menu opens, not just held in memory.
    EXPECT_FALSE(store->hasUnsavedChanges());
    // The server keeps the reports of earlier cases, so the expected total grows by one per battle
    // and the newest is last. The size check also catches a battle reported twice.
    auto all = reports(++reported);
    ASSERT_EQ(all.size(), reported);
    EXPECT_EQ(all.back().first, u"add_trophies");
    EXPECT_EQ(all.back().second, c.report);
  }
}

// Both endings hold at once here. 20 becomes 30, where a loss would have left 14.
TEST_F(HeroTest, NoBotLeftAndNoHitPointsLeftInOneFrameIsAWin) {
  prefs().setInt(keys::Trophies, 20);
  engine.step();
  bot->setActive(false);
  health->hp = -5;
  engine.step();
  EXPECT_EQ(engine.activeSceneName(), "MenuScene");
  EXPECT_EQ(prefs().getInt(keys::Trophies), 30);
  EXPECT_EQ(reports(1).at(0).second, u"10");
}

TEST_F(HeroTest, HitPointsSeenBeforeHealthSwitchesTheFighterOff) {
  engine.step();
  health->hp = 0;
  engine.step();  // hero ends the battle, then Health drops the fighter in the same frame
  EXPECT_EQ(engine.activeSceneName(), "MenuScene");
  EXPECT_EQ(reports(1).at(0).second, u"-6");
}

TEST_F(HeroTest, ABattleWithoutBotsNeverEndsByItself) {
  withBot = false;
  // SetUp has already built a battle with a bot, so the scene is loaded again for the changed flag
  // to count.
  ASSERT_TRUE(engine.loadSceneNow("HeroTest"));
  frames(120);
  EXPECT_EQ(engine.activeSceneName(), "HeroTest");
  EXPECT_FALSE(h->isLoaded);
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace skarm
