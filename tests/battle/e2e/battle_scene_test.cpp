#include <gtest/gtest.h>

#include <set>

#include "app/game_components.h"
#include "battle/attack.h"
#include "battle/battle_layers.h"
#include "battle/camera_controller.h"
#include "battle/camera_swipe.h"
#include "battle/chaser.h"
#include "battle/collector.h"
#include "battle/health.h"
#include "battle/joystick.h"
#include "battle/logic_client_bot.h"
#include "battle/pickable.h"
#include "battle/projectile.h"
#include "battle_run.h"
#include "core/roster.h"
#include "platform/anim/animator.h"
#include "platform/engine/component_registry.h"
#include "platform/physics/character_controller.h"
#include "platform/physics/physics_world.h"
#include "platform/text/numbers.h"
#include "platform/ui/elements.h"
#include "platform/ui/rect_transform.h"

namespace skarm {
namespace {

template <class T>
std::vector<T*> allInScene(Engine& engine) {
  std::vector<T*> out;
  for (Object* root : engine.roots())
    for (T* c : root->getComponentsInChildren<T>()) out.push_back(c);
  return out;
}

class BattleScene : public testing::TestWithParam<const char*> {
 protected:
  void load(const char16_t* character = u"quenna") {
    run.prefs().setString(keys::SkarmerBattle, character);
    ASSERT_TRUE(run.engine().loadSceneNow(GetParam()));
    for (int i = 0; i < 3; ++i) run.step();
  }
  test::BattleRun run;
};

// What every battle scene carries: the interface, the camera and light, the player's fighter
// with its thirteen models, and fighters with hit-point bars.
TEST_P(BattleScene, CarriesEverythingABattleNeeds) {
  load();
  Engine& engine = run.engine();
  auto canvases = allInScene<Canvas>(engine);
  ASSERT_EQ(canvases.size(), 1u);
  EXPECT_EQ(canvases[0]->referenceResolution, Vec2(1920, 1080));

  auto sticks = allInScene<Joystick>(engine);
  ASSERT_EQ(sticks.size(), 1u);
  Object& stick = sticks[0]->object();
  ASSERT_GE(stick.childCount(), 1u);
  EXPECT_NE(stick.getComponent<Image>(), nullptr);
  EXPECT_NE(stick.child(0).getComponent<Image>(), nullptr);
  const UiRect stickRect = stick.getComponent<RectTransform>()->screenRect();
  EXPECT_LT(stickRect.center().x, 1920 / 3.0f);
  EXPECT_LT(stickRect.center().y, 1080 / 2.0f);

  Object* button = engine.find("AttackButton");
  ASSERT_NE(button, nullptr);
  const UiRect buttonRect = button->getComponent<RectTransform>()->screenRect();
  EXPECT_GT(buttonRect.center().x, 1920 * 2 / 3.0f);
  EXPECT_LT(buttonRect.center().y, 1080 / 2.0f);

  Object* money = engine.find("MoneyText");
  ASSERT_NE(money, nullptr);
  EXPECT_EQ(money->getComponent<Text>()->text, u"Money: 0");

  EXPECT_FALSE(allInScene<DirectionalLight>(engine).empty());
  auto cameras = allInScene<Camera>(engine);
  ASSERT_EQ(cameras.size(), 1u);
  EXPECT_EQ(allInScene<CameraController>(engine).size(), 1u);

  Object* player = run.player();
  ASSERT_NE(player, nullptr);
  EXPECT_NE(player->getComponent<CharacterController>(), nullptr);
  std::set<std::string> models;
  int shown = 0;
  for (const auto& child : player->children())
    if (child->getComponent<Animator>()) {
      models.insert(child->name());
      shown += child->activeSelf();
    }
  EXPECT_EQ(models.size(), 13u);
  for (std::u16string_view id : battleIds()) EXPECT_TRUE(models.count(toUtf8(id))) << toUtf8(id);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(player->findChild("quenna")->activeSelf());

  std::vector<Object*> fighters = engine.findAllWithTag("Bot");
  ASSERT_GE(fighters.size(), 3u);
  fighters.push_back(player);
  for (Object* f : fighters) {
    Health* h = f->getComponent<Health>();
    ASSERT_NE(h, nullptr) << f->name();
    ASSERT_TRUE(h->hpBar) << f->name();
    ASSERT_NE(h->hpBar->findChild("hp_bar_green"), nullptr);
    Object* text = h->hpBar->findChild("hpText");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->getComponent<TextMesh>()->text, formatInt(h->hp) + u" / " + formatInt(h->maximumHp));
    EXPECT_GE(h->maximumHp, 100);
  }
}

// The attack button fires the player's own attack.
TEST_P(BattleScene, AttackButtonFiresThePlayersAttack) {
  load();
  Object* player = run.player();
  ASSERT_NE(player, nullptr);
  Attack* attack = player->getComponent<Attack>();
  ASSERT_NE(attack, nullptr);
  const int charges = attack->_attackCount;
  Object* button = run.engine().find("AttackButton");
  const Vec2 centre = button->getComponent<RectTransform>()->screenRect().center();
  run.engine().input().fingerDown(0, centre);
  run.step();
  run.engine().input().fingerUp(0);
  run.step();
  EXPECT_EQ(attack->_attackCount, charges - 1);
  EXPECT_EQ(player->getComponentsInChildren<Projectile>().size(), static_cast<size_t>(attack->projectilesCount));
}

// The game makes its physics world at start, before any battle; the battle's layer rules
// must still hold in it, or projectiles and pickups weigh each other in every real battle.
TEST_P(BattleScene, GamesOwnWorldKeepsTheBattleLayerRules) {
  load();
  PhysicsWorld* world = run.engine().system<PhysicsWorld>();
  ASSERT_NE(world, nullptr);
  const int projectile = battle_layers::Projectile, pickup = battle_layers::Pickup;
  EXPECT_FALSE(world->layersMeet(projectile, projectile));
  EXPECT_FALSE(world->layersMeet(pickup, pickup));
  EXPECT_FALSE(world->layersMeet(projectile, pickup));
  EXPECT_FALSE(world->layersMeet(pickup, projectile));
  EXPECT_TRUE(world->layersMeet(projectile, 0));
  EXPECT_TRUE(world->layersMeet(pickup, 0));
}

// A choice the camera does not know shows the starter.
TEST_P(BattleScene, UnknownCharacterShowsVarla) {
  load(u"Quenna");
  Object* player = run.player();
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->findChild("varla")->activeSelf());
  EXPECT_FALSE(player->findChild("quenna")->activeSelf());
}

