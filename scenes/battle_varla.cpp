// "VarlaScene": the coin hunt. A wide field where every coin picked up drops the next one
// from the sky somewhere on it; every ten coins make the fighter faster. Six bots roam the
// field and must all fall for the win.
#include "battle/attack_varla.h"
#include "battle/hero.h"
#include "core/roster.h"
#include "platform/engine/engine.h"
#include "platform/physics/colliders.h"
#include "platform/physics/falling_body.h"
#include "scenes/battle_common.h"

namespace skarm {

namespace {

constexpr Color kMeadow{0.45f, 0.72f, 0.35f, 1};
constexpr Color kFence{0.55f, 0.4f, 0.25f, 1};
constexpr Color kGold{1.0f, 0.82f, 0.2f, 1};

// The field covers every place a coin can drop (x 802 to 1073, z -699 to -99) with a margin.
constexpr Vec3 kFieldCentre{937.5f, 0, -399};
constexpr Vec2 kFieldSize{291, 620};

// Bushes and flowers only for the eye: they carry no collider, so a falling coin never
// comes to rest on top of one out of reach.
void scatterBushes(Engine& engine) {
  Object& parent = engine.createObject("Bushes");
  uint32_t seed = 12345;
  auto next = [&seed](float lo, float hi) {
    seed = seed * 1664525u + 1013904223u;
    return lo + (hi - lo) * static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
  };
  for (int i = 0; i < 90; ++i) {
    Object& bush = engine.createObject("Bush", &parent);
    bush.transform().setPosition({next(802, 1073), 0.4f, next(-699, -99)});
    const float size = next(0.8f, 2.2f);
    bush.transform().setLocalScale({size, size * 0.6f, size});
    auto& mesh = bush.addComponent<MeshRenderer>();
    mesh.shape = MeshShape::Sphere;
    mesh.color = i % 5 == 0 ? Color{0.95f, 0.55f, 0.7f, 1} : Color{0.25f, 0.5f, 0.2f, 1};
  }
}

void dressCoin(Engine& engine, Object& coin) {
  auto& collider = coin.addComponent<SphereCollider>();
  collider.radius = 0.6f;
  collider.center = {0, 0.6f, 0};
  coin.addComponent<FallingBody>();
  Object& look = engine.createObject("Face", &coin);
  look.transform().setLocalPosition({0, 0.6f, 0});
  look.transform().setLocalEulerAngles({90, 0, 0});
  look.transform().setLocalScale({1.0f, 0.08f, 1.0f});
  auto& mesh = look.addComponent<MeshRenderer>();
  mesh.shape = MeshShape::Cylinder;
  mesh.color = kGold;
}

}  // namespace

// Code: the bushes are scattered by rule and the bots placed in a row of spots; only the
// interface is a file.
void buildVarlaScene(Engine& engine, const ComponentRegistry& registry) {
  ensureBattleSystems(engine);
  BattleHud hud = buildBattleHud(engine, registry);
  addDirectionalLight(engine);

  buildGround(engine, "Field", kFieldCentre, kFieldSize, 0, kMeadow);
  const float west = kFieldCentre.x - kFieldSize.x / 2, east = kFieldCentre.x + kFieldSize.x / 2;
  const float south = kFieldCentre.z - kFieldSize.y / 2, north = kFieldCentre.z + kFieldSize.y / 2;
  buildWall(engine, "FenceWest", {west, 1, kFieldCentre.z}, {1, 2, kFieldSize.y}, kFence);
  buildWall(engine, "FenceEast", {east, 1, kFieldCentre.z}, {1, 2, kFieldSize.y}, kFence);
  buildWall(engine, "FenceSouth", {kFieldCentre.x, 1, south}, {kFieldSize.x, 2, 1}, kFence);
  buildWall(engine, "FenceNorth", {kFieldCentre.x, 1, north}, {kFieldSize.x, 2, 1}, kFence);

  scatterBushes(engine);

  Object& gem = buildGemTemplate(engine);
  Object& playerShot = buildProjectileTemplate(engine, "PlayerProjectile", {1.0f, 0.85f, 0.2f, 0.85f});
  Object& botShot = buildProjectileTemplate(engine, "BotProjectile", {1.0f, 0.3f, 0.25f, 0.85f});
  Object& coinTemplate = engine.createTemplate("Coin");
  dressCoin(engine, coinTemplate);

  Object& rigRoot = engine.createObject("PlayerSpawn");
  rigRoot.transform().setPosition({930, 0, -190});
  PlayerSetup player;
  // The field is wide: the hunt starts brisk, and each tenth coin adds a whole unit a frame.
  player.speedMove = 0.3f;
  player.cameraOffset = {0, 18, -13};
  player.projectileTemplate = &playerShot;
  player.reward = &gem;
  player.coinsTemplate = &coinTemplate;
  PlayerRig rig = buildPlayerRig(engine, registry, rigRoot, player, hud);
  // Varla's gun, and her shove into the field at the start.
  Object& gun = engine.createObject("Gun", rig.fighter);
  gun.transform().setLocalPosition({0.45f, 1.1f, 0.5f});
  gun.transform().setLocalScale({0.15f, 0.15f, 0.7f});
  gun.addComponent<MeshRenderer>().color = {0.2f, 0.2f, 0.25f, 1};
  rig.fighter->addComponent<AttackVarla>().gunGeo = &gun;

  // The first coin lies ready just ahead; the hero drops the others.
  Object& first = engine.createObject("coinCoin");
  first.transform().setPosition({930, 0, -172});
  dressCoin(engine, first);

  BotSetup bot;
  bot.stats = {650, 3, 5, 1, 3, 1.0f};
  bot.speed = 6.0f;
  bot.detectionDistance = 30;
  bot.roamCentre = {930, 0, -250};
  bot.roamRadius = 70;
  bot.looks = {u"tarko", u"zuda", u"ozzi", u"gorv"};
  bot.projectileTemplate = &botShot;
  bot.reward = &gem;
  const Vec3 spots[] = {{900, 0, -240}, {960, 0, -240}, {880, 0, -300}, {990, 0, -300}, {930, 0, -330}, {930, 0, -270}};
  buildBots(engine, spots, bot);
}

}  // namespace skarm
