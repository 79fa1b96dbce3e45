// "LastfallScene": a plateau high above the clouds. Three chasers run after the chosen
// character and shy away near the two standing stones; with four bots they make the
// opposition, and all seven must fall.
#include "battle/ai_bot.h"
#include "battle/ai_nilo.h"
#include "battle/ai_zuda.h"
#include "battle/health.h"
#include "platform/engine/engine.h"
#include "platform/physics/colliders.h"
#include "scenes/battle_common.h"
#include "scenes/look/character_models.h"

namespace skarm {

namespace {

constexpr float kTop = Chaser::kPlateauHeight;
constexpr float kHalf = 30;
constexpr Color kStoneGround{0.55f, 0.6f, 0.65f, 1};
constexpr Color kEdge{0.3f, 0.32f, 0.4f, 1};
constexpr Color kMonolith{0.2f, 0.2f, 0.28f, 1};

// A chaser that can be fought: it counts as a bot for the battle's end.
template <class T>
void chaser(Engine& engine, const char* name, std::u16string_view look, Vec3 where, const ChaserSetup& setup,
            const FighterStats& stats, Object& reward) {
  Object& body = engine.createObject(name);
  body.setTag("Bot");
  body.transform().setPosition(where);
  buildCharacterModel(engine, body, look);
  auto& capsule = body.addComponent<CapsuleCollider>();
  capsule.center = {0, 1, 0};
  auto& health = body.addComponent<Health>();
  health.maximumHp = stats.maximumHp;
  health.hp = stats.maximumHp;
  health.reward = &reward;
  health.hpBar = &buildHpBar(engine, body, {0.95f, 0.5f, 0.2f, 1});
  addChaser<T>(body, setup);
}

// Paving and clouds for the eye; nothing here blocks.
void decorate(Engine& engine) {
  Object& paving = engine.createObject("Paving");
  for (int x = -2; x <= 2; ++x)
    for (int z = -2; z <= 2; ++z) {
      if ((x + z) % 2 != 0) continue;
      Object& tile = engine.createObject("Tile", &paving);
      tile.transform().setPosition({x * 12.0f, kTop + 0.01f, z * 12.0f});
      tile.transform().setLocalScale({1.2f, 1, 1.2f});
      auto& mesh = tile.addComponent<MeshRenderer>();
      mesh.shape = MeshShape::Plane;
      mesh.color = {0.47f, 0.52f, 0.58f, 1};
    }
  Object& clouds = engine.createObject("Clouds");
  const Vec3 puffs[] = {{-45, -12, 10}, {48, -15, -20}, {10, -18, 50}, {-20, -14, -48}, {40, -10, 40}, {-50, -16, -30}};
  for (Vec3 p : puffs) {
    Object& cloud = engine.createObject("Cloud", &clouds);
    cloud.transform().setPosition({p.x, kTop + p.y, p.z});
    cloud.transform().setLocalScale({18, 5, 12});
    auto& mesh = cloud.addComponent<MeshRenderer>();
    mesh.shape = MeshShape::Sphere;
    mesh.color = {1, 1, 1, 0.9f};
  }
}

}  // namespace

// Code: the paving is laid by rule, and the clouds, chasers and bots come from lists of spots
// through the shared fighter builders; only the interface is a file.
void buildLastfallScene(Engine& engine, const ComponentRegistry& registry) {
  ensureBattleSystems(engine);
  BattleHud hud = buildBattleHud(engine, registry);
  addDirectionalLight(engine);

  buildGround(engine, "Plateau", {0, kTop, 0}, {2 * kHalf, 2 * kHalf}, kTop, kStoneGround);
  buildWall(engine, "EdgeWest", {-kHalf - 0.5f, kTop + 0.75f, 0}, {1, 1.5f, 2 * kHalf + 2}, kEdge);
  buildWall(engine, "EdgeEast", {kHalf + 0.5f, kTop + 0.75f, 0}, {1, 1.5f, 2 * kHalf + 2}, kEdge);
  buildWall(engine, "EdgeSouth", {0, kTop + 0.75f, -kHalf - 0.5f}, {2 * kHalf + 2, 1.5f, 1}, kEdge);
  buildWall(engine, "EdgeNorth", {0, kTop + 0.75f, kHalf + 0.5f}, {2 * kHalf + 2, 1.5f, 1}, kEdge);
  decorate(engine);
  Object& stone1 = buildWall(engine, "Stone1", {-18, kTop + 2, 16}, {2, 4, 2}, kMonolith);
  Object& stone2 = buildWall(engine, "Stone2", {18, kTop + 2, 16}, {2, 4, 2}, kMonolith);

  Object& gem = buildGemTemplate(engine);
  Object& playerShot = buildProjectileTemplate(engine, "PlayerProjectile", {1.0f, 0.85f, 0.2f, 0.85f});
  Object& botShot = buildProjectileTemplate(engine, "BotProjectile", {1.0f, 0.3f, 0.25f, 0.85f});

  Object& rigRoot = engine.createObject("PlayerSpawn");
  rigRoot.transform().setPosition({0, kTop, -22});
  PlayerSetup player;
  player.speedMove = 0.12f;
  player.cameraOffset = {0, 14, -11};
  player.projectileTemplate = &playerShot;
  player.reward = &gem;
  PlayerRig rig = buildPlayerRig(engine, registry, rigRoot, player, hud);

  ChaserSetup setup;
  setup.target = rig.fighter->findChild("varla");
  setup.bot1 = &stone1;
  setup.bot2 = &stone2;
  setup.models = rig.fighter;
  setup.dist = 20;
  setup.speedRotation = 3.0f;
  setup.speedMove = 4.0f;
  const FighterStats chaserStats{400, 0, 5, 1, 3, 1.0f};
  chaser<AIBot>(engine, "ChaserRavik", u"ravik", {-12, kTop, 8}, setup, chaserStats, gem);
  chaser<AIZuda>(engine, "ChaserZuda", u"zuda", {0, kTop, 22}, setup, chaserStats, gem);
  chaser<AINilo>(engine, "ChaserNilo", u"nilo", {12, kTop, 8}, setup, chaserStats, gem);

  BotSetup bot;
  bot.stats = {500, 3, 5, 1, 3, 1.0f};
  bot.speed = 3.5f;
  bot.detectionDistance = 15;
  bot.roamCentre = {0, kTop, 0};
  bot.roamRadius = 24;
  bot.looks = {u"kazobrown", u"tikkvirus", u"gorv", u"ozzi"};
  bot.projectileTemplate = &botShot;
  bot.reward = &gem;
  const Vec3 spots[] = {{-22, kTop, 22}, {22, kTop, 22}, {-24, kTop, -4}, {24, kTop, -4}};
  buildBots(engine, spots, bot);
}

}  // namespace skarm