// The player's attack and hit points are the chosen fighter's row, whichever it is; a stored
// value nobody knows fights as the starter.
TEST_P(BattleScene, PlayerFightsWithTheChosenFightersStrength) {
  for (const char16_t* stored : {u"tarko", u"tikkvirus", u"Quenna"}) {
    SCOPED_TRACE(toUtf8(stored));
    load(stored);
    const FighterStrength& row = chosenCharacter(stored).strength;
    Object* player = run.player();
    ASSERT_NE(player, nullptr);
    const Attack* attack = player->getComponent<Attack>();
    const Health* health = player->getComponent<Health>();
    ASSERT_NE(attack, nullptr);
    ASSERT_NE(health, nullptr);
    EXPECT_EQ(player->getComponents<Attack>().size(), 1u);
    EXPECT_EQ(health->maximumHp, row.maximumHp);
    EXPECT_EQ(attack->damage, row.damage);
    EXPECT_EQ(attack->projectilesCount, row.projectilesCount);
    EXPECT_EQ(attack->attackDuration, row.attackDuration);
    EXPECT_EQ(attack->maxAttackCount, row.maxAttackCount);
    EXPECT_EQ(attack->reloadingTime, row.reloadingTime);
  }
}

INSTANTIATE_TEST_SUITE_P(Scenes, BattleScene,
                         testing::Values("CrystorScene", "VarlaScene", "SkarmBallBeachScene", "LastfallScene"));

// Every fighter's attack is a type the game registers, and an attack at that.
TEST(BattleScenes, EveryFightersAttackIsARegisteredAttack) {
  Engine engine;
  Object& probe = engine.createObject("Probe");
  for (const Character& c : roster()) {
    SCOPED_TRACE(toUtf8(c.displayName));
    if (!c.playable) {
      EXPECT_TRUE(c.attackType.empty());
      continue;
    }
    const ComponentRegistry::Entry* entry = gameComponents().find(c.attackType);
    ASSERT_NE(entry, nullptr);
    EXPECT_TRUE(entry->addTo(probe).isOfType(&Attack::kComponentType));
  }
}

// The arena is the map generator's: its blocks under their parents, the fighters under it.
TEST(BattleScenes, CrystorArenaIsBuiltFromTheLayout) {
  test::BattleRun run;
  ASSERT_TRUE(run.engine().loadSceneNow("CrystorScene"));
  run.step();
  Engine& engine = run.engine();
  EXPECT_EQ(engine.find("GrassObject")->childCount(), 358u);
  EXPECT_EQ(engine.find("RockObject")->childCount(), 256u);
  EXPECT_EQ(engine.find("PowerupCrateObject")->childCount(), 22u);
  EXPECT_EQ(engine.find("MapGenerator")->childCount(), 10u);
  run.step();
  EXPECT_EQ(engine.findAllWithTag("Bot").size(), 9u);
  EXPECT_EQ(engine.findAllWithTag("Player").size(), 1u);
  EXPECT_EQ(engine.findAllWithTag("Objects").size(), 22u);
}

// The coin hunt: walking into the first coin counts it, pays a stored coin and drops the next
// one from height 30 onto the field, where it lands and can be collected again.
TEST(BattleScenes, VarlaCoinHunt) {
  test::BattleRun run;
  run.prefs().setString(keys::Coins, u"7");
  ASSERT_TRUE(run.engine().loadSceneNow("VarlaScene"));
  Engine& engine = run.engine();
  ASSERT_NE(engine.find("coinCoin"), nullptr);
  for (int i = 0; i < 3; ++i) run.step();
  hero* h = run.playerHero();
  ASSERT_NE(h, nullptr);
  EXPECT_NEAR(run.player()->transform().position().z, -180, 1e-3);  // Varla's shove at the start
  engine.input().setAxis("Vertical", 1);
  run.stepUntil([&] { return h->moneyCount == 1; }, 120);
  engine.input().setAxis("Vertical", 0);
  ASSERT_EQ(h->moneyCount, 1);
  EXPECT_EQ(engine.find("MoneyText")->getComponent<Text>()->text, u"Money: 1");
  EXPECT_EQ(run.prefs().getString(keys::Coins), u"8");
  ASSERT_TRUE(h->coinsGeo);
  Object& next = *h->coinsGeo;
  EXPECT_EQ(next.name(), "coinCoin");
  EXPECT_EQ(next.transform().position().y, 30.0f);
  run.stepUntil([&] { return next.transform().position().y < 0.01f; }, 600);
  const Vec3 landed = next.transform().position();
  EXPECT_NEAR(landed.y, 0, 0.05f);
  EXPECT_GE(landed.x, 802);
  EXPECT_LE(landed.z, -99);
}

// The plateau: the chasers run after the chosen character and always end a move at the
// plateau's height.
TEST(BattleScenes, LastfallChasersHuntTheChosenCharacter) {
  test::BattleRun run;
  run.prefs().setString(keys::SkarmerBattle, u"ozzi");
  ASSERT_TRUE(run.engine().loadSceneNow("LastfallScene"));
  for (int i = 0; i < 3; ++i) run.step();
  auto chasers = allInScene<Chaser>(run.engine());
  ASSERT_EQ(chasers.size(), 3u);
  Object* model = run.player()->findChild("ozzi");
  for (Chaser* c : chasers) EXPECT_EQ(c->player.get(), model);
  for (int i = 0; i < 300; ++i) run.step();
  for (Chaser* c : chasers) {
    if (!c->object().activeSelf()) continue;
    EXPECT_FLOAT_EQ(c->object().transform().position().y, Chaser::kPlateauHeight);
  }
  EXPECT_FLOAT_EQ(run.player()->transform().position().y, Chaser::kPlateauHeight);
}

// The beach: the stick drives the ball too, which sweeps up the orbs; a swipe circles the
// camera around the fighter.
TEST(BattleScenes, SkarmBallBeach) {
  test::BattleRun run;
  ASSERT_TRUE(run.engine().loadSceneNow("SkarmBallBeachScene"));
  Engine& engine = run.engine();
  for (int i = 0; i < 3; ++i) run.step();
  Object* ball = engine.find("SkarmBall");
  ASSERT_NE(ball, nullptr);
  ASSERT_NE(ball->getComponent<LogicClientBot>(), nullptr);
  Collector* collector = ball->getComponent<Collector>();
  ASSERT_NE(collector, nullptr);
  const size_t orbs = allInScene<Pickable>(engine).size();
  ASSERT_EQ(orbs, 12u);

  const Vec3 ballStart = ball->transform().position();
  engine.input().setAxis("Horizontal", 1);  // the ball drifts to -z with it
  for (int i = 0; i < 10; ++i) run.step();
  engine.input().setAxis("Horizontal", 0);
  EXPECT_LT(ball->transform().position().z, ballStart.z - 5);

  CameraSwipe* swipe = allInScene<CameraSwipe>(engine).at(0);
  Object& rig = swipe->object();
  auto lensOffset = [&] {
    return allInScene<Camera>(engine).at(0)->object().transform().position() - rig.transform().position();
  };
  const Vec3 lensBefore = lensOffset();
  engine.input().fingerDown(0, {1200, 600});
  run.step();
  engine.input().fingerMove(0, {1300, 600});
  run.step();
  engine.input().fingerUp(0);
  run.step();
  const Vec3 lensAfter = lensOffset();
  EXPECT_NEAR(angleBetween({lensBefore.x, 0, lensBefore.z}, {lensAfter.x, 0, lensAfter.z}), 8.0f, 0.05f);
  EXPECT_NEAR(lensBefore.y, lensAfter.y, 1e-3);
  EXPECT_NEAR(glm::length(lensBefore), glm::length(lensAfter), 1e-3);
}

}  // namespace
}  // namespace skarm
